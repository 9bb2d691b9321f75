#include "platform/sysenv/sysenv.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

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

// ---- Reading and replacing whole files ----

namespace {

int SystemError() { return errno > 0 ? -errno : -EIO; }

std::mutex g_hookMutex;
ReplaceFaultHook g_replaceFault;
DocumentOpenerHook g_documentOpener;

int InjectedFault(ReplaceStep step, const std::string &target) {
    ReplaceFaultHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_replaceFault;
    }
    return hook ? hook(step, target) : 0;
}

bool WriteAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A new file beside target that no one else holds; -1 with errno when none can be made.
int CreateTemporary(const std::string &target, std::string *name) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = target + ".tmp" + std::to_string(getpid()) + "." + std::to_string(counter++);
        int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

void SyncDirectoryOf(const std::string &file) {
    std::string dir = std::filesystem::path(file).parent_path().string();
    int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);  // the rename is done; a directory that cannot be synced changes nothing
    close(fd);
}

}  // namespace

int ReadFilePrefix(const std::string &path, size_t maxBytes, std::string *bytes, int64_t *fileSize) {
    if (bytes) bytes->clear();
    if (fileSize) *fileSize = 0;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return SystemError();
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        int r = SystemError();
        close(fd);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return -EINVAL;
    }
    if (fileSize) *fileSize = int64_t(st.st_size);
    std::string got;
    size_t want = std::min<size_t>(maxBytes, size_t(st.st_size));
    got.resize(want);
    size_t have = 0;
    while (have < want) {
        ssize_t n = read(fd, got.data() + have, want - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            int r = SystemError();
            close(fd);
            return r;
        }
        if (n == 0) break;  // the file became shorter meanwhile
        have += size_t(n);
    }
    close(fd);
    got.resize(have);
    if (bytes) *bytes = std::move(got);
    return 0;
}

int ReplaceFileContents(const std::string &path, const std::string &bytes) {
    return ReplaceFileContents(path, bytes.data(), bytes.size());
}

int ReplaceFileContents(const std::string &path, const void *data, size_t size) {
    if (path.empty() || (size > 0 && !data)) return -EINVAL;
    std::string target = path;
    struct stat st {};
    bool replacing = false;
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            char *real = realpath(path.c_str(), nullptr);
            if (!real) return SystemError();  // a dangling link is left alone
            target = real;
            std::free(real);
            if (stat(target.c_str(), &st) != 0) return SystemError();
        }
        if (S_ISDIR(st.st_mode)) return -EISDIR;
        if (!S_ISREG(st.st_mode)) return -EINVAL;
        replacing = true;
    } else if (errno != ENOENT) {
        return SystemError();
    }

    if (int e = InjectedFault(ReplaceStep::Create, target)) return -e;
    std::string temporary;
    int fd = CreateTemporary(target, &temporary);
    if (fd < 0) return SystemError();
    int result = 0;
    auto fail = [&](int error) {
        result = error;
        if (fd >= 0) close(fd);
        fd = -1;
        unlink(temporary.c_str());
        return result;
    };
    if (replacing && fchmod(fd, st.st_mode & 0777) != 0) return fail(SystemError());
    const char *bytes = static_cast<const char *>(data);
    if (int e = InjectedFault(ReplaceStep::Write, target)) {
        WriteAll(fd, bytes, size / 2);
        return fail(-e);
    }
    if (!WriteAll(fd, bytes, size)) return fail(SystemError());
    if (int e = InjectedFault(ReplaceStep::Sync, target)) return fail(-e);
    if (fsync(fd) != 0) return fail(SystemError());
    int closed = close(fd);
    fd = -1;
    if (closed != 0) return fail(SystemError());
    if (int e = InjectedFault(ReplaceStep::Rename, target)) return fail(-e);
    if (rename(temporary.c_str(), target.c_str()) != 0) return fail(SystemError());
    SyncDirectoryOf(target);
    return 0;
}

ReplaceFaultHook SetReplaceFaultHook(ReplaceFaultHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    std::swap(hook, g_replaceFault);
    return hook;
}

// ---- Handing a document to the desktop ----

DocumentOpenerHook SetDocumentOpenerHook(DocumentOpenerHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    std::swap(hook, g_documentOpener);
    return hook;
}

int OpenDocument(const std::string &path) {
    std::string absolute = path;
    if (!absolute.empty() && absolute[0] != '/') {
        std::string here = GetDir();
        if (here.empty()) return -ENOENT;
        absolute = here + "/" + absolute;
    }
    DocumentOpenerHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_documentOpener;
    }
    if (hook) return hook(absolute);
    if (absolute.empty()) return -EINVAL;

    // Only absolute entries of the search path: a relative one would run whatever lies in the
    // current directory.
    std::string opener;
    for (const std::string &dir : SearchPathDirectories()) {
        if (dir[0] != '/') continue;
        std::string candidate = dir + "/xdg-open";
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            opener = candidate;
            break;
        }
    }
    if (opener.empty()) return -ENOENT;

    // Everything the children use is made before the fork: after it only async-signal-safe calls.
    char *argv[] = {const_cast<char *>("xdg-open"), absolute.data(), nullptr};
    const char *program = opener.c_str();
    char **env = environ;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return SystemError();
    pid_t child = fork();
    if (child == 0) {
        // The first child starts the opener in a session of its own and ends at once, so the
        // opener belongs to no one here and is never waited for.
        setsid();
        pid_t openerPid = fork();
        if (openerPid != 0) {
            if (openerPid < 0) {
                int e = errno;
                (void)!write(report[1], &e, sizeof e);
            }
            _exit(0);
        }
        int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null >= 0) dup2(null, 0);
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        execve(program, argv, env);
        int e = errno;
        (void)!write(report[1], &e, sizeof e);
        _exit(127);
    }
    close(report[1]);
    if (child < 0) {
        int r = SystemError();
        close(report[0]);
        return r;
    }
    // The report pipe closes when the opener has been executed (or carries the error number).
    int error = 0;
    ssize_t n;
    do { n = read(report[0], &error, sizeof error); } while (n < 0 && errno == EINTR);
    close(report[0]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
    return n == ssize_t(sizeof error) ? (error > 0 ? -error : -EIO) : 0;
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
