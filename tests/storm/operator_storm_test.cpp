// The seeded operator storm: the shown panel over the simulated module takes a stream of ten
// thousand operator actions per seed (clicks, typed values in and out of range and malformed,
// keys, drags, wheel turns, menu choices, drop-down entries, table cells and tree items, windows
// resized and closed, signal files opened, saved, spoilt and deleted), with repeat mode running
// and stopped. Each seed runs in a process of its own; a failing seed is shrunk to the shortest
// list of actions that still fails, which is printed for the table of sequences below.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QThreadPool>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/ui/ui.h"
#include "tests/storm/operator_storm.h"
#include "tests/support/widget_events.h"
#include "tests/support/window_session.h"

extern char **environ;

namespace fs = std::filesystem;
using storm::Action;

namespace {

constexpr const char *kReplayVariable = "ZARVIK_STORM_REPLAY";
constexpr const char *kProgressVariable = "ZARVIK_STORM_PROGRESS";

// Actions per seed: ten thousand in CI's sanitizer run (ZARVIK_STORM_ACTIONS), a short stream in
// the everyday suite.
size_t ActionCount() {
    const char *v = std::getenv("ZARVIK_STORM_ACTIONS");
    return v && std::atol(v) > 0 ? size_t(std::atol(v)) : 300;
}

std::string Slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool BusyCleared(const SessionRecord *r) {
    return r->RunningFlag.load() == 0 && r->RunLoopActive.load() == 0 && r->Progress.ThreadId.load() == 0 &&
           r->TestRunActive == 0;
}

std::vector<std::string> ShownWindowTitles() {
    std::vector<std::string> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible()) out.push_back(w->windowTitle().toStdString() + " (" + w->metaObject()->className() + ")");
    return out;
}

// Plays a list of actions on the panel opened as the host opens it, reopening it when an action
// ended it, and checks after each action that no popup escaped the hook, at the end of each
// session that the busy state is cleared, and after each close that no window is left shown and
// the working directory is gone. The index of the action about to run goes to the progress file
// when one is named, so that a crash tells where it happened.
class StormPanel : public test_support::WindowSession {
protected:
    void Play(const std::vector<Action> &actions) {
        storm::Hand hand(dir / "files");
        answer = [&hand](const UiPopup &p) { return hand.Answer(p); };
        FILE *progress = nullptr;
        if (const char *path = std::getenv(kProgressVariable)) progress = std::fopen(path, "w");
        size_t next = 0;
        bool prepared = false;
        int sessions = 0;
        size_t whileRunning = 0;
        for (int session = 0; next < actions.size() && session < 1000; ++session) {
            ++sessions;
            std::string workingDirectory;
            ASSERT_TRUE(Run([&](SessionRecord *r) {
                workingDirectory = r->WorkingDirectory;
                // named for the seed's process, which removes it when this one ends badly
                if (progress) {
                    std::fprintf(progress, "%s\n", workingDirectory.c_str());
                    std::fflush(progress);
                }
                if (!prepared) hand.PrepareFiles(r);
                prepared = true;
                bool done = false;
                std::chrono::steady_clock::time_point deadline{};
                std::function<void()> step = [&] {
                    if (r->QuitRequested.load()) {
                        done = true;
                        return;
                    }
                    if (next >= actions.size()) {
                        // The operator stops whatever still runs with the stop of the main
                        // toolbar, and waits for it here, inside whichever loop is running.
                        if (deadline == std::chrono::steady_clock::time_point{})
                            deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                        if (BusyCleared(r) || std::chrono::steady_clock::now() > deadline) {
                            done = true;
                            return;
                        }
                        if (r->RunningFlag.load()) test_support::ClickToolbarItem(r->MainItems[kMainItemStop]);
                        PostDeferredCall(step);
                        return;
                    }
                    const size_t index = next++;
                    if (progress) {
                        std::fprintf(progress, "%zu\n", index);
                        std::fflush(progress);
                    }
                    // The next action is posted first, so that it also runs inside the loops this
                    // one may start (a run in repeat mode, a self-test, a calibration).
                    PostDeferredCall(step);
                    whileRunning += r->RunningFlag.load() != 0;
                    hand.Perform(r, actions[index]);
                    for (QWidget *w : QApplication::topLevelWidgets())
                        if (w->isVisible() && (w->inherits("QMenu") || w->inherits("QDialog"))) {
                            ADD_FAILURE() << "action " << index
                                          << " left a popup the hook did not answer: " << w->metaObject()->className();
                            w->close();
                        }
                };
                PostDeferredCall(step);
                while (!done) ProcessSystemEvents();
                if (r->QuitRequested.load()) return;
                // Whatever loop the last actions left running has ended.
                const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!BusyCleared(r) && std::chrono::steady_clock::now() < settled) ProcessSystemEvents();
                ProcessSystemEvents();
                EXPECT_TRUE(BusyCleared(r))
                    << "running " << r->RunningFlag.load() << ", run loop " << r->RunLoopActive.load()
                    << ", progress thread " << r->Progress.ThreadId.load() << ", self-test " << r->TestRunActive;
            }));
            ProcessSystemEvents();
            EXPECT_EQ(ShownWindowTitles(), std::vector<std::string>{}) << "after session " << session;
            EXPECT_FALSE(!workingDirectory.empty() && fs::exists(workingDirectory)) << workingDirectory;
        }
        if (progress) std::fclose(progress);
        // The toolkit's own pool of threads (it scales pictures with them) is emptied, as at the
        // end of a program, so that the leak check at exit finds only the threads of the test.
        QThreadPool::globalInstance()->waitForDone();
        std::printf("%zu actions (%zu of them while the panel ran) in %d panel sessions, %zu popups answered\n", next,
                    whileRunning, sessions, hand.Answered());
        EXPECT_EQ(hand.Answered(), PopupHistory().size());
        SetPopupHook(nullptr);
    }
};

