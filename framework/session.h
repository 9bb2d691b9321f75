#pragma once
// The session record: everything the panel knows about one opened module. zarvik_init makes
// one per module and hands it to the host as an opaque handle; every internal function that
// needs it takes it as its first argument, and every callback finds it again through the
// look-ups below. No global variable holds it.
//
// How callbacks find the record (every builder keeps these conventions):
// - Toolbar items, and the items of the pull-down menus of toolbar items, are inserted with the
//   record as callback data; the main menu bar keeps the record as the callback data of its
//   menu id 6.
// - Panels of the layout tree carry their BasePanelNode (or their parent's) as callback data;
//   the node's Session leads to the record. The about panel, the pop-up panels of toolbar
//   items, the cursor table and the slot panels carry the record itself.
// - Signal rows and menu items that stand for a signal carry the SignalRecord, whose Session
//   leads back; their callbacks use that field, not these look-ups.
// Every object given as callback data begins with a 32-bit tag (framework/callback_tag.h); the
// look-ups read the tag before they take the data for what it is.
//
// A callback whose look-up gives null returns 0 at once and does nothing.

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "analysis/formula.h"
#include "analysis/measure_row.h"
#include "framework/callback_tag.h"
#include "framework/layout_node.h"
#include "framework/progress.h"
#include "framework/toolbar_item.h"
#include "instrument/module.h"
#include "views/panel_config.h"
#include "views/signal_record.h"
#include "views/view_record.h"

struct PulseRecord;
struct CalibrationRun;
struct TestTree;

// A region of a record chosen for a measurement.
struct RegionRecord {
    int32_t RegionMode = 0;
    double From = 0.0;
    double To = 0.0;
    SignalRecord *Signal = nullptr;
};

// Working values of the pulse measurement that the oscillogram's marks and the cursors read.
struct PulseWorkingValues {
    // A new record holds no pair: no delayed pulse (index -1) and no phase pair (not a number).
    double DelayMarks[4] = {-1, 0, -1, 0};
    double PhaseMarks[2] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    int32_t CursorFlag = 0;
};

// The instrument panes, in the order of the mode tabs, by their place in PaneShown and
// ModePaneNodes.
enum InstrumentPane : int {
    kPaneMeasure = 0,
    kPanePulse = 1,
    kPaneSpectrum = 2,
    kPaneHistogram = 3,
    kPaneGenerator = 4,
    kPaneCalibration = 5,
    kPaneTest = 6,
};
constexpr int kPaneCount = 7;

constexpr int kMaxModules = 5;
constexpr int kSignalsPerType = 6;
constexpr int kMeasureRows = 31;

struct SessionRecord {
    // Identity and host.
    int32_t Magic = 0;  // kSessionMagic while the record is valid
    uint32_t DriverSession = 0;
    int32_t UiUp = 0;
    int32_t HostPanel = 0;
    std::string Caption;
    int32_t EventLoopResult = 0;

    // Configuration.
    PanelConfig Config{};

    // Panel and menu-bar handles.
    int32_t MainPanel = 0;
    int32_t ImagesPanel = 0;
    int32_t MainMenuBar = 0;
    int32_t ViewToolbarHost = 0;
    int32_t ControlPanel = 0;
    int32_t AboutPanel = 0;
    int32_t CalibrationRowPanel = 0;
    int32_t TestRowPanel = 0;
    int32_t CalAdcPanel = 0, CalSourcePanel = 0, CalPulseSourcePanel = 0, CalThresholdPanel = 0;
    int32_t GeneratorPanel = 0;
    int32_t TestPanel = 0, TestLogPanel = 0;
    int32_t MeasurePanel = 0, PulsePanel = 0;
    int32_t MeasureParamPanel = 0, PulseSettingPanel = 0, PulseExtraPanel = 0;

    // Run state and flags. The progress thread reads QuitRequested and RunningFlag and writes
    // StopFlag beside the event-loop thread.
    std::atomic<int32_t> QuitRequested{0};
    std::atomic<int32_t> RunningFlag{0};
    // Set from the moment an acquisition run is posted until its loop has finished; only one run
    // exists at a time.
    std::atomic<int32_t> RunLoopActive{0};
    int32_t CalibrationMode = 0;
    int32_t NoRedraw = 0;
    int32_t SettingsChanged = 0;
    int32_t TimebaseChangedSinceRun = 0;
    int32_t PaneShown[kPaneCount] = {};  // by InstrumentPane
    int32_t TestLogShown = 0;
    BasePanelNode *ModePaneNodes[kPaneCount] = {};
    int32_t CurrentMode = 0;
    std::atomic<int16_t> StopFlag{0};
    int32_t LanguageFlag = 0;  // 0 Russian, non-zero English
    int32_t NextLanguage = 0;
    int32_t GraphKeyState = 0;
    int32_t ActiveCursor = 0;
    int32_t DemoMode = 0;

    // The session's copies of the toolbar tables.
    ToolbarItemDesc MainItems[35];
    ToolbarItemDesc PulseItems[10];
    ToolbarItemDesc PulseExtraItemsCopy[18];
    ToolbarItemDesc PulseSettingItemsCopy[15];
    ToolbarItemDesc MeasureItems[6];
    ToolbarItemDesc MeasureSettingItemsCopy[21];
    ToolbarItemDesc CalibrationItems[10];
    ToolbarItemDesc TestItems[6];
    ToolbarItemDesc LogItems[5];
    ToolbarItemDesc GeneratorItems[6];
    ToolbarItemDesc ModeTabItemsCopy[10];

