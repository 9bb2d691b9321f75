// INI files kept in memory as ordered sections of ordered keys.

#include "platform/inifile/inifile.h"

#include "platform/sysenv/sysenv.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

// Holds settings as a list of sections, each with a list of entries, and converts them to and from
// text or a file. Parsed lines and the put calls both go through put(), which checks names and
// values and creates a section on first use; look-ups scan in order through findSection and
// findEntry. Both places that add a section search for it first, so section names stay unique
// apart from ASCII case, while keys may repeat unless duplicateCheck is set. Integers are stored
// as decimal text and parsed again on reading.
struct IniFile {
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    bool duplicateCheck = false;
    std::vector<Section> sections;
};

namespace {

// Case is folded only when both bytes are below 0x80, so "Wmain" equals "WMAIN", while the bytes
// of a multi-byte UTF-8 character must match exactly. b must not be null, because strlen runs on
// it; callers check that first.
bool sameName(const std::string &a, const char *b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x < 0x80 && y < 0x80 ? std::tolower(x) != std::tolower(y) : x != y) return false;
    }
    return true;
}

std::string trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// An empty section name is valid, since it stands for entries ahead of the first heading, but an
// empty key is not. A key holding '=' would read back wrongly: "a=b" would become key "a" with the
// rest in the value.
bool validName(const char *s, bool section) {
    if (!s) return false;
    if (!section && !*s) return false;
    for (const char *p = s; *p; ++p)
        if (*p == '\n' || *p == '\r' || (section && (*p == '[' || *p == ']')) || (!section && *p == '=')) return false;
    return section || trim(s) == s;
}

// The const_cast lets reading and modifying callers share one search. The pointer holds only until
// the section list changes.
IniFile::Section *findSection(const IniFile *ini, const char *name) {
    for (auto &s : const_cast<IniFile *>(ini)->sections)
        if (sameName(s.name, name)) return &s;
    return nullptr;
}

IniFile::Entry *findEntry(const IniFile *ini, const char *section, const char *key) {
    IniFile::Section *s = findSection(ini, section);
    if (!s) return nullptr;
    for (auto &e : s->entries)
        if (sameName(e.key, key)) return &e;
    return nullptr;
}

int put(IniFile *ini, const char *section, const char *key, const std::string &value, bool replace = false) {
    if (!ini || !validName(section, true) || !validName(key, false)) return kIniBadArgument;
    if (value.find('\n') != std::string::npos || value.find('\r') != std::string::npos) return kIniBadValue;
    IniFile::Section *s = findSection(ini, section);
    if (!s) {
        ini->sections.push_back({section, {}});
        s = &ini->sections.back();
    }
    if (ini->duplicateCheck || replace)
        for (auto &e : s->entries)
            if (sameName(e.key, key)) {
                e.value = value;
                return kIniOk;
            }
    s->entries.push_back({key, value});
    return kIniOk;
}

}  // namespace

IniFile *IniNew(bool duplicateCheck) {
    auto *ini = new IniFile;
    ini->duplicateCheck = duplicateCheck;
    return ini;
}

void IniDispose(IniFile *ini) { delete ini; }

IniFilePtr IniMake(bool duplicateCheck) { return IniFilePtr(IniNew(duplicateCheck), IniDispose); }

int IniReadFromText(IniFile *ini, const std::string &text) {
    if (!ini) return kIniBadArgument;
    std::istringstream in(text);
    std::string line, section;
    bool first = true, unnamed = false;
    while (std::getline(in, line)) {
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        first = false;
        std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        const bool header = t.front() == '[' && t.back() == ']';
        // Names are text: a line with a zero byte names nothing, and the keys under a header that
        // holds one belong to no section that could be asked for.
        if (t.find('\0') != std::string::npos) {
            if (header) unnamed = true;
            continue;
        }
        if (header) {
            section = trim(t.substr(1, t.size() - 2));
            unnamed = false;
            if (!findSection(ini, section.c_str())) ini->sections.push_back({section, {}});
            continue;
        }
        if (unnamed) continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;  // a line that is no entry is left out
        std::string key = trim(t.substr(0, eq)), value = trim(t.substr(eq + 1));
        if (key.empty()) continue;
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        put(ini, section.c_str(), key.c_str(), value);
    }
    return kIniOk;
}

int IniReadFromFile(IniFile *ini, const char *path, size_t maxBytes) {
    if (!ini || !path) return kIniBadArgument;
    std::string text;
    int64_t size = 0;
    const size_t ask = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    if (ReadFilePrefix(path, ask, &text, &size) != 0) return kIniFileError;
    if (size < 0 || uint64_t(size) > maxBytes || text.size() > maxBytes) return kIniFileError;
    IniFile scratch;
    scratch.duplicateCheck = ini->duplicateCheck;
    scratch.sections = ini->sections;
    IniReadFromText(&scratch, text);
    ini->sections = std::move(scratch.sections);
    return kIniOk;
}

