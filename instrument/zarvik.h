#pragma once
// The four entry calls of the front panel, as a host program sees them.

#include <stdint.h>

#if defined(__GNUC__)
#define ZARVIK_EXPORT __attribute__((visibility("default")))
#else
#define ZARVIK_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opens a session on the module at position m_num of the carrier reached through the VISA
// session nmvi. *data holds a panel handle of the host (or 0) on entry and the new handle,
// or a null pointer, on return.
ZARVIK_EXPORT int32_t zarvik_init(uint32_t nmvi, uint16_t m_num, uint16_t IDquery, uint16_t doReset, void **data);
// Builds the panel and runs its event loop until the panel is closed (shows it again when up).
ZARVIK_EXPORT int32_t zarvik_display(void *vg);
// Hides the panel while it is up.
ZARVIK_EXPORT int32_t zarvik_hide(void *vg);
// Ends the session; *vg is the host's handle variable.
ZARVIK_EXPORT int32_t zarvik_close(void **vg);

#ifdef __cplusplus
}
#endif
