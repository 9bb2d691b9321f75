# Pulse analysis and pulse-train timing: pure computation on sample arrays and pulse records.
zarvik_unit(zarvik_pulse
  ${CMAKE_CURRENT_LIST_DIR}/pulse_analysis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pulse_timing.cpp)
