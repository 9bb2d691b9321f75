# The layout tree places panels of the user-interface layer.
zarvik_unit(zarvik_layout
  ${CMAKE_CURRENT_LIST_DIR}/layout_node.h ${CMAKE_CURRENT_LIST_DIR}/layout_tree.h
  ${CMAKE_CURRENT_LIST_DIR}/layout_tree.cpp ${CMAKE_CURRENT_LIST_DIR}/layout_panels_ui.cpp
  LIBS platform_ui platform_localize)
