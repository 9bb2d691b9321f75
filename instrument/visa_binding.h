#pragma once
// VISA is bound at run time, at its first use, from the library named by the environment
// variable ZARVIK_VISA (default "libsimvisa.so"), or by SetVisaLibraryName. While the library
// cannot be loaded or lacks a call, every call gives VI_ERROR_LIBRARY_NFOUND (0xBFFF009E).

#include <string>

#include "drivers/visa.h"

// The library name in use.
std::string VisaLibraryName();
// Names another library (empty: back to the environment or the default); binds again at the
// next call.
void SetVisaLibraryName(const std::string &name);

ViStatus VisaOpenDefaultRM(ViSession *rm);
ViStatus VisaFindRsrc(ViSession rm, ViString expression, ViFindList *list, ViUInt32 *count, ViChar *description);
ViStatus VisaFindNext(ViFindList list, ViChar *description);
ViStatus VisaClose(ViObject object);
ViStatus VisaGetAttribute(ViObject object, ViAttr attribute, ViAttrState value);
