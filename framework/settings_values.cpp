// The values of the settings file, checked, and the rule that keeps the title bar reachable.
#include <algorithm>

#include "framework/settings.h"
#include "platform/inifile/inifile.h"

namespace {

struct KeyRule {
    const char *key;
    SettingValue SettingsValues::*field;
    int min, max;
};

// The keys in the order a new file gets them.
const KeyRule kKeys[] = {
    {"Language", &SettingsValues::language, 0, 1},
    {"Wmain", &SettingsValues::width, kSettingsMinSize, kSettingsMaxSize},
    {"Hmain", &SettingsValues::height, kSettingsMinSize, kSettingsMaxSize},
    {"Tmain", &SettingsValues::top, -kSettingsMaxPosition, kSettingsMaxPosition},
    {"Lmain", &SettingsValues::left, -kSettingsMaxPosition, kSettingsMaxPosition},
};

}  // namespace

SettingsValues SettingsFromIni(const IniFile *ini) {
    SettingsValues values;
    if (!ini) return values;
    for (const KeyRule &rule : kKeys) {
        int v = 0;
        // The INI layer reads decimal integers within 32 bits only; the first of duplicates wins.
        if (IniGetInt(ini, kSettingsSection, rule.key, &v) != kIniOk) continue;
        if (v < rule.min || v > rule.max) continue;
        values.*rule.field = {true, v};
    }
    return values;
}

SettingsValues SettingsFromText(const std::string &text) {
    IniFilePtr ini = IniMake(false);
    IniReadFromText(ini.get(), text);
    return SettingsFromIni(ini.get());
}

int PutSettings(IniFile *ini, const SettingsValues &values) {
    for (const KeyRule &rule : kKeys) {
        const SettingValue &v = values.*rule.field;
        if (!v.present) continue;
        if (int r = IniSetInt(ini, kSettingsSection, rule.key, v.value); r != kIniOk) return r;
    }
    return 0;
}

bool TitleBarReachable(int top, int left, int width, const std::vector<UiArea> &screens) {
    constexpr long kBand = 50, kMinWidth = 100;
    for (const UiArea &a : screens) {
        const long overlapLeft = std::max<long>(left, a.left);
        const long overlapRight = std::min<long>(long(left) + width, long(a.left) + a.width);
        const long overlapTop = std::max<long>(top, a.top);
        const long overlapBottom = std::min<long>(long(top) + kBand, long(a.top) + a.height);
        if (overlapRight - overlapLeft >= kMinWidth && overlapBottom > overlapTop) return true;
    }
    return false;
}
