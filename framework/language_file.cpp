/*
 * Looks in the current directory, then beside the library containing this function, which dladdr
 * finds from the function's own address; if neither has the file, the bare name is returned, so
 * the path may not exist.
 */
#include "framework/language_file.h"

#include <dlfcn.h>

#include <filesystem>

namespace {
constexpr char kLanguageFileName[] = "zarvik.lwl";
}

std::string LanguageFilePath() {
    std::error_code ec;
    if (std::filesystem::is_regular_file(kLanguageFileName, ec)) return kLanguageFileName;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&LanguageFilePath), &info) && info.dli_fname) {
        const std::filesystem::path beside = std::filesystem::path(info.dli_fname).parent_path() / kLanguageFileName;
        if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
    }
    return kLanguageFileName;
}
