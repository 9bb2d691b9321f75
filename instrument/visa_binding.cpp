#include "instrument/visa_binding.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace {

struct VisaCalls {
    bool tried = false;
    void *library = nullptr;
    viOpenDefaultRM_fn openDefaultRM = nullptr;
    viFindRsrc_fn findRsrc = nullptr;
    viFindNext_fn findNext = nullptr;
    viClose_fn close = nullptr;
    viGetAttribute_fn getAttribute = nullptr;
};

std::mutex g_lock;
VisaCalls g_calls;
std::string g_name;  // set by SetVisaLibraryName; empty: environment or default
constexpr const char *kDefaultLibrary = "libsimvisa.so";

std::string NameInUse() {
    if (!g_name.empty()) return g_name;
    const char *env = std::getenv("ZARVIK_VISA");
    return (env && *env) ? std::string(env) : std::string(kDefaultLibrary);
}

const VisaCalls &Bound() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_calls.tried) {
        // Set before the load, so a failed dlopen is not repeated on every call; only
        // SetVisaLibraryName clears it.
        g_calls.tried = true;
        // RTLD_NOW makes unresolved functions fail here rather than in a later call.
        void *lib = dlopen(NameInUse().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (lib) {
            g_calls.library = lib;
            g_calls.openDefaultRM = reinterpret_cast<viOpenDefaultRM_fn>(dlsym(lib, "viOpenDefaultRM"));
            g_calls.findRsrc = reinterpret_cast<viFindRsrc_fn>(dlsym(lib, "viFindRsrc"));
            g_calls.findNext = reinterpret_cast<viFindNext_fn>(dlsym(lib, "viFindNext"));
            g_calls.close = reinterpret_cast<viClose_fn>(dlsym(lib, "viClose"));
            g_calls.getAttribute = reinterpret_cast<viGetAttribute_fn>(dlsym(lib, "viGetAttribute"));
        }
    }
    return g_calls;
}

}  // namespace

std::string VisaLibraryName() {
    std::lock_guard<std::mutex> lock(g_lock);
    return NameInUse();
}

void SetVisaLibraryName(const std::string &name) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_name = name;
    // The old library stays loaded: a caller may still hold sessions of it.
    g_calls = VisaCalls{};
}

ViStatus VisaOpenDefaultRM(ViSession *rm) {
    const VisaCalls &c = Bound();
    return c.openDefaultRM ? c.openDefaultRM(rm) : VI_ERROR_LIBRARY_NFOUND;
}

ViStatus VisaFindRsrc(ViSession rm, ViString expression, ViFindList *list, ViUInt32 *count, ViChar *description) {
    const VisaCalls &c = Bound();
    return c.findRsrc ? c.findRsrc(rm, expression, list, count, description) : VI_ERROR_LIBRARY_NFOUND;
}

ViStatus VisaFindNext(ViFindList list, ViChar *description) {
    const VisaCalls &c = Bound();
    // Each pointer is tested separately: a library lacking only viFindNext fails here, while the
    // other wrappers still work.
    return c.findNext ? c.findNext(list, description) : VI_ERROR_LIBRARY_NFOUND;
}

ViStatus VisaClose(ViObject object) {
    const VisaCalls &c = Bound();
    return c.close ? c.close(object) : VI_ERROR_LIBRARY_NFOUND;
}

ViStatus VisaGetAttribute(ViObject object, ViAttr attribute, ViAttrState value) {
    const VisaCalls &c = Bound();
    return c.getAttribute ? c.getAttribute(object, attribute, value) : VI_ERROR_LIBRARY_NFOUND;
}
