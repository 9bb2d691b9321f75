// The compiled-in resource against the numbers, names, texts and callbacks that the panel's
// code and its callers rely on.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <set>
#include <string>

#include "platform/ui/resource.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"

namespace {

// Linear search by the text of the constant. The result points into the resource's own table, so
// there is nothing to free, and it is null when no panel has that name; callers that dereference
// it must be sure of the name or assert first.
const UiPanelDesc *panelByConstant(const std::string &c) {
    const UiResource &r = ZarvikResource();
    for (int i = 0; i < r.panelCount; ++i)
        if (c == r.panels[i].constant) return &r.panels[i];
    return nullptr;
}

// Walks the panels in stored order and returns the first control whose constant matches. Ids
// cannot serve as the key, because they restart at 2 in each panel: GP_STARTH and ARM_mLEFT are
// both 3. The constants carry the panel's name as a prefix, which tells them apart.
const UiCtrlDesc *ctrlByConstant(const std::string &c, const UiPanelDesc **owner = nullptr) {
    const UiResource &r = ZarvikResource();
    for (int i = 0; i < r.panelCount; ++i)
        for (int j = 0; j < r.panels[i].controlCount; ++j)
            if (c == r.panels[i].controls[j].constant) {
                // Written on a match only. After a null result the caller's pointer still has its
                // earlier value, so a caller should set it to null before the call.
                if (owner) *owner = &r.panels[i];
                return &r.panels[i].controls[j];
            }
    return nullptr;
}

// The menu counterpart of ctrlByConstant: it searches the flat item list of each bar, where
// separators and submenus are entries like the rest and can be found by name. The owner is needed
// by a caller that wants an entry's neighbours, since an item alone does not lead back to its bar.
const UiMenuItemDesc *menuEntry(const std::string &c, const UiMenuBarDesc **owner = nullptr) {
    const UiResource &r = ZarvikResource();
    for (int i = 0; i < r.menuBarCount; ++i)
        for (int j = 0; j < r.menuBars[i].itemCount; ++j)
            if (c == r.menuBars[i].items[j].constant) {
                if (owner) *owner = &r.menuBars[i];
                return &r.menuBars[i].items[j];
            }
    return nullptr;
}

// Finds a bar by its own name, not by an item's: "MENU" gives the bar, while "MENU_FILE" gives
// null here and is found by menuEntry.
const UiMenuBarDesc *barByConstant(const std::string &c) {
    const UiResource &r = ZarvikResource();
    for (int i = 0; i < r.menuBarCount; ++i)
        if (c == r.menuBars[i].constant) return &r.menuBars[i];
    return nullptr;
}

// Compares ids instead of taking position id - 1, because picture ids have gaps: the controls
// numbered 2, 22, 97, 98 and 99 in IMAGES are not pictures. Null means that the resource has no
// picture with that id.
const UiPictureDesc *pictureById(int id) {
    const UiResource &r = ZarvikResource();
    for (int i = 0; i < r.pictureCount; ++i)
        if (r.pictures[i].id == id) return &r.pictures[i];
    return nullptr;
}

// Turns a null text into an empty one, so a table may store "none" either way and still match a
// row that holds "". It also keeps std::string from being built from a null pointer, which is
// undefined behaviour.
std::string str(const char *s) { return s ? s : ""; }

// Numbers that the panel's code quotes.
struct Quoted {
    // Spelling of the constant, used as the search key in the tables and as the label of a
    // failure.
    const char *name;
    // The number the compiler sees for that name. It comes from the header, whereas expected is
    // typed in by hand, so renumbering the header shows up as a difference between the two.
    int constant;
    int expected;
};
const Quoted kQuoted[] = {
    {"GP", GP, 17},
    {"MAIN", MAIN, 22},
    {"PQ", PQ, 47},
    {"ABOUT", ABOUT, 1},
    {"CLC", CLC, 8},
    {"CLC2", CLC2, 9},
    {"FRM1", FRM1, 11},
    {"HST", HST, 18},
    {"IMP", IMP, 20},
    {"MSR", MSR, 23},
    {"PADD", PADD, 24},
    {"PCR", PCR, 25},
    {"PCRS", PCRS, 26},
    {"PMSRP", PMSRP, 41},
    {"TOOL", TOOL, 55},
    {"TOOL2", TOOL2, 56},
    {"IMAGES", IMAGES, 19},
    {"GP_STARTH", GP_STARTH, 3},
    {"GP_GRAPH", GP_GRAPH, 5},
    {"GP_ENDH", GP_ENDH, 6},
    {"GP_STARTW", GP_STARTW, 7},
    {"GP_ENDW", GP_ENDW, 8},
    {"GP_STARTW_2", GP_STARTW_2, 9},
    {"GP_STARTH_2", GP_STARTH_2, 10},
    {"GP_ENDH_2", GP_ENDH_2, 11},
    {"GP_ENDW_2", GP_ENDW_2, 12},
    {"GP_TOG_9", GP_TOG_9, 13},
    {"GP_TOG_8", GP_TOG_8, 14},
    {"GP_TOG_7", GP_TOG_7, 15},
    {"GP_TOG_6", GP_TOG_6, 16},
    {"GP_TOG_5", GP_TOG_5, 17},
    {"GP_TOG_4", GP_TOG_4, 18},
    {"GP_TOG_3", GP_TOG_3, 19},
    {"GP_TOG_2", GP_TOG_2, 20},
    {"GP_TOG_1", GP_TOG_1, 21},
    {"GP_PCH", GP_PCH, 22},
    {"PCR_TABY", PCR_TABY, 2},
    {"PCR_TABX", PCR_TABX, 3},
    {"IMP_TABLE", IMP_TABLE, 2},
    {"MSR_TABLE", MSR_TABLE, 2},
    {"CGNR_DKm", CGNR_DKm, 3},
    {"CGNR_DKp", CGNR_DKp, 4},
    {"CGNR_DDo", CGNR_DDo, 5},
    {"IMAGES_EXIT", IMAGES_EXIT, 2},
    {"IMAGES_CH", IMAGES_CH, 22},
    {"IMAGES_CHH", IMAGES_CHH, 97},
    {"IMAGES_OSN2", IMAGES_OSN2, 98},
    {"IMAGES_SPLITTER", IMAGES_SPLITTER, 99},
    {"IMAGES_CIKL", IMAGES_CIKL, 3},
    {"IMAGES_RS1", IMAGES_RS1, 23},
    {"IMAGES_PRD", IMAGES_PRD, 101},
    {"IMAGES_FZI", IMAGES_FZI, 100},
    {"MENU", MENU, 6},
    {"MENU_FILE_CLOSE", MENU_FILE_CLOSE, 13},
    {"MENU_INSTR_ITP", MENU_INSTR_ITP, 19},
    {"MENU_INSTR_SNH", MENU_INSTR_SNH, 20},
    {"MENU_TOOL_LAN_SUBMENU_3_RUS", MENU_TOOL_LAN_SUBMENU_3_RUS, 29},
    {"MENU_TOOL_LAN_SUBMENU_3_ENG", MENU_TOOL_LAN_SUBMENU_3_ENG, 30},
    {"MFFTW_SP_Blackman", MFFTW_SP_Blackman, 8},
    {"MFFTY_SP_2", MFFTY_SP_2, 5},
    {"MRNG_RANG_9", MRNG_RANG_9, 11},
    {"MRNG_RANG_10", MRNG_RANG_10, 12},
};

// Checks each number twice against the same literal: first the header constant, then the id stored
// in the table. Either side may be changed alone by mistake, and code that passes a constant to
// the layer would then reach a different control.
TEST(ResourceNumbering, QuotedNumbersComeOutAsQuoted) {
    for (const Quoted &q : kQuoted) {
        EXPECT_EQ(q.constant, q.expected) << q.name;
        // the tables carry the same number under the same name
        const UiPanelDesc *p = panelByConstant(q.name);
        const UiCtrlDesc *c = ctrlByConstant(q.name);
        const UiMenuItemDesc *m = menuEntry(q.name);
        const UiMenuBarDesc *b = barByConstant(q.name);
        // The first search that succeeds supplies the id, in the order panel, control, menu item,
        // bar. "IMAGES_CH" is no panel, so the control gives 22; "MENU" fails the first three and
        // the bar gives 6. A name found nowhere yields -1, which no row expects, so it fails
        // without a null being dereferenced.
        int inTable = p ? p->id : c ? c->id : m ? m->id : b ? b->id : -1;
        EXPECT_EQ(inTable, q.expected) << q.name;
    }
}

struct PanelRow {
    const char *constant;
    int constantValue;
    int id;
    const char *title;
    // Height comes before width, which is easy to swap when adding a row: ARM is 1000 high and 120
    // wide. The third number counts the panel's controls, and 0 is valid, as for MAIN.
    int height, width, controls;
    // Name of the panel's callback. An empty string means that the panel has none, and then the
    // stored function pointer must be null too.
    const char *callback;
};
const PanelRow kPanels[] = {
    {"ABOUT", ABOUT, 1, "Версии программы", 201, 620, 9, "ClosePanel"},
    {"ARM", ARM, 2, "Панель управления", 1000, 120, 42, ""},
    {"CACP", CACP, 3, "АЦП", 302, 527, 43, "CloseGPanel"},
    {"CB", CB, 4, "CB", 302, 527, 7, "CloseGPanel"},
    {"CFG", CFG, 5, "Конфигурация", 250, 351, 1, ""},
    {"CGN2", CGN2, 6, "ГИПФ", 200, 300, 6, "CloseGPanel"},
    {"CGNR", CGNR, 7, "ГНПТ", 200, 300, 9, "CloseGPanel"},
    {"CLC", CLC, 8, "Ввод формулы", 86, 300, 26, ""},
    {"CLC2", CLC2, 9, "Ввод формулы", 86, 300, 6, ""},
    {"CMOD", CMOD, 10, "Режим калибровки", 20, 120, 1, ""},
    {"FRM1", FRM1, 11, "Формат и точность", 20, 120, 1, ""},
    {"FRM2", FRM2, 12, "Формат и точность", 20, 40, 1, ""},
    {"GCMM", GCMM, 13, "Формат и точность", 20, 120, 1, ""},
    {"GINST", GINST, 14, "Выбор генератора", 20, 120, 1, ""},
    {"GMOD", GMOD, 15, "Режим генератора", 20, 120, 1, ""},
    {"GNR", GNR, 16, "Генератор сигнала", 297, 351, 16, "CloseGPanel"},
    {"GP", GP, 17, "График", 800, 800, 21, "CloseGPanel"},
    {"HST", HST, 18, "Оконный навигатор", 144, 216, 2, ""},
    {"IMAGES", IMAGES, 19, "Картинки", 624, 495, 100, ""},
    {"IMP", IMP, 20, "Импульсы", 148, 590, 1, "CloseGPanel"},
    {"LOG", LOG, 21, "Потокол проверки", 246, 629, 1, "CloseGPanel"},
    {"MAIN", MAIN, 22, "АРВИК", 500, 600, 0, "CloseMainPanel"},
    {"MSR", MSR, 23, "Измерения", 48, 591, 1, "CloseGPanel"},
    {"PADD", PADD, 24, "Параметр", 20, 100, 1, ""},
    {"PCR", PCR, 25, "Курсоры", 800, 340, 2, ""},
    {"PCRS", PCRS, 26, "Курсоры", 100, 100, 1, ""},
    {"PDF", PDF, 27, "Параметр", 20, 100, 1, ""},
    {"PDT", PDT, 28, "Параметр", 20, 100, 1, ""},
    {"PDTF", PDTF, 29, "Параметр", 20, 100, 1, ""},
    {"PDX", PDX, 30, "Параметр", 20, 100, 1, ""},
    {"PDY", PDY, 31, "Параметр", 20, 100, 1, ""},
    {"PDYY", PDYY, 32, "Параметр", 20, 100, 1, ""},
    {"PFFTU", PFFTU, 33, "Параметр", 20, 82, 1, ""},
    {"PIM0", PIM0, 34, "Параметр", 20, 100, 1, ""},
    {"PIMN", PIMN, 35, "Параметр", 20, 100, 1, ""},
    {"PIMP", PIMP, 36, "Параметр", 20, 100, 1, ""},
    {"PIMU", PIMU, 37, "Параметр", 20, 100, 1, ""},
    {"PKNUM", PKNUM, 38, "Параметр", 20, 100, 1, ""},
    {"PLV1", PLV1, 39, "Параметр", 20, 82, 1, ""},
    {"PLV2", PLV2, 40, "Параметр", 20, 82, 1, ""},
    {"PMSRP", PMSRP, 41, "Параметр", 20, 100, 1, ""},
    {"PMSRR", PMSRR, 42, "Параметр", 20, 82, 1, ""},
    {"PN", PN, 43, "Параметр", 20, 100, 1, ""},
    {"PNk", PNk, 44, "Параметр", 20, 100, 1, ""},
    {"PNkS", PNkS, 45, "Параметр", 20, 100, 1, ""},
    {"POFS", POFS, 46, "Параметр", 20, 82, 1, ""},
    {"PQ", PQ, 47, "Параметры", 70, 146, 2, ""},
    {"PT", PT, 48, "Параметр", 20, 100, 1, ""},
    {"PT0", PT0, 49, "Параметр", 20, 100, 1, ""},
    {"PTTR", PTTR, 50, "Параметр", 20, 100, 1, ""},
    {"PX1", PX1, 51, "Параметр", 20, 100, 1, ""},
    {"PX2", PX2, 52, "Параметр", 20, 100, 1, ""},
    {"PY1", PY1, 53, "Параметр", 20, 100, 1, ""},
    {"PY2", PY2, 54, "Параметр", 20, 100, 1, ""},
    {"TOOL", TOOL, 55, "Подложка", 32, 2000, 0, ""},
    {"TOOL2", TOOL2, 56, "Подложка", 32, 2000, 0, ""},
    {"TRIG", TRIG, 57, "Подложка", 24, 1000, 0, ""},
    {"TST", TST, 58, "Проверка модуля", 246, 629, 1, "CloseGPanel"},
};

// Starts from the expected rows and looks each panel up by name, then checks the numbering rules
// on the stored side. The count is asserted first, so a panel added to the resource without a row
// here does not go unnoticed.
TEST(ResourceInventory, PanelsWithTitlesSizesControlCountsAndCallbacks) {
    const UiResource &r = ZarvikResource();
    ASSERT_EQ(r.panelCount, 58);
    for (const PanelRow &row : kPanels) {
        SCOPED_TRACE(row.constant);
        EXPECT_EQ(row.constantValue, row.id);
        const UiPanelDesc *p = panelByConstant(row.constant);
        // An ASSERT, because the lines below dereference p. It leaves the whole test, not just
        // this row, so one missing panel hides the results of the rows after it.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->id, row.id);
        // The title is not passed through str(): a null title counts as different from any text,
        // so a panel must store one.
        EXPECT_STREQ(p->title, row.title);
        EXPECT_EQ(p->height, row.height);
        EXPECT_EQ(p->width, row.width);
        EXPECT_EQ(p->controlCount, row.controls);
        EXPECT_EQ(str(p->callbackName), row.callback);
        // The first character tells whether a name is given: 'C' of "CloseGPanel" requires a bound
        // function, while the terminating zero of "" requires a null pointer. The name check alone
        // would miss a callback that is named but not bound.
        EXPECT_EQ(p->callback != nullptr, *row.callback != 0);
        // controls numbered from 2 in list order, named after their panel
        for (int j = 0; j < p->controlCount; ++j) {
            // Position j holds id j + 2. GP has 21 controls, so its ids run from 2 to 22 and the
            // last one is GP_PCH. Code may therefore turn an id into an index by subtracting 2,
            // and inserting a control in mid-list shifts the ids behind it.
            EXPECT_EQ(p->controls[j].id, j + 2);
            // rfind with start position 0 can match at the very beginning only, which makes it a
            // prefix test. The added underscore matters: "CLC2_U" starts with "CLC" but not with
            // "CLC_", so a control of CLC2 stored under CLC is caught.
            EXPECT_EQ(std::string(p->controls[j].constant).rfind(std::string(row.constant) + "_", 0), 0u)
                << p->controls[j].constant;
        }
    }
    // panels are stored in id order, so that the id is the position plus one
    for (int i = 0; i < r.panelCount; ++i) EXPECT_EQ(r.panels[i].id, i + 1);
}

// One expected control. The owning panel is not a field, as the constant's prefix names it.
struct CtrlRow {
    const char *constant;
    // Number within the panel, from 2 upwards, and so repeated from one panel to the next. It is a
    // literal, with no header constant beside it as in PanelRow; only the controls in the quoted
    // list have their header value checked in this file.
    int id;
    // Empty where the control has no callback. The test then requires the function pointer to be
    // null as well.
    const char *callback;
    const char *label;  // "" where none is stored (the layout may give one)
    const char *text;   // text messages and strings
};
// For IMAGES just the five controls that are not pictures have rows; its pictures are checked by
// rule in a later test. In the other panels the rows follow the stored order, so a gap in the ids
// of one panel would point to a forgotten row.
const CtrlRow kCtrls[] = {
    {"CMOD_CMOD", 2, "MCbrCallback", "", ""},
    {"FRM1_FORMAT", 2, "FRMCallback", "", ""},
    {"FRM2_D", 2, "FRMCallback", "", ""},
    {"GCMM_COMM", 2, "", "", ""},
    {"GINST_INSTR", 2, "IGnrCallback", "", ""},
    {"GMOD_MODE", 2, "MGnrCallback", "", ""},
    {"PADD_PADD", 2, "PADDCallback", "", ""},
    {"PCRS_COMMANDBUTTON", 2, "crNameCallback", "", ""},
    {"PDF_DF", 2, "TimeCallback", "", ""},
    {"PDT_DT", 2, "TimeCallback", "", ""},
    {"PDTF_DT", 2, "TimeCallback", "", ""},
    {"PDX_dX", 2, "", "", ""},
    {"PDY_dY", 2, "", "", ""},
    {"PDYY_difY", 2, "", "", ""},
    {"PFFTU_FFTU", 2, "PMSRUCallback", "", ""},
    {"PIM0_OFF", 2, "", "", ""},
    {"PIMN_NUM", 2, "", "", ""},
    {"PIMP_IMP", 2, "", "", ""},
    {"PIMU_PU", 2, "", "", ""},
    {"PKNUM_NUM", 2, "", "", ""},
    {"PLV1_LEVEL", 2, "LevelCallback", "", ""},
    {"PLV2_LEVEL", 2, "LevelCallback", "", ""},
    {"PMSRP_MSRP", 2, "MSRPCallback", "", ""},
    {"PMSRR_MSRR", 2, "PMSRRCallback", "", ""},
    {"PN_NUM", 2, "", "", ""},
    {"PNk_NUM", 2, "", "", ""},
    {"PNkS_TEXTMSG", 2, "", "", "0 из 0"},
    {"POFS_OFFSET", 2, "OffsetCallback", "", ""},
    {"PT_TIME", 2, "TimeCallback", "", ""},
    {"PT0_TIME", 2, "TimeCallback", "", ""},
    {"PTTR_TIME", 2, "TimeCallback", "", ""},
    {"PX1_X1", 2, "", "", ""},
    {"PX2_X2", 2, "", "", ""},
    {"PY1_Y1_", 2, "", "", ""},
    {"PY2_Y2", 2, "", "", ""},
    {"ABOUT_SOFT_VERSION", 2, "", "панели ЗАРВИК", ""},
    {"ABOUT_PICTURE_2", 3, "", "", ""},
    {"ABOUT_CERT_MSG", 4, "", "Метрологически значимая часть", ""},
    {"ABOUT_DRVR_VERSION_2", 5, "", "драйвера ВЛ", ""},
    {"ABOUT_INST_VERSION_", 6, "", "мезонина ЗАРВИК", ""},
    {"ABOUT_DRVR_VERSION", 7, "", "драйвера ЗАРВИК", ""},
    {"ABOUT_TEXTMSG_3", 8, "", "", ""},
    {"ABOUT_PICTURE", 9, "", "", ""},
    {"ABOUT_INST_VERSION", 10, "", "", ""},
    {"ARM_mRIGHT", 2, "MoveLRCallback", "", ""},
    {"ARM_mLEFT", 3, "MoveLRCallback", "", ""},
    {"ARM_D", 4, "", "D", ""},
    {"ARM_GO_3", 5, "GO2Callback", "Чтение", ""},
    {"ARM_GO", 6, "GOCallback", "ПУСК", ""},
    {"ARM_INT", 7, "", "Интервал измерений", ""},
    {"ARM_DECORATION_6", 8, "", "", ""},
    {"ARM_STRING_3", 9, "", "", "УСИЛЕНИЕ"},
    {"ARM_STRING_17", 10, "", "", "мс"},
    {"ARM_STRING_9", 11, "", "", "ЭКРАН"},
    {"ARM_STRING_10", 12, "", "", "ОЧИСТ"},
    {"ARM_STRING_8", 13, "", "", "УСТ"},
    {"ARM_STRING_6", 14, "", "", "НАЧ"},
    {"ARM_STRING", 15, "", "", "ЗАПУСК"},
    {"ARM_TRG", 16, "", "", ""},
    {"ARM_STRING_2", 17, "", "", "РАЗВЕРТКА"},
    {"ARM_WAIT", 18, "", "", ""},
    {"ARM_TOGGLEBUTTON_9", 19, "PrintCallback", "", ""},
    {"ARM_AUTO", 20, "AutoCallback", "", ""},
    {"ARM_AUTOTRIG", 21, "AutoTrigCallback", "", ""},
    {"ARM_TOGGLEBUTTON_8", 22, "ClearCallback", "", ""},
    {"ARM_TOGGLEBUTTON_7", 23, "", "", ""},
    {"ARM_STRING_18", 24, "", "", "ЦИКЛ."},
    {"ARM_EXIT", 25, "ExitCallback", "ВЫХОД", ""},
    {"ARM_STRING_13", 26, "", "", "АВТО"},
    {"ARM_STRING_14", 27, "", "", "ЖДУЩ"},
    {"ARM_PICTURE", 28, "", "", ""},
    {"ARM_STRING_16", 29, "", "", "ОЖИД"},
    {"ARM_WORK", 30, "", "", "ЗАПУСК"},
    {"ARM_REJIM", 31, "RejimCallback", "", ""},
    {"ARM_LEVEL", 32, "ARMCallback", "УРОВЕНЬ, В", ""},
    {"ARM_OFFSET", 33, "ARMCallback", "СМЕЩЕНИЕ,В", ""},
    {"ARM_TIME_2", 34, "ARMCallback", "ВРЕМЯ, c", ""},
    {"ARM_TIME", 35, "ARMCallback", "", ""},
    {"ARM_DECORATION_4", 36, "", "", ""},
    {"ARM_DECORATION", 37, "", "", ""},
    {"ARM_DECORATION_5", 38, "", "", ""},
    {"ARM_VOLT", 39, "ARMCallback", "ДИАПАЗОН, В", ""},
    {"ARM_T0", 40, "ARMCallback", "ЗАДЕРЖКА, c", ""},
    {"ARM_SNH", 41, "", "", ""},
    {"ARM_NUM", 42, "", "", ""},
    {"ARM_M", 43, "", "", ""},
    {"CACP_OFS_FNC", 2, "", "Fnc", ""},
    {"CACP_OFS", 3, "", "", ""},
    {"CACP_VALUE", 4, "cbACPCallback", "", ""},
    {"CACP_KL2", 5, "", "K2", ""},
    {"CACP_KL1", 6, "", "K1", ""},
    {"CACP_COLOR_1", 7, "cbACPCallback", "", ""},
    {"CACP_COLOR_2", 8, "cbACPCallback", "", ""},
    {"CACP_COLOR_3", 9, "cbACPCallback", "", ""},
    {"CACP_COLOR_4", 10, "cbACPCallback", "", ""},
    {"CACP_GRAPH_1", 11, "cbACPCallback", "", ""},
    {"CACP_GRAPH_2", 12, "cbACPCallback", "", ""},
    {"CACP_GRAPH_3", 13, "cbACPCallback", "", ""},
    {"CACP_Kd", 14, "", "Kd", ""},
    {"CACP_kUf", 15, "", "kUf", ""},
    {"CACP_K", 16, "", "KOf", ""},
    {"CACP_capL20", 17, "", "L2_0", ""},
    {"CACP_capL10", 18, "", "L1_0", ""},
    {"CACP_capL2", 19, "", "L2", ""},
    {"CACP_capL1", 20, "", "L1", ""},
    {"CACP_GRAPH_4", 21, "cbACPCallback", "", ""},
    {"CACP_VVOD", 22, "cbACPCallback", "Ввод", ""},
    {"CACP_CLBR_3", 23, "cbFNCCallback", "Калибр.FNC", ""},
    {"CACP_CLBR_2", 24, "cbLCallback", "Калибр.L", ""},
    {"CACP_CLBR", 25, "cbACPCallback", "Калибровать", ""},
    {"CACP_RST_2", 26, "cbACPCallback", "Сброс", ""},
    {"CACP_RST_1", 27, "cbACPCallback", "Сброс", ""},
    {"CACP_TEXTMSG_1", 28, "", "", "А"},
    {"CACP_TEXTMSG_2", 29, "", "", "В"},
    {"CACP_TEXTMSG_3", 30, "", "", "С"},
    {"CACP_ST", 31, "", "ST", ""},
    {"CACP_TEXTMSG_4", 32, "", "", "D"},
    {"CACP_VALUE_4", 33, "cbACPCallback", "", ""},
    {"CACP_VALUE_3", 34, "cbACPCallback", "", ""},
    {"CACP_VALUE_2", 35, "cbACPCallback", "", ""},
    {"CACP_VALUE_1", 36, "cbACPCallback", "Ср.знач., В", ""},
    {"CACP_OFS_2", 37, "", "", ""},
    {"CACP_AMP_4", 38, "", "", ""},
    {"CACP_OFS_4", 39, "", "", ""},
    {"CACP_OFS_1", 40, "", "Смещение", ""},
    {"CACP_AMP_3", 41, "", "", ""},
    {"CACP_OFS_3", 42, "", "", ""},
    {"CACP_AMP_2", 43, "", "", ""},
    {"CACP_AMP_1", 44, "", "Усиление", ""},
    {"CB_KL2", 2, "", "K2", ""},
    {"CB_KL1", 3, "", "K1", ""},
    {"CB_capL20", 4, "", "L2_0", ""},
    {"CB_capL10", 5, "", "L1_0", ""},
    {"CB_capL2", 6, "", "L2", ""},
    {"CB_capL1", 7, "", "L1", ""},
    {"CB_ST", 8, "", "ST", ""},
    {"CGN2_U", 2, "", "U, В", ""},
    {"CGN2_capU", 3, "GUK2Callback", "ЦАП У", ""},
    {"CGN2_capC", 4, "GUK2Callback", "ЦАП C", ""},
    {"CGN2_Kd", 5, "GUK2Callback", "Kd", ""},
    {"CGN2_CLBR", 6, "ClbrG2Callback", "Калибровать", ""},
    {"CGN2_ST", 7, "", "ST", ""},
    {"CGNR_Uout", 2, "", "Введите Uвых, В:", ""},
    {"CGNR_DKm", 3, "KGCallback", "dK-", ""},
    {"CGNR_DKp", 4, "KGCallback", "dK+", ""},
    {"CGNR_DDo", 5, "KGCallback", "dDo", ""},
    {"CGNR_KUp", 6, "GUopmCallback", "", ""},
    {"CGNR_KUm", 7, "GUopmCallback", "", ""},
    {"CGNR_KUo", 8, "GUopmCallback", "", ""},
    {"CGNR_VVOD", 9, "GUCallback", "", ""},
    {"CGNR_CLBR", 10, "ClbrG1Callback", "", ""},
    {"CLC_F", 2, "CLCCallback", "", ""},
    {"CLC_SO", 3, "CLCCallback", "(", ""},
    {"CLC_K", 4, "", "", ""},
    {"CLC_N", 5, "", "", ""},
    {"CLC_SC", 6, "CLCCallback", ")", ""},
    {"CLC_PL", 7, "CLCCallback", "+", ""},
    {"CLC_MN", 8, "CLCCallback", "-", ""},
    {"CLC_AST", 9, "CLCCallback", "*", ""},
    {"CLC_SLS", 10, "CLCCallback", "/", ""},
    {"CLC_PW", 11, "CLCCallback", "^", ""},
    {"CLC_X", 12, "CLCCallback", "t", ""},
    {"CLC_I", 13, "CLCCallback", "i", ""},
    {"CLC_PI", 14, "CLCCallback", "pi", ""},
    {"CLC_E", 15, "CLCCallback", "e", ""},
    {"CLC_C1", 16, "CLCCallback", "1", ""},
    {"CLC_C2", 17, "CLCCallback", "2", ""},
    {"CLC_C3", 18, "CLCCallback", "3", ""},
    {"CLC_C4", 19, "CLCCallback", "4", ""},
    {"CLC_C5", 20, "CLCCallback", "5", ""},
    {"CLC_C6", 21, "CLCCallback", "6", ""},
    {"CLC_C7", 22, "CLCCallback", "7", ""},
    {"CLC_C8", 23, "CLCCallback", "8", ""},
    {"CLC_C9", 24, "CLCCallback", "9", ""},
    {"CLC_C0", 25, "CLCCallback", "0", ""},
    {"CLC_PM", 26, "CLCCallback", "±", ""},
    {"CLC_PNT_2", 27, "CLCCallback", ".", ""},
    {"CLC2_U", 2, "fnCLCallback", "", ""},
    {"CLC2_F", 3, "fnCLCallback", "", ""},
    {"CLC2_K", 4, "", "", ""},
    {"CLC2_N", 5, "", "", ""},
    {"CLC2_P", 6, "fnCLCallback", "", ""},
    {"CLC2_D", 7, "fnCLCallback", "", ""},
    {"GNR_RNG", 2, "", "", ""},
    {"GNR_PADD", 3, "PADDCallback", "", ""},
    {"GNR_UN", 4, "", "Uн, В", ""},
    {"GNR_F", 5, "", "Частота, Гц", ""},
    {"GNR_UP", 6, "", "Uв, В", ""},
    {"GNR_U0", 7, "", "Uo, В", ""},
    {"GNR_TABLE", 8, "", "", ""},
    {"GNR_EXIT", 9, "bp_ClosePanelCallback", "", ""},
    {"GNR_RSTG", 10, "RstGnrCallback", "Сброс", ""},
    {"GNR_SVF", 11, "gnrSaveCallback", "Сохранить", ""},
    {"GNR_OPF", 12, "gnrOpenCallback", "Открыть", ""},
    {"GNR_SETG", 13, "CGnrCallback", "Ввод", ""},
    {"GNR_RL", 14, "MGnrCallback", "Уровни, В", ""},
    {"GNR_S", 15, "", "наростания, В/мкс", ""},
    {"GNR_N", 16, "", "К-во данных", ""},
    {"GNR_TEXTS", 17, "", "", "Скорость"},
    {"GP_TEXT", 2, "", "", ""},
    {"GP_STARTH", 3, "ScrolCallback", "", ""},
    {"GP_SLIDE", 4, "", "", ""},
    {"GP_GRAPH", 5, "gpGraphCallback", "", ""},
    {"GP_ENDH", 6, "ScrolCallback", "", ""},
    {"GP_STARTW", 7, "ScrolCallback", "", ""},
    {"GP_ENDW", 8, "ScrolCallback", "", ""},
    {"GP_STARTW_2", 9, "MoveScrolCallback", "", ""},
    {"GP_STARTH_2", 10, "MoveScrolCallback", "", ""},
    {"GP_ENDH_2", 11, "MoveScrolCallback", "", ""},
    {"GP_ENDW_2", 12, "MoveScrolCallback", "", ""},
    {"GP_TOG_9", 13, "", "", ""},
    {"GP_TOG_8", 14, "", "", ""},
    {"GP_TOG_7", 15, "", "", ""},
    {"GP_TOG_6", 16, "", "", ""},
    {"GP_TOG_5", 17, "", "", ""},
    {"GP_TOG_4", 18, "", "", ""},
    {"GP_TOG_3", 19, "", "", ""},
    {"GP_TOG_2", 20, "", "", ""},
    {"GP_TOG_1", 21, "", "", ""},
    {"GP_PCH", 22, "", "", ""},
    {"HST_EXIT", 2, "bp_ClosePanelCallback", "", ""},
    {"HST_GRAPH", 3, "gpGraphCallback", "", ""},
    {"IMAGES_EXIT", 2, "bp_ClosePanelCallback", "", ""},
    {"IMAGES_CH", 22, "CHCallback", "1", ""},
    {"IMAGES_CHH", 97, "ARMXCallback", "ch", ""},
    {"IMAGES_OSN2", 98, "", "Основание", ""},
    {"IMAGES_SPLITTER", 99, "sgDrvrCallback", "", ""},
    {"IMP_TABLE", 2, "", "", ""},
    {"LOG_LOG", 2, "", "", ""},
    {"MSR_TABLE", 2, "MSRTableCallback", "", ""},
    {"PCR_TABY", 2, "", "", ""},
    {"PCR_TABX", 3, "CursorXCallback", "", ""},
    {"PQ_Q", 2, "CloseQPanel", "", ""},
    {"PQ_TOP", 3, "", "", ""},
    {"TST_TEST", 2, "", "", ""},
    {"CFG_EXIT", 2, "bp_ClosePanelCallback", "", ""},
};

// Looks up each row by name, so the order of the rows does not matter. Controls without a row are
// not noticed here; their number is held by the count in kPanels, and the numbering test there
// covers them as well.
TEST(ResourceInventory, ControlsKeepTheirIdsCallbacksLabelsAndTexts) {
    for (const CtrlRow &row : kCtrls) {
        SCOPED_TRACE(row.constant);
        const UiCtrlDesc *c = ctrlByConstant(row.constant);
        // Stops the test before c is dereferenced. The trace set above names the row, which the
        // message alone would not do.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->id, row.id);
        EXPECT_EQ(str(c->callbackName), row.callback);
        // Name and pointer must agree: ARM_GO has "GOCallback" and a function, ARM_INT has
        // neither. A named callback that was left unbound fails here although the line above
        // passes.
        EXPECT_EQ(c->callback != nullptr, *row.callback != 0);
        // An empty label in a row means "not checked", not "must be empty". CGNR_KUp may thus
        // carry a label from the layout, while CGNR_DKm must read "dK-".
        if (*row.label) EXPECT_EQ(str(c->label), row.label);
        // Unlike the label, the text is compared in each row. For a row with "", a stored null and
        // a stored empty string both pass, thanks to str(), but any other text fails.
        EXPECT_EQ(str(c->defaultText), row.text);
    }
}

struct BarRow {
    const char *constant;
    int constantValue;
    int id;
};
const BarRow kBars[] = {
    {"MADD", MADD, 1},    {"MADD1", MADD1, 2},    {"MCFG", MCFG, 3},    {"MCR", MCR, 4},      {"MCRS", MCRS, 5},
    {"MENU", MENU, 6},    {"MFFTM", MFFTM, 7},    {"MFFTW", MFFTW, 8},  {"MFFTY", MFFTY, 9},  {"MFNC", MFNC, 10},
    {"MFNCH", MFNCH, 11}, {"MFNCTR", MFNCTR, 12}, {"MIMP", MIMP, 13},   {"MMSTR", MMSTR, 14}, {"MMT", MMT, 15},
    {"MRNG", MRNG, 16},   {"MRNGG", MRNGG, 17},   {"MSAVE", MSAVE, 18}, {"MSRC", MSRC, 19},   {"MSRCG", MSRCG, 20},
    {"MSRCM", MSRCM, 21}, {"MTRG", MTRG, 22},     {"MXX", MXX, 23},
};
// One expected menu entry, whether it is an item, a separator or a submenu.
struct MenuRow {
    const char *constant;
    int constantValue;
    // Restarts at 2 in each bar, so the title entries MADD_CH and MCFG_CFG are both 2. The name,
    // not the id, identifies an entry across bars.
    int id;
    // Empty for separators and for submenu entries; the text of a submenu stands on the item that
    // opens it.
    const char *name;
    const char *callback;
    // Flags written as 0 or 1 to keep the rows short. The last one has no field of its own in the
    // resource: it marks an item that must have its submenu right behind it.
    int checked, dimmed, separator, opensSubmenu;
};
// Each bar is listed depth first. In MENU the item MENU_FILE_PRINT has id 5, its submenu is 6, the
// submenu's entries are 7 to 11, and the File menu goes on at 12. The number of rows is itself
// compared with the resource, so an entry added there without a row fails the test.
const MenuRow kMenus[] = {
    {"MADD_CH", MADD_CH, 2, "Каналы", "MADDCallback", 0, 0, 0, 0},
    {"MADD_CH_S0", MADD_CH_S0, 3, "", "", 0, 0, 1, 0},
    {"MADD_CH_MT", MADD_CH_MT, 4, "Добавить реальный сигнал", "", 0, 0, 0, 0},
    {"MADD_CH_OS", MADD_CH_OS, 5, "Добавить математический сигнал", "MADDCallback", 0, 0, 0, 0},
    {"MADD_CH_FL", MADD_CH_FL, 6, "Добавить сигнал из файла", "MADDCallback", 0, 0, 0, 0},
    {"MADD_CH_S1", MADD_CH_S1, 7, "", "", 0, 0, 1, 0},
    {"MADD_CH_DEL", MADD_CH_DEL, 8, "Удалить все сигналы", "MADDCallback", 0, 0, 0, 0},
    {"MADD_CH_SEPARATOR", MADD_CH_SEPARATOR, 9, "", "", 0, 0, 1, 0},
    {"MADD1_CH", MADD1_CH, 2, "Каналы", "MADD1Callback", 0, 0, 0, 0},
    {"MADD1_CH_S0", MADD1_CH_S0, 3, "", "", 0, 0, 1, 0},
    {"MADD1_CH_ALL", MADD1_CH_ALL, 4, "Выбрать все сигналы", "MADD1Callback", 0, 0, 0, 0},
    {"MADD1_CH_CANCEL", MADD1_CH_CANCEL, 5, "Отменить выбор", "MADD1Callback", 0, 0, 0, 0},
    {"MADD1_CH_SEPARATOR", MADD1_CH_SEPARATOR, 6, "", "", 0, 0, 1, 0},
    {"MCFG_CFG", MCFG_CFG, 2, "Меню окон", "", 0, 0, 0, 0},
    {"MCFG_CFG_EXT", MCFG_CFG_EXT, 3, "Скрыть панель", "MCFGCallback", 0, 0, 0, 0},
    {"MCFG_CFG_FFT", MCFG_CFG_FFT, 4, "Спектрограмма", "MCFGCallback", 0, 0, 0, 0},
    {"MCFG_CFG_GST", MCFG_CFG_GST, 5, "Гистограмма", "MCFGCallback", 0, 0, 0, 0},
    {"MCFG_CFG_MSR", MCFG_CFG_MSR, 6, "Измерение параметров", "MCFGCallback", 0, 0, 0, 0},
    {"MCFG_CFG_IMP", MCFG_CFG_IMP, 7, "Измерение импульсов", "MCFGCallback", 0, 0, 0, 0},
    {"MCFG_CFG_GNR", MCFG_CFG_GNR, 8, "Генератор сигнала", "MCFGCallback", 0, 0, 0, 0},
    {"MCFG_CFG_CBR", MCFG_CFG_CBR, 9, "Калибровка", "MCFGCallback", 0, 0, 0, 0},
    {"MCFG_CFG_TST", MCFG_CFG_TST, 10, "Проверка", "MCFGCallback", 0, 0, 0, 0},
    {"MCR_MENU", MCR_MENU, 2, "Menu 1", "", 0, 0, 0, 0},
    {"MCR_MENU_1", MCR_MENU_1, 3, "Не привязан к сигналу", "MIMPCallback", 1, 0, 0, 0},
    {"MCR_MENU_2", MCR_MENU_2, 4, "Привязан к точкам сигнала", "MIMPCallback", 0, 1, 0, 0},
    {"MCR_MENU_3", MCR_MENU_3, 5, "Привязан к пикам сигнала", "MIMPCallback", 0, 1, 0, 0},
    {"MCRS_CRS", MCRS_CRS, 2, "Режим курсора", "", 0, 0, 0, 0},
    {"MCRS_CRS_0", MCRS_CRS_0, 3, "Короткое перекрестье", "MCRSCallback", 0, 0, 0, 0},
    {"MCRS_CRS_1", MCRS_CRS_1, 4, "Длинное перекрестье", "MCRSCallback", 0, 0, 0, 0},
    {"MCRS_CRS_2", MCRS_CRS_2, 5, "Вертикальная линия", "MCRSCallback", 0, 0, 0, 0},
    {"MCRS_CRS_3", MCRS_CRS_3, 6, "Горизонтальная линия", "MCRSCallback", 0, 0, 0, 0},
    {"MENU_FILE", MENU_FILE, 2, "Файл", "", 0, 0, 0, 0},
    {"MENU_FILE_OPEN", MENU_FILE_OPEN, 3, "Открыть конфигурацию панели", "ZRVCallback", 0, 0, 0, 0},
    {"MENU_FILE_SAVE", MENU_FILE_SAVE, 4, "Сохранить конфигурацию панели", "ZRVCallback", 0, 0, 0, 0},
    {"MENU_FILE_PRINT", MENU_FILE_PRINT, 5, "Печать", "ZRVCallback", 0, 0, 0, 1},
    {"MENU_FILE_PRINT_SUBMENU", MENU_FILE_PRINT_SUBMENU, 6, "", "", 0, 0, 0, 0},
    {"MENU_FILE_PRINT_SUBMENU_OSC", MENU_FILE_PRINT_SUBMENU_OSC, 7, "Осциллограммы", "ZRVCallback", 0, 0, 0, 0},
    {"MENU_FILE_PRINT_SUBMENU_FFT", MENU_FILE_PRINT_SUBMENU_FFT, 8, "Спектрограммы", "ZRVCallback", 0, 0, 0, 0},
    {"MENU_FILE_PRINT_SUBMENU_GST", MENU_FILE_PRINT_SUBMENU_GST, 9, "Гистограммы", "ZRVCallback", 0, 0, 0, 0},
    {"MENU_FILE_PRINT_SUBMENU_MSR", MENU_FILE_PRINT_SUBMENU_MSR, 10, "Параметров сигнала", "ZRVCallback", 0, 0, 0, 0},
    {"MENU_FILE_PRINT_SUBMENU_IMP", MENU_FILE_PRINT_SUBMENU_IMP, 11, "Параметров импульсов", "ZRVCallback", 0, 0, 0, 0},
    {"MENU_FILE_SEPARATOR_2", MENU_FILE_SEPARATOR_2, 12, "", "", 0, 0, 1, 0},
    {"MENU_FILE_CLOSE", MENU_FILE_CLOSE, 13, "Выход", "ZRVCallback", 0, 0, 0, 0},
    {"MENU_INSTR", MENU_INSTR, 14, "Утилиты", "", 0, 0, 0, 0},
    {"MENU_INSTR_RESET", MENU_INSTR_RESET, 15, "Сброс", "MInstrCallback", 0, 0, 0, 0},
    {"MENU_INSTR_CNFG", MENU_INSTR_CNFG, 16, "Конфигурация", "MInstrCallback", 0, 0, 0, 0},
    {"MENU_INSTR_SEPARATOR", MENU_INSTR_SEPARATOR, 17, "", "", 0, 0, 1, 0},
    {"MENU_INSTR_TEST", MENU_INSTR_TEST, 18, "Тестовый режим", "MInstrCallback", 0, 0, 0, 0},
    {"MENU_INSTR_ITP", MENU_INSTR_ITP, 19, "Интерполяция", "MInstrCallback", 1, 0, 0, 0},
    {"MENU_INSTR_SNH", MENU_INSTR_SNH, 20, "Синхроподстройка", "MInstrCallback", 1, 0, 0, 0},
    {"MENU_TOOL", MENU_TOOL, 21, "Опции", "", 0, 0, 0, 0},
    {"MENU_TOOL_DT", MENU_TOOL_DT, 22, "Данные", "", 0, 1, 0, 1},
    {"MENU_TOOL_DT_SUBMENU_2", MENU_TOOL_DT_SUBMENU_2, 23, "", "", 0, 0, 0, 0},
    {"MENU_TOOL_DT_SUBMENU_2_R64", MENU_TOOL_DT_SUBMENU_2_R64, 24, "Real64", "ZRVCallback", 1, 0, 0, 0},
    {"MENU_TOOL_DT_SUBMENU_2_R32", MENU_TOOL_DT_SUBMENU_2_R32, 25, "Real32", "ZRVCallback", 0, 0, 0, 0},
    {"MENU_TOOL_DT_SUBMENU_2_I16", MENU_TOOL_DT_SUBMENU_2_I16, 26, "Int16", "ZRVCallback", 0, 0, 0, 0},
    {"MENU_TOOL_LAN", MENU_TOOL_LAN, 27, "Язык", "", 0, 0, 0, 1},
    {"MENU_TOOL_LAN_SUBMENU_3", MENU_TOOL_LAN_SUBMENU_3, 28, "", "", 0, 0, 0, 0},
    {"MENU_TOOL_LAN_SUBMENU_3_RUS", MENU_TOOL_LAN_SUBMENU_3_RUS, 29, "Русский", "ZRVCallback", 1, 0, 0, 0},
    {"MENU_TOOL_LAN_SUBMENU_3_ENG", MENU_TOOL_LAN_SUBMENU_3_ENG, 30, "Английский (США)", "ZRVCallback", 0, 0, 0, 0},
    {"MENU_HLP", MENU_HLP, 31, "Справка", "", 0, 0, 0, 0},
    {"MENU_HLP_VRS", MENU_HLP_VRS, 32, "Версия", "MInstrCallback", 0, 0, 0, 0},
    {"MENU_HLP_HLP", MENU_HLP_HLP, 33, "О панели...", "MInstrCallback", 0, 0, 0, 0},
    {"MFFTM_MODE", MFFTM_MODE, 2, "Режим", "", 0, 0, 0, 0},
    {"MFFTM_MODE_0", MFFTM_MODE_0, 3, "Обычный", "", 0, 0, 0, 0},
    {"MFFTM_MODE_1", MFFTM_MODE_1, 4, "Усредненный", "", 0, 0, 0, 0},
    {"MFFTM_MODE_2", MFFTM_MODE_2, 5, "Пиковый", "", 0, 0, 0, 0},
    {"MFFTW_SP", MFFTW_SP, 2, "Окна", "", 0, 0, 0, 0},
    {"MFFTW_SP_None", MFFTW_SP_None, 3, "None", "MFFTWCallback", 0, 0, 0, 0},
    {"MFFTW_SP_Hanning", MFFTW_SP_Hanning, 4, "Hanning", "MFFTWCallback", 0, 0, 0, 0},
    {"MFFTW_SP_Hamming", MFFTW_SP_Hamming, 5, "Hamming", "MFFTWCallback", 0, 0, 0, 0},
    {"MFFTW_SP_BlackHarris", MFFTW_SP_BlackHarris, 6, "BlackHarris", "MFFTWCallback", 0, 0, 0, 0},
    {"MFFTW_SP_ExactBlack", MFFTW_SP_ExactBlack, 7, "ExactBlack", "MFFTWCallback", 0, 0, 0, 0},
    {"MFFTW_SP_Blackman", MFFTW_SP_Blackman, 8, "Blackman", "MFFTWCallback", 0, 0, 0, 0},
    {"MFFTW_SP_FlatTop", MFFTW_SP_FlatTop, 9, "FlatTop", "MFFTWCallback", 0, 0, 0, 0},
    {"MFFTY_SP", MFFTY_SP, 2, "Y", "", 0, 0, 0, 0},
    {"MFFTY_SP_0", MFFTY_SP_0, 3, "В", "MFFTYCallback", 0, 0, 0, 0},
    {"MFFTY_SP_1", MFFTY_SP_1, 4, "дБ", "MFFTYCallback", 0, 0, 0, 0},
    {"MFFTY_SP_2", MFFTY_SP_2, 5, "дБм", "MFFTYCallback", 0, 0, 0, 0},
    {"MFNC_RANG", MFNC_RANG, 2, "Диапазон", "", 0, 0, 0, 0},
    {"MFNC_RANG_0", MFNC_RANG_0, 3, "2 ГГц", "MFNCCallback", 0, 0, 0, 0},
    {"MFNC_RANG_1", MFNC_RANG_1, 4, "1.5 ГГц", "MFNCCallback", 0, 0, 0, 0},
    {"MFNC_RANG_2", MFNC_RANG_2, 5, "600 МГц", "MFNCCallback", 0, 0, 0, 0},
    {"MFNC_RANG_3", MFNC_RANG_3, 6, "500 МГц", "MFNCCallback", 0, 0, 0, 0},
    {"MFNC_RANG_4", MFNC_RANG_4, 7, "20 МГц", "MFNCCallback", 0, 0, 0, 0},
    {"MFNCH_RANG", MFNCH_RANG, 2, "Диапазон", "", 0, 0, 0, 0},
    {"MFNCH_RANG_0", MFNCH_RANG_0, 3, "ФНЧ выкл.", "MFNCHCallback", 0, 0, 0, 0},
    {"MFNCH_RANG_2", MFNCH_RANG_2, 4, "ФНЧ вкл.", "MFNCHCallback", 0, 0, 0, 0},
    {"MFNCTR_RANG", MFNCTR_RANG, 2, "Диапазон", "", 0, 0, 0, 0},
    {"MFNCTR_RANG_0", MFNCTR_RANG_0, 3, "ФНЧ выкл.", "MFNCTRCallback", 0, 0, 0, 0},
    {"MFNCTR_RANG_2", MFNCTR_RANG_2, 4, "ФНЧ вкл.", "MFNCTRCallback", 0, 0, 0, 0},
    {"MFNCTR_RANG_1", MFNCTR_RANG_1, 5, "ФНЧ авто", "MFNCTRCallback", 0, 0, 0, 0},
    {"MIMP_MENU", MIMP_MENU, 2, "Menu 1", "", 0, 0, 0, 0},
    {"MIMP_MENU_1", MIMP_MENU_1, 3, "Положит.импульсы", "MIMPCallback", 1, 0, 0, 0},
    {"MIMP_MENU_2", MIMP_MENU_2, 4, "Отрицат.импульсы", "MIMPCallback", 0, 0, 0, 0},
    {"MIMP_MENU_3", MIMP_MENU_3, 5, "Все импульсы", "MIMPCallback", 0, 0, 0, 0},
    {"MMSTR_MSTR", MMSTR_MSTR, 2, "Мастер", "", 0, 0, 0, 0},
    {"MMT_MENU", MMT_MENU, 2, "Menu 1", "", 0, 0, 0, 0},
    {"MMT_MENU_1", MMT_MENU_1, 3, "Синусоидальная форма", "MIMPCallback", 1, 0, 0, 0},
    {"MMT_MENU_2", MMT_MENU_2, 4, "Прямоугольная форма", "MIMPCallback", 0, 0, 0, 0},
    {"MMT_MENU_3", MMT_MENU_3, 5, "Треугольная форма", "MIMPCallback", 0, 0, 0, 0},
    {"MMT_MENU_4", MMT_MENU_4, 6, "Введите формулу", "MIMPCallback", 0, 0, 0, 0},
    {"MRNG_RANG", MRNG_RANG, 2, "Диапазон", "", 0, 0, 0, 0},
    {"MRNG_RANG_1", MRNG_RANG_1, 3, "0.05 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNG_RANG_2", MRNG_RANG_2, 4, "0.1 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNG_RANG_3", MRNG_RANG_3, 5, "0.25 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNG_RANG_4", MRNG_RANG_4, 6, "0.5 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNG_RANG_5", MRNG_RANG_5, 7, "1 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNG_RANG_6", MRNG_RANG_6, 8, "2.5 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNG_RANG_7", MRNG_RANG_7, 9, "5 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNG_RANG_8", MRNG_RANG_8, 10, "10 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNG_RANG_9", MRNG_RANG_9, 11, "20 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNG_RANG_10", MRNG_RANG_10, 12, "50 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNGG_RANG", MRNGG_RANG, 2, "Диапазонгенератора", "", 0, 0, 0, 0},
    {"MRNGG_RANG_1", MRNGG_RANG_1, 3, "0.05 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNGG_RANG_2", MRNGG_RANG_2, 4, "0.1 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNGG_RANG_3", MRNGG_RANG_3, 5, "0.25 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNGG_RANG_4", MRNGG_RANG_4, 6, "0.5 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNGG_RANG_5", MRNGG_RANG_5, 7, "1 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNGG_RANG_6", MRNGG_RANG_6, 8, "2.5 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNGG_RANG_7", MRNGG_RANG_7, 9, "5 В", "MRNGCallback", 0, 0, 0, 0},
    {"MRNGG_RANG_8", MRNGG_RANG_8, 10, "10 В", "MRNGCallback", 0, 0, 0, 0},
    {"MSAVE_CH", MSAVE_CH, 2, "Каналы", "MSAVECallback", 0, 0, 0, 0},
    {"MSAVE_CH_SEPARATOR", MSAVE_CH_SEPARATOR, 3, "", "", 0, 0, 1, 0},
    {"MSAVE_CH_ALL", MSAVE_CH_ALL, 4, "Сохранить все сигналы", "MSAVECallback", 0, 1, 0, 0},
    {"MSRC_SRCE", MSRC_SRCE, 2, "Источник", "", 0, 0, 0, 0},
    {"MSRC_SRCE_0", MSRC_SRCE_0, 3, "Программа", "MSRCCallback", 0, 0, 0, 0},
    {"MSRC_SRCE_1", MSRC_SRCE_1, 4, "Канал 1", "MSRCCallback", 0, 0, 0, 0},
    {"MSRC_SRCE_2", MSRC_SRCE_2, 5, "Канал 2", "MSRCCallback", 0, 0, 0, 0},
    {"MSRC_SRCE_3", MSRC_SRCE_3, 6, "ЗАПУСК ВХ", "MSRCCallback", 0, 0, 0, 0},
    {"MSRCG_SRCE", MSRCG_SRCE, 2, "Источник ОЧ", "", 0, 0, 0, 0},
    {"MSRCG_SRCE_0", MSRCG_SRCE_0, 3, "внутр.", "MSRCGCallback", 0, 0, 0, 0},
    {"MSRCG_SRCE_1", MSRCG_SRCE_1, 4, "внутр.->", "MSRCGCallback", 0, 0, 0, 0},
    {"MSRCG_SRCE_2", MSRCG_SRCE_2, 5, "внешн.", "MSRCGCallback", 0, 0, 0, 0},
    {"MSRCG_SRCE_3", MSRCG_SRCE_3, 6, "внешн.->", "MSRCGCallback", 0, 0, 0, 0},
    {"MSRCM_SRCE", MSRCM_SRCE, 2, "Режим запуска", "", 0, 0, 0, 0},
    {"MSRCM_SRCE_0", MSRCM_SRCE_0, 3, "Перепад", "MSRCMCallback", 0, 0, 0, 0},
    {"MSRCM_SRCE_1", MSRCM_SRCE_1, 4, "Рант", "MSRCMCallback", 0, 0, 0, 0},
    {"MSRCM_SRCE_2", MSRCM_SRCE_2, 5, "Окно", "MSRCMCallback", 0, 0, 0, 0},
    {"MSRCM_SRCE_3", MSRCM_SRCE_3, 6, "Уровни", "MSRCMCallback", 0, 0, 0, 0},
    {"MSRCM_SRCE_4", MSRCM_SRCE_4, 7, "Импульс", "MSRCMCallback", 0, 0, 0, 0},
    {"MSRCM_SRCE_5", MSRCM_SRCE_5, 8, "Интервал", "MSRCMCallback", 0, 0, 0, 0},
    {"MTRG_SRCE", MTRG_SRCE, 2, "Режим длительности запуска", "", 0, 0, 0, 0},
    {"MTRG_SRCE_0", MTRG_SRCE_0, 3, "<", "MTRGCallback", 0, 0, 0, 0},
    {"MTRG_SRCE_1", MTRG_SRCE_1, 4, ">", "MTRGCallback", 0, 0, 0, 0},
    {"MTRG_SRCE_2", MTRG_SRCE_2, 5, "< >", "MTRGCallback", 0, 0, 0, 0},
    {"MXX_MENU", MXX_MENU, 2, "Menu 1", "", 0, 0, 0, 0},
    {"MXX_MENU_1", MXX_MENU_1, 3, "Вся область", "MIMPCallback", 1, 0, 0, 0},
    {"MXX_MENU_2", MXX_MENU_2, 4, "Область экрана", "MIMPCallback", 0, 0, 0, 0},
    {"MXX_MENU_3", MXX_MENU_3, 5, "Область между курсорами", "MIMPCallback", 0, 0, 0, 0},
    {"MXX_MENU_4", MXX_MENU_4, 6, "Область отрезка", "MIMPCallback", 0, 0, 0, 0},
};

// Works in two passes: first the bars and the numbering of their entries by position, then each
// expected entry by name. The total ties the two together, so the rows cannot fall short of what
// the resource holds.
TEST(ResourceInventory, MenuBarsInWalkOrderWithFlagsAndCallbacks) {
    const UiResource &r = ZarvikResource();
    // Asserted before the loop below indexes menuBars with ids up to 23; a shorter table would
    // otherwise be read past its end.
    ASSERT_EQ(r.menuBarCount, 23);
    for (const BarRow &b : kBars) {
        EXPECT_EQ(b.constantValue, b.id) << b.constant;
        // Bar ids start at 1, so MENU with id 6 must stand at index 5. This fixes the stored order
        // as well as the number.
        EXPECT_STREQ(r.menuBars[b.id - 1].constant, b.constant);
        EXPECT_EQ(r.menuBars[b.id - 1].id, b.id);
    }
    int total = 0;
    for (int i = 0; i < r.menuBarCount; ++i) {
        total += r.menuBars[i].itemCount;
        // The same rule as for controls: position j has id j + 2, counting separators and submenus
        // too. Adding a separator therefore renumbers the entries behind it in that bar.
        for (int j = 0; j < r.menuBars[i].itemCount; ++j) EXPECT_EQ(r.menuBars[i].items[j].id, j + 2);
    }
    // Sums the entries of the 23 bars and compares them with the row count. Both directions are
    // covered, since a row with no entry is caught by the null check below.
    EXPECT_EQ(total, int(std::size(kMenus)));
    for (const MenuRow &row : kMenus) {
        SCOPED_TRACE(row.constant);
        EXPECT_EQ(row.constantValue, row.id);
        // Filled in by menuEntry when it finds the name, so it is valid once the assertion on e
        // has passed. The submenu check needs it to reach the next entry.
        const UiMenuBarDesc *bar = nullptr;
        const UiMenuItemDesc *e = menuEntry(row.constant, &bar);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->id, row.id);
        // Compared without str(), so a separator must store an empty string and not a null
        // pointer: the two count as different here.
        EXPECT_STREQ(e->name, row.name);
        EXPECT_EQ(str(e->callbackName), row.callback);
        EXPECT_EQ(e->checked, row.checked != 0);
        EXPECT_EQ(e->dimmed, row.dimmed != 0);
        // Checked in both directions, so a row with 0 also rejects an entry stored as a separator
        // by mistake. It does not tell a plain item from a submenu; the check on openers covers
        // the submenus.
        EXPECT_EQ(e->kind == UiMenuKind::Separator, row.separator != 0);
        // an item that opens a submenu is followed by it
        if (row.opensSubmenu) {
            // id - 2 is the entry's own index and + 1 steps to the one behind it. MENU_FILE_PRINT
            // has id 5 and index 3, so index 4 is read, which is the submenu with id 6. An opener
            // must therefore not be the last entry of its bar.
            const UiMenuItemDesc &next = bar->items[e->id - 2 + 1];
            EXPECT_EQ(next.kind, UiMenuKind::Submenu);
            // The parent is held as an id, not as an index: the submenu MENU_TOOL_LAN_SUBMENU_3
            // must name 27, the id of MENU_TOOL_LAN.
            EXPECT_EQ(next.parent, e->id);
        }
        // the callback that exists nowhere binds to none; every other one is bound
        bool unbound = std::string(row.callback) == "MFNCHCallback";
        // Three cases meet here. MFNC_RANG_0 names a callback and must be bound; MFNCH_RANG names
        // none and must be null; MFNCH_RANG_0 names "MFNCHCallback" and must be null as well,
        // although its stored name was compared as usual above. Once a function of that name is
        // bound, the exception has to go.
        EXPECT_EQ(e->callback != nullptr, *row.callback != 0 && !unbound);
    }
}

