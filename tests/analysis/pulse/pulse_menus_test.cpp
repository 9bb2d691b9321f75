// Pictures, values and dimming of the pulse pane's pull-down menu choices.
#include <gtest/gtest.h>

#include "analysis/pulse_menus.h"
#include "ui/gp.h"

namespace {

TEST(PulseMenus, PicturesOfTheChoices) {
    struct Case {
        int bar, item, picture;
    };
    for (const Case &c :
         {Case{MIMP, 3, IMAGES_PLU}, Case{MIMP, 4, IMAGES_MIN}, Case{MIMP, 5, IMAGES_ALL}, Case{MIMP, 6, 0},
          Case{MMT, 3, IMAGES_FSIN}, Case{MMT, 4, IMAGES_FSQV}, Case{MMT, 5, IMAGES_FTRG}, Case{MMT, 6, IMAGES_FORM},
          Case{MMT, 7, 0}, Case{MCR, 3, IMAGES_NO}, Case{MCR, 4, IMAGES_POINT}, Case{MCR, 5, IMAGES_PIK},
          Case{MXX, 3, IMAGES_D0}, Case{MXX, 6, IMAGES_D0}, Case{MXX, 7, 0}, Case{MXX, 2, 0}, Case{MIMP, 2, 0},
          Case{MCRS, 3, 0}}) {
        SCOPED_TRACE(testing::Message() << c.bar << " " << c.item);
        EXPECT_EQ(PulseMenuPicture(c.bar, c.item), c.picture);
    }
    EXPECT_EQ(MenuChoiceValue(MIMP_MENU_3), 2);
    EXPECT_EQ(MenuChoiceItem(0), MIMP_MENU_1);
}

// A label beginning with 2 selects cursor index 1; the other labels tried, the empty one included,
// select index 0.
TEST(PulseMenus, CursorSelectorAndDimming) {
    EXPECT_EQ(CursorOfSelectorLabel("2"), 1);
    EXPECT_EQ(CursorOfSelectorLabel("2 курсор"), 1);
    EXPECT_EQ(CursorOfSelectorLabel("1"), 0);
    EXPECT_EQ(CursorOfSelectorLabel(""), 0);
    struct Case {
        int view;
        bool follows;
        CursorMenuDimming d;
    };
    // The flags are in the order free, points, peaks, setPeaks, and true means dimmed. A following
    // cursor has free dimmed, a free one has points dimmed. View 1 also dims setPeaks in both
    // states, and peaks for a free cursor.
    for (const Case &c : {Case{0, true, {true, false, false, false}}, Case{0, false, {false, true, false, false}},
                          Case{1, true, {true, false, false, true}}, Case{1, false, {false, true, true, true}}}) {
        SCOPED_TRACE(testing::Message() << c.view << c.follows);
        const CursorMenuDimming d = CursorMenuDimmed(c.view, c.follows);
        EXPECT_EQ(d.free, c.d.free);
        EXPECT_EQ(d.points, c.d.points);
        EXPECT_EQ(d.peaks, c.d.peaks);
        EXPECT_EQ(d.setPeaks, c.d.setPeaks);
    }
}

}  // namespace
