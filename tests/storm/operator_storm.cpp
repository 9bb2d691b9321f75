#include "tests/storm/operator_storm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDial>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "instrument/generator_file.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "tests/support/widget_events.h"
#include "views/panel_config.h"
#include "views/wfm_codec.h"

namespace fs = std::filesystem;

namespace storm {

namespace {

uint64_t SplitMix(uint64_t *state) {
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// How often each kind comes in a stream (parts of the sum).
constexpr int kWeights[kKindCount] = {
    /*kClick*/ 26,    /*kType*/ 14,    /*kKeys*/ 10, /*kDrag*/ 10, /*kWheel*/ 5,   /*kDoubleClick*/ 4,
    /*kRing*/ 8,
    /*kTableCell*/ 5, /*kTreeItem*/ 3, /*kMenu*/ 9,  /*kFiles*/ 2, /*kRunStop*/ 3, /*kWindow*/ 1,
};

// What the operator types: numbers in range and far out of it, and text that is no number at all.
const char *const kTexts[] = {
    "0",
    "1",
    "-1",
    "0.5",
    "2.5",
    "10",
    "100",
    "1000",
    "1e3",
    "1e-9",
    "5e-7",
    "2e-3",
    "0.001",
    "1e308",
    "-1e308",
    "1e-320",
    "4294967296",
    "-2147483649",
    "65536",
    "abc",
    "",
    "1e",
    "--1",
    "1..2",
    "NaN",
    "Inf",
    "-Inf",
    "0x1F",
    " 7 ",
    "1,5",
    "Вольт",
    "99999999999999999999999",
    "3.14159265358979323846",
    "1/0",
    "C1+C2",
    "sin(C1)",
    "C1*",
    "((((((",
    "C1/C2",
    "abs(C2)-1",
    "A1",
    "-0",
};

const int kKeyCodes[] = {Qt::Key_Up,     Qt::Key_Down,   Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Left,
                         Qt::Key_Right,  Qt::Key_Home,   Qt::Key_End,    Qt::Key_Delete,   Qt::Key_Backspace,
                         Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space,  Qt::Key_Plus,     Qt::Key_Minus};

bool IsA(const QWidget *w, const char *className) { return std::strcmp(w->metaObject()->className(), className) == 0; }

// Fields the operator types into: number fields, text lines (not the line inside a number field
// or a drop-down list) and text boxes.
bool IsField(const QWidget *w) {
    if (qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
        qobject_cast<const QTextEdit *>(w))
        return true;
    if (qobject_cast<const QLineEdit *>(w)) {
        const QWidget *p = w->parentWidget();
        return !(p && (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p)));
    }
    return false;
}
bool IsGraph(const QWidget *w) { return IsA(w, "GraphWidget"); }
bool IsDraggable(const QWidget *w) {
    return IsGraph(w) || qobject_cast<const QScrollBar *>(w) || qobject_cast<const QSlider *>(w) ||
           qobject_cast<const QDial *>(w) || IsA(w, "SplitterBar") || IsA(w, "TitleBar");
}
bool IsClickable(const QWidget *w) {
    if (qobject_cast<const QMenuBar *>(w) || IsField(w)) return false;
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QTabBar *>(w) || IsGraph(w) ||
           IsA(w, "TitleBar") || w->property("uiCtrl").isValid();
}
bool TakesKeys(const QWidget *w) {
    return IsField(w) || qobject_cast<const QDial *>(w) || qobject_cast<const QSlider *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractItemView *>(w) || IsGraph(w) ||
           qobject_cast<const QTabBar *>(w) || qobject_cast<const QScrollBar *>(w);
}
bool TakesWheel(const QWidget *w) {
    return IsGraph(w) || qobject_cast<const QScrollBar *>(w) || qobject_cast<const QDial *>(w) ||
           qobject_cast<const QSlider *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractItemView *>(w);
}

// A popup the hook did not answer: a menu or a dialog of the toolkit's own.
bool IsStrayPopup(const QWidget *w) { return qobject_cast<const QMenu *>(w) || w->inherits("QDialog"); }

int WindowKey(QWidget *w) {
    if (int p = uiPanelOfWidget(w)) return p;
    int best = 0;
    for (QObject *o : w->children())
        if (auto *c = qobject_cast<QWidget *>(o))
            if (int p = uiPanelOfWidget(c); p > 0 && (best == 0 || p < best)) best = p;
    return best;
}

// The shown windows of the panel in the order of their panels' handles (not of the toolkit's
// own set, whose order changes from run to run).
std::vector<QWidget *> ShownWindows() {
    std::vector<std::pair<int, QWidget *>> keyed;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !IsStrayPopup(w) && w->windowType() != Qt::Popup && WindowKey(w) > 0)
            keyed.emplace_back(WindowKey(w), w);
    std::stable_sort(keyed.begin(), keyed.end(), [](auto &a, auto &b) { return a.first < b.first; });
    std::vector<QWidget *> out;
    for (auto &k : keyed) out.push_back(k.second);
    return out;
}

// The widgets a person can reach now that satisfy `fits`, window by window in the widget tree's
// order.
std::vector<QWidget *> Reachable(const std::function<bool(const QWidget *)> &fits) {
    std::vector<QWidget *> out;
    for (QWidget *window : ShownWindows())
        for (QWidget *w : window->findChildren<QWidget *>())
            if (fits(w) && test_support::Reachable(w, w->rect().center())) out.push_back(w);
    return out;
}

// The items of the shown windows' menu bars that can be chosen now.
void MenuActions(const QList<QAction *> &actions, std::vector<QAction *> *out, int depth) {
    for (QAction *a : actions) {
        if (!a->isVisible() || !a->isEnabled() || a->isSeparator()) continue;
        if (a->menu()) {
            if (depth < 4) MenuActions(a->menu()->actions(), out, depth + 1);
        } else out->push_back(a);
    }
}

void Mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers mods) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, mods);
    QApplication::sendEvent(w, &e);
}

