#pragma once
// The simulated digitizer module (type 45): its settings, the hidden truths of its analogue parts,
// its calibration memory, the built-in generator, the trigger and the record.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drivers/tolvar_calibration.h"
#include "sim/bench.h"

namespace sim {

// The calibration memory, with the layout of drivers/tolvar_calibration.h (unchecked shortcuts
// for the driver's own indices; an index out of range reads 0 and writes nothing).
namespace img {
namespace cal = tolvar_calibration;
constexpr int Size = cal::kImageSize;
inline double F64(const uint8_t *image, const cal::Field &f, int32_t element) {
    double v = 0.0;
    cal::GetF64(image, Size, f, element, &v);
    return v;
}
inline uint16_t U16(const uint8_t *image, const cal::Field &f, int32_t element) {
    uint16_t v = 0;
    cal::GetU16(image, Size, f, element, &v);
    return v;
}
inline void PutF64(uint8_t *image, const cal::Field &f, int32_t element, double v) {
    cal::SetF64(image, Size, f, element, v);
}
inline void PutU16(uint8_t *image, const cal::Field &f, int32_t element, uint16_t v) {
    cal::SetU16(image, Size, f, element, v);
}
}  // namespace img

extern const double kRangeTable[10];
extern const double kIntervalTable[13];
extern const double kBandwidthHz[5];
extern const double kSourceNominal[8];

// A periodic (or constant, or noise) voltage as a function of time.
struct Wave {
    enum Kind { Const, Sine, Steps, Triangle, Noise } kind = Const;
    double dc = 0.0, amp = 0.0, freq = 1.0;
    std::vector<double> ends, levels;  // Steps: fraction of the period where each level ends
    double Mean() const;
    double At(double t) const;  // Noise gives its mean here
    double Period() const { return kind == Const || kind == Noise ? 0.0 : 1.0 / freq; }
};
Wave WaveOf(const SignalSpec &s);

struct PathTruth {
    double gF = 1.0;                                        // front-end gain with bandwidth index 4
    double kOf = 1.0;                                       // gain of the offset DAC
    int z4 = 0, z3 = 0;                                     // zero of the global offset code (bandwidth 4 / others)
    double gErr[4] = {0, 0, 0, 0}, oErr[4] = {0, 0, 0, 0};  // ADC parts 1..4
};

struct Truth {
    PathTruth path[2][8][2];            // 20 V and 50 V use the 10 V path behind their divider
    double h[2][2] = {{1, 1}, {1, 1}};  // gain of the other bandwidths relative to index 4
    double d20[2] = {1, 1}, d50[2] = {1, 1};
    double cmpZero[3][2] = {}, cmpScale[3][2] = {};  // inputs: codes per range; start input: codes per volt
    double kuo[8] = {}, kup[8] = {}, kum[8] = {};
    double c0[8] = {}, gU[8] = {}, amp[8] = {};  // pulse source: zero code, gain, attenuator error
};

struct InputCfg {
    int16_t on = 1, coupling = 0, impedance = 0, bandwidth = 0;
    double range = 5.0, offset = 0.0, digital = 0.0;
    double divider = 0.0;  // 20 or 50 while the calibration divider is in
};

struct Trims {
    uint16_t ofsN[4] = {128, 128, 128, 128}, ampN[4] = {128, 128, 128, 128};
    uint16_t ofs = 32768;
    double kOf = 1.0, kd = 1.0, kuf = 1.0;  // correction factors of the image
    // An offset code given by the caller, kept while range, impedance and bandwidth stay (the code
    // is that of one bandwidth's path).
    bool overrideOfs = false;
    int overrideRange = -1, overrideImp = -1, overrideBandwidth = -1;
};

struct TimeCfg {
    double dt = 1e-9, window = 1024e-9, trig = 512e-9;
    uint32_t n = 1024;
};

struct TrigCfg {
    int16_t source = 0, event = 0, slope = 0;
    double parameter = 0.0, level = 0.0;
    int16_t external = 0, master = 0;
};

struct Generator {
    bool on = false;
    int mode = 0;  // 1 the voltage source, 2 the pulse source, 4 a table, 5 a ramp
    int connection = 0;
    Wave wave;
};

struct Record {
    bool armed = false, waiting = false, valid = false;
    double armTime = 0, readyAt = 0, t0 = 0;
    TimeCfg time;
    InputCfg in[2];
    Trims trims[2];
    double kd[2] = {1, 1}, kuf[2] = {1, 1};
    Wave wave[2];
    double scale[2] = {1, 1};
    int16_t testMode = 0;
    uint64_t seed = 0;
};

class Module {
public:
    Module(const ModuleSpec &setup, uint64_t seed, int carrier, int position);
    ModuleSpec setup;
    Truth truth;
    int carrier, position;
    uint64_t seed;
    uint64_t rng;
    uint8_t memory[img::Size];
    uint8_t live[3260];

