// Parses the bytes of a language file into its texts; no user-interface code, so that the reader
// can be driven on its own.

#include "platform/localize/language_texts.h"

#include <cstdint>

namespace {

std::string_view trim(std::string_view s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::string unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n;  // \" and \\ stand for themselves
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

bool IsLanguageText(std::string_view bytes) {
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const uint8_t c = p[i];
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t code = 0, least = 0;
        if ((c & 0xE0) == 0xC0) length = 2, code = c & 0x1F, least = 0x80;
        else if ((c & 0xF0) == 0xE0) length = 3, code = c & 0x0F, least = 0x800;
        else if ((c & 0xF8) == 0xF0) length = 4, code = c & 0x07, least = 0x10000;
        else return false;
        if (n - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

bool ParseLanguageTexts(std::string_view bytes, LanguageTexts *texts) {
    if (!texts) return false;
    texts->clear();
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (!IsLanguageText(bytes)) return false;
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        const size_t eq = t.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim(t.substr(0, eq));
        std::string_view text = trim(t.substr(eq + 1));
        if (key.empty()) continue;
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
        (*texts)[std::string(key)] = unescape(text);
    }
    return true;
}
