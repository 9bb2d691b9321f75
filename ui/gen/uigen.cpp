// uigen: turns the user-interface description (ui/desc/*.ui) into
//   gp.h                 the constants of panels, controls, menu bars, menu items and pictures
//   callbacks.h          the declarations of every callback the description names
//   resource_tables.cpp  the descriptor tables (platform/ui/resource.h) with the picture recipes
//   resource_keys.cpp    the list of translatable texts (key and Russian text)
//
// Lines starting with '#' are comments.
//
// Usage: uigen --panels F --menus F --pictures F --out DIR [--source-headers DIR]
// With --source-headers, the generated gp.h and callbacks.h are compared with the committed ones
// in DIR; a stale committed header is rewritten and the run fails, so that the next build uses it.
//
// Numbering: panels and menu bars from 1 in the byte order of their constants; controls of a
// panel from 2 in list order; menus, submenus, items and separators of a bar from 2 in walk order
// (a submenu right after the item that opens it). Pictures on panel IMAGES take the ids of their
// controls; the other pictures take 201, 202, ... in the order of the picture file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Token {
    std::string key;    // for key=value
    std::string value;  // the word, the quoted text or the value of key=value
    bool quoted = false;
    bool keyed = false;
};

struct Line {
    std::string file;
    int number = 0;
    int indent = 0;
    std::vector<Token> tokens;
};

[[noreturn]] void fail(const Line &l, const std::string &msg) {
    std::cerr << l.file << ":" << l.number << ": error: " << msg << "\n";
    std::exit(1);
}

std::string readQuoted(const Line &l, const std::string &s, size_t &i) {
    std::string out;
    ++i;  // opening quote
    while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            out += c == 'n' ? '\n' : c;
        } else {
            out += s[i];
        }
        ++i;
    }
    if (i >= s.size()) fail(l, "unterminated quoted text");
    ++i;
    return out;
}

std::vector<Line> readLines(const std::string &path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << path << ": cannot open\n";
        std::exit(1);
    }
    std::vector<Line> lines;
    std::string s;
    int n = 0;
    while (std::getline(in, s)) {
        ++n;
        if (!s.empty() && s.back() == '\r') s.pop_back();
        Line l;
        l.file = path;
        l.number = n;
        size_t i = 0;
        while (i < s.size() && s[i] == ' ') ++i;
        if (i < s.size() && s[i] == '\t') fail(l, "tabs are not allowed for indentation");
        if (i == s.size() || s[i] == '#') continue;
        l.indent = int(i);
        while (i < s.size()) {
            while (i < s.size() && s[i] == ' ') ++i;
            if (i >= s.size()) break;
            Token t;
            if (s[i] == '"') {
                t.value = readQuoted(l, s, i);
                t.quoted = true;
            } else {
                size_t st = i;
                while (i < s.size() && s[i] != ' ' && s[i] != '=' && s[i] != '"') ++i;
                std::string w = s.substr(st, i - st);
                if (i < s.size() && s[i] == '=') {
                    ++i;
                    t.keyed = true;
                    t.key = w;
                    if (i < s.size() && s[i] == '"') {
                        t.value = readQuoted(l, s, i);
                        t.quoted = true;
                    } else {
                        size_t vs = i;
                        while (i < s.size() && s[i] != ' ') ++i;
                        t.value = s.substr(vs, i - vs);
                    }
                } else {
                    t.value = w;
                }
            }
            l.tokens.push_back(t);
        }
        if (!l.tokens.empty()) lines.push_back(l);
    }
    return lines;
}

double toNumber(const Line &l, const std::string &v) {
    char *end = nullptr;
    double d;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) d = double(std::strtoll(v.c_str(), &end, 16));
    else d = std::strtod(v.c_str(), &end);
    if (v.empty() || *end) fail(l, "not a number: " + v);
    return d;
}

int toInt(const Line &l, const std::string &v) { return int(toNumber(l, v)); }

int toColor(const Line &l, const std::string &v) {
    if (v == "transparent") return 0x1000000;
    if (v.size() == 7 && v[0] == '#') return int(std::strtol(v.c_str() + 1, nullptr, 16));
    fail(l, "colour must be #RRGGBB or transparent: " + v);
}

std::pair<int, int> toPair(const Line &l, const std::string &v, char sep) {
    size_t p = v.find(sep);
    if (p == std::string::npos) fail(l, std::string("expected two numbers separated by '") + sep + "': " + v);
    return {toInt(l, v.substr(0, p)), toInt(l, v.substr(p + 1))};
}

bool isIdent(const std::string &s) {
    if (s.empty() || !(isalpha((unsigned char)s[0]) || s[0] == '_')) return false;
    for (char c : s)
        if (!(isalnum((unsigned char)c) || c == '_')) return false;
    return true;
}

std::string cstr(const std::string &s) {
    std::string o = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') o += '\\', o += c;
        else if (c == '\n') o += "\\n";
        else o += c;
    }
    return o + "\"";
}

std::string num(double d) {
    char b[64];
    if (d == double((long long)d) && std::abs(d) < 1e15) std::snprintf(b, sizeof b, "%lld", (long long)d);
    else std::snprintf(b, sizeof b, "%.17g", d);
    std::string s = b;
    return s;
}

bool hasCyrillic(const std::string &s) {
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        unsigned char c = (unsigned char)s[i];
        if (c == 0xD0 || c == 0xD1) return true;  // U+0400..U+047F
    }
    return false;
}

// ---- The model ----

struct Field {  // one designated initializer
    std::string name, value;
};

struct RingItem {
    std::string label;
    double value = 0;
    bool isString = false;
    std::string svalue;
};
struct Column {
    std::string title;
    std::vector<Field> fields;
};
struct TreeColumn {
    std::string title;
    int width = 100;
};
struct Page {
    std::string label;
    std::string panel;
    std::string picture;
};

struct Ctrl {
    Line line;
    std::string name, constant, kind;
    int id = 0;
    std::map<std::string, Token> attrs;
    std::vector<RingItem> items;
    std::vector<Column> columns;
    std::vector<TreeColumn> treeColumns;
    std::vector<Page> pages;
};

struct Panel {
    Line line;
    std::string constant, title;
    int id = 0, height = 0, width = 0;
    std::map<std::string, Token> attrs;
    std::vector<Ctrl> ctrls;
};