    // Views, by ViewIndex.
    ViewRecord ViewRecords[kViewCount];

    // Layout tree.
    BasePanelNode *LayoutRoot = nullptr;
    BasePanelNode *InstrumentColumnNode = nullptr;
    BasePanelNode *MeasurePaneNode = nullptr, *MeasureParamNode = nullptr;
    BasePanelNode *PulsePaneNode = nullptr, *PulseSettingNode = nullptr, *PulseExtraNode = nullptr;
    BasePanelNode *CalibrationRowNode = nullptr;
    BasePanelNode *TestPaneNode = nullptr;
    BasePanelNode *ControlPanelNode = nullptr;
    BasePanelNode *CalAdcNode = nullptr, *CalThresholdNode = nullptr, *CalSourceNode = nullptr,
                  *CalPulseSourceNode = nullptr;
    BasePanelNode *GeneratorPaneNode = nullptr;
    BasePanelNode *TestLogNode = nullptr;
    BasePanelNode *StripNode = nullptr;

    // Busy state.
    ProgressState Progress;

    // Modules and signals.
    int32_t ModuleCount = 0;
    ModuleEntry Modules[kMaxModules];
    int32_t SignalCount[3] = {};
    ChannelSource ChannelSources[6];
    FormulaRecord FormulaRecords[6]{};
    FileSource FileSources[6];
    SignalRecord Signals[3][kSignalsPerType];
    SignalRecord *SignalsByAddress[3][kSignalsPerType] = {};
    // The view and slot whose settings the operator chose last; slot -1: none.
    int32_t ActiveView = 0, ActiveSlot = -1;
    SignalRecord *CurrentChannelSignal = nullptr;
    SignalRecord *SelfTestSignal = nullptr;

    // Self-test: the tree of the test pane (its hidden root and nodes, owned with the window) and
    // whether a run of it is in progress.
    std::shared_ptr<TestTree> Tests;
    int32_t TestRunActive = 0;

    // Measurement.
    MeasureRow MeasureRows[2][kMeasureRows];
    int32_t CurrentMeasureRow = 0;
    RegionRecord PulseRegion;
    SignalRecord *PulseReference = nullptr;
    int32_t PulsePolarity = 0;  // pulses measured: 0 positive, 1 negative, 2 both
    PulseWorkingValues PulseValues;

    // Paths, driver status and calibration.
    std::string WorkingDirectory;
    std::string ProjectDirectory;
    std::string LastFilePath;
    int32_t LastDriverStatus = 0;
    // The oscillogram's time base as the modules were last armed with it: the wait and the reads
    // of that pass take it, whatever the controls changed meanwhile; dropped when the pass ends.
    struct ArmedTimebase {
        int32_t Kept = 0;
        uint32_t Points = 0;
        double SampleInterval = 0.0, WindowLength = 0.0;
    } Armed;
    int32_t DriverErrorBoxes = 0;  // driver-error boxes shown so far (the run loop tells if a pass showed one)
    void *CalibrationImagePointer = nullptr;
    int32_t CalibrationImageSize = 0;
    int32_t CurrentSourcePoint = 0;
    // The calibration that runs now (instrument/calibration.h); null when none.
    CalibrationRun *ActiveCalibration = nullptr;
};

// Items of the main toolbar by their place in its table (from 0): Run, Stop, and the item whose
// value is the impedance of the start input.
constexpr int kMainItemRun = 3;
constexpr int kMainItemStop = 4;
constexpr int kMainItemStartImpedance = 11;

// A new record: value-initialised, Magic 4141, the three default time bases. Null when memory is
// short.
SessionRecord *NewSessionRecord();
// Frees a record that carries the magic; ignores null and foreign pointers.
void FreeSessionRecord(SessionRecord *record);
// For tests: makes NewSessionRecord fail as if memory were short.
void SetSessionAllocationFailure(bool fail);

// Keeps the oscillogram's time base as that of the last run: its record length, sample interval
// and window length go into the view's Last* fields.
void RememberRunTimebase(SessionRecord *record);

// Shows (active 1) or hides an item of the main toolbar, redrawing the toolbar when asked. The
// item's Active field always follows; the built toolbar follows once the item is in one.
void SetMainToolbarItemActive(SessionRecord *record, int item, int active, bool redraw);
// The callback data of a toolbar (null for a dead handle).
void *ToolbarCallbackData(int toolbar);

// Whether data is a session record (carries the magic).
inline bool IsSessionRecord(const void *data) { return CallbackDataTag(data) == kSessionMagic; }

// Look-ups for panel and control callbacks, toolbar callbacks and menu callbacks.
SessionRecord *GetSessionFromPanel(void *callbackData, int panel);
SessionRecord *GetSessionFromToolbar(void *callbackData, int toolbar);
SessionRecord *GetSessionFromMenuBar(void *callbackData, int menuBar, int panel);
// 0, 1 or 2 for the view whose graph panel is the given panel, else -1.
int GetViewIndexFromPanel(SessionRecord *record, int panel);
// The view (0 or 1) whose view toolbar is the given toolbar; else one of them with a signal slot
// whose cursor-table toolbar it is; else -1.
int GetViewIndexFromToolbar(SessionRecord *record, int toolbar);
