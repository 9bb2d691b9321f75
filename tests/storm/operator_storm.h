#pragma once
// The operator's storm: a seeded stream of actions thrown at the shown panel through the widgets a
// person uses. An action names a kind of gesture, a target picked among the widgets of that kind
// found at the moment it runs, and a value that seeds everything else it chooses (the point, the
// text, the keys, the popups' answers), so that a list of actions replays the same way and any
// part of it can be replayed alone.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct SessionRecord;
struct UiPopup;
struct UiPopupAnswer;

namespace storm {

enum ActionKind : uint32_t {
    kClick,        // a left click somewhere on a button, switch, tab, picture or other control
    kType,         // text typed into a field (numbers in and out of range, malformed text), Enter
    kKeys,         // arrow, page and other keys on a field, knob, list, table, tree, graph or tab bar
    kDrag,         // a press, moves and a release on a graph, scroll bar, knob, slider or splitter
    kWheel,        // wheel turns on a graph, scroll bar, knob, field, list or table
    kDoubleClick,  // a double click on a graph, table cell, tree item or control
    kRing,         // an entry chosen in a drop-down list
    kTableCell,    // a left or right click on a cell of a table
    kTreeItem,     // a click on an item of a tree
    kMenu,         // an item chosen in a window's menu bar
    kFiles,        // a file of the storm's folder deleted, spoilt or restored
    kRunStop,      // repeat mode on and the start, or the stop, clicked on the main toolbar
    kWindow,       // a window resized or a window's close box pressed
    kKindCount
};

struct Action {
    uint32_t kind = kClick;
    uint32_t target = 0;
    uint64_t value = 0;
    bool operator==(const Action &) const = default;
};

// The seed's stream of `count` actions.
std::vector<Action> Generate(uint64_t seed, size_t count);
// One action a line ("kind target value"), and back.
std::string Format(const std::vector<Action> &actions);
std::vector<Action> Parse(const std::string &text);
// The list as C++ initialisers, for a table of sequences.
std::string FormatAsCode(const std::vector<Action> &actions);

// The smallest sublist of `actions` for which `fails` still holds (delta debugging), trying at most
// `budget` sublists; `actions` itself is taken to fail.
std::vector<Action> Shrink(std::vector<Action> actions, const std::function<bool(const std::vector<Action> &)> &fails,
                           int budget);

// What an action does to the panel; `files` is the folder whose files the file dialogs offer.
class Hand {
public:
    explicit Hand(std::filesystem::path files);
    // Performs the action on the shown windows of the session.
    void Perform(SessionRecord *r, const Action &action);
    // The popup hook's answer to a popup shown during the last action (seeded by its value).
    UiPopupAnswer Answer(const UiPopup &popup);
    // Popups the hook answered.
    size_t Answered() const { return answered_; }
    // Writes the valid and spoilt files the dialogs offer (a signal file, a configuration, a
    // generator table, a log, and spoilt ones of each kind).
    void PrepareFiles(SessionRecord *r);

private:
    std::filesystem::path files_;
    uint64_t state_ = 0;  // the generator of the current action's choices
    size_t answered_ = 0;
    uint64_t Next();
    uint64_t Below(uint64_t n) { return n ? Next() % n : 0; }
};

}  // namespace storm