void Key(QWidget *w, int code, Qt::KeyboardModifiers mods, const QString &text) {
    QKeyEvent press(QEvent::KeyPress, code, mods, text), release(QEvent::KeyRelease, code, mods, text);
    QPointer<QWidget> alive(w);
    QApplication::sendEvent(w, &press);
    if (alive) QApplication::sendEvent(w, &release);
}

fs::path Pick(const std::vector<fs::path> &paths, uint64_t r) {
    return paths.empty() ? fs::path() : paths[r % paths.size()];
}

std::vector<fs::path> Listing(const fs::path &dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto &e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The extension a file dialog's filter asks for: ".wfm" from "*.wfm", ".log" from "*.log *.txt".
std::string FilterExtension(const std::string &filter) {
    const size_t star = filter.find("*.");
    if (star == std::string::npos) return ".dat";
    size_t end = star + 2;
    while (end < filter.size() && std::isalnum(static_cast<unsigned char>(filter[end]))) ++end;
    return filter.substr(star + 1, end - star - 1);
}

void WriteFile(const fs::path &p, const std::vector<uint8_t> &bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> SignalFileBytes(int32_t points, double dt) {
    std::vector<uint8_t> bytes(kWfmHeaderSize + kWfmBlockHeadSize + size_t(points) * 8);
    EncodeWfmHeader({1, points, dt, 8}, bytes.data());
    EncodeWfmBlockHead({2.5, 1.0, 0.0, 0x00FF00}, bytes.data() + kWfmHeaderSize);
    std::vector<double> samples(static_cast<size_t>(points));
    for (int32_t i = 0; i < points; ++i) samples[size_t(i)] = std::sin(2 * M_PI * i / 64.0);
    EncodeWfmSamples(samples.data(), samples.size(), bytes.data() + kWfmHeaderSize + kWfmBlockHeadSize);
    return bytes;
}

}  // namespace

std::vector<Action> Generate(uint64_t seed, size_t count) {
    int total = 0;
    for (int w : kWeights) total += w;
    uint64_t state = seed;
    std::vector<Action> out(count);
    for (Action &a : out) {
        int pick = int(SplitMix(&state) % uint64_t(total));
        a.kind = 0;
        while (pick >= kWeights[a.kind]) pick -= kWeights[a.kind++];
        a.target = uint32_t(SplitMix(&state));
        a.value = SplitMix(&state);
    }
    return out;
}

std::string Format(const std::vector<Action> &actions) {
    std::ostringstream s;
    for (const Action &a : actions) s << a.kind << ' ' << a.target << ' ' << a.value << '\n';
    return s.str();
}

std::vector<Action> Parse(const std::string &text) {
    std::istringstream s(text);
    std::vector<Action> out;
    Action a;
    while (s >> a.kind >> a.target >> a.value) out.push_back(a);
    return out;
}

std::string FormatAsCode(const std::vector<Action> &actions) {
    static const char *const names[kKindCount] = {"kClick",       "kType",    "kKeys",      "kDrag",     "kWheel",
                                                  "kDoubleClick", "kRing",    "kTableCell", "kTreeItem", "kMenu",
                                                  "kFiles",       "kRunStop", "kWindow"};
    std::ostringstream s;
    for (const Action &a : actions) {
        s << "{storm::";
        if (a.kind < kKindCount) s << names[a.kind];
        else s << "ActionKind(" << a.kind << ")";
        s << ", " << a.target << "u, 0x" << std::hex << a.value << std::dec << "ull},\n";
    }
    return s.str();
}

std::vector<Action> Shrink(std::vector<Action> actions, const std::function<bool(const std::vector<Action> &)> &fails,
                           int budget) {
    size_t parts = 2;
    while (actions.size() >= 2 && budget > 0) {
        const size_t chunk = (actions.size() + parts - 1) / parts;
        bool reduced = false;
        // A part alone, then everything but a part.
        for (int complement = 0; complement < 2 && !reduced; ++complement)
            for (size_t start = 0; start < actions.size() && budget > 0; start += chunk) {
                const size_t end = std::min(actions.size(), start + chunk);
                std::vector<Action> trial;
                if (complement) {
                    trial.assign(actions.begin(), actions.begin() + long(start));
                    trial.insert(trial.end(), actions.begin() + long(end), actions.end());
                } else trial.assign(actions.begin() + long(start), actions.begin() + long(end));
                if (trial.empty() || trial.size() == actions.size()) continue;
                --budget;
                if (fails(trial)) {
                    actions = std::move(trial);
                    parts = complement ? std::max<size_t>(parts - 1, 2) : 2;
                    reduced = true;
                    break;
                }
            }
        if (reduced) continue;
        if (parts >= actions.size()) break;
        parts = std::min(actions.size(), parts * 2);
    }
    return actions;
}

Hand::Hand(fs::path files) : files_(std::move(files)) {}

uint64_t Hand::Next() { return SplitMix(&state_); }

void Hand::PrepareFiles(SessionRecord *r) {
    fs::create_directories(files_);
    const std::vector<uint8_t> signal = SignalFileBytes(1024, 1e-9);
    WriteFile(files_ / "sine.wfm", signal);
    WriteFile(files_ / "long.wfm", SignalFileBytes(65536, 1e-8));
    WriteFile(files_ / "cut.wfm", std::vector<uint8_t>(signal.begin(), signal.begin() + 100));
    std::vector<uint8_t> huge = signal;
    EncodeWfmHeader({7, 0x7FFFFFFF, -1.0, 3}, huge.data());
    WriteFile(files_ / "lies.wfm", huge);
    WriteFile(files_ / "empty.wfm", {});
    std::vector<uint8_t> config(kPanelConfigSize);
    EncodePanelConfig(r->Config, config.data());
    WriteFile(files_ / "panel.cfg", config);
    WriteFile(files_ / "short.cfg", std::vector<uint8_t>(config.begin(), config.begin() + 17));
    std::vector<uint8_t> spoilt = config;
    for (size_t i = 0; i < spoilt.size(); i += 3) spoilt[i] = uint8_t(0xA5 ^ i);
    WriteFile(files_ / "noise.cfg", spoilt);
    const double values[4] = {0.0, 0.5, -0.5, 1.0};
    WriteFile(files_ / "table.gnr", EncodeGeneratorTable(1e6, values, 4));
    WriteFile(files_ / "bad.gnr", {1, 2, 3, 4, 5, 6, 7});
    const std::string log = "Протокол\nstep 1\n";
    WriteFile(files_ / "old.log", std::vector<uint8_t>(log.begin(), log.end()));
    fs::create_directories(files_ / "folder.wfm");
}

UiPopupAnswer Hand::Answer(const UiPopup &p) {
    ++answered_;
    UiPopupAnswer a;
    switch (p.kind) {
    case UiPopupKind::Message: a.press = UiPopupAnswer::Enter; break;
    case UiPopupKind::Question:
        a.press = UiPopupAnswer::Button;
        // "No" more often than "Yes", so that fewer sessions end at the first question to leave
        a.button = Below(3) == 0 ? 1 : 2;
        break;
    case UiPopupKind::Menu: {
        std::vector<int> ids;
        for (int id : p.itemIds)
            if (id) ids.push_back(id);
        a.press = UiPopupAnswer::Button;
        a.button = ids.empty() || Below(8) == 0 ? 0 : ids[Below(ids.size())];
        break;
    }
    case UiPopupKind::FileOpen:
    case UiPopupKind::FileSave: {
        const uint64_t how = Below(12);
        if (how == 0) {
            a.press = UiPopupAnswer::Escape;
            break;
        }
        a.press = UiPopupAnswer::Button;
        if (how == 1) {
            a.failed = true;
            break;
        }
        const std::string ext = FilterExtension(p.filter);
        std::vector<fs::path> same, any = Listing(files_);
        for (const fs::path &f : any)
            if (f.extension() == ext) same.push_back(f);
        if (how == 2) a.path = (files_ / ("missing" + ext)).string();
        else if (how == 3) a.path = Pick(any, Next()).string();
        else if (how == 4) a.path = (files_ / ("folder" + ext)).string();
        else if (p.kind == UiPopupKind::FileSave && how < 8)
            a.path = (files_ / ("saved" + std::to_string(Below(4)) + ext)).string();
        else a.path = Pick(same, Next()).string();
        if (a.path.empty()) a.path = (files_ / ("new" + ext)).string();
        break;
    }
    case UiPopupKind::Print:
        if (Below(3) == 0) a.press = UiPopupAnswer::Escape;
        else {
            a.press = UiPopupAnswer::Button;
            a.path = (files_ / "print.pdf").string();
        }
        break;
    }
    return a;
}

void Hand::Perform(SessionRecord *r, const Action &action) {
    state_ = action.value;
    const auto pickWidget = [&](const std::function<bool(const QWidget *)> &fits) -> QWidget * {
        const std::vector<QWidget *> all = Reachable(fits);
        return all.empty() ? nullptr : all[action.target % all.size()];
    };
    const auto somePoint = [&](QWidget *w) {
        return QPoint(int(Below(uint64_t(std::max(1, w->width())))), int(Below(uint64_t(std::max(1, w->height())))));
    };
    const auto modifiers = [&] {
        switch (Below(6)) {
        case 0: return Qt::KeyboardModifiers(Qt::ShiftModifier);
        case 1: return Qt::KeyboardModifiers(Qt::ControlModifier);
        default: return Qt::KeyboardModifiers(Qt::NoModifier);
        }
    };
    switch (action.kind) {
    case kClick: {
        QWidget *w = pickWidget(IsClickable);
        if (!w) return;
        QPoint at = Below(3) ? w->rect().center() : somePoint(w);
        if (auto *tabs = qobject_cast<QTabBar *>(w); tabs && tabs->count() > 0)
            at = tabs->tabRect(int(Below(uint64_t(tabs->count())))).center();
        if (!test_support::Reachable(w, at)) at = w->rect().center();
        test_support::Click(w, at);
        return;
    }
    case kType: {
        QWidget *w = pickWidget(IsField);
        if (!w) return;
        const std::string text = kTexts[Below(std::size(kTexts))];
        QPointer<QWidget> alive(w);
        Key(w, Qt::Key_A, Qt::ControlModifier, QString());
        for (QChar c : QString::fromStdString(text)) {
            if (!alive) return;
            int code = c.toUpper().unicode();
            if (c == '.') code = Qt::Key_Period;
            else if (c == '-') code = Qt::Key_Minus;
            else if (c == '+') code = Qt::Key_Plus;
            Key(w, code, Qt::NoModifier, QString(c));
        }
        if (!alive) return;
        if (Below(5)) Key(w, Qt::Key_Return, Qt::NoModifier, QString("\r"));
        else if (Below(2)) Key(w, Qt::Key_Tab, Qt::NoModifier, QString("\t"));
        return;
    }
    case kKeys: {
        QWidget *w = pickWidget(TakesKeys);
        if (!w) return;
        QPointer<QWidget> alive(w);
        const int presses = 1 + int(Below(5));
        const int code = kKeyCodes[Below(std::size(kKeyCodes))];
        const Qt::KeyboardModifiers mods = modifiers();
        for (int i = 0; i < presses && alive; ++i) Key(w, code, mods, QString());
        return;
    }
    case kDrag: {
        QWidget *w = pickWidget(IsDraggable);
        if (!w) return;
        QPointer<QWidget> alive(w);
        const Qt::MouseButton button = IsGraph(w) && Below(5) == 0 ? Qt::RightButton : Qt::LeftButton;
        const Qt::KeyboardModifiers mods = IsGraph(w) ? modifiers() : Qt::KeyboardModifiers(Qt::NoModifier);
        const QPoint from = somePoint(w);
        // Now and then the drag leaves the widget, as a hurried hand does.
        QPoint to = somePoint(w);
        if (Below(6) == 0) to += QPoint(int(Below(400)) - 200, int(Below(400)) - 200);
        Mouse(w, QEvent::MouseButtonPress, from, button, button, mods);
        const int moves = 1 + int(Below(6));
        for (int i = 1; i <= moves && alive; ++i)
            Mouse(w, QEvent::MouseMove, from + (to - from) * i / moves, Qt::NoButton, button, mods);
        if (alive) Mouse(w, QEvent::MouseButtonRelease, to, button, Qt::NoButton, mods);
        return;
    }
    case kWheel: {
        QWidget *w = pickWidget(TakesWheel);
        if (!w) return;
        QWidget *target = w;
        if (auto *view = qobject_cast<QAbstractItemView *>(w)) target = view->viewport();
        const QPoint at = somePoint(target);
        const int notches = int(Below(7)) - 3;
        QWheelEvent e(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, 120 * (notches ? notches : 1)),
                      Qt::NoButton, modifiers(), Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
        return;
    }
    case kDoubleClick: {
        QWidget *w = pickWidget([](const QWidget *x) {
            return IsGraph(x) || qobject_cast<const QAbstractItemView *>(x) || IsClickable(x);
        });
        if (!w) return;
        QWidget *target = w;
        if (auto *view = qobject_cast<QAbstractItemView *>(w)) target = view->viewport();
        QPointer<QWidget> alive(target);
        const QPoint at = somePoint(target);
        Mouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        if (alive) Mouse(target, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        if (alive) Mouse(target, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        if (alive) Mouse(target, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        return;
    }
    case kRing: {
        auto *box =
            qobject_cast<QComboBox *>(pickWidget([](const QWidget *x) { return qobject_cast<const QComboBox *>(x); }));
        if (!box || box->count() == 0) return;
        // What the drop-down list does when the operator picks an entry.
        const int index = int(Below(uint64_t(box->count())));
        box->setCurrentIndex(index);
        emit box->activated(index);
        return;
    }
    case kTableCell: {
        auto *t = qobject_cast<QTableWidget *>(
            pickWidget([](const QWidget *x) { return qobject_cast<const QTableWidget *>(x); }));
        if (!t || t->rowCount() == 0 || t->columnCount() == 0) return;
        const QModelIndex cell =
            t->model()->index(int(Below(uint64_t(t->rowCount()))), int(Below(uint64_t(t->columnCount()))));
        t->scrollTo(cell);
        const QPoint at = t->visualRect(cell).center();
        QWidget *viewport = t->viewport();
        if (!viewport->rect().contains(at)) return;
        const Qt::MouseButton button = Below(4) == 0 ? Qt::RightButton : Qt::LeftButton;
        QPointer<QWidget> alive(viewport);
        Mouse(viewport, QEvent::MouseButtonPress, at, button, button, Qt::NoModifier);
        if (alive) Mouse(viewport, QEvent::MouseButtonRelease, at, button, Qt::NoButton, Qt::NoModifier);
        return;
    }
    case kTreeItem: {
        auto *tree = qobject_cast<QTreeWidget *>(
            pickWidget([](const QWidget *x) { return qobject_cast<const QTreeWidget *>(x); }));
        if (!tree) return;
        std::vector<QTreeWidgetItem *> items;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (!tree->visualItemRect(*it).isEmpty()) items.push_back(*it);
        if (items.empty()) return;
        const QRect rect = tree->visualItemRect(items[Below(items.size())]);
        // On the item's text, or at its left end where its check box and its opener are.
        const QPoint at = Below(2) ? rect.center() : QPoint(rect.left() + int(Below(40)), rect.center().y());
        QWidget *viewport = tree->viewport();
        QPointer<QWidget> alive(viewport);
        Mouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        if (alive) Mouse(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        return;
    }
    case kMenu: {
        std::vector<QAction *> actions;
        for (QWidget *window : ShownWindows())
            for (QMenuBar *bar : window->findChildren<QMenuBar *>())
                if (bar->isVisible()) MenuActions(bar->actions(), &actions, 0);
        if (actions.empty()) return;
        actions[action.target % actions.size()]->trigger();
        return;
    }
    case kFiles: {
        const std::vector<fs::path> all = Listing(files_);
        if (all.empty()) return;
        const fs::path f = Pick(all, action.target);
        std::error_code ec;
        switch (Below(3)) {
        case 0: fs::remove(f, ec); break;
        case 1: fs::resize_file(f, fs::file_size(f, ec) / 2, ec); break;
        default: WriteFile(f, SignalFileBytes(int32_t(16 << Below(6)), 1e-9)); break;
        }
        return;
    }
    case kRunStop: {
        const bool start = Below(3) != 0;
        if (start) {
            const ToolbarItemDesc &cycle = r->MainItems[kMainItemCycle];
            int on = 0;
            Toolbar_GetItemAttribute(cycle.Toolbar, cycle.Index, ToolbarItemAttr::Value, &on);
            if (!on) test_support::ClickToolbarItem(cycle);
            test_support::ClickToolbarItem(r->MainItems[kMainItemRun]);
        } else test_support::ClickToolbarItem(r->MainItems[kMainItemStop]);
        return;
    }
    case kWindow: {
        const std::vector<QWidget *> windows = ShownWindows();
        if (windows.empty()) return;
        QWidget *w = windows[action.target % windows.size()];
        if (Below(3) == 0) {
            w->close();
            return;
        }
        const int panel = WindowKey(w);
        test_support::ResizeWindow(panel, 200 + int(Below(900)), 300 + int(Below(1400)));
        return;
    }
    default: return;
    }
}

}  // namespace storm
