#include "tests/support/window_fixtures.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDial>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

#include "framework/layout_tree.h"
#include "framework/main_window.h"
#include "framework/session.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui_extend.h"
#include "tests/support/panel_fixtures.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/graph_layout.h"
#include "views/signal_slots.h"

namespace test_support {

namespace {

void SendKey(QWidget *w, int key, const QString &text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void SendClick(QWidget *w, QPoint at) {
    const QPointF local(at), global(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

}  // namespace

PanelWindow::PanelWindow(int english, uint32_t driverSession) {
    UsePanelLayers();
    SetPopupHook([this](const UiPopup &p) {
        UiPopupAnswer a;
        if (p.kind == UiPopupKind::Menu && !menuChoices.empty()) {
            a.press = UiPopupAnswer::Button;
            a.button = menuChoices.front();
            menuChoices.pop_front();
        } else if (p.kind == UiPopupKind::Question && !questionButtons.empty()) {
            a.press = UiPopupAnswer::Button;
            a.button = questionButtons.front();
            questionButtons.pop_front();
        } else if (p.kind == UiPopupKind::Print) {
            const std::string path = printPaths.empty() ? std::string() : printPaths.front();
            if (!printPaths.empty()) printPaths.pop_front();
            if (path.empty()) a.press = UiPopupAnswer::Escape;
            a.path = path;
        } else if ((p.kind == UiPopupKind::FileSave || p.kind == UiPopupKind::FileOpen) && !filePaths.empty()) {
            a.press = UiPopupAnswer::Button;
            a.path = filePaths.front();
            filePaths.pop_front();
        } else if (p.kind == UiPopupKind::Menu) {
            a.press = UiPopupAnswer::Escape;
        }
        return a;
    });
    ClearPopupHistory();
    r = NewSessionRecord();
    r->LanguageFlag = english;
    r->Caption = "мез.№ 1 на SIM0";
    r->ModuleCount = 1;
    ModuleEntry &m = r->Modules[0];
    m.TypeCode = 45;
    m.DisplayName = "ЗАРВИК мез.№ 1";
    m.DriverSession = driverSession;
    dir = MakeWorkingDirectory(r, "zarvik-window-");
    r->ImagesPanel = LoadPanel(0, IMAGES);
    BuildMainWindow(r);
}

PanelWindow::~PanelWindow() {
    for (int v = 0; v < kViewCount; ++v) DetachSignals(r, v, nullptr);
    ReleaseAllSignals(r);
    bp_FreeTree(r->LayoutRoot);
    if (r->MainPanel > 0 && IsPanel(r->MainPanel)) DiscardPanel(r->MainPanel);
    DiscardPanel(r->AboutPanel);
    DiscardPanel(r->ImagesPanel);
    FreeSessionRecord(r);
    SetPopupHook({});
    ProcessSystemEvents();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

SignalRecord *PanelWindow::AttachChannel(int index) {
    SignalRecord *s = &r->Signals[SignalTypeC][index];
    if (AttachSignal(r, kViewOscillogram, s) != 0) return nullptr;
    return s;
}

void PanelWindow::UseStartSize() {
    // The width that shows the main toolbar's first row and the control panel, the height that
    // shows every control of the control panel.
    const int height = 26 + 900, width = 1200;
    SetPanelSize(r->MainPanel, height, width);
    r->LayoutRoot->Height = height;
    r->LayoutRoot->Width = width;
    bp_Layout(r->LayoutRoot);
    for (int v = 0; v < kViewCount; ++v) LayoutGraphWindow(r, v);
}

void PressItem(const ToolbarItemDesc &item) {
    if (item.Toolbar > 0) ClickItem(item);
}

void ToggleItem(const ToolbarItemDesc &item) { PressItem(item); }

void KeyOnField(int panel, int control, int qtKey, int times) {
    QWidget *w = uiCtrlWidget(panel, control);
    if (!w) return;
    w->setFocus();
    for (int i = 0; i < times; ++i) SendKey(w, qtKey);
}

void KeyOnItemField(const ToolbarItemDesc &item, int qtKey, int times) {
    KeyOnField(item.PopupPanelHandle, 2, qtKey, times);
}

void TypeIntoField(int panel, int control, const std::string &text) {
    QWidget *w = uiCtrlWidget(panel, control);
    if (!w) return;
    auto *edit = qobject_cast<QLineEdit *>(w);
    if (!edit) edit = w->findChild<QLineEdit *>();
    if (!edit) return;
    edit->setFocus();
    edit->selectAll();
    SendKey(edit, Qt::Key_Delete);
    for (const QChar ch : QString::fromStdString(text)) SendKey(edit, Qt::Key_unknown, QString(ch));
    // A number field takes the text at Enter on the field itself; a text field at its line edit.
    SendKey(qobject_cast<QAbstractSpinBox *>(w) ? w : static_cast<QWidget *>(edit), Qt::Key_Return);
}

void TypeIntoItemField(const ToolbarItemDesc &item, const std::string &text) {
    if (item.PopupPanelHandle > 0) TypeIntoField(item.PopupPanelHandle, 2, text);
    else TypeIntoField(item.ItemPanel, item.ItemControl, text);
}

double FieldValue(int panel, int control) {
    double v = 0.0;
    GetCtrlValue(panel, control, &v);
    return v;
}

double ItemFieldValue(const ToolbarItemDesc &item) { return FieldValue(item.PopupPanelHandle, 2); }

std::string FieldText(int panel, int control) {
    QWidget *w = uiCtrlWidget(panel, control);
    auto *edit =
        w ? (qobject_cast<QLineEdit *>(w) ? qobject_cast<QLineEdit *>(w) : w->findChild<QLineEdit *>()) : nullptr;
    return edit ? edit->text().toStdString() : std::string();
}

void KeyOnKnob(int panel, int control, int qtKey, int times) {
    QWidget *w = uiCtrlWidget(panel, control);
    QDial *dial = w ? w->findChild<QDial *>() : nullptr;
    if (!dial) return;
    dial->setFocus();
    for (int i = 0; i < times; ++i) SendKey(dial, qtKey);
}

void ClickCtrl(int panel, int control) {
    QWidget *w = uiCtrlWidget(panel, control);
    if (!w) return;
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        b->click();
        return;
    }
    SendClick(w, QPoint(w->width() / 2, w->height() / 2));
}

void ChooseFromItemMenu(PanelWindow &window, const ToolbarItemDesc &item, int menuItem) {
    window.menuChoices.push_back(menuItem);
    PressItem(item);
}

bool ItemShown(const ToolbarItemDesc &item) {
    int active = 0;
    if (item.Toolbar <= 0 || Toolbar_GetItemAttribute(item.Toolbar, item.Index, ToolbarItemAttr::Active, &active) < 0)
        return false;
    return active != 0;
}

std::string ItemText(const ToolbarItemDesc &item) {
    std::string text;
    if (item.Toolbar > 0) Toolbar_GetItemAttribute(item.Toolbar, item.Index, ToolbarItemAttr::Label, &text);
    return text;
}

}  // namespace test_support
