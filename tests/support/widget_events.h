#pragma once
// What the operator's hand does to the shown window, as widget events: clicks on controls and
// toolbar items (only where the point can be seen and reached), the close box, menu choices and
// the window system's resizing of a window. Each delivers its events and returns; what they post
// runs when the test next lets the event loop run.
#include <QPoint>

struct ToolbarItemDesc;
class QWidget;

namespace test_support {

// Whether the point of the widget is on screen within its window and not covered by another
// widget (a dimmed widget too).
bool OnScreen(QWidget *widget, QPoint at);
// OnScreen, and the widget is enabled.
bool Reachable(QWidget *widget, QPoint at);
// A left click (press and release) at the point of the widget, or in its middle; false, and no
// click, when the point is not reachable.
bool Click(QWidget *widget, QPoint at);
bool Click(QWidget *widget);
// A click in the middle of a control, or of the control of a toolbar item.
bool ClickControl(int panel, int control);
bool ClickToolbarItem(const ToolbarItemDesc &item);
// The close box of a top-level panel's window: the window system's close request.
bool PressCloseBox(int panel);
// Chooses an item in its open menu: false when it is absent, dimmed or hidden.
bool ChooseMenuItem(int menuBar, int item);
// The window system resizes a top-level panel's window, as a drag of its edge does.
void ResizeWindow(int panel, int height, int width);

}  // namespace test_support
