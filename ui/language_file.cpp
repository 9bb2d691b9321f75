// Where the panel finds its language file and its other files: beside the settings file (the
// current directory), else in the directory of the library itself.
#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "ui/resource_tables.h"

namespace fs = std::filesystem;

namespace {

bool isFile(const fs::path &p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

std::string FindPanelFile(const char *fileName) {
    if (!fileName || !*fileName) return std::string();
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    if (!ec && isFile(here / fileName)) return (here / fileName).string();
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&FindPanelFile), &info) && info.dli_fname) {
        fs::path lib(info.dli_fname);
        // A program linked with the panel names itself as it was started, which need not hold
        // from the current directory any more: the system knows where it lies.
        if (lib.is_relative()) lib = fs::read_symlink("/proc/self/exe", ec);
        if (!ec && isFile(lib.parent_path() / fileName)) return (lib.parent_path() / fileName).string();
    }
    return std::string();
}

std::string ZarvikLanguageFile() { return FindPanelFile(kZarvikLanguageFileName); }
