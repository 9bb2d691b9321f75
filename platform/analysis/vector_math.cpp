// The elementary functions over arrays: the two-lane forms, and the choice of the widest form the
// processor runs.

#include "platform/analysis/vector_math.h"

#include <sleef.h>

#include "platform/analysis/analysis.h"
#include "platform/analysis/vector_math_internal.h"

namespace vector_math_detail {

namespace {

VECTOR_MATH_UNARY(Sin2, __m128d, 2, _mm_loadu_pd, _mm_storeu_pd, Sleef_sind2_u10)
VECTOR_MATH_UNARY(Cos2, __m128d, 2, _mm_loadu_pd, _mm_storeu_pd, Sleef_cosd2_u10)
VECTOR_MATH_UNARY(Tan2, __m128d, 2, _mm_loadu_pd, _mm_storeu_pd, Sleef_tand2_u10)
VECTOR_MATH_UNARY(Log2, __m128d, 2, _mm_loadu_pd, _mm_storeu_pd, Sleef_logd2_u10)
VECTOR_MATH_UNARY(Log10_2, __m128d, 2, _mm_loadu_pd, _mm_storeu_pd, Sleef_log10d2_u10)
VECTOR_MATH_UNARY(Exp2, __m128d, 2, _mm_loadu_pd, _mm_storeu_pd, Sleef_expd2_u10)
VECTOR_MATH_BINARY(Pow2, __m128d, 2, _mm_loadu_pd, _mm_storeu_pd, Sleef_powd2_u10)

}  // namespace

const VectorForms &TwoLaneForms() {
    static const VectorForms forms{Sin2, Cos2, Tan2, Log2, Log10_2, Exp2, Pow2, 2};
    return forms;
}

}  // namespace vector_math_detail

namespace {

using vector_math_detail::VectorForms;

const VectorForms &Widest() {
    static const VectorForms &forms = __builtin_cpu_supports("avx512f") ? vector_math_detail::EightLaneForms()
                                      : (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
                                          ? vector_math_detail::FourLaneForms()
                                          : vector_math_detail::TwoLaneForms();
    return forms;
}

const VectorForms &Forms() { return AnalysisWideVectors() ? Widest() : vector_math_detail::TwoLaneForms(); }

}  // namespace

void VectorSin(const double *x, int64_t n, double *y) { Forms().sin(x, n, y); }
void VectorCos(const double *x, int64_t n, double *y) { Forms().cos(x, n, y); }
void VectorTan(const double *x, int64_t n, double *y) { Forms().tan(x, n, y); }
void VectorLog(const double *x, int64_t n, double *y) { Forms().log(x, n, y); }
void VectorLog10(const double *x, int64_t n, double *y) { Forms().log10(x, n, y); }
void VectorExp(const double *x, int64_t n, double *y) { Forms().exp(x, n, y); }
void VectorPow(const double *a, const double *b, int64_t n, double *y) { Forms().pow(a, b, n, y); }
int VectorMathLanes() { return Forms().lanes; }
