// libzarvik.so as a host sees it: loaded at run time, four calls, results by the table of the
// public header.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "drivers/visa.h"
#include "instrument/zarvik.h"
#include "sim/bench.h"

namespace {

struct Library {
    void *handle = dlopen("./libzarvik.so", RTLD_NOW | RTLD_LOCAL);
    decltype(&zarvik_init) init = nullptr;
    decltype(&zarvik_display) display = nullptr;
    decltype(&zarvik_hide) hide = nullptr;
    decltype(&zarvik_close) close = nullptr;
    Library() {
        if (!handle) return;
        init = reinterpret_cast<decltype(init)>(dlsym(handle, "zarvik_init"));
        display = reinterpret_cast<decltype(display)>(dlsym(handle, "zarvik_display"));
        hide = reinterpret_cast<decltype(hide)>(dlsym(handle, "zarvik_hide"));
        close = reinterpret_cast<decltype(close)>(dlsym(handle, "zarvik_close"));
    }
};

Library &Zarvik() {
    static Library library;
    return library;
}

ViSession OpenCarrier(const char *resource = "SIM0::1::INSTR") {
    ViSession rm = 0, vi = 0;
    EXPECT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    EXPECT_EQ(viOpen(rm, resource, 0, 0, &vi), VI_SUCCESS);
    return vi;
}

TEST(Exports, ExactlyTheFourEntryCallsAreExported) {
    FILE *nm = popen("nm -D --defined-only ./libzarvik.so", "r");
    ASSERT_TRUE(nm);
    std::set<std::string> names;
    char line[1024];
    while (fgets(line, sizeof line, nm)) {
        char address[64], type[8], name[900];
        if (sscanf(line, "%63s %7s %899s", address, type, name) == 3 &&
            (type[0] == 'T' || type[0] == 'D' || type[0] == 'B' || type[0] == 'W' || type[0] == 'V' || type[0] == 'R'))
            names.insert(name);
    }
    pclose(nm);
    // The linker's own section markers are in every shared library.
    for (const char *marker : {"__bss_start", "_edata", "_end"}) names.erase(marker);
    EXPECT_EQ(names, (std::set<std::string>{"zarvik_close", "zarvik_display", "zarvik_hide", "zarvik_init"}));
}

TEST(Exports, OpenAndCloseASessionOnTheSimulatedModule) {
    Library &z = Zarvik();
    ASSERT_TRUE(z.handle) << dlerror();
    SimConfigure(sim::DefaultBench());
    const ViSession carrier = OpenCarrier();
    void *handle = reinterpret_cast<void *>(intptr_t{0});
    ASSERT_EQ(z.init(carrier, 1, 1, 0, &handle), 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(z.hide(handle), 0);  // never shown: nothing to hide
    void *copy = handle;
    EXPECT_EQ(z.close(&handle), 0);
    EXPECT_EQ(handle, copy);  // the host's variable is left as it was (and now dangles)
    // Stale, null and foreign handles are refused without being read.
    int32_t foreign[64] = {4141};
    void *foreignHandle = foreign;
    void *null = nullptr;
    EXPECT_EQ(z.display(copy), -1);
    EXPECT_EQ(z.hide(copy), -1);
    EXPECT_EQ(z.close(&copy), -1);
    EXPECT_EQ(z.display(nullptr), -1);
    EXPECT_EQ(z.hide(nullptr), -1);
    EXPECT_EQ(z.close(nullptr), -1);
    EXPECT_EQ(z.close(&null), -1);
    EXPECT_EQ(z.close(&foreignHandle), -1);
    EXPECT_EQ(z.display(foreign), -1);
    EXPECT_EQ(z.init(carrier, 1, 0, 0, nullptr), -1);
}

TEST(Exports, EmptyPositionOrAnotherModuleGivesTheSlotStatusAndNoHandle) {
    Library &z = Zarvik();
    ASSERT_TRUE(z.handle) << dlerror();
    sim::BenchSpec bench = sim::DefaultBench();
    bench.carriers[0].modules[1].type = 0;   // position 2 empty
    bench.carriers[0].modules[2].type = 17;  // position 3: another module
    SimConfigure(bench);
    const ViSession carrier = OpenCarrier();
    for (uint16_t position : {uint16_t{2}, uint16_t{3}}) {
        void *handle = reinterpret_cast<void *>(intptr_t{12});
        const int32_t status = z.init(carrier, position, 0, 0, &handle);
        EXPECT_GE(status, 0) << position;
        EXPECT_EQ(handle, nullptr) << position;
    }
    SimConfigure(sim::DefaultBench());
}

}  // namespace
