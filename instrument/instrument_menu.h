#pragma once
// The main menu's Utilities and Help items (MInstrCallback, ui/callbacks.h): reset and configure
// the modules, the test mode, interpolation and synchronisation adjustment, the version panel and
// the help file.

struct SessionRecord;

// The panel's own version, shown in the version panel.
inline constexpr char kPanelVersion[] = "3.02";
// The help file, placed beside the panel.
inline constexpr char kHelpFileName[] = "zarvik.chm";

// Fills the version panel ABOUT with the panel's, the drivers' and each module's revision and
// shows it.
void ShowVersionPanel(SessionRecord *record);
// Hands the help file to the desktop's handler; tells the operator when it is missing or nothing
// takes it. Never waits for the handler.
void OpenHelpFile(SessionRecord *record);
