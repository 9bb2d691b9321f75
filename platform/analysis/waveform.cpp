// Sine, square and triangle waves and the two noise generators.

#include <mutex>
#include <random>

#include "platform/analysis/analysis_internal.h"

using namespace analysis_detail;

namespace {

// The cycle position (0 <= p < 1) of sample i for a waveform that starts at phase0 turns.
inline double CyclePosition(double phase0, double frequency, int64_t i) {
    const double p = phase0 + frequency * static_cast<double>(i);
    const double r = p - std::floor(p);
    return r >= 1.0 ? 0.0 : r;
}

// The phase in degrees that continues a waveform of n samples, within 0..360.
double NextPhase(double phase, double frequency, int64_t n) {
    double next = std::fmod(phase + 360.0 * frequency * static_cast<double>(n), 360.0);
    if (next < 0.0) next += 360.0;
    return next >= 360.0 ? 0.0 : next;
}

bool WaveArgsOk(double frequency, const double *phase, const double *out) {
    return out && phase && std::isfinite(frequency) && std::isfinite(*phase);
}

// One generator for both noise kinds, so that a negative seed continues where the last call of
// either left off.
struct NoiseSource {
    std::mutex mutex;
    std::mt19937_64 engine{0x5EEDu};
};

NoiseSource &Noise() {
    static NoiseSource source;
    return source;
}

// 53 random bits as a double in [0, 1).
inline double Unit(std::mt19937_64 &e) { return static_cast<double>(e() >> 11) * 0x1.0p-53; }

}  // namespace

int SineWave(int64_t n, double amplitude, double frequency, double *phase, double *out) {
    if (!WaveArgsOk(frequency, phase, out)) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    // The angle is reduced to one turn before it is scaled, so long records keep their accuracy.
    const double phase0 = *phase / 360.0;
    for (int64_t i = 0; i < n; ++i) out[i] = amplitude * std::sin(2.0 * M_PI * CyclePosition(phase0, frequency, i));
    *phase = NextPhase(*phase, frequency, n);
    return AnalysisOk;
}

int SquareWave(int64_t n, double amplitude, double frequency, double *phase, double dutyCycle, double *out) {
    if (!WaveArgsOk(frequency, phase, out) || !(dutyCycle >= 0.0 && dutyCycle <= 100.0)) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    const double phase0 = *phase / 360.0;
    const double high = dutyCycle / 100.0;
    for (int64_t i = 0; i < n; ++i) out[i] = CyclePosition(phase0, frequency, i) < high ? amplitude : -amplitude;
    *phase = NextPhase(*phase, frequency, n);
    return AnalysisOk;
}

int TriangleWave(int64_t n, double amplitude, double frequency, double *phase, double *out) {
    if (!WaveArgsOk(frequency, phase, out)) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    const double phase0 = *phase / 360.0;
    for (int64_t i = 0; i < n; ++i) {
        const double p = CyclePosition(phase0, frequency, i);
        double v;
        if (p < 0.25) v = 4.0 * p;
        else if (p < 0.75) v = 2.0 - 4.0 * p;
        else v = 4.0 * p - 4.0;
        out[i] = amplitude * v;
    }
    *phase = NextPhase(*phase, frequency, n);
    return AnalysisOk;
}

int WhiteNoise(int64_t n, double amplitude, int seed, double *out) {
    if (!out || !std::isfinite(amplitude)) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    NoiseSource &source = Noise();
    std::lock_guard<std::mutex> lock(source.mutex);
    if (seed >= 0) source.engine.seed(static_cast<uint64_t>(seed));
    for (int64_t i = 0; i < n; ++i) out[i] = amplitude * (2.0 * Unit(source.engine) - 1.0);
    return AnalysisOk;
}

int GaussNoise(int64_t n, double stdDev, int seed, double *out) {
    if (!out || !std::isfinite(stdDev) || stdDev < 0.0) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    NoiseSource &source = Noise();
    std::lock_guard<std::mutex> lock(source.mutex);
    if (seed >= 0) source.engine.seed(static_cast<uint64_t>(seed));
    // Box-Muller: two uniform values give two independent normal ones.
    for (int64_t i = 0; i < n; i += 2) {
        const double u1 = 1.0 - Unit(source.engine);  // in (0, 1], so the logarithm is finite
        const double u2 = Unit(source.engine);
        const double r = stdDev * std::sqrt(-2.0 * std::log(u1));
        out[i] = r * std::cos(2.0 * M_PI * u2);
        if (i + 1 < n) out[i + 1] = r * std::sin(2.0 * M_PI * u2);
    }
    return AnalysisOk;
}
