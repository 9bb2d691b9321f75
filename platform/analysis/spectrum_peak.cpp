// The largest bin of a power spectrum found from a few bins around where it is expected, without
// the whole transform.
//
// The bins X_k, k = c - D .. c + D, come from sums over blocks of L samples. With j = bL + r and
// rho = r - (L - 1) / 2, the kernel exp(-2 pi i j k / n) splits into exp(-2 pi i k b L / n), a
// phase common to the block, exp(-2 pi i c rho / n) (a table over r) and exp(-i theta rho) with
// theta = 2 pi (k - c) / n, small inside a block, taken as its Taylor series to the order where
// the rest lies below 1e-18. So each sample takes part in 2 (M + 1) products with tables, and each
// bin in M + 1 sums over the blocks; a constant phase per bin (from the block's centre) is left
// out, which changes no magnitude. The other bins are bounded by Parseval: together they hold at
// most the energy that the computed ones leave.

#include <algorithm>
#include <complex>
#include <cstring>
#include <new>
#include <vector>

#include "platform/analysis/analysis_internal.h"

using namespace analysis_detail;

namespace {

constexpr int kL = 64;         // samples per block
constexpr int kMaxOrder = 12;  // the Taylor series is given up beyond this order
constexpr int kAnchor = 32;    // blocks between exact phases of the block rotation

// exp(-2 pi i (a mod n) / n), the angle reduced exactly before it is scaled.
std::complex<double> Turn(int64_t a, int64_t n) {
    a %= n;
    if (a < 0) a += n;
    const double angle = 2.0 * M_PI * static_cast<double>(a) / static_cast<double>(n);
    return {std::cos(angle), -std::sin(angle)};
}

// For each block b and order m: the sum over the block of (x - mean) G[m][r] (complex), turned
// by exp(-2 pi i c b L / n), into v[b][m] (real, imaginary).
template <int Lanes>
[[gnu::always_inline]] inline void BlockMoments(const double *x, int64_t n, double mean, int64_t c, int terms,
                                                const double *g, double *v) {
    using D = typename DoubleLanes<Lanes>::D;
    const int64_t blocks = (n + kL - 1) / kL;
    alignas(64) double d[kL];
    for (int64_t b = 0; b < blocks; ++b) {
        const int64_t j0 = b * kL;
        const int count = static_cast<int>(std::min<int64_t>(kL, n - j0));
        for (int r = 0; r < count; ++r) d[r] = x[j0 + r] - mean;
        for (int r = count; r < kL; ++r) d[r] = 0.0;
        const std::complex<double> phase = Turn(c * j0, n);
        double *vb = v + b * 2 * terms;
        for (int m = 0; m < terms; ++m) {
            const double *gr = g + static_cast<size_t>(2 * m) * kL;
            const double *gi = gr + kL;
            D ar0 = {}, ar1 = {}, ai0 = {}, ai1 = {};
            for (int r = 0; r < kL; r += 2 * Lanes) {
                D d0, d1, r0, r1, i0, i1;
                std::memcpy(&d0, d + r, sizeof d0);
                std::memcpy(&d1, d + r + Lanes, sizeof d1);
                std::memcpy(&r0, gr + r, sizeof r0);
                std::memcpy(&r1, gr + r + Lanes, sizeof r1);
                std::memcpy(&i0, gi + r, sizeof i0);
                std::memcpy(&i1, gi + r + Lanes, sizeof i1);
                ar0 += d0 * r0;
                ar1 += d1 * r1;
                ai0 += d0 * i0;
                ai1 += d1 * i1;
            }
            const D ar = ar0 + ar1, ai = ai0 + ai1;
            double sr = 0.0, si = 0.0;
            for (int l = 0; l < Lanes; ++l) {
                sr += ar[l];
                si += ai[l];
            }
            vb[2 * m] = sr * phase.real() - si * phase.imag();
            vb[2 * m + 1] = sr * phase.imag() + si * phase.real();
        }
    }
}

void BlockMomentsTwoLanes(const double *x, int64_t n, double mean, int64_t c, int terms, const double *g, double *v) {
    BlockMoments<2>(x, n, mean, c, terms, g, v);
}

ANALYSIS_AVX2 void BlockMomentsFourLanes(const double *x, int64_t n, double mean, int64_t c, int terms, const double *g,
                                         double *v) {
    BlockMoments<4>(x, n, mean, c, terms, g, v);
}

}  // namespace