struct MenuEntry {
    Line line;
    std::string kind;  // menu submenu item separator
    std::string constant, name;
    int id = 0, parent = 0;
    bool checked = false, dimmed = false;
    std::string cb;  // callback name
    bool bound = true;
    std::string shortcut;
};
struct MenuBar {
    Line line;
    std::string constant;
    int id = 0;
    std::vector<MenuEntry> entries;
};

struct Picture {
    Line line;
    std::string name, constant;
    int id = 0, width = 16, height = 16;
    std::vector<Line> ops;
};

std::vector<Panel> g_panels;
std::vector<MenuBar> g_bars;
std::vector<Picture> g_pictures;
std::map<std::string, std::string> g_callbacks;  // name -> "ctrl" or "menu"
std::set<std::string> g_constants;

void useConstant(const Line &l, const std::string &c) {
    if (!isIdent(c)) fail(l, "not a valid constant: " + c);
    if (!g_constants.insert(c).second) fail(l, "constant defined twice: " + c);
}

void useCallback(const Line &l, const std::string &name, const std::string &shape) {
    if (!isIdent(name)) fail(l, "not a valid callback name: " + name);
    auto it = g_callbacks.find(name);
    if (it != g_callbacks.end() && it->second != shape)
        fail(l, "callback " + name + " is used both as a " + it->second + " and a " + shape + " callback");
    g_callbacks[name] = shape;
}

// ---- Panels ----

const std::map<std::string, std::string> kKinds = {
    {"numeric", "Numeric"},     {"command", "CommandButton"},
    {"toggle", "ToggleButton"}, {"picbutton", "PictureButton"},
    {"switch", "BinarySwitch"}, {"led", "Led"},
    {"bool", "Boolean"},        {"text", "TextMessage"},
    {"string", "String"},       {"ring", "Ring"},
    {"ringslide", "RingSlide"}, {"slide", "Slide"},
    {"knob", "Knob"},           {"color", "ColorNumeric"},
    {"deco", "Decoration"},     {"picture", "Picture"},
    {"canvas", "Canvas"},       {"splitter", "Splitter"},
    {"table", "Table"},         {"tree", "Tree"},
    {"textbox", "TextBox"},     {"tab", "Tab"},
    {"graph", "Graph"},         {"timer", "Timer"},
    {"scrollbar", "ScrollBar"},
};
const std::map<std::string, std::string> kTypes = {
    {"none", "None"}, {"int", "Int"},       {"short", "Short"},   {"ushort", "UShort"},
    {"uint", "UInt"}, {"double", "Double"}, {"string", "String"}, {"pointer", "Pointer"},
};
const std::map<std::string, std::string> kFormats = {
    {"float", "Floating"}, {"sci", "Scientific"}, {"eng", "Engineering"}, {"dec", "Decimal"}, {"hex", "Hex"},
};
const std::map<std::string, std::string> kModes = {
    {"normal", "Normal"},
    {"indicator", "Indicator"},
    {"hot", "Hot"},
    {"validate", "Validate"},
};
const std::map<std::string, std::string> kLabelPos = {
    {"auto", "Auto"}, {"above", "Above"}, {"left", "Left"}, {"right", "Right"}, {"none", "None"},
};
const std::map<std::string, std::string> kDeco = {
    {"frame", "Frame"}, {"raised", "Raised"}, {"recessed", "Recessed"}, {"flat", "Flat"}, {"line", "Line"},
};
const std::map<std::string, std::string> kFrames = {
    {"outlined", "Outlined"}, {"flat", "Flat"}, {"raised", "Raised"}, {"sunken", "Sunken"},
    {"none", "None"},         {"thin", "Thin"}, {"thick", "Thick"},
};
const std::map<std::string, std::string> kTabPos = {
    {"top", "Top"},
    {"bottom", "Bottom"},
    {"left", "Left"},
    {"right", "Right"},
};

const std::set<std::string> kCtrlAttrs = {
    "type",       "at",       "size",     "label",      "labelpos",   "default",   "text",      "index",     "min",
    "max",        "inc",      "prec",     "format",     "coerce",     "arrows",    "mode",      "on",        "off",
    "onvalue",    "offvalue", "toggle",   "labelcolor", "textcolor",  "back",      "oncolor",   "offcolor",  "fill",
    "framecolor", "font",     "textsize", "bold",       "labelsize",  "labelbold", "hidden",    "dimmed",    "cb",
    "tip",        "pic",      "deco",     "readout",    "horizontal", "rows",      "rowlabels", "collabels", "marks",
    "wrap",       "tabpos",   "interval", "disabled",
};
const std::set<std::string> kFlagAttrs = {"toggle",     "bold",  "labelbold", "hidden",  "dimmed",
                                          "horizontal", "marks", "index",     "disabled"};
const std::set<std::string> kPanelAttrs = {"cb",    "notitle", "back",    "frame",  "thickness", "fixed", "nomove",
                                           "nomax", "nomin",   "noclose", "scroll", "menubar",   "at"};
const std::set<std::string> kPanelFlags = {"notitle", "fixed", "nomove", "nomax", "nomin", "noclose", "scroll"};

void collectAttrs(const Line &l, size_t from, const std::set<std::string> &allowed, const std::set<std::string> &flags,
                  std::map<std::string, Token> &out) {
    for (size_t i = from; i < l.tokens.size(); ++i) {
        const Token &t = l.tokens[i];
        std::string key = t.keyed ? t.key : t.value;
        if (!t.keyed && (t.quoted || !flags.count(key))) fail(l, "unexpected word: " + t.value);
        if (!allowed.count(key)) fail(l, "unknown attribute: " + key);
        if (out.count(key)) fail(l, "attribute given twice: " + key);
        out[key] = t;
    }
}

