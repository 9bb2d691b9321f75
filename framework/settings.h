#pragma once
// The settings file "zarvik.ini" in the current directory: the language of the panel and the size
// and position of the main window MAIN, kept between sessions in section "DEFINES":
//
//     [DEFINES]
//     Language = 1
//     Wmain = 1100
//     Hmain = 900
//     Tmain = 10
//     Lmain = 10
//
// Values are checked: "Language" counts only as 0 or 1, "Wmain" and "Hmain" only from 100 to
// 16,384, "Tmain" and "Lmain" only from -16,384 to 16,384; anything else, and what is not a decimal
// integer within 32 bits, counts as missing. A file over 64 KiB, or no regular file, is not read.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

struct IniFile;
struct SessionRecord;

inline constexpr char kSettingsFileName[] = "zarvik.ini";
inline constexpr char kSettingsSection[] = "DEFINES";
inline constexpr size_t kSettingsMaxFileBytes = 64 * 1024;
inline constexpr int kSettingsMinSize = 100, kSettingsMaxSize = 16384;
inline constexpr int kSettingsMaxPosition = 16384;
inline constexpr int kSettingsDefaultTop = 10, kSettingsDefaultLeft = 10;

// ---- The values (no window needed) ----

// One setting as read: present only when usable.
struct SettingValue {
    bool present = false;
    int value = 0;
    bool operator==(const SettingValue &) const = default;
};
struct SettingsValues {
    SettingValue language, width, height, top, left;
    bool operator==(const SettingsValues &) const = default;
};

// The usable values of section "DEFINES" of an INI object.
SettingsValues SettingsFromIni(const IniFile *ini);
// The usable values of a settings text.
SettingsValues SettingsFromText(const std::string &text);
// Puts the present values into "DEFINES" of the object: existing keys keep their places, missing
// ones are appended in the order Language, Wmain, Hmain, Tmain, Lmain; other keys and sections
// stay. 0, or the INI layer's failure.
int PutSettings(IniFile *ini, const SettingsValues &values);

// Whether a window whose client area lies at top, left with that width keeps its title bar
// reachable: its top 50 pixels overlap some screen's available area over at least 100 pixels of
// width.
bool TitleBarReachable(int top, int left, int width, const std::vector<UiArea> &screens);

// ---- The settings of a session ----

// Reads the file: sets LanguageFlag when "Language" is usable and MAIN's size and position, each
// missing value taking its default (the start size for width and height once the main toolbar and
// the control panel are built, else MAIN's present size; 10, 10 for the position), and the
// position 10, 10 when the title bar would lie off every screen. The file is never changed.
void ReadSettings(SessionRecord *record, const char *fileName);
// Writes NextLanguage and MAIN's normal (not maximised) geometry into the file, keeping every
// other key and section of a readable file; through a temporary file, so that on failure the file
// stays as it was. 0, or a negative failure (also when an existing file cannot be read).
int WriteSettings(SessionRecord *record, const char *fileName);

// The size MAIN takes without stored one: the whole main toolbar and every control of the control
// panel shown, within the available area of the screen MAIN is on. False until both are built.
bool MainStartSize(SessionRecord *record, int *height, int *width);
