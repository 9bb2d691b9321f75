#pragma once
// Reads a language file as the localization layer does: "KEY = text" lines, '#' comments,
// quoted texts keep their spaces, \n \t \" \\ escapes, a later line replaces an earlier one.
#include <fstream>
#include <map>
#include <string>

inline std::string trimSpaces(const std::string &s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

inline std::string unescapeText(std::string t) {
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    std::string o;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\\' && i + 1 < t.size()) {
            char c = t[++i];
            o += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            o += t[i];
        }
    }
    return o;
}

// Returns false when the file cannot be read; bad lines go into *badLines.
inline bool readLanguageFile(const std::string &path, std::map<std::string, std::string> *texts,
                             std::string *badLines) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::string s = trimSpaces(line);
        if (s.empty() || s[0] == '#') continue;
        size_t eq = s.find('=');
        if (eq == std::string::npos || trimSpaces(s.substr(0, eq)).empty()) {
            *badLines += std::to_string(n) + ": " + line + "\n";
            continue;
        }
        (*texts)[trimSpaces(s.substr(0, eq))] = unescapeText(trimSpaces(s.substr(eq + 1)));
    }
    return true;
}