namespace {

// The Taylor order for bins lo .. hi around their middle, or -1 beyond kMaxOrder.
int OrderFor(int64_t n, int64_t lo, int64_t hi) {
    const int64_t c = (lo + hi) / 2;
    const int64_t reachBins = std::max(c - lo, hi - c);
    // The order for the widest |theta rho| of the window.
    const double reach = 2.0 * M_PI * static_cast<double>(reachBins) / static_cast<double>(n) * (kL / 2.0);
    int order = 0;
    for (double term = reach; term >= 1e-18; term *= reach / (order + 2)) {
        if (++order > kMaxOrder) return -1;
    }
    return order;
}

// The powers |X_k|^2 of bins lo .. hi (k - lo in power) and the energy of x around its mean.
// Nothing is computed (the powers stay as they are) when that energy is not positive and finite.
int BinPowers(const double *x, int64_t n, int64_t lo, int64_t hi, int order, double *power, double *energyOut) {
    const int64_t c = (lo + hi) / 2;
    const int terms = order + 1;

    // The mean, which no bin but 0 sees, and the energy around it (Parseval's total).
    double sum = 0.0;
    Sum1D(x, n, &sum);
    const double mean = sum / static_cast<double>(n);
    double energy = 0.0;
    {
        double e[4] = {};
        int64_t i = 0;
        for (; i + 4 <= n; i += 4)
            for (int l = 0; l < 4; ++l) e[l] += (x[i + l] - mean) * (x[i + l] - mean);
        for (; i < n; ++i) e[0] += (x[i] - mean) * (x[i] - mean);
        energy = (e[0] + e[1]) + (e[2] + e[3]);
    }
    *energyOut = energy;
    if (!(energy > 0.0) || !std::isfinite(energy)) return AnalysisOk;

    // G[m][r] = exp(-2 pi i c r / n) rho^m / m!, real and imaginary parts apart.
    const int64_t blocks = (n + kL - 1) / kL;
    std::vector<double> g, v;
    try {
        g.resize(static_cast<size_t>(2 * terms * kL));
        v.resize(static_cast<size_t>(2 * terms * blocks));
    } catch (const std::bad_alloc &) { return AnalysisOutOfMemory; }
    for (int r = 0; r < kL; ++r) {
        const std::complex<double> t = Turn(c * r, n);
        const double rho = r - (kL - 1) / 2.0;
        double p = 1.0;
        for (int m = 0; m < terms; ++m) {
            g[static_cast<size_t>((2 * m) * kL + r)] = t.real() * p;
            g[static_cast<size_t>((2 * m + 1) * kL + r)] = t.imag() * p;
            p *= rho / (m + 1);
        }
    }
    // V[b][m] = sum over the block's samples of (x - mean) G[m][r], times exp(-2 pi i c b L / n).
    if (HaveAvx2()) BlockMomentsFourLanes(x, n, mean, c, terms, g.data(), v.data());
    else BlockMomentsTwoLanes(x, n, mean, c, terms, g.data(), v.data());

    // Each bin: sum over blocks of exp(-2 pi i (k - c) b L / n) V[b][m], then the series in theta.
    for (int64_t k = lo; k <= hi; ++k) {
        const int64_t offset = k - c;
        double tr[kMaxOrder + 1] = {}, ti[kMaxOrder + 1] = {};
        const std::complex<double> step = Turn(offset * kL, n);
        const double sr = step.real(), si = step.imag();
        double wr = 1.0, wi = 0.0;
        for (int64_t b = 0; b < blocks; ++b) {
            if (b % kAnchor == 0) {
                const std::complex<double> w = Turn(offset * kL * b, n);
                wr = w.real();
                wi = w.imag();
            }
            const double *vb = v.data() + static_cast<size_t>(b * 2 * terms);
            for (int m = 0; m < terms; ++m) {
                const double ar = vb[2 * m], ai = vb[2 * m + 1];
                tr[m] += wr * ar - wi * ai;
                ti[m] += wr * ai + wi * ar;
            }
            const double nr = wr * sr - wi * si;
            wi = wr * si + wi * sr;
            wr = nr;
        }
        // sum over m of (-i theta)^m T_m (the 1 / m! is in the table).
        const double theta = 2.0 * M_PI * static_cast<double>(offset) / static_cast<double>(n);
        double xr = 0.0, xi = 0.0, fr = 1.0, fi = 0.0;
        for (int m = 0; m < terms; ++m) {
            xr += fr * tr[m] - fi * ti[m];
            xi += fr * ti[m] + fi * tr[m];
            const double nr = fi * theta;  // (fr + i fi)(-i theta)
            fi = -fr * theta;
            fr = nr;
        }
        power[k - lo] = xr * xr + xi * xi;
    }
    return AnalysisOk;
}

}  // namespace

