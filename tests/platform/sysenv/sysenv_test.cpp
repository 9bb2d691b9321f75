#include "platform/sysenv/sysenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SysenvFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp needs the six X characters at the end and overwrites them in place, so the
        // template must be a writable string; afterwards it holds the real directory name.
        std::string tmpl = (fs::temp_directory_path() / "sysenv-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // The overload with an error code does not throw on a file system error, so cleaning up
        // cannot hide the result of the test itself.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Write(const std::string &name, const std::string &bytes) {
        std::string path = (dir / name).string();
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the path is returned. Writing the same name again replaces the old content,
        // and zero bytes in the string are kept.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    fs::path dir;
};

// Restores PATH when it goes out of scope.
class PathGuard {
public:
    PathGuard() {
        // The value is copied because a later setenv may invalidate the pointer getenv returned.
        if (const char *p = std::getenv("PATH")) saved = p;
    }
    ~PathGuard() {
        if (saved) setenv("PATH", saved->c_str(), 1);
        else unsetenv("PATH");
    }

private:
    // Empty optional means PATH was not set at all, which is restored differently from an empty
    // PATH.
    std::optional<std::string> saved;
};

}  // namespace

TEST(SysenvSearchPath, SplitsAtColonsSkippingEmptyEntries) {
    PathGuard guard;
    struct Case {
        const char *path;  // null: unset
        std::vector<std::string> dirs;
    } cases[] = {
        {nullptr, {}},
        {"", {}},
        {"/usr/bin", {"/usr/bin"}},
        {"/a:/b/:rel/dir:/c", {"/a", "/b/", "rel/dir", "/c"}},
        {"::/a::/b:", {"/a", "/b"}},
        {"/with space:/x;y", {"/with space", "/x;y"}},
    };
    // The rows fix that entries come back untouched: a trailing slash, a relative path, a space
    // and a semicolon all survive. Only colons split, so ::/a::/b: gives /a and /b.
    for (const Case &c : cases) {
        if (c.path) setenv("PATH", c.path, 1);
        else unsetenv("PATH");
        EXPECT_EQ(SearchPathDirectories(), c.dirs) << (c.path ? c.path : "(unset)");
    }
    std::string longPath;
    // Builds a PATH of 33,890 characters, which would overflow or be cut by a small fixed buffer.
    // Its trailing colon leaves an empty last entry, which must not be counted, hence exactly
    // 5000.
    for (int i = 0; i < 5000; ++i) longPath += "/d" + std::to_string(i) + ":";
    setenv("PATH", longPath.c_str(), 1);
    auto dirs = SearchPathDirectories();
    ASSERT_EQ(dirs.size(), 5000u);
    EXPECT_EQ(dirs.back(), "/d4999");
}

TEST_F(SysenvFiles, FileInfoTellsRegularFilesMissingOnesAndErrorsApart) {
    std::string file = Write("data.bin", std::string(1234, 'x'));
    std::string empty = Write("empty", "");
    fs::create_directory(dir / "sub");
    fs::create_symlink(file, dir / "link");
    fs::create_symlink(dir / "gone", dir / "dangling");
    struct Case {
        std::string path;
        int result;
        int64_t size;
    } cases[] = {
        {file, 1, 1234},
        {empty, 1, 0},
        {(dir / "link").string(), 1, 1234},
        {(dir / "missing").string(), 0, 0},
        {(dir / "dangling").string(), 0, 0},
        {file + "/below", 0, 0},         // a component that is not a directory
        {(dir / "sub").string(), 0, 0},  // a directory is no file
        {"/dev/null", 0, 0},             // nor is a device
        {(dir / std::string(300, 'n')).string(), -ENAMETOOLONG, 0},
    };
    for (const Case &c : cases) {
        int64_t size = -7;
        EXPECT_EQ(GetFileInfo(c.path, &size), c.result) << c.path;
        EXPECT_EQ(size, c.size) << c.path;
        EXPECT_EQ(GetFileInfo(c.path, nullptr), c.result) << c.path;
    }
}

TEST_F(SysenvFiles, LastWriteTimeIsLocalTime) {
    std::string file = Write("f", "abc");
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, while FileDateTime holds the full year and
    // months from 1, so tm_mon 2 has to come back as 3.
    tm.tm_year = 2021 - 1900;
    tm.tm_mon = 2;  // March
    tm.tm_mday = 7;
    tm.tm_hour = 14;
    tm.tm_min = 5;
    tm.tm_sec = 9;
    // Lets mktime work out whether daylight saving applies. As it uses the same local zone as the
    // conversion back, the expected values hold in any zone.
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    // utimes takes the access time first and the modification time second; both are set alike.
    struct timeval times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimes(file.c_str(), times), 0);
    FileDateTime when{};
    ASSERT_EQ(GetFileLastWrite(file, &when), 0);
    EXPECT_EQ(when.year, 2021);
    EXPECT_EQ(when.month, 3);
    EXPECT_EQ(when.day, 7);
    EXPECT_EQ(when.hour, 14);
    EXPECT_EQ(when.minute, 5);
    EXPECT_EQ(when.second, 9);
    EXPECT_LT(GetFileLastWrite((dir / "missing").string(), &when), 0);
}

