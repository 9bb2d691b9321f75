# The plotters of the three views and the redraw. The pulse marks are drawn by the pulse
# analysis's point plotter.
if(TARGET zarvik_sample_access AND TARGET zarvik_graph_layout AND TARGET platform_graph)
  zarvik_unit(zarvik_plotting ${CMAKE_CURRENT_LIST_DIR}/plotting.cpp ${CMAKE_CURRENT_LIST_DIR}/plotting.h
    LIBS platform_graph platform_ui platform_analysis)
endif()
