#pragma once
// The four entry calls of the front panel, as a host program sees them. Every call returns a
// signed 32-bit status.
//
// A handle is valid from a zarvik_init that returned 0 until the session's teardown: until the
// zarvik_display that ran the event loop has returned, or until zarvik_close has torn down a
// session whose panel was never shown. zarvik_close leaves the host's variable as it was, so
// after the teardown that variable dangles and must not be passed again. A null, stale or foreign
// handle gets -1 from display, hide and close; it is recognised without being read.

#include <stdint.h>

#if defined(__GNUC__)
#define ZARVIK_EXPORT __attribute__((visibility("default")))
#else
#define ZARVIK_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Ends the session; *vg is the host's handle variable. -1 when vg or *vg is null or *vg names no
// live session; else 0: with the panel up it asks the running zarvik_display to close (that call
// tears the session down when its loop has ended), otherwise the teardown runs at once.
ZARVIK_EXPORT int32_t zarvik_close(void **vg);

// Builds the panel and runs its event loop on the calling thread until the panel is closed; then
// tears the session down and returns 0. While the panel is already up it only shows the main
// window again and returns 0 at once. -1 for a null or not-live handle.
ZARVIK_EXPORT int32_t zarvik_display(void *vg);

// Hides the main window and the about panel while the panel is up; 0 (also when it is not up),
// -1 for a null or not-live handle.
ZARVIK_EXPORT int32_t zarvik_hide(void *vg);

// Opens a session on the module at position m_num of the carrier reached through the VISA
// session nmvi; IDquery and doReset go to the module driver. On entry *data holds a panel handle
// of the host (or 0), which is shown again at the teardown; on return it holds the new handle,
// or a null pointer. Results:
//   -1          data is null (nothing else happens);
//   negative    the status of the first failing step: the carrier's slot query, the VISA
//               resource-name query (0xBFFF009E when the VISA library cannot be loaded), the
//               module driver's open or connect (the new driver session is closed again);
//   0 or above  the slot query's own status with *data null, when the position is empty or holds
//               another module than type 45 (no message);
//   4           the session record could not be allocated: a box "Не возможно занять память"
//               was shown, the driver session closed, *data is null;
//   0           success, *data holds the handle.
// Warnings (positive statuses) of those steps do not stop the opening.
ZARVIK_EXPORT int32_t zarvik_init(uint32_t nmvi, uint16_t m_num, uint16_t IDquery, uint16_t doReset, void **data);

#ifdef __cplusplus
}
#endif
