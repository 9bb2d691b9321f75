// The toolbar tables as the builders and the panel's code rely on them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "framework/toolbar_tables.h"
#include "ui/callbacks.h"
#include "ui/gp.h"

namespace {

std::string Str(const char *s) { return s ? s : ""; }

TEST(ToolbarTables, TextsAsTheOperatorSeesThem) {
    struct {
        const ToolbarItemDesc &item;
        const char *tipRu, *tipEn, *labelRu, *labelEn;
    } cases[] = {
        {MainToolbarItems[kMainItemRun], "Пуск", "Run", "", ""},
        {MainToolbarItems[kMainItemCycle], "Цикл", "Cickl", "", ""},
        {MainToolbarItems[kMainItemDurationLabel], "Пороги длительности запуска", "Trigger duration levels", "T, с  ",
         "T, s  "},
        {MainToolbarItems[kMainItemLevelLabel], "Уровни запуска", "Trigger levels", "L, В ", "L, V "},
        {ViewToolbarItems[0][0], "Осциллограммa", "Waveform", "", ""},  // a Latin 'a' at the end
        {ViewToolbarItems[2][10], "Число отрезков гистограммы", "Histogram segments number", "k  ", "k  "},
        {MeasureSettingItems[0], "Пареметр измерения", "Parameter", "Параметр    ", "Parameter    "},
        {MeasureSettingItems[3], "Измеряемый сигнал", "Measured signal", "Cигнал", "Signal"},
        {PulseExtraItems[15], "Фронт/Срез сигнала\n(для вычисления задержки)",
         "Signal rise/fall\n(for delay calculation)", "", ""},
        {SlotToolbarItems[1][4], "Прочитать сигнал", "Read signal", "", ""},
        {SlotToolbarItems[0][15], "Цифровой фильтр, Гц", "Didjit bandwidth, Hz", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Str(c.item.TipRu), c.tipRu);
        EXPECT_EQ(Str(c.item.TipEn), c.tipEn);
        EXPECT_EQ(Str(c.item.LabelRu), c.labelRu);
        EXPECT_EQ(Str(c.item.LabelEn), c.labelEn);
    }
    // The longest Russian tip is longer than 50 bytes of UTF-8 and is kept whole.
    EXPECT_GT(std::strlen(PulseExtraItems[6].TipRu), 50u);
}

TEST(ToolbarTables, ItemsAndWhatTheyCarry) {
    // Run shows and Stop waits for the busy state to swap them.
    EXPECT_EQ(MainToolbarItems[kMainItemRun].Active, 1);
    EXPECT_EQ(MainToolbarItems[kMainItemStop].Active, 0);
    EXPECT_EQ(MainToolbarItems[kMainItemRun].Callback, &StartCallback);
    EXPECT_EQ(MainToolbarItems[kMainItemRun].Picture, IMAGES_GO);
    EXPECT_EQ(MainToolbarItems[kMainItemStartImpedance].Picture, IMAGES_RS1);
    for (int i : {1, 4, 11, 12, 22, 25, 26, 27, 28, 30, 31, 32, 34}) EXPECT_EQ(MainToolbarItems[i].Active, 0) << i;
    EXPECT_EQ(MainToolbarItems[17].Kind, ToolbarRowBreak);

    // A menu does the work of a type-2 item with a menu and no pop-up; the toolbar calls nothing.
    const ToolbarItemDesc &master = MainToolbarItems[kMainItemTriggerMaster];
    EXPECT_EQ(master.CallbackType, kItemCallsNothing);
    EXPECT_EQ(master.Callback, nullptr);
    EXPECT_EQ(master.MenuCallback, &MMSTRCallback);
    EXPECT_EQ(master.MenuBar, MMSTR);
    // A type-2 item with a pop-up hands its callback to the pop-up's control.
    const ToolbarItemDesc &signal = PulseToolbarItems[2];
    EXPECT_EQ(signal.Callback, &PADDCallback);
    EXPECT_EQ(signal.PopupPanel, PADD);
    EXPECT_EQ(signal.PopupControl, 0);
    EXPECT_EQ(MainToolbarItems[kMainItemPretrigger].PopupPanel, PT0);
    EXPECT_EQ(MainToolbarItems[kMainItemPretrigger].PopupControl, 2);
    EXPECT_EQ(ViewToolbarItems[0][2].MenuCallback, &MADDCallback);
    EXPECT_EQ(ViewToolbarItems[0][3].MenuBar, MSAVE);
    EXPECT_EQ(SlotToolbarItems[2][4].MenuBar, MMT);

    // Empty records are inactive separators of width 0, with nothing attached.
    for (const ToolbarItemDesc *item : {&ViewToolbarItems[0][17], &CursorToolbarItems[3], &ModeTabItems[9],
                                        &SlotToolbarItems[1][20], &LogToolbarItems[2]}) {
        EXPECT_EQ(item->Kind, ToolbarSeparator);
        EXPECT_EQ(item->Width, 0);
        EXPECT_EQ(item->Active, 0);
        EXPECT_EQ(item->Callback, nullptr);
        EXPECT_EQ(item->TipRu, nullptr);
        EXPECT_EQ(item->Index, 0);
    }
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ModeTabItems[i].Kind, ToolbarRadioButton) << i;
}

}  // namespace