// Samples a few entries of each ring instead of listing them in full. Count, position, label and
// value are checked together, because a ring's value need not follow from its position.
TEST(ResourceInventory, RingItemsAsStoredWithDuplicatesKept) {
    struct Ring {
        const char *constant;
        int count;
        // Position in the stored list, counted from 0, so the last valid one is count - 1.
        int index;
        const char *label;
        // Value that the entry stands for, as opposed to its position. Code that confuses the two
        // would work for FRM1_FORMAT, where position 2 has value 2, and fail for GMOD_MODE, where
        // position 3 has value 4.
        double value;
    };
    // The first two entries of PMSRP_MSRP share the value 0, so from there on the value trails the
    // position by one, as the last entry shows with 17 at position 18. Dropping the entry that
    // looks like a duplicate would shift the positions of the ones behind it.
    const Ring rings[] = {
        {"PMSRP_MSRP", 19, 0, "-", 0},
        {"PMSRP_MSRP", 19, 1, "Средн.знач,В", 0},
        {"PMSRP_MSRP", 19, 18, "Отношение,дБ", 17},
        {"GMOD_MODE", 5, 3, "ГПИ", 4},
        {"GNR_RNG", 6, 1, "250 мВ", 0.25},
        {"GNR_RL", 3, 2, "-", 3},
        {"CMOD_CMOD", 4, 3, "СВ", 4},
        {"GINST_INSTR", 1, 0, " --", 0},
        {"FRM1_FORMAT", 3, 2, "инженерный", 2},
        {"GCMM_COMM", 4, 1, "на 2-ой канал", 1},
    };
    for (const Ring &ring : rings) {
        SCOPED_TRACE(ring.constant);
        const UiCtrlDesc *c = ctrlByConstant(ring.constant);
        ASSERT_NE(c, nullptr);
        // Must come before the two reads below, which index the items: with fewer than 19 entries,
        // position 18 would lie outside the list.
        ASSERT_EQ(c->itemCount, ring.count);
        EXPECT_STREQ(c->items[ring.index].label, ring.label);
        EXPECT_DOUBLE_EQ(c->items[ring.index].value, ring.value);
    }
    // This ring carries strings as values, so it is checked apart from the numeric ones. The count
    // is asserted first because the last check reads position 11, the final one of 12.
    const UiCtrlDesc *f = ctrlByConstant("CLC_F");
    ASSERT_EQ(f->itemCount, 12);
    EXPECT_STREQ(f->items[0].label, "Синус (sin)");
    // The label is what the list shows, the string value is the formula behind it. Both are
    // compared character by character, so a change of spacing or notation in the formula fails
    // too.
    EXPECT_STREQ(f->items[0].svalue, "sin(2*Pi*t*10e+6)");
    EXPECT_STREQ(f->items[11].svalue, "T(i)*10e6");
}

