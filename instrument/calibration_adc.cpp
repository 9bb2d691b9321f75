// The ADC calibration (panel CACP): the offset and gain codes of the four interleaved ADC parts,
// the offset scale, the divider factor of the 20 V and 50 V ranges and the gain ratio of the
// bandwidths, range by range; and the panel's entry, reset and display controls.
#include <cmath>
#include <vector>

#include "drivers/tolvar_32.h"
#include "framework/messages.h"
#include "framework/session.h"
#include "instrument/calibration.h"
#include "instrument/calibration_image.h"
#include "instrument/module_config.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/plotting.h"
#include "views/timebase_tables.h"

namespace {

constexpr int kOffsetFields[4] = {CACP_OFS_1, CACP_OFS_2, CACP_OFS_3, CACP_OFS_4};
constexpr int kGainFields[4] = {CACP_AMP_1, CACP_AMP_2, CACP_AMP_3, CACP_AMP_4};
constexpr int kColourSwitches[8] = {CACP_COLOR_1, CACP_COLOR_2, CACP_COLOR_3, CACP_COLOR_4,
                                    CACP_GRAPH_1, CACP_GRAPH_2, CACP_GRAPH_3, CACP_GRAPH_4};
// A part search that has not finished after twice the span of the codes does not converge.
constexpr int kPartSearchPasses = 512;
constexpr double kGeneratorHz = 1e7;

// The range, input and impedance one pass works on.
struct Pass {
    SessionRecord *r;
    CalibrationRun *run;
    int ch, k, imp;
    double R;
    int El() const { return cal::InputElement(cal::Kd, ch, k, imp); }
    int Th() const { return cal::InputElement(cal::capL10, ch, k, imp); }
    int Part(const cal::Field &f, int n) const { return cal::PartElement(f, n, ch, k, imp); }
    CalibrationImage Image() const { return SessionCalibrationImage(r); }
    int Panel() const { return r->CalAdcPanel; }
};

bool Generator(const Pass &p, double level) {
    return CalibrationCall(p.r, p.run, "tolvar_setGenerator", [&] {
        return tolvar_setGenerator(p.run->Session, int16_t(p.ch), int16_t(p.imp + 1), 0, 1, &level, kGeneratorHz);
    });
}

bool Input(const Pass &p, double range, int bandwidth, double *offset) {
    return CalibrationCall(p.r, p.run, "tolvar_configInput", [&] {
        return tolvar_configInput(p.run->Session, int16_t(p.ch), 1, 0, int16_t(p.imp), int16_t(bandwidth), &range,
                                  offset);
    });
}

// tolvar_config (checked), the pause, tolvar_trigger, the record and its readings.
bool Measure(const Pass &p, double pause) { return CalibrationAcquire(p.r, p.run, pause, true, false) == 0; }

bool Divider(const Pass &p, double volts) {
    return CalibrationCall(p.r, p.run, "tolvar_configClbr20_50",
                           [&] { return tolvar_configClbr20_50(p.run->Session, int16_t(p.ch), volts); });
}

bool Filter(const Pass &p, int bandwidth) {
    return tolvar_calcKsmFNC(p.r, p.run->Signal, p.k, int16_t(p.imp), p.run->ModuleIndex, bandwidth) == 0;
}

void ShowParts(const Pass &p, const cal::Field &f) {
    const CalibrationImage im = p.Image();
    const int *fields = &f == &cal::OFS_n ? kOffsetFields : kGainFields;
    for (int n = 1; n <= 4; ++n) ShowCalibrationValue(p.Panel(), fields[n - 1], im.U16(f, p.Part(f, n)));
}

// The four codes of a part table towards the target reading: each part's code steps by one
// against the side of the target its reading is on, and a part has finished when its reading has
// changed sides three times, or has met the target on three passes in a row.
bool PartSearch(const Pass &p, const cal::Field &f, double target, bool redrawFirst) {
    const CalibrationImage im = p.Image();
    const uint32_t s = p.run->Session;
    double ring[4][4] = {};
    int slot = 0, passes[4] = {0, 0, 0, 0}, hits[4] = {0, 0, 0, 0};
    auto acquire = [&] {
        ShowParts(p, f);
        if (!CalibrationCall(p.r, p.run, "tolvar_configACP",
                             [&] { return tolvar_configACP(s, int16_t(p.ch), int16_t(p.k), int16_t(p.imp), nullptr); }))
            return false;
        if (CalibrationAcquire(p.r, p.run, 0.1, false, false, redrawFirst) != 0) return false;
        for (int n = 1; n <= 4; ++n) ring[slot][n - 1] = CalibrationPartReading(p.r, n);
        return true;
    };
    if (!acquire()) return false;
    for (int pass = 1; passes[0] < 3 || passes[1] < 3 || passes[2] < 3 || passes[3] < 3; ++pass) {
        if (pass > kPartSearchPasses) {
            CalibrationNotDone(p.r, p.run, "поиск кодов частей АЦП не сошёлся",
                               "the ADC part code search did not converge", p.k);
            return false;
        }
        const int previous = slot;
        slot = (slot + 1) % 4;
        if (!acquire()) return false;
        for (int n = 1; n <= 4; ++n) {
            const int el = p.Part(f, n);
            PartSearchState part{im.U16(f, el), passes[n - 1], hits[n - 1]};
            PartSearchStep(ring[slot][n - 1] - target, ring[previous][n - 1] - target, &part);
            im.SetU16(f, el, part.Code);
            passes[n - 1] = part.Passes;
            hits[n - 1] = part.Hits;
        }
        if (CalibrationStopped(p.r, p.run)) return false;
    }
    return true;
}

// A factor that came out infinite or not a number is not stored: the run fails, naming it.
bool StoreFactor(const Pass &p, const cal::Field &f, int el, double value, int control, const char *name) {
    if (!std::isfinite(value)) {
        std::string ru = std::string(name) + " не вычисляется", en = std::string(name) + " cannot be computed";
        CalibrationNotDone(p.r, p.run, ru.c_str(), en.c_str(), p.k);
        return false;
    }
    p.Image().SetF64(f, el, value);
    ShowCalibrationValue(p.Panel(), control, value);
    return true;
}

// The 20 V and 50 V ranges: the divider's factor from the same levels read through the 5 V range
// and through the divider; the rest of the range is the 10 V range's.
bool DividerPath(const Pass &p) {
    const CalibrationImage im = p.Image();
    const int el = p.El(), th = p.Th(), panel = p.Panel();
    im.SetF64(cal::Kd, el, 1.0);
    const int from = cal::InputElement(cal::Kd, p.ch, 7, p.imp),
              fromTh = cal::InputElement(cal::capL10, p.ch, 7, p.imp);
    for (const cal::Field *f : {&cal::KOf, &cal::KL1, &cal::KL2}) {
        const bool threshold = f->shape == cal::Shape::Threshold;
        im.SetF64(*f, threshold ? th : el, im.F64(*f, threshold ? fromTh : from));
    }
    for (const cal::Field *f : {&cal::OFS, &cal::OFS_FNC, &cal::capL10, &cal::capL20}) {
        const bool threshold = f->shape == cal::Shape::Threshold;
        im.SetU16(*f, threshold ? th : el, im.U16(*f, threshold ? fromTh : from));
    }
    for (int n = 1; n <= 4; ++n) {
        im.SetU16(cal::OFS_n, p.Part(cal::OFS_n, n),
                  im.U16(cal::OFS_n, cal::PartElement(cal::OFS_n, n, p.ch, 7, p.imp)));
        im.SetU16(cal::AMP_n, p.Part(cal::AMP_n, n),
                  im.U16(cal::AMP_n, cal::PartElement(cal::AMP_n, n, p.ch, 7, p.imp)));
    }
    ShowParts(p, cal::OFS_n);
    ShowParts(p, cal::AMP_n);
    ShowCalibrationValue(panel, CACP_K, im.F64(cal::KOf, el));
    ShowCalibrationValue(panel, CACP_OFS, im.U16(cal::OFS, el));
    ShowCalibrationValue(panel, CACP_OFS_FNC, im.U16(cal::OFS_FNC, el));
    ShowCalibrationValue(panel, CACP_KL1, im.F64(cal::KL1, th));
    ShowCalibrationValue(panel, CACP_KL2, im.F64(cal::KL2, th));
    ShowCalibrationValue(panel, CACP_capL10, im.U16(cal::capL10, th));
    ShowCalibrationValue(panel, CACP_capL20, im.U16(cal::capL20, th));
    ShowCalibrationValue(panel, CACP_Kd, 1.0);

    double offset = 0.0;
    if (!Input(p, 5.0, 4, &offset)) return false;
    const bool twenty = p.k == 8;
    const double direct[2] = {0.0, twenty ? 4.0 : 2.0}, divided[2] = {0.0, twenty ? 8.0 : 10.0};
    double a[2] = {}, b[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (!Generator(p, direct[i]) || !Measure(p, 1.0)) return false;
        a[i] = CalibrationMean(p.r);
    }
    if (!Divider(p, p.R)) return false;
    for (int i = 0; i < 2; ++i) {
        if (!Generator(p, divided[i]) || !Measure(p, 1.0)) return false;
        b[i] = CalibrationMean(p.r);
    }
    if (!StoreFactor(p, cal::Kd, el, (a[1] - a[0]) / (b[1] - b[0]), CACP_Kd, "Kd")) return false;
    if (!Divider(p, 0.0)) return false;
    return Filter(p, 4) && Filter(p, 3);
}

// The ranges 0.05 V to 10 V.
bool MainPath(const Pass &p) {
    const CalibrationImage im = p.Image();
    const int el = p.El(), panel = p.Panel();
    for (int n = 1; n <= 4; ++n) {
        im.SetU16(cal::OFS_n, p.Part(cal::OFS_n, n), 128);
        im.SetU16(cal::AMP_n, p.Part(cal::AMP_n, n), 128);
    }
    im.SetF64(cal::KOf, el, 1.0);
    ShowParts(p, cal::OFS_n);
    ShowParts(p, cal::AMP_n);
    ShowCalibrationValue(panel, CACP_K, 1.0);
    if (!Filter(p, 4)) return false;

    const double vg = 0.8 * p.R;
    if (!Generator(p, 0.0) || !PartSearch(p, cal::OFS_n, 0.0, false)) return false;
    if (!Generator(p, vg * (1 + p.imp)) || !PartSearch(p, cal::AMP_n, vg, true)) return false;
    if (!Filter(p, 4)) return false;
    Delay(0.5);
    if (!Generator(p, 0.0)) return false;

    // The scale of the input offset.
    im.SetF64(cal::KOf, el, 1.0);
    ShowCalibrationValue(panel, CACP_K, 1.0);
    double vo = 0.6 * p.R;
    if (!Input(p, p.R, 4, &vo) || !Measure(p, 0.5)) return false;
    const double reading = CalibrationMean(p.r);
    if (!StoreFactor(p, cal::KOf, el, reading != 0.0 ? vo / reading : NAN, CACP_K, "KOf")) return false;

    if (CalibrateThresholds(p.r, p.run->Signal, p.k, p.imp, p.ch, panel) != 0) return false;
    im.SetF64(cal::Kd, el, 1.0);
    ShowCalibrationValue(panel, CACP_Kd, 1.0);
    if (!Filter(p, 4) || !Filter(p, 3)) return false;

    // The gain ratio of the bandwidths, measured on the 1 V range for all ten.
    if (p.k == 4) {
        const int kuf = cal::InputElement(cal::kUf, p.ch, 4, p.imp);
        im.SetF64(cal::kUf, kuf, 1.0);
        ShowCalibrationValue(panel, CACP_kUf, 1.0);
        double zero = 0.0;
        if (!Generator(p, 0.8) || !Input(p, 1.0, 4, &zero) || !Measure(p, 0.5)) return false;
        const double g4 = CalibrationMean(p.r);
        zero = 0.0;
        if (!Input(p, 1.0, 3, &zero) || !Measure(p, 0.5)) return false;
        const double g3 = CalibrationMean(p.r);
        if (!StoreFactor(p, cal::kUf, kuf, g3 != 0.0 ? g4 / g3 : NAN, CACP_kUf, "kUf")) return false;
        for (int i = 0; i < 10; ++i) im.SetF64(cal::kUf, cal::InputElement(cal::kUf, p.ch, i, p.imp), g4 / g3);
        ProcessSystemEvents();
    }
    return true;
}

// ---- the panel's own controls ----

bool EntryRange(SessionRecord *r, int *range) {
    *range = CalibrationRange(r);
    if (*range >= kCalibrationAllRanges) {
        ShowCalibrationMessage(r, kMessageAllRanges);
        return false;
    }
    if (!SessionCalibrationImage(r).Valid()) {
        ShowCalibrationMessage(r, kMessageNoImage);
        return false;
    }
    return true;
}

// One typed field of the entry: its value when it lies in [low, high] (finite; above low when
// open), else the bounds to tell.
struct EntryField {
    int control;
    double low, high;
    bool openLow;
    const char *allowedRu, *allowedEn;
    std::string nameRu, nameEn;
};

void AdcEntry(SessionRecord *r, int ch, int range, int imp) {
    const CalibrationImage im = SessionCalibrationImage(r);
    const int panel = r->CalAdcPanel;
    const int el = cal::InputElement(cal::Kd, ch, range, imp), th = cal::InputElement(cal::capL10, ch, range, imp);
    const double inf = INFINITY;
    struct Item {
        EntryField field;
        const cal::Field *target;
        int element;
        double image;
    };
    std::vector<Item> items;
    static const char *const kPartRu[4] = {"А", "В", "С", "D"}, *const kPartEn[4] = {"A", "B", "C", "D"};
    const char *byteRu = "допустимо от 0 до 255", *byteEn = "allowed 0 to 255";
    const char *wordRu = "допустимо от 0 до 65535", *wordEn = "allowed 0 to 65535";
    const char *levelRu = "допустимо от 0 до 4095", *levelEn = "allowed 0 to 4095";
    const char *finiteRu = "допустимо конечное число", *finiteEn = "allowed a finite number";
    for (int n = 1; n <= 4; ++n) {
        const int oe = cal::PartElement(cal::OFS_n, n, ch, range, imp),
                  ae = cal::PartElement(cal::AMP_n, n, ch, range, imp);
        items.push_back(
            {{kOffsetFields[n - 1], 0, 255, false, byteRu, byteEn, std::string("смещения части ") + kPartRu[n - 1],
              std::string("for the offset of part ") + kPartEn[n - 1]},
             &cal::OFS_n,
             oe,
             double(im.U16(cal::OFS_n, oe))});
        items.push_back(
            {{kGainFields[n - 1], 0, 255, false, byteRu, byteEn, std::string("усиления части ") + kPartRu[n - 1],
              std::string("for the gain of part ") + kPartEn[n - 1]},
             &cal::AMP_n,
             ae,
             double(im.U16(cal::AMP_n, ae))});
    }
    items.push_back(
        {{CACP_OFS, 0, 65535, false, wordRu, wordEn, "OFS", "for OFS"}, &cal::OFS, el, double(im.U16(cal::OFS, el))});
    items.push_back({{CACP_OFS_FNC, 0, 65535, false, wordRu, wordEn, "Fnc", "for Fnc"},
                     &cal::OFS_FNC,
                     el,
                     double(im.U16(cal::OFS_FNC, el))});
    items.push_back({{CACP_K, 0, inf, true, "допустимо конечное число больше 0", "allowed a finite number above 0",
                      "KOf", "for KOf"},
                     &cal::KOf,
                     el,
                     im.F64(cal::KOf, el)});
    items.push_back({{CACP_capL10, 0, 4095, false, levelRu, levelEn, "L1_0", "for L1_0"},
                     &cal::capL10,
                     th,
                     double(im.U16(cal::capL10, th))});
    items.push_back({{CACP_capL20, 0, 4095, false, levelRu, levelEn, "L2_0", "for L2_0"},
                     &cal::capL20,
                     th,
                     double(im.U16(cal::capL20, th))});
    items.push_back(
        {{CACP_KL1, -inf, inf, false, finiteRu, finiteEn, "K1", "for K1"}, &cal::KL1, th, im.F64(cal::KL1, th)});
    items.push_back(
        {{CACP_KL2, -inf, inf, false, finiteRu, finiteEn, "K2", "for K2"}, &cal::KL2, th, im.F64(cal::KL2, th)});

    // All fields or none.
    std::vector<double> values(items.size());
    const Item *refused = nullptr;
    for (size_t i = 0; i < items.size(); ++i) {
        const EntryField &f = items[i].field;
        double v = NAN;
        GetCtrlValue(panel, f.control, &v);
        values[i] = v;
        const bool ok = std::isfinite(v) && (f.openLow ? v > f.low : v >= f.low) && v <= f.high;
        if (ok) continue;
        ShowCalibrationValue(panel, f.control, items[i].image);
        if (!refused) refused = &items[i];
    }
    if (refused) {
        const EntryField &f = refused->field;
        ShowInvalidCalibrationValue(r, f.nameRu.c_str(), f.nameEn.c_str(), f.allowedRu, f.allowedEn);
        return;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].target->element == cal::Element::F64) im.SetF64(*items[i].target, items[i].element, values[i]);
        else im.SetU16(*items[i].target, items[i].element, uint16_t(values[i]));
    }
    r->SettingsChanged = 1;
}

