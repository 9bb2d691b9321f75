// Generated and formula records computed chunk by chunk: waveforms, phase carried over, noise,
// averaging, indices across chunk borders, stops and evaluation errors.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/math_signal.h"
#include "tests/support/formula_env.h"

namespace {

using test_support::NoSignals;

struct Outcome {
    MathSignalResult result;
    std::vector<double> samples;  // what reached the sink, in record order
    std::string error;
    int chunks = 0;
};

// Runs one computation and collects what the sink receives. The formula is passed as a mutable
// pointer because an evaluation error clears its nodes. A negative stopAfter never stops;
// otherwise the stop callback turns true once that many chunks have arrived.
Outcome Compute(MathSignalRequest request, FormulaRecord *formula = nullptr, int stopAfter = -1) {
    Outcome run;
    NoSignals env;
    // One chunk is the most the computation holds at a time, so the buffer needs the smaller of
    // the record and the chunk length.
    std::vector<double> buffer(static_cast<size_t>(std::min(request.Points, request.ChunkPoints)));
    run.result = ComputeMathSamples(
        request, formula, env, buffer.data(),
        [&](const double *s, int64_t first, int64_t count) {
            // Chunks must arrive in order without gaps or overlaps: each one starts where the
            // collected samples end.
            EXPECT_EQ(first, static_cast<int64_t>(run.samples.size()));
            run.samples.insert(run.samples.end(), s, s + count);
            ++run.chunks;
            return true;
        },
        [&] { return stopAfter >= 0 && run.chunks >= stopAfter; }, run.error);
    return run;
}

FormulaRecord Compiled(const std::string &text) {
    FormulaRecord record;
    std::string error;
    // The list of signals is empty, so a formula that names a signal fails here.
    EXPECT_EQ(CompileFormulaText({text, {}, 1 << 20, true}, record, error), 0) << error;
    return record;
}

MathSignalRequest Generator(int shape, int64_t points, int64_t chunk) {
    MathSignalRequest r;
    r.Shape = shape;
    r.Amplitude = 1.0;
    r.Frequency = 1e6;
    r.Dt = 1.0 / 8e6;  // eight samples per period
    r.Points = points;
    r.ChunkPoints = chunk;
    return r;
}

TEST(MathSignal, SineStartsAtItsPhaseWithEightSamplesPerPeriod) {
    MathSignalRequest r = Generator(MathShapeSine, 64, 64);
    // The phase is in degrees: 30 is pi/6, so the first sample is 0.5.
    r.Phase = 30;
    Outcome run = Compute(r);
    ASSERT_EQ(run.result, MathSignalResult::Complete);
    for (int s = 0; s < 64; ++s)
        EXPECT_NEAR(run.samples[s], std::sin(2 * std::numbers::pi * s / 8.0 + std::numbers::pi / 6), 1e-9) << s;
}

TEST(MathSignal, PhaseCarriesAcrossChunks) {
    Outcome whole = Compute(Generator(MathShapeSine, 4096, 4096));
    Outcome chunked = Compute(Generator(MathShapeSine, 4096, 1000));
    // 4096 points in chunks of 1000 make four full chunks and a last one of 96.
    EXPECT_EQ(chunked.chunks, 5);
    ASSERT_EQ(chunked.samples.size(), whole.samples.size());
    for (size_t s = 0; s < whole.samples.size(); ++s) EXPECT_NEAR(chunked.samples[s], whole.samples[s], 1e-9) << s;
}

TEST(MathSignal, SquareDutyRatio) {
    // The duty cycle is 100 / ratio percent. Of 64 samples, ratio 2 leaves 32 high and ratio 4
    // leaves 16.
    for (auto [ratio, high] : {std::pair{2.0, 32}, std::pair{4.0, 16}}) {
        MathSignalRequest r = Generator(MathShapeSquare, 64, 64);
        r.DutyRatio = ratio;
        Outcome run = Compute(r);
        int above = 0;
        for (double v : run.samples) above += v > 0;
        EXPECT_EQ(above, high) << ratio;
    }
    EXPECT_EQ(DutyCycleFromRatio(0.5), 100.0);  // a ratio below 1 counts as 1
    EXPECT_EQ(DutyCycleFromRatio(-3), 100.0);
    EXPECT_EQ(DutyCycleFromRatio(4), 25.0);
}

TEST(MathSignal, NoiseStaysWithinItsAmplitude) {
    MathSignalRequest clean = Generator(MathShapeSine, 4096, 4096);
    clean.Amplitude = 2.0;
    MathSignalRequest noisy = clean;
    noisy.NoisePercent = 10;
    Outcome a = Compute(clean), b = Compute(noisy);
    double largest = 0;
    for (size_t s = 0; s < a.samples.size(); ++s) largest = std::max(largest, std::fabs(b.samples[s] - a.samples[s]));
    // Noise is a percentage of the amplitude: 10 % of 2.0 allows a deviation of 0.2, plus
    // rounding. The lower bound below proves that noise was added at all.
    EXPECT_LE(largest, 0.2 + 1e-12);
    EXPECT_GT(largest, 0.05);
}

TEST(MathSignal, AverageOfThePrecedingSamples) {
    FormulaRecord ramp = Compiled("i+1");  // 1, 2, 3, ...
    MathSignalRequest r;
    r.Shape = MathShapeFormula;
    r.Points = 2048;
    r.ChunkPoints = 1000;  // the history crosses the chunk borders
    r.Dt = 1e-9;
    r.AveragingPoints = 3;
    Outcome run = Compute(r, &ramp);
    ASSERT_EQ(run.result, MathSignalResult::Complete);
    // The window covers the three samples before the current one, not the current one, and missing
    // ones count as 0 while the divisor stays 3. So the results start 0, 1/3, (1+2)/3 = 1,
    // (1+2+3)/3 = 2.
    EXPECT_DOUBLE_EQ(run.samples[0], 0.0);
    EXPECT_DOUBLE_EQ(run.samples[1], 1.0 / 3);
    EXPECT_DOUBLE_EQ(run.samples[2], 1.0);
    for (int s : {3, 999, 1000, 1001, 2047}) EXPECT_DOUBLE_EQ(run.samples[s], s - 1.0) << s;  // mean of s-2, s-1, s
}

TEST(MathSignal, IndexAndTimeRunOnAcrossChunks) {
    FormulaRecord index = Compiled("i"), time = Compiled("t");
    MathSignalRequest r;
    r.Shape = MathShapeFormula;
    r.Points = 4096;
    r.ChunkPoints = 1024;
    r.Dt = 0.5;
    // Shifts the time but not the index: sample 1023 has i = 1023 and t = 0.5 * 1033 = 516.5. Such
    // halves are exact in a double, so plain equality works.
    r.FirstShown = 10;
    Outcome i = Compute(r, &index), t = Compute(r, &time);
    ASSERT_EQ(i.chunks, 4);
    for (int s : {0, 1023, 1024, 4095}) {
        EXPECT_EQ(i.samples[s], s);
        EXPECT_EQ(t.samples[s], 0.5 * (10 + s));
    }
}

TEST(MathSignal, StopsAndErrorsLeaveTheRecordUnfinished) {
    // The stop is noticed between chunks, so the first chunk of 1024 samples is kept whole and no
    // second one follows.
    Outcome stopped = Compute(Generator(MathShapeSine, 4096, 1024), nullptr, 1);
    EXPECT_EQ(stopped.result, MathSignalResult::Stopped);
    EXPECT_EQ(stopped.samples.size(), 1024u);

    FormulaRecord cotangent = Compiled("ctg(t)");
    MathSignalRequest r;
    r.Shape = MathShapeFormula;
    r.Points = 1024;
    r.ChunkPoints = 1024;
    r.Dt = 1e-9;
    // ctg(t) divides by zero at t = 0, the very first sample, so the chunk is dropped before it
    // reaches the sink.
    Outcome failed = Compute(r, &cotangent);
    EXPECT_EQ(failed.result, MathSignalResult::EvaluationError);
    EXPECT_EQ(failed.error, "Zero division error!");
    EXPECT_EQ(failed.chunks, 0);
    EXPECT_EQ(cotangent.NodeCount, 0);  // nothing more is evaluated

    FormulaRecord none;  // a formula that did not compile computes nothing
    // A record without nodes counts as Complete, not as an error. A caller has to look at the
    // samples or the nodes to tell it from a computed record.
    Outcome empty = Compute(r, &none);
    EXPECT_EQ(empty.result, MathSignalResult::Complete);
    EXPECT_EQ(empty.chunks, 0);
}

}  // namespace
