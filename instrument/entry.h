#pragma once
// The panel's implementations of the four entry calls (the exported names forward here, so
// that tests can call them from the static core), the one teardown of a session and its helpers.

#include <stdint.h>

#include <string>

struct SessionRecord;

int32_t EntryInit(uint32_t nmvi, uint16_t m_num, uint16_t IDquery, uint16_t doReset, void **data);
int32_t EntryDisplay(void *vg);
int32_t EntryHide(void *vg);
int32_t EntryClose(void **vg);

// Whether a handle names a live session (looked up without reading it).
bool IsLiveSession(const void *handle);
// Adds a record to, or removes it from, the live sessions (zarvik_init and the teardown do).
void RegisterLiveSession(SessionRecord *record);
void UnregisterLiveSession(SessionRecord *record);
// Number of live sessions (for tests).
int LiveSessionCount();

// The teardown: -1 for a null record or one without the magic, else 0 (the record is freed).
int DestroySession(SessionRecord *record);
// Closes the module driver sessions of the entries in use (the first entry also while none is
// counted yet).
void CloseModuleSessions(SessionRecord *record);
// Removes every callback of a panel, its controls and child panels, then discards it; the
// result of the final DiscardPanel.
int DiscardPanelSafely(int panel);
// Opens every module of the given type that the VISA system offers (a panel without a host);
// 1 when none was found and the operator declined the demonstration mode, else 0.
int OpenInstrumentStandalone(SessionRecord *record, uint16_t typeCode);

// Removes the working directories (in the project's directory) that a panel made and left
// behind when its process ended without its teardown: only a directory carrying the panel's
// mark whose owning process has ended, with the files in it; a directory with a folder inside is
// kept. The number removed.
int RemoveStaleWorkingDirectories(const std::string &projectDirectory);

// The name the panel searches for its companion library.
inline constexpr const char *kCompanionFileName = "libtolvar_math.so";
