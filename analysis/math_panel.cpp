#include "analysis/math_panel.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "analysis/formula.h"
#include "analysis/math_signal.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/reentry_guard.h"
#include "framework/session.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/sample_store.h"
#include "views/signal_routines.h"

namespace {

constexpr int kStageBuild = 10;
constexpr int kFormulaFieldItem = 7;  // the slot toolbar's formula field
constexpr int kWhite = 0xFFFFFF, kGrey = 0xE0E0E0;

bool ValidSlot(const SessionRecord *record, int view, int slot) {
    return record && view >= 0 && view < kViewCount && slot >= 0 && slot < record->ViewRecords[view].SlotCount &&
           record->ViewRecords[view].Slots[slot].Signal;
}

// A slot whose toolbar has no such item gives an empty text, which BuildMathSignal takes as
// nothing to build.
std::string FieldText(const SignalSlot &slot) {
    const ToolbarItemDesc &field = slot.Toolbar[kFormulaFieldItem];
    std::string text;
    if (field.ItemPanel > 0) GetCtrlValue(field.ItemPanel, field.ItemControl, &text);
    return text;
}

void SetFieldText(const SignalSlot &slot, const std::string &text) {
    const ToolbarItemDesc &field = slot.Toolbar[kFormulaFieldItem];
    if (field.ItemPanel > 0) SetCtrlValue(field.ItemPanel, field.ItemControl, text);
}

void SetFieldBackground(const SignalSlot &slot, int colour) {
    const ToolbarItemDesc &field = slot.Toolbar[kFormulaFieldItem];
    if (field.ItemPanel > 0) SetCtrlAttr(field.ItemPanel, field.ItemControl, CtrlAttr::TextBackColor, colour);
}

// The fallback covers both a panel that does not exist and a control that cannot be read, so
// callers always get a usable number.
double Number(int panel, int control, double fallback) {
    double v = fallback;
    if (panel <= 0 || GetCtrlValue(panel, control, &v) < 0) return fallback;
    return v;
}

// What the formula evaluators see of the session: the oscillogram's signals, read through a
// chunk cache for records on file, and the spectrum divider of the control panel.
class SessionFormulaEnv final : public FormulaEnv {
public:
    explicit SessionFormulaEnv(SessionRecord *record) : r_(record) {}
    ~SessionFormulaEnv() override {
        for (Cache &c : caches_)
            if (c.file) std::fclose(c.file);
    }
    bool English() const override { return r_->LanguageFlag != 0; }
    std::string SignalName(int slot) override {
        const SignalRecord *s = Signal(slot);
        return s ? s->Name : std::string();
    }
    int64_t SignalPoints(int slot) override {
        const SignalRecord *s = Signal(slot);
        return (s && s->Stores[kStoreWaveform].Complete) ? s->Stores[kStoreWaveform].Points : 0;
    }
    double SignalSample(int slot, int64_t index) override {
        const SignalRecord *s = Signal(slot);
        if (!s) return 0.0;
        const SampleStore &store = s->Stores[kStoreWaveform];
        if (index < 0 || index >= static_cast<int64_t>(store.Points)) return 0.0;
        if (store.Points <= MaxInMemoryPoints) return store.Buffer ? store.Buffer[index] : 0.0;
        const Cache *c = Cached(slot, store, index);
        return c ? c->values[static_cast<size_t>(index - c->first)] : 0.0;
    }
    const double *SignalData(int slot) override {
        const SignalRecord *s = Signal(slot);
        if (!s || !s->Stores[kStoreWaveform].Complete) return nullptr;
        const SampleStore &store = s->Stores[kStoreWaveform];
        return store.Points <= MaxInMemoryPoints ? store.Buffer : nullptr;
    }
    // The same values as SignalSample, copied a run at a time.
    int SignalRange(int slot, int64_t start, int64_t n, double *dst) override {
        const int64_t points = SignalPoints(slot);
        if (start < 0 || n < 0 || start + n > points) return -1;
        const SampleStore &store = Signal(slot)->Stores[kStoreWaveform];
        if (store.Points <= MaxInMemoryPoints) {
            if (store.Buffer) std::copy(store.Buffer + start, store.Buffer + start + n, dst);
            else std::fill(dst, dst + n, 0.0);
            return 0;
        }
        for (int64_t k = 0; k < n;) {
            const Cache *c = Cached(slot, store, start + k);
            if (!c) {
                dst[k++] = 0.0;
                continue;
            }
            const int64_t from = start + k - c->first;
            const int64_t run = std::min<int64_t>(n - k, static_cast<int64_t>(c->values.size()) - from);
            std::copy(c->values.begin() + from, c->values.begin() + from + run, dst + k);
            k += run;
        }
        return 0;
    }
    int SpectrumDivider() override {
        double d = Number(r_->ControlPanel, ARM_D, 1.0);
        return d < 1 ? 1 : static_cast<int>(d);
    }

private:
    static constexpr int64_t kCacheChunk = 65536;
    struct Cache {
        FILE *file = nullptr;
        int64_t first = 0;
        std::vector<double> values;
    };
    // The chunk of the signal's sample file that holds index, read when it is not the one held;
    // null when the file cannot be read there.
    const Cache *Cached(int slot, const SampleStore &store, int64_t index) {
        Cache &c = caches_[slot];
        if (index < c.first || index >= c.first + static_cast<int64_t>(c.values.size())) {
            if (!c.file) c.file = std::fopen(store.DataPath.c_str(), "rb");
            if (!c.file) return nullptr;
            c.first = index - index % kCacheChunk;
            c.values.resize(kCacheChunk);
            if (fseeko(c.file, static_cast<off_t>(c.first) * 8, SEEK_SET) != 0) {
                c.values.clear();
                return nullptr;
            }
            c.values.resize(std::fread(c.values.data(), sizeof(double), kCacheChunk, c.file));
            if (index >= c.first + static_cast<int64_t>(c.values.size())) return nullptr;
        }
        return &c;
    }
    const SignalRecord *Signal(int slot) const {
        const ViewRecord &v = r_->ViewRecords[kViewOscillogram];
        return (slot >= 0 && slot < v.SlotCount) ? v.Slots[slot].Signal : nullptr;
    }
    SessionRecord *r_;
    Cache caches_[kMaxViewSlots];
};

bool g_building = false;  // the formula context and the buffers serve one build at a time

}  // namespace

