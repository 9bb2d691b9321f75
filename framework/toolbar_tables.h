/*
 * Declares the fixed-length item arrays and names the positions that code uses to reach single
 * records. A position counts every record of its table, row breaks included, so it differs from an
 * item's Index, which restarts at 1 on each toolbar. A record added or removed in a table
 * therefore shifts the positions after it, and the matching enum has to change with it.
 */
#pragma once
// The toolbar tables: templates from which every toolbar is built. They are never changed;
// builders copy them into the session, a view or a slot.

#include "framework/toolbar_item.h"

extern const ToolbarItemDesc MainToolbarItems[35];
// Each of the three rows always has 20 records. Records a row does not fill keep Kind 0, the value
// of ToolbarSeparator, so the count given to BuildToolbar decides whether they are built.
extern const ToolbarItemDesc ViewToolbarItems[3][20];
extern const ToolbarItemDesc ZoomToolbarItems[6];
extern const ToolbarItemDesc CursorToolbarItems[4];
extern const ToolbarItemDesc ModeTabItems[10];
extern const ToolbarItemDesc CursorTableItems[20];
extern const ToolbarItemDesc CursorMoveItems[13];
extern const ToolbarItemDesc MeasureToolbarItems[6];
extern const ToolbarItemDesc MeasureSettingItems[21];
extern const ToolbarItemDesc PulseToolbarItems[10];
extern const ToolbarItemDesc PulseSettingItems[15];
extern const ToolbarItemDesc PulseExtraItems[18];
extern const ToolbarItemDesc GeneratorToolbarItems[6];
extern const ToolbarItemDesc CalibrationToolbarItems[10];
extern const ToolbarItemDesc TestToolbarItems[6];
extern const ToolbarItemDesc LogToolbarItems[5];
extern const ToolbarItemDesc SlotToolbarItems[3][21];

// Records the code addresses by position (Run, Stop and the start-input impedance are named
// next to the session record).
enum MainToolbarItem : int {
    kMainItemOpenInstrument = 0,
    kMainItemCloseInstrument = 1,
    kMainItemCycle = 5,
    kMainItemResetPanel = 6,
    kMainItemTriggerLabel = 8,
    // ShowTriggerMasterChoice uses this as an index into the session's copy of the table.
    kMainItemTriggerMaster = 9,
    kMainItemTriggerMode = 10,
    kMainItemStartImpedance50 = 12,
    kMainItemReferenceLabel = 14,
    kMainItemReferenceMaster = 15,
    kMainItemReferenceMode = 16,
    kMainItemEventLabel = 18,
    kMainItemTriggerEvent = 19,
    kMainItemPretriggerLabel = 20,
    kMainItemPretrigger = 21,
    kMainItemTriggerDelay = 22,
    kMainItemTriggerFilter = 23,
    kMainItemDurationLabel = 25,
    kMainItemDuration1 = 26,
    kMainItemDuration2 = 27,
    kMainItemDurationMode = 28,
    kMainItemLevelLabel = 30,
    kMainItemLevel1 = 31,
    kMainItemLevel2 = 32,
    kMainItemRise = 33,
    // The last record: 34 in a table of 35.
    kMainItemFall = 34,
};

// Names records 0 to 6 of the ten in ModeTabItems.
enum ModeTabItem : int {
    kModeTabMeasure = 0,
    kModeTabPulse = 1,
    kModeTabSpectrum = 2,
    kModeTabHistogram = 3,
    kModeTabGenerator = 4,
    kModeTabCalibration = 5,
    kModeTabTest = 6,
};

enum ZoomToolbarItem : int {
    kZoomItemX = 0,
    kZoomItemY = 1,
    kZoomItemXY = 2,
    kZoomItemCancel = 3,
    kZoomItemCancelShift = 4,
    kZoomItemNavigator = 5,
};

enum CursorToolbarItem : int { kCursorItemPanel = 0, kCursorItemMove = 1, kCursorItemPeaks = 2 };
