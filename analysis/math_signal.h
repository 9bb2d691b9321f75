#pragma once
// The samples of a formula signal: a generated sine, square or triangle, or a compiled formula,
// with white noise and a moving average, computed chunk by chunk over the oscillogram's time base.
// The caller decides where the chunks go (the signal's memory buffer, or its sample file).

#include <cstdint>
#include <functional>
#include <string>

#include "analysis/formula.h"

enum MathShape : int32_t { MathShapeSine = 0, MathShapeSquare = 1, MathShapeTriangle = 2, MathShapeFormula = 3 };

struct MathSignalRequest {
    int32_t Shape = MathShapeSine;
    double Amplitude = 1.0;   // V, generated shapes
    double Frequency = 1e8;   // Hz
    double Phase = 0.0;       // degrees, carried from chunk to chunk
    double DutyRatio = 2.0;   // period over pulse length, square only
    double NoisePercent = 0;  // of the amplitude (of the chunk's largest sample for formulas)
    int32_t AveragingPoints = 1;
    int64_t Points = 0;       // N
    double Dt = 0;            // sample interval
    int64_t FirstShown = 0;   // the first point shown: t starts at Dt x FirstShown
    int64_t ChunkPoints = 0;  // at most this many samples per chunk
};

enum class MathSignalResult { Complete, Stopped, EvaluationError, WriteFailed, NoMemory };

// Where each finished chunk goes: (samples, index of the first in the record, count); false
// ends the computation. Called after noise and averaging.
using MathChunkSink = std::function<bool(const double *samples, int64_t first, int64_t count)>;
// Asked after every chunk; true ends the computation.
using MathStopCheck = std::function<bool()>;

// Computes the record into buffer (room for min(Points, ChunkPoints) samples), chunk by chunk.
// For formulas, formula must be compiled (NodeCount 0 computes nothing and gives Complete with no
// chunk written). On an evaluation error, error holds the evaluator's text.
MathSignalResult ComputeMathSamples(const MathSignalRequest &request, FormulaRecord *formula, FormulaEnv &env,
                                    double *buffer, const MathChunkSink &sink, const MathStopCheck &stop,
                                    std::string &error);

// The duty cycle in percent for a duty ratio (period over pulse): 100 / ratio within [0, 100];
// a ratio below 1 counts as 1.
double DutyCycleFromRatio(double ratio);
