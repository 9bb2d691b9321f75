// The simulated module: hidden truths, calibration memory, signal chain, trigger, generator.
#include "sim/module.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock/clock.h"

namespace sim {

// Simulates one module: seeded random errors play the hardware, and a calibration image holds the
// codes and factors that cancel them. Apply turns the pending settings into the current ones and
// latches the trims out of live. Arm then copies settings, trims and input waves into rec and
// works out when the record starts and when it is ready; Force does so when no trigger was found.
// A Renderer built on that record passes the wave through filters, gain, offset and noise, and
// RenderRecord spreads the work over threads. Signal and noise follow from sample index and seeds,
// not from how the record is cut into pieces.
const double kRangeTable[10] = {0.05, 0.1, 0.25, 0.5, 1.0, 2.5, 5.0, 10.0, 20.0, 50.0};
const double kIntervalTable[13] = {0.2e-9, 0.4e-9, 0.8e-9, 1e-9,   2e-9,   5e-9, 10e-9,
                                   20e-9,  50e-9,  100e-9, 200e-9, 500e-9, 1e-6};
// Indexed by the bandwidth setting. Index 4 (20 MHz) is a case of its own further down: it takes
// its offset code from OFS_FNC and goes without the h error and the kuf correction.
const double kBandwidthHz[5] = {2e9, 1.5e9, 600e6, 500e6, 20e6};
const double kSourceNominal[8] = {0.05, 0.1, 0.25, 0.5, 1.0, 2.5, 5.0, 10.0};

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kOfsStep = 1.0 / 2048.0;         // one OFS_n code: one ADC step
constexpr double kAmpStep = 0.0005;               // one AMP_n code: 0.05 % gain
constexpr double kGlobalStep = 1.0 / 16384.0;     // one OFS code, in full scales
constexpr double kNoise = 0.35 / 2048.0;          // ADC noise, in full scales
constexpr double kPulseZeroStep = 1.0 / 16384.0;  // volts per capC code (1 V stage)
constexpr double kPulseScale = 7199.25;           // capU codes per volt at source value 112
const double kDefaultKdG[8] = {500, 500, 500, 500, 500, 200, 100, 50};
const double kPulseTest[8] = {0.04, 0.08, 0.2, 0.4, 0.8, 2.0, 4.0, 8.0};  // 0.8 of each range

// Advances s in place and returns 64 mixed bits. Callers that want a fraction shift by 11, which
// leaves the 53 bits a double holds exactly. The sequence depends on s alone, so equal seeds give
// equal modules and records.
uint64_t SplitMix(uint64_t &s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A fixed table of Gaussian values; the records index it from seeded positions.
constexpr uint32_t kNoiseSize = 1u << 16;
// Built once at the first call; the initialisation of a function-local static is thread-safe, so
// render threads may get here together.
const float *NoiseTable() {
    static float *table = [] {
        static float t[kNoiseSize + 8192];
        uint64_t s = 0x5EEDull;
        for (uint32_t i = 0; i < kNoiseSize; i += 2) {
            // The + 1.0 keeps u1 above 0, where the logarithm below would be infinite. Each pair
            // of uniform values yields two Gaussian ones (Box-Muller).
            double u1 = ((SplitMix(s) >> 11) + 1.0) / 9007199254740993.0;
            double u2 = (SplitMix(s) >> 11) / 9007199254740992.0;
            double r = std::sqrt(-2.0 * std::log(u1));
            t[i] = (float)(r * std::cos(2 * kPi * u2));
            t[i + 1] = (float)(r * std::sin(2 * kPi * u2));
        }
        // The first 8,192 values are repeated behind the table so that a reader can start at any
        // of the 65,536 positions and run on through a 4,096-sample block without wrapping its
        // index.
        for (uint32_t i = 0; i < 8192; ++i) t[kNoiseSize + i] = t[i];
        return t;
    }();
    return table;
}

double Frac(double x) { return x - std::floor(x); }

// Smallest source range that holds maxAbs: 0.3 V gives range 3 (0.5 V). The relative margin lets a
// value that is a rounding error above a nominal stay in that range; anything above 10 V falls to
// range 7.
int SourceRangeFor(double maxAbs) {
    for (int r = 0; r < 8; ++r)
        if (maxAbs <= kSourceNominal[r] * (1 + 1e-12)) return r;
    return 7;
}

// Ranges 0 to 4 share the 1 V stage and differ by this factor, for example 0.25 for range 2. That
// is why the constructor gives them one common c0 and gU. Ranges 5 to 7 have their own and no
// attenuation.
double Attenuation(int r) { return r <= 4 ? kSourceNominal[r] : 1.0; }
}  // namespace

// ---- waves ----

double Wave::Mean() const {
    // For steps the mean is weighted by how long each level lasts, so it can differ from dc:
    // levels +1 and -1 with a duty of 0.25 give 0.25 - 0.75 = -0.5. AC coupling subtracts this
    // mean.
    switch (kind) {
    case Const:
    case Sine:
    case Triangle:
    case Noise: return dc;
    case Steps: {
        double m = 0, prev = 0;
        for (size_t i = 0; i < ends.size(); ++i) {
            m += (ends[i] - prev) * levels[i];
            prev = ends[i];
        }
        return m;
    }
    }
    return dc;
}

// Value at time t in seconds, with phase 0 at t = 0. For noise this is only the mean; the random
// part is added by sample index in Renderer::Analog.
double Wave::At(double t) const {
    switch (kind) {
    case Const:
    case Noise: return dc;
    case Sine: return dc + amp * std::sin(2 * kPi * Frac(freq * t));
    case Triangle: {
        double p = Frac(freq * t);
        double tri = p < 0.25 ? 4 * p : p < 0.75 ? 2 - 4 * p : 4 * p - 4;
        return dc + amp * tri;
    }
    case Steps: {
        double p = Frac(freq * t);
        // upper_bound finds the first end beyond p, so a phase exactly on an end already belongs
        // to the next level.
        size_t i = std::upper_bound(ends.begin(), ends.end(), p) - ends.begin();
        // Frac can round up to 1.0 for a tiny negative argument; the last level then holds instead
        // of a read past the end.
        if (i >= levels.size()) i = levels.size() - 1;
        return levels[i];
    }
    }
    return dc;
}

Wave WaveOf(const SignalSpec &s) {
    Wave w;
    w.dc = s.dc;
    w.amp = s.amplitude;
    // A frequency of 0 or below becomes 1 Hz, so the wave still has a finite period.
    w.freq = s.frequency > 0 ? s.frequency : 1.0;
    switch (s.shape) {
    case Shape::Sine: w.kind = Wave::Sine; break;
    case Shape::Triangle: w.kind = Wave::Triangle; break;
    case Shape::Noise: w.kind = Wave::Noise; break;
    case Shape::Dc: w.kind = Wave::Const; break;
    case Shape::Square:
        w.kind = Wave::Steps;
        w.ends = {s.duty, 1.0};
        w.levels = {s.dc + s.amplitude, s.dc - s.amplitude};
        break;
    case Shape::Pulse:
        w.kind = Wave::Steps;
        w.ends = {s.duty, 1.0};
        w.levels = {s.dc + s.amplitude, s.dc};
        break;
    }
    // A wave without amplitude is a constant, which lets FindCrossing give up at once. Steps are
    // left out because their values sit in levels, not in amp.
    if (w.amp == 0.0 && w.kind != Wave::Steps) w.kind = Wave::Const;
    return w;
}

// ---- the module ----

double Module::Uniform() { return (SplitMix(rng) >> 11) / 4503599627370496.0 - 1.0; }

// Draws the hidden errors in a fixed order from one generator. An extra or moved Uniform call
// changes the truths drawn after it, and with them the module that a given seed stands for.
// setup.errors scales the spread; the draws are made even when it is 0.
Module::Module(const ModuleSpec &s, uint64_t benchSeed, int c, int p) : setup(s), carrier(c), position(p) {
    seed = benchSeed * 1000003ull + (uint64_t)c * 131 + (uint64_t)p * 7 + 1;
    rng = seed;
    const double e = setup.errors;
    for (int ch = 0; ch < 2; ++ch) {
        for (int r = 0; r < 8; ++r)
            for (int imp = 0; imp < 2; ++imp) {
                PathTruth &t = truth.path[ch][r][imp];
                t.gF = 1.0 + 0.02 * e * Uniform();
                t.kOf = 1.0 + 0.03 * e * Uniform();
                t.z4 = (int)std::lround(400 * e * Uniform());
                t.z3 = (int)std::lround(400 * e * Uniform());
                for (int n = 0; n < 4; ++n) {
                    t.gErr[n] = 0.015 * e * Uniform();
                    t.oErr[n] = 0.02 * e * Uniform();
                }
            }
        for (int imp = 0; imp < 2; ++imp) truth.h[ch][imp] = 1.0 + 0.01 * e * Uniform();
        truth.d20[ch] = 1.0 + 0.02 * e * Uniform();
        truth.d50[ch] = 1.0 + 0.02 * e * Uniform();
    }
    for (int in = 0; in < 3; ++in)
        for (int k = 0; k < 2; ++k) {
            truth.cmpZero[in][k] = 2048.0 + 80.0 * e * Uniform() + 0.37;
            truth.cmpScale[in][k] = (in < 2 ? 819.2 : 328.0) * (1.0 + 0.02 * e * Uniform());
        }
    // Drawn once and shared by source ranges 0 to 4, which run over the same stage.
    double c4 = 32768.0 + 1000 * e * Uniform(), g4 = 1.0 + 0.01 * e * Uniform();
    for (int r = 0; r < 8; ++r) {
        truth.kuo[r] = 200 * e * Uniform();
        truth.kup[r] = 1.0 + 0.01 * e * Uniform();
        truth.kum[r] = 1.0 + 0.01 * e * Uniform();
        truth.amp[r] = 1.0 + 0.01 * e * Uniform();
        truth.c0[r] = r <= 4 ? c4 : 32768.0 + 1000 * e * Uniform();
        truth.gU[r] = r <= 4 ? g4 : 1.0 + 0.01 * e * Uniform();
    }
    // Needs the complete truth, since the factory codes are computed from it.
    FactoryImage(memory);
    if (!setup.calibrationFile.empty()) {
        if (FILE *f = std::fopen(setup.calibrationFile.c_str(), "rb")) {
            uint8_t buf[img::Size];
            // Only a file with a whole image replaces the factory one; a missing or short file
            // leaves it in place.
            if (std::fread(buf, 1, img::Size, f) == (size_t)img::Size) std::memcpy(memory, buf, img::Size);
            std::fclose(f);
        }
    }
    std::memset(live, 0, sizeof live);
    std::memcpy(live, memory, img::Size);
    // Has to come after live is filled, because Reset latches the trims from it.
    Reset();
}

void Module::FactoryImage(uint8_t *im) const {
    std::memset(im, 0, img::Size);
    using namespace img;
    for (int r = 0; r < 8; ++r) {
        PutF64(im, cal::KUo, r, truth.kuo[r]);
        PutF64(im, cal::KUp, r, truth.kup[r]);
        PutF64(im, cal::KUm, r, truth.kum[r]);
        PutU16(im, cal::capC, r, (uint16_t)std::lround(truth.c0[r]));
        // ranges 0-3 share the codes of the 1 V range; their factor takes up their attenuators
        int rr = r <= 4 ? 4 : r;
        PutU16(im, cal::capU, r,
               (uint16_t)std::lround(kPulseTest[rr] * kPulseScale / (truth.gU[rr] * Attenuation(rr))));
        PutF64(im, cal::KdG, r, kDefaultKdG[r] * PulseShare(r));
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int range = 0; range < 10; ++range)
            for (int imp = 0; imp < 2; ++imp) {
                int el = cal::InputElement(cal::Kd, ch, range, imp);
                const PathTruth &t = truth.path[ch][std::min(range, 7)][imp];
                double kd = range == 8 ? 1.0 / truth.d20[ch] : range == 9 ? 1.0 / truth.d50[ch] : 1.0;
                PutF64(im, cal::Kd, el, kd);
                PutF64(im, cal::KOf, el, 1.0 / t.kOf);
                PutF64(im, cal::kUf, el, 1.0 / truth.h[ch][imp]);
                PutU16(im, cal::OFS_FNC, el, (uint16_t)(32768 + t.z4));
                PutU16(im, cal::OFS, el, (uint16_t)(32768 + t.z3));
                for (int n = 1; n <= 4; ++n) {
                    PutU16(im, cal::OFS_n, cal::PartElement(cal::OFS_n, n, ch, range, imp),
                           (uint16_t)std::lround(128 - t.oErr[n - 1] / kOfsStep));
                    PutU16(im, cal::AMP_n, cal::PartElement(cal::AMP_n, n, ch, range, imp),
                           (uint16_t)std::lround(128 + (1.0 / t.gF - 1.0 - t.gErr[n - 1]) / kAmpStep));
                }
            }
    for (int in = 0; in < 3; ++in)
        for (int range = 0; range < 10; ++range)
            for (int imp = 0; imp < 2; ++imp) {
                if (in == 2 && (range || imp)) continue;
                int el = cal::InputElement(cal::capL10, in, range, imp);
                PutU16(im, cal::capL10, el, (uint16_t)std::floor(truth.cmpZero[in][0]));
                PutU16(im, cal::capL20, el, (uint16_t)std::floor(truth.cmpZero[in][1]));
                double div = in < 2 ? 819.2 : 328.0;
                PutF64(im, cal::KL1, el, truth.cmpScale[in][0] / div);
                PutF64(im, cal::KL2, el, truth.cmpScale[in][1] / div);
            }
}

// Returns settings, generator and record to their defaults. memory and live stay as they are, so
// calibration survives a reset. The inputs are set before LatchTrims, which looks at their
// bandwidth.
void Module::Reset() {
    for (int ch = 0; ch < 2; ++ch) {
        pendingIn[ch] = in[ch] = InputCfg();
        LatchTrims(ch, 6, 0, nullptr);
    }
    pendingTime = time = TimeCfg();
    pendingTrig = trig = TrigCfg();
    pendingMode = mode = pendingBase = base = pendingEx = inputEx = 0;
    for (auto &l : pendingLevels) l[0] = l[1] = 2048;
    for (auto &l : levels) l[0] = l[1] = 2048;
    gen = Generator();
    rec = Record();
}

// Compares with a relative tolerance, so a range that went through arithmetic or text still
// matches. A value that is not in the table counts as index 6, the 5 V range.
static int RangeIndex(double range) {
    for (int i = 0; i < 10; ++i)
        if (std::fabs(range - kRangeTable[i]) <= 1e-9 * kRangeTable[i]) return i;
    return 6;
}

void Module::LatchTrims(int ch, int range, int imp, const uint16_t *ofsOverride) {
    using namespace img;
    int el = cal::InputElement(cal::Kd, ch, range, imp);
    Trims &t = trims[ch];
    for (int n = 0; n < 4; ++n) {
        t.ofsN[n] = U16(live, cal::OFS_n, cal::PartElement(cal::OFS_n, n + 1, ch, range, imp)) & 0xFF;
        t.ampN[n] = U16(live, cal::AMP_n, cal::PartElement(cal::AMP_n, n + 1, ch, range, imp)) & 0xFF;
    }
    t.kOf = F64(live, cal::KOf, el);
    t.kd = F64(live, cal::Kd, el);
    t.kuf = F64(live, cal::kUf, el);
    if (ofsOverride) {
        t.ofs = *ofsOverride;
        t.overrideOfs = true;
        t.overrideRange = range;
        t.overrideImp = imp;
        t.overrideBandwidth = pendingIn[ch].bandwidth;
    } else {
        t.ofs = U16(live, in[ch].bandwidth == 4 ? cal::OFS_FNC : cal::OFS, el);
        t.overrideOfs = false;
    }
}

void Module::Apply() {
    for (int ch = 0; ch < 2; ++ch) {
        int ri = RangeIndex(pendingIn[ch].range);
        uint16_t keep = trims[ch].ofs;
        bool ov = trims[ch].overrideOfs && trims[ch].overrideRange == ri &&
                  trims[ch].overrideImp == pendingIn[ch].impedance &&
                  trims[ch].overrideBandwidth == pendingIn[ch].bandwidth;
        in[ch] = pendingIn[ch];
        LatchTrims(ch, ri, in[ch].impedance, ov ? &keep : nullptr);
    }
    time = pendingTime;
    trig = pendingTrig;
    mode = pendingMode;
    base = pendingBase;
    inputEx = pendingEx;
}

Wave Module::InputWave(int ch, const InputCfg *cfg, double *scale) const {
    bool genHere =
        gen.on && (gen.connection == 3 || (ch < 2 && gen.connection == ch) || (ch == 2 && gen.connection == 2));
    if (genHere) {
        bool fifty = ch < 2 ? (cfg && cfg->impedance == 1) : inputEx == 1;
        *scale = fifty ? 0.5 : 1.0;
        return gen.wave;
    }
    *scale = 1.0;
    return WaveOf(ch < 2 ? setup.input[ch] : setup.start);
}

namespace {
// First time at or after t0 where the wave crosses level with the slope and stays past it for
// minStay seconds; negative when it never does.
double FindCrossing(const Wave &w, double scale, double offsetV, double level, int slope, double t0, double minStay,
                    double &jitterSource) {
    // The voltage that the trigger compares: scaled, with the mean removed for AC coupling.
    auto v = [&](double t) { return w.At(t) * scale - offsetV; };
    if (w.kind == Wave::Const) return -1;
    // Noise has no waveform in time to search. A level within three amplitudes of the mean counts
    // as crossed 100 to 200 ns after t0, a level further out as never reached.
    if (w.kind == Wave::Noise) {
        double sd = std::fabs(w.amp * scale);
        if (std::fabs(level - (w.dc * scale - offsetV)) > 3 * sd) return -1;
        return t0 + 1e-7 * (1.0 + jitterSource);
    }
    double period = w.Period();
    // The scan looks at 4,096 points per period over three periods, so a pulse narrower than one
    // step can go unnoticed.
    const int steps = 4096;
    double h = period / steps;
    double prev = v(t0);
    for (int k = 1; k <= 3 * steps; ++k) {
        double t = t0 + k * h, cur = v(t);
        bool hit = slope == 0 ? (prev < level && cur >= level) : (prev > level && cur <= level);
        if (hit) {
            double lo = t - h, hi = t;
            // Halves the step until lo and hi practically meet. hi is the side past the level, so
            // the stay test below starts from a point that already fulfils the condition.
            for (int it = 0; it < 60; ++it) {
                double mid = 0.5 * (lo + hi);
                bool past = slope == 0 ? v(mid) >= level : v(mid) <= level;
                (past ? hi : lo) = mid;
            }
            // A crossing counts only if 64 points spread over minStay are still past the level. If
            // not, the scan goes on to the next crossing.
            bool stays = true;
            if (minStay > 0) {
                for (int q = 1; q <= 64 && stays; ++q) {
                    double x = v(hi + minStay * q / 64.0);
                    stays = slope == 0 ? x >= level : x <= level;
                }
            }
            if (stays) return hi;
        }
        prev = cur;
    }
    return -1;
}

// Sums the delays of the one-pole filters for a sine of freq: atan(2 pi f tau) / (2 pi f), which
// tends to tau at low frequencies. Poles too fast for the sample interval are left out, as the
// Renderer bypasses them: 2 GHz at 1 ns gives a above 0.9999, at 0.2 ns about 0.92.
double FilterDelay(double freq, double dt, int bandwidth, double digital) {
    double d = 0;
    double fcs[2] = {kBandwidthHz[bandwidth], digital};
    for (double fc : fcs) {
        if (!(fc > 0)) continue;
        double a = 1.0 - std::exp(-2 * kPi * fc * dt);
        if (a >= 0.9999) continue;
        double tau = 1.0 / (2 * kPi * fc);
        d += freq > 0 ? std::atan(2 * kPi * freq * tau) / (2 * kPi * freq) : tau;
    }
    return d;
}
}  // namespace

// A record is ready once its last sample is taken (after the crossing for an edge trigger), plus
// the bench's latency (none by default).
static constexpr double kMaxWait = 0.25;  // the simulated module never keeps a caller longer

void Module::Arm(double now) {
    rec = Record();
    rec.armed = true;
    rec.armTime = now;
    rec.time = time;
    rec.testMode = mode;
    for (int ch = 0; ch < 2; ++ch) {
        rec.in[ch] = in[ch];
        rec.trims[ch] = trims[ch];
        rec.kd[ch] = trims[ch].kd;
        rec.kuf[ch] = trims[ch].kuf;
        rec.wave[ch] = InputWave(ch, &in[ch], &rec.scale[ch]);
    }
    rec.seed = seed ^ (0xA5A5A5A5ull * ++recordCount);
    uint64_t s = rec.seed;
    double jitter = (SplitMix(s) >> 11) / 9007199254740992.0;  // 0 .. 1 sample
    double window = time.window, pre = time.trig;
    if (trig.external == 0) {
        rec.t0 = now;
        rec.readyAt = now + std::min(window, kMaxWait) + setup.readyLatency;
        rec.valid = true;
        return;
    }
    int src = std::clamp<int>(trig.source, 0, 2);
    double scale = 1.0;
    Wave w = src < 2 ? rec.wave[src] : InputWave(2, nullptr, &scale);
    if (src < 2) scale = rec.scale[src];
    double acMean = (src < 2 && in[src].coupling == 1) ? w.Mean() * scale : 0.0;
    double minStay = trig.event != 0 && trig.parameter > 0 ? trig.parameter : 0.0;
    double tc = FindCrossing(w, scale, acMean, trig.level, trig.slope, now + pre, minStay, jitter);
    if (tc < 0) {
        rec.waiting = true;
        rec.valid = false;
        return;
    }
    double delay = 0;
    if (src < 2) delay = FilterDelay(w.freq, time.dt, in[src].bandwidth, in[src].digital);
    uint32_t preSamples = (uint32_t)std::lround(pre / time.dt);
    rec.t0 = tc - (preSamples - jitter) * time.dt - delay;
    rec.readyAt = tc + std::min(window - pre, kMaxWait) + setup.readyLatency;
    rec.valid = true;
}

void Module::Force(double now) {
    if (!rec.armed || rec.valid) return;
    rec.waiting = false;
    rec.t0 = now;
    rec.readyAt = now + std::min(rec.time.window, kMaxWait) + setup.readyLatency;
    rec.valid = true;
}

// Turns the input voltage into comparator codes and sets bit 0 or bit 16 where the code lies above
// the set level. For inputs 0 and 1 the voltage counts relative to the range: 0.5 V in the 1 V
// range, DC coupled and without errors, is 2048.37 + 0.5 * 819.2 = 2457.97, so levels up to 2457
// give a set bit. The start input counts in plain volts.
uint32_t Module::Comparators(double now) const {
    int input = levelsInput;
    double scale = 1;
    Wave w = InputWave(input, input < 2 ? &in[input] : nullptr, &scale);
    double v = w.At(now) * scale;
    uint32_t state = 0;
    for (int k = 0; k < 2; ++k) {
        double threshold;
        if (input < 2) {
            if (in[input].coupling == 1) v -= w.Mean() * scale;
            threshold = truth.cmpZero[input][k] + v / in[input].range * truth.cmpScale[input][k];
        } else {
            threshold = truth.cmpZero[2][k] + v * truth.cmpScale[2][k];
        }
        if (threshold > levels[input][k]) state |= k == 0 ? 1u : 0x10000u;
    }
    return state;
}

int32_t Module::SetGenerator(int connection, int modeSel, int range, int count, const double *values, double hz) {
    using namespace img;
    Wave w;
    auto dcOut = [&](int r, uint16_t code) {
        double m = r <= 4 ? 1.0 : 5.0;
        double num = (double)code - 32768.0 + truth.kuo[r];
        double k = num >= 0 ? truth.kup[r] : truth.kum[r];
        return num * 5.0 * m / 65536.0 / k;
    };
    auto pulseZero = [&](int r) { return Attenuation(r) * kPulseZeroStep * (U16(live, cal::capC, r) - truth.c0[r]); };
    // The level of source value sv on the range's codes: 112 gives the range's test level once
    // capU is right.
    auto pulseRaw = [&](int r, double sv) {
        return pulseZero(r) + Attenuation(r) * (512.0 - sv) / 400.0 * U16(live, cal::capU, r) / kPulseScale *
                                  truth.gU[r] * PulseShare(r);
    };
    // Volts go through the same codes, scaled by the range's factor against its default.
    auto pulseVolts = [&](int r, double v) {
        return pulseZero(r) +
               (pulseRaw(r, 112.0) - pulseZero(r)) * v / kPulseTest[r] * kDefaultKdG[r] / F64(live, cal::KdG, r);
    };
    if (modeSel == 1) {
        int r;
        uint16_t code;
        if (range == 0) {
            double v = values[0];
            r = SourceRangeFor(std::fabs(v));
            double m = r <= 4 ? 1.0 : 5.0;
            double k = v <= 0 ? F64(live, cal::KUm, r) : F64(live, cal::KUp, r);
            double c = std::nearbyint(32768.0 + k * v / (5.0 * m) * 65536.0 - F64(live, cal::KUo, r));
            code = (uint16_t)((int64_t)c & 0xFFFF);
        } else {
            r = range - 1;
            code = (uint16_t)((int64_t)std::nearbyint(values[0]) & 0xFFFF);
        }
        w.kind = Wave::Const;
        w.dc = dcOut(r, code);
    } else if (modeSel == 2) {
        double maxAbs = 0;
        for (int i = 0; i < count; ++i) maxAbs = std::max(maxAbs, std::fabs(values[i]));
        int r = range == 0 ? SourceRangeFor(maxAbs) : range - 1;
        std::vector<double> lv;
        for (int i = 0; i < count; ++i) lv.push_back(range == 0 ? pulseVolts(r, values[i]) : pulseRaw(r, values[i]));
        if (count == 1) {
            w.kind = Wave::Const;
            w.dc = lv[0];
        } else {
            w.kind = Wave::Steps;
            w.freq = hz;
            if (count == 2) {
                w.ends = {0.5, 1.0};
                w.levels = lv;
            } else {
                w.ends = {0.25, 0.5, 0.75, 1.0};
                w.levels = {lv[0], lv[1], lv[0], lv[2]};
            }
        }
    } else if (modeSel == 4) {
        w.kind = Wave::Steps;
        w.freq = hz / count;
        for (int i = 0; i < count; ++i) {
            w.ends.push_back((i + 1.0) / count);
            w.levels.push_back(values[i]);
        }
        w.ends.back() = 1.0;
    } else {  // 5: triangle between -A and +A with the slew rate hz in V/us
        double a = std::fabs(values[0]);
        w.kind = a > 0 ? Wave::Triangle : Wave::Const;
        w.amp = a;
        w.freq = a > 0 ? hz * 1e6 / (4.0 * a) : 1.0;
    }
    // A faulty source gives nothing, whatever it was told.
    if (setup.generatorFault) w = Wave();
    gen.on = true;
    gen.mode = modeSel;
    gen.connection = connection;
    gen.wave = w;
    return 0;
}

// Writes memory, not the working copy live. Without a calibration file the memory lasts only as
// long as the module; a file that cannot be opened is passed over silently.
void Module::SaveMemory() const {
    if (setup.calibrationFile.empty()) return;
    if (FILE *f = std::fopen(setup.calibrationFile.c_str(), "wb")) {
        std::fwrite(memory, 1, img::Size, f);
        std::fclose(f);
    }
}

// ---- the signal chain ----

namespace {
// Per converter part, reading in full scales = A * volts + B. The four parts differ slightly,
// which is what the OFS_n and AMP_n codes even out.
struct Coef {
    double A[4], B[4];
    double outScale;  // volts per full scale, with the read's corrections
};
constexpr int kPartOfSample[4] = {0, 2, 1, 3};  // sample i mod 4 -> part 1, 3, 2, 4

// Joins the hidden errors with the latched trims. With cal set, the corrections kd and kuf stay
// out of the output scale, so the reading shows the error they would remove.
Coef MakeCoef(const Module &m, int ch, const InputCfg &cfg, const Trims &t, double kd, double kuf, bool cal) {
    Coef c;
    int ri = RangeIndex(cfg.range);
    const PathTruth &p = m.truth.path[ch][std::min(ri, 7)][cfg.impedance];
    double rPath = cfg.range, divGain = 1.0, corr = 1.0;
    if (cfg.divider == 20 || cfg.divider == 50) {
        // With a divider set at the input, the range is kept and the reading is not scaled back
        // up: 1 V reads as about 0.5 V with divider 20.
        divGain = (cfg.divider == 20 ? m.truth.d20[ch] / 2.0 : m.truth.d50[ch] / 5.0);
    } else if (ri >= 8) {
        double nom = ri == 8 ? 2.0 : 5.0;
        divGain = (ri == 8 ? m.truth.d20[ch] : m.truth.d50[ch]) / nom;
        rPath = 10.0;
        // The 20 V range is the 10 V path behind a division by 2. The scale multiplies by 2 * kd,
        // and with kd = 1 / d20 the true divider gain cancels.
        corr = cal ? nom : nom * kd;
    }
    if (!cal && cfg.bandwidth != 4) corr *= kuf;
    double gF = p.gF * (cfg.bandwidth == 4 ? 1.0 : m.truth.h[ch][cfg.impedance]);
    int z = cfg.bandwidth == 4 ? p.z4 : p.z3;
    // Zero when the OFS code equals 32768 + z. A code lower by 164 shifts the reading up by 164 /
    // 16384, about 1 % of full scale.
    double g0 = (32768.0 + z - t.ofs) * kGlobalStep;
    double off = cfg.offset * t.kOf * p.kOf;
    for (int n = 0; n < 4; ++n) {
        double G = 1.0 + p.gErr[n] + ((int)t.ampN[n] - 128) * kAmpStep;
        double O = p.oErr[n] + ((int)t.ofsN[n] - 128) * kOfsStep;
        c.A[n] = divGain * gF / rPath * G;
        c.B[n] = (off * divGain * gF / rPath + g0) * G + O;
    }
    c.outScale = rPath * corr;
    return c;
}
}  // namespace

namespace {
// The sine and cosine of the phase after each of the first 4,096 steps of a sine input. They are
// kept for the last few steps asked (every read of an unchanged input asks for the same ones), so
// that a read does not spend its time in 8,192 calls of the library's sine and cosine.
void SineSteps(double step, double *sinK, double *cosK) {
    struct Kept {
        std::uint64_t step;
        std::vector<double> sin, cos;
    };
    static std::mutex lock;
    static std::deque<Kept> kept;  // the newest first
    const auto bits = std::bit_cast<std::uint64_t>(step);
    {
        std::lock_guard<std::mutex> g(lock);
        for (const Kept &k : kept)
            if (k.step == bits) {
                std::copy(k.sin.begin(), k.sin.end(), sinK);
                std::copy(k.cos.begin(), k.cos.end(), cosK);
                return;
            }
    }
    for (int k = 0; k < 4096; ++k) {
        sinK[k] = std::sin(2 * kPi * Frac(step * k));
        cosK[k] = std::cos(2 * kPi * Frac(step * k));
    }
    std::lock_guard<std::mutex> g(lock);
    kept.push_front({bits, std::vector<double>(sinK, sinK + 4096), std::vector<double>(cosK, cosK + 4096)});
    if (kept.size() > 4) kept.pop_back();
}
}  // namespace

Renderer::Renderer(const Module &m, int ch, bool cal) : r_(m.rec) {
    const InputCfg &cfg = r_.in[ch];
    wave_ = r_.wave[ch];
    scale_ = r_.scale[ch];
    mean_ = cfg.coupling == 1 ? wave_.Mean() : 0.0;
    if (!cfg.on) {
        wave_ = Wave();
        scale_ = 0;
    }
    Coef c = MakeCoef(m, ch, cfg, r_.trims[ch], r_.kd[ch], r_.kuf[ch], cal);
    for (int i = 0; i < 4; ++i) {
        A_[i] = c.A[kPartOfSample[i]];
        B_[i] = c.B[kPartOfSample[i]];
    }
    outScale_ = c.outScale;
    rampStep_ = cfg.range / 2048.0;
    test_ = r_.testMode != 0;
    double dt = r_.time.dt;
    a1_ = 1.0 - std::exp(-2 * kPi * kBandwidthHz[cfg.bandwidth] * dt);
    a2_ = cfg.digital > 0 ? 1.0 - std::exp(-2 * kPi * cfg.digital * dt) : 1.0;
    if (a1_ > 0.9999) a1_ = 1.0;
    if (a2_ > 0.9999) a2_ = 1.0;
    double amin = std::min(a1_, a2_);
    preroll_ = amin < 1.0 ? (uint64_t)std::min(std::ceil(40.0 / amin), 4194304.0) : 0;
    noiseSeed_ = r_.seed * 2654435761ull + (uint64_t)ch * 97 + 13;
    phaseStep_ = wave_.freq * dt;
    phase0_ = Frac(wave_.freq * r_.t0);
    if (wave_.kind == Wave::Sine) SineSteps(phaseStep_, sinK_, cosK_);
}

// Input voltage before the filters for n samples from index, which may be negative while the
// filters settle. n must not exceed 4,096, the size of the sine tables, and a noise piece must
// stay inside one 4,096-sample block.
void Renderer::Analog(int64_t index, double *x, uint32_t n) const {
    const double sc = scale_, mean = mean_ * scale_;
    // phase of sample index = f t0 + f dt index, kept as a fraction
    const double p0 = Frac(phase0_ + Frac(phaseStep_ * (double)index));
    switch (wave_.kind) {
    case Wave::Const:
        for (uint32_t k = 0; k < n; ++k) x[k] = wave_.dc * sc - mean;
        break;
    case Wave::Sine: {
        double sb = std::sin(2 * kPi * p0), cb = std::cos(2 * kPi * p0);
        double a = wave_.amp * sc, d = wave_.dc * sc - mean;
        // sin(p + q) = sin p cos q + cos p sin q, with p the phase at the start and q from the
        // tables.
        for (uint32_t k = 0; k < n; ++k) x[k] = d + a * (sb * cosK_[k] + cb * sinK_[k]);
        break;
    }
    case Wave::Triangle: {
        double a = wave_.amp * sc, d = wave_.dc * sc - mean;
        for (uint32_t k = 0; k < n; ++k) {
            double p = p0 + phaseStep_ * k;
            // The phase is never negative here, so cutting off the integer part equals floor and
            // costs less.
            p -= (double)(int64_t)p;
            double tri = p < 0.25 ? 4 * p : p < 0.75 ? 2 - 4 * p : 4 * p - 4;
            x[k] = d + a * tri;
        }
        break;
    }
    case Wave::Steps: {
        const size_t ns = wave_.levels.size();
        for (uint32_t k = 0; k < n; ++k) {
            double p = p0 + phaseStep_ * k;
            p -= (double)(int64_t)p;
            size_t i = 0;
            while (i + 1 < ns && p >= wave_.ends[i]) ++i;
            x[k] = wave_.levels[i] * sc - mean;
        }
        break;
    }
    case Wave::Noise: {
        const float *nt = NoiseTable();
        // The block number picks the start in the table, so a sample has the same value whichever
        // piece it is rendered in. The xor separates this signal noise from the converter noise in
        // Digitize.
        uint64_t s = (noiseSeed_ ^ 0x77ull) + (uint64_t)(index >> 12) * 0x9E3779B97F4A7C15ull;
        uint32_t base = (uint32_t)(SplitMix(s) % kNoiseSize);
        uint32_t off = (uint32_t)(index & 4095);
        double a = wave_.amp * sc, d = wave_.dc * sc - mean;
        // 7919 is odd and the table size a power of two, so the stride passes through the whole
        // table before it repeats.
        for (uint32_t k = 0; k < n; ++k) x[k] = d + a * nt[(base + (off + k) * 7919u) & (kNoiseSize - 1)];
        break;
    }
    }
}

// One-pole filters in place, first the analog bandwidth, then the digital one. y1 and y2 carry the
// last outputs into the next piece; a coefficient of 1 means no filter.
void Renderer::Filter(double *x, uint32_t n, double &y1, double &y2) const {
    if (a1_ < 1.0) {
        double y = y1, a = a1_;
        for (uint32_t k = 0; k < n; ++k) x[k] = y += a * (x[k] - y);
        y1 = y;
    }
    if (a2_ < 1.0) {
        double y = y2, a = a2_;
        for (uint32_t k = 0; k < n; ++k) x[k] = y += a * (x[k] - y);
        y2 = y;
    }
}

// Converts volts to 12-bit codes and back to volts. The piece must not cross a 4,096-sample block,
// as the noise position is set once for it.
void Renderer::Digitize(uint64_t index, double *x, uint32_t n) const {
    // noise from the table, at a position fixed by the 4,096-sample block of the index
    uint64_t s = noiseSeed_ + (index >> 12) * 0xD1B54A32D192ED03ull;
    const float *nz = NoiseTable() + (SplitMix(s) % kNoiseSize) + (index & 4095);
    const double step = outScale_ / 2048.0, noise = kNoise * 2048.0;
    const uint32_t phase = (uint32_t)(index & 3);
    double A[4], B[4];
    for (int i = 0; i < 4; ++i) {
        // Turned by the start index, so that sample index mod 4 decides the part even when a piece
        // starts elsewhere.
        A[i] = A_[(i + phase) & 3] * 2048.0;
        // 4096 keeps the sum positive, so the cast below truncates like floor, and 0.5 makes that
        // a rounding. An input of 0.1 full scale gives 204.8 + 4096.5 = 4301.3, cut to 4301, code
        // 205.
        B[i] = B_[(i + phase) & 3] * 2048.0 + 4096.5;
    }
    auto one = [&](double v, float z, double a, double b) {
        double u = v * a + b + (double)z * noise;
        // Clips to codes -2048 to 2047, so the highest reading is 2047/2048 of full scale.
        u = u < 2048.0 ? 2048.0 : u;
        u = u > 6143.0 ? 6143.0 : u;
        return ((double)(int32_t)u - 4096.0) * step;
    };
    uint32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        x[k] = one(x[k], nz[k], A[0], B[0]);
        x[k + 1] = one(x[k + 1], nz[k + 1], A[1], B[1]);
        x[k + 2] = one(x[k + 2], nz[k + 2], A[2], B[2]);
        x[k + 3] = one(x[k + 3], nz[k + 3], A[3], B[3]);
    }
    for (; k < n; ++k) x[k] = one(x[k], nz[k], A[k & 3], B[k & 3]);
}