// This text is for the field and the label. ApplyGeneratorShape does not compile it, and "squ" and
// "tri" are not among the compiler's functions.
std::string GeneratorText(int shape, double amplitude, double frequency, double phase) {
    const char *name = shape == 1 ? "squ" : shape == 2 ? "tri" : "sin";
    const std::string f = FormatNumber(2, &frequency, 4, nullptr);
    const std::string p = FormatNumber(0, &phase, 2, nullptr);
    char text[512];
    std::snprintf(text, sizeof text, "%.2f*%s(2*Pi*%s*t+%s)", amplitude, name, f.c_str(), p.c_str());
    return text;
}

bool InsertIntoFormula(std::string &field, int &cursor, const std::string &text) {
    // A text that would pass the compiler's limit is refused whole, with field and cursor
    // unchanged; the compiler would otherwise cut it off at that length.
    if (field.size() + text.size() > kFormulaMaxText) return false;
    // A negative cursor means the start and one past the end means the end. Inserting "sin" into
    // "1+" at 2 gives "1+sin" and moves the cursor to 5.
    const size_t at = std::min<size_t>(cursor < 0 ? 0 : static_cast<size_t>(cursor), field.size());
    field.insert(at, text);
    cursor = static_cast<int>(at + text.size());
    return true;
}

int CompileFormula(SessionRecord *record, int view, int slot, std::string &error) {
    error.clear();
    if (!ValidSlot(record, view, slot)) return -1;
    SignalRecord *signal = record->ViewRecords[view].Slots[slot].Signal;
    if (!signal->Formula) return -1;
    FormulaCompileInput in;
    in.Text = FieldText(record->ViewRecords[view].Slots[slot]);
    const ViewRecord &v0 = record->ViewRecords[kViewOscillogram];
    for (int k = 0; k < v0.SlotCount; ++k) {
        const SignalRecord *s = v0.Slots[k].Signal;
        in.Slots.push_back({s ? s->Name : std::string(), s && s->Stores[kStoreWaveform].Complete != 0});
    }
    in.Points = record->Config.Timebases[kViewOscillogram].Points;
    in.English = record->LanguageFlag != 0;
    return CompileFormulaText(in, *signal->Formula, error);
}

