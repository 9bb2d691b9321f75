#pragma once
// What every benchmark shares: timing a piece of work and its plain baseline in turns, and the
// verdict lines printed after the runs.
//
// A baseline is the fastest plain form of the same work with the same flags. Subject and
// baseline each run once untimed (the warm-up), then take turns, the order swapped every round,
// so that both see the same state of the machine; their medians are compared. Every ratio is
// printed with its target and whether it was met:
//
//   verdict formula.sine_vs_vector_sine 1.42 <= 3.00 met
//
// scripts/bench.sh collects these lines over several runs and prints their medians. A benchmark
// never fails: a missed target is printed, the exit status stays 0.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Seconds one call of f takes.
template <class F>
double Time(F &&f) {
    const auto t0 = Clock::now();
    f();
    benchmark::ClobberMemory();
    return Seconds(t0, Clock::now());
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// Whether a ratio is to stay at or below its target, or reach at least it.
enum class Goal { AtMost, AtLeast };

struct Verdict {
    double value = 0.0;
    double target = 0.0;
    Goal goal = Goal::AtMost;
    std::string note;
    bool Met() const { return goal == Goal::AtMost ? value <= target : value >= target; }
};

// The verdicts of this run by name, printed in name order after the runs (a benchmark that runs
// more than once keeps its last).
inline std::map<std::string, Verdict> &Verdicts() {
    static std::map<std::string, Verdict> v;
    return v;
}

// Records a ratio (or a rate) under a name without blanks, with its target.
inline void Report(const std::string &name, double value, double target, Goal goal = Goal::AtMost,
                   const std::string &note = std::string()) {
    Verdicts()[name] = Verdict{value, target, goal, note};
}

// Times of a subject and its baseline, taken in turns.
class Turns {
public:
    // One round: both once, the order swapped from the round before. Returns the subject's time.
    template <class Subject, class Baseline>
    double Round(Subject &&subject, Baseline &&baseline) {
        double s = 0.0, b = 0.0;
        if (subjectFirst_) {
            s = Time(subject);
            b = Time(baseline);
        } else {
            b = Time(baseline);
            s = Time(subject);
        }
        subjectFirst_ = !subjectFirst_;
        subject_.push_back(s);
        baseline_.push_back(b);
        return s;
    }
    // One round timed by the caller (who swaps the order itself).
    void Add(double subject, double baseline) {
        subject_.push_back(subject);
        baseline_.push_back(baseline);
    }
    // The untimed first run of each.
    template <class Subject, class Baseline>
    static void WarmUp(Subject &&subject, Baseline &&baseline) {
        baseline();
        subject();
        benchmark::ClobberMemory();
    }
    double Subject() const { return Median(subject_); }
    double Baseline() const { return Median(baseline_); }
    double Ratio() const { return Baseline() > 0 ? Subject() / Baseline() : 0.0; }
    // Counters of the medians (ms) and the ratio on a benchmark's line.
    void Show(benchmark::State &state) const {
        state.counters["subject_ms"] = Subject() * 1e3;
        state.counters["baseline_ms"] = Baseline() * 1e3;
        state.counters["ratio"] = Ratio();
    }

private:
    std::vector<double> subject_, baseline_;
    bool subjectFirst_ = false;
};

// A benchmark loop of rounds in turns, after the warm-up: the iteration time is the subject's.
// Register the benchmark with UseManualTime() and a fixed number of iterations.
template <class Subject, class Baseline>
Turns RunInTurns(benchmark::State &state, Subject &&subject, Baseline &&baseline) {
    Turns turns;
    Turns::WarmUp(subject, baseline);
    for (auto _ : state) state.SetIterationTime(turns.Round(subject, baseline));
    turns.Show(state);
    return turns;
}

inline void PrintVerdicts() {
    for (const auto &[name, v] : Verdicts())
        std::printf("verdict %s %.3g %s %.3g %s%s%s\n", name.c_str(), v.value,
                    v.goal == Goal::AtMost ? "<=" : ">=", v.target, v.Met() ? "met" : "missed",
                    v.note.empty() ? "" : "  # ", v.note.c_str());
    std::fflush(stdout);
}

// The main of a benchmark: runs what the command line selects (on Qt's offscreen platform unless
// another is named), then prints the verdicts. Always returns 0.
inline int Main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::ReportUnrecognizedArguments(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintVerdicts();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