// The replay of a list of actions named by ZARVIK_STORM_REPLAY: what a seed's process runs.
class StormReplay : public StormPanel {};

TEST_F(StormReplay, DISABLED_FromFile) {
    const char *path = std::getenv(kReplayVariable);
    ASSERT_NE(path, nullptr);
    const std::vector<Action> actions = storm::Parse(Slurp(path));
    ASSERT_FALSE(actions.empty());
    Play(actions);
}

// Runs the actions in a process of its own (this test program, replaying them); true when that
// process ended well. *reached: the index of the last action it began.
bool RunsClean(const std::vector<Action> &actions, const fs::path &scratch, bool quiet, long *reached = nullptr) {
    const fs::path list = scratch / "actions.txt", progress = scratch / "progress.txt";
    std::ofstream(list) << storm::Format(actions);
    fs::remove(progress);
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "ZARVIK_STORM_", 13) != 0) env.emplace_back(*e);
    env.push_back(std::string(kReplayVariable) + "=" + list.string());
    env.push_back(std::string(kProgressVariable) + "=" + progress.string());
    std::vector<char *> envp;
    for (std::string &s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string(),
                filter = "--gtest_filter=StormReplay.DISABLED_FromFile", also = "--gtest_also_run_disabled_tests";
    char *argv[] = {self.data(), filter.data(), also.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (quiet) {
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &files, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return false;
    // A panel that hangs fails too: the replay is given half a minute and 12 ms an action (about
    // twice what it takes under the sanitizers), then ended.
    const auto limit =
        std::chrono::steady_clock::now() + std::chrono::seconds(30) + std::chrono::milliseconds(12) * actions.size();
    int status = 0;
    bool hung = false;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            hung = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(20000);
    }
    if (hung && !quiet) std::printf("the replay hung and was ended\n");
    // The folder of a replay that crashed.
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("zarvik_window_" + std::to_string(pid)), ec);
    // The progress holds the index of each action begun and the working directory of each panel
    // opened; a replay that ended badly leaves its working directories behind.
    std::istringstream lines(Slurp(progress));
    long last = -1;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] == '/') fs::remove_all(line, ec);
        else if (!line.empty()) last = std::atol(line.c_str());
    }
    if (reached) *reached = last;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class OperatorStorm : public ::testing::TestWithParam<uint64_t> {};

