#include "instrument/companion.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/sysenv/sysenv.h"

// The ASCII tail is escaped too, because a hex escape swallows any hex digits after it: \xE9
// followed by a plain C would be read as one escape.
const char EmbeddedCrcMarker[17] = "\xC2\xF1\xF2\xF0\xEE\xE5\xED\xED\xFB\xE9\x43\x52\x43\x33\x32\x3D";

// The table is rebuilt on each call, so calls share nothing. The ASCII text 123456789 gives
// CBF43926, and a length of 0 gives 0.
uint32_t ComputeCrc32(const void *buf, size_t len) {
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    const auto *bytes = static_cast<const unsigned char *>(buf);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < len; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

const char *FindBytes(const char *buf, size_t len, const char *marker) {
    const size_t m = std::strlen(marker);
    if (!buf || len <= m) return nullptr;
    // For a 16-byte marker in 20 bytes the starts tried are 0 to 3. memcmp does not stop at zero
    // bytes, as a search in a binary file needs.
    for (size_t i = 0; i < len - m; ++i)
        if (std::memcmp(buf + i, marker, m) == 0) return buf + i;
    return nullptr;
}

namespace {

std::string JoinPath(std::string dir, const std::string &name) {
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir + "/" + name;
}

// The whole file in a zero-filled block of its size plus 8 bytes; false when it cannot be read
// or is empty.
bool ReadWholeFile(const std::string &path, std::unique_ptr<char[]> &block, size_t &size) {
    int64_t fileSize = 0;
    if (GetFileInfo(path, &fileSize) != 1 || fileSize <= 0) return false;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    block.reset(new (std::nothrow) char[static_cast<size_t>(fileSize) + 8]());
    if (!block) {
        std::fclose(f);
        return false;
    }
    // size is the count really read, at most fileSize, so the terminating zero written below still
    // falls inside the block.
    size = std::fread(block.get(), 1, static_cast<size_t>(fileSize), f);
    std::fclose(f);
    block[size] = 0;
    return size > 0;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

DirectoryList *FindFileOnPath(const std::string &dir, const std::string &name, std::string &path) {
    auto *list = new DirectoryList;
    // Entry 0 is the given directory; without one, the first directory of the search path.
    if (!dir.empty()) list->entries.push_back(dir);
    for (const std::string &entry : SearchPathDirectories()) {
        if (list->entries.size() >= kDirectoryListMaxEntries) break;
        list->entries.push_back(entry);
    }
    if (list->entries.empty()) list->entries.push_back("");
    list->tried.assign(list->entries.size(), false);

    path = JoinPath(list->entries[0], name);
    if (GetFileInfo(path, nullptr) == 1) return list;
    if (FindFileInDirList(list, name, path) < 1) {
        FreeDirList(list);
        return nullptr;
    }
    return list;
}

int FindFileInDirList(DirectoryList *list, const std::string &name, std::string &path) {
    if (!list) return 0;
    // path keeps the last path tried when no entry is left.
    for (size_t i = 1; i < list->entries.size(); ++i) {
        if (list->tried[i]) continue;
        // Marked before the test, so a further call with the same list goes on behind this entry,
        // whether it was a hit, a miss or an error.
        list->tried[i] = true;
        path = JoinPath(list->entries[i], name);
        const int found = GetFileInfo(path, nullptr);
        if (found != 0) return found;
    }
    return 0;
}

// Null is allowed, since deleting null does nothing; a failed FindFileOnPath returns it.
void FreeDirList(DirectoryList *list) { delete list; }

int CheckEmbeddedCrc(const std::string &path, uint32_t *expected, uint32_t *actual, uint32_t *whole) {
    int result = -1;
    if (expected) *expected = 0;
    if (actual) *actual = 0;
    std::unique_ptr<char[]> block;
    size_t size = 0;
    if (!ReadWholeFile(path, block, size)) return -1;
    if (whole) *whole = ComputeCrc32(block.get(), size);

    uint64_t stored = 0;
    if (char *marker = const_cast<char *>(FindBytes(block.get(), size, EmbeddedCrcMarker))) {
        char *p = marker + kEmbeddedCrcMarkerLength;
        char *end = block.get() + size;
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
        // Read into 64 bits, saturating: more than eight digits can never match.
        for (; p < end && HexDigit(*p) >= 0; ++p) {
            stored = stored > (UINT64_MAX >> 4) ? UINT64_MAX : (stored << 4) | static_cast<uint64_t>(HexDigit(*p));
        }
        for (char *q = marker + kEmbeddedCrcMarkerLength; q < p; ++q) *q = '0';
        result = 0;
    }
    const uint32_t computed = ComputeCrc32(block.get(), size);
    if (actual) *actual = computed;
    if (result == 0) {
        if (expected) *expected = static_cast<uint32_t>(stored);
        if (stored > UINT32_MAX || static_cast<uint32_t>(stored) != computed) result = 1;
    }
    return result;
}

int StampEmbeddedCrc(const std::string &path) {
    int64_t fileSize = 0;
    if (GetFileInfo(path, &fileSize) != 1 || fileSize < 20) return -1;
    std::unique_ptr<char[]> block;
    size_t size = 0;
    if (!ReadWholeFile(path, block, size) || size < 20) return -1;
    char *marker = const_cast<char *>(FindBytes(block.get(), size, EmbeddedCrcMarker));
    if (!marker) return -1;
    char *digits = marker + kEmbeddedCrcMarkerLength;
    // The digits and their zero byte must lie inside the file.
    if (static_cast<size_t>(digits - block.get()) + 9 > size) return -1;
    // Nine bytes: the eight digits and the zero byte after them. The zero byte is part of the sum,
    // and since CheckEmbeddedCrc stops its scan there, both sums cover the same bytes.
    std::memcpy(digits, "00000000", 9);
    const uint32_t crc = ComputeCrc32(block.get(), size);
    char text[9];
    std::snprintf(text, sizeof text, "%08X", crc);
    std::memcpy(digits, text, 9);

    // The mode r+b does not truncate, so whatever follows the zero byte stays in the file although
    // only the part up to it is written.
    FILE *f = std::fopen(path.c_str(), "r+b");
    if (!f) return -1;
    const size_t through = static_cast<size_t>(digits - block.get()) + 9;
    const bool ok = std::fwrite(block.get(), 1, through, f) == through;
    // fclose comes first in the test, so the file is closed even after a short write.
    return (std::fclose(f) == 0 && ok) ? 0 : -1;
}

uint32_t ComputeFileCrc32(const std::string &path) {
    int64_t fileSize = 0;
    if (GetFileInfo(path, &fileSize) != 1 || fileSize <= 0) return 0;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    // ReadWholeFile reports its failures alike; loading the file here gives a memory shortage its
    // own return value.
    std::unique_ptr<char[]> block(new (std::nothrow) char[static_cast<size_t>(fileSize) + 8]());
    if (!block) {
        std::fclose(f);
        return 0xFFFFFFFFu;
    }
    const size_t size = std::fread(block.get(), 1, static_cast<size_t>(fileSize), f);
    std::fclose(f);
    return size ? ComputeCrc32(block.get(), size) : 0;
}

int GetFileVersionAndDate(const std::string &path, std::string *version, std::string *date, std::string *time,
                          std::string *name) {
    if (version) version->clear();
    if (date) date->clear();
    if (time) time->clear();
    if (name) name->clear();

    if (name) {
        const size_t slash = path.rfind('/');
        *name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name->size() > 127) name->resize(127);
    }

    FileVersionBlock block;
    const bool hasBlock = ReadFileVersionBlock(path, &block) == 1;
    if (version) {
        const std::string *v = hasBlock ? block.Find("FileVersion") : nullptr;
        *version = v ? *v : "n/a";
        if (version->size() > 31) version->resize(31);
    }

    // The date written into the block when the file was made; the file's last-write time when
    // the block has none (a copy resets the write time of a file).
    const std::string *blockDate = hasBlock ? block.Find("FileDate") : nullptr;
    const std::string *blockTime = hasBlock ? block.Find("FileTime") : nullptr;
    if (blockDate && blockTime && *blockDate != "00-00-0000") {
        if (date) *date = *blockDate;
        if (time) *time = *blockTime;
        return 0;
    }
    FileDateTime when{};
    if (GetFileLastWrite(path, &when) == 0) {
        char text[64];
        if (date) {
            std::snprintf(text, sizeof text, "%02i-%02i-%i", when.day, when.month, when.year);
            *date = text;
        }
        if (time) {
            std::snprintf(text, sizeof text, "%02i:%02i", when.hour, when.minute);
            *time = text;
        }
    }
    return 0;
}
