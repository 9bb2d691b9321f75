// The CRC-32, the marker search, the check and the search along the search path, on small files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "instrument/companion.h"
#include "platform/sysenv/sysenv.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir() {
        path_ = fs::temp_directory_path() /
                ("zarvik-companion-" + std::to_string(getpid()) + "-" + std::to_string(next_++));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path &path() const { return path_; }
    std::string Put(const std::string &name, const std::string &content) const {
        const fs::path p = path_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

private:
    fs::path path_;
    static inline int next_ = 0;
};

// A companion-like file: some bytes, the marker, the given digits, a zero byte, more bytes.
std::string WithMarker(const std::string &digits) {
    return std::string("head\x01\x02", 6) + EmbeddedCrcMarker + digits + std::string(1, '\0') + "tail bytes";
}

TEST(Crc32, KnownValues) {
    EXPECT_EQ(ComputeCrc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(ComputeCrc32("", 0), 0u);
}

TEST(FindBytes, MarkerMustBeFollowedByAByte) {
    const char buf[] = "xxMARKy";
    EXPECT_EQ(FindBytes(buf, 6, "MARK"), nullptr);  // ends at the end of the buffer
    EXPECT_EQ(FindBytes(buf, 7, "MARK"), buf + 2);
    EXPECT_EQ(FindBytes(buf, 3, "MARK"), nullptr);
}

TEST(EmbeddedCrc, StampThenCheck) {
    TempDir dir;
    const std::string path = dir.Put("lib.so", WithMarker("00000000"));
    ASSERT_EQ(StampEmbeddedCrc(path), 0);
    uint32_t expected = 0, actual = 0, whole = 0;
    EXPECT_EQ(CheckEmbeddedCrc(path, &expected, &actual, &whole), 0);
    EXPECT_EQ(expected, actual);
    EXPECT_EQ(actual, ComputeCrc32(WithMarker("00000000").data(), WithMarker("00000000").size()));
    EXPECT_EQ(whole, ComputeFileCrc32(path));
}

TEST(EmbeddedCrc, DigitsOfEitherCaseAndLeadingBlanks) {
    TempDir dir;
    const std::string zeroed = WithMarker("00000000");
    const uint32_t crc = ComputeCrc32(zeroed.data(), zeroed.size());
    char upper[9], lower[9];
    std::snprintf(upper, sizeof upper, "%08X", crc);
    std::snprintf(lower, sizeof lower, "%08x", crc);
    uint32_t expected = 0, actual = 0;
    EXPECT_EQ(CheckEmbeddedCrc(dir.Put("u.so", WithMarker(upper)), &expected, &actual, nullptr), 0);
    EXPECT_EQ(CheckEmbeddedCrc(dir.Put("l.so", WithMarker(lower)), &expected, &actual, nullptr), 0);
    EXPECT_EQ(expected, crc);
    // Blanks before the digits are skipped but are not neutralised, so the sum differs.
    EXPECT_EQ(CheckEmbeddedCrc(dir.Put("b.so", WithMarker(std::string(" ") + upper)), &expected, &actual, nullptr), 1);
    EXPECT_EQ(expected, crc);
}

TEST(EmbeddedCrc, OutcomesOfUnfitFiles) {
    TempDir dir;
    uint32_t expected = 7, actual = 7;
    EXPECT_EQ(CheckEmbeddedCrc((dir.path() / "missing.so").string(), &expected, &actual, nullptr), -1);
    EXPECT_EQ(expected, 0u);
    EXPECT_EQ(CheckEmbeddedCrc(dir.Put("empty.so", ""), &expected, &actual, nullptr), -1);
    EXPECT_EQ(CheckEmbeddedCrc(dir.Put("plain.so", std::string(100, 'z')), &expected, &actual, nullptr), -1);
    EXPECT_EQ(CheckEmbeddedCrc(dir.path().string(), &expected, &actual, nullptr), -1);  // a directory
    // More than eight digits never match, whatever the first eight say.
    EXPECT_EQ(CheckEmbeddedCrc(dir.Put("long.so", WithMarker("FFFFFFFFFFFFFFFFFFFF")), &expected, &actual, nullptr), 1);

    EXPECT_EQ(StampEmbeddedCrc(dir.Put("short.so", std::string(EmbeddedCrcMarker).substr(0, 10) + "0000")), -1);
    EXPECT_EQ(StampEmbeddedCrc(dir.Put("nomarker.so", std::string(100, 'z'))), -1);
    EXPECT_EQ(StampEmbeddedCrc((dir.path() / "missing.so").string()), -1);
    EXPECT_EQ(ComputeFileCrc32((dir.path() / "missing.so").string()), 0u);
    EXPECT_EQ(ComputeFileCrc32(dir.Put("empty2.so", "")), 0u);
}

TEST(VersionAndDate, FileWithoutBlock) {
    TempDir dir;
    const std::string path = dir.Put("some.so", "no block here");
    std::string version = "x", date, time, name;
    EXPECT_EQ(GetFileVersionAndDate(path, &version, &date, &time, &name), 0);
    EXPECT_EQ(version, "n/a");
    EXPECT_EQ(name, "some.so");
    FileDateTime when{};
    ASSERT_EQ(GetFileLastWrite(path, &when), 0);
    char text[32];
    std::snprintf(text, sizeof text, "%02i-%02i-%i", when.day, when.month, when.year);
    EXPECT_EQ(date, text);
    EXPECT_EQ(time.size(), 5u);
    // A garbled block counts as none.
    EXPECT_EQ(GetFileVersionAndDate(dir.Put("cut.so", "FileVersionBlock:FileVersion=2.0"), &version, nullptr, nullptr,
                                    nullptr),
              0);
    EXPECT_EQ(version, "n/a");
}

// Runs the search with PATH set to the given entries (joined by ':'), then restores it.
class SearchPath : public ::testing::Test {
protected:
    void SetUp() override {
        const char *p = std::getenv("PATH");
        saved_ = p ? p : "";
        hadPath_ = p != nullptr;
    }
    void TearDown() override {
        if (hadPath_) setenv("PATH", saved_.c_str(), 1);
        else unsetenv("PATH");
    }
    std::string saved_;
    bool hadPath_ = false;
};

TEST_F(SearchPath, Table) {
    TempDir root;
    const std::string cur = (root.path() / "cur").string();
    const std::string a = (root.path() / "a").string(), b = (root.path() / "b").string(),
                      c = (root.path() / "c").string();
    for (const auto &d : {cur, a, b, c}) fs::create_directories(d);

    struct Case {
        const char *what;
        std::string dir, path;
        std::string fileIn;  // directory holding the file, "" for none
        std::string expectPath;
        int triedAfterZero;  // entries after entry 0 marked tried
    };
    const Case cases[] = {
        {"in the current directory", cur, a + ":" + b, cur, cur + "/lib.so", 0},
        {"in the third entry", cur, a + ":" + b + ":" + c, c, c + "/lib.so", 3},
        {"trailing slash", cur, a + "/:" + b, b, b + "/lib.so", 2},
        {"empty entries skipped", cur, "::" + a + "::" + b, b, b + "/lib.so", 2},
        {"not found", cur, a + ":" + b, "", b + "/lib.so", 2},
        {"no current directory given", "", a + ":" + b, a, a + "/lib.so", 0},
    };
    for (const Case &t : cases) {
        for (const auto &d : {cur, a, b, c}) fs::remove(fs::path(d) / "lib.so");
        if (!t.fileIn.empty()) std::ofstream(fs::path(t.fileIn) / "lib.so") << "x";
        setenv("PATH", t.path.c_str(), 1);
        std::string found;
        DirectoryList *list = FindFileOnPath(t.dir, "lib.so", found);
        EXPECT_EQ(list != nullptr, !t.fileIn.empty()) << t.what;
        EXPECT_EQ(found, t.expectPath) << t.what;
        if (list) {
            int tried = 0;
            for (size_t i = 1; i < list->tried.size(); ++i) tried += list->tried[i];
            EXPECT_EQ(tried, t.triedAfterZero) << t.what;
        }
        FreeDirList(list);
    }
    FreeDirList(nullptr);
}

TEST_F(SearchPath, RelativeEntriesAndResumedSearch) {
    TempDir root;
    fs::create_directories(root.path() / "rel");
    fs::create_directories(root.path() / "two");
    std::ofstream(root.path() / "rel" / "lib.so") << "x";
    std::ofstream(root.path() / "two" / "lib.so") << "x";
    const fs::path before = fs::current_path();
    fs::current_path(root.path());
    setenv("PATH", ("rel:" + (root.path() / "two").string()).c_str(), 1);
    std::string found;
    DirectoryList *list = FindFileOnPath((root.path() / "nowhere").string(), "lib.so", found);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(found, "rel/lib.so");
    // The next call goes on after the entry that was found.
    EXPECT_EQ(FindFileInDirList(list, "lib.so", found), 1);
    EXPECT_EQ(found, (root.path() / "two" / "lib.so").string());
    EXPECT_EQ(FindFileInDirList(list, "lib.so", found), 0);
    FreeDirList(list);
    unsetenv("PATH");
    list = FindFileOnPath((root.path() / "nowhere").string(), "lib.so", found);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(found, (root.path() / "nowhere" / "lib.so").string());
    fs::current_path(before);
}

}  // namespace
