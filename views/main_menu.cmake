# The main menu: panel configuration files, printing, exit and the language of the next start.
zarvik_unit(zarvik_main_menu ${CMAKE_CURRENT_LIST_DIR}/main_menu.h ${CMAKE_CURRENT_LIST_DIR}/main_menu.cpp
  LIBS zarvik_session zarvik_panel_config zarvik_settings zarvik_window_callbacks zarvik_main_window platform_ui
       platform_sysenv)
