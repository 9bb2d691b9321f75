// INI files keep their order, tell a missing key from a bad value, and replace the file only
// when the whole text was written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/inifile/inifile.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty directory, named after the process id so that parallel runs do not
// collide. Whatever an earlier process with the same id left there is removed first.
class IniDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ini_test_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Emptying a directory needs write and search rights on it, so these are restored before
        // the removal.
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    // A file that cannot be opened gives an empty string and no error, so the comparisons use
    // non-empty text.
    static std::string slurp(const fs::path &p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};

TEST_F(IniDir, SettingsRoundTripKeepsSectionAndKeyOrder) {
    auto ini = IniMake();
    ASSERT_EQ(IniPutInt(ini.get(), "DEFINES", "Language", 1), kIniOk);
    ASSERT_EQ(IniPutInt(ini.get(), "DEFINES", "Wmain", 600), kIniOk);
    // Spaces at both ends of the value and names outside ASCII have to survive the file.
    ASSERT_EQ(IniPutString(ini.get(), "Другое", "Имя", "  с пробелами "), kIniOk);
    // Returns to a section that is no longer the last one: the key must join DEFINES in third
    // place and not open a second DEFINES at the end.
    ASSERT_EQ(IniPutInt(ini.get(), "DEFINES", "Hmain", -5), kIniOk);
    fs::path f = dir / "zarvik.ini";
    ASSERT_EQ(IniWriteToFile(ini.get(), f.c_str()), kIniOk);

    auto back = IniMake();
    ASSERT_EQ(IniReadFromFile(back.get(), f.c_str()), kIniOk);
    EXPECT_EQ(IniSectionNames(back.get()), (std::vector<std::string>{"DEFINES", "Другое"}));
    EXPECT_EQ(IniKeyNames(back.get(), "DEFINES"), (std::vector<std::string>{"Language", "Wmain", "Hmain"}));
    int v = 0;
    EXPECT_EQ(IniGetInt(back.get(), "defines", "HMAIN", &v), kIniOk);  // names ignore ASCII case
    EXPECT_EQ(v, -5);
    std::string s;
    EXPECT_EQ(IniGetString(back.get(), "Другое", "Имя", &s), kIniOk);
    EXPECT_EQ(s, "  с пробелами ");
    // Equal text on both sides covers what the single reads above do not, including the order of
    // everything.
    EXPECT_EQ(IniToText(back.get()), IniToText(ini.get()));
}

