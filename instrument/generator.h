#pragma once
// The built-in generator pane (GNR) and its toolbar: the module, the mode and the connection in
// the toolbar's rings, the levels, frequency, slew rate and table on the pane; sending and
// resetting, and saving and opening the table as a ".gnr" file. The service texts are Russian.

#include <string>

struct SessionRecord;

// Generator modes (the mode ring's values).
enum GeneratorMode : int {
    kGeneratorOff = 0,
    kGeneratorDc = 1,      // "ГНПТ": one level
    kGeneratorLevels = 2,  // "ГИПФ": one to three levels
    kGeneratorTable = 4,   // "ГПИ": the table
    kGeneratorRamp = 5,    // "ГЛИН": the amplitude, with the slew rate as frequency
};

// Items of the generator toolbar by their place in its table.
enum GeneratorToolbarItem : int {
    kGeneratorItemSend = 0,
    kGeneratorItemModule = 2,
    kGeneratorItemMode = 3,
    kGeneratorItemConnection = 4,
    kGeneratorItemReset = 5,
};

// What the mode rules make of the pane's controls for a mode and a number of levels (1..3).
struct GeneratorPaneRules {
    bool U0Dimmed, UpDimmed, UnDimmed, LevelsDimmed, FrequencyDimmed, SendDimmed, ResetDimmed, ConnectionDimmed;
    double U0Step, UpStep, UnStep;
    bool TableShown, CountShown, SignalShown, FilesShown;  // the table, its count, its signal chooser, save and open
    bool FrequencyShown, SlewShown, AmplitudeShown;        // slew rate with its label; amplitude ring
    bool LevelsShown;                                      // the three levels and the number of levels
};
GeneratorPaneRules GeneratorModeRules(int mode, int levels);

// Puts the pane in the state of mode 0 with no module chosen, as the window is built (no driver
// call): the table's 1,024 rows, the frequency that code may set to any value.
void InitGeneratorPane(SessionRecord *record);
// Reads a ".gnr" file into the pane: all or nothing; a message tells what went wrong. 0 or -1.
int OpenGeneratorTableFile(SessionRecord *record, const std::string &path);
// Writes the pane's table as a ".gnr" file, replacing an existing one only when the whole file
// was written; a message tells a failure. 0 or -1.
int SaveGeneratorTableFile(SessionRecord *record, const std::string &path);
