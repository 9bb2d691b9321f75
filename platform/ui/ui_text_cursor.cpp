// The text cursor of one-line text controls.
#include <QLineEdit>

#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"

namespace {
// Reads and sets the cursor of a line edit as a UTF-8 byte offset, converting to and from Qt's
// UTF-16 position. The edit is the control's widget itself or a QLineEdit found below it; with
// neither, the callers tell a control of another kind from a missing one.
QLineEdit *LineEdit(int panel, int control) {
    QWidget *w = uiCtrlWidget(panel, control);
    if (!w) return nullptr;
    if (auto *edit = qobject_cast<QLineEdit *>(w)) return edit;
    return w->findChild<QLineEdit *>();
}
}  // namespace

int GetCtrlTextCursor(int panel, int control, int *position) {
    if (!position) return kUiBadValue;
    QLineEdit *edit = LineEdit(panel, control);
    if (!edit) return IsCtrl(panel, control) ? kUiBadAttribute : kUiBadControl;
    // Counted in characters of the text as the control holds it.
    *position = static_cast<int>(edit->text().left(edit->cursorPosition()).toUtf8().size());
    return kUiOk;
}

int SetCtrlTextCursor(int panel, int control, int position) {
    QLineEdit *edit = LineEdit(panel, control);
    if (!edit) return IsCtrl(panel, control) ? kUiBadAttribute : kUiBadControl;
    const QByteArray bytes = edit->text().toUtf8();
    if (position < 0) position = 0;
    if (position > bytes.size()) position = static_cast<int>(bytes.size());
    // In the text "éa" offset 2 gives cursor position 1, since "é" takes two bytes.
    edit->setCursorPosition(static_cast<int>(QString::fromUtf8(bytes.left(position)).size()));
    return kUiOk;
}
