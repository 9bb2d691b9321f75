#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "drivers/tolvar_32.h"
#include "framework/messages.h"
#include "framework/session.h"
#include "platform/ui/ui.h"

namespace {

// Lets unique_ptr release a record through FreeSessionRecord, also when a fatal assertion leaves
// the test early.
struct RecordDeleter {
    void operator()(SessionRecord *r) const { FreeSessionRecord(r); }
};
using RecordPtr = std::unique_ptr<SessionRecord, RecordDeleter>;

// Answers every popup the same way and keeps what was shown.
class PopupAnswers : public ::testing::Test {
protected:
    // The hook reads this member at the moment a popup is raised, so a test can change it between
    // two calls.
    UiPopupAnswer answer;
    void SetUp() override {
        ClearPopupHistory();
        SetPopupHook([this](const UiPopup &) { return answer; });
    }
    // The hook holds a pointer to the fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { SetPopupHook(nullptr); }
    // Needs at least one recorded popup, because back() on an empty history is undefined.
    const UiPopup &Last() { return PopupHistory().back(); }
};

// Covers a Russian record, an English record and no record at all, where the Russian title is
// used.
TEST_F(PopupAnswers, MessageTitleAndButtonFollowTheLanguage) {
    RecordPtr r(NewSessionRecord());
    ShowMessage(r.get(), "%s: %d", "value", 7);
    ASSERT_EQ(PopupHistory().size(), 1u);
    EXPECT_EQ(Last().kind, UiPopupKind::Message);
    EXPECT_EQ(Last().title, "ЗАРВИК");
    EXPECT_EQ(Last().text, "value: 7");
    EXPECT_EQ(Last().buttons, std::vector<std::string>{"OK"});
    r->LanguageFlag = 1;
    ShowMessage(r.get(), "plain");
    EXPECT_EQ(Last().title, "ZARVIK");
    ShowMessage(nullptr, "Не возможно занять память");
    EXPECT_EQ(Last().title, "ЗАРВИК");
    // A text far beyond any fixed buffer arrives whole.
    const std::string longText(10000, 'x');
    ShowMessage(r.get(), "%s", longText.c_str());
    EXPECT_EQ(Last().text, longText);
}

TEST_F(PopupAnswers, QuestionButtonsAndResults) {
    RecordPtr r(NewSessionRecord());
    struct Case {
        int language;
        UiPopupAnswer::Press press;
        int button;
        int expected;
    };
    const Case cases[] = {
        {0, UiPopupAnswer::Enter, 1, 0},  {0, UiPopupAnswer::Escape, 1, 1}, {0, UiPopupAnswer::Button, 1, 0},
        {0, UiPopupAnswer::Button, 2, 1}, {1, UiPopupAnswer::Escape, 1, 1}, {1, UiPopupAnswer::Button, 2, 1},
        {1, UiPopupAnswer::Enter, 1, 0},
    };
    for (const Case &c : cases) {
        r->LanguageFlag = c.language;
        answer.press = c.press;
        answer.button = c.button;
        EXPECT_EQ(AskQuestion(r.get(), "Завершить работу?"), c.expected);
        EXPECT_EQ(Last().kind, UiPopupKind::Question);
        EXPECT_EQ(Last().title, c.language ? "ZARVIK" : "ЗАРВИК");
        EXPECT_EQ(Last().buttons,
                  c.language ? (std::vector<std::string>{"OK", "Cancel"}) : (std::vector<std::string>{"Да", "Нет"}));
        EXPECT_EQ(Last().enterButton, 1);
        EXPECT_EQ(Last().escapeButton, 2);
    }
}

// The first number selects the pair of lines that fills the two %s of the format.
TEST_F(PopupAnswers, ParameterChangeFillsTheRussianLinesOfEachKind) {
    RecordPtr r(NewSessionRecord());
    r->LanguageFlag = 1;  // the lines stay Russian
    ConfirmParameterChange(r.get(), 0, "Read?\n%s\n%s", 0.0025, 2e-10);
    EXPECT_EQ(Last().text, "Read?\nвремя измерения: 2.500E-3 c\nпериод дискретизации: 200.000E-12 c");
    EXPECT_EQ(Last().buttons, (std::vector<std::string>{"OK", "Cancel"}));
    ConfirmParameterChange(r.get(), 1, "%s | %s", 2000.0, 1000.0);
    // 2000 takes an exponent while 1000 does not, because a mantissa of up to 1000 is kept as it
    // is.
    EXPECT_EQ(Last().text, "диапазон спектра: 2.000E+3 Гц | период дискретизации: 1000.000 Гц");
    ConfirmParameterChange(r.get(), 2, "%s|%s|100%%", 50.0, 1.0);
    // Kind 2 has no second line, so the second %s becomes empty and leaves two bars side by side.
    // The doubled percent sign prints as one.
    EXPECT_EQ(Last().text, "количество отрезков гистограммы: 50.000 Гц||100%");
    answer.press = UiPopupAnswer::Escape;
    // The results agree with AskQuestion: Escape gives 1 and Enter gives 0.
    EXPECT_EQ(ConfirmParameterChange(r.get(), 0, "%s%s", 1.0, 1.0), 1);
    answer.press = UiPopupAnswer::Enter;
    EXPECT_EQ(ConfirmParameterChange(r.get(), 0, "%s%s", 1.0, 1.0), 0);
}

// The session number is looked up among the counted modules, and a match supplies the title.
TEST_F(PopupAnswers, DriverErrorTitledByTheMatchingEntry) {
    RecordPtr r(NewSessionRecord());
    r->LastDriverStatus = TOLVAR_ERROR_PARAMETER;
    char expectedText[257] = {};
    // The expected text is taken from the driver for session 0, so the test does not repeat its
    // wording.
    tolvar_error_message(0, TOLVAR_ERROR_PARAMETER, expectedText);

    r->ModuleCount = 1;
    r->Modules[0].DriverSession = 1234;
    r->Modules[0].DisplayName = "ЗАРВИК мез.№ 1 на носителе";
    ShowDriverError(r.get(), 1234, "tolvar_self_test");
    EXPECT_EQ(Last().title, "ЗАРВИК мез.№ 1 на носителе");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(Last().text.rfind("tolvar_self_test   ", 0), 0u);
    EXPECT_EQ(Last().buttons, std::vector<std::string>{"OK"});

    // No entry matches (the second is not counted): session 0, titled by language.
    r->Modules[1].DriverSession = 555;
    r->Modules[1].DisplayName = "other";
    // ModuleCount is still 1, so the entry holding 555 is ignored and the title falls back to the
    // language's own.
    ShowDriverError(r.get(), 555, "ctx");
    EXPECT_EQ(Last().title, "ЗАРВИК");
    EXPECT_EQ(Last().text, std::string("ctx   ") + expectedText);
    r->LanguageFlag = 1;
    ShowDriverError(r.get(), 9, "ctx");
    EXPECT_EQ(Last().title, "ZARVIK");
}

// One formatting case: the inputs, the expected text and the value expected back through the
// pointer. For 12345 in style 1 with two decimals the mantissa 1.2345 is cut to 1.23, giving
// "1.23E+4" and 12300.
struct NumberCase {
    int style;
    double value;
    int decimals;
    const char *unit;
    const char *text;
    double written;
};

TEST(FormatNumber, CasesWorkedOutFromTheRules) {
    const NumberCase cases[] = {
        // engineering: mantissa in [1, 1000], exponent a multiple of 3
        {2, 5e-13, 3, nullptr, "0.000", 0.0},         // e = -15 is below -12
        {2, 1000.0, 3, nullptr, "1000.000", 1000.0},  // not greater than m: stays
        {2, 2000.0, 3, nullptr, "2.000E+3", 2000.0},
        {2, 0.0025, 3, nullptr, "2.500E-3", 0.0025},
        {2, 2e-12, 2, "s", "2.00E-12 s", 2e-12},  // e = -12 is kept
        {2, -47000.0, 1, "Hz", "-47.0E+3 Hz", -47000.0},
        {2, 9.9996, 3, nullptr, "10.000", 10.0},  // rounds up to a mantissa kept as it is
        {2, 999.9996, 3, nullptr, "1000.000", 1000.0},
        {2, 0.0, 3, "V", "0.000 V", 0.0},
        {2, 1e-18, 3, nullptr, "0.000", 0.0},  // below 1e-17 counts as 0
        // scientific: mantissa in [1, 10]
        {1, -2.25, 1, nullptr, "-2.2", -2.2},  // an exact half is cut
        {1, 2.26, 1, nullptr, "2.3", 2.3},
        {1, 12345.0, 2, nullptr, "1.23E+4", 12300.0},
        {1, 0.05, 0, nullptr, "5E-2", 0.05},
        {1, 10.0, 3, nullptr, "10.000", 10.0},
        // floating point: d+1 significant digits, the whole value printed
        {0, 1234.5678, 2, nullptr, "1230.00", 1230.0},
        {0, 0.00012345, 3, nullptr, "0.000...", 0.0001234},
        {0, 0.5, 3, "V", "0.500 V", 0.5},
        {0, -0.00012345, 3, nullptr, "-0.000", -0.0001234},       // the sign keeps "..." away
        {0, 56.0, 0, nullptr, "6E+1", 60.0},                      // no decimals: the mantissa form
        {0, 3.14159, 40, nullptr, "3.141590000000000", 3.14159},  // decimals clamped to 15
        {2, 1.5, -4, nullptr, "1", 1.0},                          // negative decimals count as 0 (half cut)
    };
    for (const NumberCase &c : cases) {
        double v = c.value;
        EXPECT_EQ(FormatNumber(c.style, &v, c.decimals, c.unit), c.text) << c.style << " " << c.value;
        if (c.written == 0.0) EXPECT_EQ(v, 0.0) << c.value;
        else EXPECT_NEAR(v, c.written, std::fabs(c.written) * 1e-12) << c.value;
    }
}

TEST(FormatNumber, NoValueAndInfinitiesGiveADashAndKeepTheValue) {
    const double specials[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};
    for (double s : specials) {
        for (int style = 0; style < 3; ++style) {
            double v = s;
            EXPECT_EQ(FormatNumber(style, &v, 3, "V"), "-");
            if (std::isnan(s)) EXPECT_TRUE(std::isnan(v));
            else EXPECT_EQ(v, s);
        }
    }
    EXPECT_EQ(FormatNumber(2, nullptr, 3, nullptr), "-");
}

TEST(FormatNumber, HugeValuesPrintWhole) {
    // The exponent 300 is already a multiple of 3, so the mantissa stays 2.5.
    double v = 2.5e300;
    EXPECT_EQ(FormatNumber(2, &v, 3, nullptr), "2.500E+300");
    v = -1.7e308;
    // Printed without an exponent, the value has 309 digits before the point, so only the two ends
    // of the text are compared.
    const std::string text = FormatNumber(0, &v, 15, "V");
    EXPECT_EQ(text.substr(0, 4), "-170");
    EXPECT_EQ(text.substr(text.size() - 2), " V");
}

}  // namespace
