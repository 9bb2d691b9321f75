// The simulated module driver: the session space of the bench and the tolvar_* calls.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "drivers/pelkor_32.h"
#include "drivers/tolvar_32.h"
#include "drivers/visa.h"
#include "platform/clock/clock.h"
#include "sim/model.h"
#include "sim/module.h"

namespace sim {
namespace {

struct State {
    BenchSpec bench;
    bool built = false;
    std::map<uint32_t, Session> sessions;
    uint32_t next = 0x00010001;
    std::vector<std::vector<std::unique_ptr<Module>>> modules;  // [carrier][position], null when empty
    std::map<std::string, int> uses;
    std::multimap<std::string, std::pair<int, std::function<void()>>> hooks;
};

// The state is a local static, so it is constructed on first use, whichever call comes first.
State &St() {
    static State s;
    return s;
}

void Build(const BenchSpec &b) {
    State &s = St();
    s.bench = b;
    s.sessions.clear();
    s.uses.clear();
    s.hooks.clear();
    s.modules.clear();
    for (size_t c = 0; c < b.carriers.size(); ++c) {
        s.modules.emplace_back();
        for (int p = 0; p < 4; ++p) {
            const ModuleSpec &ms = b.carriers[c].modules[p];
            s.modules.back().emplace_back(ms.type == 45 ? std::make_unique<Module>(ms, b.seed, (int)c, p) : nullptr);
        }
    }
    s.built = true;
}

// Builds the default bench, or the one in the file that ZARVIK_SIM names. An unset and an empty
// variable count the same.
void BuildFromEnvironment() {
    BenchSpec b = DefaultBench();
    if (const char *path = std::getenv("ZARVIK_SIM"); path && *path) {
        // Loaded into a separate spec, so that a file that fails halfway leaves nothing behind in
        // b.
        BenchSpec loaded = DefaultBench();
        std::string err;
        if (LoadBench(path, loaded, &err)) b = loaded;
        else std::fprintf(stderr, "ZARVIK_SIM: %s; the default bench is used\n", err.c_str());
    }
    Build(b);
}

}  // namespace

// Recursive because locked calls nest: tolvar_dataRPZU_Q takes the lock and then makes a Call,
// which takes it again on the same thread.
std::recursive_mutex &Lock() {
    static std::recursive_mutex m;
    return m;
}

// Builds the bench from the environment on first use, unless SimConfigure came earlier. Callers
// hold Lock(), as the built flag has no protection of its own.
const BenchSpec &Bench() {
    if (!St().built) BuildFromEnvironment();
    return St().bench;
}

uint32_t NewSession(const Session &s) {
    // The bench must be built before the insert: a build that came later would clear the session
    // just added.
    Bench();
    uint32_t id = St().next;
    St().next += 0x10;
    St().sessions[id] = s;
    return id;
}

// Returns null for an unknown or closed id. The pointer leads into a std::map, so opening other
// sessions leaves it valid; closing this one or rebuilding the bench does not.
Session *FindSession(uint32_t id) {
    Bench();
    auto it = St().sessions.find(id);
    return it == St().sessions.end() ? nullptr : &it->second;
}

void CloseSession(uint32_t id) { St().sessions.erase(id); }

int FindCarrier(const std::string &resource) {
    const BenchSpec &b = Bench();
    for (size_t i = 0; i < b.carriers.size(); ++i) {
        const std::string &r = b.carriers[i].resource;
        if (r.size() == resource.size() && std::equal(r.begin(), r.end(), resource.begin(), [](char a, char c) {
                return std::tolower(a) == std::tolower(c);
            }))
            return (int)i;
    }
    return -1;
}

// The carrier index behind a session, or -1 for an unknown id and for the VISA manager and
// find-list sessions, which belong to no carrier.
int CarrierOfSession(uint32_t id) {
    Session *s = FindSession(id);
    if (!s || s->kind == SessionKind::VisaManager || s->kind == SessionKind::VisaFindList) return -1;
    return s->carrier;
}

int32_t InjectedFault(const char *call) {
    State &s = St();
    int n = ++s.uses[call];
    const auto range = s.hooks.equal_range(call);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.first == n) {
            // Taken out before it runs: a hook may configure the bench anew.
            std::function<void()> hook = std::move(it->second.second);
            s.hooks.erase(it);
            hook();
            break;
        }
    for (const FaultSpec &f : s.bench.faults)
        if (f.call == call && f.use == n) {
            int32_t st = f.status;
            // -1 and the statuses with a fixed meaning are never given for a plain failure
            if (st == 0 || st == -1 || st == TOLVAR_STATUS_CANCEL_READ || st == TOLVAR_STATUS_READ_WARNING ||
                st == TOLVAR_STATUS_SELFTEST_NOTE || st == TOLVAR_STATUS_SELFTEST_NOTE_2)
                st = TOLVAR_ERROR_SIMULATED;
            return st;
        }
    return 0;
}

// Takes a position from 0 to 3. Gives null for an index out of bounds as well as for a position
// without a simulated module, so one null test covers both.
Module *ModuleAt(int carrier, int position) {
    State &s = St();
    if (carrier < 0 || carrier >= (int)s.modules.size() || position < 0 || position > 3) return nullptr;
    return s.modules[carrier][position].get();
}

}  // namespace sim

using namespace sim;

// Replaces the bench from code instead of from the environment. As this sets the built flag, the
// environment is not consulted later unless SimConfigureFromEnvironment is called.
void SimConfigure(const BenchSpec &bench) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Build(bench);
}

void SimConfigureFromEnvironment() {
    std::lock_guard<std::recursive_mutex> g(Lock());
    BuildFromEnvironment();
}

