// The trigger and reference items of the main toolbar that show the choice of their menus.
#include <algorithm>

#include "framework/later_routines.h"
#include "framework/session.h"
#include "framework/toolbar_builder.h"
#include "framework/toolbar_tables.h"

namespace {

// a menu's choices are stored as their position in the menu, from 0 for its first item (id 3)
constexpr int kFirstMenuItem = 3;
// the module items show "Мез" / "Mez" and the module's number, the first item " -- "
constexpr std::size_t kModuleChars = 4;

bool MenuHasItem(int menuBar, int item) {
    int kind = -1;
    return menuBar > 0 && GetMenuAttr(menuBar, item, MenuAttr::Kind, &kind) >= 0 && kind == 2;
}

// A stored value that names no item of the menu (a configuration may bring one) shows as the
// menu's first item; the value stays as it is.
void ShowChoice(SessionRecord *r, int item, int value, std::size_t chars) {
    ToolbarItemDesc &d = r->MainItems[item];
    const int menuItem = MenuHasItem(d.MenuBarHandle, value + kFirstMenuItem) ? value + kFirstMenuItem : kFirstMenuItem;
    ShowMenuChoice(&d, menuItem, chars);
    r->SettingsChanged = 1;
}

// A module number past the session's modules names none.
int ModuleChoice(const SessionRecord *r, int value) {
    const int modules = std::min(r->ModuleCount, kMaxModules);
    return value >= 1 && value <= modules ? value : 0;
}

}  // namespace

void ShowTriggerMasterChoice(SessionRecord *r) {
    if (r) ShowChoice(r, kMainItemTriggerMaster, ModuleChoice(r, r->Config.MasterModule), kModuleChars);
}

void ShowReferenceSourceChoice(SessionRecord *r) {
    if (r) ShowChoice(r, kMainItemReferenceMaster, ModuleChoice(r, r->Config.ReferenceSource), kModuleChars);
}

void ShowReferenceModeChoice(SessionRecord *r) {
    if (r) ShowChoice(r, kMainItemReferenceMode, r->Config.ReferenceMode, std::string::npos);
}
