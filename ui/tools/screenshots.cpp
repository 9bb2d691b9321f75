// ui_screenshots OUTDIR: loads every panel of the resource, shows it in Russian and localized to
// English (the language file found as the panel finds it), and writes OUTDIR/<PANEL>_ru.png and _en.png.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/localize/localize.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui.h"
#include "ui/resource_tables.h"

// Takes each panel twice, once per language, through the same cycle: load, localize if English,
// display, process events, save, discard. The resource is registered before the first load and
// unregistered after the last discard. A picture that fails is reported and counted, and the loop
// goes on to the next one. The exit status is 2 for a wrong command line, 1 if some picture failed
// and 0 otherwise.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_screenshots OUTDIR\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    UiEnsureApplication();
    const UiResource &r = ZarvikResource();
    uiRegisterResource(&r);
    std::string languageFile = ZarvikLanguageFile();
    if (languageFile.empty()) std::fprintf(stderr, "no zarvik.lwl: the English pictures stay Russian\n");
    int failures = 0;
    for (int i = 0; i < r.panelCount; ++i) {
        for (const char *lang : {"ru", "en"}) {
            // Loaded anew for each language, so the English texts never reach a panel used for a
            // Russian picture.
            int panel = LoadPanel(0, r.panels[i].id);
            if (panel <= 0) {
                std::fprintf(stderr, "%s: cannot load (%d)\n", r.panels[i].constant, panel);
                ++failures;
                continue;
            }
            if (std::string(lang) == "en") LocalizePanel(panel, languageFile.c_str());
            DisplayPanel(panel);
            ProcessSystemEvents();
            std::string path = std::string(argv[1]) + "/" + r.panels[i].constant + "_" + lang + ".png";
            // A failed write still reaches the discard below; only a failed load skips it, having
            // no panel to discard.
            if (SavePanelImage(panel, path.c_str()) != 0) {
                std::fprintf(stderr, "%s: cannot write\n", path.c_str());
                ++failures;
            }
            DiscardPanel(panel);
        }
    }
    uiUnregisterResource(&r);
    return failures ? 1 : 0;
}