// Samples start to start + n - 1 in volts. In a test mode it is a ramp that climbs from -range by
// one code per sample, repeats after 4,096 samples and bypasses the signal chain.
void Renderer::Render(uint64_t start, uint32_t n, double *out) const {
    if (test_) {
        for (uint32_t k = 0; k < n; ++k) out[k] = ((double)((start + k) & 4095) - 2048.0) * rampStep_;
        return;
    }
    double y1 = 0, y2 = 0;
    if (preroll_ > 0) {
        // Only a dependent renderer that continues exactly where the last call ended may reuse the
        // filter state; otherwise the filters settle anew.
        if (Independent() || start != next_ || start == 0) {
            // settle the filters over the signal before the piece (also before the record)
            int64_t from = (int64_t)start - (int64_t)preroll_;
            double buf[4096];
            bool first = true;
            for (int64_t i = from; i < (int64_t)start;) {
                int64_t pos = i & 4095;  // position in its 4,096-sample block, also below 0
                uint32_t c = (uint32_t)std::min<int64_t>((int64_t)start - i, 4096 - pos);
                Analog(i, buf, c);
                // Starting at the first value rather than 0 spares the filters the step up to the
                // signal's level.
                if (first) y1 = y2 = buf[0];
                first = false;
                Filter(buf, c, y1, y2);
                i += c;
            }
        } else {
            y1 = y1_;
            y2 = y2_;
        }
    }
    for (uint64_t i = start, end = start + n; i < end;) {
        uint32_t c = (uint32_t)std::min<uint64_t>(end - i, 4096 - (i & 4095));
        double *x = out + (i - start);
        Analog((int64_t)i, x, c);
        Filter(x, c, y1, y2);
        Digitize(i, x, c);
        i += c;
    }
    // These members change although the method is const, so a renderer that is not independent
    // must not be used from two threads at once.
    if (!Independent()) {
        y1_ = y1;
        y2_ = y2;
        next_ = start + n;
    }
}

