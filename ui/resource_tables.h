#pragma once
// The compiled-in user-interface resource of the panel: every panel, control, menu bar and
// picture, generated from the description in ui/desc. The display call registers it with the
// user-interface layer (uiRegisterResource) before it loads the first panel; the constants are
// in ui/gp.h.

#include <string>

#include "platform/ui/resource.h"

const UiResource &ZarvikResource();

// A translatable text of the resource: its key in the language file (see platform/localize) and
// the Russian text stored in the resource. Panels PMSRP and FRM1 are never localized and have none.
struct UiTextKey {
    const char *key;
    const char *text;
};
// Every translatable text (linked into the tests only, from zarvik_resource_keys).
const UiTextKey *ZarvikTextKeys(int *count);

// The language file with the English texts: "zarvik.lwl" in the current directory (beside the
// settings file), else beside the library. Its absolute path, or "" when there is none (the panels
// then keep their Russian texts).
inline constexpr const char *kZarvikLanguageFileName = "zarvik.lwl";
std::string ZarvikLanguageFile();
// A file that lies beside the panel, looked for as the language file is: in the current directory,
// else beside the library. Its absolute path, or "" when it is in neither place.
std::string FindPanelFile(const char *fileName);
