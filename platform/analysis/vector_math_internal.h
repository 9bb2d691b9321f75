#pragma once
// The forms of the elementary functions for each vector width, chosen at run time by
// vector_math.cpp. Each file that defines a form is compiled for its instruction set alone.

#include <cstdint>

namespace vector_math_detail {

struct VectorForms {
    void (*sin)(const double *, int64_t, double *);
    void (*cos)(const double *, int64_t, double *);
    void (*tan)(const double *, int64_t, double *);
    void (*log)(const double *, int64_t, double *);
    void (*log10)(const double *, int64_t, double *);
    void (*exp)(const double *, int64_t, double *);
    void (*pow)(const double *, const double *, int64_t, double *);
    int lanes;
};

const VectorForms &TwoLaneForms();    // SSE2 and up (the library picks its best two-lane code)
const VectorForms &FourLaneForms();   // AVX2 with FMA
const VectorForms &EightLaneForms();  // AVX-512F

}  // namespace vector_math_detail

// One form over an array: whole vectors in place, the last few values through a padded vector,
// so that every value goes through the same vector code wherever it lies.
#define VECTOR_MATH_UNARY(NAME, VEC, LANES, LOAD, STORE, FN)                  \
    void NAME(const double *x, int64_t n, double *y) {                        \
        int64_t i = 0;                                                        \
        for (; i + (LANES) <= n; i += (LANES)) STORE(y + i, FN(LOAD(x + i))); \
        if (i < n) {                                                          \
            double in[LANES] = {}, out[LANES];                                \
            for (int64_t k = i; k < n; ++k) in[k - i] = x[k];                 \
            STORE(out, FN(LOAD(in)));                                         \
            for (int64_t k = i; k < n; ++k) y[k] = out[k - i];                \
        }                                                                     \
    }
#define VECTOR_MATH_BINARY(NAME, VEC, LANES, LOAD, STORE, FN)                              \
    void NAME(const double *a, const double *b, int64_t n, double *y) {                    \
        int64_t i = 0;                                                                     \
        for (; i + (LANES) <= n; i += (LANES)) STORE(y + i, FN(LOAD(a + i), LOAD(b + i))); \
        if (i < n) {                                                                       \
            double ia[LANES] = {}, ib[LANES] = {}, out[LANES];                             \
            for (int64_t k = i; k < n; ++k) ia[k - i] = a[k], ib[k - i] = b[k];            \
            STORE(out, FN(LOAD(ia), LOAD(ib)));                                            \
            for (int64_t k = i; k < n; ++k) y[k] = out[k - i];                             \
        }                                                                                  \
    }
