// The scroll bars, the jump buttons and the continuous scroll of the views.
#include "views/scrolling.h"

#include <algorithm>
#include <cstdint>

#include "framework/session.h"
#include "platform/scrollbar/scrollbar.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/graph_layout.h"
#include "views/later_routines.h"
#include "views/plotting.h"
#include "views/zoom_arithmetic.h"

namespace {

constexpr int kContinuousButtons[4] = {GP_STARTW_2, GP_STARTH_2, GP_ENDH_2, GP_ENDW_2};

int64_t Points(const SessionRecord *r, int v) { return r->Config.Timebases[v].Points; }

// The session and view of a graph panel's control; false without either.
bool Find(void *callbackData, int panel, SessionRecord **r, int *v) {
    *r = GetSessionFromPanel(callbackData, panel);
    if (!*r) return false;
    *v = GetViewIndexFromPanel(*r, panel);
    return *v >= 0;
}

int BarValue(int panel, int bar, ScrollBarAttr attr, int fallback) {
    int value = fallback;
    if (ScrollBar_GetAttribute(panel, bar, attr, &value) < 0) return fallback;
    return value;
}

// A new first visible sample within the record; the horizontal bar and the time limits follow.
void ShowFirstPoint(SessionRecord *r, int v, int64_t first) {
    ViewRecord &view = r->ViewRecords[v];
    const int64_t last = std::max<int64_t>(0, Points(r, v) - int64_t(view.VisiblePoints));
    view.FirstPoint = int32_t(std::clamp<int64_t>(first, 0, last));
    UpdateTimeLimits(r, v);
}

void SetVerticalOffset(SessionRecord *r, int v, int64_t offset) {
    ViewRecord &view = r->ViewRecords[v];
    view.VerticalOffset = int32_t(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
    UpdateScrollBars(r, v);
}

void DimContinuousButtons(int panel, int dimmed) {
    for (int control : kContinuousButtons) SetCtrlAttr(panel, control, CtrlAttr::Dimmed, dimmed);
}

}  // namespace

void UpdateScrollBars(SessionRecord *r, int v) {
    if (!r || v < 0 || v > kViewHistogram) return;
    const ViewRecord &view = r->ViewRecords[v];
    if (view.VerticalScrollBar <= 0 || view.GraphPanel <= 0) return;
    const int64_t maximum = VerticalBarMaximum(view.ZoomFactorY);
    ScrollBar_SetAttribute(view.GraphPanel, view.VerticalScrollBar, ScrollBarAttr::Maximum, int(maximum));
    ScrollBar_SetAttribute(view.GraphPanel, view.VerticalScrollBar, ScrollBarAttr::Position,
                           int(VerticalBarPosition(view.ZoomFactorY, view.VerticalOffset)));
}

int ScrolH(int panel, int bar, int event, void *callbackData, int eventData1, int) {
    if (event != kEvScrollBarMoving && event != kEvScrollBarMoved) return 0;
    SessionRecord *r = nullptr;
    int v = -1;
    if (!Find(callbackData, panel, &r, &v)) return 0;
    ViewRecord &view = r->ViewRecords[v];
    if (bar != view.VerticalScrollBar) return 0;
    const int maximum = BarValue(panel, bar, ScrollBarAttr::Maximum, 1024);
    const int page = BarValue(panel, bar, ScrollBarAttr::VisiblePart, 0);
    if (page >= maximum) return 0;  // not zoomed vertically: the bar cannot move the window
    // The event brings the new position; the bar reads it back only after its callback.
    const int position = eventData1;
    view.VerticalOffset = int32_t(VerticalOffsetOfPosition(view.ZoomFactorY, position));
    RedrawView(r, v, nullptr);
    return 0;
}

int ScrolW(int panel, int bar, int event, void *callbackData, int eventData1, int) {
    if (event != kEvScrollBarMoved) return 0;
    SessionRecord *r = nullptr;
    int v = -1;
    if (!Find(callbackData, panel, &r, &v)) return 0;
    ViewRecord &view = r->ViewRecords[v];
    if (bar != view.HorizontalScrollBar) return 0;
    ShowFirstPoint(r, v, eventData1);  // the new position, as the event brings it
    RedrawView(r, v, nullptr);
    return 0;
}

int ScrolCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = nullptr;
    int v = -1;
    if (!Find(callbackData, panel, &r, &v)) return 0;
    ViewRecord &view = r->ViewRecords[v];
    switch (control) {
    case GP_STARTW: ShowFirstPoint(r, v, 0); break;
    case GP_ENDW: ShowFirstPoint(r, v, Points(r, v) - int64_t(view.VisiblePoints)); break;
    case GP_STARTH: SetVerticalOffset(r, v, TopVerticalOffset(view.ZoomFactorY)); break;
    case GP_ENDH: SetVerticalOffset(r, v, BottomVerticalOffset(view.ZoomFactorY)); break;
    default: return 0;
    }
    ProcessSystemEvents();
    RedrawView(r, v, nullptr);
    return 0;
}

int MoveScrolCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = nullptr;
    int v = -1;
    if (!Find(callbackData, panel, &r, &v)) return 0;
    ViewRecord &view = r->ViewRecords[v];
    int pressed = 0;
    GetCtrlValue(panel, control, &pressed);
    view.AutoScrollActive = pressed ? 1 : 0;
    DimContinuousButtons(panel, view.AutoScrollActive);
    if (view.AutoScrollActive) {
        SetCtrlAttr(panel, control, CtrlAttr::Dimmed, 0);
        ApplyScrollControls(r, v, panel, control);
    }
    return 0;
}

bool ScrollOneStep(SessionRecord *r, int v, int control) {
    ViewRecord &view = r->ViewRecords[v];
    bool more = true;
    switch (control) {
    case GP_STARTW_2:
    case GP_ENDW_2: {
        const int64_t step = HorizontalScrollStep(view.VisiblePoints, view.PlotWidth);
        const int64_t last = std::max<int64_t>(0, Points(r, v) - int64_t(view.VisiblePoints));
        int64_t first = view.FirstPoint + (control == GP_STARTW_2 ? -step : step);
        if (first <= 0 && control == GP_STARTW_2) {
            first = 0;
            more = false;
        } else if (first >= last && control == GP_ENDW_2) {
            first = last;
            more = false;
        }
        ShowFirstPoint(r, v, first);
        break;
    }
    case GP_STARTH_2:
    case GP_ENDH_2: {
        const bool up = control == GP_STARTH_2;
        int64_t offset = VerticalScrollStepped(view.VerticalOffset, view.PlotHeight, up ? 1 : -1);
        const double top = 512.0 * view.ZoomFactorY + 512.0, bottom = top - 1024.0 * view.ZoomFactorY;
        if (up && double(offset) >= top) {
            offset = TopVerticalOffset(view.ZoomFactorY);
            more = false;
        } else if (!up && double(offset) <= bottom) {
            offset = BottomVerticalOffset(view.ZoomFactorY);
            more = false;
        }
        SetVerticalOffset(r, v, offset);
        break;
    }
    default: return false;
    }
    RedrawView(r, v, nullptr);
    return more;
}

void ApplyScrollControls(SessionRecord *r, int v, int panel, int control) {
    if (!r || v < 0 || v > kViewHistogram) return;
    ViewRecord &view = r->ViewRecords[v];
    auto shown = [&] { return IsPanel(panel) && view.GraphPanel == panel; };
    while (view.AutoScrollActive) {
        // A quit or the panel's going ends it, as does a plot area with no pixel to step by.
        if (r->QuitRequested.load() || !shown() || view.PlotWidth < 1 || view.PlotHeight < 1) break;
        if (!ScrollOneStep(r, v, control)) view.AutoScrollActive = 0;
        // The second press of the button arrives here.
        ProcessSystemEvents();
    }
    view.AutoScrollActive = 0;
    if (!shown()) return;
    SetCtrlValue(panel, control, 0);
    DimContinuousButtons(panel, 0);
}
