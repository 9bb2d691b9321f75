# The main window: the layout tree of MAIN, every toolbar, the graph windows and the mode panes.
if(TARGET platform_ui AND TARGET platform_graph AND TARGET platform_scrollbar AND TARGET platform_toolbar
   AND TARGET platform_localize)
  zarvik_unit(zarvik_main_window
    ${CMAKE_CURRENT_LIST_DIR}/main_window.h ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/source_menus.cpp ${CMAKE_CURRENT_LIST_DIR}/later_routines.h
    LIBS platform_ui platform_graph platform_localize)
endif()
