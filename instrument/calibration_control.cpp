// The calibration toolbar: the memory buttons, the mode ring, the calibrate button; and the
// refresh that shows the image on the four calibration panels.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/tolvar_32.h"
#include "framework/layout_tree.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "framework/toolbar_builder.h"
#include "framework/toolbar_callbacks.h"
#include "instrument/calibration.h"
#include "instrument/calibration_image.h"
#include "instrument/module_config.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/plotting.h"

namespace {

constexpr int kRangeMenu20V = MRNG_RANG_9, kRangeMenu50V = MRNG_RANG_10, kRangeMenuAll = MRNG_RANG_10 + 1;

bool IsItem(const ToolbarItemDesc &item, int toolbar, int index) {
    return item.Toolbar > 0 && item.Toolbar == toolbar && item.Index == index;
}

void SetItemValue(const ToolbarItemDesc &item, int on) {
    if (item.ItemPanel > 0 && IsPanel(item.ItemPanel)) SetCtrlValue(item.ItemPanel, item.ItemControl, on);
}

// The tab page of the calibration row that shows a panel's node.
void ShowCalibrationPage(BasePanelNode *node) {
    BasePanelNode *tabs = node ? node->Parent : nullptr;
    if (!tabs || tabs->Kind != LayoutTabs || !tabs->TabControl) return;
    CurrentLayoutPanels().SetActivePage(tabs->Panel, tabs->TabControl, node->Index);
}

}  // namespace

// ---- the refresh ----

void RefreshCalibrationPanels(SessionRecord *r) {
    if (!r) return;
    SignalRecord *signal = r->CurrentChannelSignal;
    if (!IsChannelSignal(signal)) return;
    const int ch = signal->Channel->InputNumber;
    const int range = CalibrationRange(r), imp = CalibrationImpedance(r);
    const int source = std::clamp(range, 0, 7);
    // A running calibration keeps the buffer it writes its results into.
    const uint32_t session = signal->Channel->Module->DriverSession;
    const int32_t status = AcquireCalibrationImage(r, session, r->ActiveCalibration != nullptr);
    if (status < 0) CheckDriverStatus(r, session, "tolvar_dataRPZU_Q", status);
    const CalibrationImage im = SessionCalibrationImage(r);
    if (!im.Valid()) {
        if (status >= 0) ShowCalibrationMessage(r, kMessageNoImage);
        return;
    }
    const int adc = r->CalAdcPanel;

    // The part switches reach the signal's sub-traces.
    CopyPartSwitches(r, signal);

    // The input's own tables: "all" has no element in them.
    if (range < kCalibrationAllRanges && adc > 0) {
        static const int kOffsets[4] = {CACP_OFS_1, CACP_OFS_2, CACP_OFS_3, CACP_OFS_4};
        static const int kGains[4] = {CACP_AMP_1, CACP_AMP_2, CACP_AMP_3, CACP_AMP_4};
        for (int n = 1; n <= 4; ++n) {
            ShowCalibrationValue(adc, kOffsets[n - 1],
                                 im.U16(cal::OFS_n, cal::PartElement(cal::OFS_n, n, ch, range, imp)));
            ShowCalibrationValue(adc, kGains[n - 1],
                                 im.U16(cal::AMP_n, cal::PartElement(cal::AMP_n, n, ch, range, imp)));
        }
        const int el = cal::InputElement(cal::Kd, ch, range, imp);
        ShowCalibrationValue(adc, CACP_OFS, im.U16(cal::OFS, el));
        ShowCalibrationValue(adc, CACP_OFS_FNC, im.U16(cal::OFS_FNC, el));
        ShowCalibrationValue(adc, CACP_K, im.F64(cal::KOf, el));
        ShowCalibrationValue(adc, CACP_Kd, im.F64(cal::Kd, el));
        const int th = cal::InputElement(cal::capL10, ch, range, imp);
        ShowCalibrationValue(adc, CACP_capL10, im.U16(cal::capL10, th));
        ShowCalibrationValue(adc, CACP_capL20, im.U16(cal::capL20, th));
        ShowCalibrationValue(adc, CACP_KL1, im.F64(cal::KL1, th));
        ShowCalibrationValue(adc, CACP_KL2, im.F64(cal::KL2, th));
        ShowCalibrationValue(adc, CACP_capL1, 2048);
        ShowCalibrationValue(adc, CACP_capL2, 2048);
    }

    // The start input.
    if (const int cb = r->CalThresholdPanel; cb > 0) {
        const int th = cal::InputElement(cal::capL10, 2, 0, 0);
        ShowCalibrationValue(cb, CB_capL10, im.U16(cal::capL10, th));
        ShowCalibrationValue(cb, CB_capL20, im.U16(cal::capL20, th));
        ShowCalibrationValue(cb, CB_KL1, im.F64(cal::KL1, th));
        ShowCalibrationValue(cb, CB_KL2, im.F64(cal::KL2, th));
        ShowCalibrationValue(cb, CB_capL1, 2048);
        ShowCalibrationValue(cb, CB_capL2, 2048);
    }

    // The sources, on range 7 for the input ranges above theirs.
    ShowCalibrationValue(r->CalSourcePanel, CGNR_KUo, im.F64(cal::KUo, source));
    ShowCalibrationValue(r->CalSourcePanel, CGNR_KUp, im.F64(cal::KUp, source));
    ShowCalibrationValue(r->CalSourcePanel, CGNR_KUm, im.F64(cal::KUm, source));
    ShowCalibrationValue(r->CalPulseSourcePanel, CGN2_capC, im.U16(cal::capC, source));
    ShowCalibrationValue(r->CalPulseSourcePanel, CGN2_capU, im.U16(cal::capU, source));
    ShowCalibrationValue(r->CalPulseSourcePanel, CGN2_Kd, im.F64(cal::KdG, source));

    r->SettingsChanged = 1;
    if (range < kCalibrationAllRanges)
        ShowCalibrationValue(adc, CACP_kUf, im.F64(cal::kUf, cal::InputElement(cal::kUf, ch, range, imp)));
}