void ResetOffsets(SessionRecord *r, int ch, int range, int imp) {
    const CalibrationImage im = SessionCalibrationImage(r);
    const int panel = r->CalAdcPanel, el = cal::InputElement(cal::OFS, ch, range, imp);
    for (int n = 1; n <= 4; ++n) {
        im.SetU16(cal::OFS_n, cal::PartElement(cal::OFS_n, n, ch, range, imp), 128);
        ShowCalibrationValue(panel, kOffsetFields[n - 1], 128);
    }
    im.SetU16(cal::OFS, el, 32768);
    im.SetU16(cal::OFS_FNC, el, 32768);
    ShowCalibrationValue(panel, CACP_OFS, 32768);
    ShowCalibrationValue(panel, CACP_OFS_FNC, 32768);
    r->SettingsChanged = 1;
}

void ResetGains(SessionRecord *r, int ch, int range, int imp) {
    const CalibrationImage im = SessionCalibrationImage(r);
    for (int n = 1; n <= 4; ++n) {
        im.SetU16(cal::AMP_n, cal::PartElement(cal::AMP_n, n, ch, range, imp), 128);
        ShowCalibrationValue(r->CalAdcPanel, kGainFields[n - 1], 128);
    }
    r->SettingsChanged = 1;
}

}  // namespace

