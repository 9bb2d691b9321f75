/* The companion verification library. All number texts are written and read in the "C" locale,
   whatever locale the host process has set, so the decimal point is always '.'. */

#define _GNU_SOURCE
#include "tolvar_math.h"

#include <locale.h>
#include <math.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

/* The expected CRC-32 of this file follows the marker ("ВстроенныйCRC32=" in code page 1251);
   the build stamps the eight digits once the file is linked. */
__attribute__((used, retain)) static const unsigned char kEmbeddedCrc[25] =
    "\xC2\xF1\xF2\xF0\xEE\xE5\xED\xED\xFB\xE9\x43\x52\x43\x33\x32\x3D"
    "00000000";

/* The version block; the build writes the date and time of the finished file into it. */
__attribute__((used, retain)) static const char kVersionBlock[] =
    "FileVersionBlock:FileVersion=1.0;FileDate=00-00-0000;FileTime=00:00";

static locale_t g_c_locale;
static pthread_once_t g_c_locale_once = PTHREAD_ONCE_INIT;

static void MakeCLocale(void) { g_c_locale = newlocale(LC_ALL_MASK, "C", (locale_t)0); }

/* Switches the calling thread to the "C" locale; returns what to restore. */
static locale_t EnterCLocale(void) {
    pthread_once(&g_c_locale_once, MakeCLocale);
    if (g_c_locale == (locale_t)0) return (locale_t)0;
    return uselocale(g_c_locale);
}

static void LeaveCLocale(locale_t previous) {
    if (previous != (locale_t)0) uselocale(previous);
}

/* A value rounded to seven significant digits by its "%.6e" text. */
static double RoundSevenDigits(double x) {
    char text[64];
    snprintf(text, sizeof text, "%.6e", x);
    return strtod(text, NULL);
}

EXPORT int32_t tolvarMath_povCheckValueAbs(double value, double stdvalue, double stddelta,
                                           double *delta) {
    locale_t previous = EnterCLocale();
    double v = RoundSevenDigits(value);
    double sv = RoundSevenDigits(stdvalue);
    LeaveCLocale(previous);
    double d = fabs(v - sv);
    int32_t result = (stddelta * 1.000000001 >= d) ? 0 : 1;
    if (delta) *delta = d;
    return result;
}

/* Output texts are at most 9 characters and the terminator. */
#define TEXT_ROOM 10

__attribute__((format(printf, 2, 3))) static void PutText(char *out, const char *format, ...) {
    char text[64];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    size_t length = strlen(text);
    if (length > TEXT_ROOM - 1) length = TEXT_ROOM - 1;
    memcpy(out, text, length);
    out[length] = 0;
}

static void WriteToleranceText(char *out, int e, long m, double tolerance) {
    switch (e) {
    case 0: PutText(out, "%6d", (int)m); break;
    case -1: PutText(out, "%4d.%d", (int)(m / 10), (int)(m % 10)); break;
    case -2: PutText(out, "  0.%d%d", (int)(m / 10), (int)(m % 10)); break;
    case -3: PutText(out, " 0.0%d%d", (int)(m / 10), (int)(m % 10)); break;
    case -4: PutText(out, "0.00%d%d", (int)(m / 10), (int)(m % 10)); break;
    case -5: PutText(out, "0.000%d%d", (int)(m / 10), (int)(m % 10)); break;
    default: PutText(out, "%3.1e", tolerance); break;
    }
}

static void WriteDeviationText(char *out, int e, long long n, int negative, double p) {
    int hi = (int)(n / 10), lo = (int)(n % 10);
    if (e > 0) {
        PutText(out, "%s", negative ? "> -100.0" : ">100.0");
    } else if (e < -5) {
        PutText(out, "%3.1e", negative ? -p : p);
    } else if (!negative) {
        switch (e) {
        case 0: PutText(out, " %6d", (int)n); break;
        case -1: PutText(out, " %4d.%d", hi, lo); break;
        case -2: PutText(out, "   0.%d%d", hi, lo); break;
        case -3: PutText(out, "  0.0%d%d", hi, lo); break;
        case -4: PutText(out, " 0.00%d%d", hi, lo); break;
        default: PutText(out, " 0.000%d%d", hi, lo); break;
        }
    } else {
        switch (e) {
        case 0: PutText(out, "%6d", (int)-n); break;
        case -1:
            /* Below 10 the integer part is 0, so its minus sign is written by hand. */
            if (n < 10)
                PutText(out, "%4s.%d", "-0", lo);
            else
                PutText(out, "%4d.%d", -hi, lo);
            break;
        case -2: PutText(out, "  -0.%d%d", hi, lo); break;
        case -3: PutText(out, " -0.0%d%d", hi, lo); break;
        case -4: PutText(out, "-0.00%d%d", hi, lo); break;
        default: PutText(out, "-0.000%d%d", hi, lo); break;
        }
    }
}

EXPORT int32_t tolvarMath_povCheckValueProc(double prcrange, double stdval, double val,
                                            double stdprc, char *stdstr, char *prcstr) {
    char scratchStd[32], scratchPrc[32];
    if (!stdstr) stdstr = scratchStd;
    if (!prcstr) prcstr = scratchPrc;

    locale_t previous = EnterCLocale();

    double p = 100.0 * (val - stdval) / prcrange;
    int negative = p < 0;
    p = fabs(p);

    /* A tolerance that is not a number or negative can never be met. */
    int unusableTolerance = 0;
    double tolerance = stdprc;
    if (!isfinite(tolerance)) {
        tolerance = 0.0;
        unusableTolerance = 1;
    } else if (tolerance < 0) {
        tolerance = -tolerance;
        unusableTolerance = 1;
    }

    /* The tolerance rounded to two significant digits: m * 10^e, m in 10..99 (100 on a carry). */
    char text[64];
    snprintf(text, sizeof text, "%.2e", tolerance);
    const char *exponent = strrchr(text, 'e');
    int e = (exponent ? atoi(exponent + 1) : 0) - 1;
    long digits = (text[0] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
    long m = (digits + 5) / 10;

    /* A carry to 100 is written as 10 one place up, so the text shows the tolerance itself. */
    if (m == 100 && e <= -2 && e >= -5)
        WriteToleranceText(stdstr, e + 1, 10, tolerance);
    else
        WriteToleranceText(stdstr, e, m, tolerance);

    int32_t result;
    long long n;
    double x = p * pow(10.0, -e) + 0.5;
    if (!(x < 2147483648.0)) {
        e = 1;
        n = 9999999;
        result = 1;
    } else {
        n = (long long)x;
        if (n == 0 && val != stdval) n = 1;
        result = n > m ? 1 : 0;
        while (n >= 100) {
            n = (n + 5) / 10;
            e = e + 1;
        }
    }
    WriteDeviationText(prcstr, e, n, negative, p);

    LeaveCLocale(previous);
    if (unusableTolerance) result = 1;
    return result;
}

EXPORT void tolvarMath_translateKDN(double K1, double K2, double K3, double K4, double K5, double *K,
                                    double *DN) {
    double k = ((K1 * K2) * K3) * K4;
    if (K) *K = k;
    if (DN) *DN = k * K5;
}