void parsePanels(const std::string &path) {
    auto lines = readLines(path);
    Panel *panel = nullptr;
    Ctrl *ctrl = nullptr;
    int ctrlIndent = -1;
    for (const Line &l : lines) {
        const std::string &w = l.tokens[0].value;
        if (l.indent == 0) {
            if (w != "panel") fail(l, "expected 'panel'");
            if (l.tokens.size() < 4 || !l.tokens[2].quoted) fail(l, "expected: panel NAME \"title\" HEIGHTxWIDTH ...");
            Panel p;
            p.line = l;
            p.constant = l.tokens[1].value;
            useConstant(l, p.constant);
            p.title = l.tokens[2].value;
            auto [h, wd] = toPair(l, l.tokens[3].value, 'x');
            p.height = h;
            p.width = wd;
            collectAttrs(l, 4, kPanelAttrs, kPanelFlags, p.attrs);
            if (p.attrs.count("cb")) useCallback(l, p.attrs["cb"].value, "ctrl");
            g_panels.push_back(p);
            panel = &g_panels.back();
            ctrl = nullptr;
            ctrlIndent = -1;
            continue;
        }
        if (!panel) fail(l, "control outside a panel");
        if (ctrlIndent < 0) ctrlIndent = l.indent;
        if (l.indent == ctrlIndent) {
            if (!kKinds.count(w)) fail(l, "unknown control kind: " + w);
            if (l.tokens.size() < 2 || l.tokens[1].quoted || l.tokens[1].keyed) fail(l, "expected: KIND NAME ...");
            Ctrl c;
            c.line = l;
            c.kind = w;
            c.name = l.tokens[1].value;
            c.constant = panel->constant + "_" + c.name;
            useConstant(l, c.constant);
            collectAttrs(l, 2, kCtrlAttrs, kFlagAttrs, c.attrs);
            if (c.attrs.count("cb") && c.attrs["cb"].value.rfind("-", 0) != 0)
                useCallback(l, c.attrs["cb"].value, "ctrl");
            panel->ctrls.push_back(c);
            ctrl = &panel->ctrls.back();
            continue;
        }
        if (l.indent < ctrlIndent) fail(l, "bad indentation");
        if (!ctrl) fail(l, "entry outside a control");
        auto only = [&](std::initializer_list<const char *> kinds) {
            for (const char *k : kinds)
                if (ctrl->kind == k) return;
            fail(l, "a " + ctrl->kind + " has no " + w + " entries");
        };
        if (w == "item") {
            only({"ring", "ringslide"});
            if (l.tokens.size() != 3 || !l.tokens[1].quoted) fail(l, "expected: item \"label\" VALUE");
            RingItem it;
            it.label = l.tokens[1].value;
            if (l.tokens[2].quoted) {
                it.isString = true;
                it.svalue = l.tokens[2].value;
            } else {
                it.value = toNumber(l, l.tokens[2].value);
            }
            ctrl->items.push_back(it);
        } else if (w == "column") {
            only({"table"});
            if (l.tokens.size() < 2 || !l.tokens[1].quoted) fail(l, "expected: column \"title\" ...");
            Column col;
            col.title = l.tokens[1].value;
            col.fields.push_back({"title", cstr(col.title)});
            std::map<std::string, Token> a;
            collectAttrs(l, 2, {"width", "cell", "type", "prec", "format", "mode"}, {}, a);
            if (a.count("width")) col.fields.push_back({"width", num(toInt(l, a["width"].value))});
            if (a.count("cell")) {
                std::string v = a["cell"].value;
                if (v != "num" && v != "str") fail(l, "cell is num or str");
                col.fields.push_back({"cellType", v == "num" ? "UiCellType::Numeric" : "UiCellType::String"});
            }
            if (a.count("type")) {
                if (!kTypes.count(a["type"].value)) fail(l, "unknown data type");
                col.fields.push_back({"dataType", "UiDataType::" + kTypes.at(a["type"].value)});
            }
            if (a.count("prec")) col.fields.push_back({"precision", num(toInt(l, a["prec"].value))});
            if (a.count("format")) {
                if (!kFormats.count(a["format"].value)) fail(l, "unknown format");
                col.fields.push_back({"format", "UiNumFormat::" + kFormats.at(a["format"].value)});
            }
            if (a.count("mode")) {
                if (!kModes.count(a["mode"].value)) fail(l, "unknown mode");
                col.fields.push_back({"mode", "UiCtrlMode::" + kModes.at(a["mode"].value)});
            }
            ctrl->columns.push_back(col);
        } else if (w == "treecolumn") {
            only({"tree"});
            if (l.tokens.size() < 2 || !l.tokens[1].quoted) fail(l, "expected: treecolumn \"title\" width=N");
            TreeColumn tc;
            tc.title = l.tokens[1].value;
            std::map<std::string, Token> a;
            collectAttrs(l, 2, {"width"}, {}, a);
            if (a.count("width")) tc.width = toInt(l, a["width"].value);
            ctrl->treeColumns.push_back(tc);
        } else if (w == "page") {
            only({"tab"});
            if (l.tokens.size() < 2 || !l.tokens[1].quoted) fail(l, "expected: page \"label\" [panel=P] [pic=X]");
            Page pg;
            pg.label = l.tokens[1].value;
            std::map<std::string, Token> a;
            collectAttrs(l, 2, {"panel", "pic"}, {}, a);
            if (a.count("panel")) pg.panel = a["panel"].value;
            if (a.count("pic")) pg.picture = a["pic"].value;
            ctrl->pages.push_back(pg);
        } else {
            fail(l, "unknown entry: " + w);
        }
    }
}

// ---- Menu bars ----

