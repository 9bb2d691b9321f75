// The entry calls of the shared library. Each forwards to the panel's own implementation.
#include "instrument/entry.h"
#include "instrument/zarvik.h"

extern "C" {

ZARVIK_EXPORT int32_t zarvik_init(uint32_t nmvi, uint16_t m_num, uint16_t IDquery, uint16_t doReset, void **data) {
    return EntryInit(nmvi, m_num, IDquery, doReset, data);
}

ZARVIK_EXPORT int32_t zarvik_display(void *vg) { return EntryDisplay(vg); }

ZARVIK_EXPORT int32_t zarvik_hide(void *vg) { return EntryHide(vg); }

ZARVIK_EXPORT int32_t zarvik_close(void **vg) { return EntryClose(vg); }
}
