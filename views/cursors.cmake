# The graph cursors: placing, readout, moves by key and the callbacks of the cursor panes.
zarvik_unit(zarvik_cursors ${CMAKE_CURRENT_LIST_DIR}/cursors.cpp ${CMAKE_CURRENT_LIST_DIR}/cursors.h
  LIBS zarvik_session zarvik_acquisition zarvik_sample_store zarvik_sample_access zarvik_graph_layout zarvik_plotting zarvik_timebase
       platform_ui platform_graph platform_scrollbar)
