# The signal choosers: the signal menus and rings of every pane kept in step with the signals.
zarvik_unit(zarvik_signal_choosers ${CMAKE_CURRENT_LIST_DIR}/signal_choosers.cpp ${CMAKE_CURRENT_LIST_DIR}/signal_choosers.h
  LIBS zarvik_session zarvik_signal_slots zarvik_plotting platform_toolbar platform_ui)
