// tolvar-stamp FILE: writes the date of making and the CRC-32 into the companion library's file.
// The file must hold the CRC marker exactly once and the version block; otherwise nothing is
// written and the exit status is not zero.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "instrument/companion.h"
#include "platform/sysenv/sysenv.h"

namespace {

size_t CountOccurrences(const std::vector<char> &bytes, const char *text) {
    const size_t m = std::strlen(text);
    size_t count = 0;
    for (size_t i = 0; i + m <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, text, m) == 0) ++count;
    return count;
}

// Overwrites the value of "key=" inside the version block, keeping its length.
bool PutField(std::vector<char> &bytes, size_t blockAt, const char *key, const std::string &value) {
    const std::string needle = std::string(key) + "=";
    for (size_t i = blockAt; i + needle.size() + value.size() <= bytes.size() && bytes[i] != 0; ++i) {
        if (std::memcmp(bytes.data() + i, needle.data(), needle.size()) == 0) {
            char *at = bytes.data() + i + needle.size();
            size_t length = 0;
            while (at + length < bytes.data() + bytes.size() && at[length] != ';' && at[length] != 0) ++length;
            if (length != value.size()) return false;
            std::memcpy(at, value.data(), length);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolvar-stamp FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "tolvar-stamp: cannot open %s\n", path.c_str());
        return 1;
    }
    std::vector<char> bytes;
    char chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);

    if (bytes.size() < 20 || CountOccurrences(bytes, EmbeddedCrcMarker) != 1) {
        std::fprintf(stderr, "tolvar-stamp: %s must hold the CRC marker exactly once\n", path.c_str());
        return 1;
    }
    const char *tag = FindBytes(bytes.data(), bytes.size(), kFileVersionBlockTag);
    if (!tag) {
        std::fprintf(stderr, "tolvar-stamp: %s has no version block\n", path.c_str());
        return 1;
    }

    // Local time, or SOURCE_DATE_EPOCH (in UTC) so that a build can be repeated byte for byte.
    std::time_t now = std::time(nullptr);
    std::tm when{};
    if (const char *epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
        now = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
        gmtime_r(&now, &when);
    } else {
        localtime_r(&now, &when);
    }
    char date[32], time[32];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", when.tm_mday, when.tm_mon + 1, when.tm_year + 1900);
    std::snprintf(time, sizeof time, "%02d:%02d", when.tm_hour, when.tm_min);
    const size_t blockAt = static_cast<size_t>(tag - bytes.data());
    if (!PutField(bytes, blockAt, "FileDate", date) || !PutField(bytes, blockAt, "FileTime", time)) {
        std::fprintf(stderr, "tolvar-stamp: the version block of %s has no date fields to fill\n", path.c_str());
        return 1;
    }

    f = std::fopen(path.c_str(), "r+b");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "tolvar-stamp: cannot write %s\n", path.c_str());
        return 1;
    }
    if (StampEmbeddedCrc(path) != 0) {
        std::fprintf(stderr, "tolvar-stamp: cannot stamp the CRC of %s\n", path.c_str());
        return 1;
    }
    return 0;
}
