# The measurement pane's toolbar, table and parameter pane, and the callback of every signal
# chooser.
zarvik_unit(zarvik_measure_controls ${CMAKE_CURRENT_LIST_DIR}/measure_controls.cpp ${CMAKE_CURRENT_LIST_DIR}/measure_controls.h
  LIBS zarvik_session zarvik_measure_panel zarvik_pulse_callbacks zarvik_signal_choosers zarvik_sample_access
       zarvik_plotting zarvik_layout zarvik_toolbar_builder platform_toolbar platform_ui)
