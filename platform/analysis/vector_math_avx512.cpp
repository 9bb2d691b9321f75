// The eight-lane forms of the elementary functions (this file is compiled for AVX-512F).

#include <sleef.h>

#include "platform/analysis/vector_math_internal.h"

namespace vector_math_detail {

namespace {

VECTOR_MATH_UNARY(Sin8, __m512d, 8, _mm512_loadu_pd, _mm512_storeu_pd, Sleef_sind8_u10avx512f)
VECTOR_MATH_UNARY(Cos8, __m512d, 8, _mm512_loadu_pd, _mm512_storeu_pd, Sleef_cosd8_u10avx512f)
VECTOR_MATH_UNARY(Tan8, __m512d, 8, _mm512_loadu_pd, _mm512_storeu_pd, Sleef_tand8_u10avx512f)
VECTOR_MATH_UNARY(Log8, __m512d, 8, _mm512_loadu_pd, _mm512_storeu_pd, Sleef_logd8_u10avx512f)
VECTOR_MATH_UNARY(Log10_8, __m512d, 8, _mm512_loadu_pd, _mm512_storeu_pd, Sleef_log10d8_u10avx512f)
VECTOR_MATH_UNARY(Exp8, __m512d, 8, _mm512_loadu_pd, _mm512_storeu_pd, Sleef_expd8_u10avx512f)
VECTOR_MATH_BINARY(Pow8, __m512d, 8, _mm512_loadu_pd, _mm512_storeu_pd, Sleef_powd8_u10avx512f)

}  // namespace

const VectorForms &EightLaneForms() {
    static const VectorForms forms{Sin8, Cos8, Tan8, Log8, Log10_8, Exp8, Pow8, 8};
    return forms;
}

}  // namespace vector_math_detail
