/*
 * Wraps environment, file and directory calls so that a system failure comes back as a negative
 * error number or an empty string. The functions share no state, and those that look at a path
 * before acting decide for themselves whether a symbolic link is followed. The version block
 * reader takes the whole file into memory, finds the tag, checks the length and characters of the
 * text after it, and splits that text into fields. The caller's block is filled only once every
 * check has passed.
 */
#include "platform/sysenv/sysenv.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

// "/bin::/usr/bin:" gives "/bin" and "/usr/bin": the empty pieces between the two colons and after
// the last one are found but not kept.
std::vector<std::string> SearchPathDirectories() {
    std::vector<std::string> dirs;
    const char *path = std::getenv("PATH");
    if (!path) return dirs;
    std::string text(path);
    size_t start = 0;
    for (;;) {
        size_t colon = text.find(':', start);
        std::string entry = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!entry.empty()) dirs.push_back(std::move(entry));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return dirs;
}

int GetFileInfo(const std::string &path, int64_t *size) {
    // Cleared before the call, so the caller reads 0 and not an old size whenever the result is
    // not 1.
    if (size) *size = 0;
    struct stat st {};
    // stat follows links, so a link to a regular file counts as that file and a dangling link as
    // no file.
    if (stat(path.c_str(), &st) != 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) return 0;
        return err > 0 ? -err : -1;
    }
    if (!S_ISREG(st.st_mode)) return 0;
    if (size) *size = static_cast<int64_t>(st.st_size);
    return 1;
}

// Unlike GetFileInfo, a missing file is a failure here and gives -ENOENT.
int GetFileLastWrite(const std::string &path, FileDateTime *when) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno > 0 ? -errno : -1;
    std::tm tm{};
    time_t t = st.st_mtim.tv_sec;
    if (!localtime_r(&t, &tm)) return -EOVERFLOW;
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 become year 2025, month 1.
    if (when) *when = FileDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return 0;
}

std::string GetDir() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

std::string GetProjectDir() {
    std::error_code ec;
    // On Linux this link names the executable itself, so the result does not depend on the current
    // directory.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

int MakeDir(const std::string &path) {
    // The process umask takes bits away from 0777.
    if (mkdir(path.c_str(), 0777) != 0) return errno > 0 ? -errno : -1;
    return 0;
}

int DeleteDir(const std::string &path) {
    std::error_code ec;
    // The link itself is examined, so a link to a directory gives -ENOTDIR and its target keeps
    // its contents.
    auto status = std::filesystem::symlink_status(path, ec);
    if (ec) return ec.value() > 0 ? -ec.value() : -1;
    if (!std::filesystem::is_directory(status)) return -ENOTDIR;
    // remove_all removes a link inside the tree, never what it points to.
    std::filesystem::remove_all(path, ec);
    if (ec) return ec.value() > 0 ? -ec.value() : -1;
    return 0;
}

int RemoveFile(const std::string &path) {
    struct stat st {};
    // lstat looks at the link itself, which is also what unlink removes.
    if (lstat(path.c_str(), &st) != 0) return errno > 0 ? -errno : -1;
    if (S_ISDIR(st.st_mode)) return -EISDIR;
    if (unlink(path.c_str()) != 0) return errno > 0 ? -errno : -1;
    return 0;
}

int RemoveFileIfExists(const std::string &path) {
    int r = RemoveFile(path);
    return r == -ENOENT ? 0 : r;
}

// The pointer leads into fields and is good only until fields changes or the block goes.
const std::string *FileVersionBlock::Find(const std::string &key) const {
    for (const auto &f : fields)
        if (f.first == key) return &f.second;
    return nullptr;
}

namespace {

bool ReadWholeFile(const std::string &path, std::string *bytes, int *error) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = errno > 0 ? -errno : -1;
        return false;
    }
    bytes->clear();
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->append(chunk, got);
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before fclose.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        *error = -EIO;
        return false;
    }
    return true;
}

// Splits each field at its first '=': "a=b=c;;d=" gives a -> "b=c" and d -> "". A field without
// '=' or without a key fails the whole text, possibly after earlier fields were added, so the
// caller passes a scratch block.
bool ParseFields(const std::string &text, FileVersionBlock *block) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t semi = text.find(';', start);
        std::string field = text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        if (!field.empty()) {
            size_t eq = field.find('=');
            if (eq == std::string::npos || eq == 0) return false;
            block->fields.emplace_back(field.substr(0, eq), field.substr(eq + 1));
        }
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return true;
}

}  // namespace

int ReadFileVersionBlock(const std::string &path, FileVersionBlock *block) {
    if (block) block->fields.clear();
    std::string bytes;
    int error = 0;
    if (!ReadWholeFile(path, &bytes, &error)) return error;
    const size_t tagLength = std::strlen(kFileVersionBlockTag);
    // Also keeps the unsigned subtraction in the loop bound from wrapping around on a short file.
    if (bytes.size() <= tagLength) return 0;
    size_t at = std::string::npos;
    for (size_t i = 0; i < bytes.size() - tagLength; ++i) {
        if (std::memcmp(bytes.data() + i, kFileVersionBlockTag, tagLength) == 0) {
            at = i;
            break;
        }
    }
    if (at == std::string::npos) return 0;
    size_t textStart = at + tagLength;
    size_t end = bytes.find('\0', textStart);
    // 255 bytes of text pass and 256 do not; text with no closing zero byte is refused too.
    if (end == std::string::npos || end - textStart > kFileVersionBlockMaxText) return 0;
    std::string text = bytes.substr(textStart, end - textStart);
    // Only printable ASCII passes. The unsigned type keeps bytes above 0x7F from comparing as
    // negative numbers.
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return 0;
    FileVersionBlock parsed;
    if (!ParseFields(text, &parsed)) return 0;
    if (block) *block = std::move(parsed);
    return 1;
}