// ---- the memory buttons ----

int cbRDWRCallback(int toolbar, int item, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (!r) return 0;
    ToolbarItemDesc &read = r->CalibrationItems[kCalItemRead];
    ToolbarItemDesc &write = r->CalibrationItems[kCalItemWrite];
    const bool reading = IsItem(read, toolbar, item);
    if (!reading && !IsItem(write, toolbar, item)) return 0;
    ToolbarItemDesc &pressed = reading ? read : write;
    if (!IsChannelSignal(r->CurrentChannelSignal)) {
        SetItemValue(pressed, 0);
        return -1;
    }
    r->LastDriverStatus = 0;
    if (CalibrationCommandRefused(r)) {
        SetItemValue(pressed, 0);
        return -1;
    }
    const CalibrationImage im = SessionCalibrationImage(r);
    if (!im.Valid()) {
        ShowCalibrationMessage(r, kMessageNoImage);
        SetItemValue(pressed, 0);
        return -1;
    }

    read.Enabled = write.Enabled = 0;
    ApplyToolbarItemStates(r->CalibrationItems, kCalibrationItemCount);
    SetItemValue(pressed, 1);

    const uint32_t session = r->CurrentChannelSignal->Channel->Module->DriverSession;
    if (reading) {
        int32_t status = 0;
        if (IsRealSession(session)) {
            // The module's memory comes in apart, so that a failed read leaves the image whole.
            std::vector<uint8_t> memory(im.Data, im.Data + im.Size);
            status = CheckDriverStatus(r, session, "tolvar_readDataRPZU",
                                       tolvar_readDataRPZU(session, memory.data(), im.Size));
            if (status == 0) std::memcpy(im.Data, memory.data(), memory.size());
        }
        if (status == 0) {
            RefreshCalibrationPanels(r);
            r->SettingsChanged = 1;
        }
    } else if (IsRealSession(session)) {
        CheckDriverStatus(r, session, "tolvar_writeDataRPZU", tolvar_writeDataRPZU(session, im.Data, im.Size));
    } else {
        // Nothing was written: the operator is told so.
        ShowCalibrationMessage(r, kMessageNotConnected);
        r->LastDriverStatus = -1;
    }

    Delay(0.1);
    read.Enabled = write.Enabled = 1;
    ApplyToolbarItemStates(r->CalibrationItems, kCalibrationItemCount);
    SetItemValue(read, 0);
    SetItemValue(write, 0);
    return r->LastDriverStatus;
}

