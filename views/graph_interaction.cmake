# The graphs as the operator uses them: zoom, the zoom and cursor columns, cursor drags and keys,
# the histogram's hover readout and the zero-level markers.
zarvik_unit(zarvik_graph_interaction
  ${CMAKE_CURRENT_LIST_DIR}/graph_interaction.h ${CMAKE_CURRENT_LIST_DIR}/graph_interaction.cpp
  LIBS zarvik_session zarvik_layout zarvik_zoom_arithmetic zarvik_cursors zarvik_graph_layout zarvik_plotting
       platform_ui platform_graph platform_scrollbar platform_toolbar platform_clock)