    InputCfg pendingIn[2], in[2];
    Trims trims[2];
    TimeCfg pendingTime, time;
    TrigCfg pendingTrig, trig;
    int16_t pendingMode = 0, mode = 0, pendingBase = 0, base = 0, pendingEx = 0, inputEx = 0;
    uint16_t pendingLevels[3][2] = {{2048, 2048}, {2048, 2048}, {2048, 2048}};
    uint16_t levels[3][2] = {{2048, 2048}, {2048, 2048}, {2048, 2048}};
    int levelsInput = 0;
    Generator gen;
    Record rec;
    uint64_t recordCount = 0;

    void Reset();
    void FactoryImage(uint8_t *image) const;
    // Gain of a pulse-source range's stage beside the 1 V range's codes (ranges 0-3 take those
    // codes and differ by their attenuators; 1 for the others).
    double PulseShare(int r) const { return r < 4 ? truth.amp[r] : 1.0; }
    void LatchTrims(int ch, int range, int imp, const uint16_t *ofsOverride);
    void Apply();  // tolvar_config
    // The wave at input ch (0, 1, or 2 the start input), with its scale (50 Ohm halves the generator).
    Wave InputWave(int ch, const InputCfg *cfg, double *scale) const;
    void Arm(double now);
    void Force(double now);
    bool Ready(double now) const { return rec.valid && now >= rec.readyAt; }
    uint32_t Comparators(double now) const;
    // Generator; returns a driver status.
    int32_t SetGenerator(int connection, int modeSel, int range, int count, const double *values, double hz);
    void SaveMemory() const;
    double Uniform();  // -1 .. 1
};

// Renders the samples of one input of the armed record. Samples depend on their index only, so
// that pieces of a record can be rendered apart (on several threads) and come out the same.
class Renderer {
public:
    Renderer(const Module &m, int ch, bool calibrationRead);
    static constexpr uint32_t kSegment = 1u << 18;  // the unit of parallel rendering
    // Whether pieces may be rendered independently (no filter with a memory longer than a
    // quarter segment); otherwise pieces must come in order.
    bool Independent() const { return preroll_ <= kSegment / 4; }
    void Render(uint64_t start, uint32_t n, double *out) const;
    // Mean reading of a DC input level through the chain (no noise), for the channel tests.
    static double StaticReading(const Module &m, int ch, const InputCfg &cfg, const Trims &t, double kd, double kuf,
                                double volts, bool calibrationRead);

private:
    void Analog(int64_t index, double *x, uint32_t n) const;
    void Digitize(uint64_t index, double *x, uint32_t n) const;
    void Filter(double *x, uint32_t n, double &y1, double &y2) const;
    const Record r_;  // a copy: the caller may arm the next record while this one is read
    Wave wave_;
    double scale_, mean_;
    double A_[4], B_[4], outScale_, rampStep_;
    double a1_ = 1, a2_ = 1;
    uint64_t preroll_ = 0;
    bool test_;
    uint64_t noiseSeed_;
    double sinK_[4096], cosK_[4096];
    double phaseStep_, phase0_;
    mutable double y1_ = 0, y2_ = 0;  // pieces in order: the filter state at next_
    mutable uint64_t next_ = 0;
};

// Renders [0, n) with up to eight threads when the renderer allows it; after each segment
// (kSegment samples, the last may be shorter) post(first sample, samples, count) runs on the thread
// that rendered it.
void RenderRecord(const Renderer &r, uint64_t start, uint32_t n, double *out,
                  const std::function<void(uint64_t, const double *, uint32_t)> &post);

}  // namespace sim
