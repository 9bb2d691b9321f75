# The main window: the layout tree of MAIN, every toolbar, the graph windows and the mode panes.
zarvik_unit(zarvik_main_window
  ${CMAKE_CURRENT_LIST_DIR}/main_window.h ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/source_menus.cpp ${CMAKE_CURRENT_LIST_DIR}/later_routines.h
  LIBS zarvik_settings zarvik_window_callbacks zarvik_toolbar_tables zarvik_toolbar_builder zarvik_trigger_choices zarvik_layout zarvik_graph_layout
       zarvik_cursors zarvik_graph_interaction zarvik_signal_slots zarvik_signal_menus zarvik_measure_panel zarvik_generator zarvik_self_test platform_ui platform_graph platform_localize)
