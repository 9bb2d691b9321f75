# The save, add-signal and cursor-table signal menus; they move signals through the stores, the
# signal files and the slots, and apply the time base a file brings.
if(TARGET zarvik_session AND TARGET zarvik_sample_store AND TARGET zarvik_signal_file AND TARGET zarvik_graph_layout)
  zarvik_unit(zarvik_signal_menus ${CMAKE_CURRENT_LIST_DIR}/signal_menus.cpp)
endif()