void PartSearchStep(double e, double before, PartSearchState *part) {
    constexpr uint16_t kCodeMax = 255;
    if (e < 0) {
        if (part->Code < kCodeMax) ++part->Code;
        if (before >= 0) ++part->Passes;
        part->Hits = 0;
    } else if (e > 0) {
        if (part->Code > 0) --part->Code;
        if (before <= 0) ++part->Passes;
        part->Hits = 0;
    } else {
        if (before != 0) ++part->Passes;
        if (++part->Hits >= 3 && part->Passes < 3) part->Passes = 3;
    }
}

int32_t AdcCalibration(SessionRecord *r, CalibrationRun *run) {
    const uint32_t s = run->Session;
    if (!CalibrationTimebase(r, run)) return run->Outcome;
    // Program start: the measurements do not wait for a trigger that the panel had configured.
    if (!CalibrationCall(r, run, "tolvar_configTrigger", [&] { return tolvar_configTrigger(s, 0, 0); }))
        return run->Outcome;
    std::vector<int> ranges;
    if (run->Range < kCalibrationAllRanges) ranges.push_back(run->Range);
    else
        for (int k = 0; k < kInputRangeCount; ++k) ranges.push_back(k);
    for (int k : ranges) {
        Pass p{r, run, run->Input, k, run->Impedance, InputRangeTable[k]};
        // 50 Ohm ends before the ranges above 5 V.
        if (p.imp == 1 && p.R > 5.0) break;
        ShowCalibrationValue(r->CalAdcPanel, CACP_kUf, p.Image().F64(cal::kUf, p.El()));
        CalibrationSwitchRange(r, run, k);
        AcquireCalibrationImage(r, s, true);
        if (!(p.R >= 20.0 ? DividerPath(p) : MainPath(p))) return run->Outcome;
        if (CalibrationStopped(r, run)) return run->Outcome;
    }
    return 0;
}

int cbACPCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    SignalRecord *signal = r->CurrentChannelSignal;
    if (!IsChannelSignal(signal)) {
        if (control == CACP_CLBR) SyncCalibrationToggle(r, panel, control);
        return -1;
    }
    r->LastDriverStatus = 0;
    const int ch = signal->Channel->InputNumber, imp = CalibrationImpedance(r);
    int range = 0;
    switch (control) {
    case 0: RefreshCalibrationPanels(r); break;
    case CACP_CLBR:
        if (CalibrationCommandRefused(r)) SyncCalibrationToggle(r, panel, control);
        else RunCalibrationMode(r, kProcedureAdc);
        break;
    case CACP_VVOD:
        if (!CalibrationCommandRefused(r) && EntryRange(r, &range)) AdcEntry(r, ch, range, imp);
        break;
    case CACP_RST_1:
        if (!CalibrationCommandRefused(r) && EntryRange(r, &range)) ResetOffsets(r, ch, range, imp);
        break;
    case CACP_RST_2:
        if (!CalibrationCommandRefused(r) && EntryRange(r, &range)) ResetGains(r, ch, range, imp);
        break;
    default:
        for (int c : kColourSwitches)
            if (c == control) {
                // The switches take effect at once; the colours act at every redraw.
                CopyPartSwitches(r, signal);
                RedrawView(r, kViewOscillogram, signal);
            }
        break;
    }
    r->SettingsChanged = 1;
    return r->LastDriverStatus;
}