TEST_P(OperatorStorm, ThePanelSurvivesTheSeedsActionsAndReleasesEverything) {
    const uint64_t seed = GetParam();
    const fs::path scratch = fs::temp_directory_path() / ("zarvik_storm_" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    std::vector<Action> actions = storm::Generate(seed, ActionCount());
    long reached = -1;
    const bool clean = RunsClean(actions, scratch, false, &reached);
    if (!clean) {
        // Everything after the action that was running when it failed is dropped first, then the
        // rest is shrunk by halves, quarters and so on while it still fails.
        if (reached >= 0 && size_t(reached) + 1 < actions.size()) {
            std::vector<Action> prefix(actions.begin(), actions.begin() + reached + 1);
            if (!RunsClean(prefix, scratch, true)) actions = prefix;
        }
        // The shrinking has twenty minutes; what it reached by then is printed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(20);
        const std::vector<Action> shortest = storm::Shrink(
            actions,
            [&](const std::vector<Action> &a) {
                return std::chrono::steady_clock::now() < deadline && !RunsClean(a, scratch, true);
            },
            200);
        // A failure that depends on timing may not come back on the shrunk list: it is tried once
        // more, and the whole list is kept for a replay by hand (ZARVIK_STORM_REPLAY names it).
        const fs::path kept = fs::temp_directory_path() / ("zarvik_storm_seed_" + std::to_string(seed) + ".txt");
        std::ofstream(kept) << storm::Format(storm::Generate(seed, ActionCount()));
        const bool repeats = !RunsClean(shortest, scratch, true);
        ADD_FAILURE() << "seed " << seed << " fails (its actions are in " << kept.string()
                      << "); the shortest list of actions that still fails (" << shortest.size() << " of them"
                      << (repeats ? "" : ", though it passed when tried once more")
                      << "), for the table of sequences:\n"
                      << storm::FormatAsCode(shortest);
    }
    fs::remove_all(scratch);
}

INSTANTIATE_TEST_SUITE_P(Seeds, OperatorStorm, ::testing::Values(0x5EED0001ull, 20270102ull, 0xC0FFEE23ull));

// ---- Sequences a storm once found failing ----

struct Sequence {
    const char *name;
    std::vector<Action> actions;
};

void PrintTo(const Sequence &s, std::ostream *os) { *os << s.name << " (" << s.actions.size() << " actions)"; }

class StormSequences : public StormPanel, public ::testing::WithParamInterface<Sequence> {};

TEST_P(StormSequences, PlaysThroughAndReleasesEverything) { Play(GetParam().actions); }

const Sequence kSequences[] = {
    // A press beside a table's cells (its header, its scroll bar) asked the table for the cell
    // under a point mapped from a widget outside the cells' viewport, and crashed.
    {"PressBesideTheCellsOfATable",
     {
         {storm::kWindow, 3974824989u, 0xf4a2bce995fa40b1ull},
         {storm::kMenu, 870767662u, 0xc1ca79cb1dfb4db5ull},
         {storm::kClick, 4063673858u, 0x626e254ff2992257ull},
         {storm::kDrag, 3241309547u, 0x70a9990fa2646023ull},
     }},
    // A window made small enough to leave a graph a plot area of a few pixels, then a configuration
    // opened: the graph's grid was drawn one pixel past its image.
    {"GraphOfAFewPixelsRepainted",
     {
         {storm::kWindow, 2176432128u, 0xa38cfcf25563a9dbull},
         {storm::kDoubleClick, 3437950759u, 0x75d4dc269197bb8aull},
         {storm::kTableCell, 3280178036u, 0x315a4cb7ce6e2b45ull},
         {storm::kDrag, 3428583914u, 0x618978509a447824ull},
         {storm::kMenu, 3236246225u, 0xf31e6e680a42881aull},
         {storm::kClick, 3500089838u, 0x4ac9b1b8613be278ull},
     }},
    // A key on a graph's scroll bar whose callback redraws while the continuous scroll runs, and
    // a layout that discards and makes the bars anew meanwhile: the toolkit deleted the bar in the
    // redraw's event pass, and the slider went on with its key in freed memory.
    {"ScrollBarDiscardedInItsOwnCallback",
     {
         {storm::kType, 4179785441u, 0x9590160569dd9ddeull},
         {storm::kWindow, 2119725016u, 0x3c5407e5823e9265ull},
         {storm::kDrag, 559923790u, 0xd6ef0d49da73e0a3ull},
         {storm::kClick, 1459040052u, 0x73850d943180ecbdull},
         {storm::kTreeItem, 559791838u, 0x5bc3565c946ee3afull},
         {storm::kMenu, 2853266469u, 0x1f7ea2cc7a384ed0ull},
         {storm::kRunStop, 3343177706u, 0xf31b810ab37fffa0ull},
         {storm::kDrag, 2609676267u, 0x62abc6571fe10a7aull},
         {storm::kRing, 508844339u, 0x610455dcf862d465ull},
         {storm::kType, 3425121070u, 0xd89221339a6c9917ull},
         {storm::kTreeItem, 3251578662u, 0x67ae8916c91c2e67ull},
         {storm::kMenu, 2454211864u, 0x48e81e634decec93ull},
         {storm::kType, 2415552293u, 0x2cddff182637ca93ull},
         {storm::kWheel, 499245897u, 0xde9dac01cde94f6cull},
         {storm::kWheel, 2058183741u, 0x67030570cf1781c1ull},
         {storm::kDrag, 2778132446u, 0xf51cdfb1cd2777fcull},
         {storm::kMenu, 1825217495u, 0x32b2997586ebed85ull},
         {storm::kClick, 3561811890u, 0xbb2e6bac87816908ull},
         {storm::kFiles, 3892484336u, 0xd73491b0007c0a8ull},
         {storm::kType, 2260724523u, 0xd2476f948e08944dull},
         {storm::kMenu, 1911372583u, 0xd2e94b42d26cd47eull},
         {storm::kWindow, 1245222546u, 0x21c2f50412415b27ull},
         {storm::kDrag, 2670776600u, 0x7650e46fa953eb27ull},
         {storm::kRing, 1220922990u, 0x37f4c854ea46c694ull},
         {storm::kClick, 1470863235u, 0xa365989d9dd3b513ull},
         {storm::kDoubleClick, 2257403148u, 0x9d09258409ff86f8ull},
         {storm::kMenu, 3492025927u, 0x56bd0dcce9b01551ull},
         {storm::kClick, 3354776355u, 0x86922d24983198efull},
         {storm::kWindow, 2561450344u, 0x244b07b33d3a34a2ull},
         {storm::kType, 901133640u, 0xf9c38b8408b58592ull},
         {storm::kWindow, 3917039377u, 0x47391df1e1b08618ull},
         {storm::kKeys, 3450463031u, 0x947b6df8c4c9fc7full},
         {storm::kWindow, 2855265974u, 0xb972541bf70a3210ull},
         {storm::kDrag, 251972667u, 0xf8f2014e03d266e2ull},
         {storm::kRing, 687992354u, 0xab0996cc22cd309eull},
         {storm::kClick, 3088871706u, 0xf96a1080193950b9ull},
         {storm::kClick, 1212878626u, 0xca04f8914fe16a92ull},
         {storm::kKeys, 3152171759u, 0x87fddfc6f1115f5eull},
         {storm::kType, 2665875180u, 0xba0b469a73e1db0aull},
         {storm::kWheel, 1405414754u, 0x4ad66b95c309575eull},
         {storm::kType, 1321607499u, 0x70dad61f30ec7a96ull},
         {storm::kType, 1791219506u, 0x31dad32b30c51474ull},
         {storm::kRing, 1278959231u, 0x614abdb49eea7609ull},
         {storm::kRing, 31857483u, 0x522b9ca323d7a2d5ull},
         {storm::kClick, 1946130422u, 0x870167cd30ac229bull},
         {storm::kFiles, 3744086983u, 0x2ef5473e7db2b527ull},
         {storm::kDrag, 3608861715u, 0x32be86f00cd70a16ull},
         {storm::kClick, 296630802u, 0xb9998dbd291e5067ull},
         {storm::kMenu, 1935767189u, 0x8370ef2b00481eefull},
         {storm::kWheel, 710151540u, 0x36a8b8b2c116cd94ull},
         {storm::kType, 915754318u, 0xee5c93750cbf8218ull},
         {storm::kDoubleClick, 2235610556u, 0x633407263198b9faull},
         {storm::kClick, 1350667570u, 0x2c65a0bcd6dc1214ull},
         {storm::kType, 1718550125u, 0x7679771572f742b8ull},
         {storm::kTableCell, 2021118995u, 0x45ce78e2e23991d1ull},
         {storm::kMenu, 4024451869u, 0x6dc210a477eebce6ull},
         {storm::kFiles, 358189475u, 0x34932ec6b19ea62ull},
         {storm::kType, 1291214168u, 0xa1b0970db992cbull},
         {storm::kWheel, 323373694u, 0xa9b9d217d3911546ull},
         {storm::kClick, 513120016u, 0x733bb9bc684e5433ull},
         {storm::kRing, 746874484u, 0xd72372c4f07e0968ull},
         {storm::kType, 4176241165u, 0x9fb3cd989429333ull},
         {storm::kClick, 1082008493u, 0xf3d3580055e3d11bull},
         {storm::kKeys, 1620272998u, 0xb14429a7b243a1c8ull},
         {storm::kClick, 1897384069u, 0x99f3a968de670a8eull},
         {storm::kClick, 765982639u, 0x7a697ddb519a6247ull},
     }},
};

INSTANTIATE_TEST_SUITE_P(Found, StormSequences, ::testing::ValuesIn(kSequences),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
