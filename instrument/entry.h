#pragma once
// The panel's implementations of the four entry calls (the exported names forward here, so
// that tests can call them from the static core).

#include <stdint.h>

int32_t EntryInit(uint32_t nmvi, uint16_t m_num, uint16_t IDquery, uint16_t doReset, void **data);
int32_t EntryDisplay(void *vg);
int32_t EntryHide(void *vg);
int32_t EntryClose(void **vg);