void ApplyGeneratorShape(SessionRecord *record, int view, int slot, int shape) {
    if (!ValidSlot(record, view, slot)) return;
    const SignalSlot &s = record->ViewRecords[view].Slots[slot];
    if (shape == MathShapeFormula) {
        SetFieldBackground(s, kWhite);
        std::string error;
        if (CompileFormula(record, view, slot, error) != 0 && !error.empty()) ShowMessage(record, "%s", error.c_str());
        return;
    }
    const int p = s.FormulaFunctionPanel;
    const double amplitude = Number(p, CLC2_U, 1.0), frequency = Number(p, CLC2_F, 1e8), phase = Number(p, CLC2_P, 0.0);
    SetFieldBackground(s, kGrey);
    SetFieldText(s, GeneratorText(shape, amplitude, frequency, phase));
    // The duty ratio control is shown for the square shape and hidden for the other generator
    // shapes.
    if (p > 0) SetCtrlAttr(p, CLC2_D, CtrlAttr::Visible, shape == MathShapeSquare ? 1 : 0);
}

void ComputeMathSignal(SessionRecord *record, int view, int slot, int shape) {
    if (!ValidSlot(record, view, slot)) return;
    SignalSlot &s = record->ViewRecords[view].Slots[slot];
    SignalRecord *signal = s.Signal;
    const TimebaseRecord &tb = record->Config.Timebases[view];

    MathSignalRequest request;
    request.Shape = shape;
    if (shape == MathShapeFormula) {
        request.NoisePercent = Number(s.FormulaPanel, CLC_N, 0.0);
        request.AveragingPoints = static_cast<int32_t>(Number(s.FormulaPanel, CLC_K, 1.0));
    } else {
        const int p = s.FormulaFunctionPanel;
        request.Amplitude = Number(p, CLC2_U, 1.0);
        request.Frequency = Number(p, CLC2_F, 1e8);
        request.Phase = Number(p, CLC2_P, 0.0);
        request.DutyRatio = Number(p, CLC2_D, 2.0);
        request.NoisePercent = Number(p, CLC2_N, 0.0);
        request.AveragingPoints = static_cast<int32_t>(Number(p, CLC2_K, 1.0));
    }
    request.AveragingPoints = std::max<int32_t>(1, request.AveragingPoints);
    request.Points = tb.Points;
    request.Dt = tb.SampleInterval;
    request.FirstShown = record->ViewRecords[view].FirstPoint;
    request.ChunkPoints = MaxInMemoryPoints;
    for (SampleStore &store : signal->Stores) {
        store.Complete = 0;
        store.HasOverview = 0;
        MarkSamplesChanged(store);
    }
    const std::string text = FieldText(s);
    SampleStore &store = signal->Stores[kStoreWaveform];
    const int64_t n = request.Points;
    if (n <= 0) return;

    const bool inMemory = n <= static_cast<int64_t>(MaxInMemoryPoints);
    std::unique_ptr<double[]> chunk;
    std::vector<double> overview;
    FILE *data = nullptr;
    double *buffer = store.Buffer;
    if (!inMemory) {
        chunk.reset(new (std::nothrow) double[MaxInMemoryPoints]);
        try {
            overview.resize(static_cast<size_t>(OverviewCount(n)));
        } catch (const std::bad_alloc &) { chunk.reset(); }
        if (chunk && !store.DataPath.empty()) {
            std::remove(store.DataPath.c_str());
            data = std::fopen(store.DataPath.c_str(), "wb");
        }
        buffer = data ? chunk.get() : nullptr;
    }
    if (!buffer) {  // nothing to compute into: the signal stays incomplete
        if (data) std::fclose(data);
        return;
    }

    SessionFormulaEnv env(record);
    std::string error;
    int64_t overviewDone = 0;
    const MathSignalResult result = ComputeMathSamples(
        request, signal->Formula, env, buffer,
        [&](const double *samples, int64_t, int64_t count) {
            if (inMemory) return true;
            if (std::fwrite(samples, sizeof(double), static_cast<size_t>(count), data) != static_cast<size_t>(count))
                return false;
            overviewDone += BuildOverview(record, samples, count, overview.data() + overviewDone);
            return true;
        },
        [&] { return CheckStop(record) != 0; }, error);
    if (data && std::fclose(data) != 0 && result == MathSignalResult::Complete) return;
    if (result == MathSignalResult::EvaluationError) {
        ShowMessage(record, "%s\n%s", error.c_str(), signal->Name.c_str());
        return;
    }
    // A formula that did not compile computes nothing and stays incomplete.
    if (shape == MathShapeFormula && (!signal->Formula || signal->Formula->NodeCount == 0)) return;
    if (result != MathSignalResult::Complete) return;

    store.Complete = 1;
    MarkSamplesChanged(store);
    store.Step = tb.SampleInterval;
    store.Points = static_cast<uint32_t>(n);
    store.Span = tb.WindowLength;
    if (signal->Formula) signal->Formula->Text = text;
    signal->Label = signal->Name + ": f(x)=" + text;
    UpdateSignalLabel(record, view, slot);
    if (!inMemory) {
        std::remove(store.OverviewPath.c_str());
        if (FILE *o = std::fopen(store.OverviewPath.c_str(), "wb")) {
            const bool written = std::fwrite(overview.data(), sizeof(double), overview.size(), o) == overview.size();
            store.HasOverview = (std::fclose(o) == 0 && written) ? 1 : 0;
        }
    }
}

