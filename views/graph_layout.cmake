# The graph window's layout, the size callback of the panes, and the stand-ins of the cursor and
# scrolling routines it calls.
if(TARGET platform_ui AND TARGET platform_graph AND TARGET platform_scrollbar AND TARGET zarvik_toolbar_builder)
  zarvik_unit(zarvik_graph_layout
    ${CMAKE_CURRENT_LIST_DIR}/graph_layout.h ${CMAKE_CURRENT_LIST_DIR}/graph_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/later_routines.h ${CMAKE_CURRENT_LIST_DIR}/view_record.h
    ${CMAKE_SOURCE_DIR}/framework/later_placeholders.cpp ${CMAKE_SOURCE_DIR}/framework/placeholder.h
    LIBS platform_ui platform_graph platform_scrollbar)
endif()