void parseMenus(const std::string &path) {
    auto lines = readLines(path);
    MenuBar *bar = nullptr;
    // stack of (indent, constant, id) of the enclosing menu / item / submenu
    struct Open {
        int indent;
        std::string kind, constant;
        int id;
    };
    std::vector<Open> stack;
    int nextId = 2;
    for (const Line &l : lines) {
        const std::string &w = l.tokens[0].value;
        if (l.indent == 0) {
            if (w != "menubar" || l.tokens.size() != 2) fail(l, "expected: menubar NAME");
            MenuBar b;
            b.line = l;
            b.constant = l.tokens[1].value;
            useConstant(l, b.constant);
            g_bars.push_back(b);
            bar = &g_bars.back();
            stack.clear();
            nextId = 2;
            continue;
        }
        if (!bar) fail(l, "entry outside a menu bar");
        while (!stack.empty() && stack.back().indent >= l.indent) stack.pop_back();
        MenuEntry e;
        e.line = l;
        e.kind = w;
        if (w == "menu") {
            if (!stack.empty()) fail(l, "a menu belongs directly to its bar");
        } else if (w == "submenu") {
            if (stack.empty() || stack.back().kind != "item") fail(l, "a submenu opens from an item above it");
            for (auto &x : bar->entries)
                if (x.kind == "submenu" && x.parent == stack.back().id) fail(l, "the item already opens a submenu");
        } else if (w == "item" || w == "separator") {
            if (stack.empty() || (stack.back().kind != "menu" && stack.back().kind != "submenu"))
                fail(l, "items and separators belong to a menu or a submenu");
        } else {
            fail(l, "unknown entry: " + w);
        }
        if (l.tokens.size() < 2 || l.tokens[1].quoted || l.tokens[1].keyed) fail(l, "expected a name");
        std::string nm = l.tokens[1].value;
        std::string prefix = stack.empty() ? bar->constant : stack.back().constant;
        e.constant = prefix + "_" + nm;
        useConstant(l, e.constant);
        size_t i = 2;
        if (w == "menu" || w == "item") {
            if (l.tokens.size() < 3 || !l.tokens[2].quoted) fail(l, "expected a quoted text after the name");
            e.name = l.tokens[2].value;
            i = 3;
        }
        for (; i < l.tokens.size(); ++i) {
            const Token &t = l.tokens[i];
            if (t.keyed && t.key == "cb") {
                if (w == "separator" || w == "submenu") fail(l, "separators and submenus have no callback");
                std::string v = t.value;
                if (v.rfind("-", 0) == 0) {
                    e.bound = false;
                    e.cb = v.substr(1);
                } else {
                    e.cb = v;
                    useCallback(l, v, "menu");
                }
            } else if (t.keyed && t.key == "key") {
                e.shortcut = t.value;
            } else if (!t.keyed && !t.quoted && t.value == "checked") {
                e.checked = true;
            } else if (!t.keyed && !t.quoted && t.value == "dimmed") {
                e.dimmed = true;
            } else {
                fail(l, "unexpected: " + t.value);
            }
        }
        e.id = nextId++;
        e.parent = stack.empty() ? 0 : stack.back().id;
        bar->entries.push_back(e);
        if (w != "separator") stack.push_back({l.indent, w, e.constant, e.id});
    }
}

// ---- Pictures ----
// A picture is drawn on a WIDTH x HEIGHT grid, scaled to the size asked for.
//   pen #RRGGBB [WIDTH]      pen none
//   brush #RRGGBB            brush none
//   line X1 Y1 X2 Y2         polyline X Y X Y ...     poly X Y X Y ...   (closed, filled)
//   rect X Y W H             round X Y W H R          ellipse X Y W H
//   arc X Y W H START SPAN   (degrees, counter-clockwise from three o'clock)
//   text X Y W H SIZE "text" [bold]                   (centred in the box)

void parsePictures(const std::string &path) {
    auto lines = readLines(path);
    Picture *pic = nullptr;
    for (const Line &l : lines) {
        if (l.indent == 0) {
            if (l.tokens[0].value != "picture" || l.tokens.size() != 3) fail(l, "expected: picture NAME WIDTHxHEIGHT");
            Picture p;
            p.line = l;
            p.name = l.tokens[1].value;
            if (!isIdent(p.name)) fail(l, "bad picture name");
            for (auto &q : g_pictures)
                if (q.name == p.name) fail(l, "picture defined twice: " + p.name);
            auto [w, h] = toPair(l, l.tokens[2].value, 'x');
            p.width = w;
            p.height = h;
            g_pictures.push_back(p);
            pic = &g_pictures.back();
            continue;
        }
        if (!pic) fail(l, "drawing outside a picture");
        pic->ops.push_back(l);
    }
}

std::string drawCode(const Picture &p) {
    std::ostringstream o;
    auto nums = [&](const Line &l, size_t from, size_t count, bool exact) {
        std::vector<std::string> v;
        if (exact ? l.tokens.size() != from + count : l.tokens.size() < from + count) fail(l, "wrong number of values");
        for (size_t i = from; i < from + count; ++i) {
            if (l.tokens[i].quoted || l.tokens[i].keyed) fail(l, "expected a number");
            v.push_back(num(toNumber(l, l.tokens[i].value)));
        }
        return v;
    };
    auto points = [&](const Line &l) {
        size_t n = l.tokens.size() - 1;
        if (n < 4 || n % 2) fail(l, "expected pairs of coordinates");
        auto v = nums(l, 1, n, true);
        std::string s = "{";
        for (size_t i = 0; i < v.size(); i += 2) s += "QPointF(" + v[i] + ", " + v[i + 1] + "),";
        s += "}";
        return std::make_pair(s, n / 2);
    };
    for (const Line &l : p.ops) {
        const std::string &w = l.tokens[0].value;
        if (w == "pen") {
            if (l.tokens.size() >= 2 && l.tokens[1].value == "none") o << "    p.setPen(Qt::NoPen);\n";
            else {
                int c = toColor(l, l.tokens.size() >= 2 ? l.tokens[1].value : "");
                std::string width = l.tokens.size() >= 3 ? num(toNumber(l, l.tokens[2].value)) : "1";
                o << "    p.setPen(QPen(QColor(" << ((c >> 16) & 255) << ", " << ((c >> 8) & 255) << ", " << (c & 255)
                  << "), " << width << ", Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));\n";
            }
        } else if (w == "brush") {
            if (l.tokens.size() == 2 && l.tokens[1].value == "none") o << "    p.setBrush(Qt::NoBrush);\n";
            else {
                if (l.tokens.size() != 2) fail(l, "expected: brush #RRGGBB");
                int c = toColor(l, l.tokens[1].value);
                o << "    p.setBrush(QColor(" << ((c >> 16) & 255) << ", " << ((c >> 8) & 255) << ", " << (c & 255)
                  << "));\n";
            }
        } else if (w == "line") {
            auto v = nums(l, 1, 4, true);
            o << "    p.drawLine(QLineF(" << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3] << "));\n";
        } else if (w == "polyline" || w == "poly") {
            auto [s, n] = points(l);
            o << "    { const QPointF pts[] = " << s << "; p.draw" << (w == "poly" ? "Polygon" : "Polyline") << "(pts, "
              << n << "); }\n";
        } else if (w == "rect" || w == "ellipse") {
            auto v = nums(l, 1, 4, true);
            o << "    p.draw" << (w == "rect" ? "Rect" : "Ellipse") << "(QRectF(" << v[0] << ", " << v[1] << ", "
              << v[2] << ", " << v[3] << "));\n";
        } else if (w == "round") {
            auto v = nums(l, 1, 5, true);
            o << "    p.drawRoundedRect(QRectF(" << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3] << "), "
              << v[4] << ", " << v[4] << ");\n";
        } else if (w == "arc") {
            auto v = nums(l, 1, 6, true);
            o << "    p.drawArc(QRectF(" << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3] << "), int((" << v[4]
              << ") * 16), int((" << v[5] << ") * 16));\n";
        } else if (w == "text") {
            auto v = nums(l, 1, 5, false);
            if (l.tokens.size() < 7 || !l.tokens[6].quoted) fail(l, "expected: text X Y W H SIZE \"text\" [bold]");
            bool bold = l.tokens.size() == 8 && l.tokens[7].value == "bold";
            if (l.tokens.size() > 8 || (l.tokens.size() == 8 && !bold)) fail(l, "unexpected words after the text");
            o << "    { QFont f(QStringLiteral(\"DejaVu Sans\")); f.setPixelSize(" << v[4] << "); f.setBold("
              << (bold ? "true" : "false") << "); p.setFont(f); p.drawText(QRectF(" << v[0] << ", " << v[1] << ", "
              << v[2] << ", " << v[3] << "), Qt::AlignCenter, QString::fromUtf8(" << cstr(l.tokens[6].value)
              << ")); }\n";
        } else {
            fail(l, "unknown drawing: " + w);
        }
    }
    return o.str();
}

