// The language file beside the binaries gives an English text for every translatable text of the
// resource, names nothing else, and leaves the never-localized pop-ups alone.
#include <gtest/gtest.h>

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

}  // namespace
