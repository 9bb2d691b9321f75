// The main menu: panel configuration files, printing, exit and the language of the next start.
#include "views/main_menu.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "framework/layout_node.h"
#include "framework/main_window.h"
#include "framework/messages.h"
#include "framework/session.h"
#include "framework/settings.h"
#include "framework/window_callbacks.h"
#include "platform/sysenv/sysenv.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/panel_config.h"

namespace {

constexpr char kConfigPattern[] = "*.cfg";

// The ".cfg" rule: the name only has to contain it (case matters on this platform).
bool HasConfigName(const std::string &path) { return path.find(".cfg") != std::string::npos; }

void OpenFailed(SessionRecord *r) {
    ShowMessage(r, "%s", Text(r, "Ошибка открытия конфигурации панели", "Error opening panel configuration"));
}

void SaveFailed(SessionRecord *r) {
    ShowMessage(r, "%s",
                Text(r, "Ошибка сохранения конфигурации панели", "Error saving panel configuration to the file"));
}

}  // namespace

void OpenPanelConfiguration(SessionRecord *r) {
    if (!r) return;
    // Applying changes the time base, the trigger and the module settings: not under a run.
    if (r->RunLoopActive || r->RunningFlag) {
        ShowMessage(r, "%s",
                    Text(r, "Панель занята. Остановите выполняемую операцию, чтобы открыть конфигурацию панели.",
                         "The panel is busy. Stop the running operation before opening a panel configuration."));
        return;
    }
    std::string path;
    const int chosen = FileOpenPopup(r->ProjectDirectory.c_str(), kConfigPattern, kConfigPattern,
                                     Text(r, "Открыть конфигурацию панели", "Open panel configuration"), &path);
    if (chosen == kFileNone) return;
    if (chosen < 0) {
        OpenFailed(r);
        return;
    }
    r->LastFilePath = path;
    std::string bytes;
    int64_t size = 0;
    PanelConfig config{};
    if (!HasConfigName(path) || ReadFilePrefix(path, kPanelConfigSize, &bytes, &size) != 0 || size == 0 ||
        !DecodePanelConfigFile(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &config)) {
        OpenFailed(r);
        return;
    }
    r->Config = config;
    ApplyPanelConfig(r);
    // The check mark follows the loaded test mode, so that the next choice turns it off.
    if (r->MainMenuBar > 0) SetMenuAttr(r->MainMenuBar, MENU_INSTR_TEST, MenuAttr::Checked, r->Config.TestMode ? 1 : 0);
}

void SavePanelConfiguration(SessionRecord *r) {
    if (!r) return;
    std::string path;
    const int chosen = FileSavePopup(r->ProjectDirectory.c_str(), kConfigPattern, kConfigPattern,
                                     "Сохранить конфигурацию панели", &path);
    if (chosen == kFileNone) return;
    if (chosen < 0) {
        SaveFailed(r);
        return;
    }
    r->LastFilePath = path;
    // A name without ".cfg" is never opened.
    if (!HasConfigName(path)) {
        SaveFailed(r);
        return;
    }
    uint8_t block[kPanelConfigSize];
    EncodePanelConfig(r->Config, block);
    if (ReplaceFileContents(path, block, sizeof block) != 0) SaveFailed(r);
}

void PrintPane(SessionRecord *r, int menuItem) {
    if (!r) return;
    const BasePanelNode *node = nullptr;
    switch (menuItem) {
    case MENU_FILE_PRINT_SUBMENU_OSC: node = r->ViewRecords[kViewOscillogram].WindowNode; break;
    case MENU_FILE_PRINT_SUBMENU_FFT: node = r->ViewRecords[kViewSpectrum].WindowNode; break;
    case MENU_FILE_PRINT_SUBMENU_GST: node = r->ViewRecords[kViewHistogram].WindowNode; break;
    case MENU_FILE_PRINT_SUBMENU_MSR: node = r->MeasurePaneNode; break;
    case MENU_FILE_PRINT_SUBMENU_IMP: node = r->PulsePaneNode; break;
    default: return;
    }
    if (!node || node->Panel <= 0) return;
    // The whole panel, fitted to the page with its aspect ratio kept, through the print dialog; a
    // hidden pane prints as it stands.
    const int status = PrintPanel(node->Panel);
    if (status < 0 && status != kUiCancelled) ShowMessage(r, "%s", Text(r, "Ошибка печати", "Printing error"));
}

void ChooseNextLanguage(SessionRecord *r, int language) {
    if (!r) return;
    r->NextLanguage = language;
    if (WriteSettings(r, kSettingsFileName) != 0) {
        ShowMessage(
            r, "%s",
            Text(r, "Не удалось сохранить настройки в файле zarvik.ini", "Cannot save the settings to zarvik.ini"));
        return;
    }
    if (language != r->LanguageFlag)
        ShowMessage(
            r, "%s",
            Text(r, "Смена языка произойдет при следующем запуске панели", "Language changes after next panel load"));
}

void ZRVCallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *r = GetSessionFromMenuBar(callbackData, menuBar, panel);
    if (!r || menuItem <= 2) return;
    switch (menuItem) {
    case MENU_FILE_OPEN: OpenPanelConfiguration(r); break;
    case MENU_FILE_SAVE: SavePanelConfiguration(r); break;
    case MENU_FILE_PRINT_SUBMENU_OSC:
    case MENU_FILE_PRINT_SUBMENU_FFT:
    case MENU_FILE_PRINT_SUBMENU_GST:
    case MENU_FILE_PRINT_SUBMENU_MSR:
    case MENU_FILE_PRINT_SUBMENU_IMP: PrintPane(r, menuItem); break;
    case MENU_FILE_CLOSE: ConfirmQuit(r, Text(r, "Завершить работу?", "Close the panel?"), true); break;
    case MENU_TOOL_LAN_SUBMENU_3_RUS: ChooseNextLanguage(r, 0); break;
    case MENU_TOOL_LAN_SUBMENU_3_ENG: ChooseNextLanguage(r, 1); break;
    default: break;  // the print menu and its submenu, the separator and the dimmed data items
    }
}
