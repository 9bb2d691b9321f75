#pragma once
// Recording fake of the module driver and the carrier driver: the same tolvar_* and pelkor_* calls,
// which log every call with its arguments (pointed-to values included) and what they wrote back,
// and return scripted statuses and values. Linked into a test in place of the drivers:
//
//   zarvik_test(my_test my_test.cpp LIBS zarvik_core tolvar_fake)
//
// The fake's definitions live in the test program itself, so they take the place of those of
// libtolvar_32.so and libPELKOR_32.so for every caller, the panel's code included. Nothing waits:
// the fake never looks at the clock.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fake {

struct Call {
    std::string name;               // "tolvar_configInput"
    std::vector<std::string> args;  // each argument as text; pointers as "*=value" or "null"
    std::vector<std::string> out;   // write-backs, "name=value"
    int32_t status = 0;
    std::string Text() const;  // "tolvar_configInput(0, 1, 0, 0, 4, *=1, *=0) -> range=1 offset=0 = 0"
};

// Forgets the log, the scripts and the hooks; sessions start again at 0x100.
void Reset();
const std::vector<Call> &Calls();
std::vector<std::string> Names();  // the call names in order
std::string Log();                 // one Text() per line
// Calls of one name, in order.
std::vector<Call> CallsOf(const std::string &name);

// Statuses: each call of that name takes the next queued status; when the queue is empty, the
// default status (0 unless set).
void QueueStatus(const std::string &name, std::vector<int32_t> statuses);
void SetDefaultStatus(const std::string &name, int32_t status);

// Values written back through pointers, by call and output name: each call takes the next queued
// value; when the queue is empty, the last value set stays. Output names:
//   tolvar_init "vi"; pelkor_init "carrier"; tolvar_ready_Q "state"; tolvar_statL_Q "state";
//   tolvar_configInput_Q "on" "coupling" "impedance" "bandwidth" "range" "offset";
//   tolvar_configTime "interval" "window" "triggerTime" (unset: the values come back unchanged);
//   tolvar_configInput "range" "offset" (unset: unchanged); tolvar_readWaveform "points" "level";
//   tolvar_self_test, tolvar_testOK_off, tolvar_testMemory "result";
//   pelkor_m_type_q "present" "type" (default 1 and 45); tolvar_dataRPZU_Q "size";
//   tolvar_testCH "callbacks": how many times it calls its progress callback, 1,024 counts further
//   each time (unset: none, as the driver may do).
void QueueValue(const std::string &name, const std::string &output, std::vector<double> values);
// Texts written back: tolvar_error_message "message" (default "fake error 0x%08X" with the
// status), tolvar_revision_query "driver" "module", tolvar_self_test / tolvar_testOK_off /
// tolvar_testMemory / tolvar_testCH "message", pelkor_m_get_attribute "value",
// pelkor_revision_query "driver" "firmware".
void SetText(const std::string &name, const std::string &output, const std::string &text);

// Samples that tolvar_readWaveform delivers: sample i of input ch. Unset: 0.0.
void SetWaveform(std::function<double(int input, uint32_t index)> samples);
// The image that tolvar_dataRPZU_Q hands out (the fake keeps it) and its result (0: in place).
std::vector<uint8_t> &Image();
void SetImageResult(int32_t result);
// The module memory behind tolvar_readDataRPZU / tolvar_writeDataRPZU.
std::vector<uint8_t> &Memory();

// Runs hook when the call of that name is made for the nth time (counted from 1), after it has
// been logged and before it returns; the hook may change scripts or the panel's state. With the
// name "<call>:progress" (tolvar_readWaveform, tolvar_testMemory, tolvar_testCH) it runs before
// the call's nth progress callback instead, counted over every call of that name.
void Hook(const std::string &name, int nth, std::function<void()> hook);

}  // namespace fake
