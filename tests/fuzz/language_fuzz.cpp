// Bytes in, the language-file reader over them. A refused file yields no texts; an accepted one
// yields keys and texts that are UTF-8, and written back out (quoted, escaped) reads to the same
// texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/localize/language_texts.h"

namespace {

std::string Escaped(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '"') out += "\\\"";
        else out += c;
    }
    return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    LanguageTexts texts;
    if (!ParseLanguageTexts(bytes, &texts)) {
        if (!texts.empty()) std::abort();
        return 0;
    }
    std::string again = "# texts\n";
    for (const auto &[key, text] : texts) {
        if (key.empty() || key[0] == '#' || key.find_first_of("=\n") != std::string::npos) std::abort();
        if (key.front() == ' ' || key.front() == '\t' || key.back() == ' ' || key.back() == '\t') std::abort();
        if (!IsLanguageText(key) || !IsLanguageText(text)) std::abort();
        again += key + " = " + Escaped(text) + "\n";
    }
    LanguageTexts reread;
    if (!ParseLanguageTexts(again, &reread) || reread != texts) std::abort();
    return 0;
}
