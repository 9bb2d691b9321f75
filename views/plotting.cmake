# The plotters of the three views and the redraw. The pulse marks are drawn by the pulse
# analysis's point plotter.
zarvik_unit(zarvik_plotting ${CMAKE_CURRENT_LIST_DIR}/plotting.cpp ${CMAKE_CURRENT_LIST_DIR}/plotting.h
  LIBS zarvik_session zarvik_sample_access zarvik_graph_layout zarvik_pulse platform_graph platform_ui
       platform_analysis)
