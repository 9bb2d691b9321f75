#pragma once
// The companion library's file: finding it along the search path, its embedded CRC-32, its
// version and date. The panel never loads that library; it only checks and describes its file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// "ВстроенныйCRC32=" in code page 1251; the file carries it followed by eight upper-case hex
// digits (its own CRC-32, computed with the digits set to '0') and a zero byte.
extern const char EmbeddedCrcMarker[17];
inline constexpr size_t kEmbeddedCrcMarkerLength = 16;

// The standard CRC-32 (reflected polynomial 0xEDB88320, start 0xFFFFFFFF, final complement).
uint32_t ComputeCrc32(const void *buf, size_t len);

// The first occurrence of the zero-terminated marker in buf, or null. Start positions run from
// 0 up to, but not including, len minus the marker's length: a marker that ends exactly at the
// end of the buffer is not found.
const char *FindBytes(const char *buf, size_t len, const char *marker);

// Where the search for a file stands: the given directory, then the machine's search path.
struct DirectoryList {
    std::vector<std::string> entries;
    std::vector<bool> tried;
};
inline constexpr size_t kDirectoryListMaxEntries = 256;

// Searches dir (may be empty), then the search path. Found: a list that the caller frees with
// FreeDirList, path holding the file's full path. Not found: null, path holding the last path
// tried.
DirectoryList *FindFileOnPath(const std::string &dir, const std::string &name, std::string &path);
// Goes on with the entries after the first that are not yet tried: 1 found, 0 used up, or the
// negative result of the existence test.
int FindFileInDirList(DirectoryList *list, const std::string &name, std::string &path);
void FreeDirList(DirectoryList *list);

// -1: no file, an empty file or no marker; 0: intact; 1: changed. whole (when given) is the
// CRC-32 of the file as stored.
int CheckEmbeddedCrc(const std::string &path, uint32_t *expected, uint32_t *actual, uint32_t *whole);
// Writes the file's CRC-32 after its marker. 0, or -1 (no file, shorter than 20 bytes, no marker,
// cannot write).
int StampEmbeddedCrc(const std::string &path);
// The CRC-32 of the whole file; 0 when it cannot be opened or is empty; 0xFFFFFFFF when memory
// runs short.
uint32_t ComputeFileCrc32(const std::string &path);

// The file's version ("n/a" without one), date "dd-mm-yyyy", time "hh:mm" and name. Outputs may
// be null. Returns 0.
int GetFileVersionAndDate(const std::string &path, std::string *version, std::string *date, std::string *time,
                          std::string *name);
