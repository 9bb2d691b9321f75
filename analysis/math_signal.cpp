#include "analysis/math_signal.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/analysis/analysis.h"

double DutyCycleFromRatio(double ratio) {
    // The negated test also turns NaN into 1. A ratio of 4 gives 25 percent.
    if (!(ratio >= 1.0)) ratio = 1.0;
    return std::clamp(100.0 / ratio, 0.0, 100.0);
}

namespace {

// Each sample becomes the mean of the k samples before it in the record; before the record they
// count as 0. history holds the last k input samples of the previous chunk.
void MovingAverage(double *x, int64_t m, int64_t k, std::vector<double> &history, std::vector<double> &work) {
    // Working on a copy lets x be overwritten while its old values are still needed. With k = 2,
    // zero history and input 4, 6, 8, the output is 0, 2, 5 and the history becomes 6, 8.
    work.resize(static_cast<size_t>(k + m));
    std::copy(history.begin(), history.end(), work.begin());
    std::copy(x, x + m, work.begin() + k);
    double sum = 0;
    for (int64_t q = 0; q < k; ++q) sum += work[q];
    for (int64_t s = 0; s < m; ++s) {
        x[s] = sum / static_cast<double>(k);
        sum += work[s + k] - work[s];
    }
    // Taken from the joined block, so a chunk shorter than k still keeps the newest older samples.
    std::copy(work.end() - k, work.end(), history.begin());
}

}  // namespace

MathSignalResult ComputeMathSamples(const MathSignalRequest &request, FormulaRecord *formula, FormulaEnv &env,
                                    double *buffer, const MathChunkSink &sink, const MathStopCheck &stop,
                                    std::string &error) {
    error.clear();
    const int64_t n = request.Points;
    const int64_t chunk = std::max<int64_t>(1, request.ChunkPoints);
    if (n <= 0 || !buffer) return MathSignalResult::NoMemory;
    const bool isFormula = request.Shape == MathShapeFormula;
    if (isFormula && (!formula || formula->NodeCount == 0)) return MathSignalResult::Complete;

    int64_t k = std::max<int32_t>(1, request.AveragingPoints);
    std::vector<double> history, work, noise;
    try {
        if (k > 1) history.assign(static_cast<size_t>(std::min(k, std::min(n, chunk))), 0.0);
    } catch (const std::bad_alloc &) {
        k = 1;  // without room for the history there is no averaging
    }
    bool withNoise = request.NoisePercent != 0;

    double phase = request.Phase;
    const double cycles = request.Frequency * request.Dt;
    FormulaContext &ctx = TheFormulaContext();
    double t = request.Dt * static_cast<double>(request.FirstShown);

    for (int64_t done = 0; done < n;) {
        const int64_t m = std::min(n - done, chunk);
        switch (request.Shape) {
        case MathShapeSine: SineWave(m, request.Amplitude, cycles, &phase, buffer); break;
        case MathShapeSquare:
            SquareWave(m, request.Amplitude, cycles, &phase, DutyCycleFromRatio(request.DutyRatio), buffer);
            break;
        case MathShapeTriangle: TriangleWave(m, request.Amplitude, cycles, &phase, buffer); break;
        default: {
            ctx.dt = request.Dt;
            if (formula->VectorCount) {
                ctx.i = static_cast<double>(done);
                ctx.n = static_cast<double>(m);
                ctx.Out = buffer;
                const int rc = EvaluateFormulaNodes(env, *formula, error);
                ctx.Out = nullptr;
                if (rc != 0) {
                    formula->NodeCount = 0;
                    return MathSignalResult::EvaluationError;
                }
            } else if (EvaluateFormulaSamples(env, *formula, done, m, &t, request.Dt, buffer, error) != 0) {
                formula->NodeCount = 0;
                return MathSignalResult::EvaluationError;
            }
            break;
        }
        }

        if (withNoise) {
            double reference = request.Amplitude;
            if (isFormula) {
                reference = buffer[0];
                for (int64_t s = 1; s < m; ++s) reference = buffer[s] > reference ? buffer[s] : reference;
            }
            try {
                noise.resize(static_cast<size_t>(m));
                WhiteNoise(m, reference * request.NoisePercent / 100.0, -1, noise.data());
                Add1D(buffer, noise.data(), m, buffer);
            } catch (const std::bad_alloc &) {
                withNoise = false;  // without room for it the noise is dropped
            }
        }
        if (k > 1) {
            const int64_t kk = std::min<int64_t>(k, static_cast<int64_t>(history.size()));
            if (kk > 1) MovingAverage(buffer, m, kk, history, work);
        }
        if (!sink(buffer, done, m)) return MathSignalResult::WriteFailed;
        done += m;
        if (stop && stop()) return done < n ? MathSignalResult::Stopped : MathSignalResult::Complete;
    }
    return MathSignalResult::Complete;
}
