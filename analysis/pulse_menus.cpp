#include "analysis/pulse_menus.h"

#include "ui/gp.h"
#include "views/view_record.h"

// The result is 0 for a menu not handled here and for a choice outside its table.
int PulseMenuPicture(int menuBarResource, int item) {
    const int choice = MenuChoiceValue(item);
    if (menuBarResource == MIMP) {
        static const int pictures[3] = {IMAGES_PLU, IMAGES_MIN, IMAGES_ALL};
        return choice >= 0 && choice < 3 ? pictures[choice] : 0;
    }
    if (menuBarResource == MMT) {
        static const int pictures[4] = {IMAGES_FSIN, IMAGES_FSQV, IMAGES_FTRG, IMAGES_FORM};
        return choice >= 0 && choice < 4 ? pictures[choice] : 0;
    }
    if (menuBarResource == MCR) {
        static const int pictures[3] = {IMAGES_NO, IMAGES_POINT, IMAGES_PIK};
        return choice >= 0 && choice < 3 ? pictures[choice] : 0;
    }
    if (menuBarResource == MXX) return choice >= 0 && choice < 4 ? IMAGES_D0 : 0;  // the tip names the choice
    return 0;
}

// Only the first character counts; an empty label gives 0.
int CursorOfSelectorLabel(const std::string &label) { return !label.empty() && label[0] == '2' ? 1 : 0; }

CursorMenuDimming CursorMenuDimmed(int view, bool followsSlot) {
    CursorMenuDimming d{};
    d.free = followsSlot;
    d.points = !followsSlot;
    d.setPeaks = view == kViewSpectrum;
    d.peaks = d.setPeaks && !followsSlot;
    return d;
}
