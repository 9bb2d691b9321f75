# The window callbacks: closing the window and its panes, the instrument column and its tabs, the
# control panel's arrows, the reset and test-log items.
zarvik_unit(zarvik_window_callbacks
  ${CMAKE_CURRENT_LIST_DIR}/window_callbacks.h ${CMAKE_CURRENT_LIST_DIR}/window_callbacks.cpp
  LIBS zarvik_session zarvik_layout zarvik_plotting zarvik_graph_interaction platform_ui platform_toolbar platform_graph)
