#pragma once
// A main for benchmarks that compare a piece of work with its plain baseline in the same run:
// after all benchmarks have run it prints, for each pair, the ratio of their times per item and
// the limit that ratio is held to.
//
//   int main(int argc, char **argv) {
//       return RunBenchmarksWithRatios(argc, argv, {{"BM_Formula", "BM_PlainSine", 4.0}});
//   }

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct BenchRatio {
    std::string subject;  // benchmark name (the part before any '/')
    std::string baseline;
    double limit;  // the ratio the subject is meant to stay within
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            std::string name = run.benchmark_name();
            const size_t slash = name.find('/');
            if (slash != std::string::npos) name.resize(slash);
            double perItem = run.GetAdjustedRealTime();
            auto items = run.counters.find("items");
            if (items != run.counters.end() && items->second.value > 0) perItem /= items->second.value;
            times[name] = perItem;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

inline int RunBenchmarksWithRatios(int argc, char **argv, const std::vector<BenchRatio> &pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const BenchRatio &p : pairs) {
        auto s = reporter.times.find(p.subject), b = reporter.times.find(p.baseline);
        if (s == reporter.times.end() || b == reporter.times.end() || b->second <= 0) continue;
        const double ratio = s->second / b->second;
        std::printf("ratio %s / %s = %.2f (limit %.2f)%s\n", p.subject.c_str(), p.baseline.c_str(), ratio, p.limit,
                    ratio <= p.limit ? "" : "  ABOVE THE LIMIT");
    }
    benchmark::Shutdown();
    return 0;
}
