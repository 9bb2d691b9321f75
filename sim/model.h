#pragma once
// The simulated bench behind the three driver libraries: one session space shared by VISA, the
// carrier driver and the module driver, the carriers and their modules. Lives in libtolvar_32.so;
// libPELKOR_32.so and libsimvisa.so reach it through these calls. Every call locks one recursive
// lock, so a progress callback may call the drivers again from the same thread.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/bench.h"

#if defined(__GNUC__)
#define SIM_API __attribute__((visibility("default")))
#else
#define SIM_API
#endif

namespace sim {

enum class SessionKind { VisaManager, VisaInstrument, VisaFindList, Carrier, Module };

struct Session {
    SessionKind kind = SessionKind::Module;
    int carrier = -1;                // index into the bench's carriers
    int position = -1;               // module sessions: 0..3 once connected, else -1
    std::vector<std::string> found;  // find lists
    size_t next = 0;
};

SIM_API std::recursive_mutex &Lock();
// Builds the bench from ZARVIK_SIM at the first use.
SIM_API const BenchSpec &Bench();
SIM_API uint32_t NewSession(const Session &s);
SIM_API Session *FindSession(uint32_t id);
SIM_API void CloseSession(uint32_t id);
// Index of the carrier with that resource name (case-insensitive), or -1.
SIM_API int FindCarrier(const std::string &resource);
// The carrier a session belongs to (any kind but the resource manager), or -1.
SIM_API int CarrierOfSession(uint32_t id);
// Counts a use of a driver call; returns the injected status for this use, or 0.
SIM_API int32_t InjectedFault(const char *call);

}  // namespace sim
