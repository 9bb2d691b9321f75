#pragma once
// The machine around the panel: the search path, files and their times, directories, and the
// version block that a library file carries as data.

#include <cstddef>
#include <cstdint>
#include <functional>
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

// ---- Reading and replacing whole files ----

// Reads at most maxBytes from the start of a regular file into *bytes. The file is opened without
// blocking (a FIFO or a device never holds the caller up) and is read only when the opened
// descriptor is a regular file. *fileSize, when given, gets the file's whole size. 0, or minus the
// system error number: -EINVAL when the path is no regular file (a directory, a FIFO, a device).
int ReadFilePrefix(const std::string &path, size_t maxBytes, std::string *bytes, int64_t *fileSize = nullptr);

// Makes size bytes the whole new content of path: they go into a new temporary file in path's
// directory, which is flushed to disk and then renamed over path, so that readers see either the
// old content or the new. A file that is replaced keeps its permission bits (read, write and
// execute); a new file gets 0666 less the umask. A symbolic link is followed: the file it names
// is replaced and the link stays. On any failure path is as it was and no temporary file is left.
// 0, or minus the system error number: -EISDIR for a directory, -EINVAL for another file that is
// not a regular one.
int ReplaceFileContents(const std::string &path, const void *data, size_t size);
int ReplaceFileContents(const std::string &path, const std::string &bytes);

// For tests: the steps of a replacement at which a fault can be injected. The hook is asked before
// each step and returns 0 to let it run, or a system error number to make it fail with; a failing
// Write step writes the first half of the bytes before it fails, as a full disk would. An empty
// function removes the hook; the previous one is returned.
enum class ReplaceStep : int { Create, Write, Sync, Rename };
using ReplaceFaultHook = std::function<int(ReplaceStep step, const std::string &target)>;
ReplaceFaultHook SetReplaceFaultHook(ReplaceFaultHook hook);

// ---- Handing a document to the desktop ----

// Hands the file to the desktop's default handler for its type (the opener "xdg-open" from the
// search path), started detached in a session of its own and never waited for; the call returns
// as soon as the opener runs. 0 when the opener took the file; -ENOENT when there is no opener on
// the search path; minus another system error number when it could not be started. A relative
// path is made absolute first, so that the opener never takes it for an option.
int OpenDocument(const std::string &path);

// For tests: a hook that takes every document in place of the desktop (its result is
// OpenDocument's) and launches nothing. An empty function restores the desktop; the previous hook
// is returned.
using DocumentOpenerHook = std::function<int(const std::string &path)>;
DocumentOpenerHook SetDocumentOpenerHook(DocumentOpenerHook hook);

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
