// Bytes in, as the text of a settings file: the values that count stay within their ranges, and
// the file written with them (over the same text) reads back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/settings.h"
#include "platform/inifile/inifile.h"

namespace {

void Check(const SettingValue &v, int min, int max) {
    if (v.present && (v.value < min || v.value > max)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const SettingsValues values = SettingsFromText(text);
    Check(values.language, 0, 1);
    Check(values.width, kSettingsMinSize, kSettingsMaxSize);
    Check(values.height, kSettingsMinSize, kSettingsMaxSize);
    Check(values.top, -kSettingsMaxPosition, kSettingsMaxPosition);
    Check(values.left, -kSettingsMaxPosition, kSettingsMaxPosition);

    IniFilePtr ini = IniMake(false);
    IniReadFromText(ini.get(), text);
    if (PutSettings(ini.get(), values) != 0) std::abort();
    if (SettingsFromText(IniToText(ini.get())) != values) std::abort();
    return 0;
}