TEST_F(SysenvFiles, DirectoriesAreMadeAndRemovedWithTheirContentButNotWhatLinksPointTo) {
    // Sits next to the tree that is deleted, not inside it, so that only a followed link could
    // harm it.
    fs::path outside = dir / "outside";
    fs::create_directory(outside);
    std::string kept = (outside / "keep.txt").string();
    std::ofstream(kept) << "keep";

    fs::path work = dir / "work";
    ASSERT_EQ(MakeDir(work.string()), 0);
    EXPECT_EQ(MakeDir(work.string()), -EEXIST);
    // Just the last component is made; missing parents are an error and are not created.
    EXPECT_EQ(MakeDir((dir / "no" / "parent").string()), -ENOENT);
    ASSERT_EQ(MakeDir((work / "inner").string()), 0);
    std::ofstream((work / "inner" / "a.wfm").string()) << "samples";
    std::ofstream((work / "b.fft").string()) << "spectrum";
    // The delete has to remove this link itself. Descending through it would empty the outside
    // directory.
    fs::create_directory_symlink(outside, work / "to-outside");
    fs::create_symlink(kept, work / "to-file");

    ASSERT_EQ(DeleteDir(work.string()), 0);
    EXPECT_FALSE(fs::exists(work));
    EXPECT_TRUE(fs::exists(kept)) << "a link inside the tree must not take its target along";
    EXPECT_EQ(DeleteDir(work.string()), -ENOENT);
    // A path to a file is refused with ENOTDIR and the file stays, so DeleteDir cannot be used as
    // a general remove.
    EXPECT_EQ(DeleteDir(kept), -ENOTDIR);
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(SysenvFiles, FilesAreRemovedOnceAndDirectoriesAreLeftAlone) {
    std::string file = Write("swap.wfm", "x");
    EXPECT_EQ(RemoveFile(file), 0);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(RemoveFile(file), -ENOENT);
    // The only difference from RemoveFile is that a missing file counts as success; a directory is
    // still an error, as checked below.
    EXPECT_EQ(RemoveFileIfExists(file), 0);
    file = Write("swap.wfm", "x");
    EXPECT_EQ(RemoveFileIfExists(file), 0);
    EXPECT_FALSE(fs::exists(file));
    fs::create_directory(dir / "d");
    EXPECT_EQ(RemoveFileIfExists((dir / "d").string()), -EISDIR);
    EXPECT_TRUE(fs::exists(dir / "d"));
}

TEST(SysenvDirectories, CurrentAndProjectDirectory) {
    EXPECT_EQ(fs::path(GetDir()), fs::current_path());
    // Both sides are made canonical because the same directory may be spelled differently, for
    // instance through a link.
    EXPECT_EQ(fs::canonical(GetProjectDir()), fs::canonical(ZARVIK_TEST_BIN_DIR));
}

TEST_F(SysenvFiles, VersionBlockIsReadFromTheBytesAndOnlyWhenWellFormed) {
    const std::string tag = "FileVersionBlock:";
    const std::string bin = std::string(
        "\x7f"
        "ELF\0\0\x01\x02",
        8);
    struct Case {
        const char *what;
        std::string bytes;
        int result;
        std::vector<std::pair<std::string, std::string>> fields;
    } cases[] = {
        {"in the middle of binary data",
         bin + tag + "FileVersion=1.0;FileDate=01-02-2025;FileTime=03:04" + std::string(1, '\0') + bin,
         1,
         {{"FileVersion", "1.0"}, {"FileDate", "01-02-2025"}, {"FileTime", "03:04"}}},
        {"the first of two blocks counts",
         tag + "FileVersion=2.5" + std::string(1, '\0') + tag + "FileVersion=9.9" + std::string(1, '\0'),
         1,
         {{"FileVersion", "2.5"}}},
        {"empty fields are skipped", tag + ";FileVersion=1.0;;" + std::string(1, '\0'), 1, {{"FileVersion", "1.0"}}},
        {"no block", bin + "FileVersion=1.0" + std::string(1, '\0'), 0, {}},
        {"tag ends at the end of the file", bin + tag, 0, {}},
        {"no zero byte before the end", tag + "FileVersion=1.0", 0, {}},
        {"text longer than 255 bytes", tag + "FileVersion=" + std::string(250, '7') + std::string(1, '\0'), 0, {}},
        {"field without '='", tag + "FileVersion=1.0;garbage" + std::string(1, '\0'), 0, {}},
        {"control byte inside", tag + "FileVersion=1\x01" + std::string(1, '\0'), 0, {}},
    };
    for (const Case &c : cases) {
        std::string path = Write("lib.so", c.bytes);
        FileVersionBlock block;
        block.fields.push_back({"stale", "value"});
        EXPECT_EQ(ReadFileVersionBlock(path, &block), c.result) << c.what;
        EXPECT_EQ(block.fields, c.fields) << c.what;
    }
    // Exactly 255 bytes of text is still whole.
    std::string text = "FileVersion=" + std::string(255 - 12, '7');
    std::string path = Write("lib.so", tag + text + std::string(1, '\0'));
    FileVersionBlock block;
    ASSERT_EQ(ReadFileVersionBlock(path, &block), 1);
    ASSERT_NE(block.Find("FileVersion"), nullptr);
    EXPECT_EQ(block.Find("FileVersion")->size(), 243u);
    EXPECT_EQ(block.Find("FileDate"), nullptr);
    EXPECT_LT(ReadFileVersionBlock((dir / "missing").string(), &block), 0);
}

// ---- Reading and replacing whole files ----

namespace {

std::string Slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry of the directory, by name.
std::vector<std::string> Entries(const fs::path &dir) {
    std::vector<std::string> names;
    for (auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned Mode(const fs::path &p) {
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Removes the fault hook when it goes out of scope.
struct FaultGuard {
    ~FaultGuard() { SetReplaceFaultHook(nullptr); }
};

}  // namespace

TEST_F(SysenvFiles, PrefixReadsTakeOnlyRegularFilesAndNeverBlock) {
    std::string file = Write("data.bin", std::string(300, 'a') + "tail");
    fs::create_directory(dir / "sub");
    std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        size_t max;
        int result;
        size_t got;
        int64_t size;
    } cases[] = {
        {file, 296, 0, 296, 304},
        {file, 1000, 0, 304, 304},
        {file, 0, 0, 0, 304},
        {(dir / "sub").string(), 296, -EINVAL, 0, 0},
        {fifo, 296, -EINVAL, 0, 0},  // a FIFO without a writer would block a plain open
        {(dir / "missing").string(), 296, -ENOENT, 0, 0},
    };
    for (const Case &c : cases) {
        std::string bytes = "old";
        int64_t size = -1;
        EXPECT_EQ(ReadFilePrefix(c.path, c.max, &bytes, &size), c.result) << c.path;
        EXPECT_EQ(bytes.size(), c.got) << c.path;
        EXPECT_EQ(size, c.size) << c.path;
    }
    std::string bytes;
    ASSERT_EQ(ReadFilePrefix(file, 296, &bytes), 0);
    EXPECT_EQ(bytes, std::string(296, 'a'));
}

TEST_F(SysenvFiles, ReplacingKeepsPermissionsAndLeavesNothingBehind) {
    const fs::path fresh = dir / "fresh.cfg";
    const mode_t mask = umask(022);
    umask(mask);
    ASSERT_EQ(ReplaceFileContents(fresh.string(), std::string("new")), 0);
    EXPECT_EQ(Slurp(fresh), "new");
    EXPECT_EQ(Mode(fresh), 0666u & ~unsigned(mask));

    for (unsigned mode : {0600u, 0640u, 0755u, 0444u}) {
        const fs::path old = dir / "old.cfg";
        fs::remove(old);
        Write("old.cfg", "previous content");
        ASSERT_EQ(chmod(old.c_str(), mode), 0);
        ASSERT_EQ(ReplaceFileContents(old.string(), std::string("replaced")), 0) << std::oct << mode;
        EXPECT_EQ(Slurp(old), "replaced");
        EXPECT_EQ(Mode(old), mode) << std::oct << mode;
    }
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"fresh.cfg", "old.cfg"}));

    // A link is followed: the file it names takes the bytes and the link stays a link.
    Write("real.ini", "x");
    fs::create_symlink(dir / "real.ini", dir / "link.ini");
    ASSERT_EQ(ReplaceFileContents((dir / "link.ini").string(), std::string("through the link")), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(Slurp(dir / "real.ini"), "through the link");
    // An empty content is a content too.
    ASSERT_EQ(ReplaceFileContents((dir / "real.ini").string(), std::string()), 0);
    EXPECT_EQ(fs::file_size(dir / "real.ini"), 0u);
}

TEST_F(SysenvFiles, AFailedReplacementLeavesTheTargetByteIdenticalAndNoTemporary) {
    FaultGuard guard;
    const std::string target = Write("zarvik.ini", "[DEFINES]\nLanguage = 0\n");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    const std::string payload(100000, 'z');
    struct Case {
        ReplaceStep step;
        int error;
    } cases[] = {
        {ReplaceStep::Create, EACCES},
        {ReplaceStep::Write, ENOSPC},
        {ReplaceStep::Sync, EIO},
        {ReplaceStep::Rename, EXDEV},
    };
    for (const Case &c : cases) {
        std::vector<std::string> seen;
        SetReplaceFaultHook([&](ReplaceStep step, const std::string &t) {
            seen.push_back(t);
            return step == c.step ? c.error : 0;
        });
        EXPECT_EQ(ReplaceFileContents(target, payload), -c.error) << int(c.step);
        EXPECT_EQ(Slurp(target), "[DEFINES]\nLanguage = 0\n") << int(c.step);
        EXPECT_EQ(Mode(target), 0640u);
        EXPECT_EQ(Entries(dir), std::vector<std::string>{"zarvik.ini"}) << int(c.step);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0], target);
    }
    SetReplaceFaultHook(nullptr);

    // Targets that are no regular file, and a directory that cannot be written.
    fs::create_directories(dir / "taken" / "inside");
    EXPECT_EQ(ReplaceFileContents((dir / "taken").string(), payload), -EISDIR);
    EXPECT_TRUE(fs::is_directory(dir / "taken" / "inside"));
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReplaceFileContents(fifo, payload), -EINVAL);
    EXPECT_EQ(ReplaceFileContents((dir / "no" / "such.ini").string(), payload), -ENOENT);
    fs::create_symlink(dir / "gone", dir / "dangling");
    EXPECT_LT(ReplaceFileContents((dir / "dangling").string(), payload), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    if (geteuid() != 0) {
        fs::create_directory(dir / "ro");
        Write("ro/kept.cfg", "kept");
        fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(ReplaceFileContents((dir / "ro" / "kept.cfg").string(), payload), -EACCES);
        fs::permissions(dir / "ro", fs::perms::owner_all);
        EXPECT_EQ(Entries(dir / "ro"), std::vector<std::string>{"kept.cfg"});
        EXPECT_EQ(Slurp(dir / "ro" / "kept.cfg"), "kept");
    }
}

