#pragma once
// The controls of a signal's slot: the row button that shows the slot's settings, the slot
// toolbar (name, colour, display, range, coupling, impedance, bandwidth, zero level, digital
// filter, the formula editor and its build button), the range menus of the calibration and test
// toolbars, the main toolbar's start-input impedance and the calibration impedance. Every change
// of a hardware setting is only recorded and raises SettingsChanged; the next arming sends it.
// ApplyInputRange and ApplyBandwidth are declared with the routines the signal lifecycle calls
// (views/signal_routines.h).

#include <string>

#include "views/signal_routines.h"

struct SessionRecord;
struct SignalRecord;

// Items of a slot toolbar by their place in its table.
enum SlotToolbarItem : int {
    kSlotItemName = 0,
    kSlotItemColour = 1,
    kSlotItemDisplay = 2,
    kSlotItemRange = 3,
    kSlotItemCapture = 4,  // channels; formula signals: the shape menu
    kSlotItemAcCoupling = 5,
    kSlotItemDcCoupling = 6,
    kSlotItemImpedance1M = 7,
    kSlotItemImpedance50 = 8,
    kSlotItemBandwidth = 9,
    kSlotItemZeroLevel = 12,
    kSlotItemFilterSwitch = 14,
    kSlotItemFilterFrequency = 15,
};
// Items of a formula signal's slot toolbar.
enum FormulaSlotItem : int { kFormulaItemBuild = 5, kFormulaItemField = 7, kFormulaItemEditor = 8 };

// The highest range at which a channel takes 50 Ohm, and the highest range index at which the
// calibrations do.
inline constexpr double kMax50OhmRange = 5.0;
inline constexpr int kMax50OhmCalibrationIndex = 5;
// The calibration and test range menus' item for every range.
inline constexpr int kAllRangesIndex = 10;

// A signal name: at most five characters (UTF-8 characters, not bytes); "" for a name that is
// empty or blank.
std::string CutSignalName(const std::string &typed);
// The label of a renamed signal: the new name, ": " and the description of the old label (what
// follows the old name and ": ", else the first ": ").
std::string RenamedLabel(const std::string &oldName, const std::string &oldLabel, const std::string &newName);

// The control panel's offset and range knobs show the channel of the active slot (view 0): its
// offset limits, increment and value and its range index; undimmed while there is one, dimmed
// otherwise.
void ShowActiveChannelKnobs(SessionRecord *record);
// The channel signal of the active slot when the active view is the oscillogram, else null.
SignalRecord *ActiveChannelSignal(SessionRecord *record);
