#pragma once
// The controls of the measurement pane (its toolbar, its table and the parameter pane that edits
// the current row) and the one callback of every signal chooser of the panel. The callbacks are
// declared with the resource's (ui/callbacks.h) and the toolbars' (framework/toolbar_callbacks.h).

struct SessionRecord;

// Items of the measurement pane's toolbar and of its parameter pane, by their place in their
// tables.
enum MeasureToolbarItem : int {
    kMeasureItemMeasure = 0,
    kMeasureItemAdd = 2,
    kMeasureItemDelete = 3,
    kMeasureItemReset = 4,
    kMeasureItemParameters = 5,
};
enum MeasureSettingItem : int {
    kMeasureSettingLabel = 0,
    kMeasureSettingParameter = 1,
    kMeasureSettingSignal = 4,
    kMeasureSettingReferenceLabel = 5,
    kMeasureSettingReference = 6,
    kMeasureSettingResistanceLabel = 7,
    kMeasureSettingResistance = 8,
    kMeasureSettingVoltageLabel = 9,
    kMeasureSettingVoltage = 10,
    kMeasureSettingFormat = 13,
    kMeasureSettingPrecision = 14,
    kMeasureSettingFrom = 17,
    kMeasureSettingTo = 19,
    kMeasureSettingRegion = 20,
};

// The table holds at most this many rows.
inline constexpr int kMeasureTableMaxRows = 30;

// Brings the parameter pane in line with the current row and shows it while the Parameters
// toggle is on (nothing without a current row).
void RefreshMeasureParameters(SessionRecord *record);
