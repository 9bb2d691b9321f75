#pragma once
// The machine around the panel: the search path, files and their times, directories, and the
// version block that a library file carries as data.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The directories of the machine-wide search path in their order: the PATH variable split at
// ':'. Empty entries are left out; an unset PATH gives none. Entries are returned as they stand
// (relative ones too).
std::vector<std::string> SearchPathDirectories();

// 1 when path names an existing regular file (its size goes to *size when given); 0 when there
// is no such file (not there, a component is not a directory, or it is not a regular file);
// negative (minus the system error number) for any other failure.
int GetFileInfo(const std::string &path, int64_t *size);

struct FileDateTime {
    int year, month, day, hour, minute, second;
};
// The file's last-write time in local time. 0, or negative when the file's times cannot be read.
int GetFileLastWrite(const std::string &path, FileDateTime *when);

// The current directory ("" when it cannot be read).
std::string GetDir();
// The directory of the running program ("" when it cannot be read).
std::string GetProjectDir();

// Each gives 0 on success, or minus the system error number.
int MakeDir(const std::string &path);             // one level; an existing directory is an error
int DeleteDir(const std::string &path);           // with everything inside; links are not followed
int RemoveFile(const std::string &path);          // a file that is not there is an error
int RemoveFileIfExists(const std::string &path);  // a file that is not there is fine

// The version block: the tag below, then ';'-separated "key=value" fields up to a zero byte, at
// most kFileVersionBlockMaxText bytes of fields. The first occurrence of the tag counts; like a
// marker search, a tag that ends exactly at the end of the file is not found.
inline constexpr char kFileVersionBlockTag[] = "FileVersionBlock:";
inline constexpr size_t kFileVersionBlockMaxText = 255;

struct FileVersionBlock {
    std::vector<std::pair<std::string, std::string>> fields;  // in file order
    // The value of the first field with that key, or null.
    const std::string *Find(const std::string &key) const;
};
// Reads the block from the file's bytes (the file is never loaded or run). 1 when a well-formed
// block was found; 0 when the file has none, or its block is cut short or garbled; negative when
// the file cannot be read.
int ReadFileVersionBlock(const std::string &path, FileVersionBlock *block);
