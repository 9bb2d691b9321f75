#pragma once
// The main menu's File and Options items (ZRVCallback, ui/callbacks.h): opening and saving panel
// configurations, printing the graph windows and the measurement tables, leaving the panel, and
// the language of the next start. A configuration file (".cfg") is the 296-byte configuration
// block as it stands, without header.

struct SessionRecord;

// Each shows what went wrong in the panel's language and changes nothing then.
void OpenPanelConfiguration(SessionRecord *record);
void SavePanelConfiguration(SessionRecord *record);
// Prints the panel of the layout node of a print item (view 0, 1 or 2's window, the measurement
// or the pulse pane) through the print dialog.
void PrintPane(SessionRecord *record, int menuItem);
// The language of the next start (0 Russian, 1 English), kept in the settings file.
void ChooseNextLanguage(SessionRecord *record, int language);
