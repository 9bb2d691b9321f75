// Start-up of the panel as the host brings it up over the simulated module, to its first drawn
// frame (zarvik-host --screenshot FILE --after-ms 0: the main window drawn into a PNG on the
// first turn of the event loop, then closed), against a bare Qt window with a menu bar and a
// painted plot doing the same (startup_bare_window). Both are timed as whole processes, in turns
// after one untimed run of each, on the offscreen platform: the host in its own folder, beside
// the panel's companion library, as installed; the pictures go to a fresh folder.
// Target: at most 2.5 times. Peak resident memory of each is shown too.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_ratio.h"

namespace {

namespace fs = std::filesystem;

fs::path BinaryDir() {
    char path[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? fs::path(std::string(path, size_t(n))).parent_path() : fs::current_path();
}

struct Run {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

// Runs a program to its end in dir; its time and peak resident memory.
Run Spawn(const std::vector<std::string> &args, const fs::path &dir) {
    Run run;
    const auto t0 = bench::Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) _exit(127);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char *> argv;
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = bench::Seconds(t0, bench::Clock::now());
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void BM_StartUp(benchmark::State &state) {
    const fs::path bin = BinaryDir();
    const fs::path dir = fs::temp_directory_path() / ("zarvik-bench-startup-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::vector<std::string> host = {(bin / "zarvik-host").string(), "--screenshot", (dir / "panel.png").string(),
                                           "--after-ms", "0"};
    const std::vector<std::string> bare = {(bin / "startup_bare_window").string(), (dir / "bare.png").string()};
    double hostPeak = 0, barePeak = 0;
    bool ok = true;
    // The host runs where it is installed, beside the panel's companion library.
    auto panel = [&] {
        const Run r = Spawn(host, bin);
        ok = ok && r.ok;
        hostPeak = std::max(hostPeak, r.peakMiB);
    };
    auto window = [&] {
        const Run r = Spawn(bare, dir);
        ok = ok && r.ok;
        barePeak = std::max(barePeak, r.peakMiB);
    };
    const bench::Turns turns = bench::RunInTurns(state, panel, window);
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!ok) return state.SkipWithError("a program did not start or end as it should");
    state.counters["panel_peak_MiB"] = hostPeak;
    state.counters["bare_peak_MiB"] = barePeak;
    bench::Report("startup.panel_vs_bare_qt_window", turns.Ratio(), 2.5);
}
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace

int main(int argc, char **argv) { return bench::Main(argc, argv); }
