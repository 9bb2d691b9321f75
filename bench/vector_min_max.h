#pragma once
// The fastest plain form of a display's work on samples: the minimum and the maximum of an array,
// four independent two-lane vector accumulators each way (what the benchmarks of plotting and
// redrawing compare with).
#include <emmintrin.h>

#include <cstddef>

namespace bench {

__attribute__((noinline)) inline void MinMaxPass(const double *p, std::size_t n, double &mn, double &mx) {
    if (n == 0) return;
    __m128d l0 = _mm_set1_pd(p[0]), l1 = l0, l2 = l0, l3 = l0, h0 = l0, h1 = l0, h2 = l0, h3 = l0;
    const std::size_t whole = n - n % 8;
    std::size_t i = 0;
    for (; i < whole; i += 8) {
        const __m128d a = _mm_loadu_pd(p + i), b = _mm_loadu_pd(p + i + 2), c = _mm_loadu_pd(p + i + 4),
                      d = _mm_loadu_pd(p + i + 6);
        l0 = _mm_min_pd(l0, a);
        l1 = _mm_min_pd(l1, b);
        l2 = _mm_min_pd(l2, c);
        l3 = _mm_min_pd(l3, d);
        h0 = _mm_max_pd(h0, a);
        h1 = _mm_max_pd(h1, b);
        h2 = _mm_max_pd(h2, c);
        h3 = _mm_max_pd(h3, d);
    }
    const __m128d l = _mm_min_pd(_mm_min_pd(l0, l1), _mm_min_pd(l2, l3));
    const __m128d h = _mm_max_pd(_mm_max_pd(h0, h1), _mm_max_pd(h2, h3));
    double lo = _mm_cvtsd_f64(_mm_min_sd(l, _mm_unpackhi_pd(l, l)));
    double hi = _mm_cvtsd_f64(_mm_max_sd(h, _mm_unpackhi_pd(h, h)));
    for (; i < n; ++i) {
        lo = p[i] < lo ? p[i] : lo;
        hi = p[i] > hi ? p[i] : hi;
    }
    mn = lo;
    mx = hi;
}

}  // namespace bench
