#pragma once
// A routine that lets events run (a scan, a pass, a build) may be entered again from a callback
// meanwhile. It keeps a flag that says it is running, checks it on entry and holds it with one
// ReentryGuard: the flag is set while the guard lives and cleared when it goes, on every path out.
//
//   if (g_running) return;
//   ReentryGuard guard(g_running);

class ReentryGuard {
public:
    explicit ReentryGuard(bool &flag) : flag_(flag) { flag_ = true; }
    ~ReentryGuard() { flag_ = false; }
    ReentryGuard(const ReentryGuard &) = delete;
    ReentryGuard &operator=(const ReentryGuard &) = delete;

private:
    bool &flag_;
};
