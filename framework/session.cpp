#include "framework/session.h"

#include <atomic>
#include <iterator>
#include <new>

#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"

namespace {

// Stays in force for later calls of NewSessionRecord until it is cleared again.
std::atomic<bool> g_failAllocation{false};

// The record a BasePanelNode leads to, when data is a node whose session carries the magic.
SessionRecord *SessionOfNode(void *data) {
    if (CallbackDataTag(data) != kLayoutNodeTag) return nullptr;
    SessionRecord *s = static_cast<BasePanelNode *>(data)->Session;
    return IsSessionRecord(s) ? s : nullptr;
}

SessionRecord *AsSession(void *data) { return IsSessionRecord(data) ? static_cast<SessionRecord *>(data) : nullptr; }

}  // namespace

void SetSessionAllocationFailure(bool fail) { g_failAllocation = fail; }

void RememberRunTimebase(SessionRecord *record) {
    if (!record) return;
    ViewRecord &view = record->ViewRecords[kViewOscillogram];
    const TimebaseRecord &tb = record->Config.Timebases[kViewOscillogram];
    view.LastPoints = tb.Points;
    view.LastSampleInterval = tb.SampleInterval;
    view.LastWindowLength = tb.WindowLength;
}

void SetMainToolbarItemActive(SessionRecord *record, int item, int active, bool redraw) {
    if (!record || item < 0 || item >= static_cast<int>(std::size(record->MainItems))) return;
    ToolbarItemDesc &desc = record->MainItems[item];
    desc.Active = active;
    // The toolbar is addressed by the Index kept in the item, not by the item's place in the
    // table. While either handle is unset, only the Active field changes.
    if (desc.Toolbar > 0 && desc.Index > 0) Toolbar_ActivateItem(desc.Toolbar, desc.Index, active, redraw ? 1 : 0);
}

void *ToolbarCallbackData(int toolbar) {
    if (toolbar <= 0) return nullptr;
    void *data = nullptr;
    return Toolbar_GetAttribute(toolbar, ToolbarAttr::CallbackData, &data) < 0 ? nullptr : data;
}

SessionRecord *NewSessionRecord() {
    if (g_failAllocation) return nullptr;
    SessionRecord *s = new (std::nothrow) SessionRecord();
    if (!s) return nullptr;
    s->Magic = kSessionMagic;
    for (int v = 0; v < kViewCount; ++v) s->Config.Timebases[v] = DefaultTimebase(v);
    return s;
}

void FreeSessionRecord(SessionRecord *record) {
    if (!IsSessionRecord(record)) return;
    // The progress thread works on the record's fields, so it must have returned before the record
    // is deleted.
    StopProgressThread(record);
    // IsSessionRecord refuses the record from here on, before its members are destroyed.
    record->Magic = 0;
    delete record;
}

// A record in callbackData wins at once. Otherwise a panel of 1 or more decides through its own
// callback data, and a node passed in callbackData is not looked at; that node counts only when no
// panel is given.
SessionRecord *GetSessionFromPanel(void *callbackData, int panel) {
    if (SessionRecord *s = AsSession(callbackData)) return s;
    if (panel >= 1) {
        void *panelData = nullptr;
        // A panel whose attribute cannot be read ends the search with null, without falling back
        // to callbackData.
        if (GetPanelAttr(panel, PanelAttr::CallbackData, &panelData) < 0) return nullptr;
        if (SessionRecord *s = AsSession(panelData)) return s;
        return SessionOfNode(panelData);
    }
    return SessionOfNode(callbackData);
}

SessionRecord *GetSessionFromToolbar(void *callbackData, int toolbar) {
    // Every toolbar is built with the record as its items' callback data, so the data decides.
    // Anything without the magic is refused, never handed on unchecked: the toolbar's own
    // callback data is taken only when it carries the magic too.
    if (SessionRecord *s = AsSession(callbackData)) return s;
    return AsSession(ToolbarCallbackData(toolbar));
}

SessionRecord *GetSessionFromMenuBar(void *callbackData, int menuBar, int panel) {
    if (callbackData) {
        if (SessionRecord *s = AsSession(callbackData)) return s;
        if (SessionRecord *s = SessionOfNode(callbackData)) return s;
    }
    if (panel != 0) {
        if (SessionRecord *s = GetSessionFromPanel(callbackData, panel)) return s;
    }
    // Reached when the given panel is 0 or led to no record; the panel that the menu event came
    // from is tried next.
    const int eventPanel = GetMenuBarEventPanel();
    if (eventPanel != 0) {
        if (SessionRecord *s = GetSessionFromPanel(callbackData, eventPanel)) return s;
    }
    void *barData = nullptr;
    // The last resort is the data kept at menu id 6, which may be a record or a node.
    if (menuBar > 0 && GetMenuAttr(menuBar, 6, MenuAttr::CallbackData, &barData) >= 0) {
        if (SessionRecord *s = AsSession(barData)) return s;
        if (SessionRecord *s = SessionOfNode(barData)) return s;
    }
    return nullptr;
}

int GetViewIndexFromPanel(SessionRecord *record, int panel) {
    if (!record || panel <= 0) return -1;
    for (int v = 0; v < kViewCount; ++v)
        if (record->ViewRecords[v].GraphPanel == panel) return v;
    return -1;
}

namespace {
// Whether any item of a toolbar table copy was built into the given toolbar.
template <size_t N>
bool BuiltInto(const ToolbarItemDesc (&items)[N], int toolbar) {
    for (const ToolbarItemDesc &item : items)
        if (item.Toolbar == toolbar) return true;
    return false;
}
}  // namespace

int GetViewIndexFromToolbar(SessionRecord *record, int toolbar) {
    if (!record || toolbar <= 0) return -1;
    for (int v = 0; v <= kViewSpectrum; ++v)
        if (BuiltInto(record->ViewRecords[v].ViewToolbar, toolbar)) return v;
    for (int v = 0; v <= kViewSpectrum; ++v)
        if (record->ViewRecords[v].SlotCount >= 1 && BuiltInto(record->ViewRecords[v].CursorTableToolbar, toolbar))
            return v;
    return -1;
}
