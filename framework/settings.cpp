// The settings file of a session: MAIN's geometry and the language, read while the window is
// built and written when the operator chooses a language.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/layout_node.h"
#include "framework/session.h"
#include "framework/settings.h"
#include "platform/inifile/inifile.h"
#include "platform/sysenv/sysenv.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"

namespace {

// Room left beside the rightmost toolbar item and below the lowest control of the control panel.
constexpr int kStartMargin = 6;
// What the window system adds around a window's client area (title bar and frame), kept free of
// the screen's available area by the start size.
constexpr int kWindowFrameWidth = 16, kWindowFrameHeight = 40;

// The right edge of the rightmost shown item of the main toolbar, in the strip's client area.
int MainToolbarExtent(const SessionRecord *r) {
    int extent = 0;
    for (const ToolbarItemDesc &item : r->MainItems) {
        if (item.Toolbar <= 0 || item.Index <= 0 || !item.Active) continue;
        int top = 0, left = 0, height = 0, width = 0, toolbarLeft = 0;
        if (Toolbar_GetItemGeometry(item.Toolbar, item.Index, &top, &left, &height, &width) < 0) continue;
        Toolbar_GetAttribute(item.Toolbar, ToolbarAttr::Left, &toolbarLeft);
        extent = std::max(extent, toolbarLeft + left + width);
    }
    return extent;
}

// The bottom edge of the lowest shown control of the control panel.
int ControlPanelExtent(const SessionRecord *r) {
    std::vector<int> controls;
    GetPanelControls(r->ControlPanel, &controls);
    int bottom = 0;
    for (int c : controls) {
        int visible = 0, top = 0, height = 0;
        if (GetCtrlAttr(r->ControlPanel, c, CtrlAttr::Visible, &visible) < 0 || !visible) continue;
        GetCtrlAttr(r->ControlPanel, c, CtrlAttr::Top, &top);
        GetCtrlAttr(r->ControlPanel, c, CtrlAttr::Height, &height);
        bottom = std::max(bottom, top + height);
    }
    return bottom;
}

// The available area of the screen that holds the point, else the first screen's.
bool ScreenAt(int top, int left, UiArea *area) {
    const std::vector<UiArea> screens = GetScreenAreas();
    if (screens.empty()) return false;
    *area = screens.front();
    for (const UiArea &a : screens)
        if (top >= a.top && top < a.top + a.height && left >= a.left && left < a.left + a.width) {
            *area = a;
            break;
        }
    return true;
}

}  // namespace

bool MainStartSize(SessionRecord *r, int *height, int *width) {
    if (!r || r->MainPanel <= 0 || r->ControlPanel <= 0 || !r->LayoutRoot || !r->StripNode || !r->ControlPanelNode)
        return false;
    const int toolbar = MainToolbarExtent(r), controls = ControlPanelExtent(r);
    if (toolbar <= 0 || controls <= 0) return false;
    // The tree was last laid out at the root's size: the strip takes every pixel MAIN gains in
    // width (the control panel keeps its own), the control panel every pixel in height. What
    // counts is their client areas, inside their frames.
    const BasePanelNode *root = r->LayoutRoot;
    int stripWidth = 0, controlHeight = 0;
    GetPanelAttr(r->StripNode->Panel, PanelAttr::Width, &stripWidth);
    GetPanelAttr(r->ControlPanel, PanelAttr::Height, &controlHeight);
    int w = root->Width + toolbar + kStartMargin - stripWidth;
    int h = root->Height + controls + kStartMargin - controlHeight;
    int top = 0, left = 0;
    GetPanelAttr(r->MainPanel, PanelAttr::Top, &top);
    GetPanelAttr(r->MainPanel, PanelAttr::Left, &left);
    UiArea screen;
    if (ScreenAt(top, left, &screen)) {
        w = std::min(w, screen.width - kWindowFrameWidth);
        h = std::min(h, screen.height - kWindowFrameHeight);
    }
    *width = std::clamp(w, kSettingsMinSize, kSettingsMaxSize);
    *height = std::clamp(h, kSettingsMinSize, kSettingsMaxSize);
    return true;
}

void ReadSettings(SessionRecord *r, const char *fileName) {
    if (!r || r->MainPanel <= 0) return;
    SettingsValues v;
    IniFilePtr ini = IniMake(false);
    if (fileName && IniReadFromFile(ini.get(), fileName, kSettingsMaxFileBytes) == kIniOk)
        v = SettingsFromIni(ini.get());

    int height = 0, width = 0;
    GetPanelAttr(r->MainPanel, PanelAttr::Height, &height);
    GetPanelAttr(r->MainPanel, PanelAttr::Width, &width);
    int startHeight = 0, startWidth = 0;
    if (MainStartSize(r, &startHeight, &startWidth)) {
        height = startHeight;
        width = startWidth;
    }
    if (v.height.present) height = v.height.value;
    if (v.width.present) width = v.width.value;
    int top = v.top.present ? v.top.value : kSettingsDefaultTop;
    int left = v.left.present ? v.left.value : kSettingsDefaultLeft;
    if (!TitleBarReachable(top, left, width, GetScreenAreas())) {
        top = kSettingsDefaultTop;
        left = kSettingsDefaultLeft;
    }
    SetPanelSize(r->MainPanel, height, width);
    SetPanelPos(r->MainPanel, top, left);
    if (v.language.present) r->LanguageFlag = v.language.value;
    // The toolkit's own dialogs (files, printing) speak the panel's language.
    UseToolkitLanguage(r->LanguageFlag ? "en" : "ru");
}

int WriteSettings(SessionRecord *r, const char *fileName) {
    if (!r || !fileName || !*fileName) return -EINVAL;
    // Other sections and keys of the file stay; a file that is there but cannot be read is left
    // alone rather than replaced by the panel's five keys.
    IniFilePtr ini = IniMake(false);
    std::string text;
    int64_t size = 0;
    const int read = ReadFilePrefix(fileName, kSettingsMaxFileBytes + 1, &text, &size);
    if (read == 0) {
        if (size > int64_t(kSettingsMaxFileBytes)) return -EFBIG;
        IniReadFromText(ini.get(), text);
    } else if (read != -ENOENT) {
        return read;
    }
    SettingsValues v;
    v.language = {true, r->NextLanguage};
    if (r->MainPanel > 0 && IsPanel(r->MainPanel)) {
        GetPanelAttr(r->MainPanel, PanelAttr::NormalWidth, &v.width.value);
        GetPanelAttr(r->MainPanel, PanelAttr::NormalHeight, &v.height.value);
        GetPanelAttr(r->MainPanel, PanelAttr::NormalTop, &v.top.value);
        GetPanelAttr(r->MainPanel, PanelAttr::NormalLeft, &v.left.value);
        v.width.present = v.height.present = v.top.present = v.left.present = true;
    }
    if (PutSettings(ini.get(), v) != 0) return -EINVAL;
    return IniWriteToFile(ini.get(), fileName) == kIniOk ? 0 : -EIO;
}
