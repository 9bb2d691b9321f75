#pragma once
// Routines of the time base and the trigger controls that the main window's construction calls.

struct SessionRecord;

// Propagates the oscillogram's time base to the views and their controls.
void ApplyTimebase(SessionRecord *record);
// The trigger and reference choices of the main toolbar and the trigger controls.
void ShowTriggerMasterChoice(SessionRecord *record);
void UpdateTriggerControls(SessionRecord *record);
void ShowReferenceSourceChoice(SessionRecord *record);
void ShowReferenceModeChoice(SessionRecord *record);