// ---- the mode ring ----

int MCbrCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    const ToolbarItemDesc &ring = r->CalibrationItems[kCalItemMode];
    if (panel != ring.PopupPanelHandle || control != CMOD_CMOD) return 0;
    int mode = 0;
    GetCtrlValue(panel, CMOD_CMOD, &mode);
    const int menu = r->CalibrationItems[kCalItemRange].MenuBarHandle;
    auto dim = [&](int item, int dimmed) {
        if (menu > 0) SetMenuAttr(menu, item, MenuAttr::Dimmed, dimmed);
    };
    switch (mode) {
    case kProcedureVoltageSource:
        dim(kRangeMenu20V, 1);
        dim(kRangeMenu50V, 1);
        dim(kRangeMenuAll, 1);
        ShowCalibrationPage(r->CalSourceNode);
        break;
    case kProcedurePulseSource:
        dim(kRangeMenu20V, 1);
        dim(kRangeMenu50V, 1);
        dim(kRangeMenuAll, 0);
        ShowCalibrationPage(r->CalPulseSourceNode);
        break;
    case kProcedureAdc:
        dim(kRangeMenu20V, 0);
        dim(kRangeMenu50V, 0);
        dim(kRangeMenuAll, 0);
        ShowCalibrationPage(r->CalAdcNode);
        break;
    case kProcedureStartThresholds: ShowCalibrationPage(r->CalThresholdNode); break;
    default: break;
    }
    return 0;
}

// ---- the calibrate button ----

void RunCalibrationMode(SessionRecord *r, int mode) {
    int togglePanel = 0, toggleControl = 0;
    switch (mode) {
    case kProcedureVoltageSource: togglePanel = r->CalSourcePanel, toggleControl = CGNR_CLBR; break;
    case kProcedurePulseSource: togglePanel = r->CalPulseSourcePanel, toggleControl = CGN2_CLBR; break;
    case kProcedureAdc: togglePanel = r->CalAdcPanel, toggleControl = CACP_CLBR; break;
    default: break;
    }
    CalibrationRun *run = StartCalibrationRun(r, mode, togglePanel, toggleControl);
    if (!run) return;
    r->CalibrationMode = 1;
    const char *module = run->Module->DisplayName.c_str(), *name = run->Signal->Name.c_str();
    char text[300] = "";
    switch (mode) {
    case kProcedureVoltageSource: std::snprintf(text, sizeof text, "Калибровка ГНПТ %s", module); break;
    case kProcedurePulseSource: std::snprintf(text, sizeof text, "Калибровка ГИПФ %s", module); break;
    case kProcedureAdc: std::snprintf(text, sizeof text, "Калибровка АЦП %s", name); break;
    case kProcedureStartThresholds: std::snprintf(text, sizeof text, "Калибровка CB %s", name); break;
    default: break;
    }
    BeginStage(r, StageCalibration, r->Config.Timebases[kViewOscillogram].Points, text,
               static_cast<int>(run->Signal->Colour));
    switch (mode) {
    case kProcedureVoltageSource: VoltageSourceCalibration(r, run); break;
    case kProcedurePulseSource: PulseSourceCalibration(r, run); break;
    case kProcedureAdc: AdcCalibration(r, run); break;
    case kProcedureStartThresholds: ThresholdCalibration(r, run, true); break;
    default: break;  // another value of the ring runs nothing
    }
    EndStage(r);
    FinishCalibrationRun(r, run);
}

int CBRCallback(int toolbar, int item, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (!r || r->DemoMode) return 0;
    if (!IsItem(r->CalibrationItems[kCalItemCalibrate], toolbar, item)) return 0;
    const ToolbarItemDesc &ring = r->CalibrationItems[kCalItemMode];
    int mode = 0;
    if (ring.PopupPanelHandle > 0) GetCtrlValue(ring.PopupPanelHandle, CMOD_CMOD, &mode);
    RunCalibrationMode(r, mode);
    return 0;
}