// Renders in segments and calls post, if given, for each finished one. With an independent
// renderer, post may run on several threads at once and out of order, so it must cope with both. n
// = 0 does nothing.
void RenderRecord(const Renderer &r, uint64_t start, uint32_t n, double *out,
                  const std::function<void(uint64_t, const double *, uint32_t)> &post) {
    const uint32_t seg = Renderer::kSegment;
    const uint32_t segments = (n + seg - 1) / seg;
    auto one = [&](uint32_t s) {
        uint32_t k = std::min(seg, n - s * seg);
        r.Render(start + (uint64_t)s * seg, k, out + (size_t)s * seg);
        if (post) post(start + (uint64_t)s * seg, out + (size_t)s * seg, k);
    };
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    unsigned threads = std::min<unsigned>({8u, std::max(1u, std::thread::hardware_concurrency()), segments});
    // A dependent renderer needs its segments in order, because each one goes on from the filter
    // state of the one before.
    if (!r.Independent() || threads <= 1) {
        for (uint32_t s = 0; s < segments; ++s) one(s);
        return;
    }
    std::atomic<uint32_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // The shared counter hands each segment to one thread, and segments write to separate
            // parts of out, so no lock is needed.
            for (uint32_t s; (s = next.fetch_add(1)) < segments;) one(s);
        });
    for (auto &t : pool) t.join();
}

// Reading for a constant voltage without noise, filters or rounding to codes: the mean of the four
// parts, each clipped to the converter's range first, as in Digitize. It takes settings and trims
// as arguments and needs no record.
double Renderer::StaticReading(const Module &m, int ch, const InputCfg &cfg, const Trims &t, double kd, double kuf,
                               double volts, bool cal) {
    Coef c = MakeCoef(m, ch, cfg, t, kd, kuf, cal);
    double sum = 0;
    for (int n = 0; n < 4; ++n) {
        double u = std::clamp(volts * c.A[n] + c.B[n], -1.0, 2047.0 / 2048.0);
        sum += u;
    }
    return sum / 4 * c.outScale;
}

}  // namespace sim
