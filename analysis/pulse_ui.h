#pragma once
// The pulse analysis's binding to the user-interface layer, installed when the panel's library
// is loaded: the event pump of the scans.

#include "analysis/pulse_analysis.h"

PulseEventPump *UiPulseEventPump();
