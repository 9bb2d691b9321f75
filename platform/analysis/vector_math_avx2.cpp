// The four-lane forms of the elementary functions (this file is compiled for AVX2 with FMA).

#include <sleef.h>

#include "platform/analysis/vector_math_internal.h"

namespace vector_math_detail {

namespace {

VECTOR_MATH_UNARY(Sin4, __m256d, 4, _mm256_loadu_pd, _mm256_storeu_pd, Sleef_sind4_u10avx2)
VECTOR_MATH_UNARY(Cos4, __m256d, 4, _mm256_loadu_pd, _mm256_storeu_pd, Sleef_cosd4_u10avx2)
VECTOR_MATH_UNARY(Tan4, __m256d, 4, _mm256_loadu_pd, _mm256_storeu_pd, Sleef_tand4_u10avx2)
VECTOR_MATH_UNARY(Log4, __m256d, 4, _mm256_loadu_pd, _mm256_storeu_pd, Sleef_logd4_u10avx2)
VECTOR_MATH_UNARY(Log10_4, __m256d, 4, _mm256_loadu_pd, _mm256_storeu_pd, Sleef_log10d4_u10avx2)
VECTOR_MATH_UNARY(Exp4, __m256d, 4, _mm256_loadu_pd, _mm256_storeu_pd, Sleef_expd4_u10avx2)
VECTOR_MATH_BINARY(Pow4, __m256d, 4, _mm256_loadu_pd, _mm256_storeu_pd, Sleef_powd4_u10avx2)

}  // namespace

const VectorForms &FourLaneForms() {
    static const VectorForms forms{Sin4, Cos4, Tan4, Log4, Log10_4, Exp4, Pow4, 4};
    return forms;
}

}  // namespace vector_math_detail
