// Placeholder entry calls while the user-interface layer is not built.
#include "instrument/entry.h"

int32_t EntryInit(uint32_t, uint16_t, uint16_t, uint16_t, void **data) {
    if (!data) return -1;
    *data = nullptr;
    return -1;
}
int32_t EntryDisplay(void *vg) { return vg ? 0 : -1; }
int32_t EntryHide(void *vg) { return vg ? 0 : -1; }
int32_t EntryClose(void **vg) { return (vg && *vg) ? 0 : -1; }
