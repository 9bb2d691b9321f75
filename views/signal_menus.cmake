# The save, add-signal and cursor-table signal menus; they move signals through the stores, the
# signal files and the slots, and apply the time base a file brings; nothing changes while a run
# or a long operation is on.
zarvik_unit(zarvik_signal_menus ${CMAKE_CURRENT_LIST_DIR}/signal_menus.cpp
  LIBS zarvik_session zarvik_sample_store zarvik_signal_file zarvik_plotting zarvik_signal_slots zarvik_run_loop platform_ui platform_graph)