// Gives the hidden comparator zero, rounded down to a whole code, or -1 when the position has no
// simulated module. The input must be 0 to 2 and the comparator 0 or 1, the bounds of cmpZero.
int SimHiddenComparatorZero(int carrier, int position, int input, int comparator) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Bench();
    Module *m = ModuleAt(carrier, position);
    return m ? (int)std::floor(m->truth.cmpZero[input][comparator]) : -1;
}

void SimCallHook(const std::string &call, int use, std::function<void()> hook) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Bench();
    St().hooks.insert({call, {use, std::move(hook)}});
}

void SimFailCall(const std::string &call, int use, int32_t status) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Bench();
    St().bench.faults.push_back({call, use, status});
}

int SimCallCount(const std::string &call) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto it = St().uses.find(call);
    return it == St().uses.end() ? 0 : it->second;
}

bool SimRenderArmedRecord(int carrier, int position, int input, uint64_t n, uint32_t chunk,
                          const std::function<void(uint64_t, const double *, uint32_t)> &each) {
    std::unique_ptr<Renderer> gen;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Bench();
        Module *m = ModuleAt(carrier, position);
        if (!m || input < 0 || input > 1 || chunk == 0) return false;
        // the renderer keeps a copy of the record, so the module may go on after this
        gen = std::make_unique<Renderer>(*m, input, false);
    }
    std::vector<double> samples(chunk);
    for (uint64_t at = 0; at < n; at += chunk) {
        const uint32_t k = (uint32_t)std::min<uint64_t>(chunk, n - at);
        gen->Render(at, k, samples.data());
        each(at, samples.data(), k);
    }
    return true;
}

double SimSourceOutput(int carrier, int position, int source) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Bench();
    Module *m = ModuleAt(carrier, position);
    if (!m || !m->gen.on || m->gen.mode != source || m->gen.wave.kind != Wave::Const)
        return std::numeric_limits<double>::quiet_NaN();
    return m->gen.wave.dc;
}

namespace {

constexpr int32_t kInvalid = TOLVAR_ERROR_INVALID_SESSION;

// Looks up the session and the module it is connected to; fills status on failure.
struct Call {
    // Declared first, so the lock is taken before the other members are set and released after
    // them. A Call on the stack thus holds the lock for the rest of the driver function.
    std::lock_guard<std::recursive_mutex> guard{Lock()};
    Session *session = nullptr;
    Module *module = nullptr;
    int32_t status = 0;
    // The order decides which error wins: session, then module, then planned fault. A call on a
    // bad session therefore does not advance the fault count. needModule is false for
    // tolvar_connect, which has yet to choose the module, and for tolvar_close, which does not
    // need one.
    Call(uint32_t vi, const char *name, bool needModule = true) {
        Bench();
        session = FindSession(vi);
        if (!session || session->kind != SessionKind::Module) {
            status = kInvalid;
            return;
        }
        if (needModule) {
            module = session->position >= 0 ? ModuleAt(session->carrier, session->position) : nullptr;
            if (!module) {
                status = TOLVAR_ERROR_NOT_CONNECTED;
                return;
            }
        }
        status = InjectedFault(name);
    }
};

bool Bad(double v) { return !std::isfinite(v); }

void CopyText(char *dst, const std::string &s) { std::snprintf(dst, 256, "%s", s.c_str()); }

// Rounds an interval up to the first table entry that is not below it; a value beyond the table
// gets the last entry. The small tolerance keeps a value that is a rounding error above an entry
// from jumping to the next one.
double LookUpInterval(double v) {
    for (double e : kIntervalTable)
        if (e >= v * (1 - 1e-9)) return e;
    return kIntervalTable[12];
}

// Same rule as LookUpInterval: the range is rounded up so that the asked voltage still fits. A
// request of 5.000000001 V still takes a 5 V entry.
double SnapRange(double v) {
    for (double e : kRangeTable)
        if (e >= v * (1 - 1e-9)) return e;
    return kRangeTable[9];
}

void Note(char *message, const std::string &text) {
    if (message) CopyText(message, text);
}

}  // namespace