// ---- Checks and numbering ----

const Picture *findPicture(const std::string &name) {
    for (auto &p : g_pictures)
        if (p.name == name) return &p;
    return nullptr;
}

void number() {
    std::sort(g_panels.begin(), g_panels.end(), [](auto &a, auto &b) { return a.constant < b.constant; });
    std::sort(g_bars.begin(), g_bars.end(), [](auto &a, auto &b) { return a.constant < b.constant; });
    for (size_t i = 0; i < g_panels.size(); ++i) {
        g_panels[i].id = int(i) + 1;
        for (size_t j = 0; j < g_panels[i].ctrls.size(); ++j) g_panels[i].ctrls[j].id = int(j) + 2;
    }
    for (size_t i = 0; i < g_bars.size(); ++i) g_bars[i].id = int(i) + 1;
    // pictures of panel IMAGES take their controls' ids
    std::set<std::string> onImages;
    for (auto &p : g_panels) {
        if (p.constant != "IMAGES") continue;
        for (auto &c : p.ctrls) {
            if (c.kind != "picture") continue;
            std::string pic = c.attrs.count("pic") ? c.attrs["pic"].value : c.name;
            Picture *pp = const_cast<Picture *>(findPicture(pic));
            if (!pp) fail(c.line, "no such picture: " + pic);
            if (pp->id) fail(c.line, "picture shown twice on IMAGES: " + pic);
            pp->id = c.id;
            pp->constant = c.constant;
        }
    }
    int next = 201;
    for (auto &p : g_pictures) {
        if (p.id) continue;
        p.id = next++;
        p.constant = "PICTURE_" + p.name;
        useConstant(p.line, p.constant);
    }
}

// ---- Output ----

struct Key {
    std::string key, text;
};
std::vector<Key> g_keys;
// Panels whose texts the panel never localizes (pop-up panels filled by code).
const std::set<std::string> kNotLocalized = {"PMSRP", "FRM1"};

void addKey(const std::string &panel, const std::string &key, const std::string &text) {
    if (kNotLocalized.count(panel)) return;
    if (hasCyrillic(text)) g_keys.push_back({key, text});
}

std::string join(const std::vector<Field> &f) {
    std::string s = "{";
    for (size_t i = 0; i < f.size(); ++i) s += (i ? ", ." : ".") + f[i].name + " = " + f[i].value;
    return s + "}";
}

