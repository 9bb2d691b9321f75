// MAIN's title and the module entries of the trigger and reference source menus.
#include <cstdio>
#include <string>

#include "framework/main_window.h"
#include "framework/messages.h"
#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "framework/toolbar_tables.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/signal_slots.h"

namespace {

constexpr int kViewAddSignalItem = 2;

void AddSourceItem(SessionRecord *r, const ToolbarItemDesc &item, const char *name, ToolbarMenuCallback fn) {
    if (item.MenuBarHandle <= 0) return;
    NewMenuItem(item.MenuBarHandle, 2, name, -1, fn, r);
}

}  // namespace

void BuildSourceMenus(SessionRecord *r) {
    if (!r) return;
    // 1. Under "add a real signal" of the oscillogram's add-signal menu: one entry per channel.
    const int addBar = r->ViewRecords[kViewOscillogram].ViewToolbar[kViewAddSignalItem].MenuBarHandle;
    const int channels = addBar > 0 ? NewSubMenu(addBar, MADD_CH_MT) : 0;

    // 2. MAIN's title.
    const std::string title = std::string(ProgramTitle(r)) + " " + r->Caption;
    if (r->MainPanel > 0) SetPanelAttr(r->MainPanel, PanelAttr::Title, title);

    // 3, 4. No module, then each module of the session, in both source menus.
    const ToolbarItemDesc &trigger = r->MainItems[kMainItemTriggerMaster];
    const ToolbarItemDesc &reference = r->MainItems[kMainItemReferenceMaster];
    AddSourceItem(r, trigger, " -- ", MMSTRCallback);
    AddSourceItem(r, reference, " -- ", MMSTRGCallback);
    const int modules = r->ModuleCount < kMaxModules ? r->ModuleCount : kMaxModules;
    for (int i = 0; i < modules; ++i) {
        const std::string name =
            std::string(Text(r, "Мез", "Mez")) + std::to_string(i + 1) + ":" + r->Modules[i].DisplayName;
        AddSourceItem(r, trigger, name.c_str(), MMSTRCallback);
        AddSourceItem(r, reference, name.c_str(), MMSTRGCallback);

        // One channel signal per input, with its entry in the add-signal menu and its button on
        // the control panel.
        for (int j = 0; j < 2; ++j) {
            const int k = r->SignalCount[SignalTypeC];
            if (k >= 6) return;
            const std::string source = r->Modules[i].DisplayName + "," + std::to_string(j + 1);
            SignalRecord *signal = CreateSignal(r, SignalTypeC, 0, source, &r->ChannelSources[k]);
            if (!signal) return;
            if (channels > 0) NewMenuItem(addBar, channels, signal->Label.c_str(), -1, MADDCallback, signal);
            if (r->ImagesPanel > 0 && r->ControlPanel > 0) {
                const int button = DuplicateCtrl(r->ImagesPanel, IMAGES_CH, r->ControlPanel, "", 260 + 20 * k, 12);
                if (button > 0) {
                    signal->ControlButton = button;
                    const std::string number = std::to_string(k + 1);
                    SetCtrlAttr(r->ControlPanel, button, CtrlAttr::OnText, number.c_str());
                    SetCtrlAttr(r->ControlPanel, button, CtrlAttr::OffText, number.c_str());
                }
            }
            r->ChannelSources[k].Module = &r->Modules[i];
            r->ChannelSources[k].InputNumber = int16_t(j);
        }
    }
}
