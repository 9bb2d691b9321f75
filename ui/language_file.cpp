// Where the panel finds its language file: beside the settings file (the current directory),
// else in the directory of the library itself.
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

std::string ZarvikLanguageFile() {
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    if (!ec && isFile(here / kZarvikLanguageFileName)) return (here / kZarvikLanguageFileName).string();
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ZarvikLanguageFile), &info) && info.dli_fname) {
        fs::path lib = fs::absolute(fs::path(info.dli_fname), ec);
        if (!ec && isFile(lib.parent_path() / kZarvikLanguageFileName))
            return (lib.parent_path() / kZarvikLanguageFileName).string();
    }
    return std::string();
}
