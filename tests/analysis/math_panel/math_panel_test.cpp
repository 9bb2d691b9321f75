// Formula signals in a slot of the oscillogram: the generator texts, the keypad's insertion,
// building a formula and a generated record, and an evaluation error reported once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "analysis/math_panel.h"
#include "framework/session.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "tests/support/panel_fixtures.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/signal_slots.h"

namespace {

// The frequency is scaled in steps of 1000, and 1e6 still prints as 1000.0000E+3, not 1.0000E+6.
// The plus before the phase is fixed, so a negative phase gives "+-45.50".
TEST(GeneratorText, ShapesAndNumbers) {
    EXPECT_EQ(GeneratorText(0, 1.0, 1e8, 0.0), "1.00*sin(2*Pi*100.0000E+6*t+0.00)");
    EXPECT_EQ(GeneratorText(1, 2.5, 1e6, 90.0), "2.50*squ(2*Pi*1000.0000E+3*t+90.00)");
    EXPECT_EQ(GeneratorText(2, 0.123, 2500.0, -45.5), "0.12*tri(2*Pi*2.5000E+3*t+-45.50)");
}

TEST(FormulaKeypad, InsertsAtTheCursorWithinTheLimit) {
    std::string field = "sin()";
    int cursor = 4;
    EXPECT_TRUE(InsertIntoFormula(field, cursor, "t"));
    EXPECT_EQ(field, "sin(t)");
    EXPECT_EQ(cursor, 5);
    cursor = 100;  // beyond the end: appended
    EXPECT_TRUE(InsertIntoFormula(field, cursor, "*2"));
    EXPECT_EQ(field, "sin(t)*2");
    // The field may hold 255 characters: 254 plus two is refused as a whole, leaving the text as
    // it was, while 254 plus one still fits.
    std::string full(254, '1');
    cursor = 0;
    EXPECT_FALSE(InsertIntoFormula(full, cursor, "+1"));
    EXPECT_EQ(full.size(), 254u);
    EXPECT_TRUE(InsertIntoFormula(full, cursor, "+"));
}

class MathSignals : public ::testing::Test {
protected:
    SessionRecord *r = nullptr;
    std::filesystem::path dir;
    SignalRecord *m1 = nullptr;

    void SetUp() override {
        test_support::UsePanelLayers();
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
        ClearPopupHistory();
        r = NewSessionRecord();
        ASSERT_NE(r, nullptr);
        r->LanguageFlag = 1;
        dir = test_support::MakeWorkingDirectory(r, "zarvik-math-");
        r->ImagesPanel = LoadPanel(0, IMAGES);
        r->ViewRecords[0].GraphPanel = LoadPanel(0, GP);
        r->Config.Timebases[0].Points = 1024;
        r->Config.Timebases[0].SampleInterval = 1e-9;
        r->Config.Timebases[0].WindowLength = 1024e-9;
        m1 = CreateSignal(r, SignalTypeM, 0, "", &r->FormulaRecords[0]);
        ASSERT_NE(m1, nullptr);
        ASSERT_EQ(AttachSignal(r, 0, m1), 0);
    }
    void TearDown() override {
        DetachSignals(r, 0, nullptr);
        ReleaseAllSignals(r);
        DiscardPanel(r->ViewRecords[0].GraphPanel);
        DiscardPanel(r->ImagesPanel);
        FreeSessionRecord(r);
        SetPopupHook({});
        std::filesystem::remove_all(dir);
    }
    SignalSlot &Slot() { return r->ViewRecords[0].Slots[0]; }
    void SetFormula(const std::string &text) {
        const ToolbarItemDesc &field = Slot().Toolbar[7];
        ASSERT_GT(field.ItemPanel, 0);
        SetCtrlValue(field.ItemPanel, field.ItemControl, text);
    }
    std::string Formula() {
        std::string text;
        GetCtrlValue(Slot().Toolbar[7].ItemPanel, Slot().Toolbar[7].ItemControl, &text);
        return text;
    }
};

TEST_F(MathSignals, FormulaRecordIsBuiltAndLabelled) {
    // Shape 3 evaluates the text in the field; shapes 0 to 2 are the generators. The last sample
    // is 1023*2 = 2046.
    Slot().Shape = 3;
    SetFormula("i*2");
    BuildMathSignal(r, 0, 0);
    EXPECT_EQ(m1->Stores[0].Complete, 1);
    EXPECT_EQ(m1->Stores[0].Points, 1024u);
    EXPECT_EQ(m1->Stores[0].Buffer[0], 0.0);
    EXPECT_EQ(m1->Stores[0].Buffer[1023], 2046.0);
    EXPECT_EQ(m1->Label, "M1: f(x)=i*2");
    EXPECT_EQ(r->FormulaRecords[0].Text, "i*2");
}

TEST_F(MathSignals, GeneratedShapesWriteTheirText) {
    Slot().Shape = 0;
    // An empty field would build nothing, even for a generator. The text itself does not matter,
    // since BuildMathSignal replaces it with the generator's own.
    SetFormula("x");  // anything: the field is not empty
    BuildMathSignal(r, 0, 0);
    EXPECT_EQ(Formula(), "1.00*sin(2*Pi*100.0000E+6*t+0.00)");
    EXPECT_EQ(m1->Stores[0].Complete, 1);
    EXPECT_NEAR(m1->Stores[0].Buffer[0], 0.0, 1e-12);
    // 100 MHz sampled every 1 ns gives ten samples per period.
    EXPECT_NEAR(m1->Stores[0].Buffer[5], std::sin(2 * M_PI * 1e8 * 5e-9), 1e-9);
}

TEST_F(MathSignals, ErrorsAreShownOnceAndLeaveTheRecordIncomplete) {
    Slot().Shape = 3;
    SetFormula("ctg(t)");
    BuildMathSignal(r, 0, 0);
    EXPECT_EQ(m1->Stores[0].Complete, 0);
    ASSERT_EQ(PopupHistory().size(), 1u);
    // The name of the signal is added on a second line, so the user can tell which slot failed.
    EXPECT_EQ(PopupHistory()[0].text, "Zero division error!\nM1");

    ClearPopupHistory();
    // This one fails in the compiler, the one before it during evaluation. Both must give one
    // popup and an incomplete record.
    SetFormula("sin(");
    BuildMathSignal(r, 0, 0);
    EXPECT_EQ(m1->Stores[0].Complete, 0);
    ASSERT_EQ(PopupHistory().size(), 1u);

    ClearPopupHistory();
    SetFormula("");  // an empty field builds nothing
    BuildMathSignal(r, 0, 0);
    EXPECT_TRUE(PopupHistory().empty());
}

}  // namespace
