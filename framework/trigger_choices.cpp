// The trigger and reference items of the main toolbar that show the choice of their menus.
#include "framework/later_routines.h"
#include "framework/session.h"
#include "framework/toolbar_builder.h"
#include "framework/toolbar_tables.h"

namespace {

// a menu's choices are stored as their position in the menu, from 0 for its first item (id 3)
constexpr int kFirstMenuItem = 3;
// the module items show "Мез" / "Mez" and the module's number, the first item " -- "
constexpr std::size_t kModuleChars = 4;

void ShowChoice(SessionRecord *r, int item, int value, std::size_t chars) {
    if (!r) return;
    ShowMenuChoice(&r->MainItems[item], value + kFirstMenuItem, chars);
    r->SettingsChanged = 1;
}

}  // namespace

void ShowTriggerMasterChoice(SessionRecord *r) {
    if (r) ShowChoice(r, kMainItemTriggerMaster, r->Config.MasterModule, kModuleChars);
}

void ShowReferenceSourceChoice(SessionRecord *r) {
    if (r) ShowChoice(r, kMainItemReferenceMaster, r->Config.ReferenceSource, kModuleChars);
}

void ShowReferenceModeChoice(SessionRecord *r) {
    if (r) ShowChoice(r, kMainItemReferenceMode, r->Config.ReferenceMode, std::string::npos);
}
