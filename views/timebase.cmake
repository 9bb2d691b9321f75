# The time base: its arithmetic, the propagation after a change and the callback of its buttons
# and fields.
zarvik_unit(zarvik_timebase ${CMAKE_CURRENT_LIST_DIR}/timebase.cpp ${CMAKE_CURRENT_LIST_DIR}/timebase.h
            ${CMAKE_CURRENT_LIST_DIR}/timebase_tables.h
  LIBS zarvik_session zarvik_graph_layout zarvik_plotting platform_ui platform_graph)
