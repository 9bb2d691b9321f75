#pragma once
// Automatic parameter measurement. The computation works on sample arrays and on a list of
// rows, so that it runs without the table control; MeasureParameters binds it to the session,
// the measurement table and the sample access.

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "analysis/measure_row.h"

struct SessionRecord;
struct SignalRecord;

// Parameters in the order their keywords are searched; the first keyword that a row's name
// contains wins.
enum MeasureParameter : int {
    MeasureNone = 0,
    MeasureMean,
    MeasureMin,
    MeasureXMin,
    MeasureMax,
    MeasureXMax,
    MeasurePeakToPeak,
    MeasureAC,
    MeasureDC,
    MeasureStdDev,
    MeasureRMS,
    MeasureRegard,
    MeasurePower,
    MeasureArea,
    MeasureTHD,
    MeasureFrequency,
    MeasurePeriod,
    MeasurePhase,
};
constexpr int kMeasureParameterCount = 17;

// The keyword of a parameter (1..17) in English (english non-zero) or Russian.
const char *MeasureKeyword(int parameter, int english);
// The parameter whose keyword the name contains (case-sensitive, table order), else MeasureNone.
int FindMeasureParameter(const std::string &name, int english);
// The ring's labels in English, in ring order after "-" (18 labels).
constexpr int kMeasureRingLabels = 18;
extern const char *const kMeasureEnglishLabels[kMeasureRingLabels];

// Samples of one segment: n values spaced by interval seconds.
struct MeasureSamples {
    const double *x = nullptr;
    int64_t n = 0;
    double interval = 0.0;
};

// Results shared by the rows of one pass that measure the same samples: keyed by the signal,
// the segment's start, its length and its spacing. A null signal key is never cached.
class MeasureSegmentCache {
public:
    struct Key {
        const void *signal = nullptr;
        int64_t start = 0;
        int64_t n = 0;
        double interval = 0.0;
        bool operator==(const Key &) const = default;
    };
    struct Entry {
        Key key;
        bool haveMaxMin = false, haveAcDc = false, haveStdDev = false, haveRms = false;
        double max = 0, min = 0, ac = 0, dc = 0, mean = 0, stdDev = 0, rms = 0;
        int64_t maxIndex = -1, minIndex = -1;
        bool haveFundamental = false;
        double fundamental = 0;  // Hz, NaN when there is none
        bool haveThd = false;
        double thd = 0;
        // Phases against reference signals, in radians, with the status they came with.
        struct Phase {
            const void *reference;
            int status;
            double radians;
        };
        std::vector<Phase> phases;
    };
    // The entry of the key (made when new, which may drop the oldest entry other than keep); null
    // for a null signal key. Entries stay where they are until they are dropped.
    Entry *Find(const Key &key, const Entry *keep = nullptr);
    void Clear() { entries_.clear(); }
    // A working block of at least n doubles, kept for the next row (valid until the next call);
    // null when memory is short.
    double *Scratch(int64_t n);

    MeasureSegmentCache() = default;
    ~MeasureSegmentCache();
    MeasureSegmentCache(const MeasureSegmentCache &) = delete;
    MeasureSegmentCache &operator=(const MeasureSegmentCache &) = delete;

private:
    std::list<Entry> entries_;
    double *scratch_ = nullptr;
    int64_t scratchSize_ = 0;
};

enum MeasureStatus : int {
    MeasureStatusValue = 0,    // *value holds the result (NaN: no value)
    MeasureStatusSkip = 1,     // the row is skipped
    MeasureStatusEndPass = 2,  // the reference samples could not be had: the pass ends
};

// What a row measures. key / start identify the samples for the cache (signal may be null).
struct MeasureRowInput {
    std::string name;
    int english = 0;
    double from = 0.0;  // s, start of the segment
    double referenceVoltage = 1.0;
    double resistance = 50.0;
    MeasureSamples x;
    const void *signal = nullptr;
    int64_t start = 0;
    const void *referenceSignal = nullptr;
};

// Hooks of a row. spectralStage runs when the spectral part begins. reference fetches the
// reference signal's samples over the same range as x, in the same way: 1 with y filled (valid
// until the row ends), 0 when the reference cannot be measured (the row gives no value), -1 when
// the samples cannot be had (the pass ends).
struct MeasureRowHooks {
    std::function<void()> spectralStage;
    std::function<int(MeasureSamples *y)> reference;
};

// The value of one row from its samples, by the first keyword its name contains.
MeasureStatus MeasureRowValue(const MeasureRowInput &in, MeasureSegmentCache *cache, const MeasureRowHooks &hooks,
                              double *value);

// The fundamental frequency of x: the largest bin of its power spectrum among bins
// 1 .. n/2 - 1, as (bin) / (n interval). NaN when there is no such bin. A negative status when
// memory is short. near (Hz), when given, is where the peak is expected: a long record is then
// searched around it alone, when that tells the largest bin for certain (see
// PowerSpectrumPeakNear), instead of through the whole transform.
int MeasureFundamental(const MeasureSamples &x, double *frequency, MeasureSegmentCache *cache = nullptr,
                       double near = 0.0);

// ---- The pass over the table ----

// The cells of one table row that the pass reads and writes.
struct MeasureTableRow {
    std::string Name = "-";         // column 1
    double From = 0.0;              // column 5, s
    double To = 0.0;                // column 6, s
    int Format = 0;                 // the result cell's number format
    int Precision = 6;              // and precision
    int Count = 0;                  // column 7
    std::string Result = "-";       // column 3
    std::string AverageText = "-";  // column 4
};

// Samples handed out by the sample access: owned blocks are released after the row.
struct MeasureBlock {
    double *samples = nullptr;
    int64_t n = 0;
    double factor = 1.0;
    bool owned = false;
};

struct MeasureServices {
    // Full-resolution samples [start, start + n) of store 0; false on failure.
    std::function<bool(SignalRecord *signal, int64_t start, int64_t n, MeasureBlock *block)> getSamples;
    std::function<void(double *block)> release;
    std::function<void(int stage, uint32_t units, const std::string &text, uint32_t colour)> beginStage;
    std::function<int()> checkStop;
    std::function<void(const std::string &text)> message;
    // FormatNumber: the text of the value, which it replaces by its rounded form.
    std::function<std::string(int format, double *value, int precision)> format;
    // Shows a row's cells (r from 1); called after the blanking and after each row's output.
    std::function<void(int r, const MeasureTableRow &cells)> showRow;
};

struct MeasurePassInput {
    int english = 0;
    double dt = 0.0;      // view 0's sample interval
    uint32_t points = 0;  // view 0's number of points
};

// Steps over rows 1..count of cells and rows (index 0 unused). A pass started while one runs
// (from a nested event) returns at once.
void RunMeasurePass(const MeasurePassInput &input, MeasureTableRow *cells, MeasureRow *rows, int count, int fromLoop,
                    const MeasureServices &services);
// Whether a pass is running.
bool MeasurePassRunning();

// The session's pass: reads MSR_TABLE and MeasureRows[0], measures view 0's samples and writes
// the results, averages and counts into the table. The caller ends the busy state.
void MeasureParameters(SessionRecord *session, int fromLoop);
// In English, writes the English labels into the parameter ring PMSRP_MSRP once its pop-up
// panel is loaded (the ring's values stay).
void ApplyMeasureRingLabels(SessionRecord *session);
