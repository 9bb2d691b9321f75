#ifndef TOLVAR_MATH_H
#define TOLVAR_MATH_H
/* The companion verification library: three pure calculations used when the module's
   measurements are checked against references. Plain C calling convention. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Absolute check: value and stdvalue are rounded to seven significant digits; 0 when
   |value - stdvalue| is within stddelta, 1 otherwise (and for anything that is not a number).
   The deviation is stored through delta when it is not null. */
int32_t tolvarMath_povCheckValueAbs(double value, double stdvalue, double stddelta, double *delta);

/* Check in percent of a range: the deviation of val from stdval in percent of prcrange against
   the tolerance stdprc in percent. 0 within tolerance, 1 outside. stdstr receives the rounded
   tolerance, prcstr the rounded deviation, as the texts of a verification table row. Each text
   needs room for 10 bytes: at most 9 characters and the terminator. Either may be null. */
int32_t tolvarMath_povCheckValueProc(double prcrange, double stdval, double val, double stdprc, char *stdstr,
                                     char *prcstr);

/* Combines correction coefficients: K = ((K1*K2)*K3)*K4, DN = K*K5. */
void tolvarMath_translateKDN(double K1, double K2, double K3, double K4, double K5, double *K, double *DN);

#ifdef __cplusplus
}
#endif

#endif
