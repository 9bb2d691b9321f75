#pragma once
// The records through which the panel reaches the hardware: one module of the session with its
// driver session, and one input channel of a module (the source of a channel signal).

#include <cstdint>
#include <string>

struct ModuleEntry {
    uint16_t TypeCode = 0;     // 45 for this module
    std::string ResourceName;  // VISA resource of the carrier (stand-alone opener only)
    uint16_t SlotWords[3] = {0, 0, 0};
    std::string DisplayName;  // title of the module's error boxes, its name in menus
    uint32_t CarrierSession = 0;
    uint32_t DriverSession = 0;  // 0 none, 1 a demonstration entry, above 1 a real session
    uint16_t Index = 0;
    uint16_t ModuleNumber = 0;  // position on the carrier
    uint16_t InUse = 0;         // arming and stopping act only on modules in use
    uint16_t ReadyState = 0;    // 3 armed, 0 waiting, non-zero ready (written by the driver)
};

struct ChannelSource {
    ModuleEntry *Module = nullptr;
    int16_t InputNumber = 0;     // 0 or 1
    int16_t Coupling = 0;        // 1 AC, 0 DC
    int16_t Impedance = 0;       // 0 1 MOhm, 1 50 Ohm
    int16_t Bandwidth = 0;       // 0..4: 2 GHz, 1.5 GHz, 600 MHz, 500 MHz, 20 MHz
    double ZeroOffset = 0.0;     // V
    double ReadValue = 0.0;      // level of the record the driver reports with a read into files
    double DigitalFilter = 0.0;  // cut-off of the digital filter, Hz
};

// Statuses of the module driver that the panel gives a meaning.
constexpr int32_t StatusCancelRead = 0x3FFC0803;                         // a progress callback cancels; counts as 0
constexpr int32_t StatusReadWarning = static_cast<int32_t>(0xBFFC0810);  // a read into files ended early
constexpr int32_t StatusSelfTestNote = static_cast<int32_t>(0xBFFC0840);
constexpr int32_t StatusSelfTestNote2 = static_cast<int32_t>(0xBFFC0850);
// The panel's own status of a wait or read given up (time-out or stop); never shown.
constexpr int32_t StatusGivenUp = -1;
// Type code of this module on the carrier.
constexpr uint16_t kModuleType = 45;
