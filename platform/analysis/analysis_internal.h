#pragma once
// Helpers shared by the analysis sources.

#include <fftw3.h>
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "platform/analysis/analysis.h"

namespace analysis_detail {

inline bool CountOk(int64_t n) { return n >= 1 && n <= AnalysisMaxPoints; }
inline bool TransformCountOk(int64_t n) { return n >= 2 && n <= AnalysisMaxPoints; }

// The hot loops come in two forms: a plain one (SSE2, which every x86-64 processor has) and one
// with 256-bit vectors, chosen at run time. Both add and multiply in the same order per value,
// without fused multiply-adds, so that element-wise results are the same whichever runs.
#define ANALYSIS_AVX2 __attribute__((target("avx2")))
inline bool HaveAvx2() { return AnalysisWideVectors(); }

// A vector of Lanes doubles, for loops written once for both widths.
template <int Lanes>
struct DoubleLanes {
    typedef double D __attribute__((vector_size(8 * Lanes)));
};

// Cosines are produced in blocks of this many values.
constexpr int kCosineBlock = 512;

// cos(2 pi i / n) for the runs of one block: the angle of each block's first sample is taken
// exactly and the offsets within the block come from a table, so the error stays at a few ulps
// whatever the length, with two trigonometric calls per block.
class CosineRuns {
public:
    explicit CosineRuns(int64_t n);
    // out[j] = cos(2 pi (i0 + j) / n) for j < count <= kCosineBlock.
    void Fill(int64_t i0, int count, double *out) const;
    // The cosine and sine of the block's first angle: Fill's values are c0 Cos()[j] - s0 Sin()[j],
    // which loops that use the cosines at once compute in place.
    void Start(int64_t i0, double *c0, double *s0) const;
    const double *Cos() const { return cosTable_; }
    const double *Sin() const { return sinTable_; }

private:
    int64_t n_;
    alignas(32) double cosTable_[kCosineBlock];
    alignas(32) double sinTable_[kCosineBlock];
};

// Real-to-complex plan for n values, from the cache or made now; null when FFTW cannot make it.
// In place when (double*)out == in. Must be called with the transform lock held.
fftw_plan RealForwardPlan(int64_t n, double *in, fftw_complex *out);
// Complex split-array plan for n values in place on (re, im); same rules.
fftw_plan SplitPlan(int64_t n, double *re, double *im);

// Serialises the plan cache and the transforms that use its plans.
class TransformLock {
public:
    TransformLock();
    ~TransformLock();
    TransformLock(const TransformLock &) = delete;
    TransformLock &operator=(const TransformLock &) = delete;
};

// Forward real transform of n values of x into X (n / 2 + 1 values); in place when X is x.
// x is read only when out of place. Returns a status.
int RealForward(const double *x, int64_t n, fftw_complex *X);

// Frees the working block kept for out-of-place transforms. Called with the transform lock held.
void ReleaseWorkBlocks();

}  // namespace analysis_detail
