#include "platform/clock/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

using SteadyClock = std::chrono::steady_clock;

struct ClockState {
    std::atomic<bool> virtualOn{false};
    std::mutex lock;
    double virtualNow = 0.0;  // seconds since the origin, while virtual
    // The date and time when the virtual clock was switched on, and its reading then: while it is
    // on, the date and time move only as it does, so they stand still between advances.
    std::chrono::system_clock::time_point wallAtOn;
    double virtualAtOn = 0.0;
    SteadyClock::time_point origin = SteadyClock::now();
};

ClockState &State() {
    // Built on the first call, which also fixes the origin that elapsed seconds count from.
    static ClockState state;
    return state;
}

double RealSeconds() { return std::chrono::duration<double>(SteadyClock::now() - State().origin).count(); }

}  // namespace

double Timer() {
    ClockState &s = State();
    if (s.virtualOn.load()) {
        std::lock_guard<std::mutex> g(s.lock);
        return s.virtualNow;
    }
    return RealSeconds();
}

void ClockAdvance(double seconds) {
    ClockState &s = State();
    if (seconds <= 0) return;
    std::lock_guard<std::mutex> g(s.lock);
    s.virtualNow += seconds;
}

void Delay(double seconds) {
    // Written as a negation so that NaN returns here too.
    if (!(seconds > 0)) return;
    if (State().virtualOn.load()) {
        ClockAdvance(seconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void SleepMs(unsigned milliseconds) { Delay(milliseconds / 1000.0); }

void ClockUseVirtual(bool on) {
    ClockState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (on && !s.virtualOn.load()) {
        s.virtualNow = s.virtualAtOn = RealSeconds();
        s.wallAtOn = std::chrono::system_clock::now();
    }
    s.virtualOn.store(on);
}

bool ClockIsVirtual() { return State().virtualOn.load(); }

namespace {

std::chrono::system_clock::time_point WallNow() {
    ClockState &s = State();
    if (!s.virtualOn.load()) return std::chrono::system_clock::now();
    std::lock_guard<std::mutex> g(s.lock);
    return s.wallAtOn + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                            std::chrono::duration<double>(s.virtualNow - s.virtualAtOn));
}

}  // namespace

ClockDateTime CurrentDateTime() {
    auto now = WallNow();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    double frac = std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(t)).count();
    return ClockDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec + frac};
}

double CurrentDateTimeNumber() {
    // Seconds from 1900-01-01 to 1970-01-01: 70 years with 17 leap days.
    constexpr double kEpochOffset = 2208988800.0;
    auto now = WallNow();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    double unixSeconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    // The zone offset makes this local time: one hour east of UTC adds 3600.
    return unixSeconds + static_cast<double>(tm.tm_gmtoff) + kEpochOffset;
}