std::string ctrlInit(Panel &p, Ctrl &c, const std::string &itemsName, const std::string &colsName,
                     const std::string &treeName, const std::string &pagesName) {
    auto &a = c.attrs;
    const Line &l = c.line;
    std::vector<Field> f;
    auto has = [&](const char *k) { return a.count(k) > 0; };
    auto val = [&](const char *k) { return a[k].value; };
    auto boolv = [&](const char *k) {
        std::string v = val(k);
        if (v != "0" && v != "1") fail(l, std::string(k) + " is 0 or 1");
        return v == "1" ? "true" : "false";
    };
    auto color = [&](const char *k, const char *field) {
        if (has(k)) f.push_back({field, num(toColor(l, val(k)))});
    };
    f.push_back({"id", num(c.id)});
    f.push_back({"constant", cstr(c.constant)});
    f.push_back({"kind", "UiKind::" + kKinds.at(c.kind)});
    std::string type = has("type") ? val("type") : "int";
    if (!kTypes.count(type)) fail(l, "unknown data type: " + type);
    f.push_back({"dataType", "UiDataType::" + kTypes.at(type)});
    if (has("at")) {
        auto [t, le] = toPair(l, val("at"), ',');
        f.push_back({"top", num(t)});
        f.push_back({"left", num(le)});
    }
    if (has("size")) {
        auto [h, w] = toPair(l, val("size"), 'x');
        f.push_back({"height", num(h)});
        f.push_back({"width", num(w)});
    }
    if (has("label")) {
        f.push_back({"label", cstr(val("label"))});
        addKey(p.constant, c.constant + ".label", val("label"));
    }
    if (has("labelpos")) {
        if (!kLabelPos.count(val("labelpos"))) fail(l, "unknown label position");
        f.push_back({"labelPos", "UiLabelPos::" + kLabelPos.at(val("labelpos"))});
    }
    if (has("default")) f.push_back({"defaultValue", num(toNumber(l, val("default")))});
    if (has("text")) {
        f.push_back({"defaultText", cstr(val("text"))});
        if (c.kind == "text" || c.kind == "textbox" || c.kind == "string")
            addKey(p.constant, c.constant + ".text", val("text"));
    }
    if (has("index")) f.push_back({"useIndex", "true"});
    if (has("min")) f.push_back({"minValue", num(toNumber(l, val("min")))});
    if (has("max")) f.push_back({"maxValue", num(toNumber(l, val("max")))});
    if (has("inc")) f.push_back({"increment", num(toNumber(l, val("inc")))});
    if (has("prec")) f.push_back({"precision", num(toInt(l, val("prec")))});
    if (has("format")) {
        if (!kFormats.count(val("format"))) fail(l, "unknown format");
        f.push_back({"format", "UiNumFormat::" + kFormats.at(val("format"))});
    }
    if (has("coerce")) f.push_back({"coerce", boolv("coerce")});
    if (has("arrows")) f.push_back({"showArrows", boolv("arrows")});
    if (has("mode")) {
        if (!kModes.count(val("mode"))) fail(l, "unknown mode");
        f.push_back({"mode", "UiCtrlMode::" + kModes.at(val("mode"))});
    }
    if (!c.items.empty()) {
        f.push_back({"items", itemsName});
        f.push_back({"itemCount", num(int(c.items.size()))});
    }
    if (has("on")) {
        f.push_back({"onText", cstr(val("on"))});
        addKey(p.constant, c.constant + ".on", val("on"));
    }
    if (has("off")) {
        f.push_back({"offText", cstr(val("off"))});
        addKey(p.constant, c.constant + ".off", val("off"));
    }
    if (has("onvalue")) f.push_back({"onValue", num(toNumber(l, val("onvalue")))});
    if (has("offvalue")) f.push_back({"offValue", num(toNumber(l, val("offvalue")))});
    if (has("toggle")) f.push_back({"toggle", "true"});
    color("labelcolor", "labelColor");
    color("textcolor", "textColor");
    color("back", "backColor");
    color("oncolor", "onColor");
    color("offcolor", "offColor");
    color("fill", "fillColor");
    color("framecolor", "frameColor");
    if (has("font")) f.push_back({"font", cstr(val("font"))});
    if (has("textsize")) f.push_back({"textSize", num(toInt(l, val("textsize")))});
    if (has("bold")) f.push_back({"bold", "true"});
    if (has("labelsize")) f.push_back({"labelSize", num(toInt(l, val("labelsize")))});
    if (has("labelbold")) f.push_back({"labelBold", "true"});
    if (has("hidden")) f.push_back({"visible", "false"});
    if (has("dimmed")) f.push_back({"dimmed", "true"});
    if (has("cb")) {
        std::string cb = val("cb");
        if (cb.rfind("-", 0) == 0) {
            f.push_back({"callbackName", cstr(cb.substr(1))});
        } else {
            f.push_back({"callback", cb});
            f.push_back({"callbackName", cstr(cb)});
        }
    }
    if (has("tip")) {
        f.push_back({"tooltip", cstr(val("tip"))});
        addKey(p.constant, c.constant + ".tip", val("tip"));
    }
    bool needsPicture = c.kind == "picture" || c.kind == "picbutton";
    if (has("pic") || (needsPicture && p.constant == "IMAGES" && c.kind == "picture")) {
        std::string pic = has("pic") ? val("pic") : c.name;
        const Picture *pp = findPicture(pic);
        if (!pp) fail(l, "no such picture: " + pic);
        f.push_back({"pictureId", num(pp->id)});
    } else if (needsPicture) {
        fail(l, "a picture or picture button needs pic=NAME");
    }
    if (has("deco")) {
        if (!kDeco.count(val("deco"))) fail(l, "unknown decoration style");
        f.push_back({"decoStyle", "UiDecoStyle::" + kDeco.at(val("deco"))});
    }
    if (has("readout")) f.push_back({"showReadout", boolv("readout")});
    if (has("horizontal")) f.push_back({"vertical", "false"});
    if (!c.columns.empty()) {
        f.push_back({"columns", colsName});
        f.push_back({"columnCount", num(int(c.columns.size()))});
    }
    if (has("rows")) f.push_back({"rowCount", num(toInt(l, val("rows")))});
    if (has("rowlabels")) f.push_back({"rowLabelsVisible", boolv("rowlabels")});
    if (has("collabels")) f.push_back({"columnLabelsVisible", boolv("collabels")});
    if (!c.treeColumns.empty()) {
        f.push_back({"treeColumns", treeName});
        f.push_back({"treeColumnCount", num(int(c.treeColumns.size()))});
    }
    if (has("marks")) f.push_back({"showMarks", "true"});
    if (!c.pages.empty()) {
        f.push_back({"pages", pagesName});
        f.push_back({"pageCount", num(int(c.pages.size()))});
    }
    if (has("tabpos")) {
        if (!kTabPos.count(val("tabpos"))) fail(l, "unknown tab position");
        f.push_back({"tabPosition", "UiTabPosition::" + kTabPos.at(val("tabpos"))});
    }
    if (has("wrap")) f.push_back({"wrap", boolv("wrap")});
    if (has("interval")) f.push_back({"interval", num(toNumber(l, val("interval")))});
    if (has("disabled")) f.push_back({"enabled", "false"});
    // texts of items, columns and pages
    for (size_t i = 0; i < c.items.size(); ++i)
        addKey(p.constant, c.constant + ".item." + std::to_string(i), c.items[i].label);
    for (size_t i = 0; i < c.columns.size(); ++i)
        addKey(p.constant, c.constant + ".column." + std::to_string(i + 1), c.columns[i].title);
    for (size_t i = 0; i < c.treeColumns.size(); ++i)
        addKey(p.constant, c.constant + ".column." + std::to_string(i), c.treeColumns[i].title);
    for (size_t i = 0; i < c.pages.size(); ++i)
        addKey(p.constant, c.constant + ".page." + std::to_string(i), c.pages[i].label);
    return join(f);
}

