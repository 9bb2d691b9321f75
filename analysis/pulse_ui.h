#pragma once
// The pulse analysis's bindings to the user-interface layer, installed when the panel's library
// is loaded: the event pump of the scans and the plot sink that draws on graph controls.

#include "analysis/pulse_analysis.h"

PulseEventPump *UiPulseEventPump();
PulsePlotSink *UiPulsePlotSink();
