#pragma once
// Numerics on arrays of doubles: statistics, element-wise operations, windows, spectra,
// harmonic analysis, histograms, waveform generation and spline interpolation.
//
// Every function returns AnalysisOk (0) on success or a negative status: a null pointer, a bad
// code or a bad parameter gives AnalysisBadArgument, a count out of range AnalysisBadSize, and a
// working block that cannot be had AnalysisOutOfMemory. Nothing here throws or aborts.
// Counts are 64-bit; every function takes 1 <= n <= AnalysisMaxPoints, the transforms any
// length n >= 2 (not only powers of two). Outputs are left unchanged when a call fails.
//
// Transforms go through FFTW with estimated plans, kept in a small cache of recently used
// lengths. The cache is guarded, but plans are meant to be made and run on the event-loop
// thread only.

#include <cstdint>
#include <string>

constexpr int AnalysisOk = 0;
constexpr int AnalysisBadArgument = -1;
constexpr int AnalysisBadSize = -2;
constexpr int AnalysisOutOfMemory = -3;

// The longest array the layer accepts: 2^25 - 1 values.
constexpr int64_t AnalysisMaxPoints = (int64_t{1} << 25) - 1;

// ---- No-value mark ----
double NotANumber();         // a quiet NaN
int IsNotANumber(double x);  // 1 when x != x, else 0

// ---- Statistics ----
int Mean(const double *x, int64_t n, double *mean);  // sum / n
int Sum1D(const double *x, int64_t n, double *sum);  // sum
int RMS(const double *x, int64_t n, double *rms);    // sqrt(sum x^2 / n)
// The mean and sqrt(sum (x - mean)^2 / n), divisor n.
int StdDev(const double *x, int64_t n, double *mean, double *stdDev);
// The largest and smallest value and the index of the first occurrence of each. NaN samples are
// skipped; when every sample is NaN both values are NaN and both indices -1. Any output pointer
// may be null.
int MaxMin1D(const double *x, int64_t n, double *max, int64_t *maxIndex, double *min, int64_t *minIndex);
// AC and DC parts through a periodic Hann window w_i = 0.5 - 0.5 cos(2 pi i / n):
// dc = sum x w / sum w, ac = sqrt(sum (x - dc)^2 w^2 / sum w^2). n = 1 gives dc = x0, ac = 0.
// Exact for a sine plus an offset over two or more whole periods.
int ACDCEstimator(const double *x, int64_t n, double *ac, double *dc);

// ---- Element-wise operations (y may be the same array as an input) ----
int LinEv1D(const double *x, int64_t n, double a, double b, double *y);  // y = a x + b
int Abs1D(const double *x, int64_t n, double *y);                        // y = |x|
int Mul1D(const double *a, const double *b, int64_t n, double *y);       // y = a b
int Add1D(const double *a, const double *b, int64_t n, double *y);       // y = a + b

// ---- Windows ----
// Window codes of ScaledWindow.
enum WindowCode : int {
    WindowNone = 0,
    WindowHanning = 1,
    WindowHamming = 2,
    WindowBlackmanHarris = 3,  // three-term
    WindowExactBlackman = 4,
    WindowBlackman = 5,
    WindowFlatTop = 6,  // five-term
};
struct WindowConstants {
    double coherentGain = 1.0;  // sum w / n
    double enbw = 1.0;          // equivalent noise bandwidth in bins: n sum w^2 / (sum w)^2
};
// Applies the periodic cosine-sum window w_i = sum_m (-1)^m a_m cos(2 pi m i / n) in place as
// x_i := x_i w_i / coherentGain, so that a sine keeps its amplitude in its bin. A single sample
// is left as it is (constants 1, 1). wc may be null.
int ScaledWindow(double *x, int64_t n, int code, WindowConstants *wc);
// The same, reading the samples from in and writing the windowed ones to x (in may be x); in is
// never written otherwise.
int ScaledWindowFrom(const double *in, double *x, int64_t n, int code, WindowConstants *wc);

// ---- Spectra ----
// Single-sided amplitude spectrum in V rms, n / 2 values: amp[0] = |X0| / n and
// amp[k] = sqrt(2) |Xk| / n for 1 <= k < n / 2, where X = DFT(x). When phase is not null it gets
// atan2(Im Xk, Re Xk), unwrapped when unwrap is non-zero. df = 1 / (n dt).
// x is left unchanged, unless the caller lends it as the transform buffer by passing
// room >= n + 2 (the number of doubles x has room for): the transform then runs in place, x is
// overwritten, and amp may be x itself.
int AmpPhaseSpectrum(double *x, int64_t n, int unwrap, double dt, double *amp, double *phase, double *df,
                     int64_t room = 0);
// Converts a spectrum to the unit asked for. Only the amplitude spectrum (type 1), linear
// scaling (0) in V rms (display 0) is provided: out = s (out may be s) and unit "V". unit may be
// null. Every other combination is a bad argument.
int SpectrumUnitConversion(const double *s, int64_t n, int type, int scaling, int display, double df,
                           const WindowConstants &wc, double *out, std::string *unit);
