// Recording fake of the module and carrier drivers (one translation unit, so that a test that
// uses the control calls gets every driver call of the fake with them).
#include "sim/fake.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

#include "drivers/pelkor_32.h"
#include "drivers/tolvar_32.h"

namespace fake {
namespace {

// Records driver calls and answers them from values a test has prepared. A driver function builds
// a record, which takes the call's status; outputs are then filled, in many calls only if that
// status is not negative, and finishing the record logs the call and runs the hooks bound to that
// use. One shared state object holds everything the control functions set and read. Queued values
// go out in order and the last one repeats, while queued statuses run out and give way to the
// default. Resetting replaces the whole state, so pointers into its buffers become stale.
struct State {
    std::vector<Call> calls;
    std::map<std::string, std::deque<int32_t>> statuses;
    std::map<std::string, int32_t> defaults;
    std::map<std::string, std::deque<double>> values;
    std::map<std::string, double> last;
    std::map<std::string, std::string> texts;
    std::map<std::string, int> counts;
    std::multimap<std::string, std::pair<int, std::function<void()>>> hooks;
    std::function<double(int, uint32_t)> samples;
    std::vector<uint8_t> image = std::vector<uint8_t>(TOLVAR_CALIBRATION_IMAGE_SIZE, 0);
    std::vector<uint8_t> memory = std::vector<uint8_t>(TOLVAR_CALIBRATION_IMAGE_SIZE, 0);
    int32_t imageResult = 0;
    uint32_t nextSession = 0x100;
};

State &S() {
    static State s;
    return s;
}

std::string Num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.10g", v);
    return b;
}
std::string Hex(int32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", (unsigned)v);
    return b;
}
template <class T>
std::string P(const T *p) {
    return p ? "*=" + Num((double)*p) : "null";
}
std::string Tag(const void *p, const char *what) { return p ? what : "null"; }
std::string Tag(tolvar_ProgressCallback p, const char *what) { return p ? what : "null"; }
std::string Text(const char *s) { return s ? "\"" + std::string(s) + "\"" : "null"; }

// Takes the next queued value for name/out, or repeats the last one taken when the queue is empty:
// with 1 and 2 queued, four calls see 1, 2, 2, 2. If nothing has been queued it returns false and
// leaves v as it was, which ValueOr relies on for its fallback.
bool Value(const std::string &name, const std::string &out, double &v) {
    State &s = S();
    std::string key = name + "/" + out;
    auto q = s.values.find(key);
    if (q != s.values.end() && !q->second.empty()) {
        v = q->second.front();
        q->second.pop_front();
        s.last[key] = v;
        return true;
    }
    auto l = s.last.find(key);
    if (l == s.last.end()) return false;
    v = l->second;
    return true;
}
double ValueOr(const std::string &name, const std::string &out, double fallback) {
    double v = fallback;
    Value(name, out, v);
    return v;
}
// Unlike a queued value, a text is not consumed: it answers until it is replaced or the state is
// reset.
bool GetText(const std::string &name, const std::string &out, std::string &t) {
    auto it = S().texts.find(name + "/" + out);
    if (it == S().texts.end()) return false;
    t = it->second;
    return true;
}

// One call being made: logged when Done() runs, with the hook after it.
struct Rec {
    Call c;
    Rec(const char *name, std::vector<std::string> args) {
        c.name = name;
        c.args = std::move(args);
        State &s = S();
        auto q = s.statuses.find(c.name);
        if (q != s.statuses.end() && !q->second.empty()) {
            c.status = q->second.front();
            q->second.pop_front();
        } else {
            auto d = s.defaults.find(c.name);
            c.status = d == s.defaults.end() ? 0 : d->second;
        }
    }
    bool Ok() const { return c.status >= 0; }
    template <class T>
    void Out(const char *out, T *p, double v) {
        if (!p) return;
        *p = (T)v;
        c.out.push_back(std::string(out) + "=" + Num((double)*p));
    }
    void OutText(const char *out, char *dst, const std::string &t) {
        if (!dst) return;
        std::snprintf(dst, 256, "%s", t.c_str());
        c.out.push_back(std::string(out) + "=\"" + dst + "\"");
    }
    int32_t Done() {
        State &s = S();
        s.calls.push_back(c);
        int n = ++s.counts[c.name];
        auto range = s.hooks.equal_range(c.name);
        std::vector<std::function<void()>> run;
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.first == n) run.push_back(it->second.second);
        for (auto &h : run) h();
        return c.status;
    }
};

