# The control panel's switches, knobs and buttons (the start button is the run loop's).
zarvik_unit(zarvik_control_panel ${CMAKE_CURRENT_LIST_DIR}/control_panel.cpp ${CMAKE_CURRENT_LIST_DIR}/control_panel.h
  LIBS zarvik_session zarvik_acquisition zarvik_plotting zarvik_signal_slots zarvik_run_loop zarvik_timebase
       zarvik_channel_controls platform_ui platform_graph)