// Single-sided power spectrum in V rms^2, n / 2 values: S[0] = |X0|^2 / n^2 and
// S[k] = 2 |Xk|^2 / n^2 for 1 <= k < n / 2. df = 1 / (n dt). x is never written.
int AutoPowerSpectrum(const double *x, int64_t n, double dt, double *spectrum, double *df);
// Harmonic amplitudes and distortion from a power spectrum of `size` values from bin 0, taken
// over `fftSize` samples at rate fs, for a fundamental F0. harmonics (1..40) counts the
// fundamental as harmonic 1; amps and freqs need room for that many values. Each amplitude is
// the square root of the power summed over the harmonic's bin +- a half-width that depends on
// the window code (1 for 0; 2 for 1, 2; 3 for 3..5; 5 for 6). A harmonic at or above fs / 2 or
// beyond the spectrum gets 0. thd and thdPlusNoise are in percent of the fundamental; NaN when
// the fundamental's amplitude is 0. thd and thdPlusNoise may be null.
int HarmonicAnalyzer(const double *spectrum, int64_t size, int64_t fftSize, int harmonics, int windowCode, double fs,
                     double fundamental, double *amps, double *freqs, double *thd, double *thdPlusNoise);
// The bin of the largest value among bins 1 .. n/2 - 1 of x's power spectrum (as AutoPowerSpectrum
// gives it, to rounding), found from the bins center +- halfWidth alone, without the transform:
// *bin is set when the energy that the other bins hold together (Parseval) cannot reach the
// largest of those, else -1. Costs about two passes over x for a window of a few bins.
int PowerSpectrumPeakNear(const double *x, int64_t n, int64_t center, int64_t halfWidth, int64_t *bin);
// The powers |X_k|^2 of bins lo .. hi (1 <= lo <= hi <= n/2 - 1) of the transform of x less its
// mean, into power[k - lo] (AutoPowerSpectrum gives them times 2 / n^2, to rounding), computed as
// PowerSpectrumPeakNear computes its window; *total is what bins 1 .. n/2 - 1 hold together at
// most (Parseval: n/2 times the energy around the mean; 0 with the powers when that energy is not
// positive). AnalysisBadSize for a window too wide to be summed this way (half a width of about
// n / 900 bins and more).
int PowerSpectrumBins(const double *x, int64_t n, int64_t lo, int64_t hi, double *power, double *total);
// Complex transform of length n in place on split arrays: X_k = sum x_j exp(-2 pi i j k / n).
int FFT(double *re, double *im, int64_t n);
// Inverse of FFT, with the factor 1 / n.
int InvFFT(double *re, double *im, int64_t n);

// ---- Histogram ----
// intervals >= 1 classes of width (top - base) / intervals over [base, top]. Sample x goes into
// class floor((x - base) / width); the value top goes into the last class. Samples outside
// [base, top], and NaN, are not counted. axis[i] = base + (i + 0.5) width (axis may be null).
// When top = base, samples equal to base fall into class 0.
int Histogram(const double *x, int64_t n, double base, double top, int64_t *counts, double *axis, int intervals);

// ---- Waveform generation ----
// phase is in degrees; on return it holds the phase that continues the waveform (0..360).
// frequency is in cycles per sample.
int SineWave(int64_t n, double amplitude, double frequency, double *phase, double *out);
// amplitude while the cycle position is below dutyCycle percent, then -amplitude.
int SquareWave(int64_t n, double amplitude, double frequency, double *phase, double dutyCycle, double *out);
// Rises from 0 to amplitude over the first quarter cycle, as a sine does.
int TriangleWave(int64_t n, double amplitude, double frequency, double *phase, double *out);
// Uniform noise in [-amplitude, amplitude]. A seed >= 0 restarts the generator with that seed; a
// negative seed continues the running sequence.
int WhiteNoise(int64_t n, double amplitude, int seed, double *out);
// Gaussian noise of the given standard deviation; seeds as WhiteNoise.
int GaussNoise(int64_t n, double stdDev, int seed, double *out);

// ---- Interpolation ----
// Second derivatives of the cubic spline through (x_i, y_i) (x strictly increasing), with the
// given second derivatives at the first and last point (0 and 0: the natural spline).
int Spline(const double *x, const double *y, int64_t n, double firstBoundary, double lastBoundary, double *y2);
// The spline's value at xValue (beyond the ends, the end piece continued).
int SpInterp(const double *x, const double *y, const double *y2, int64_t n, double xValue, double *yValue);

// ---- Peaks ----
// Peaks (kind 0) or valleys (kind 1) of x: a sample higher (lower) than the one before and not
// lower (higher) than the one after, where the least-squares parabola over `width` (>= 3)
// samples around it has its vertex above (below) threshold. Each is reported at the vertex, with
// the vertex's value (the sample itself when the parabola is not curved that way). positions
// and amplitudes get blocks of count values (never null on success) that the caller releases
// with AnalysisFree.
int PeakDetector(const double *x, int64_t n, double threshold, int64_t width, int kind, int64_t *count,
                 double **positions, double **amplitudes);
void AnalysisFree(void *block);
// One peak of those PeakDetector (kind 0, width 3) reports with a threshold below every peak,
// found without collecting them all: among the peaks whose vertex value is not above ceiling,
// not below floor and (exclude >= 0) whose rounded position is not exclude, the highest; of equal
// ones the first, or the last with lastOfEqual. Its position and value are PeakDetector's. 1 when
// one was found, 0 when none, or a negative status.
int HighestPeak(const double *x, int64_t n, double ceiling, double floor, int64_t exclude, int lastOfEqual,
                double *position, double *amplitude);

// A block of count doubles aligned for the transforms (null when memory is short), and its
// release (null is ignored).
double *AnalysisAllocAligned(int64_t count);
void AnalysisFreeAligned(double *block);

// Whether the hot loops run with 256-bit vectors (the processor has AVX2 and they are not turned
// off). Turning them off selects the two-lane forms, which give the same values; turning them on
// has no effect on a processor without AVX2.
bool AnalysisWideVectors();
void AnalysisSetWideVectors(bool on);

// Frees the cached transform plans and the working block kept for the transforms (they are
// remade on demand).
void AnalysisReleasePlans();
