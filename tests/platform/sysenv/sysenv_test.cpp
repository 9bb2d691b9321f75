#include "platform/sysenv/sysenv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SysenvFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "sysenv-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Write(const std::string &name, const std::string &bytes) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    fs::path dir;
};

// Restores PATH when it goes out of scope.
class PathGuard {
public:
    PathGuard() {
        if (const char *p = std::getenv("PATH")) saved = p;
    }
    ~PathGuard() {
        if (saved) setenv("PATH", saved->c_str(), 1);
        else unsetenv("PATH");
    }

private:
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
    for (const Case &c : cases) {
        if (c.path) setenv("PATH", c.path, 1);
        else unsetenv("PATH");
        EXPECT_EQ(SearchPathDirectories(), c.dirs) << (c.path ? c.path : "(unset)");
    }
    std::string longPath;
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
    tm.tm_year = 2021 - 1900;
    tm.tm_mon = 2;  // March
    tm.tm_mday = 7;
    tm.tm_hour = 14;
    tm.tm_min = 5;
    tm.tm_sec = 9;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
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
    fs::path outside = dir / "outside";
    fs::create_directory(outside);
    std::string kept = (outside / "keep.txt").string();
    std::ofstream(kept) << "keep";

    fs::path work = dir / "work";
    ASSERT_EQ(MakeDir(work.string()), 0);
    EXPECT_EQ(MakeDir(work.string()), -EEXIST);
    EXPECT_EQ(MakeDir((dir / "no" / "parent").string()), -ENOENT);
    ASSERT_EQ(MakeDir((work / "inner").string()), 0);
    std::ofstream((work / "inner" / "a.wfm").string()) << "samples";
    std::ofstream((work / "b.fft").string()) << "spectrum";
    fs::create_directory_symlink(outside, work / "to-outside");
    fs::create_symlink(kept, work / "to-file");

    ASSERT_EQ(DeleteDir(work.string()), 0);
    EXPECT_FALSE(fs::exists(work));
    EXPECT_TRUE(fs::exists(kept)) << "a link inside the tree must not take its target along";
    EXPECT_EQ(DeleteDir(work.string()), -ENOENT);
    EXPECT_EQ(DeleteDir(kept), -ENOTDIR);
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(SysenvFiles, FilesAreRemovedOnceAndDirectoriesAreLeftAlone) {
    std::string file = Write("swap.wfm", "x");
    EXPECT_EQ(RemoveFile(file), 0);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(RemoveFile(file), -ENOENT);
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