// Spot checks of fields that the inventory rows leave out: default values, data types, control
// kinds, visibility, switch values and table columns. The variable c is reused, so each group of
// checks belongs to the lookup just above it.
TEST(ResourceInventory, DefaultsTypesVisibilityAndTables) {
    const UiCtrlDesc *c;
    c = ctrlByConstant("ARM_OFFSET");
    // EXPECT_DOUBLE_EQ allows a difference of 4 units in the last place, so the default must be
    // stored with its full digits; 6.128 would fail.
    EXPECT_DOUBLE_EQ(c->defaultValue, 6.127964213995556);
    EXPECT_EQ(c->kind, UiKind::Knob);
    EXPECT_EQ(c->dataType, UiDataType::Double);
    c = ctrlByConstant("ARM_INT");
    EXPECT_EQ(c->dataType, UiDataType::UShort);
    c = ctrlByConstant("CACP_COLOR_2");
    EXPECT_EQ(c->kind, UiKind::ColorNumeric);
    // The colour is held in the same double field as other defaults. 0x0066FF is 26367, which a
    // double represents exactly.
    EXPECT_DOUBLE_EQ(c->defaultValue, 0x0066FF);
    c = ctrlByConstant("PNkS_TEXTMSG");
    EXPECT_STREQ(c->defaultText, "0 из 0");
    c = ctrlByConstant("PDT_DT");
    // The tolerance scales with the value. A fixed one such as 1e-6 would accept 0 in place of
    // 2e-10.
    EXPECT_DOUBLE_EQ(c->defaultValue, 2e-10);
    // Equal limits stand for "no range", not for a single permitted value. Code that clamps input
    // to these two fields has to test for equality first.
    EXPECT_EQ(c->minValue, c->maxValue) << "pop-up numerics leave their range open";
    c = ctrlByConstant("GNR_S");
    // The wording is compared as stored, byte for byte. The same text is in kCtrls, so an edit to
    // the label needs both places changed.
    EXPECT_STREQ(c->label, "наростания, В/мкс");
    c = ctrlByConstant("LOG_LOG");
    EXPECT_EQ(c->kind, UiKind::TextBox);
    EXPECT_STREQ(panelByConstant("LOG")->title, "Потокол проверки");
    // start hidden: the progress text and bar
    EXPECT_FALSE(ctrlByConstant("GP_SLIDE")->visible);
    // The flag belongs to the control itself, so the panel can be loaded with the progress pair in
    // place and the code shows it when needed.
    EXPECT_FALSE(ctrlByConstant("GP_TEXT")->visible);
    EXPECT_DOUBLE_EQ(ctrlByConstant("GP_SLIDE")->defaultValue, 5.0);
    // the trigger-source switch: off is the program source, on the first channel
    EXPECT_EQ(ctrlByConstant("ARM_REJIM")->offValue, 0);
    // The off value checked just before is 0, and on is 1, so the switch's value can be used
    // directly as a number.
    EXPECT_EQ(ctrlByConstant("ARM_REJIM")->onValue, 1);
    // the pulse table's columns
    const char *pulse[] = {"Uимп, В", "Tимп, c", "Tз,c", "Tфр, c", "Tср, c", "Uвыб, В", "Tвыб, c"};
    c = ctrlByConstant("IMP_TABLE");
    // Guards the loop below, which reads seven titles by index.
    ASSERT_EQ(c->columnCount, 7);
    // Titles are read by position from 0, so this fixes the order of the columns as well as their
    // wording. Swapping the fourth and fifth would put values under the wrong heading while the
    // count stayed right.
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(c->columns[i].title, pulse[i]);
    EXPECT_EQ(ctrlByConstant("MSR_TABLE")->columnCount, 7);
    EXPECT_EQ(ctrlByConstant("PCR_TABY")->columnCount, 5);
    // A lower bound, unlike the exact counts around it: this table may gain columns without
    // failing the test, but may not drop below four.
    EXPECT_GE(ctrlByConstant("PCR_TABX")->columnCount, 4);
    EXPECT_EQ(ctrlByConstant("GNR_TABLE")->columnCount, 1);
    EXPECT_TRUE(ctrlByConstant("TST_TEST")->showMarks);
}

