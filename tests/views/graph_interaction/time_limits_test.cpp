// The time fields of the panes and the cursor table after each step of zooming, scrolling and
// changing the time base: a step sets only what changed, and what every field, cell and region menu
// then shows is what the same step gives when every one of them is set again from scratch.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <sstream>
#include <string>

#include "framework/session.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "tests/views/graph_interaction/graph_fixture.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/graph_layout.h"

namespace {

using graph_test::GraphWindow;

// The fields UpdateTimeLimits keeps: the measurement pane's start and end, the pulse pane's start,
// end and duration and the histogram's start and end, each with its region menu's item.
struct Field {
    const char *name;
    std::function<ToolbarItemDesc &(SessionRecord *)> item;
};
const Field kFields[] = {
    {"measure start", [](SessionRecord *r) -> ToolbarItemDesc & { return r->MeasureSettingItemsCopy[17]; }},
    {"measure end", [](SessionRecord *r) -> ToolbarItemDesc & { return r->MeasureSettingItemsCopy[19]; }},
    {"pulse duration", [](SessionRecord *r) -> ToolbarItemDesc & { return r->PulseSettingItemsCopy[3]; }},
    {"pulse start", [](SessionRecord *r) -> ToolbarItemDesc & { return r->PulseSettingItemsCopy[11]; }},
    {"pulse end", [](SessionRecord *r) -> ToolbarItemDesc & { return r->PulseSettingItemsCopy[13]; }},
    {"histogram start", [](SessionRecord *r) -> ToolbarItemDesc & { return r->ViewRecords[2].ViewToolbar[14]; }},
    {"histogram end", [](SessionRecord *r) -> ToolbarItemDesc & { return r->ViewRecords[2].ViewToolbar[16]; }},
};
struct Menu {
    const char *name;
    std::function<int(SessionRecord *)> bar;
};
const Menu kMenus[] = {
    {"measure region", [](SessionRecord *r) { return r->MeasureSettingItemsCopy[20].MenuBarHandle; }},
    {"pulse region", [](SessionRecord *r) { return r->PulseSettingItemsCopy[14].MenuBarHandle; }},
    {"histogram region", [](SessionRecord *r) { return r->ViewRecords[2].ViewToolbar[17].MenuBarHandle; }},
};

// The number field of an item's pop-up panel.
int FieldOf(const ToolbarItemDesc &d) { return d.PopupControl > 0 ? d.PopupControl : 2; }

class TimeLimits : public GraphWindow {
protected:
    // Everything the fields, the cursor table's time cells and the region menus show, one line each.
    std::string Shown() {
        std::ostringstream out;
        out.precision(17);
        for (const Field &f : kFields) {
            const ToolbarItemDesc &d = f.item(r);
            double mn = 0, mx = 0, inc = 0, value = 0;
            int mode = -1;
            GetCtrlAttr(d.ItemPanel, d.ItemControl, CtrlAttr::MinValue, &mn);
            GetCtrlAttr(d.ItemPanel, d.ItemControl, CtrlAttr::MaxValue, &mx);
            GetCtrlAttr(d.ItemPanel, d.ItemControl, CtrlAttr::Increment, &inc);
            GetCtrlAttr(d.PopupPanelHandle, FieldOf(d), CtrlAttr::Mode, &mode);
            GetCtrlValue(d.PopupPanelHandle, FieldOf(d), &value);
            QWidget *w = uiCtrlWidget(d.PopupPanelHandle, FieldOf(d));
            auto *edit = w ? qobject_cast<QLineEdit *>(w) : nullptr;
            if (w && !edit) edit = w->findChild<QLineEdit *>();
            out << f.name << ": " << mn << " .. " << mx << " by " << inc << " mode " << mode << " value " << value;
            if (edit) out << " text '" << edit->text().toStdString() << "' read-only " << edit->isReadOnly();
            out << "\n";
        }
        const int table = View().CursorTablePanel;
        for (int column : {1, 2}) {
            double mn = 0, mx = 0, inc = 0;
            GetTableCellAttr(table, PCR_TABX, 1, column, CellAttr::MinValue, &mn);
            GetTableCellAttr(table, PCR_TABX, 1, column, CellAttr::MaxValue, &mx);
            GetTableCellAttr(table, PCR_TABX, 1, column, CellAttr::Increment, &inc);
            out << "cursor cell " << column << ": " << mn << " .. " << mx << " by " << inc << "\n";
        }
        for (const Menu &m : kMenus) {
            out << m.name << ":";
            for (int item = MXX_MENU_1; item < MXX_MENU_1 + 4; ++item) {
                int checked = -1;
                GetMenuAttr(m.bar(r), item, MenuAttr::Checked, &checked);
                out << " " << checked;
            }
            out << "\n";
        }
        return out.str();
    }
    // Every field, cell and menu item set to something else, so that the next update sets them all:
    // the limits to far above (sign +1) or far below (sign -1) anything a record gives.
    void Scramble(double sign) {
        for (const Field &f : kFields) {
            const ToolbarItemDesc &d = f.item(r);
            SetCtrlAttr(d.ItemPanel, d.ItemControl, CtrlAttr::MinValue, sign * 1e9);
            SetCtrlAttr(d.ItemPanel, d.ItemControl, CtrlAttr::MaxValue, sign * 1e9);
            SetCtrlAttr(d.ItemPanel, d.ItemControl, CtrlAttr::Increment, sign > 0 ? 1e9 : 0.0);
        }
        for (const Field &f : kFields) {
            const ToolbarItemDesc &d = f.item(r);
            if (&d != &r->PulseSettingItemsCopy[3])  // the duration's mode is the pane's own
                SetCtrlAttr(d.PopupPanelHandle, FieldOf(d), CtrlAttr::Mode, int(UiCtrlMode::Validate));
        }
        for (int column : {1, 2}) {
            SetTableCellAttr(View().CursorTablePanel, PCR_TABX, 1, column, CellAttr::MinValue, sign * 1e9);
            SetTableCellAttr(View().CursorTablePanel, PCR_TABX, 1, column, CellAttr::MaxValue, sign * 1e9);
            SetTableCellAttr(View().CursorTablePanel, PCR_TABX, 1, column, CellAttr::Increment, sign > 0 ? 1e9 : 0.0);
        }
        for (const Menu &m : kMenus)
            for (int item = MXX_MENU_1; item < MXX_MENU_1 + 4; ++item)
                SetMenuAttr(m.bar(r), item, MenuAttr::Checked, 0);
    }
};

TEST_F(TimeLimits, EveryStepShowsWhatSettingEverythingAgainShows) {
    for (const Field &f : kFields) ASSERT_GT(f.item(r).ItemPanel, 0) << f.name;
    ASSERT_GT(View().CursorTablePanel, 0);
    TimebaseRecord &tb = r->Config.Timebases[0];
    // A region menu's item chosen as the operator chooses it (mode 0 whole record, 1 the visible
    // window, 2 between the cursors, 3 typed).
    auto choose = [&](int menu, int mode) {
        const int bar = kMenus[menu].bar(r);
        const int panel = menu == 0 ? r->MeasureParamPanel : menu == 1 ? r->PulseSettingPanel : View(2).GraphPanel;
        MIMPCallback(bar, MXX_MENU_1 + mode, r, panel);
    };
    struct Step {
        const char *name;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"the measurement and pulse regions follow the visible window",
         [&] {
             choose(0, 1);
             choose(1, 1);
         }},
        {"zoom in", [&] { View().FirstPoint = 256, View().VisiblePoints = 512; }},
        {"nothing moves", [] {}},
        {"a step of the bar", [&] { View().FirstPoint = 300; }},
        {"the histogram's region follows the visible window", [&] { choose(2, 1); }},
        {"a typed pulse region", [&] { choose(1, 3); }},
        {"a shorter record", [&] { tb.Points = 512, View().FirstPoint = 0, View().VisiblePoints = 512; }},
        {"a finer sample interval", [&] { tb.SampleInterval = tb.SampleInterval / 2; }},
        {"a longer record, the whole of it shown",
         [&] { tb.Points = 4096, View().FirstPoint = 0, View().VisiblePoints = 4096; }},
        {"the regions back to the whole record",
         [&] {
             for (int menu = 0; menu < 3; ++menu) choose(menu, 0);
         }},
        {"zoom in again", [&] { View().FirstPoint = 1024, View().VisiblePoints = 1024; }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        UpdateTimeLimits(r, 0);
        const std::string after = Shown();
        for (double sign : {1.0, -1.0}) {
            Scramble(sign);
            UpdateTimeLimits(r, 0);
            EXPECT_EQ(after, Shown()) << "set again from " << sign * 1e9;
        }
    }
}

}  // namespace
