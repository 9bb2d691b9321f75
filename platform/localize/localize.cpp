// Reads language files and applies their texts through the user-interface layer.

#include "platform/localize/localize.h"

#include "platform/localize/language_texts.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"

namespace {

using Texts = LanguageTexts;

// The cache is keyed by the path as given, so two spellings of one path are parsed and kept
// separately.
std::map<std::string, std::unique_ptr<Texts>> &files() {
    static std::map<std::string, std::unique_ptr<Texts>> f;
    return f;
}

// The texts of a file, read once; nullptr when the file cannot be read.
const Texts *textsOf(const char *file) {
    auto &cache = files();
    if (!file || !*file) return nullptr;
    auto it = cache.find(file);
    if (it != cache.end()) return it->second.get();
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;  // a file that appears later is read then
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto texts = std::make_unique<Texts>();
    // A file that is not text applies nothing: the Russian texts stay.
    if (in.bad() || !ParseLanguageTexts(bytes, texts.get())) texts->clear();
    return (cache[file] = std::move(texts)).get();
}

const std::string *find(const Texts &t, const std::string &key) {
    auto it = t.find(key);
    return it == t.end() ? nullptr : &it->second;
}

// Returns how many texts were replaced. A setter that fails, for instance because the control
// lacks that attribute, adds nothing and does not stop the rest.
int localizeControl(int panel, int control, const Texts &t) {
    std::string c;
    // Without a constant name there is nothing to build keys from, so the control keeps its texts.
    if (GetCtrlAttr(panel, control, CtrlAttr::ConstantName, &c) != 0 || c.empty()) return 0;
    int kind = 0, n = 0;
    GetCtrlAttr(panel, control, CtrlAttr::Kind, &kind);
    auto k = UiKind(kind);
    if (const std::string *s = find(t, c + ".label")) n += SetCtrlAttr(panel, control, CtrlAttr::LabelText, *s) == 0;
    if (const std::string *s = find(t, c + ".text")) n += SetCtrlValue(panel, control, *s) == 0;
    if (const std::string *s = find(t, c + ".on")) n += SetCtrlAttr(panel, control, CtrlAttr::OnText, *s) == 0;
    if (const std::string *s = find(t, c + ".off")) n += SetCtrlAttr(panel, control, CtrlAttr::OffText, *s) == 0;
    if (const std::string *s = find(t, c + ".tip")) n += SetCtrlAttr(panel, control, CtrlAttr::TooltipText, *s) == 0;
    // Items are numbered from 0, so a ring with 3 items looks up ".item.0" to ".item.2". The count
    // starts at 0, so if the query leaves it unset the loop does nothing.
    if (k == UiKind::Ring || k == UiKind::RingSlide) {
        int items = 0;
        GetNumRingItems(panel, control, &items);
        for (int i = 0; i < items; ++i)
            if (const std::string *s = find(t, c + ".item." + std::to_string(i)))
                n += SetRingItemLabel(panel, control, i, s->c_str()) == 0;
    } else if (k == UiKind::Table) {
        int cols = 0;
        GetNumTableColumns(panel, control, &cols);
        // Table columns count from 1, unlike ring items, tree columns and tab pages; the key uses
        // the same number as the call.
        for (int i = 1; i <= cols; ++i)
            if (const std::string *s = find(t, c + ".column." + std::to_string(i)))
                n += SetTableColumnAttr(panel, control, i, ColumnAttr::Title, s->c_str()) == 0;
    } else if (k == UiKind::Tree) {
        // Tree headers are set directly on the Qt widget. setText reports no status, so each text
        // found counts as replaced.
        if (auto *tree = qobject_cast<QTreeWidget *>(uiCtrlWidget(panel, control)))
            for (int i = 0; i < tree->columnCount(); ++i)
                if (const std::string *s = find(t, c + ".column." + std::to_string(i))) {
                    tree->headerItem()->setText(i, QString::fromStdString(*s));
                    ++n;
                }
    } else if (k == UiKind::Tab) {
        int pages = 0;
        GetNumTabPages(panel, control, &pages);
        for (int i = 0; i < pages; ++i) {
            if (const std::string *s = find(t, c + ".page." + std::to_string(i)))
                n += SetTabPageAttr(panel, control, i, TabAttr::Label, s->c_str()) == 0;
        }
    }
    return n;
}

// Declared ahead because localizePanel calls it before its definition.
int localizeMenuBar(int bar, const Texts &t);

// Tab pages are panels of their own, reached through their tab control and localized by recursion,
// as child panels are. The count therefore covers the whole tree below the panel, including menu
// bars.
int localizePanel(int panel, const Texts &t) {
    int n = 0;
    std::string c;
    if (GetPanelAttr(panel, PanelAttr::ConstantName, &c) == 0 && !c.empty())
        if (const std::string *s = find(t, c + ".title")) n += SetPanelAttr(panel, PanelAttr::Title, *s) == 0;
    std::vector<int> ctrls;
    GetPanelControls(panel, &ctrls);
    for (int id : ctrls) {
        n += localizeControl(panel, id, t);
        int kind = 0;
        GetCtrlAttr(panel, id, CtrlAttr::Kind, &kind);
        if (UiKind(kind) == UiKind::Tab) {
            int pages = 0;
            GetNumTabPages(panel, id, &pages);
            for (int i = 0; i < pages; ++i) {
                int page = 0;
                if (GetTabPagePanel(panel, id, i, &page) == 0) n += localizePanel(page, t);
            }
        }
    }
    std::vector<int> kids;
    GetChildPanels(panel, &kids);
    for (int k : kids) n += localizePanel(k, t);
    if (int bar = GetPanelMenuBar(panel); bar > 0) n += localizeMenuBar(bar, t);
    return n;
}

// The constant name alone is the key here, with no suffix; items without a constant are passed
// over.
int localizeMenuBar(int bar, const Texts &t) {
    std::vector<int> ids;
    GetMenuBarItems(bar, 0, &ids);
    int n = 0;
    for (int id : ids) {
        std::string c;
        if (GetMenuAttr(bar, id, MenuAttr::ConstantName, &c) != 0 || c.empty()) continue;
        if (const std::string *s = find(t, c)) n += SetMenuAttr(bar, id, MenuAttr::ItemName, *s) == 0;
    }
    return n;
}

}  // namespace

// The panel is checked before the file, so a dead handle gives an error even when the file is
// missing.
int LocalizePanel(int panel, const char *languageFile) {
    if (!IsPanel(panel)) return kUiBadPanel;
    const Texts *t = textsOf(languageFile);
    if (!t) return 0;
    return localizePanel(panel, *t);
}

int LocalizeMenuBar(int menuBar, const char *languageFile) {
    if (!IsMenuBar(menuBar)) return kUiBadMenuBar;
    const Texts *t = textsOf(languageFile);
    if (!t) return 0;
    return localizeMenuBar(menuBar, *t);
}

// The count or status of the localization is dropped: the caller gets the handle, or LoadPanel's
// own result when that is not positive.
int LoadLocalizedPanel(int parent, int resourceId, const char *languageFile) {
    int h = LoadPanel(parent, resourceId);
    if (h > 0) LocalizePanel(h, languageFile);
    return h;
}

// A key that is present with an empty text returns that empty text, not the fallback. The result
// is a copy, so it outlives LocalizeForgetFiles.
std::string LocalizedText(const char *languageFile, const char *key, const char *fallback) {
    const Texts *t = textsOf(languageFile);
    if (t && key)
        if (const std::string *s = find(*t, key)) return *s;
    return fallback ? fallback : "";
}

void LocalizeForgetFiles() { files().clear(); }
