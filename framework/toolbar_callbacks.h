#pragma once
// Callbacks that only toolbar items name (the resource binds the others, ui/callbacks.h).
// Each is defined in the file of the code that handles it, or, until that code exists, as a marked
// stand-in in framework/toolbar_callback_placeholders.cpp.

#define ZARVIK_TOOLBAR_CALLBACK(name) \
    int name(int handle, int id, int event, void *callbackData, int eventData1, int eventData2)
#define ZARVIK_TOOLBAR_MENU_CALLBACK(name) void name(int menuBar, int menuItem, void *callbackData, int panel)

ZARVIK_TOOLBAR_CALLBACK(ARMCCallback);
ZARVIK_TOOLBAR_CALLBACK(ARMGCallback);
ZARVIK_TOOLBAR_CALLBACK(CBRCallback);
ZARVIK_TOOLBAR_CALLBACK(CiklCallback);
ZARVIK_TOOLBAR_CALLBACK(CursorCCallback);
ZARVIK_TOOLBAR_CALLBACK(FFTCallback);
ZARVIK_TOOLBAR_CALLBACK(FsCallback);
ZARVIK_TOOLBAR_CALLBACK(FsnCallback);
ZARVIK_TOOLBAR_CALLBACK(GSTCallback);
ZARVIK_TOOLBAR_CALLBACK(IMPCallback);
ZARVIK_TOOLBAR_CALLBACK(MBPCallback);
ZARVIK_TOOLBAR_CALLBACK(MSRCallback);
ZARVIK_TOOLBAR_CALLBACK(MSRXCallback);
ZARVIK_TOOLBAR_CALLBACK(MoveUDCallback);
ZARVIK_TOOLBAR_CALLBACK(RscLogCallback);
ZARVIK_TOOLBAR_CALLBACK(SlopeCallback);
ZARVIK_TOOLBAR_CALLBACK(StartCallback);
ZARVIK_TOOLBAR_CALLBACK(TSTCallback);
ZARVIK_TOOLBAR_CALLBACK(TabCallback);
ZARVIK_TOOLBAR_CALLBACK(cbRDWRCallback);
ZARVIK_TOOLBAR_CALLBACK(crMoveCallback);
ZARVIK_TOOLBAR_MENU_CALLBACK(MMSTRCallback);
ZARVIK_TOOLBAR_MENU_CALLBACK(MMSTRGCallback);
