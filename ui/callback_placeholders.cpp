// Callbacks that the resource names but whose handlers are not written yet: each does nothing.
// When a handler lands, delete its line here and define the function (with the declaration of
// ui/callbacks.h) in the handler's own file; a name defined twice, or not at all, fails the link.
#include "ui/callbacks.h"

// clang-format off
int ARMCallback(int, int, int, void *, int, int) { return 0; }
// Control and panel callbacks have this shape: uigen records a name bound with cb= in the panel
// file as "ctrl" and declares it in callbacks.h as an int function of six parameters. The
// generated tables take its address (.callback = ARMXCallback), so a definition must exist at link
// time even if the event never fires.
int ARMXCallback(int, int, int, void *, int, int) { return 0; }
int AutoCallback(int, int, int, void *, int, int) { return 0; }
int AutoTrigCallback(int, int, int, void *, int, int) { return 0; }
int CGnrCallback(int, int, int, void *, int, int) { return 0; }
int CHCallback(int, int, int, void *, int, int) { return 0; }
int ClbrG1Callback(int, int, int, void *, int, int) { return 0; }
int ClbrG2Callback(int, int, int, void *, int, int) { return 0; }
int ClearCallback(int, int, int, void *, int, int) { return 0; }
// Weak, unlike the plain definitions around it: an ordinary definition of the same name in another
// object file replaces this one at link time without a duplicate-symbol error, and this line can
// stay. With no other definition, the link uses this one.
__attribute__((weak)) int CloseGPanel(int, int, int, void *, int, int) { return 0; }
// Weak for the same effect as CloseGPanel. The parameter list of the replacement must match
// exactly, because C++ treats a different list as a separate overload and this empty body would
// stay bound.
__attribute__((weak)) int CloseMainPanel(int, int, int, void *, int, int) { return 0; }
// An ordinary definition again, so a second ClosePanel elsewhere stops the link until this line is
// deleted.
int ClosePanel(int, int, int, void *, int, int) { return 0; }
int CloseQPanel(int, int, int, void *, int, int) { return 0; }
int CursorXCallback(int, int, int, void *, int, int) { return 0; }
int ExitCallback(int, int, int, void *, int, int) { return 0; }
int FRMCallback(int, int, int, void *, int, int) { return 0; }
int GO2Callback(int, int, int, void *, int, int) { return 0; }
int GUCallback(int, int, int, void *, int, int) { return 0; }
int GUK2Callback(int, int, int, void *, int, int) { return 0; }
int GUopmCallback(int, int, int, void *, int, int) { return 0; }
int IGnrCallback(int, int, int, void *, int, int) { return 0; }
int KGCallback(int, int, int, void *, int, int) { return 0; }
int LevelCallback(int, int, int, void *, int, int) { return 0; }
int MCbrCallback(int, int, int, void *, int, int) { return 0; }
int MGnrCallback(int, int, int, void *, int, int) { return 0; }
int MSRPCallback(int, int, int, void *, int, int) { return 0; }
int MSRTableCallback(int, int, int, void *, int, int) { return 0; }
int MoveLRCallback(int, int, int, void *, int, int) { return 0; }
int MoveScrolCallback(int, int, int, void *, int, int) { return 0; }
int OffsetCallback(int, int, int, void *, int, int) { return 0; }
int PADDCallback(int, int, int, void *, int, int) { return 0; }
int PMSRRCallback(int, int, int, void *, int, int) { return 0; }
int PMSRUCallback(int, int, int, void *, int, int) { return 0; }
int PrintCallback(int, int, int, void *, int, int) { return 0; }
int RejimCallback(int, int, int, void *, int, int) { return 0; }
int RstGnrCallback(int, int, int, void *, int, int) { return 0; }
int ScrolCallback(int, int, int, void *, int, int) { return 0; }
int TimeCallback(int, int, int, void *, int, int) { return 0; }
// Lower-case names follow the upper-case ones because the list is in byte order, the order in
// which uigen's std::map writes the declarations; keeping it makes the two lists easy to compare.
int bp_ClosePanelCallback(int, int, int, void *, int, int) { return 0; }
int cbACPCallback(int, int, int, void *, int, int) { return 0; }
int cbFNCCallback(int, int, int, void *, int, int) { return 0; }
int cbLCallback(int, int, int, void *, int, int) { return 0; }
int crNameCallback(int, int, int, void *, int, int) { return 0; }
int gnrOpenCallback(int, int, int, void *, int, int) { return 0; }
int gnrSaveCallback(int, int, int, void *, int, int) { return 0; }
int gpGraphCallback(int, int, int, void *, int, int) { return 0; }
int sgDrvrCallback(int, int, int, void *, int, int) { return 0; }
// From here on the menu shape applies: void, with menu bar, menu item, callback data and panel. A
// name can have one shape only; uigen stops with an error if a control and a menu item both bind
// it.
void MCFGCallback(int, int, void *, int) {}
void MCRSCallback(int, int, void *, int) {}
void MFNCCallback(int, int, void *, int) {}
void MFNCTRCallback(int, int, void *, int) {}
// The pulse pane defines this one; the placeholder serves builds without that pane.
__attribute__((weak)) void MIMPCallback(int, int, void *, int) {}
// A name written with a leading minus in the description, as in cb=-Name, is stored only as text
// in callbackName. It gets no declaration and needs no line here.
void MInstrCallback(int, int, void *, int) {}
void MRNGCallback(int, int, void *, int) {}
void MSRCCallback(int, int, void *, int) {}
void MSRCGCallback(int, int, void *, int) {}
void MSRCMCallback(int, int, void *, int) {}
void MTRGCallback(int, int, void *, int) {}
void ZRVCallback(int, int, void *, int) {}
// clang-format on

// Callbacks that only toolbar items name (framework/toolbar_callbacks.h).
#include "framework/toolbar_callbacks.h"

// clang-format off
int ARMCCallback(int, int, int, void *, int, int) { return 0; }
// uigen does not write the toolbar header, so changing the panel or menu description leaves these
// declarations as they are.
int ARMGCallback(int, int, int, void *, int, int) { return 0; }
int CBRCallback(int, int, int, void *, int, int) { return 0; }
int CursorCCallback(int, int, int, void *, int, int) { return 0; }
int FsCallback(int, int, int, void *, int, int) { return 0; }
int FsnCallback(int, int, int, void *, int, int) { return 0; }
// The pulse pane defines this one; the placeholder serves builds without that pane.
__attribute__((weak)) int IMPCallback(int, int, int, void *, int, int) { return 0; }
int MBPCallback(int, int, int, void *, int, int) { return 0; }
int MSRCallback(int, int, int, void *, int, int) { return 0; }
int MSRXCallback(int, int, int, void *, int, int) { return 0; }
int MoveUDCallback(int, int, int, void *, int, int) { return 0; }
int RscLogCallback(int, int, int, void *, int, int) { return 0; }
int SlopeCallback(int, int, int, void *, int, int) { return 0; }
int TSTCallback(int, int, int, void *, int, int) { return 0; }
int TabCallback(int, int, int, void *, int, int) { return 0; }
int cbRDWRCallback(int, int, int, void *, int, int) { return 0; }
int crMoveCallback(int, int, int, void *, int, int) { return 0; }
// The last two take the four-parameter menu shape and return nothing, unlike the other toolbar
// placeholders; a real handler must keep that signature.
void MMSTRCallback(int, int, void *, int) {}
void MMSTRGCallback(int, int, void *, int) {}
// clang-format on
