# The scroll bars, the jump buttons and the continuous scroll of the views.
zarvik_unit(zarvik_scrolling
  ${CMAKE_CURRENT_LIST_DIR}/scrolling.h ${CMAKE_CURRENT_LIST_DIR}/scrolling.cpp
  LIBS zarvik_session zarvik_zoom_arithmetic zarvik_graph_layout zarvik_plotting platform_ui platform_scrollbar)