// Runs the hooks of the next progress callback of a call.
void Progress(const std::string &name) {
    State &s = S();
    const std::string key = name + ":progress";
    const int n = ++s.counts[key];
    auto range = s.hooks.equal_range(key);
    std::vector<std::function<void()>> run;
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.first == n) run.push_back(it->second.second);
    for (auto &h : run) h();
}

std::string U(uint32_t v) { return Num(v); }
std::string I(int v) { return Num(v); }

}  // namespace

// A call with one output reads like: tolvar_ready_Q(256, out) -> state=1 = 0. A status other than
// 0 is shown in hexadecimal.
std::string Call::Text() const {
    std::string t = name + "(";
    for (size_t i = 0; i < args.size(); ++i) t += (i ? ", " : "") + args[i];
    t += ")";
    if (!out.empty()) {
        t += " ->";
        for (const std::string &o : out) t += " " + o;
    }
    return t + " = " + (status == 0 ? std::string("0") : Hex(status));
}

// Also restarts the use counts and session numbers, and drops hooks, queues and the waveform.
void Reset() { S() = State(); }
const std::vector<Call> &Calls() { return S().calls; }
std::vector<std::string> Names() {
    std::vector<std::string> n;
    for (const Call &c : S().calls) n.push_back(c.name);
    return n;
}
std::string Log() {
    std::string t;
    for (const Call &c : S().calls) t += c.Text() + "\n";
    return t;
}
std::vector<Call> CallsOf(const std::string &name) {
    std::vector<Call> v;
    for (const Call &c : S().calls)
        if (c.name == name) v.push_back(c);
    return v;
}
void QueueStatus(const std::string &name, std::vector<int32_t> statuses) {
    auto &q = S().statuses[name];
    q.insert(q.end(), statuses.begin(), statuses.end());
}
void SetDefaultStatus(const std::string &name, int32_t status) { S().defaults[name] = status; }
// The key is the one Value looks up, so output has to match the name used in the driver function,
// for example interval for tolvar_configTime.
void QueueValue(const std::string &name, const std::string &output, std::vector<double> values) {
    auto &q = S().values[name + "/" + output];
    q.insert(q.end(), values.begin(), values.end());
}
void SetText(const std::string &name, const std::string &output, const std::string &text) {
    S().texts[name + "/" + output] = text;
}
// The function receives the input number and the sample index, counted from 0; without one the
// waveform is zeros.
void SetWaveform(std::function<double(int, uint32_t)> samples) { S().samples = std::move(samples); }
// The bytes can be changed in place. Resizing alters the size that tolvar_dataRPZU_Q reports by
// default and can move the data its pointer refers to.
std::vector<uint8_t> &Image() { return S().image; }
void SetImageResult(int32_t result) { S().imageResult = result; }
std::vector<uint8_t> &Memory() { return S().memory; }
// nth counts calls of that name from 1 since the last reset, not since the hook was added, so a
// hook for a use already passed does not fire. Several hooks may share one use.
void Hook(const std::string &name, int nth, std::function<void()> hook) {
    S().hooks.emplace(name, std::make_pair(nth, std::move(hook)));
}

}  // namespace fake

using fake::I;
using fake::Num;
using fake::P;
using fake::Progress;
using fake::Rec;
using fake::Tag;
using fake::U;

namespace {
int32_t Simple(const char *name, uint32_t vi) {
    Rec r(name, {U(vi)});
    return r.Done();
}
int32_t Simple(const char *name, uint32_t vi, int v) {
    Rec r(name, {U(vi), I(v)});
    return r.Done();
}
// Without a prepared text the caller's buffer is left untouched.
void TestText(Rec &r, const char *name, char *message) {
    std::string t;
    if (fake::GetText(name, "message", t)) r.OutText("message", message, t);
}
}  // namespace

