/*
 * Builds one constant tree of plain descriptors for two panels, a menu bar and a picture, and
 * hands it out through a single accessor. The screenshot program and the tests register that tree
 * with the layer, then load panels and bars from it by id and reach controls by the enumerators
 * below. The descriptors point at one another, so each array is a function-local static, declared
 * before the one that refers to it. The positions, ranges, defaults and duplicate values are also
 * test data: several tests in ui_test.cpp compare against these exact numbers.
 */
#pragma once
// A test panel that carries one control of every kind, with Russian texts, for the layer's tests
// and for the gallery screenshot.

#include <QPainter>

#include "platform/ui/resource.h"

namespace gallery {

// Control ids run on from 2 without gaps, so kNumInt is 2, kRing 6, kCommand 7 and kStrRing, the
// last, 28. A test expects a control added at run time to get an id above kStrRing, so a new
// enumerator belongs before it. Ids are unique within one panel only: the page panel has its own
// control 2.
enum Ctrl : int {
    kNumInt = 2, kNumSci, kNumInd, kString, kRing, kCommand, kToggle, kPictureButton, kSwitch, kLed, kBoolean,
    kMessage, kSlide, kRingSlide, kKnob, kColor, kDeco, kPicture, kCanvas, kSplitter, kTable, kTree, kTextBox,
    kTab, kGraph, kTimer, kStrRing,
};
// The panel, the menu bar and the picture may share the number 1 because each is looked up in its
// own list of the resource.
constexpr int kPanel = 1, kPagePanel = 2, kBar = 1, kPic = 1;

// Scales with the size it is given. At 32 by 32 the circle starts at 2,2 and is 28 across, and the
// strokes of the cross run from 10 to 21 through 16. The inset of 2 keeps the outline, which is 2
// wide, from being cut off at the edge. The painter's pen and brush are left changed.
inline void drawPicture(QPainter &p, int w, int h) {
    p.setPen(QPen(QColor(0x20, 0x60, 0xB0), 2));
    p.setBrush(QColor(0xA0, 0xC8, 0xF0));
    p.drawEllipse(2, 2, w - 4, h - 4);
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(w / 3, h / 2, 2 * w / 3, h / 2);
    p.drawLine(w / 2, h / 3, w / 2, 2 * h / 3);
}

// Every call returns the same object, since the statics of an inline function are shared by the
// whole program. That matters because the tests register and later unregister it by address. The
// static storage also keeps the nested pointers valid for as long as panels made from them live.
inline const UiResource &resource() {
    // Items 1 and 2 share the value 1 on purpose: selecting by value has to settle on the first of
    // them, index 1, which is also what the default value of the ring leads to.
    static const UiRingItemDesc range[] = {{.label = "100 мВ", .value = 0.1}, {.label = "1 В", .value = 1},
                                           {.label = "Ещё 1 В", .value = 1}, {.label = "10 В", .value = 10}};
    // Values start at 1 while indices start at 0, so the default of 2 on the ring slide means the
    // middle item and a mix-up of index and value would show.
    static const UiRingItemDesc steps[] = {{.label = "Малый", .value = 1}, {.label = "Средний", .value = 2},
                                           {.label = "Большой", .value = 3}};
    // A string ring keeps its values in svalue. Its default text "second" is matched against these
    // and not against the labels.
    static const UiRingItemDesc names[] = {{.label = "Первый", .svalue = "first"}, {.label = "Второй", .svalue = "second"}};
    // Cell coordinates count from 1, so the numeric column is column 2. Its precision of 3 is why
    // a test reads 5 back as "5.000". The widths add up to 256 of the table's 290.
    static const UiTableColumnDesc cols[] = {
        {.title = "Параметр", .width = 106},
        {.title = "Значение", .width = 104, .cellType = UiCellType::Numeric, .precision = 3},
        {.title = "Ед.", .width = 46},
    };
    static const UiTreeColumnDesc treeCols[] = {{.title = "Проверка", .width = 222}, {.title = "Итог", .width = 60}};
    // The first page takes its content from the page panel of this resource; the second names no
    // panel and carries a picture, so both ways of describing a page are covered.
    static const UiTabPageDesc pages[] = {{.label = "Основная", .panelId = kPagePanel}, {.label = "Запасная", .pictureId = kPic}};
    // The tests lean on several entries: G_NUMINT is coerced to 0..100 and starts at 5, G_NUMIND
    // does not coerce, G_SWITCH uses 7 and 3 in place of 1 and 0, and the places of G_GO and
    // G_GRAPH are compared in pixels. The item, column and page counts are written by hand and
    // must follow their arrays.
    static const UiCtrlDesc ctrls[] = {
        {.id = kNumInt, .constant = "G_NUMINT", .kind = UiKind::Numeric, .dataType = UiDataType::Int, .top = 26,
         .left = 10, .height = 22, .width = 130, .label = "Число, шт", .defaultValue = 5, .minValue = 0, .maxValue = 100},
        {.id = kNumSci, .constant = "G_NUMSCI", .kind = UiKind::Numeric, .dataType = UiDataType::Double, .top = 72,
         .left = 10, .height = 22, .width = 130, .label = "Напряжение, В", .defaultValue = 0.25, .minValue = -10,
         .maxValue = 10, .increment = 0.05, .precision = 3, .format = UiNumFormat::Scientific},
        {.id = kNumInd, .constant = "G_NUMIND", .kind = UiKind::Numeric, .dataType = UiDataType::Double, .top = 118,
         .left = 10, .height = 22, .width = 130, .label = "Индикатор", .coerce = false, .mode = UiCtrlMode::Indicator},
        {.id = kString, .constant = "G_STRING", .kind = UiKind::String, .dataType = UiDataType::String, .top = 164,
         .left = 10, .height = 22, .width = 130, .label = "Строка", .defaultText = "Привет"},
        {.id = kRing, .constant = "G_RING", .kind = UiKind::Ring, .dataType = UiDataType::Double, .top = 210,
         .left = 10, .height = 22, .width = 130, .label = "Диапазон", .defaultValue = 1, .items = range, .itemCount = 4},
        {.id = kCommand, .constant = "G_GO", .kind = UiKind::CommandButton, .top = 244, .left = 10, .height = 26,
         .width = 130, .label = "ПУСК", .backColor = 0x009966},
        {.id = kToggle, .constant = "G_TOGGLE", .kind = UiKind::ToggleButton, .top = 278, .left = 10, .height = 26,
         .width = 130, .label = "Переключатель", .onText = "ВКЛЮЧЕНО", .offText = "ВЫКЛЮЧЕНО"},
        {.id = kPictureButton, .constant = "G_PICBTN", .kind = UiKind::PictureButton, .top = 312, .left = 10,
         .height = 30, .width = 30, .pictureId = kPic},
        {.id = kSwitch, .constant = "G_SWITCH", .kind = UiKind::BinarySwitch, .top = 366, .left = 10, .height = 24,
         .width = 130, .label = "Режим", .onText = "Авто", .offText = "Ручн", .onValue = 7, .offValue = 3},
        {.id = kLed, .constant = "G_LED", .kind = UiKind::Led, .top = 416, .left = 10, .height = 18, .width = 18,
         .label = "Готов", .labelPos = UiLabelPos::Right},
        {.id = kBoolean, .constant = "G_BOOL", .kind = UiKind::Boolean, .top = 446, .left = 10, .height = 20,
         .width = 130, .label = "Флажок"},
        {.id = kMessage, .constant = "G_MSG", .kind = UiKind::TextMessage, .dataType = UiDataType::String,
         .top = 8, .left = 170, .defaultText = "Сообщение: ЗАПУСК"},
        {.id = kSlide, .constant = "G_SLIDE", .kind = UiKind::Slide, .dataType = UiDataType::Double, .top = 50,
         .left = 170, .height = 40, .width = 140, .label = "Уровень", .defaultValue = 2, .minValue = 0, .maxValue = 10,
         .increment = 0.5, .precision = 1, .fillColor = 0x3060C0, .vertical = false},
        {.id = kRingSlide, .constant = "G_RSLIDE", .kind = UiKind::RingSlide, .dataType = UiDataType::Int,
         .top = 116, .left = 170, .height = 44, .width = 140, .label = "Ступень", .defaultValue = 2, .items = steps,
         .itemCount = 3},
        {.id = kKnob, .constant = "G_KNOB", .kind = UiKind::Knob, .dataType = UiDataType::Double, .top = 186,
         .left = 190, .height = 100, .width = 100, .label = "Ручка", .defaultValue = 30, .minValue = 0,
         .maxValue = 100, .precision = 0},
        {.id = kColor, .constant = "G_COLOR", .kind = UiKind::ColorNumeric, .top = 312, .left = 170, .height = 22,
         .width = 60, .label = "Цвет", .defaultValue = 0xFF8000},
        {.id = kDeco, .constant = "G_DECO", .kind = UiKind::Decoration, .top = 346, .left = 170, .height = 56,
         .width = 140, .backColor = 0xF4F0E0, .decoStyle = UiDecoStyle::Recessed},
        {.id = kPicture, .constant = "G_PICTURE", .kind = UiKind::Picture, .top = 350, .left = 175, .height = 48,
         .width = 48, .pictureId = kPic},
        {.id = kCanvas, .constant = "G_CANVAS", .kind = UiKind::Canvas, .top = 426, .left = 170, .height = 40,
         .width = 140, .label = "Холст", .backColor = 0xFFFFE0, .pictureId = kPic},
        {.id = kSplitter, .constant = "G_SPLIT", .kind = UiKind::Splitter, .top = 8, .left = 326, .height = 470,
         .width = 5},
        {.id = kTable, .constant = "G_TABLE", .kind = UiKind::Table, .dataType = UiDataType::None, .top = 26,
         .left = 342, .height = 120, .width = 290, .label = "Таблица измерений", .columns = cols, .columnCount = 3,
         .rowCount = 3},
        {.id = kTree, .constant = "G_TREE", .kind = UiKind::Tree, .dataType = UiDataType::Int, .top = 172,
         .left = 342, .height = 110, .width = 290, .label = "Дерево проверок", .treeColumns = treeCols,
         .treeColumnCount = 2, .showMarks = true},
        {.id = kTextBox, .constant = "G_LOG", .kind = UiKind::TextBox, .dataType = UiDataType::String, .top = 306,
         .left = 342, .height = 70, .width = 290, .label = "Журнал"},
        {.id = kTab, .constant = "G_TABS", .kind = UiKind::Tab, .dataType = UiDataType::None, .top = 386,
         .left = 342, .height = 90, .width = 290, .pages = pages, .pageCount = 2},
        {.id = kGraph, .constant = "G_GRAPH", .kind = UiKind::Graph, .dataType = UiDataType::None, .top = 26,
         .left = 648, .height = 180, .width = 230, .label = "График"},
        {.id = kTimer, .constant = "G_TIMER", .kind = UiKind::Timer, .interval = 0.05, .enabled = false},
        {.id = kStrRing, .constant = "G_SRING", .kind = UiKind::Ring, .dataType = UiDataType::String, .top = 236,
         .left = 648, .height = 22, .width = 130, .label = "Имя сигнала", .defaultText = "second", .items = names,
         .itemCount = 2},
    };
    // Id 2 equals kNumInt, so the same control number is valid on both panels and the panel handle
    // tells the two apart.
    static const UiCtrlDesc pageCtrls[] = {
        {.id = 2, .constant = "GP_OK", .kind = UiKind::CommandButton, .top = 8, .left = 8, .height = 24, .width = 110,
         .label = "Применить"},
    };
    // The gallery panel's control count is computed, so a control added above is picked up by
    // itself. Its menuBarId of 0 names no bar here, as the bar's id is 1; the tests load the bar
    // themselves.
    static const UiPanelDesc panels[] = {
        {.id = kPanel, .constant = "G", .title = "Все элементы управления", .height = 490, .width = 890,
         .controls = ctrls, .controlCount = int(sizeof ctrls / sizeof ctrls[0]), .menuBarId = 0},
        {.id = kPagePanel, .constant = "GP", .title = "Страница", .height = 50, .width = 200, .controls = pageCtrls,
         .controlCount = 1},
    };
    // A flat list in walk order, tied together by parent ids: Submenu 5 hangs on item 4 and holds
    // item 6. Entries 2 and 9 have no parent and stand on the bar itself. Ids 2 to 10 are in use,
    // so the first item added at run time gets 11.
    static const UiMenuItemDesc items[] = {
        {.id = 2, .constant = "GM_FILE", .name = "Файл", .kind = UiMenuKind::Menu},
        {.id = 3, .constant = "GM_FILE_OPEN", .name = "Открыть", .parent = 2},
        {.id = 4, .constant = "GM_FILE_PRINT", .name = "Печать", .parent = 2},
        {.id = 5, .constant = "GM_FILE_PRINT_SUBMENU", .parent = 4, .kind = UiMenuKind::Submenu},
        {.id = 6, .constant = "GM_FILE_PRINT_SUBMENU_OSC", .name = "Осциллограммы", .parent = 5},
        {.id = 7, .constant = "GM_FILE_SEP", .parent = 2, .kind = UiMenuKind::Separator},
        {.id = 8, .constant = "GM_FILE_CLOSE", .name = "Выход", .parent = 2},
        {.id = 9, .constant = "GM_HELP", .name = "Справка", .kind = UiMenuKind::Menu},
        {.id = 10, .constant = "GM_HELP_ABOUT", .name = "О панели...", .parent = 9, .checked = true},
    };
    static const UiMenuBarDesc bars[] = {{.id = kBar, .constant = "GM", .items = items, .itemCount = 9}};
    // The picture is drawn by code at its nominal 32 by 32, so the tests need no image file.
    static const UiPictureDesc pics[] = {{.id = kPic, .constant = "GPIC", .width = 32, .height = 32, .draw = drawPicture}};
    static const UiResource r = {.panels = panels, .panelCount = 2, .menuBars = bars, .menuBarCount = 1,
                                 .pictures = pics, .pictureCount = 1};
    return r;
}

}  // namespace gallery
