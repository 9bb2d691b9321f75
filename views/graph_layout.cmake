# The graph window's layout and the size callback of the panes.
if(TARGET platform_ui AND TARGET platform_graph AND TARGET platform_scrollbar AND TARGET zarvik_toolbar_builder)
  zarvik_unit(zarvik_graph_layout
    ${CMAKE_CURRENT_LIST_DIR}/graph_layout.h ${CMAKE_CURRENT_LIST_DIR}/graph_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/later_routines.h ${CMAKE_CURRENT_LIST_DIR}/view_record.h
    LIBS platform_ui platform_graph platform_scrollbar)
endif()