TEST_F(IniDir, MissingKeysAndBadValuesAreToldApartAndLeaveTheOutputAlone) {
    auto ini = IniMake();
    ASSERT_EQ(IniReadFromText(ini.get(),
                              "; comment\n[DEFINES]\nWmain = 12x\nTmain=0x10\nbroken line\nLmain = 99999999999\n"
                              "Octal = 010\nPlus = +5\nMinus = -2147483648\nSign = -\nExp = 1e3\nEmpty =\n"),
              kIniOk);
    struct Case {
        const char *section, *key;
        int status, value;
    } cases[] = {
        {"DEFINES", "Tmain", kIniBadValue, 7},  // integers are decimal only
        {"DEFINES", "Octal", kIniOk, 10},        {"DEFINES", "Plus", kIniOk, 5},
        {"DEFINES", "Minus", kIniOk, INT32_MIN}, {"DEFINES", "Sign", kIniBadValue, 7},
        {"DEFINES", "Exp", kIniBadValue, 7},     {"DEFINES", "Empty", kIniBadValue, 7},
        {"DEFINES", "Wmain", kIniBadValue, 7},   {"DEFINES", "Lmain", kIniBadValue, 7},
        {"DEFINES", "Hmain", kIniMissing, 7},    {"OTHER", "Wmain", kIniMissing, 7},
    };
    for (const Case &c : cases) {
        int v = 7;
        EXPECT_EQ(IniGetInt(ini.get(), c.section, c.key, &v), c.status) << c.section << "/" << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    EXPECT_EQ(IniGetInt(nullptr, "DEFINES", "Tmain", nullptr), kIniBadArgument);
    EXPECT_EQ(IniPutString(ini.get(), "DEFINES", "bad=key", "1"), kIniBadArgument);
    EXPECT_EQ(IniPutString(ini.get(), "DEFINES", "Key", "two\nlines"), kIniBadValue);
}

TEST_F(IniDir, DuplicatesAreKeptUnlessCheckingIsOn) {
    // The flag decides what storing an existing key does: false appends a second K, and reads go
    // on returning the old 1; true overwrites, leaving one K with the value 2.
    auto plain = IniMake(false), checked = IniMake(true);
    for (IniFile *ini : {plain.get(), checked.get()}) {
        IniPutInt(ini, "S", "K", 1);
        IniPutInt(ini, "S", "K", 2);
    }
    int v = 0;
    EXPECT_EQ(IniKeyNames(plain.get(), "S").size(), 2u);
    IniGetInt(plain.get(), "S", "K", &v);
    EXPECT_EQ(v, 1);  // the first wins
    EXPECT_EQ(IniKeyNames(checked.get(), "S").size(), 1u);
    IniGetInt(checked.get(), "S", "K", &v);
    EXPECT_EQ(v, 2);
}

TEST_F(IniDir, AFailedWriteLeavesTheOldFileAndNoTemporaryBehind) {
    fs::path f = dir / "zarvik.ini";
    { std::ofstream(f) << "[DEFINES]\nLanguage = 0\n"; }
    auto ini = IniMake();
    IniPutInt(ini.get(), "DEFINES", "Language", 1);
    // a directory in place of the target: the rename fails
    fs::path asDir = dir / "taken";
    // The subdirectory keeps the target from being empty, and a file cannot be renamed over a
    // directory.
    fs::create_directories(asDir / "inside");
    EXPECT_EQ(IniWriteToFile(ini.get(), asDir.c_str()), kIniFileError);
    // The parent directories do not exist, so no file can be created beside the target either.
    EXPECT_EQ(IniWriteToFile(ini.get(), (dir / "no" / "such" / "dir.ini").c_str()), kIniFileError);
    int files = 0;
    // Only zarvik.ini is a regular file at this level, as taken is a directory; a leftover
    // temporary would make the count 2.
    for (auto &e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "a temporary file was left behind";
    EXPECT_EQ(slurp(f), "[DEFINES]\nLanguage = 0\n");
    // The same object must still be writable after two failures, and this time the old text is
    // replaced.
    EXPECT_EQ(IniWriteToFile(ini.get(), f.c_str()), kIniOk);
    EXPECT_EQ(slurp(f), "[DEFINES]\nLanguage = 1\n");
}

TEST_F(IniDir, SettingAKeyReplacesTheFirstInPlaceOrAppendsIt) {
    auto ini = IniMake();
    ASSERT_EQ(IniReadFromText(ini.get(), "[Other]\nx = 1\n[DEFINES]\nHmain = 5\nLanguage = 0\nlanguage = 7\n"), kIniOk);
    ASSERT_EQ(IniSetInt(ini.get(), "defines", "LANGUAGE", 1), kIniOk);
    ASSERT_EQ(IniSetInt(ini.get(), "DEFINES", "Wmain", 800), kIniOk);
    ASSERT_EQ(IniSetString(ini.get(), "New", "k", "v"), kIniOk);
    EXPECT_EQ(IniToText(ini.get()),
              "[Other]\nx = 1\n\n[DEFINES]\nHmain = 5\nLanguage = 1\nlanguage = 7\nWmain = 800\n\n[New]\nk = v\n");
    EXPECT_EQ(IniSetString(ini.get(), "DEFINES", "k", nullptr), kIniBadArgument);
}

TEST_F(IniDir, WrittenTextReadsBackToTheSameKeysAndValues) {
    // Texts the settings reader's fuzzing found, each once misread after a write.
    struct Case {
        std::string text;
        std::string section, key, value;  // one key that must read back the same
    } cases[] = {
        {"[DEFINES]\nLmain = \"7\t\"\n", "DEFINES", "Lmain", "7\t"},       // a blank that reading trims
        {"[DEFINES]\n[=\"]\"\nLmain = 600\n", "DEFINES", "Lmain", "600"},  // a key line that reads as a header
        {"[DEFINES]\nk = \"\"x\"\"\n", "DEFINES", "k", "\"x\""},
        {"[DEFINES]\nk =  \" padded \" \n", "DEFINES", "k", " padded "},
    };
    for (const Case &c : cases) {
        auto first = IniMake(), second = IniMake();
        IniReadFromText(first.get(), c.text);
        const std::string written = IniToText(first.get());
        IniReadFromText(second.get(), written);
        std::string v1, v2;
        EXPECT_EQ(IniGetString(first.get(), c.section.c_str(), c.key.c_str(), &v1), kIniOk) << c.text;
        EXPECT_EQ(IniGetString(second.get(), c.section.c_str(), c.key.c_str(), &v2), kIniOk) << written;
        EXPECT_EQ(v1, c.value) << c.text;
        EXPECT_EQ(v2, c.value) << written;
        EXPECT_EQ(IniToText(second.get()), written);
    }
    // A zero byte: its line names nothing, and under a header that holds one no key counts.
    auto ini = IniMake();
    IniReadFromText(ini.get(), std::string("[DEFINES]\nWmain = 900\n[DEFINES\t\0]\nWmain = 800\nHmain = 700\n"
                                           "[DEFINES]\nTm\0ain = 5\nLmain = 60\n",
                                           90));
    EXPECT_EQ(IniKeyNames(ini.get(), "DEFINES"), (std::vector<std::string>{"Wmain", "Lmain"}));
    EXPECT_EQ(IniSectionNames(ini.get()), std::vector<std::string>{"DEFINES"});
}

TEST_F(IniDir, AWriteKeepsThePermissionsOfTheFileItReplaces) {
    fs::path f = dir / "zarvik.ini";
    { std::ofstream(f) << "[DEFINES]\nLanguage = 0\n"; }
    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto ini = IniMake();
    IniPutInt(ini.get(), "DEFINES", "Language", 1);
    ASSERT_EQ(IniWriteToFile(ini.get(), f.c_str()), kIniOk);
    EXPECT_EQ(fs::status(f).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniDir, UnreadableOversizedAndIrregularFilesAddNothing) {
    fs::create_directories(dir / "folder.ini");
    ASSERT_EQ(mkfifo((dir / "pipe.ini").c_str(), 0600), 0);  // a plain open would block on it
    { std::ofstream(dir / "big.ini") << "[DEFINES]\nLanguage = 1\n" << std::string(70000, ';') << "\n"; }
    { std::ofstream(dir / "fits.ini") << "[DEFINES]\nLanguage = 1\n"; }
    struct Case {
        const char *name;
        size_t limit;
        int status;
    } cases[] = {
        {"absent.ini", kIniDefaultMaxFileBytes, kIniFileError},
        {"folder.ini", kIniDefaultMaxFileBytes, kIniFileError},
        {"pipe.ini", kIniDefaultMaxFileBytes, kIniFileError},
        {"big.ini", 65536, kIniFileError},
        {"big.ini", kIniDefaultMaxFileBytes, kIniOk},
        {"fits.ini", 23, kIniOk},
        {"fits.ini", 22, kIniFileError},
    };
    for (const Case &c : cases) {
        auto ini = IniMake();
        IniPutInt(ini.get(), "A", "x", 1);
        EXPECT_EQ(IniReadFromFile(ini.get(), (dir / c.name).c_str(), c.limit), c.status) << c.name << " " << c.limit;
        if (c.status != kIniOk) EXPECT_EQ(IniSectionNames(ini.get()), std::vector<std::string>{"A"}) << c.name;
        else EXPECT_TRUE(IniHasKey(ini.get(), "DEFINES", "Language")) << c.name;
    }
}

}  // namespace
