#pragma once
// INI files: sections of "key = value" lines, kept in the order they were read or put, read and
// written whole. Only regular files are read (opened without blocking, up to a size limit).
// Writing goes to a temporary file beside the target, which then replaces it (keeping the replaced
// file's permissions), so that a failed write leaves the old file as it was.
//
//     [DEFINES]
//     Language = 1
//     Wmain = 600
//
// Lines starting with ';' or '#' are comments (not kept); a line that holds a zero byte is left out,
// and so are the keys under a section header that holds one. Section and key names are compared
// without regard to ASCII case; text is UTF-8. A key before any section belongs to the unnamed
// section "". Without duplicate checking (the default) a repeated key is kept as it stands and
// look-ups find the first; with it, a put replaces the existing value.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

enum IniStatus : int {
    kIniOk = 0,
    kIniMissing = -1,      // no such section or key
    kIniBadValue = -2,     // the value is not of the asked type (an integer that is not one)
    kIniFileError = -3,    // the file cannot be read or written
    kIniBadArgument = -4,  // null object, empty or malformed section or key name
};

struct IniFile;
using IniFilePtr = std::unique_ptr<IniFile, void (*)(IniFile *)>;

// New, empty object. duplicateCheck: a put replaces an existing key instead of adding another.
IniFile *IniNew(bool duplicateCheck = false);
void IniDispose(IniFile *ini);
// Owning form of IniNew.
IniFilePtr IniMake(bool duplicateCheck = false);

// Reads a file into the object (after what it already holds). kIniFileError when it cannot be
// read, is no regular file (a directory, a FIFO, a device) or is longer than maxBytes; nothing is
// added then.
inline constexpr size_t kIniDefaultMaxFileBytes = size_t(1) << 20;
int IniReadFromFile(IniFile *ini, const char *path, size_t maxBytes = kIniDefaultMaxFileBytes);
// Writes the object to path through a temporary file and a rename (ReplaceFileContents).
int IniWriteToFile(const IniFile *ini, const char *path);
// The text the object writes.
std::string IniToText(const IniFile *ini);
int IniReadFromText(IniFile *ini, const std::string &text);

// Integers are decimal: an optional sign and digits only ("0x10" and "1e3" are no integers,
// "010" is ten).
int IniPutInt(IniFile *ini, const char *section, const char *key, long long value);
int IniPutString(IniFile *ini, const char *section, const char *key, const char *value);
// Gives the first key of that name the value where the section has one, else appends the key (and
// the section when missing); the key keeps its place either way, whatever the duplicate checking.
int IniSetInt(IniFile *ini, const char *section, const char *key, long long value);
int IniSetString(IniFile *ini, const char *section, const char *key, const char *value);
int IniGetInt(const IniFile *ini, const char *section, const char *key, int *value);
int IniGetLong(const IniFile *ini, const char *section, const char *key, long long *value);
int IniGetString(const IniFile *ini, const char *section, const char *key, std::string *value);
bool IniHasSection(const IniFile *ini, const char *section);
bool IniHasKey(const IniFile *ini, const char *section, const char *key);
int IniRemoveKey(IniFile *ini, const char *section, const char *key);
int IniRemoveSection(IniFile *ini, const char *section);
// Sections and the keys of a section, in order.
std::vector<std::string> IniSectionNames(const IniFile *ini);
std::vector<std::string> IniKeyNames(const IniFile *ini, const char *section);
