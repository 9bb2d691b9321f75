#pragma once
// Localization: applies the English texts of a language file to a loaded panel or menu bar.
// Whatever the file does not name (or a missing file) keeps the resource's Russian text.
//
// The language file (for example zarvik.lwl) is UTF-8 text of lines
//     KEY = text
// Blank lines and lines starting with '#' are ignored. Spaces around the key and the text are
// dropped; a text in double quotes keeps its spaces ("  ok "). In the text, \n is a new line,
// \t a tab, \" a quote and \\ a backslash. A later line with the same key replaces an earlier one.
//
// Keys name a resource object by its constant and, after a dot, what is replaced:
//     ARM.title                 panel title                         (panel constant)
//     ARM_GO.label              control label / button caption      (control constant)
//     ARM_STRING_3.text         text of a text message, string or text box
//     CACP_CLBR.on  CACP_CLBR.off          on and off texts (toggle buttons, switches)
//     GNR_RNG.item.3            label of ring item 3 (0-based)
//     IMP_TABLE.column.2        title of table column 2 (1-based)
//     TST_TEST.column.1         title of tree column 1 (0-based; 0 is the label column)
//     CALTABS.page.0            label of tab page 0 (0-based)
//     ARM_GO.tip                tooltip
//     MENU_FILE_OPEN            menu, submenu or item name (menu-bar constants, no suffix)
// Example:
//     # panel ARM
//     ARM.title = Control panel
//     ARM_GO.label = START
//     GNR_RNG.item.0 = 100 mV

#include <string>

// Applies the file's texts to the panel, its controls and its child panels (tab pages too).
// Returns the number of texts replaced, 0 when the file is missing, or a negative UiStatus for a
// dead panel.
int LocalizePanel(int panel, const char *languageFile);
// The same for a menu bar's menus, submenus and items.
int LocalizeMenuBar(int menuBar, const char *languageFile);
// LoadPanel (ui.h) followed by LocalizePanel; returns the panel handle.
int LoadLocalizedPanel(int parent, int resourceId, const char *languageFile);
// The text of a key in the file, or fallback when the file or key is missing.
std::string LocalizedText(const char *languageFile, const char *key, const char *fallback);
// Files are read once and kept; this forgets them (after the file changed).
void LocalizeForgetFiles();
