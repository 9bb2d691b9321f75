# Pulse analysis and pulse-train timing: pure computation on sample arrays and pulse records.
zarvik_unit(zarvik_pulse
  ${CMAKE_CURRENT_LIST_DIR}/pulse_analysis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pulse_timing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pulse_results.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pulse_measure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pulse_menus.cpp)

# The operations beside the pulse analysis need the numerics layer, and the tables of the
# normality test, which a small generator writes at build time.
add_executable(normality_tables_gen ${CMAKE_CURRENT_LIST_DIR}/normality_tables_gen.cpp)
set(_normality_tables ${CMAKE_CURRENT_BINARY_DIR}/normality_tables.cpp)
add_custom_command(OUTPUT ${_normality_tables}
  COMMAND normality_tables_gen ${_normality_tables}
  DEPENDS normality_tables_gen
  COMMENT "Writing the tables of the normality test")
zarvik_unit(zarvik_pulse_extra
  ${CMAKE_CURRENT_LIST_DIR}/pulse_extra.cpp
  ${_normality_tables}
  LIBS zarvik_pulse platform_analysis)

# The binding to the user-interface layer: the scans' event pump.
zarvik_unit(zarvik_pulse_ui
  ${CMAKE_CURRENT_LIST_DIR}/pulse_ui.cpp
  LIBS zarvik_pulse platform_ui)

# The measurement bound to the session, its panes and the oscillogram.
zarvik_unit(zarvik_pulse_panel
  ${CMAKE_CURRENT_LIST_DIR}/pulse_panel.cpp
  LIBS zarvik_session zarvik_sample_store zarvik_sample_access zarvik_plotting zarvik_pulse platform_ui)

# The callbacks of the pulse pane's toolbar items and of the pull-down menus it serves.
zarvik_unit(zarvik_pulse_callbacks
  ${CMAKE_CURRENT_LIST_DIR}/pulse_callbacks.cpp
  LIBS zarvik_session zarvik_layout zarvik_math_panel zarvik_pulse zarvik_pulse_panel platform_toolbar platform_ui)
