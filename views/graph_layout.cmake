# The graph window's layout and the size callback of the panes.
zarvik_unit(zarvik_graph_layout
  ${CMAKE_CURRENT_LIST_DIR}/graph_layout.h ${CMAKE_CURRENT_LIST_DIR}/graph_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/later_routines.h ${CMAKE_CURRENT_LIST_DIR}/view_record.h
  LIBS zarvik_session zarvik_toolbar_builder zarvik_zoom_arithmetic platform_ui platform_graph platform_scrollbar)