// ---- Handing a document to the desktop ----

namespace {

// Restores the opener hook and PATH when it goes out of scope.
struct OpenerGuard {
    PathGuard path;
    ~OpenerGuard() { SetDocumentOpenerHook(nullptr); }
};

}  // namespace

TEST_F(SysenvFiles, TheOpenerHookTakesEveryDocumentAsAnAbsolutePath) {
    OpenerGuard guard;
    std::vector<std::string> opened;
    SetDocumentOpenerHook([&](const std::string &path) {
        opened.push_back(path);
        return opened.size() == 1 ? 0 : -ENOENT;
    });
    EXPECT_EQ(OpenDocument("/abs/zarvik.chm"), 0);
    EXPECT_EQ(OpenDocument("-rel.chm"), -ENOENT);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "/abs/zarvik.chm");
    EXPECT_EQ(opened[1], GetDir() + "/-rel.chm");
}

TEST_F(SysenvFiles, TheDesktopOpenerRunsDetachedAndIsNeverWaitedFor) {
    OpenerGuard guard;
    fs::create_directory(dir / "bin");
    const fs::path log = dir / "opened.txt", release = dir / "release", done = dir / "done";
    // The opener notes its argument and then waits until the test lets it go: a call that waited
    // for it would never return.
    {
        std::ofstream script(dir / "bin" / "xdg-open");
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << log.string() << ".part'\nmv '" << log.string() << ".part' '"
               << log.string() << "'\nwhile [ ! -e '" << release.string() << "' ]; do sleep 0.05; done\ntouch '"
               << done.string() << "'\n";
    }
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
    setenv("PATH", ("relative/bin:" + (dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    ASSERT_EQ(OpenDocument((dir / "zarvik.chm").string()), 0);
    EXPECT_FALSE(fs::exists(done));
    for (int i = 0; i < 400 && !fs::exists(log); ++i) usleep(25000);
    EXPECT_EQ(Slurp(log), (dir / "zarvik.chm").string());
    Write("release", "");
    for (int i = 0; i < 400 && !fs::exists(done); ++i) usleep(25000);
    EXPECT_TRUE(fs::exists(done));

    // No opener on the search path, one that cannot be run, one whose interpreter is missing.
    setenv("PATH", (dir / "none").string().c_str(), 1);
    EXPECT_EQ(OpenDocument((dir / "zarvik.chm").string()), -ENOENT);
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_read | fs::perms::owner_write);
    setenv("PATH", (dir / "bin").string().c_str(), 1);
    EXPECT_EQ(OpenDocument((dir / "zarvik.chm").string()), -ENOENT);
    { std::ofstream(dir / "bin" / "xdg-open") << "#!/nonexistent/interpreter\n"; }
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
    EXPECT_EQ(OpenDocument((dir / "zarvik.chm").string()), -ENOENT);
}