void BuildMathSignal(SessionRecord *record, int view, int slot) {
    if (!ValidSlot(record, view, slot) || g_building) return;
    SignalSlot &s = record->ViewRecords[view].Slots[slot];
    if (FieldText(s).empty()) return;
    ReentryGuard guard(g_building);
    SignalRecord *signal = s.Signal;
    char text[300];
    std::snprintf(text, sizeof text, Text(record, "Построение %s", "%s building"), signal->Name.c_str());
    BeginStage(record, kStageBuild, record->Config.Timebases[view].Points, text, static_cast<int>(signal->Colour));
    const int shape = s.Shape;
    ApplyGeneratorShape(record, view, slot, shape);
    ComputeMathSignal(record, view, slot, shape);
    if (signal->Formula) {
        signal->Formula->NoisePercent = Number(s.FormulaFunctionPanel, CLC2_N, 0.0);
        signal->Formula->AveragingPoints = std::max(1, static_cast<int>(Number(s.FormulaFunctionPanel, CLC2_K, 1.0)));
    }
}

namespace {

// The slot whose calculator panel raised an event (not the active one, which another view may
// have changed meanwhile).
bool FindPanelSlot(const SessionRecord *record, int panel, bool formulaPanel, int *view, int *slot) {
    for (int v = 0; v < kViewCount; ++v)
        for (int k = 0; k < record->ViewRecords[v].SlotCount; ++k) {
            const SignalSlot &s = record->ViewRecords[v].Slots[k];
            if ((formulaPanel ? s.FormulaPanel : s.FormulaFunctionPanel) == panel) {
                *view = v;
                *slot = k;
                return true;
            }
        }
    return false;
}

}  // namespace

int fnCLCallback(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *record = GetSessionFromPanel(callbackData, panel);
    if (!record) return 0;
    int view = 0, slot = 0;
    if (!FindPanelSlot(record, panel, false, &view, &slot)) return 0;
    // Refreshes the field from the changed settings, or compiles again for the formula shape; the
    // samples stay as they are until the next build.
    ApplyGeneratorShape(record, view, slot, record->ViewRecords[view].Slots[slot].Shape);
    return 0;
}

int CLCCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *record = GetSessionFromPanel(callbackData, panel);
    if (!record) return 0;
    int view = 0, slot = 0;
    if (!FindPanelSlot(record, panel, true, &view, &slot)) return 0;
    std::string inserted;
    if (control == CLC_F) {
        GetCtrlValue(panel, control, &inserted);  // the example's formula
    } else {
        GetCtrlAttr(panel, control, CtrlAttr::LabelText, &inserted);  // the key's caption
    }
    if (inserted.empty()) return 0;
    const ToolbarItemDesc &field = record->ViewRecords[view].Slots[slot].Toolbar[kFormulaFieldItem];
    if (field.ItemPanel <= 0) return 0;
    std::string text;
    GetCtrlValue(field.ItemPanel, field.ItemControl, &text);
    // The end of the text is the starting value, so the insertion goes there if the call below
    // does not supply a position.
    int cursor = static_cast<int>(text.size());
    GetCtrlTextCursor(field.ItemPanel, field.ItemControl, &cursor);
    if (!InsertIntoFormula(text, cursor, inserted)) return 0;
    SetCtrlValue(field.ItemPanel, field.ItemControl, text);
    // Set after the text, since the position refers to the new contents. It sits behind the
    // insertion, so pressing "sin" and then "(" gives "sin(".
    SetCtrlTextCursor(field.ItemPanel, field.ItemControl, cursor);
    return 0;
}