std::string genTables() {
    std::ostringstream o;
    o << "// Generated by uigen from the user-interface description. Do not edit.\n"
         "#include <QFont>\n#include <QPainter>\n#include <QPen>\n#include <QPointF>\n#include <QRectF>\n"
         "#include <QString>\n\n#include \"platform/ui/resource.h\"\n#include \"ui/callbacks.h\"\n"
         "#include \"ui/resource_tables.h\"\n\nnamespace {\n\n";
    // pictures
    for (auto &p : g_pictures) {
        o << "void draw_" << p.name << "(QPainter &p, int width, int height) {\n"
          << "    p.save();\n    p.setRenderHint(QPainter::Antialiasing, true);\n"
          << "    p.setRenderHint(QPainter::TextAntialiasing, true);\n"
          << "    p.setPen(QPen(QColor(32, 32, 32), 1));\n    p.setBrush(Qt::NoBrush);\n"
          << "    p.scale(width / " << num(p.width) << ".0, height / " << num(p.height) << ".0);\n"
          << drawCode(p) << "    p.restore();\n}\n\n";
    }
    o << "const UiPictureDesc kPictures[] = {\n";
    std::vector<const Picture *> pics;
    for (auto &p : g_pictures) pics.push_back(&p);
    std::sort(pics.begin(), pics.end(), [](auto a, auto b) { return a->id < b->id; });
    for (auto p : pics)
        o << "    {.id = " << p->id << ", .constant = " << cstr(p->constant) << ", .width = " << p->width
          << ", .height = " << p->height << ", .draw = draw_" << p->name << "},\n";
    o << "};\n\n";
    // panels
    for (auto &p : g_panels) {
        if (p.ctrls.empty()) continue;
        for (auto &c : p.ctrls) {
            std::string base = "k_" + c.constant;
            if (!c.items.empty()) {
                o << "const UiRingItemDesc " << base << "_items[] = {\n";
                for (auto &it : c.items) {
                    o << "    {.label = " << cstr(it.label);
                    if (it.isString) o << ", .svalue = " << cstr(it.svalue);
                    else o << ", .value = " << num(it.value);
                    o << "},\n";
                }
                o << "};\n";
            }
            if (!c.columns.empty()) {
                o << "const UiTableColumnDesc " << base << "_columns[] = {\n";
                for (auto &col : c.columns) o << "    " << join(col.fields) << ",\n";
                o << "};\n";
            }
            if (!c.treeColumns.empty()) {
                o << "const UiTreeColumnDesc " << base << "_tree[] = {\n";
                for (auto &tc : c.treeColumns)
                    o << "    {.title = " << cstr(tc.title) << ", .width = " << tc.width << "},\n";
                o << "};\n";
            }
            if (!c.pages.empty()) {
                o << "const UiTabPageDesc " << base << "_pages[] = {\n";
                for (auto &pg : c.pages) {
                    int pid = 0, pic = 0;
                    if (!pg.panel.empty()) {
                        for (auto &q : g_panels)
                            if (q.constant == pg.panel) pid = q.id;
                        if (!pid) fail(c.line, "no such panel: " + pg.panel);
                    }
                    if (!pg.picture.empty()) {
                        auto pp = findPicture(pg.picture);
                        if (!pp) fail(c.line, "no such picture: " + pg.picture);
                        pic = pp->id;
                    }
                    o << "    {.label = " << cstr(pg.label) << ", .panelId = " << pid << ", .pictureId = " << pic
                      << "},\n";
                }
                o << "};\n";
            }
        }
        o << "const UiCtrlDesc k_" << p.constant << "_ctrls[] = {\n";
        for (auto &c : p.ctrls) {
            std::string base = "k_" + c.constant;
            o << "    " << ctrlInit(p, c, base + "_items", base + "_columns", base + "_tree", base + "_pages") << ",\n";
        }
        o << "};\n\n";
    }
    o << "const UiPanelDesc kPanels[] = {\n";
    for (auto &p : g_panels) {
        auto &a = p.attrs;
        const Line &l = p.line;
        std::vector<Field> f;
        f.push_back({"id", num(p.id)});
        f.push_back({"constant", cstr(p.constant)});
        f.push_back({"title", cstr(p.title)});
        addKey(p.constant, p.constant + ".title", p.title);
        f.push_back({"height", num(p.height)});
        f.push_back({"width", num(p.width)});
        if (a.count("at")) {
            auto [t, le] = toPair(l, a["at"].value, ',');
            f.push_back({"top", num(t)});
            f.push_back({"left", num(le)});
        }
        if (a.count("cb")) {
            f.push_back({"callback", a["cb"].value});
            f.push_back({"callbackName", cstr(a["cb"].value)});
        }
        if (!p.ctrls.empty()) {
            f.push_back({"controls", "k_" + p.constant + "_ctrls"});
            f.push_back({"controlCount", num(int(p.ctrls.size()))});
        }
        if (a.count("notitle")) f.push_back({"titleBarVisible", "false"});
        if (a.count("back")) f.push_back({"backColor", num(toColor(l, a["back"].value))});
        if (a.count("frame")) {
            if (!kFrames.count(a["frame"].value)) fail(l, "unknown frame style");
            f.push_back({"frameStyle", "UiFrameStyle::" + kFrames.at(a["frame"].value)});
        }
        if (a.count("thickness")) f.push_back({"frameThickness", num(toInt(l, a["thickness"].value))});
        if (a.count("fixed")) f.push_back({"sizable", "false"});
        if (a.count("nomove")) f.push_back({"movable", "false"});
        if (a.count("nomax")) f.push_back({"canMaximize", "false"});
        if (a.count("nomin")) f.push_back({"canMinimize", "false"});
        if (a.count("noclose")) f.push_back({"closeBox", "false"});
        if (a.count("scroll")) f.push_back({"scrollBars", "true"});
        if (a.count("menubar")) {
            int id = 0;
            for (auto &b : g_bars)
                if (b.constant == a["menubar"].value) id = b.id;
            if (!id) fail(l, "no such menu bar: " + a["menubar"].value);
            f.push_back({"menuBarId", num(id)});
        }
        o << "    " << join(f) << ",\n";
    }
    o << "};\n\n";
    // menu bars
    for (auto &b : g_bars) {
        o << "const UiMenuItemDesc k_" << b.constant << "_items[] = {\n";
        for (auto &e : b.entries) {
            std::vector<Field> f;
            f.push_back({"id", num(e.id)});
            f.push_back({"constant", cstr(e.constant)});
            if (!e.name.empty()) f.push_back({"name", cstr(e.name)});
            if (e.kind == "menu" || e.kind == "item") addKey("", e.constant, e.name);
            if (e.parent) f.push_back({"parent", num(e.parent)});
            std::string k = e.kind == "menu"      ? "Menu"
                            : e.kind == "submenu" ? "Submenu"
                            : e.kind == "item"    ? "Item"
                                                  : "Separator";
            f.push_back({"kind", "UiMenuKind::" + k});
            if (e.checked) f.push_back({"checked", "true"});
            if (e.dimmed) f.push_back({"dimmed", "true"});
            if (!e.cb.empty()) {
                if (e.bound) f.push_back({"callback", e.cb});
                f.push_back({"callbackName", cstr(e.cb)});
            }
            if (!e.shortcut.empty()) f.push_back({"shortcut", cstr(e.shortcut)});
            o << "    " << join(f) << ",\n";
        }
        o << "};\n";
    }
    o << "\nconst UiMenuBarDesc kMenuBars[] = {\n";
    for (auto &b : g_bars)
        o << "    {.id = " << b.id << ", .constant = " << cstr(b.constant) << ", .items = k_" << b.constant
          << "_items, .itemCount = " << b.entries.size() << "},\n";
    o << "};\n\n";
    o << "const UiResource kResource = {.panels = kPanels, .panelCount = " << g_panels.size()
      << ", .menuBars = kMenuBars, .menuBarCount = " << g_bars.size()
      << ", .pictures = kPictures, .pictureCount = " << g_pictures.size() << "};\n\n}  // namespace\n\n"
      << "const UiResource &ZarvikResource() { return kResource; }\n";
    return o.str();
}