extern "C" {

TOLVAR_EXPORT int32_t tolvar_init(const char *resourceName, int16_t idQuery, int16_t reset, uint32_t *vi) {
    Rec r("tolvar_init", {fake::Text(resourceName), I(idQuery), I(reset), Tag(vi, "out")});
    // Modules and carriers draw from one counter starting at 0x100, so default handles differ and
    // the first prints as 256. The counter advances even when a queued handle is used, because the
    // fallback argument is evaluated first.
    if (r.Ok()) r.Out("vi", vi, fake::ValueOr("tolvar_init", "vi", fake::S().nextSession++));
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_connect(uint32_t vi, uint32_t carrier, int16_t module, int16_t idQuery, int16_t reset) {
    Rec r("tolvar_connect", {U(vi), U(carrier), I(module), I(idQuery), I(reset)});
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_close(uint32_t vi) { return Simple("tolvar_close", vi); }
TOLVAR_EXPORT int32_t tolvar_reset(uint32_t vi) { return Simple("tolvar_reset", vi); }
TOLVAR_EXPORT int32_t tolvar_error_message(uint32_t vi, int32_t status, char message[256]) {
    Rec r("tolvar_error_message", {U(vi), fake::Hex(status), Tag(message, "text")});
    std::string t;
    if (!fake::GetText("tolvar_error_message", "message", t)) t = "fake error " + fake::Hex(status);
    if (r.Ok()) r.OutText("message", message, t);
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_revision_query(uint32_t vi, char driverRevision[256], char moduleRevision[256]) {
    Rec r("tolvar_revision_query", {U(vi), Tag(driverRevision, "text"), Tag(moduleRevision, "text")});
    std::string d = "fake driver", m = "fake module";
    fake::GetText("tolvar_revision_query", "driver", d);
    fake::GetText("tolvar_revision_query", "module", m);
    if (r.Ok()) {
        r.OutText("driver", driverRevision, d);
        r.OutText("module", moduleRevision, m);
    }
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_config(uint32_t vi) { return Simple("tolvar_config", vi); }
TOLVAR_EXPORT int32_t tolvar_configInput(uint32_t vi, int16_t input, int16_t on, int16_t coupling, int16_t impedance,
                                         int16_t bandwidth, double *range, double *offset) {
    Rec r("tolvar_configInput", {U(vi), I(input), I(on), I(coupling), I(impedance), I(bandwidth), P(range), P(offset)});
    double v;
    // range and offset are in/out: with nothing queued the caller's own values stay. The null test
    // comes before Value so that a queued value is not used up when there is nowhere to put it.
    if (r.Ok() && range && fake::Value("tolvar_configInput", "range", v)) r.Out("range", range, v);
    if (r.Ok() && offset && fake::Value("tolvar_configInput", "offset", v)) r.Out("offset", offset, v);
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_configInput_Q(uint32_t vi, int16_t input, int16_t *on, int16_t *coupling,
                                           int16_t *impedance, int16_t *bandwidth, double *range, double *offset) {
    Rec r("tolvar_configInput_Q", {U(vi), I(input), Tag(on, "out"), Tag(coupling, "out"), Tag(impedance, "out"),
                                   Tag(bandwidth, "out"), Tag(range, "out"), Tag(offset, "out")});
    if (r.Ok()) {
        const char *n = "tolvar_configInput_Q";
        r.Out("on", on, fake::ValueOr(n, "on", 1));
        r.Out("coupling", coupling, fake::ValueOr(n, "coupling", 0));
        r.Out("impedance", impedance, fake::ValueOr(n, "impedance", 0));
        r.Out("bandwidth", bandwidth, fake::ValueOr(n, "bandwidth", 0));
        r.Out("range", range, fake::ValueOr(n, "range", 5.0));
        r.Out("offset", offset, fake::ValueOr(n, "offset", 0.0));
    }
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_configFncDidgit(uint32_t vi, int16_t input, double cutoffHz) {
    Rec r("tolvar_configFncDidgit", {U(vi), I(input), Num(cutoffHz)});
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_configMode(uint32_t vi, int16_t mode) { return Simple("tolvar_configMode", vi, mode); }
TOLVAR_EXPORT int32_t tolvar_configBaseFreq(uint32_t vi, int16_t mode) {
    return Simple("tolvar_configBaseFreq", vi, mode);
}
TOLVAR_EXPORT int32_t tolvar_configInputEx(uint32_t vi, int16_t impedance) {
    return Simple("tolvar_configInputEx", vi, impedance);
}
TOLVAR_EXPORT int32_t tolvar_configTime(uint32_t vi, double *interval, double *window, double *triggerTime) {
    Rec r("tolvar_configTime", {U(vi), P(interval), P(window), P(triggerTime)});
    double v;
    const char *n = "tolvar_configTime";
    // The three times are replaced independently: queueing interval alone leaves window and
    // triggerTime as passed.
    if (r.Ok() && interval && fake::Value(n, "interval", v)) r.Out("interval", interval, v);
    if (r.Ok() && window && fake::Value(n, "window", v)) r.Out("window", window, v);
    if (r.Ok() && triggerTime && fake::Value(n, "triggerTime", v)) r.Out("triggerTime", triggerTime, v);
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_configEvents(uint32_t vi, int16_t source, int16_t event, int16_t slope, int16_t reserved1,
                                          int16_t reserved2, double *parameter, double *level) {
    Rec r("tolvar_configEvents",
          {U(vi), I(source), I(event), I(slope), I(reserved1), I(reserved2), P(parameter), P(level)});
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_configTrigger(uint32_t vi, int16_t externalStart, int16_t master) {
    Rec r("tolvar_configTrigger", {U(vi), I(externalStart), I(master)});
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_ready_Q(uint32_t vi, uint16_t *state) {
    Rec r("tolvar_ready_Q", {U(vi), Tag(state, "out")});
    // Answers 1 unless values are queued; queueing 0, 0, 1 gives two polls of 0 and then 1 from
    // there on.
    if (r.Ok()) r.Out("state", state, fake::ValueOr("tolvar_ready_Q", "state", 1));
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_statL_Q(uint32_t vi, uint32_t *state) {
    Rec r("tolvar_statL_Q", {U(vi), Tag(state, "out")});
    if (r.Ok()) r.Out("state", state, fake::ValueOr("tolvar_statL_Q", "state", 0));
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_stop(uint32_t vi) { return Simple("tolvar_stop", vi); }
TOLVAR_EXPORT int32_t tolvar_trigger(uint32_t vi) { return Simple("tolvar_trigger", vi); }
TOLVAR_EXPORT int32_t tolvar_trigger_auto(uint32_t vi) { return Simple("tolvar_trigger_auto", vi); }

TOLVAR_EXPORT int32_t tolvar_readWaveform(uint32_t vi, int16_t input, int16_t option, int16_t reserved1,
                                          int32_t *points, int16_t mode, int16_t reserved2, double *level, void *target,
                                          FILE *overview, tolvar_ProgressCallback callback, void *userData) {
    Rec r("tolvar_readWaveform", {U(vi), I(input), I(option), I(reserved1), P(points), I(mode), I(reserved2),
                                  Tag(level, "out"), Tag(target, mode == 2 ? "file" : "buffer"), Tag(overview, "file"),
                                  Tag(callback, "callback"), Tag(userData, "user")});
    if (!r.Ok() || !points || !target) return r.Done();
    const char *n = "tolvar_readWaveform";
    int32_t total = *points;
    int32_t count = (int32_t)fake::ValueOr(n, "points", total);
    if (count < 0) count = 0;
    if (count > total) count = total;
    auto &samples = fake::S().samples;
    double sum = 0;
    int32_t done = 0;
    if (mode == 2) {
        FILE *data = static_cast<FILE *>(target);
        double mn = 0, mx = 0;
        for (int32_t i = 0; i < count; ++i) {
            double v = samples ? samples(input, (uint32_t)i) : 0.0;
            std::fwrite(&v, 8, 1, data);
            sum += v;
            if (i % 1024 == 0) mn = mx = v;
            mn = v < mn ? v : mn;
            mx = v > mx ? v : mx;
            ++done;
            if (done % 1024 == 0 || done == count) {
                double ov = ((i / 1024) & 1) ? mx : mn;
                if (overview) std::fwrite(&ov, 8, 1, overview);
                if (callback) Progress("tolvar_readWaveform");
                if (callback && callback(vi, userData, total, done) == TOLVAR_STATUS_CANCEL_READ) {
                    if (r.c.status == 0) r.c.status = TOLVAR_STATUS_CANCEL_READ;
                    break;
                }
            }
        }
    } else {
        double *out = static_cast<double *>(target);
        for (int32_t i = 0; i < count; ++i) {
            out[i] = samples ? samples(input, (uint32_t)i) : 0.0;
            sum += out[i];
        }
        done = count;
    }
    r.Out("points", points, done);
    if (level) r.Out("level", level, fake::ValueOr(n, "level", done ? sum / done : 0.0));
    return r.Done();
}

TOLVAR_EXPORT int32_t tolvar_self_test(uint32_t vi, int16_t *result, char message[256]) {
    Rec r("tolvar_self_test", {U(vi), Tag(result, "out"), Tag(message, "text")});
    r.Out("result", result, fake::ValueOr("tolvar_self_test", "result", 0));
    TestText(r, "tolvar_self_test", message);
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_testOK_off(uint32_t vi, int16_t cable, int16_t *result, char message[256]) {
    Rec r("tolvar_testOK_off", {U(vi), I(cable), Tag(result, "out"), Tag(message, "text")});
    r.Out("result", result, fake::ValueOr("tolvar_testOK_off", "result", 0));
    TestText(r, "tolvar_testOK_off", message);
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_testMemory(uint32_t vi, int16_t pattern, int16_t mode, int16_t input, int16_t reserved,
                                        int32_t points, int16_t *result, char message[256],
                                        tolvar_ProgressCallback callback, void *userData) {
    Rec r("tolvar_testMemory", {U(vi), I(pattern), I(mode), I(input), I(reserved), I(points), Tag(result, "out"),
                                Tag(message, "text"), Tag(callback, "callback"), Tag(userData, "user")});
    if (r.Ok() && callback)
        for (int32_t d = 1024;; d += 1024) {
            int32_t done = d < points ? d : points;
            Progress("tolvar_testMemory");
            if (callback(vi, userData, points, done) == TOLVAR_STATUS_CANCEL_READ) {
                if (r.c.status == 0) r.c.status = TOLVAR_STATUS_CANCEL_READ;
                break;
            }
            if (done >= points) break;
        }
    r.Out("result", result, fake::ValueOr("tolvar_testMemory", "result", 0));
    TestText(r, "tolvar_testMemory", message);
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_testCH(uint32_t vi, int16_t test, int16_t input, int16_t range, int16_t connection,
                                    double window, double interval, char message[256], tolvar_ProgressCallback callback,
                                    void *userData) {
    Rec r("tolvar_testCH", {U(vi), I(test), I(input), I(range), I(connection), Num(window), Num(interval),
                            Tag(message, "text"), Tag(callback, "callback"), Tag(userData, "user")});
    const int calls = (int)fake::ValueOr("tolvar_testCH", "callbacks", 0);
    for (int k = 1; r.Ok() && callback && k <= calls; ++k) {
        Progress("tolvar_testCH");
        if (callback(vi, userData, calls * 1024, k * 1024) == TOLVAR_STATUS_CANCEL_READ) {
            if (r.c.status == 0) r.c.status = TOLVAR_STATUS_CANCEL_READ;
            break;
        }
    }
    TestText(r, "tolvar_testCH", message);
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_setGenerator(uint32_t vi, int16_t connection, int16_t mode, int16_t range, int16_t count,
                                          const double *values, double hz) {
    std::string v = values ? "[" : "null";
    for (int i = 0; values && i < count; ++i) {
        if (i) v += ' ';
        v += Num(values[i]);
    }
    if (values) v += "]";
    Rec r("tolvar_setGenerator", {U(vi), I(connection), I(mode), I(range), I(count), v, Num(hz)});
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_offGenerator(uint32_t vi) { return Simple("tolvar_offGenerator", vi); }
TOLVAR_EXPORT int32_t tolvar_configLevels(uint32_t vi, int16_t input, int16_t which, const double *levels) {
    Rec r("tolvar_configLevels",
          {U(vi), I(input), I(which), levels ? "[" + Num(levels[0]) + " " + Num(levels[1]) + "]" : "null"});
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_configL(uint32_t vi) { return Simple("tolvar_configL", vi); }
TOLVAR_EXPORT int32_t tolvar_configACP(uint32_t vi, int16_t input, int16_t range, int16_t impedance,
                                       const uint16_t *codes) {
    Rec r("tolvar_configACP", {U(vi), I(input), I(range), I(impedance), P(codes)});
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_configClbr20_50(uint32_t vi, int16_t input, double volts) {
    Rec r("tolvar_configClbr20_50", {U(vi), I(input), Num(volts)});
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_dataRPZU_Q(uint32_t vi, void **image, int32_t *size) {
    Rec r("tolvar_dataRPZU_Q", {U(vi), Tag(image, "out"), Tag(size, "out")});
    if (r.Ok()) {
        if (image) {
            *image = fake::S().image.data();
            r.c.out.push_back("image=fake image");
        }
        r.Out("size", size, fake::ValueOr("tolvar_dataRPZU_Q", "size", (double)fake::S().image.size()));
        if (r.c.status == 0) r.c.status = fake::S().imageResult;
    }
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_readDataRPZU(uint32_t vi, void *image, int32_t size) {
    Rec r("tolvar_readDataRPZU", {U(vi), Tag(image, "image"), I(size)});
    auto &m = fake::S().memory;
    if (r.Ok() && image && size > 0) std::memmove(image, m.data(), std::min<size_t>((size_t)size, m.size()));
    return r.Done();
}
TOLVAR_EXPORT int32_t tolvar_writeDataRPZU(uint32_t vi, const void *image, int32_t size) {
    Rec r("tolvar_writeDataRPZU", {U(vi), Tag(image, "image"), I(size)});
    auto &m = fake::S().memory;
    if (r.Ok() && image && size > 0) std::memmove(m.data(), image, std::min<size_t>((size_t)size, m.size()));
    return r.Done();
}

PELKOR_EXPORT int32_t pelkor_init(const char *resourceName, int16_t idQuery, int16_t reset, uint32_t *carrier) {
    Rec r("pelkor_init", {fake::Text(resourceName), I(idQuery), I(reset), Tag(carrier, "out")});
    if (r.Ok()) r.Out("carrier", carrier, fake::ValueOr("pelkor_init", "carrier", fake::S().nextSession++));
    return r.Done();
}
PELKOR_EXPORT int32_t pelkor_close(uint32_t carrier) { return Simple("pelkor_close", carrier); }
PELKOR_EXPORT int32_t pelkor_m_type_q(uint32_t vi, uint16_t position, uint16_t *present, uint16_t *type) {
    Rec r("pelkor_m_type_q", {U(vi), I(position), Tag(present, "out"), Tag(type, "out")});
    if (r.Ok()) {
        // The answer does not depend on position. Queueing 1, 0 for present makes the first query
        // answer 1 and later ones 0, because the last value repeats.
        r.Out("present", present, fake::ValueOr("pelkor_m_type_q", "present", 1));
        r.Out("type", type, fake::ValueOr("pelkor_m_type_q", "type", 45));
    }
    return r.Done();
}
PELKOR_EXPORT int32_t pelkor_m_get_attribute(uint32_t vi, uint32_t attribute, void *value) {
    Rec r("pelkor_m_get_attribute", {U(vi), fake::Hex((int32_t)attribute), Tag(value, "text")});
    std::string t = "fake carrier";
    fake::GetText("pelkor_m_get_attribute", "value", t);
    // The attribute is logged but does not select the answer: value is treated as a 256-byte text
    // buffer whichever attribute is asked for.
    if (r.Ok()) r.OutText("value", static_cast<char *>(value), t);
    return r.Done();
}
PELKOR_EXPORT int32_t pelkor_revision_query(uint32_t vi, char driverRevision[256], char firmwareRevision[256]) {
    Rec r("pelkor_revision_query", {U(vi), Tag(driverRevision, "text"), Tag(firmwareRevision, "text")});
    std::string d = "fake carrier driver", f = "fake firmware";
    // GetText leaves the default in place when no text is set, so either revision can be replaced
    // on its own.
    fake::GetText("pelkor_revision_query", "driver", d);
    fake::GetText("pelkor_revision_query", "firmware", f);
    if (r.Ok()) {
        r.OutText("driver", driverRevision, d);
        r.OutText("firmware", firmwareRevision, f);
    }
    return r.Done();
}
}
