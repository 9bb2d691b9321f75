#pragma once
// Elementary functions over arrays: y_i = f(x_i), from a vectorised library (SLEEF, its 1-ulp
// functions), in the widest vectors the processor has. Each value is within one ulp of the
// exact result, so within two of the C library's; special values (zeros, infinities, NaN, poles,
// overflow and underflow) come out as the C library gives them. y may be x.

#include <cstdint>

void VectorSin(const double *x, int64_t n, double *y);
void VectorCos(const double *x, int64_t n, double *y);
void VectorTan(const double *x, int64_t n, double *y);
void VectorLog(const double *x, int64_t n, double *y);    // natural logarithm
void VectorLog10(const double *x, int64_t n, double *y);  // decimal logarithm
void VectorExp(const double *x, int64_t n, double *y);
// y_i = pow(a_i, b_i); y may be a or b.
void VectorPow(const double *a, const double *b, int64_t n, double *y);

// How many doubles the functions above take at a time on this processor (2, 4 or 8; 2 when the
// wide vectors are turned off, see AnalysisSetWideVectors).
int VectorMathLanes();
