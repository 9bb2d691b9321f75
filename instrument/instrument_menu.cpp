// The instrument menu: Utilities (reset, configuration, test mode, interpolation, synchronisation
// adjustment) and Help (the version panel, the help file).
#include "instrument/instrument_menu.h"

#include <algorithm>
#include <string>

#include "drivers/pelkor_32.h"
#include "drivers/tolvar_32.h"
#include "framework/messages.h"
#include "framework/session.h"
#include "instrument/module_config.h"
#include "platform/sysenv/sysenv.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/timebase.h"

namespace {

// The revision texts a driver writes: cleared before every query, so that a failed query shows an
// empty line and never an earlier driver's or module's text.
struct RevisionTexts {
    char first[256] = {};
    char second[256] = {};
};

int ModuleEntries(const SessionRecord *r) { return std::clamp(r->ModuleCount, 0, kMaxModules); }

// Inverts the check mark of a menu item; the new state.
int ToggleCheck(SessionRecord *r, int item) {
    int checked = 0;
    GetMenuAttr(r->MainMenuBar, item, MenuAttr::Checked, &checked);
    checked = checked ? 0 : 1;
    SetMenuAttr(r->MainMenuBar, item, MenuAttr::Checked, checked);
    return checked;
}

void ResetModules(SessionRecord *r) {
    for (int i = 0; i < ModuleEntries(r); ++i) {
        const uint32_t session = r->Modules[i].DriverSession;
        if (IsRealSession(session)) CheckDriverStatus(r, session, "tolvar_reset", tolvar_reset(session));
    }
    r->SettingsChanged = 1;
}

}  // namespace

void ShowVersionPanel(SessionRecord *r) {
    if (!r || r->AboutPanel <= 0) return;
    const int about = r->AboutPanel;
    ClearRing(about, ABOUT_INST_VERSION);
    std::string driver;
    for (int i = 0; i < ModuleEntries(r); ++i) {
        RevisionTexts texts;
        const uint32_t session = r->Modules[i].DriverSession;
        if (IsRealSession(session)) {
            tolvar_revision_query(session, texts.first, texts.second);
            driver = texts.first;
        }
        InsertRingItem(about, ABOUT_INST_VERSION, -1, texts.second, texts.second);
    }
    if (ModuleEntries(r) > 0) SetRingIndex(about, ABOUT_INST_VERSION, 0);
    SetCtrlValue(about, ABOUT_DRVR_VERSION, driver);
    RevisionTexts carrier;
    pelkor_revision_query(0, carrier.first, carrier.second);
    SetCtrlValue(about, ABOUT_DRVR_VERSION_2, carrier.first);
    SetCtrlValue(about, ABOUT_SOFT_VERSION, kPanelVersion);
    DisplayPanel(about);
}

void OpenHelpFile(SessionRecord *r) {
    if (!r) return;
    const std::string path = FindPanelFile(kHelpFileName);
    if (path.empty()) {
        ShowMessage(r, "%s", Text(r, "Файл справки zarvik.chm не найден", "Help file zarvik.chm not found"));
        return;
    }
    if (OpenDocument(path) != 0)
        ShowMessage(r, "%s", Text(r, "Не удалось открыть файл справки zarvik.chm", "Cannot open help file zarvik.chm"));
}

void MInstrCallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *r = GetSessionFromMenuBar(callbackData, menuBar, panel);
    if (!r || menuItem <= MENU_INSTR) return;
    // The settings act at once, also during a run: the next arming reconfigures the modules.
    switch (menuItem) {
    case MENU_INSTR_RESET: ResetModules(r); break;
    case MENU_INSTR_CNFG: ConfigureModules(r); break;  // it reports its own failures
    case MENU_INSTR_TEST:
        r->Config.TestMode = int16_t(ToggleCheck(r, MENU_INSTR_TEST));
        NotifyTimebaseChanged(r);
        r->SettingsChanged = 1;
        break;
    case MENU_INSTR_ITP:
        // Only how the views read samples for drawing: nothing to send to the module.
        r->Config.InterpolationOn = ToggleCheck(r, MENU_INSTR_ITP);
        break;
    case MENU_INSTR_SNH:
        r->Config.SyncAdjust = ToggleCheck(r, MENU_INSTR_SNH);
        r->SettingsChanged = 1;
        break;
    case MENU_HLP_VRS: ShowVersionPanel(r); break;
    case MENU_HLP_HLP: OpenHelpFile(r); break;
    default: break;
    }
}
