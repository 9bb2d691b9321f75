// The layout of every panel, in Russian and in English: texts fit their controls, labels stay
// inside the panel, controls lie inside it and do not cover each other or each other's labels.
//
// Texts are measured in the layer's default font (DejaVu Sans, 12 pixels; a control's own size
// in points and boldness when it sets them). Labels sit as the layer puts them: above the control,
// starting at its left edge and ending 2 pixels above it; to the left, ending 4 pixels before it,
// centred on its height; to the right likewise. A ring leaves 24 pixels for its arrow. Buttons show their caption on
// their face.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRect>
#include <string>
#include <vector>

#include "tests/ui/resource/language_file.h"
#include "ui/resource_tables.h"

namespace {

QGuiApplication &app() {
    static int argc = 1;
    static char name[] = "layout_test";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *a = new QGuiApplication(argc, argv);
    return *a;
}

QFont fontOf(const UiCtrlDesc &c, bool forLabel) {
    QFont f(QString::fromUtf8(c.font && !forLabel ? c.font : "DejaVu Sans"));
    int size = forLabel ? c.labelSize : c.textSize;
    if (size > 0) f.setPointSize(size);
    else f.setPixelSize(12);
    f.setBold(forLabel ? c.labelBold : c.bold);
    return f;
}

int textWidth(const QFont &f, const std::string &s) {
    return QFontMetrics(f).horizontalAdvance(QString::fromUtf8(s.c_str()));
}

bool isButton(UiKind k) { return k == UiKind::CommandButton || k == UiKind::ToggleButton; }

// The panels whose controls the code places itself at every resize, and the pop-ups that the
// panel never localizes.
bool laidOutByCode(const std::string &panel) { return panel == "GP"; }
bool neverLocalized(const std::string &panel) { return panel == "PMSRP" || panel == "FRM1"; }

struct Texts {
    std::map<std::string, std::string> english;
    bool useEnglish = false;
    std::string operator()(const std::string &key, const char *stored) const {
        if (useEnglish) {
            auto it = english.find(key);
            if (it != english.end()) return it->second;
        }
        return stored ? stored : "";
    }
};

struct Box {
    QRect r;
    std::string what;
};

void checkPanel(const UiPanelDesc &p, const Texts &text, std::vector<std::string> *problems) {
    const std::string pc = p.constant;
    Texts t = text;
    if (neverLocalized(pc)) t.useEnglish = false;
    QRect client(0, 0, p.width, p.height);
    std::vector<Box> ctrls, labels;
    auto problem = [&](const std::string &s) { problems->push_back(pc + ": " + s); };
    for (int i = 0; i < p.controlCount; ++i) {
        const UiCtrlDesc &c = p.controls[i];
        const std::string cc = c.constant;
        if (c.kind == UiKind::Timer) continue;
        QRect r(c.left, c.top, c.width, c.height);
        if (c.width <= 0 || c.height <= 0) {
            problem(cc + " has no size");
            continue;
        }
        // hidden controls (shown by the code in some modes) must fit their texts too; where they
        // sit is checked for the controls shown at load
        if (c.visible && !client.contains(r)) problem(cc + " lies outside the panel");
        if (c.visible && c.kind != UiKind::Decoration) ctrls.push_back({r, cc});
        QFont face = fontOf(c, false);
        QFontMetrics fm(face);
        // captions and texts on the control itself
        if (isButton(c.kind)) {
            for (auto [suffix, stored] :
                 {std::pair<const char *, const char *>{".label", c.label}, {".on", c.onText}, {".off", c.offText}}) {
                std::string s = t(cc + suffix, stored);
                if (textWidth(face, s) + 6 > c.width) problem(cc + " caption \"" + s + "\" does not fit");
            }
            if (fm.height() > c.height) problem(cc + " is lower than its text");
        }
        if (c.kind == UiKind::TextMessage) {
            std::string s = t(cc + ".text", c.defaultText);
            if (textWidth(face, s) > c.width) problem(cc + " text \"" + s + "\" does not fit");
            if (fm.height() > c.height) problem(cc + " is lower than its text");
        }
        if (c.kind == UiKind::Ring || c.kind == UiKind::RingSlide) {
            for (int k = 0; k < c.itemCount; ++k) {
                std::string s = t(cc + ".item." + std::to_string(k), c.items[k].label);
                if (textWidth(face, s) + 24 > c.width) problem(cc + " item \"" + s + "\" does not fit");
            }
        }
        if (c.kind == UiKind::Numeric || c.kind == UiKind::String || c.kind == UiKind::Ring) {
            if (fm.height() + 2 > c.height) problem(cc + " is lower than its text");
        }
        if (c.kind == UiKind::Table) {
            for (int k = 0; k < c.columnCount; ++k) {
                std::string s = t(cc + ".column." + std::to_string(k + 1), c.columns[k].title);
                if (textWidth(face, s) + 8 > c.columns[k].width) problem(cc + " column \"" + s + "\" does not fit");
            }
        }
        // the separate label
        std::string label = t(cc + ".label", c.label);
        if (c.visible && !isButton(c.kind) && c.kind != UiKind::TextMessage && !label.empty() &&
            c.labelPos != UiLabelPos::None) {
            QFont lf = fontOf(c, true);
            int w = textWidth(lf, label), h = QFontMetrics(lf).height();
            QRect lr;
            switch (c.labelPos) {
            case UiLabelPos::Left: lr = QRect(c.left - 4 - w, c.top + (c.height - h) / 2, w, h); break;
            case UiLabelPos::Right: lr = QRect(c.left + c.width + 4, c.top + (c.height - h) / 2, w, h); break;
            default: lr = QRect(c.left, c.top - 2 - h, w, h); break;
            }
            if (!client.contains(lr)) problem(cc + " label \"" + label + "\" leaves the panel");
            labels.push_back({lr, cc + " label"});
        }
    }
    if (laidOutByCode(pc)) return;
    for (size_t i = 0; i < ctrls.size(); ++i) {
        for (size_t j = i + 1; j < ctrls.size(); ++j)
            if (ctrls[i].r.intersects(ctrls[j].r)) problem(ctrls[i].what + " overlaps " + ctrls[j].what);
        for (const Box &l : labels)
            if (l.r.intersects(ctrls[i].r)) problem(l.what + " overlaps " + ctrls[i].what);
    }
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j)
            if (labels[i].r.intersects(labels[j].r)) problem(labels[i].what + " overlaps " + labels[j].what);
}

void checkAll(bool english) {
    app();
    Texts t;
    t.useEnglish = english;
    if (english) {
        std::string bad;
        ASSERT_TRUE(readLanguageFile("zarvik.lwl", &t.english, &bad));
    }
    std::vector<std::string> problems;
    const UiResource &r = ZarvikResource();
    for (int i = 0; i < r.panelCount; ++i) checkPanel(r.panels[i], t, &problems);
    std::string all;
    for (auto &p : problems) all += p + "\n";
    EXPECT_EQ(problems.size(), 0u) << all;
}

TEST(PanelLayout, NothingClippedOrCoveredInRussian) { checkAll(false); }
TEST(PanelLayout, NothingClippedOrCoveredInEnglish) { checkAll(true); }

}  // namespace
