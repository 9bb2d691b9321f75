#pragma once
// Spectrum and histogram of the signals of views 1 and 2: the computation on sample arrays, the
// axis rules, the menu tables, and (for the session) BuildSpectrum, BuildHistogram and the
// toolbar callbacks.

#include <cstdint>
#include <functional>
#include <string>

struct SessionRecord;
struct SignalRecord;

// ---- Menu tables ----

constexpr int kSpectrumWindowCount = 7;
constexpr int kSpectrumWindowDefault = 5;  // Blackman
constexpr int kSpectrumUnitCount = 3;
constexpr int kSpectrumUnitDefault = 2;  // dBm
enum SpectrumUnit : int { SpectrumUnitVolt = 0, SpectrumUnitDecibel = 1, SpectrumUnitDbm = 2 };

struct SpectrumWindowItem {
    const char *text;     // the menu item's text, shown on the window item of the toolbar
    const char *tooltip;  // the toolbar item's tooltip (Russian in both languages)
};
extern const SpectrumWindowItem kSpectrumWindows[kSpectrumWindowCount];
// The unit menu's item texts.
extern const char *const kSpectrumUnitItems[kSpectrumUnitCount];
// The unit text of the y axis and the cursor readout, by language.
const char *SpectrumUnitText(int units, int english);

// A menu item (3 ..) as the stored value; an item outside the menu gives the default.
int SpectrumWindowFromItem(int item);
int SpectrumUnitsFromItem(int item);

// The smallest reference voltage (V) and load (Ohm) the fields accept; a reference below them,
// or not finite, is replaced by them.
constexpr double kSpectrumMinVoltage = 1e-6;
constexpr double kSpectrumMinLoad = 1e-3;
double SpectrumReferenceOrMinimum(int units, double reference);

// ---- Computation ----

struct SpectrumResult {
    double df = 0.0;            // Hz per bin
    int64_t bins = 0;           // n / 2
    bool haveExtremes = false;  // false when no bin is finite
    double top = 0.0;           // the largest and smallest finite bin
    double bottom = 0.0;
};

// The spectrum of n samples x at interval dt into work, which has room for n + 2 doubles and
// may be x itself (the samples are then overwritten): window, single-sided amplitude spectrum in
// V rms, then the unit (reference: U in V for dB, R in Ohm for dBm; bins of exactly 0.0 stay
// 0.0), then the extremes of the finite bins. The n / 2 bins are left in work[0 .. n/2). x is
// never written unless it is work. 0 or a negative status of the analysis layer.
int ComputeSpectrum(const double *x, double *work, int64_t n, double dt, int window, int units, double reference,
                    SpectrumResult *result);

// The vertical scale of view 1 for the extremes of the spectra computed.
struct SpectrumAxis {
    double top = 0.0, bottom = 0.0;
    double zoom = 1.0;  // ZoomFactorY
    int32_t verticalOffset = 512;
};
// Volts: top grows by 5 %; dB and dBm: top rounded up to a multiple of 10, bottom 100 below.
// A top not above the bottom is raised to bottom + 1.
SpectrumAxis SpectrumAxisFor(int units, double top, double bottom);

// The histogram region in samples of view 0's record: first and last are the rounded From and
// To, clamped into [0, points]. 1 when it is to be drawn, 0 when it is empty (nothing drawn, no
// message), -1 when it holds 0x2000000 samples or more (the size message).
int HistogramRegionSamples(double from, double to, double dt, uint32_t points, int64_t *first, int64_t *last);

// Complex bins (re, im) into amplitude (|z| / points) and phase (degrees, atan2 + 90 reduced
// into (-180, 180]) in place.
void AmplitudePhaseInPlace(double *re, double *im, int64_t bins, double points);

// ---- Session ----

// What the spectrum and histogram passes take from the rest of the panel.
struct SpectrumBlock {
    double *samples = nullptr;
    int64_t n = 0;
    bool owned = false;  // a heap block (malloc) that the pass takes over
};
struct SpectrumHooks {
    // Store 0 of a signal at full resolution from sample 0, n samples; false on failure.
    std::function<bool(SignalRecord *signal, int64_t n, SpectrumBlock *block)> getSamples;
    std::function<void(int stage, uint32_t units, const std::string &text, uint32_t colour)> beginStage;
    std::function<int()> checkStop;
    std::function<void(const std::string &text)> message;
    // The value of the U (dB) or R (dBm) field of the spectrum toolbar.
    std::function<double(int units)> referenceField;
    // The unit text for the y axis and the cursor readout of view 1.
    std::function<void(const char *unit)> showUnit;
    // View 1's vertical scale: ZoomFactorY, VerticalOffset and the manual y range.
    std::function<void(const SpectrumAxis &axis)> applyAxis;
    // RedrawView of a view for all signals (null) or one.
    std::function<void(int view, SignalRecord *signal)> redraw;
    // Removes the histogram plots of view 2.
    std::function<void()> clearHistogram;
};

// BuildSpectrum and BuildHistogram with the rest of the panel behind hooks. A pass started while
// one of them runs (from a nested event) returns at once.
void RunSpectrumPass(SessionRecord *session, SignalRecord *signal, const SpectrumHooks &hooks);
// The histogram region (mode, From and To in seconds of view 0's record) is given.
void RunHistogramPass(SessionRecord *session, SignalRecord *signal, double from, double to, const SpectrumHooks &hooks);
bool SpectrumPassRunning();

// Spectra of view 1's signals (the given one, or all for null); leaves the final EndStage to
// its caller.
void BuildSpectrum(SessionRecord *session, SignalRecord *signal);
// Checks the histogram region and redraws view 2 (the given signal, or all).
void BuildHistogram(SessionRecord *session, SignalRecord *signal);
// SpectrumToAmplitudePhase over view 1's bins, scaled by view 0's number of points.
void SpectrumToAmplitudePhase(SessionRecord *session, double *re, double *im);
