// The size callback of the graph panels and of the panes of the instrument column: a graph panel
// lays its view out again; a pane keeps a 32-pixel strip for its toolbar and its table, tree or
// text box fills the rest.
#include <algorithm>

#include "framework/session.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/graph_layout.h"

int CloseGPanel(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvPanelSize) return 0;
    SessionRecord *record = GetSessionFromPanel(callbackData, panel);
    if (!record) return 0;
    const int view = GetViewIndexFromPanel(record, panel);
    if (view >= 0) {
        LayoutGraphWindow(record, view);
        return 0;
    }
    int h = 0, w = 0, resource = 0;
    GetPanelAttr(panel, PanelAttr::Height, &h);
    GetPanelAttr(panel, PanelAttr::Width, &w);
    GetPanelAttr(panel, PanelAttr::ResourceId, &resource);
    if (h < 32) {
        h = 32;
        SetPanelSize(panel, h, std::max(1, w));
    }
    if (resource == MSR || resource == IMP || resource == TST || resource == LOG) {
        SetCtrlAttr(panel, 2, CtrlAttr::Top, 32);
        SetCtrlAttr(panel, 2, CtrlAttr::Width, std::max(1, w));
        SetCtrlAttr(panel, 2, CtrlAttr::Height, std::max(1, h - 32));
    }
    return 0;
}
