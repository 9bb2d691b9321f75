#pragma once
// The texts of a language file, read from its bytes (the line format is described in localize.h).

#include <map>
#include <string>
#include <string_view>

using LanguageTexts = std::map<std::string, std::string>;

// Fills *texts with the file's key-text pairs. A file that is not UTF-8 text (a broken or
// overlong sequence, a surrogate, a zero byte) is refused whole: false and no texts, so that
// every resource keeps its Russian text.
bool ParseLanguageTexts(std::string_view bytes, LanguageTexts *texts);

// Whether bytes are well-formed UTF-8 without a zero byte.
bool IsLanguageText(std::string_view bytes);