extern "C" {

// The new session knows its carrier but not its module; tolvar_connect fills in the position. As
// in pelkor_init, the output is written only on success.
TOLVAR_EXPORT int32_t tolvar_init(const char *resourceName, int16_t, int16_t, uint32_t *vi) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (!vi || !resourceName) return TOLVAR_ERROR_NULL_POINTER;
    if (int32_t f = InjectedFault("tolvar_init")) return f;
    int c = FindCarrier(resourceName);
    if (c < 0) return TOLVAR_ERROR_RESOURCE;
    Session s;
    s.kind = SessionKind::Module;
    s.carrier = c;
    *vi = NewSession(s);
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_connect(uint32_t vi, uint32_t carrier, int16_t module, int16_t, int16_t reset) {
    Call c(vi, "tolvar_connect", false);
    if (c.status) return c.status;
    if (module < 1 || module > 4) return TOLVAR_ERROR_PARAMETER;
    // The carrier argument must resolve to the same carrier that tolvar_init found. An unknown
    // session gives -1 and so fails here too.
    if (CarrierOfSession(carrier) != c.session->carrier) return TOLVAR_ERROR_RESOURCE;
    Module *m = ModuleAt(c.session->carrier, module - 1);
    if (!m) return TOLVAR_ERROR_NO_MODULE;
    // Stored from 0, while callers count from 1. A second connect simply moves the session to the
    // other module.
    c.session->position = module - 1;
    if (reset) m->Reset();
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_close(uint32_t vi) {
    Call c(vi, "tolvar_close", false);
    if (c.status) return c.status;
    // After this c.session points to an erased entry, so nothing may use it. The module itself
    // keeps its settings and record.
    CloseSession(vi);
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_reset(uint32_t vi) {
    Call c(vi, "tolvar_reset");
    if (c.status) return c.status;
    c.module->Reset();
    return 0;
}

// Does not go through Call, so asking for a text is not counted as a use and cannot itself meet a
// planned fault. vi may be 0, which lets a caller explain a failed tolvar_init.
TOLVAR_EXPORT int32_t tolvar_error_message(uint32_t vi, int32_t status, char message[256]) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (vi != 0) {
        Session *s = FindSession(vi);
        if (!s || s->kind != SessionKind::Module) return kInvalid;
    }
    if (!message) return TOLVAR_ERROR_NULL_POINTER;
    // The carrier driver's and VISA's errors are listed too, so that one call can explain a status
    // from each of the three interfaces. The first match wins.
    static const std::pair<int32_t, const char *> texts[] = {
        {0, "Нет ошибок"},
        {TOLVAR_STATUS_CANCEL_READ, "Чтение данных прервано"},
        {TOLVAR_STATUS_READ_WARNING, "Чтение данных завершено досрочно"},
        {TOLVAR_STATUS_SELFTEST_NOTE, "Замечание самоконтроля"},
        {TOLVAR_STATUS_SELFTEST_NOTE_2, "Замечание проверки кабелей или памяти"},
        {TOLVAR_ERROR_INVALID_SESSION, "Недействительный сеанс"},
        {TOLVAR_ERROR_PARAMETER, "Недопустимое значение параметра"},
        {TOLVAR_ERROR_NULL_POINTER, "Нулевой указатель"},
        {TOLVAR_ERROR_RESOURCE, "Ресурс не найден"},
        {TOLVAR_ERROR_NO_MODULE, "На этой позиции нет модуля этого типа"},
        {TOLVAR_ERROR_NOT_CONNECTED, "Сеанс не подключён к модулю"},
        {TOLVAR_ERROR_NO_DATA, "Данные не готовы"},
        {TOLVAR_ERROR_FILE, "Ошибка записи файла данных"},
        {TOLVAR_ERROR_IMPEDANCE, "Вход 50 Ом недопустим на диапазонах выше 5 В"},
        {TOLVAR_ERROR_SIMULATED, "Отказ, заданный конфигурацией стенда"},
        {TOLVAR_ERROR_MEMORY, "Недостаточно памяти"},
        {PELKOR_ERROR_INVALID_SESSION, "Недействительный сеанс носителя"},
        {PELKOR_ERROR_PARAMETER, "Недопустимое значение параметра носителя"},
        {PELKOR_ERROR_RESOURCE, "Носитель не найден"},
        {PELKOR_ERROR_ATTRIBUTE, "Неизвестный атрибут носителя"},
        {VI_ERROR_LIBRARY_NFOUND, "Библиотека VISA не найдена"},
        {VI_ERROR_INV_OBJECT, "Недействительный сеанс VISA"},
        {VI_ERROR_RSRC_NFOUND, "Ресурс VISA не найден"},
        {VI_ERROR_NSUP_ATTR, "Атрибут VISA не поддерживается"},
    };
    for (auto &t : texts)
        if (t.first == status) {
            CopyText(message, t.second);
            return 0;
        }
    // An unlisted status is still a successful lookup: -1 gives the text with 0xFFFFFFFF and the
    // call returns 0.
    std::snprintf(message, 256, "Неизвестная ошибка 0x%08X", (unsigned)status);
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_revision_query(uint32_t vi, char driverRevision[256], char moduleRevision[256]) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    // With vi 0 there is no session, and the module text then says that no module is connected;
    // the driver text is the same either way.
    Session *s = vi ? FindSession(vi) : nullptr;
    if (vi && (!s || s->kind != SessionKind::Module)) return kInvalid;
    if (!driverRevision || !moduleRevision) return TOLVAR_ERROR_NULL_POINTER;
    if (int32_t f = InjectedFault("tolvar_revision_query")) return f;
    CopyText(driverRevision, "tolvar_32 1.0.0 (имитатор модуля)");
    if (s && s->position >= 0) {
        char t[256];
        std::snprintf(t, sizeof t, "Модуль 45, прошивка 2.04, позиция %d на %s", s->position + 1,
                      Bench().carriers[s->carrier].resource.c_str());
        CopyText(moduleRevision, t);
    } else {
        CopyText(moduleRevision, "Модуль не подключён");
    }
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_config(uint32_t vi) {
    Call c(vi, "tolvar_config");
    if (c.status) return c.status;
    // tolvar_configInput, tolvar_configTime and the similar calls fill the module's pending
    // fields; this is the step that has the module apply them.
    c.module->Apply();
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_configInput(uint32_t vi, int16_t input, int16_t on, int16_t coupling, int16_t impedance,
                                         int16_t bandwidth, double *range, double *offset) {
    Call c(vi, "tolvar_configInput");
    if (c.status) return c.status;
    if (input < 0 || input > 1 || coupling < 0 || coupling > 1 || impedance < 0 || impedance > 1 || bandwidth < 0 ||
        bandwidth > 4 || (range && (Bad(*range) || *range <= 0)) || (offset && Bad(*offset)))
        return TOLVAR_ERROR_PARAMETER;
    // Work goes on in a copy, so a call refused below leaves the pending settings as they were.
    InputCfg n = c.module->pendingIn[input];
    n.on = on ? 1 : 0;
    n.coupling = coupling;
    n.impedance = impedance;
    n.bandwidth = bandwidth;
    if (range) n.range = SnapRange(*range);
    // Checked after snapping, because the range in use is what counts: 6 V with 50 Ohm is refused,
    // since 6 V snaps to an entry above 5 V. A null range is checked too, with the range already
    // pending.
    if (n.impedance == 1 && n.range > 5.0) return TOLVAR_ERROR_IMPEDANCE;
    // The offset may not exceed the range on either side. An offset kept from before is clamped as
    // well: 4 V left from a wider range becomes 2 V when the range goes down to 2 V.
    if (offset) n.offset = std::clamp(*offset, -n.range, n.range);
    else n.offset = std::clamp(n.offset, -n.range, n.range);
    c.module->pendingIn[input] = n;
    // The caller gets back the values really stored, which may differ from those asked for.
    if (range) *range = n.range;
    if (offset) *offset = n.offset;
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_configInput_Q(uint32_t vi, int16_t input, int16_t *on, int16_t *coupling,
                                           int16_t *impedance, int16_t *bandwidth, double *range, double *offset) {
    Call c(vi, "tolvar_configInput_Q");
    if (c.status) return c.status;
    if (input < 0 || input > 1) return TOLVAR_ERROR_PARAMETER;
    // What the driver holds for the input: the values set (as it corrected them), which the next
    // tolvar_config applies.
    const InputCfg &a = c.module->pendingIn[input];
    if (on) *on = a.on;
    if (coupling) *coupling = a.coupling;
    if (impedance) *impedance = a.impedance;
    if (bandwidth) *bandwidth = a.bandwidth;
    if (range) *range = a.range;
    if (offset) *offset = a.offset;
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_configFncDidgit(uint32_t vi, int16_t input, double cutoffHz) {
    Call c(vi, "tolvar_configFncDidgit");
    if (c.status) return c.status;
    if (input < 0 || input > 1 || Bad(cutoffHz) || cutoffHz < 0) return TOLVAR_ERROR_PARAMETER;
    c.module->pendingIn[input].digital = cutoffHz;
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_configMode(uint32_t vi, int16_t mode) {
    Call c(vi, "tolvar_configMode");
    if (c.status) return c.status;
    c.module->pendingMode = mode ? 1 : 0;
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_configBaseFreq(uint32_t vi, int16_t mode) {
    Call c(vi, "tolvar_configBaseFreq");
    if (c.status) return c.status;
    c.module->pendingBase = mode;
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_configInputEx(uint32_t vi, int16_t impedance) {
    Call c(vi, "tolvar_configInputEx");
    if (c.status) return c.status;
    if (impedance < 0 || impedance > 1) return TOLVAR_ERROR_PARAMETER;
    c.module->pendingEx = impedance;
    return 0;
}

// Null arguments keep their pending values, yet the results are computed anew: a change of
// interval alone also changes the number of points that the old window needs. The steps depend on
// each other in the order interval, points, trigger time.
TOLVAR_EXPORT int32_t tolvar_configTime(uint32_t vi, double *interval, double *window, double *triggerTime) {
    Call c(vi, "tolvar_configTime");
    if (c.status) return c.status;
    if ((interval && Bad(*interval)) || (window && Bad(*window)) || (triggerTime && Bad(*triggerTime)))
        return TOLVAR_ERROR_PARAMETER;
    TimeCfg t = c.module->pendingTime;
    if (interval) t.dt = LookUpInterval(*interval);
    double w = window ? *window : t.window;
    double pts = w / t.dt;
    // The record length is a power of two from 1024 to 2^30. With 1 ns and a window of 3 us, 3000
    // points are needed, n becomes 4096 and the window grows to 4.096 us. A zero or negative
    // window ends at 1024 points.
    uint64_t n = 1024;
    while (n < (1ull << 30) && (double)n < pts * (1 - 1e-9)) n <<= 1;
    t.n = (uint32_t)n;
    t.window = n * t.dt;
    double trig = triggerTime ? *triggerTime : t.trig;
    // The trigger sits on a grid of 32 samples. At 1 ns, 1 us is 31.25 steps, which rounds to 31
    // and gives 992 ns.
    double step = 32 * t.dt;
    double k = std::nearbyint(trig / step);
    // Keeps the trigger inside the record: with 4096 points the last allowed step is 127, at
    // sample 4064. This needs the new n, so a trigger time kept from a longer record is pulled in
    // too.
    k = std::clamp(k, 0.0, (double)(n / 32 - 1));
    t.trig = k * step;
    c.module->pendingTime = t;
    if (interval) *interval = t.dt;
    if (window) *window = t.window;
    if (triggerTime) *triggerTime = t.trig;
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_configEvents(uint32_t vi, int16_t source, int16_t event, int16_t slope, int16_t, int16_t,
                                          double *parameter, double *level) {
    Call c(vi, "tolvar_configEvents");
    if (c.status) return c.status;
    if (source < 0 || source > 2 || event < 0 || event > 15 || slope < 0 || slope > 1 ||
        (parameter && Bad(*parameter)) || (level && Bad(*level)))
        return TOLVAR_ERROR_PARAMETER;
    TrigCfg &t = c.module->pendingTrig;
    t.source = source;
    t.event = event;
    t.slope = slope;
    if (parameter) t.parameter = *parameter;
    if (level) t.level = *level;
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_configTrigger(uint32_t vi, int16_t externalStart, int16_t master) {
    Call c(vi, "tolvar_configTrigger");
    if (c.status) return c.status;
    c.module->pendingTrig.external = externalStart ? 1 : 0;
    c.module->pendingTrig.master = master ? 1 : 0;
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_ready_Q(uint32_t vi, uint16_t *state) {
    Call c(vi, "tolvar_ready_Q");
    if (c.status) return c.status;
    if (!state) return TOLVAR_ERROR_NULL_POINTER;
    *state = c.module->Ready(Timer()) ? 1 : 0;
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_statL_Q(uint32_t vi, uint32_t *state) {
    Call c(vi, "tolvar_statL_Q");
    if (c.status) return c.status;
    if (!state) return TOLVAR_ERROR_NULL_POINTER;
    *state = c.module->Comparators(Timer());
    return 0;
}

// Ends the acquisition. A record that was already complete stays readable, while one still in
// progress becomes invalid.
TOLVAR_EXPORT int32_t tolvar_stop(uint32_t vi) {
    Call c(vi, "tolvar_stop");
    if (c.status) return c.status;
    Record &r = c.module->rec;
    // A valid record may still lie in the future: it counts as complete only when the clock has
    // reached readyAt. This must be tested before armed is cleared.
    if (r.armed && !(r.valid && Timer() >= r.readyAt)) r.valid = false;
    r.armed = false;
    r.waiting = false;
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_trigger(uint32_t vi) {
    Call c(vi, "tolvar_trigger");
    if (c.status) return c.status;
    c.module->Arm(Timer());
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_trigger_auto(uint32_t vi) {
    Call c(vi, "tolvar_trigger_auto");
    if (c.status) return c.status;
    c.module->Force(Timer());
    return 0;
}

// Delivers samples of the finished record, either into an array of doubles (mode 1) or into a file
// with an optional overview file (mode 2). points carries the wanted count in and the delivered
// count out, and level gets the mean of what was delivered. The progress callback is used in mode
// 2 alone.
TOLVAR_EXPORT int32_t tolvar_readWaveform(uint32_t vi, int16_t input, int16_t option, int16_t, int32_t *points,
                                          int16_t mode, int16_t, double *level, void *target, FILE *overview,
                                          tolvar_ProgressCallback callback, void *userData) {
    Call c(vi, "tolvar_readWaveform");
    if (c.status) return c.status;
    if (input < 0 || input > 1 || (mode != 1 && mode != 2)) return TOLVAR_ERROR_PARAMETER;
    if (!points || !target) return TOLVAR_ERROR_NULL_POINTER;
    Module &m = *c.module;
    if (!m.Ready(Timer())) return TOLVAR_ERROR_NO_DATA;
    if (*points <= 0) return TOLVAR_ERROR_PARAMETER;
    // Asking for more than the record holds is not an error; the count is cut to the record's
    // length.
    uint32_t total = std::min<uint32_t>((uint32_t)*points, m.rec.time.n);
    uint32_t n = total;
    bool early = false;
    // A readEnd of 0 or more makes the read stop early, as the bench asks; a negative one means no
    // limit. With readEnd 0 no sample comes out, and the call gives a mean of 0 and the read
    // warning.
    if (m.setup.readEnd >= 0 && (uint64_t)m.setup.readEnd < n) {
        n = (uint32_t)m.setup.readEnd;
        early = true;
    }
    Renderer gen(m, input, option == 1000);
    double sum = 0;
    uint32_t done = 0;
    int32_t status = 0;
    if (mode == 1) {
        double *out = static_cast<double *>(target);
        const uint32_t seg = Renderer::kSegment;
        // One sum per segment, because the segments finish on several threads. Each thread writes
        // its own slot, so no lock is needed, and adding the slots in order gives the same mean
        // whatever the timing. With n = 300000 and 262144 samples per segment there are two slots.
        std::vector<double> sums((n + seg - 1) / seg, 0.0);
        RenderRecord(gen, 0, n, out, [&](uint64_t first, const double *x, uint32_t k) {
            double s = 0;
            for (uint32_t i = 0; i < k; ++i) s += x[i];
            sums[first / seg] = s;
        });
        for (double s : sums) sum += s;
        done = n;
    } else {
        // Pieces of the record are rendered on other threads while this one writes the piece
        // before: two pieces in memory at a time, never the whole record.
        static_assert(sizeof(double) == 8, "samples are 8-byte doubles");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the sample files are little-endian"
#endif
        FILE *data = static_cast<FILE *>(target);
        // Eight segments make 2097152 samples, or 16 MiB of doubles in a piece.
        const uint32_t seg = Renderer::kSegment, batch = 8 * seg;
        struct Piece {
            uint64_t start = 0;
            uint32_t count = 0;
            std::vector<double> samples, overview, sums;
            double sum = 0;
        } pieces[2];
        for (Piece &p : pieces) {
            // A short record takes buffers of its own length instead of a full batch.
            p.samples.resize(std::min(batch, n));
            p.overview.resize((p.samples.size() + 1023) / 1024);
            p.sums.resize(batch / seg);
        }
        // Renders one piece with its overview and sums. It may run on the ahead thread, so it
        // writes nothing but the Piece it is given. start must be a multiple of the batch, which
        // keeps segments and blocks aligned with the record.
        auto produce = [&](Piece &p, uint64_t start, uint32_t count) {
            p.start = start;
            p.count = count;
            RenderRecord(gen, start, count, p.samples.data(), [&](uint64_t first, const double *x, uint32_t k) {
                double s = 0;
                // Blocks of 1024 do not cross segments, as a segment is exactly 256 blocks.
                // Threads therefore write separate overview entries.
                size_t o = (first - start) / 1024;
                for (uint32_t b = 0; b < k; b += 1024, ++o) {
                    uint32_t e = std::min(k, b + 1024);
                    double mn = x[b], mx = x[b];
                    for (uint32_t i = b; i < e; ++i) {
                        double v = x[i];
                        mn = v < mn ? v : mn;
                        mx = v > mx ? v : mx;
                        s += v;
                    }
                    // the overview keeps the minimum of even blocks, the maximum of odd ones
                    p.overview[o] = (((first + b) / 1024) & 1) ? mx : mn;
                }
                p.sums[(first - start) / seg] = s;
            });
            // Pieces are reused, so the sum starts from zero, and only the slots that this piece
            // filled are added: a shorter last piece would otherwise pick up old sums.
            p.sum = 0;
            for (uint32_t i = 0; i < (count + seg - 1) / seg; ++i) p.sum += p.sums[i];
        };
        produce(pieces[0], 0, std::min(batch, n));
        // The two pieces take turns: while pieces[k & 1] is written out, the other is rendered for
        // the next round. With n = 0 the loop does not run.
        for (int k = 0; done < n; ++k) {
            Piece &cur = pieces[k & 1];
            uint64_t nextStart = cur.start + cur.count;
            std::thread ahead;
            // The current piece is fully rendered by now, so pieces are rendered one after another
            // in record order. A renderer that is not Independent needs that, as its filter state
            // carries over from one piece to the next.
            if (nextStart < n)
                ahead = std::thread(produce, std::ref(pieces[(k + 1) & 1]), nextStart,
                                    (uint32_t)std::min<uint64_t>(batch, n - nextStart));
            // out in slices, with the callback after each, so that a cancel comes soon
            const uint32_t slice = 1u << 16;
            for (uint32_t off = 0; off < cur.count && !status; off += slice) {
                // A slice of 65536 samples is 64 whole blocks, so off / 1024 finds its first
                // overview value. A short last slice rounds up: 3000 samples have 3 overview
                // values.
                uint32_t c = std::min(slice, cur.count - off), nov = (c + 1023) / 1024;
                if (std::fwrite(cur.samples.data() + off, 8, c, data) != c ||
                    (overview && std::fwrite(cur.overview.data() + off / 1024, 8, nov, overview) != nov)) {
                    // The slice that failed is not added to done, so points counts slices whose
                    // writes all succeeded.
                    status = TOLVAR_ERROR_FILE;
                    break;
                }
                uint32_t before = done;
                done += c;
                // Reports every 1024 samples and once more at the end of the slice: for a first
                // slice of 2500 samples the calls get 1024, 2048 and 2500. A null callback skips
                // the loop.
                for (uint32_t d = before + 1024; callback; d += 1024) {
                    uint32_t reported = std::min(d, done);
                    if (callback(vi, userData, (int32_t)total, (int32_t)reported) == TOLVAR_STATUS_CANCEL_READ) {
                        // The slice is already in the file at this point, so done keeps its whole
                        // length even when the cancel comes at an earlier report within it.
                        status = TOLVAR_STATUS_CANCEL_READ;
                        break;
                    }
                    if (reported >= done) break;
                }
            }
            // After a cancel or a write error the piece may be partly written, so its ready-made
            // sum would cover too much; the mean is then taken from the delivered samples alone.
            if (!status) sum += cur.sum;
            else
                for (uint64_t i = cur.start; i < done; ++i) sum += cur.samples[i - cur.start];
            // Joined on the error path as well: the thread uses pieces and gen, which are locals
            // here, and destroying a std::thread that is still joinable ends the program.
            if (ahead.joinable()) ahead.join();
            if (status) break;
        }
    }
    *points = (int32_t)done;
    if (level) *level = done ? sum / done : 0.0;
    // A cancel or a file error takes precedence over the warning about an early end.
    if (status) return status;
    return early ? TOLVAR_STATUS_READ_WARNING : 0;
}

// The outcome comes from the bench: a note stored under the call's name makes the test report 1
// with that text, otherwise it reports 0. The other test calls look up their notes in the same
// way.
TOLVAR_EXPORT int32_t tolvar_self_test(uint32_t vi, int16_t *result, char message[256]) {
    Call c(vi, "tolvar_self_test");
    if (c.status) return c.status;
    if (!result) return TOLVAR_ERROR_NULL_POINTER;
    auto it = c.module->setup.notes.find("tolvar_self_test");
    if (it != c.module->setup.notes.end()) {
        *result = 1;
        Note(message, it->second);
        return TOLVAR_STATUS_SELFTEST_NOTE;
    }
    *result = 0;
    Note(message, "Самоконтроль: память, синтезатор частоты, АЦП - норма");
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_testOK_off(uint32_t vi, int16_t cable, int16_t *result, char message[256]) {
    Call c(vi, "tolvar_testOK_off");
    if (c.status) return c.status;
    if (cable < 1 || cable > 4) return TOLVAR_ERROR_PARAMETER;
    if (!result) return TOLVAR_ERROR_NULL_POINTER;
    static const char *names[4] = {"КАНАЛ1", "КАНАЛ2", "ЗАПУСК ВХ", "ОПОРНАЯ ЧАСТОТА ВХ"};
    auto it = c.module->setup.notes.find("tolvar_testOK_off");
    char t[256];
    // Either a note or an unplugged cable fails the test; when both apply, the note's text is the
    // one reported. Cables count from 1 for the caller and from 0 in the setup.
    if (it != c.module->setup.notes.end() || !c.module->setup.cable[cable - 1]) {
        *result = 1;
        if (it != c.module->setup.notes.end()) Note(message, it->second);
        else {
            std::snprintf(t, sizeof t, "Тест %d: нет сигнала на соединителе \"%s\"", cable, names[cable - 1]);
            Note(message, t);
        }
        return TOLVAR_STATUS_SELFTEST_NOTE_2;
    }
    *result = 0;
    std::snprintf(t, sizeof t, "Тест %d: сигнал на соединителе \"%s\" - норма", cable, names[cable - 1]);
    Note(message, t);
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_testMemory(uint32_t vi, int16_t pattern, int16_t mode, int16_t input, int16_t,
                                        int32_t points, int16_t *result, char message[256],
                                        tolvar_ProgressCallback callback, void *userData) {
    Call c(vi, "tolvar_testMemory");
    if (c.status) return c.status;
    if (pattern < 0 || pattern > 3 || mode < 0 || mode > 1 || input < 0 || input > 1 || points <= 0)
        return TOLVAR_ERROR_PARAMETER;
    if (!result) return TOLVAR_ERROR_NULL_POINTER;
    static const char *names[4] = {"пила", "метла", "инкремент", "инкремент-32"};
    // Goes through the progress reports as a real test would: for 2500 points the callback gets
    // 1024, 2048 and 2500. A cancel here comes before the lookup of a note, so it decides the
    // result.
    for (int32_t done = 1024;; done += 1024) {
        int32_t d = std::min(done, points);
        if (callback && callback(vi, userData, points, d) == TOLVAR_STATUS_CANCEL_READ) {
            *result = 1;
            Note(message, "Проверка памяти прервана");
            return TOLVAR_STATUS_CANCEL_READ;
        }
        if (d >= points) break;
    }
    char t[256];
    auto it = c.module->setup.notes.find("tolvar_testMemory");
    if (it != c.module->setup.notes.end()) {
        *result = 1;
        Note(message, it->second);
        return TOLVAR_STATUS_SELFTEST_NOTE_2;
    }
    *result = 0;
    std::snprintf(t, sizeof t, "%s \"%s\", канал %d, %d отсчётов: ошибок нет", mode ? "Чтение данных" : "Тест памяти",
                  names[pattern], input + 1, points);
    Note(message, t);
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_testCH(uint32_t vi, int16_t test, int16_t input, int16_t range, int16_t connection,
                                    double window, double interval, char message[256], tolvar_ProgressCallback callback,
                                    void *userData) {
    Call c(vi, "tolvar_testCH");
    if (c.status) return c.status;
    if ((test != 1 && test != 2 && test != 4) || input < 0 || input > 1 || range < 0 || range > 10 || connection < 0 ||
        connection > 3 || Bad(window) || Bad(interval))
        return TOLVAR_ERROR_PARAMETER;
    Module &m = *c.module;
    auto it = m.setup.notes.find("tolvar_testCH");
    if (it != m.setup.notes.end()) {
        Note(message, it->second);
        return TOLVAR_STATUS_SELFTEST_NOTE;
    }
    // The built-in source is switched to the input through the connection given and reaches it
    // through the input's calibration cable; what the input then sees is measured through the
    // chain with the trims of the live image, as a record would be.
    const InputCfg savedIn = m.in[input];
    const Trims savedTrims = m.trims[input];
    const Generator savedGen = m.gen;
    auto restore = [&] {
        m.in[input] = savedIn;
        m.trims[input] = savedTrims;
        m.gen = savedGen;
    };
    auto atInput = [&](const InputCfg &cfg, double volts) {
        m.SetGenerator(connection, 1, 0, 1, &volts, 1e7);
        double scale = 1.0;
        Wave w = m.InputWave(input, &cfg, &scale);
        if (!m.setup.cable[input]) w = WaveOf(m.setup.input[input]), scale = 1.0;
        return w.Mean() * scale;
    };
    std::string failed;
    const int first = range == 10 ? 0 : range, last = range == 10 ? 9 : range;
    const int32_t total = (last - first + 1) * 1024;
    for (int r = first; r <= last; ++r) {
        InputCfg cfg;
        cfg.range = kRangeTable[r];
        cfg.bandwidth = 4;
        m.in[input] = cfg;
        m.LatchTrims(input, r, 0, nullptr);
        const Trims &t = m.trims[input];
        bool bad = false;
        char buf[96] = {};
        if (test == 4) {
            // The trigger comparator at 0 V must see the source's steps above and below it.
            const double code =
                img::U16(m.live, img::cal::capL10, img::cal::InputElement(img::cal::capL10, input, r, 0));
            auto above = [&](double v) {
                return m.truth.cmpZero[input][0] + v / cfg.range * m.truth.cmpScale[input][0] > code;
            };
            const double step = 0.4 * std::min(cfg.range, 10.0);
            bad = !above(atInput(cfg, step)) || above(atInput(cfg, -step));
            if (bad) std::snprintf(buf, sizeof buf, "%s%g В: нет запуска", failed.empty() ? "" : ", ", cfg.range);
        } else {
            const double level = test == 1 ? 0.8 * std::min(cfg.range, 10.0) : 0.0;
            if (test == 2) cfg.offset = 0.5 * cfg.range;
            const double v = Renderer::StaticReading(m, input, cfg, t, t.kd, t.kuf, atInput(cfg, level), false);
            const double expect = test == 1 ? level : cfg.offset;
            const double err = std::fabs(v - expect) / cfg.range * 100.0;
            bad = err > 2.0;
            if (bad) std::snprintf(buf, sizeof buf, "%s%g В: %.2f %%", failed.empty() ? "" : ", ", cfg.range, err);
        }
        failed += buf;
        restore();
        if (callback && callback(vi, userData, total, (r - first + 1) * 1024) == TOLVAR_STATUS_CANCEL_READ) {
            Note(message, "Проверка канала прервана");
            return TOLVAR_STATUS_CANCEL_READ;
        }
    }
    static const char *names[5] = {"", "Проверка диапазонов", "Проверка смещения", "", "Проверка синхронизации"};
    if (!failed.empty()) {
        Note(message, std::string(names[test]) + ", канал " + std::to_string(input + 1) + ": " +
                          (test == 4 ? "" : "погрешность ") + failed);
        return TOLVAR_STATUS_SELFTEST_NOTE;
    }
    Note(message, std::string(names[test]) + ": норма");
    return 0;
}

// Checks the mode's rules and the values before the module sees them, so a refused call leaves the
// generator running as it was.
TOLVAR_EXPORT int32_t tolvar_setGenerator(uint32_t vi, int16_t connection, int16_t mode, int16_t range, int16_t count,
                                          const double *values, double hz) {
    Call c(vi, "tolvar_setGenerator");
    if (c.status) return c.status;
    if (connection < 0 || connection > 3 || range < 0 || range > 8 || Bad(hz)) return TOLVAR_ERROR_PARAMETER;
    if (!values) return TOLVAR_ERROR_NULL_POINTER;
    bool ok = false;
    switch (mode) {
    case 1: ok = count >= 1; break;
    // A single value needs no frequency here; two or three do.
    case 2: ok = count >= 1 && count <= 3 && (count == 1 || hz > 0); break;
    case 4: ok = count >= 1 && count <= 1024 && range == 0 && hz > 0; break;
    case 5: ok = count >= 1 && range == 0 && hz > 0; break;
    default: ok = false;
    }
    if (!ok) return TOLVAR_ERROR_PARAMETER;
    for (int i = 0; i < count; ++i) {
        if (Bad(values[i])) return TOLVAR_ERROR_PARAMETER;
        // range chooses the limits for the values: 0 allows 10 either way, with a little room for
        // rounding, and the others use the wider bounds below.
        if (range == 0 && std::fabs(values[i]) > 10.0 + 1e-9) return TOLVAR_ERROR_PARAMETER;
        if (range > 0 && (values[i] < -65536.0 || values[i] > 131071.0)) return TOLVAR_ERROR_PARAMETER;
    }
    return c.module->SetGenerator(connection, mode, range, count, values, hz);
}

TOLVAR_EXPORT int32_t tolvar_offGenerator(uint32_t vi) {
    Call c(vi, "tolvar_offGenerator");
    if (c.status) return c.status;
    // A fresh Generator is off, on connection 0 and with a constant zero wave, so nothing of the
    // old signal remains.
    c.module->gen = Generator();
    return 0;
}

// Stores both comparator levels of one input as whole codes, 2047.5 becoming 2048. They wait in
// pendingLevels until tolvar_configL.
TOLVAR_EXPORT int32_t tolvar_configLevels(uint32_t vi, int16_t input, int16_t, const double *levels) {
    Call c(vi, "tolvar_configLevels");
    if (c.status) return c.status;
    if (input < 0 || input > 2) return TOLVAR_ERROR_PARAMETER;
    if (!levels) return TOLVAR_ERROR_NULL_POINTER;
    // Both levels are checked before either is stored, so a bad second level does not leave the
    // first one changed.
    for (int k = 0; k < 2; ++k)
        if (Bad(levels[k]) || levels[k] < 0 || levels[k] > 4095.5) return TOLVAR_ERROR_PARAMETER;
    for (int k = 0; k < 2; ++k) c.module->pendingLevels[input][k] = (uint16_t)std::lround(levels[k]);
    c.module->levelsInput = input;
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_configL(uint32_t vi) {
    Call c(vi, "tolvar_configL");
    if (c.status) return c.status;
    // Takes over the levels of all three inputs at once, not just those of the input set last.
    std::memcpy(c.module->levels, c.module->pendingLevels, sizeof c.module->levels);
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_configACP(uint32_t vi, int16_t input, int16_t range, int16_t impedance,
                                       const uint16_t *codes) {
    Call c(vi, "tolvar_configACP");
    if (c.status) return c.status;
    if (input < 0 || input > 1 || range < 0 || range > 9 || impedance < 0 || impedance > 1)
        return TOLVAR_ERROR_PARAMETER;
    // Acts at once, without waiting for tolvar_config. codes is handed on as the offset override,
    // where tolvar_testCH passes null.
    c.module->LatchTrims(input, range, impedance, codes);
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_configClbr20_50(uint32_t vi, int16_t input, double volts) {
    Call c(vi, "tolvar_configClbr20_50");
    if (c.status) return c.status;
    if (input < 0 || input > 1 || !(volts == 0 || volts == 20 || volts == 50)) return TOLVAR_ERROR_PARAMETER;
    // Written to both the current and the pending settings: the divider switches at once, and the
    // pending copy agrees with it when the settings are next applied. 0 takes the divider out.
    c.module->in[input].divider = volts;
    c.module->pendingIn[input].divider = volts;
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_dataRPZU_Q(uint32_t vi, void **image, int32_t *size) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Module *m = nullptr;
    // Without a session the first simulated module on the bench is taken, going through the
    // carriers in order and the positions within each.
    if (vi == 0) {
        for (size_t ci = 0; !m && ci < Bench().carriers.size(); ++ci)
            for (int p = 0; !m && p < 4; ++p) m = ModuleAt((int)ci, p);
        if (!m) return TOLVAR_ERROR_NO_MODULE;
    } else {
        Call c(vi, "tolvar_dataRPZU_Q");
        if (c.status) return c.status;
        m = c.module;
    }
    if (!image || !size) return TOLVAR_ERROR_NULL_POINTER;
    *image = m->live;
    *size = img::Size;
    // The caller gets the address of the module's own live image, not a copy, so it lasts until
    // the bench is rebuilt. A return of 1 is not an error: it passes on the module's imageCopy
    // setting.
    return m->setup.imageCopy ? 1 : 0;
}

TOLVAR_EXPORT int32_t tolvar_readDataRPZU(uint32_t vi, void *image, int32_t size) {
    Call c(vi, "tolvar_readDataRPZU");
    if (c.status) return c.status;
    if (!image) return TOLVAR_ERROR_NULL_POINTER;
    if (size <= 0) return TOLVAR_ERROR_PARAMETER;
    // Reads the stored memory, not the live image, so changes made through the pointer from
    // tolvar_dataRPZU_Q do not show here until they are written. A size above 3248 copies 3248
    // bytes, and the rest of the caller's buffer stays untouched.
    std::memmove(image, c.module->memory, (size_t)std::min<int32_t>(size, img::Size));
    return 0;
}

TOLVAR_EXPORT int32_t tolvar_writeDataRPZU(uint32_t vi, const void *image, int32_t size) {
    Call c(vi, "tolvar_writeDataRPZU");
    if (c.status) return c.status;
    if (!image) return TOLVAR_ERROR_NULL_POINTER;
    if (size <= 0) return TOLVAR_ERROR_PARAMETER;
    // A smaller size replaces just the start of the image; the bytes after it keep their old
    // values.
    size_t n = (size_t)std::min<int32_t>(size, img::Size);
    std::memmove(c.module->memory, image, n);
    // the driver works from what the module's memory holds
    if (image != c.module->live) std::memmove(c.module->live, image, n);
    // Comes last, so that what is saved already holds the new bytes.
    c.module->SaveMemory();
    return 0;
}

}  // extern "C"