int PowerSpectrumBins(const double *x, int64_t n, int64_t lo, int64_t hi, double *power, double *total) {
    if (!x || !power || !total) return AnalysisBadArgument;
    if (!TransformCountOk(n)) return AnalysisBadSize;
    if (lo < 1 || hi < lo || hi > n / 2 - 1) return AnalysisBadArgument;
    const int order = OrderFor(n, lo, hi);
    if (order < 0) return AnalysisBadSize;
    std::fill(power, power + (hi - lo + 1), 0.0);
    double energy = 0.0;
    if (const int status = BinPowers(x, n, lo, hi, order, power, &energy)) return status;
    *total = energy > 0.0 && std::isfinite(energy) ? 0.5 * static_cast<double>(n) * energy : 0.0;
    return AnalysisOk;
}

int PowerSpectrumPeakNear(const double *x, int64_t n, int64_t center, int64_t halfWidth, int64_t *bin) {
    if (!x || !bin || halfWidth < 0) return AnalysisBadArgument;
    if (!TransformCountOk(n)) return AnalysisBadSize;
    *bin = -1;
    const int64_t last = n / 2 - 1;  // bins 1 .. last are searched
    const int64_t lo = std::max<int64_t>(1, center - halfWidth), hi = std::min(last, center + halfWidth);
    if (lo > hi) return AnalysisOk;
    const int order = OrderFor(n, lo, hi);
    if (order < 0) return AnalysisOk;
    std::vector<double> power;
    try {
        power.resize(static_cast<size_t>(hi - lo + 1));
    } catch (const std::bad_alloc &) { return AnalysisOutOfMemory; }
    double energy = 0.0;
    if (const int status = BinPowers(x, n, lo, hi, order, power.data(), &energy)) return status;
    if (!(energy > 0.0) || !std::isfinite(energy)) return AnalysisOk;

    double largest = -1.0, inside = 0.0;
    int64_t best = -1;
    for (int64_t k = lo; k <= hi; ++k) {
        const double p = power[static_cast<size_t>(k - lo)];
        inside += p;
        if (p > largest) {
            largest = p;
            best = k;
        }
    }
    // The bins 1 .. n/2 - 1 together hold at most n energy / 2 (their mirror images the rest);
    // what the window leaves, with a margin for the rounding of both sides, cannot reach the
    // largest inside it when this holds.
    const double rest = 0.5 * static_cast<double>(n) * energy * (1.0 + 1e-9) - inside * (1.0 - 1e-9);
    if (largest * (1.0 - 1e-9) > rest) *bin = best;
    return AnalysisOk;
}
