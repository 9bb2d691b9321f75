// The language file beside the binaries gives an English text for every translatable text of the
// resource, names nothing else, and leaves the never-localized pop-ups alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/ui/resource/language_file.h"
#include "ui/resource_tables.h"

namespace {

bool hasCyrillic(const std::string &s) {
    for (unsigned char c : s)
        if (c == 0xD0 || c == 0xD1) return true;
    return false;
}

class LanguageFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(readLanguageFile("zarvik.lwl", &texts, &bad)) << "zarvik.lwl is missing beside the binaries";
        keys = ZarvikTextKeys(&count);
    }
    std::map<std::string, std::string> texts;
    std::string bad;
    const UiTextKey *keys = nullptr;
    int count = 0;
};

TEST_F(LanguageFile, EveryTranslatableTextHasAnEnglishText) {
    EXPECT_EQ(bad, "") << "lines that are not KEY = text";
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        auto it = texts.find(keys[i].key);
        if (it == texts.end()) {
            ADD_FAILURE() << "no English text for " << keys[i].key << " (" << keys[i].text << ")";
            continue;
        }
        EXPECT_FALSE(it->second.empty()) << keys[i].key;
        EXPECT_FALSE(hasCyrillic(it->second)) << keys[i].key << " = " << it->second;
    }
}

TEST_F(LanguageFile, NamesOnlyKeysOfTheResource) {
    std::set<std::string> known;
    for (int i = 0; i < count; ++i) known.insert(keys[i].key);
    for (const auto &[key, text] : texts) EXPECT_TRUE(known.count(key)) << "unknown key " << key;
    // the format and parameter pop-ups are filled by code and keep their texts
    for (int i = 0; i < count; ++i) {
        std::string k = keys[i].key;
        EXPECT_NE(k.rfind("PMSRP", 0), 0u) << k;
        EXPECT_NE(k.rfind("FRM1", 0), 0u) << k;
    }
}

// The file is looked up in the current directory first, then beside the library (here the test
// binary, which carries the panel's code); with neither the panels stay Russian.
TEST(LanguageFileLookup, CurrentDirectoryFirstThenBesideTheLibrary) {
    namespace fs = std::filesystem;
    fs::path start = fs::current_path();
    fs::path besideLibrary = start / "zarvik.lwl";
    ASSERT_TRUE(fs::exists(besideLibrary)) << "the tests run beside the binaries";
    fs::path dir = fs::temp_directory_path() / ("lwl_lookup_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    EXPECT_EQ(ZarvikLanguageFile(), besideLibrary.string());
    std::ofstream(dir / "zarvik.lwl") << "ARM.title = Own\n";
    EXPECT_EQ(ZarvikLanguageFile(), (dir / "zarvik.lwl").string());
    fs::current_path(start);
    fs::remove_all(dir);
}

}  // namespace
