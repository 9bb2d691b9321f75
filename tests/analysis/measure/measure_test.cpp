// The measurement core: keywords, the value of each parameter on samples worked out by hand, and
// the pass over rows with its skip rules, averages, counts, messages and stops.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/measure.h"
#include "platform/analysis/analysis.h"
#include "views/signal_record.h"

namespace {

const char *const kRussianLabels[kMeasureRingLabels] = {
    "Средн.знач,В",    "Макс.знач,В",    "Мин.знач,В",      "X макс.знач,с",   "X мин.знач,с",    "Размах,В",
    "Период,с",        "Частота,Гц",     "Фаза,град.",      "Фаза,рад.",       "Коэф.гармоник,%", "Площадь,В*с",
    "Перем.составл,В", "Пост.составл,В", "Ст.отклонение,В", "Действ.знач.U,В", "Мощность,Вт",     "Отношение,дБ",
};
// The parameter each ring label stands for, in ring order.
const int kRingParameters[kMeasureRingLabels] = {
    MeasureMean,   MeasureMax,       MeasureMin,    MeasureXMax,  MeasureXMin,  MeasurePeakToPeak,
    MeasurePeriod, MeasureFrequency, MeasurePhase,  MeasurePhase, MeasureTHD,   MeasureArea,
    MeasureAC,     MeasureDC,        MeasureStdDev, MeasureRMS,   MeasurePower, MeasureRegard,
};

// The labels for degrees and for radians both give MeasurePhase, so the parameter alone does not
// tell the unit. A Russian label looked up with the English flag must give MeasureNone.
TEST(MeasureKeywords, RingLabelsSelectTheirParameterInTheirLanguageOnly) {
    for (int i = 0; i < kMeasureRingLabels; ++i) {
        EXPECT_EQ(FindMeasureParameter(kMeasureEnglishLabels[i], 1), kRingParameters[i]) << kMeasureEnglishLabels[i];
        EXPECT_EQ(FindMeasureParameter(kRussianLabels[i], 0), kRingParameters[i]) << kRussianLabels[i];
        EXPECT_EQ(FindMeasureParameter(kRussianLabels[i], 1), MeasureNone) << kRussianLabels[i];
    }
    // Case-sensitive: "X min value" does not count as "Min value", nor "X мин.знач" as "Мин.знач".
    EXPECT_EQ(FindMeasureParameter("X min value", 1), MeasureXMin);
    EXPECT_EQ(FindMeasureParameter("min value", 1), MeasureNone);
    EXPECT_EQ(FindMeasureParameter("-", 1), MeasureNone);
    EXPECT_EQ(FindMeasureParameter("-", 0), MeasureNone);
}

// Text and rounding as the number formatter gives them: fixed decimals, the value rounded.
std::string TestFormat(int, double *value, int precision) {
    // A value that is not finite becomes a dash and is left unrounded.
    if (!std::isfinite(*value)) return "-";
    char text[64];
    // The text is parsed back into the caller's value: 1.2344 with precision 3 prints as 1.234 and
    // also leaves as 1.234, so the pass averages what the cell shows.
    std::snprintf(text, sizeof text, "%.*f", precision, *value);
    *value = std::strtod(text, nullptr);
    return text;
}

// Measures one row without a pass. The start time matters for the X parameters, the reference
// voltage for Regard and the resistance for Power; the defaults keep the other calls short. The
// status is passed on only when the caller asks for it.
double Value(const std::string &name, const std::vector<double> &x, double interval, double from = 0.0,
             double referenceVoltage = 1.0, double resistance = 50.0, const std::vector<double> *y = nullptr,
             MeasureStatus *status = nullptr) {
    MeasureRowInput in;
    in.name = name;
    in.english = 1;
    in.from = from;
    in.referenceVoltage = referenceVoltage;
    in.resistance = resistance;
    in.x = {x.data(), int64_t(x.size()), interval};
    MeasureRowHooks hooks;
    // A phase row asks for its reference through this hook. Returning 0 when there is no y is how
    // the tests get a row without a reference; otherwise y is lent with the same interval as x.
    hooks.reference = [&](MeasureSamples *out) {
        if (!y) return 0;
        *out = {y->data(), int64_t(y->size()), interval};
        return 1;
    };
    double v = 0;
    const MeasureStatus s = MeasureRowValue(in, nullptr, hooks, &v);
    if (status) *status = s;
    return v;
}

// Entry h of the amplitudes scales a sine with (h + 1) x periods cycles in the segment: 50 periods
// and {1, 0, 0.2} give 50 and 150 cycles. With whole periods the sines add nothing to the mean,
// which stays at the offset.
std::vector<double> Harmonics(int64_t n, double periods, std::vector<double> amplitudes, double offset = 0.0) {
    std::vector<double> x(size_t(n), offset);
    for (int64_t i = 0; i < n; ++i)
        for (size_t h = 0; h < amplitudes.size(); ++h)
            x[i] += amplitudes[h] * std::sin(2.0 * M_PI * double(h + 1) * periods * double(i) / double(n));
    return x;
}

TEST(MeasureValues, StatisticalParametersOfASmallRecord) {
    // sum 8, mean 1, max 4 first at 1, min -2 first at 2, sum x^2 46, sum (x - 1)^2 38.
    const std::vector<double> x = {1, 4, -2, 4, 0, -2, 1, 2};
    const double dt = 0.5e-3, from = 0.01;
    const double rms = std::sqrt(46.0 / 8);
    struct Case {
        const char *name;
        double expected;
        double referenceVoltage = 1.0, resistance = 50.0;
    } cases[] = {
        {"Mean value,V", 1.0},
        {"Max value,V", 4.0},
        {"Min value,V", -2.0},
        {"X max value,s", from + 1 * dt},
        {"X min value,s", from + 2 * dt},
        {"Peak-to-peak,V", 6.0},
        {"StdDev,V", std::sqrt(38.0 / 8)},
        {"RMS,V", rms},
        {"Regard,dB", 0.0, rms},
        {"Regard,dB", 20.0, rms / 10},
        {"Power,W", 46.0 / 8 / 2, 1.0, 2.0},
        {"Area,V*s", 8 * dt},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(Value(c.name, x, dt, from, c.referenceVoltage, c.resistance), c.expected, 1e-12) << c.name;
    MeasureStatus status;
    Value("Regard,dB", x, dt, from, 0.0, 50.0, nullptr, &status);
    EXPECT_EQ(status, MeasureStatusSkip);
    Value("Power,W", x, dt, from, 1.0, 0.0, nullptr, &status);
    EXPECT_EQ(status, MeasureStatusSkip);
    EXPECT_TRUE(std::isnan(Value("-", x, dt)));
}

TEST(MeasureValues, AcDcAndSpectralParametersOfSines) {
    const int64_t n = 4096;
    const double dt = 1e-6;
    // AC leaves the offset out: an amplitude of 2 gives 2 / sqrt(2) = 1.414, while DC returns just
    // the 0.5.
    const auto offsetSine = Harmonics(n, 8, {2.0}, 0.5);
    EXPECT_NEAR(Value("AC,V", offsetSine, dt), std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(Value("DC,V", offsetSine, dt), 0.5, 1e-12);
    // 50 periods in the segment.
    const auto fifty = Harmonics(n, 50, {1.0});
    // 50 periods in 4096 us are about 12207 Hz, or 81.92 us for one period.
    EXPECT_NEAR(Value("Freaquency,Hz", fifty, dt), 50.0 / (n * dt), 1e-6);
    EXPECT_NEAR(Value("Period,s", fifty, dt), n * dt / 50.0, 1e-15);
    // Distortion is the root of the summed squares of the second and third harmonics over the
    // fundamental: 0.1 and 0.05 give 11.18 %. Two harmonics of 0.8 would give 113 %, which yields
    // no value.
    struct Thd {
        std::vector<double> amplitudes;
        double expected;  // NaN: no value
    } thd[] = {
        {{1.0, 0.1, 0.05}, 100.0 * std::sqrt(0.01 + 0.0025)},
        {{1.0, 0.0, 0.2, 0.3}, 20.0},  // the fourth harmonic is not among the three analysed
        {{1.0}, 0.0},
        {{1.0, 0.8, 0.8}, NAN},  // above 100 %
    };
    for (const Thd &c : thd) {
        const double v = Value("THD,%", Harmonics(n, 50, c.amplitudes), dt);
        // A NaN never compares as near to anything, so the case without a value needs its own
        // check.
        if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(v));
        else EXPECT_NEAR(v, c.expected, 1e-9);
    }
    // Too short for a fundamental: no value.
    EXPECT_TRUE(std::isnan(Value("Freaquency,Hz", {1.0, -1.0, 1.0}, dt)));
}

// The phase of sines of 64 samples per period: over whole periods the mean of |sin| is
// (2 / 64) cot(pi / 64), so r = cos(phi) * 4 / (pi^2 m^2) for a quarter-advanced reference at phi.
double ExpectedPhaseDegrees(double phiDegrees) {
    // m is about 0.6361, a little under the 2 / pi = 0.6366 of a continuous sine, so the factor on
    // the cosine comes to about 1.0016 instead of 1.
    const double m = 2.0 / 64 * (1.0 / std::tan(M_PI / 64));
    double r = std::cos(phiDegrees * M_PI / 180) * 4 / (M_PI * M_PI * m * m);
    // At phi = 0 the factor pushes r to about 1.0016, where asin has no value; an excess below
    // 0.002 is therefore pulled back to 1 or -1.
    if (std::fabs(r) > 1 && std::fabs(std::fabs(r) - 1) < 0.002) r = r < 0 ? -1 : 1;
    return std::asin(r) * 180 / M_PI;
}

// A positive delay moves the sine to later samples and a negative one to earlier samples; 8 of 64
// samples are 45 degrees.
std::vector<double> Delayed(int64_t n, double samplesPerPeriod, double delay) {
    std::vector<double> y(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) y[i] = std::sin(2.0 * M_PI * (double(i) - delay) / samplesPerPeriod);
    return y;
}

TEST(MeasureValues, PhaseOfDelayedSines) {
    // 40 periods and a quarter, so that the n - q samples compared are whole periods.
    const int64_t n = 64 * 40 + 16;
    const double dt = 1e-9;
    const auto x = Delayed(n, 64, 0);
    // A later reference gives a positive phase: 16 samples are a quarter period and give 90
    // degrees, and -8 gives the negative of what 8 gives.
    struct Case {
        double delay;  // samples
        const char *name;
        double expected;
    } cases[] = {
        {0, "Phase,deg.", 0.0},
        {16, "Phase,deg.", 90.0},
        {8, "Phase,deg.", ExpectedPhaseDegrees(45)},
        {-8, "Phase,deg.", -ExpectedPhaseDegrees(45)},
        {16, "Phase,rad.", M_PI / 2},
    };
    for (const Case &c : cases) {
        const auto y = Delayed(n, 64, c.delay);
        EXPECT_NEAR(Value(c.name, x, dt, 0, 1, 50, &y), c.expected, 1e-9) << c.delay << c.name;
    }
    // Pins the helper itself: the sampled mean makes the expected value 45.09 degrees, not exactly
    // 45.
    EXPECT_NEAR(ExpectedPhaseDegrees(45), 45.09, 0.01);
    // Without a usable reference there is no value.
    MeasureStatus status;
    Value("Phase,deg.", x, dt, 0, 1, 50, nullptr, &status);
    EXPECT_EQ(status, MeasureStatusSkip);
}

TEST(MeasureValues, PhaseNeedsEqualPeriods) {
    // 2048 periods: enough bins to tell periods 0.2 % apart, but not 0.05 % apart.
    const int64_t n = 64 * 2048 + 16;
    const auto x = Delayed(n, 64, 0);
    // Over the segment the 0.2 % longer period falls about four cycles behind x, the 0.05 % longer
    // one only about one.
    const auto apart = Delayed(n, 64 * 1.002, 8);
    const auto close = Delayed(n, 64 * 1.0005, 16);
    MeasureStatus status;
    Value("Phase,deg.", x, 1e-9, 0, 1, 50, &apart, &status);
    EXPECT_EQ(status, MeasureStatusSkip);
    // Only the presence of a value is checked, since the phase between the two slides by about a
    // full period along the segment.
    EXPECT_FALSE(std::isnan(Value("Phase,deg.", x, 1e-9, 0, 1, 50, &close)));
}

TEST(MeasureValues, InterpolatedShortSegmentGivesThePhaseOfItsSamples) {
    // Four periods and a quarter of 64 samples, and the same segments interpolated four times
    // finer through the natural spline.
    const int64_t n = 272;
    const auto x = Delayed(n, 64, 0), y = Delayed(n, 64, 8);
    auto fine = [](const std::vector<double> &s) {
        std::vector<double> t(s.size()), y2(s.size()), out(s.size() * 4);
        for (size_t i = 0; i < s.size(); ++i) t[i] = double(i);
        Spline(t.data(), s.data(), int64_t(s.size()), 0, 0, y2.data());
        for (size_t j = 0; j < out.size(); ++j)
            SpInterp(t.data(), s.data(), y2.data(), int64_t(s.size()), j / 4.0, &out[j]);
        return out;
    };
    const auto xf = fine(x), yf = fine(y);
    const double raw = Value("Phase,deg.", x, 1e-9, 0, 1, 50, &y);
    const double interpolated = Value("Phase,deg.", xf, 0.25e-9, 0, 1, 50, &yf);
    // So few periods place the quarter period only to a bin of the spectrum: near 45 degrees.
    EXPECT_NEAR(raw, 45.0, 10.0);
    EXPECT_NEAR(interpolated, raw, 0.5);
}

// ---- The pass ----

struct PassFixture : ::testing::Test {
    static constexpr uint32_t kPoints = 1000;
    static constexpr double kDt = 1e-3;
    SignalRecord c1, c2;
    std::vector<double> samples1, samples2;
    MeasureTableRow cells[31];
    MeasureRow rows[31];
    MeasureServices services;
    MeasurePassInput input;
    std::vector<std::string> messages, stages;
    int fetches = 0, releases = 0, stops = 0;
    int stopAfter = -1;  // checkStop reports a stop from this call on
    bool failFetch = false;
    // When set, the sample callback hands out heap copies marked as owned instead of pointers into
    // the signal's buffer.
    bool ownBlocks = false;

    void SetUp() override {
        samples1.resize(kPoints);
        samples2.resize(kPoints);
        for (uint32_t i = 0; i < kPoints; ++i) {
            samples1[i] = double(i % 10);  // mean 4.5 over whole tens
            samples2[i] = std::sin(2 * M_PI * i / 100.0);
        }
        Prepare(c1, "C1", samples1);
        Prepare(c2, "C2", samples2);
        input = {1, kDt, kPoints};
        services.getSamples = [this](SignalRecord *s, int64_t start, int64_t n, MeasureBlock *b) {
            ++fetches;
            if (failFetch) return false;
            double *base = s->Stores[0].Buffer + start;
            if (ownBlocks) {
                double *copy = static_cast<double *>(std::malloc(size_t(n) * sizeof(double)));
                std::memcpy(copy, base, size_t(n) * sizeof(double));
                *b = {copy, n, 1.0, true};
            } else {
                *b = {base, n, 1.0, false};
            }
            return true;
        };
        services.release = [this](double *p) {
            ++releases;
            std::free(p);
        };
        services.beginStage = [this](int stage, uint32_t units, const std::string &text, uint32_t colour) {
            stages.push_back(std::to_string(stage) + " " + std::to_string(units) + " " + text + " " +
                             std::to_string(colour));
        };
        services.checkStop = [this] { return stopAfter >= 0 && stops++ >= stopAfter ? 1 : 0; };
        services.message = [this](const std::string &t) { messages.push_back(t); };
        services.format = TestFormat;
    }
    void Prepare(SignalRecord &s, const char *name, std::vector<double> &data) {
        s.Name = name;
        s.Colour = 0x00FF00;
        s.Stores[0].Complete = 1;
        s.Stores[0].Points = kPoints;
        s.Stores[0].Step = kDt;
        s.Stores[0].Buffer = data.data();
    }
    void AddRow(int r, const char *name, SignalRecord *signal, double from = 0.0, double to = kPoints * kDt,
                int precision = 6) {
        cells[r] = MeasureTableRow{};
        cells[r].Name = name;
        cells[r].From = from;
        cells[r].To = to;
        cells[r].Precision = precision;
        rows[r] = MeasureRow{};
        rows[r].Signal = signal;
    }
    void Run(int count, int fromLoop = 1) { RunMeasurePass(input, cells, rows, count, fromLoop, services); }
};

TEST_F(PassFixture, RowsThatCannotBeMeasuredAreSkippedWithDashes) {
    // Each copy differs from c1 in a single store field, so a skipped row can be traced to that
    // field.
    SignalRecord incomplete = c1, otherStep = c1, empty = c1, shorter = c1;
    incomplete.Stores[0].Complete = 0;
    otherStep.Stores[0].Step = 2 * kDt;
    empty.Stores[0].Points = 0;
    shorter.Stores[0].Points = kPoints - 1;
    // 1.0011 s is sample 1001.1 of a record of 1000. 0.0002 s and 0.0004 s are 0.2 and 0.4 of an
    // interval and both round to sample 0, which leaves an empty segment.
    struct Case {
        const char *why;
        SignalRecord *signal;
        const char *name;
        double from, to;
    } cases[] = {
        {"no signal", nullptr, "Mean value,V", 0, 1},
        {"incomplete store", &incomplete, "Mean value,V", 0, 1},
        {"other sample interval", &otherStep, "Mean value,V", 0, 1},
        {"empty store", &empty, "Mean value,V", 0, 1},
        {"store of another length", &shorter, "Mean value,V", 0, 1},
        {"phase without reference", &c1, "Phase,deg.", 0, 1},
        {"empty segment", &c1, "Mean value,V", 0.5, 0.5},
        {"reversed segment", &c1, "Mean value,V", 0.6, 0.5},
        {"end beyond the record", &c1, "Mean value,V", 0.0, 1.0011},
        {"negative start", &c1, "Mean value,V", -0.002, 0.5},
        {"segment rounding to nothing", &c1, "Mean value,V", 0.0002, 0.0004},
    };
    int r = 0;
    for (const Case &c : cases) {
        AddRow(++r, c.name, c.signal, c.from, c.to);
        // Count and average start with marks that must survive, while the old texts set below must
        // turn into dashes.
        cells[r].Count = 3;
        rows[r].Average = 7.0;
        cells[r].Result = cells[r].AverageText = "old";
    }
    Run(r);
    // The rows are ruled out before any samples are asked for.
    EXPECT_EQ(fetches, 0);
    EXPECT_TRUE(messages.empty());
    for (int i = 1; i <= r; ++i) {
        SCOPED_TRACE(cases[i - 1].why);
        EXPECT_EQ(cells[i].Result, "-");
        EXPECT_EQ(cells[i].AverageText, "-");
        EXPECT_EQ(cells[i].Count, 3);
        EXPECT_EQ(rows[i].Average, 7.0);
    }
}

TEST_F(PassFixture, SegmentsOfTheSizeLimitGiveTheMessageWithTheParameterName) {
    // Twice the 0x2000000 samples of the row, so the segment lies inside the record and only its
    // size can refuse it. The buffer keeps its 1000 samples, which does no harm because nothing is
    // fetched.
    const uint32_t big = 0x4000000;
    input.points = big;
    c1.Stores[0].Points = big;
    AddRow(1, "RMS,V", &c1, 0.0, 0x2000000 * kDt);
    Run(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "It is impossible to execute RMS,V measurement for this data size.");
    EXPECT_EQ(fetches, 0);
    // Without the English flag both the keyword and the message are Russian, so the row needs its
    // Russian label to be recognised at all.
    input.english = 0;
    AddRow(1, "Действ.знач.U,В", &c1, 0.0, 0x2000000 * kDt);
    Run(1);
    EXPECT_EQ(messages.back(), "Невозможно измерить Действ.знач.U,В для данного объема данных.");
}

TEST_F(PassFixture, HalvingAverageAndCountsOfLoopAndButtonPasses) {
    AddRow(1, "Mean value,V", &c1, 0.0, 0.001, 3);  // one sample: value = samples1[0]
    struct Step {
        double sample;
        int fromLoop;
        const char *result, *average;
        int count;
    } steps[] = {
        {1.0, 1, "1.000", "1.000", 1}, {3.0, 1, "3.000", "2.000", 2},    {3.0, 1, "3.000", "2.500", 3},
        {4.0, 0, "4.000", "3.250", 3}, {1.2344, 0, "1.234", "2.242", 3},
    };
    for (const Step &s : steps) {
        samples1[0] = s.sample;
        Run(1, s.fromLoop);
        EXPECT_EQ(cells[1].Result, s.result);
        EXPECT_EQ(cells[1].AverageText, s.average);
        EXPECT_EQ(cells[1].Count, s.count);
    }
    // The average is kept as shown: (3.250 + 1.234) / 2 rounded.
    EXPECT_DOUBLE_EQ(rows[1].Average, 2.242);
    // A button pass on a fresh row counts its first result.
    AddRow(2, "Mean value,V", &c1, 0.0, 0.001);
    Run(2, 0);
    EXPECT_EQ(cells[2].Count, 1);
    const double average = rows[1].Average;
    // No value: "-", average and count unchanged.
    samples1[0] = NotANumber();
    Run(1, 1);
    EXPECT_EQ(cells[1].Result, "-");
    EXPECT_EQ(cells[1].AverageText, "-");
    EXPECT_EQ(cells[1].Count, 3);
    EXPECT_EQ(rows[1].Average, average);
}

TEST_F(PassFixture, EnglishLabelsAreMeasuredAndRussianOnesGiveNothingInEnglish) {
    int r = 0;
    for (const char *label : kMeasureEnglishLabels) {
        AddRow(++r, label, &c2);
        rows[r].ReferenceSignal = &c2;
    }
    AddRow(++r, "Средн.знач,В", &c2);
    Run(r);
    for (int i = 1; i < r; ++i) EXPECT_NE(cells[i].Result, "-") << cells[i].Name;
    EXPECT_EQ(cells[r].Result, "-");
    // A hundred samples per period over ten periods.
    EXPECT_EQ(cells[8].Result, "10.000000");  // Freaquency
    EXPECT_EQ(cells[7].Result, "0.100000");   // Period
}

TEST_F(PassFixture, StagesCarryTheProgressTextUnitsAndColour) {
    AddRow(1, "RMS,V", &c1, 0.0, 0.5);
    AddRow(2, "Period,s", &c2, 0.1, 0.3);
    Run(2);
    // The units are samples: 0.5 s give 500, and 0.1 to 0.3 s give 200. The period row reports a
    // second stage of the same length after its first one.
    const std::vector<std::string> english = {
        "7 500 \"RMS,V\" C1 measurement executing 65280",
        "7 200 \"Period,s\" C2 measurement executing 65280",
        "5 200 \"Period,s\" C2 measurement executing 65280",
    };
    EXPECT_EQ(stages, english);
    stages.clear();
    input.english = 0;
    AddRow(1, "Действ.знач.U,В", &c1, 0.0, 0.5);
    Run(1);
    ASSERT_EQ(stages.size(), 1u);
    EXPECT_EQ(stages[0], "7 500 Измерение \"Действ.знач.U,В\" C1 65280");
}

TEST_F(PassFixture, AStopEndsThePassAndKeepsTheRowsDone) {
    for (int r = 1; r <= 3; ++r) AddRow(r, "Mean value,V", &c1);
    // Checks run once before and once after each row's computation: the fourth is row 2's second.
    stopAfter = 3;
    Run(3);
    EXPECT_EQ(cells[1].Result, "4.500000");
    // Row 2 was computed, but the stop seen afterwards keeps its value out of the cell and its
    // count at 0.
    EXPECT_EQ(cells[2].Result, "-");
    EXPECT_EQ(cells[3].Result, "-");
    EXPECT_EQ(cells[2].Count, 0);
}

TEST_F(PassFixture, APassStartedFromANestedEventReturnsAtOnce) {
    AddRow(1, "Mean value,V", &c1);
    int nested = 0;
    services.checkStop = [&] {
        // The inner row is one that could be measured, so the absence of a fetch can only come
        // from the refusal of the nested pass.
        MeasureTableRow innerCells[2];
        MeasureRow innerRows[2];
        innerCells[1].Name = "Mean value,V";
        innerCells[1].To = 0.5;
        innerRows[1].Signal = &c1;
        // The outer pass shares the fetch counter, so only the change across the inner call is
        // added up.
        const int before = fetches;
        RunMeasurePass(input, innerCells, innerRows, 1, 1, services);
        nested += fetches - before;
        EXPECT_TRUE(MeasurePassRunning());
        return 0;
    };
    Run(1);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(cells[1].Result, "4.500000");
    EXPECT_FALSE(MeasurePassRunning());
}

TEST_F(PassFixture, SamplesThatCannotBeHadEndThePassWithTheMessage) {
    AddRow(1, "Mean value,V", &c1);
    AddRow(2, "Mean value,V", &c1);
    failFetch = true;
    Run(2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "It is impossible to measure parameters. Allocating memory error!");
    // One attempt for two rows: the pass ended at the first failure and did not go on to row 2.
    EXPECT_EQ(fetches, 1);
    // A phase row whose reference cannot be had ends it too.
    failFetch = false;
    messages.clear();
    AddRow(1, "Phase,deg.", &c2);
    rows[1].ReferenceSignal = &c2;
    int calls = 0;
    services.getSamples = [&](SignalRecord *s, int64_t start, int64_t n, MeasureBlock *b) {
        // The signal's own samples are fetched first, so the second call is the one for the
        // reference.
        if (++calls == 2) return false;
        *b = {s->Stores[0].Buffer + start, n, 1.0, false};
        return true;
    };
    Run(2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(cells[2].Result, "-");
}

TEST_F(PassFixture, OwnedBlocksAreReleasedAfterEachRowAndSamplesStayUntouched) {
    ownBlocks = true;
    const auto before1 = samples1, before2 = samples2;
    int r = 0;
    for (const char *label : kMeasureEnglishLabels) {
        AddRow(++r, label, &c2);
        rows[r].ReferenceSignal = &c1;
    }
    AddRow(++r, "AC,V", &c1);
    Run(r);
    EXPECT_EQ(releases, fetches);
    // The 18 labels and the AC row need at least one block each, and the phase rows fetch their
    // reference on top.
    EXPECT_GT(fetches, 18);
    EXPECT_EQ(samples1, before1);
    EXPECT_EQ(samples2, before2);
    // A reference of another period: no phase.
    EXPECT_EQ(cells[9].Result, "-");
    // The signal's own buffer is never released.
    ownBlocks = false;
    releases = 0;
    Run(r);
    EXPECT_EQ(releases, 0);
}

// Deep records, whose phase rows search the shorter records' spectra around the whole records'
// fundamentals and share the reference's spectrum with its own rows: every row gives what it gives
// measured on its own, without anything shared.
TEST(MeasureDeepRecords, RowsGiveWhatEachGivesAloneAndPhasesOfOtherPeriodsNone) {
    const int64_t n = 64 * 2048 + 16;  // the shorter record (n - a quarter period) is 131072 samples
    const double dt = 1e-9;
    std::vector<double> x = Delayed(n, 64, 0);
    for (int64_t i = 0; i < n; ++i) x[i] += 0.05 * std::sin(2.0 * M_PI * 3 * double(i) / 64.0) + 0.2;
    struct Case {
        const char *what;
        std::vector<double> y;
        bool phase;  // a phase value, else "-"
    } cases[] = {
        {"delayed an eighth", Delayed(n, 64, 8), true},
        {"a slightly longer period with a harmonic", Harmonics(n, 2048.0, {1.0, 0.0, 0.3}), true},
        {"0.2 % longer period", Delayed(n, 64 * 1.002, 8), false},
        {"ten times the period", Delayed(n, 640.37, 3), false},
    };
    for (Case &c : cases) {
        SignalRecord c1, c2;
        for (auto [s, data] : {std::pair{&c1, &x}, std::pair{&c2, &c.y}}) {
            s->Name = s == &c1 ? "C1" : "C2";
            s->Stores[0].Complete = 1;
            s->Stores[0].Points = uint32_t(n);
            s->Stores[0].Step = dt;
            s->Stores[0].Buffer = data->data();
        }
        // Phases of both against each other, then the spectral rows of the reference.
        const char *labels[] = {"Phase,deg.", "Phase,rad.", "Freaquency,Hz", "Period,s", "THD,%"};
        MeasureTableRow cells[12];
        MeasureRow rows[12];
        int count = 0;
        for (SignalRecord *s : {&c1, &c2})
            for (const char *label : labels) {
                ++count;
                cells[count].Name = label;
                cells[count].To = double(n) * dt;
                cells[count].Precision = 9;
                rows[count].Signal = s;
                rows[count].ReferenceSignal = s == &c1 ? &c2 : &c1;
            }
        MeasureServices services;
        services.getSamples = [](SignalRecord *s, int64_t start, int64_t k, MeasureBlock *b) {
            *b = {s->Stores[0].Buffer + start, k, 1.0, false};
            return true;
        };
        services.format = TestFormat;
        RunMeasurePass({1, dt, uint32_t(n)}, cells, rows, count, 1, services);
        for (int r = 1; r <= count; ++r) {
            SignalRecord *s = rows[r].Signal;
            const std::vector<double> &own = s == &c1 ? x : c.y, &other = s == &c1 ? c.y : x;
            double alone = Value(cells[r].Name, own, dt, 0, 1, 50, &other);
            const std::string text = TestFormat(0, &alone, 9);
            EXPECT_EQ(cells[r].Result, text) << c.what << ": " << s->Name << " " << cells[r].Name;
            if (cells[r].Name.rfind("Phase", 0) == 0) EXPECT_EQ(cells[r].Result != "-", c.phase) << c.what;
        }
    }
}

// The largest bin among 1 .. n/2 - 1 of the whole power spectrum of x[from, from + n).
int64_t WholeTransformPeak(const std::vector<double> &x, int64_t from, int64_t n) {
    std::vector<double> s(size_t(n / 2 + 1));
    double df = 0, largest = 0;
    int64_t k = -1;
    EXPECT_EQ(AutoPowerSpectrum(x.data() + from, n, 1e-9, s.data(), &df), AnalysisOk);
    MaxMin1D(s.data() + 1, n / 2 - 1, &largest, &k, nullptr, nullptr);
    return k + 1;
}

// Records of the simulated bench's kind: a sine, a constant with the spur of an ADC interleaved four
// ways and noise (its peak at a quarter of the sampling rate), a step. The shorter records of a
// phase row then have lengths the transform is slow at, and the bins around the whole records'
// fundamentals cannot always tell their peaks: a phase is given exactly where the periods of the
// peaks of the whole transforms agree.
TEST(MeasureDeepRecords, PhasesWhereTheNearBinsLeaveAPeakOpenFollowTheWholeTransforms) {
    const int64_t n = 16384;
    uint64_t seed = 7;
    auto noise = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return double(seed >> 11) / 9007199254740992.0 - 0.5;
    };
    auto sine = [&](double samplesPerPeriod, double delay, double noiseLevel) {
        std::vector<double> v(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i)
            v[size_t(i)] = std::sin(2.0 * M_PI * (double(i) - delay) / samplesPerPeriod) + noiseLevel * noise();
        return v;
    };
    auto spur = [&](double level, double stepAt) {
        const double offsets[4] = {0.004, -0.002, 0.003, -0.005};
        std::vector<double> v(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i)
            v[size_t(i)] = level + (double(i) >= stepAt ? 0.5 : 0.0) + offsets[i % 4] + 0.002 * noise();
        return v;
    };
    // A pulse at the start, which only the whole record sees.
    auto pulsed = [](std::vector<double> v) {
        for (size_t i = 0; i < 200; ++i) v[i] += 1000.0;
        return v;
    };
    struct Case {
        const char *what;
        std::vector<double> x, y;
    } cases[] = {
        {"sine against the spur", sine(5000.0, 0, 0.01), spur(0.25, 1e9)},
        {"the spur against a sine", spur(-0.25, 1e9), sine(5000.0, 300, 0.01)},
        {"sine against a step", sine(5000.0, 0, 0.01), spur(0.0, 9000)},
        {"the spur against the spur", spur(0.25, 1e9), spur(-0.1, 1e9)},
        {"noisy sines of one period", sine(1000.0, 0, 2.0), sine(1000.0, 125, 2.0)},
        {"noisy sines of other periods", sine(1000.0, 0, 2.0), sine(1003.0, 125, 2.0)},
        {"a sine against a sine after a pulse", sine(1000.0, 0, 0.01), pulsed(sine(1000.0, 125, 0.01))},
    };
    for (Case &c : cases) {
        // The phases of each against the other in one pass, which searches the reference's shorter
        // record around its whole record's fundamental too.
        SignalRecord c1, c2;
        for (auto [s, data] : {std::pair{&c1, &c.x}, std::pair{&c2, &c.y}}) {
            s->Name = s == &c1 ? "C1" : "C2";
            s->Stores[0].Complete = 1;
            s->Stores[0].Points = uint32_t(n);
            s->Stores[0].Step = 1e-9;
            s->Stores[0].Buffer = data->data();
        }
        MeasureTableRow cells[3];
        MeasureRow rows[3];
        for (int r = 1; r <= 2; ++r) {
            cells[r].Name = "Phase,deg.";
            cells[r].To = double(n) * 1e-9;
            cells[r].Precision = 9;
            rows[r].Signal = r == 1 ? &c1 : &c2;
            rows[r].ReferenceSignal = r == 1 ? &c2 : &c1;
        }
        MeasureServices services;
        services.getSamples = [](SignalRecord *s, int64_t start, int64_t k, MeasureBlock *b) {
            *b = {s->Stores[0].Buffer + start, k, 1.0, false};
            return true;
        };
        services.format = TestFormat;
        RunMeasurePass({1, 1e-9, uint32_t(n)}, cells, rows, 2, 1, services);
        for (int r = 1; r <= 2; ++r) {
            const std::vector<double> &x = r == 1 ? c.x : c.y, &y = r == 1 ? c.y : c.x;
            // As the row trims them: a quarter period of x's fundamental off both records.
            const int64_t q = std::llround(double(n) / double(WholeTransformPeak(x, 0, n)) / 4.0);
            const int64_t n1 = n - q;
            const double t1 = double(n1) / double(WholeTransformPeak(x, 0, n1));
            const double t2 = double(n1) / double(WholeTransformPeak(y, q, n1));
            const bool periodsAgree = !(std::fabs(t2 - t1) > 0.001 * t2);
            EXPECT_EQ(cells[r].Result != "-", periodsAgree) << c.what << ", row " << r;
            // Alone (nothing shared, the reference's shorter record through the transform) the
            // same.
            double alone = Value("Phase,deg.", x, 1e-9, 0, 1, 50, &y);
            EXPECT_EQ(cells[r].Result, TestFormat(0, &alone, 9)) << c.what << ", row " << r;
        }
    }
}

}  // namespace
