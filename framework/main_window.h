#pragma once
// The main window, built once when the panel is first displayed: the layout tree on MAIN, the main
// menu bar, the about panel, every toolbar, the three graph windows with their navigator and
// cursor panes, the mode panes of the instrument column, the channel signals with their menu
// entries and control-panel buttons, and the controls that show the panel configuration.

struct SessionRecord;
struct BasePanelNode;

// Builds everything and displays MAIN; returns MAIN's handle or a negative status.
int BuildMainWindow(SessionRecord *record);
void BuildGraphWindow(SessionRecord *record, int view, BasePanelNode *parent, double weight, int visible, int tabImage);
void BuildCursorPane(SessionRecord *record, int view);
void BuildMeasurementPane(SessionRecord *record, BasePanelNode *parent, double weight, int visible);
void BuildPulsePane(SessionRecord *record, BasePanelNode *parent, double weight, int visible);
// MAIN's title, the module entries of the trigger and reference menus and one channel signal per
// module input.
void BuildSourceMenus(SessionRecord *record);
// Brings the controls in line with the panel configuration (also after a configuration file).
void ApplyPanelConfig(SessionRecord *record);

// Cursor colours at creation.
inline constexpr int kCursorColours[2] = {0xFF0033, 0x0066FF};