std::string genHeader() {
    std::ostringstream o;
    o << "#pragma once\n// Generated by uigen from the user-interface description (ui/desc). Do not edit: change the\n"
         "// description and build; the build refreshes this file.\n\n"
         "// Panels\n";
    for (auto &p : g_panels) o << "inline constexpr int " << p.constant << " = " << p.id << ";\n";
    for (auto &p : g_panels) {
        if (p.ctrls.empty()) continue;
        o << "\n// Panel " << p.constant << "\n";
        for (auto &c : p.ctrls) o << "inline constexpr int " << c.constant << " = " << c.id << ";\n";
    }
    o << "\n// Menu bars\n";
    for (auto &b : g_bars) o << "inline constexpr int " << b.constant << " = " << b.id << ";\n";
    for (auto &b : g_bars) {
        o << "\n// Menu bar " << b.constant << "\n";
        for (auto &e : b.entries) o << "inline constexpr int " << e.constant << " = " << e.id << ";\n";
    }
    o << "\n// Pictures that are not shown on panel IMAGES\n";
    for (auto &p : g_pictures)
        if (p.constant.rfind("PICTURE_", 0) == 0) o << "inline constexpr int " << p.constant << " = " << p.id << ";\n";
    return o.str();
}

std::string genCallbacks() {
    std::ostringstream o;
    o << "#pragma once\n// Generated by uigen from the user-interface description (ui/desc). Do not edit: change the\n"
         "// description and build; the build refreshes this file.\n//\n"
         "// Every callback that the resource binds by name. Each is defined once: in the file of the\n"
         "// code that handles it, or, until that code exists, as a marked stand-in (framework/placeholder.h)\n"
         "// in the folder of that code.\n\n"
         "#include \"platform/ui/ui.h\"\n\n";
    for (auto &[name, shape] : g_callbacks) {
        if (shape == "ctrl")
            o << "int " << name
              << "(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);\n";
    }
    o << "\n";
    for (auto &[name, shape] : g_callbacks) {
        if (shape == "menu") o << "void " << name << "(int menuBar, int menuItem, void *callbackData, int panel);\n";
    }
    return o.str();
}

std::string genKeys() {
    std::ostringstream o;
    o << "// Generated by uigen: every translatable text of the resource, with its key in the language file.\n"
         "#include \"ui/resource_tables.h\"\n\nnamespace {\nconst UiTextKey kKeys[] = {\n";
    for (auto &k : g_keys) o << "    {" << cstr(k.key) << ", " << cstr(k.text) << "},\n";
    o << "};\n}  // namespace\n\nconst UiTextKey *ZarvikTextKeys(int *count) {\n    *count = " << g_keys.size()
      << ";\n    return kKeys;\n}\n";
    return o.str();
}

std::string readAll(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeIfChanged(const fs::path &p, const std::string &s) {
    if (fs::exists(p) && readAll(p) == s) return;
    std::ofstream out(p, std::ios::binary);
    out << s;
    if (!out) {
        std::cerr << p << ": cannot write\n";
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char **argv) {
    std::string panels, menus, pictures, out, sourceHeaders;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--panels") panels = argv[i + 1];
        else if (a == "--menus") menus = argv[i + 1];
        else if (a == "--pictures") pictures = argv[i + 1];
        else if (a == "--out") out = argv[i + 1];
        else if (a == "--source-headers") sourceHeaders = argv[i + 1];
        else {
            std::cerr << "uigen: unknown option " << a << "\n";
            return 2;
        }
    }
    if (panels.empty() || menus.empty() || pictures.empty() || out.empty()) {
        std::cerr << "usage: uigen --panels F --menus F --pictures F --out DIR [--source-headers DIR]\n";
        return 2;
    }
    parsePictures(pictures);
    parsePanels(panels);
    parseMenus(menus);
    number();
    std::string tables = genTables();  // also collects the keys
    std::string header = genHeader(), callbacks = genCallbacks(), keys = genKeys();
    fs::create_directories(fs::path(out) / "ui");
    writeIfChanged(fs::path(out) / "ui" / "gp.h", header);
    writeIfChanged(fs::path(out) / "ui" / "callbacks.h", callbacks);
    writeIfChanged(fs::path(out) / "resource_tables.cpp", tables);
    writeIfChanged(fs::path(out) / "resource_keys.cpp", keys);
    std::string keyList;
    for (auto &k : g_keys) keyList += k.key + "\n";
    writeIfChanged(fs::path(out) / "resource_keys.txt", keyList);
    if (!sourceHeaders.empty()) {
        bool stale = false;
        for (auto [name, text] :
             {std::pair<const char *, std::string *>{"gp.h", &header}, {"callbacks.h", &callbacks}}) {
            fs::path p = fs::path(sourceHeaders) / name;
            if (fs::exists(p) && readAll(p) == *text) continue;
            writeIfChanged(p, *text);
            std::cerr << "uigen: " << p.string() << " did not match the description and has been rewritten; "
                      << "build again (and commit it)\n";
            stale = true;
        }
        if (stale) return 1;
    }
    return 0;
}