// Splits the 100 controls of IMAGES into five that are not pictures and 95 that are, and holds the
// pictures to one rule: the control's id, its picture's id and the picture's position in the
// numbering are the same number.
TEST(ResourcePictures, ImagesHoldTheTemplatesAndNinetyFivePictures) {
    const UiPanelDesc *images = panelByConstant("IMAGES");
    ASSERT_EQ(images->controlCount, 100);
    // The ids 2, 22, 97, 98 and 99. With these removed, 95 of the 100 controls remain, which is
    // the count checked after the loop.
    std::set<int> fixed = {IMAGES_EXIT, IMAGES_CH, IMAGES_CHH, IMAGES_OSN2, IMAGES_SPLITTER};
    int pictures = 0;
    for (int j = 0; j < images->controlCount; ++j) {
        const UiCtrlDesc &c = images->controls[j];
        if (fixed.count(c.id)) {
            // Says only what these five are not; the exact kinds of four of them are checked at
            // the end of the test.
            EXPECT_NE(c.kind, UiKind::Picture) << c.constant;
            continue;
        }
        ++pictures;
        EXPECT_EQ(c.kind, UiKind::Picture) << c.constant;
        // Since both numbers are equal, code can pass a control's constant where a picture id is
        // wanted. Renumbering one side alone would make it show a different picture.
        EXPECT_EQ(c.pictureId, c.id) << c.constant;
        // The ids left over by the five fixed controls: 3 to 21 gives 19, 23 to 96 gives 74, and
        // 100 and 101 give 2, together 95.
        bool inRange = (c.id >= 3 && c.id <= 21) || (c.id >= 23 && c.id <= 96) || c.id == 100 || c.id == 101;
        EXPECT_TRUE(inRange) << c.constant << " " << c.id;
        const UiPictureDesc *pic = pictureById(c.id);
        // The control could carry a picture id for which the resource has no drawing; this stops
        // the test before the name behind the pointer is read.
        ASSERT_NE(pic, nullptr) << c.constant;
        // The picture goes by the same constant as its control, so an id that is right by number
        // but belongs to another drawing is caught.
        EXPECT_STREQ(pic->constant, c.constant);
    }
    // Counts what the loop accepted as pictures. Together with the total of 100 it also proves
    // that the five fixed ids were each met.
    EXPECT_EQ(pictures, 95);
    const UiCtrlDesc *ch = ctrlByConstant("IMAGES_CH");
    EXPECT_EQ(ch->kind, UiKind::ToggleButton);
    EXPECT_STREQ(ch->label, "1");
    EXPECT_STREQ(ch->callbackName, "CHCallback");
    // The last checks fix the kinds of the templates, because a control copied from one of them
    // takes over its kind, as the load test shows for IMAGES_CH.
    EXPECT_EQ(ctrlByConstant("IMAGES_CHH")->kind, UiKind::CommandButton);
    EXPECT_EQ(ctrlByConstant("IMAGES_OSN2")->kind, UiKind::Canvas);
    EXPECT_STREQ(ctrlByConstant("IMAGES_OSN2")->label, "Основание");
    EXPECT_EQ(ctrlByConstant("IMAGES_SPLITTER")->kind, UiKind::Splitter);
}

