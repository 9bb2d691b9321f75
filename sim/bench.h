#pragma once
// The bench the simulated drivers stand on: carriers, modules in their positions, the signals on
// the inputs, the hidden calibration errors, the virtual cables and the faults to inject.
//
// It comes from the INI file named by the environment variable ZARVIK_SIM (read at the first
// driver call), or from SimConfigure in tests. File layout (every key optional):
//
//   [bench]
//   seed=1                      ; noise, jitter and hidden errors follow from it
//   visa_missing=0              ; 1: every VISA call fails as if the library were absent
//   fail=tolvar_config,3,0xBFFC000A   ; fail a call on its n-th use (counted from 1) with a status;
//                                      ; several "fail" lines may be given
//   [carrier 1]
//   resource=SIM0::1::INSTR
//   description=...             ; the carrier's description text
//   position1=45                ; module type in positions 1..4; 0 empty
//   [module 1.1]                ; carrier 1, position 1
//   errors=1.0                  ; scale of the hidden calibration errors (0: an ideal module)
//   calibration_file=cal.bin    ; the calibration memory is kept in this file
//   image_copy=0                ; 1: tolvar_dataRPZU_Q asks the caller to copy the image
//   read_end=-1                 ; k >= 0: every read ends early at sample k
//   ready_latency=0             ; seconds between the record's last sample and "ready" (0: at once)
//   cable1=1 .. cable4=1        ; virtual cables of the cable tests (0: not connected); the channel
//                               ; tests feed inputs 1 and 2 through cables 1 and 2
//   generator_fault=0           ; 1: the built-in source's output stays at 0 V
//   note.tolvar_self_test=text  ; that test reports a note with this text (also tolvar_testOK_off,
//                               ; tolvar_testMemory, tolvar_testCH)
//   input1.shape=sine           ; sine, square, pulse, triangle, noise, dc (input1, input2, start)
//   input1.amplitude=1.0        ; peak amplitude, V (noise: standard deviation)
//   input1.frequency=1e6        ; Hz
//   input1.dc=0.0               ; DC level, V
//   input1.duty=0.5             ; square and pulse train: fraction of the period high

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sim {

enum class Shape { Sine, Square, Pulse, Triangle, Noise, Dc };

struct SignalSpec {
    Shape shape = Shape::Sine;
    double amplitude = 0.0;
    double frequency = 1e6;
    double dc = 0.0;
    double duty = 0.5;
};

struct ModuleSpec {
    uint16_t type = 0;  // 0: empty position
    double errors = 1.0;
    std::string calibrationFile;
    bool imageCopy = false;
    int64_t readEnd = -1;
    double readyLatency = 0.0;  // seconds from the record's last sample to "ready"
    bool cable[4] = {true, true, true, true};
    bool generatorFault = false;
    std::map<std::string, std::string> notes;  // test call name -> note text
    SignalSpec input[2] = {{Shape::Sine, 1.0, 1e6, 0.0, 0.5}, {Shape::Square, 0.5, 1e5, 0.0, 0.5}};
    SignalSpec start = {Shape::Square, 1.0, 1e6, 0.0, 0.5};
};

struct CarrierSpec {
    std::string resource = "SIM0::1::INSTR";
    std::string description = "Носитель мезонинов SIM0 (имитатор)";
    ModuleSpec modules[4];
};

// The module driver's status of an injected failure, given in place of a status that names no
// failure (0, -1 or one of the fixed statuses).
#define TOLVAR_ERROR_SIMULATED ((int32_t)0xBFFC000A)

struct FaultSpec {
    std::string call;
    int use = 1;  // fails on this use, counted from 1
    int32_t status = 0;
};

struct BenchSpec {
    uint64_t seed = 1;
    bool visaMissing = false;
    std::vector<CarrierSpec> carriers;
    std::vector<FaultSpec> faults;
};

// One carrier "SIM0::1::INSTR" with a type-45 module at position 1; input 1 sees a 1 MHz sine of
// 1 V, input 2 a 100 kHz square wave of 0.5 V, the start input a 1 MHz square wave of 1 V.
BenchSpec DefaultBench();
// Reads a bench file over the defaults; false with a message when it cannot be read.
bool LoadBench(const std::string &path, BenchSpec &bench, std::string *error);

}  // namespace sim

// Test API: replaces the bench (closes every session, rebuilds the modules from it).
void SimConfigure(const sim::BenchSpec &bench);
// Back to the bench of ZARVIK_SIM (or the default bench).
void SimConfigureFromEnvironment();
// The hidden truths of a module, for tests: comparator zero codes of input 0..2.
int SimHiddenComparatorZero(int carrier, int position, int input, int comparator);
// Runs hook inside the use-th call (counted from 1 since the bench was built) of the driver
// function named, before the call fails or acts; once.
void SimCallHook(const std::string &call, int use, std::function<void()> hook);
// Fails the use-th call of the driver function named with status, as a "fail" line of the bench
// file does.
void SimFailCall(const std::string &call, int use, int32_t status);
// How many times the driver function named was called since the bench was built.
int SimCallCount(const std::string &call);
// Renders the first n samples of input (0 or 1) of the record the module at carrier and position
// (counted from 0) holds armed now, as a read of it gives them, in order and in pieces of at most
// chunk samples: each(first sample, samples, count) for every piece. False when there is no such
// module, input or chunk.
bool SimRenderArmedRecord(int carrier, int position, int input, uint64_t n, uint32_t chunk,
                          const std::function<void(uint64_t, const double *, uint32_t)> &each);
// What a voltmeter on the generator's output would read: the level the built-in source (1 the
// voltage source, 2 the pulse source) gives now, before any input loads it; not a number when
// that source is not the one set, or not a constant level. No input of the module sees it.
double SimSourceOutput(int carrier, int position, int source);