std::string IniToText(const IniFile *ini) {
    std::string out;
    if (!ini) return out;
    bool firstSection = true;
    for (const auto &s : ini->sections) {
        if (s.name.empty() && s.entries.empty()) continue;
        if (!firstSection) out += "\n";
        firstSection = false;
        if (!s.name.empty() || &s != &ini->sections.front()) out += "[" + s.name + "]\n";
        for (const auto &e : s.entries) {
            // Blanks that reading would trim, and quotes that it would take off, are kept in quotes.
            const auto blank = [](char c) { return c == ' ' || c == '\t'; };
            bool quote = !e.value.empty() && (blank(e.value.front()) || blank(e.value.back()) ||
                                              (e.value.front() == '"' && e.value.back() == '"') ||
                                              // a line that would read as a section header
                                              (e.key.front() == '[' && e.value.back() == ']'));
            out += e.key + " = " + (quote ? "\"" + e.value + "\"" : e.value) + "\n";
        }
    }
    return out;
}

int IniWriteToFile(const IniFile *ini, const char *path) {
    if (!ini || !path || !*path) return kIniBadArgument;
    return ReplaceFileContents(path, IniToText(ini)) == 0 ? kIniOk : kIniFileError;
}

int IniPutInt(IniFile *ini, const char *section, const char *key, long long value) {
    return put(ini, section, key, std::to_string(value));
}

int IniPutString(IniFile *ini, const char *section, const char *key, const char *value) {
    if (!value) return kIniBadArgument;
    return put(ini, section, key, value);
}

int IniSetInt(IniFile *ini, const char *section, const char *key, long long value) {
    return put(ini, section, key, std::to_string(value), true);
}

int IniSetString(IniFile *ini, const char *section, const char *key, const char *value) {
    if (!value) return kIniBadArgument;
    return put(ini, section, key, value, true);
}

int IniGetLong(const IniFile *ini, const char *section, const char *key, long long *value) {
    std::string s;
    int r = IniGetString(ini, section, key, &s);
    if (r) return r;
    const char *b = s.c_str();
    const char *digits = (*b == '+' || *b == '-') ? b + 1 : b;
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return kIniBadValue;
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(b, &end, 10);
    if (*end != '\0' || errno == ERANGE) return kIniBadValue;
    if (value) *value = v;
    return kIniOk;
}

int IniGetInt(const IniFile *ini, const char *section, const char *key, int *value) {
    long long v = 0;
    int r = IniGetLong(ini, section, key, &v);
    if (r) return r;
    // Checked before narrowing: 2147483648 is refused instead of turning into another number.
    if (v < -2147483648LL || v > 2147483647LL) return kIniBadValue;
    if (value) *value = int(v);
    return kIniOk;
}

int IniGetString(const IniFile *ini, const char *section, const char *key, std::string *value) {
    if (!ini || !section || !key) return kIniBadArgument;
    IniFile::Entry *e = findEntry(ini, section, key);
    if (!e) return kIniMissing;
    if (value) *value = e->value;
    return kIniOk;
}

bool IniHasSection(const IniFile *ini, const char *section) { return ini && section && findSection(ini, section); }

bool IniHasKey(const IniFile *ini, const char *section, const char *key) {
    return ini && section && key && findEntry(ini, section, key);
}

// Removes the first match only; where the key is repeated, look-ups then find the next one. The
// section stays even when its last entry goes.
int IniRemoveKey(IniFile *ini, const char *section, const char *key) {
    if (!ini || !section || !key) return kIniBadArgument;
    IniFile::Section *s = findSection(ini, section);
    if (!s) return kIniMissing;
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
        if (sameName(it->key, key)) {
            s->entries.erase(it);
            return kIniOk;
        }
    return kIniMissing;
}

int IniRemoveSection(IniFile *ini, const char *section) {
    if (!ini || !section) return kIniBadArgument;
    for (auto it = ini->sections.begin(); it != ini->sections.end(); ++it)
        if (sameName(it->name, section)) {
            ini->sections.erase(it);
            return kIniOk;
        }
    return kIniMissing;
}

std::vector<std::string> IniSectionNames(const IniFile *ini) {
    std::vector<std::string> v;
    if (ini)
        for (auto &s : ini->sections) v.push_back(s.name);
    return v;
}

std::vector<std::string> IniKeyNames(const IniFile *ini, const char *section) {
    std::vector<std::string> v;
    if (!ini || !section) return v;
    if (IniFile::Section *s = findSection(ini, section))
        for (auto &e : s->entries) v.push_back(e.key);
    return v;
}