// Every picture, drawn at the sizes the toolbars use, paints something and stays inside.
TEST(ResourcePictures, EveryPictureDrawsACrispNonEmptyBitmap) {
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are local variables declared before it and destroyed after it.
    int argc = 1;
    // A writable array, because argv is made of char pointers and a string literal may not be
    // bound to one.
    char name[] = "test";
    char *argv[] = {name, nullptr};
    // Gives the drawing functions a running Qt application, which text and fonts depend on. Qt
    // allows one application object at a time, so this one is local and is gone when the test
    // ends.
    QGuiApplication app(argc, argv);
    const UiResource &r = ZarvikResource();
    // The 95 pictures of IMAGES and at least one more that belongs to another panel. No exact
    // number is set, so pictures can be added without a change here.
    ASSERT_GE(r.pictureCount, 95 + 1);
    for (int i = 0; i < r.pictureCount; ++i) {
        const UiPictureDesc &pic = r.pictures[i];
        SCOPED_TRACE(pic.constant);
        // The loop calls this pointer, so a picture without a drawing function must end the test
        // first.
        ASSERT_NE(pic.draw, nullptr);
        for (int size : {17, 20, 30}) {
            // One pixel wider on each side than the picture: for size 17 the image is 19 by 19,
            // and the outermost ring exists to show paint that leaves the area.
            QImage img(size + 2, size + 2, QImage::Format_ARGB32);
            // A new QImage has undefined content. Without this the counts below would include
            // whatever was in memory.
            img.fill(Qt::transparent);
            {
                // The braces end the painter before the image is read. Destroying it finishes the
                // drawing, and no painter may be active on the image when its pixels are examined.
                QPainter p(&img);
                // Moves the origin past the margin, so the picture covers pixels 1 to size and the
                // ring at 0 and size + 1 should stay clear. The drawing function still sees its
                // own origin at 0, 0.
                p.translate(1, 1);
                pic.draw(p, size, size);
            }
            int inked = 0, outside = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    // Ignores nearly transparent pixels: alpha 39 is skipped, 40 counts. A faint
                    // smoothed edge that spills into the margin is thus tolerated, and it does not
                    // help an almost empty picture to pass either.
                    if (qAlpha(img.pixel(x, y)) < 40) continue;
                    // True on the one-pixel ring. For size 17 that is column or row 0 or 18, which
                    // the shifted picture must not reach.
                    bool border = x == 0 || y == 0 || x == img.width() - 1 || y == img.height() - 1;
                    (border ? outside : inked)++;
                }
            // The limit grows with the size: at 17 at least 18 pixels must be visible, at 30 at
            // least 31. A single straight line one pixel wide across the picture is therefore not
            // enough.
            EXPECT_GT(inked, size) << "size " << size;
            // A failure here means that the drawing uses coordinates beyond the width and height
            // it was given, or a pen wide enough to cross them. Paint that lands beyond the ring
            // falls off the image and is not seen.
            EXPECT_EQ(outside, 0) << "size " << size;
        }
    }
    // every picture control and picture button shows a picture of the resource
    for (int i = 0; i < r.panelCount; ++i)
        for (int j = 0; j < r.panels[i].controlCount; ++j) {
            // Goes through the controls of each panel, not of IMAGES alone, since a picture id
            // refers to one list shared by the whole resource.
            const UiCtrlDesc &c = r.panels[i].controls[j];
            if (c.kind != UiKind::Picture && c.kind != UiKind::PictureButton) continue;
            // Other kinds are skipped because their pictureId need not name a picture. For these
            // two, an id without an entry would leave the control with nothing to draw, even
            // though its own row in the inventory passes.
            EXPECT_NE(pictureById(c.pictureId), nullptr) << c.constant;
        }
}

}  // namespace
