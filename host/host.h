#pragma once
// The host program's logic: opens the carrier through VISA, opens the panel on one module, runs
// it, and closes it. The four entry calls come in through a table so that tests can stand in for
// the panel.

#include <cstdint>
#include <ostream>
#include <string>

struct HostEntryCalls {
    int32_t (*init)(uint32_t nmvi, uint16_t m_num, uint16_t IDquery, uint16_t doReset, void **data);
    int32_t (*display)(void *vg);
    int32_t (*close)(void **vg);
    int32_t (*hide)(void *vg) = nullptr;  // optional
};

struct HostOptions {
    std::string resource;  // empty: the first resource VISA offers
    uint16_t module = 1;
    bool idQuery = false, reset = false;
    std::string screenshot;  // PNG of the main window, then close the panel
    int afterMs = 1000;
    bool help = false;
};

// Parses the command line; false with a message for an unknown or malformed option.
bool ParseHostOptions(int argc, char **argv, HostOptions &options, std::string &error);
// Runs the host over an existing QApplication; the exit code (0 only on success).
int RunHost(const HostOptions &options, const HostEntryCalls &calls, std::ostream &out, std::ostream &err);
// The usage text.
const char *HostUsage();
