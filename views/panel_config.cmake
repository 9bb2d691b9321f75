zarvik_unit(zarvik_panel_config ${CMAKE_CURRENT_LIST_DIR}/panel_config.cpp ${CMAKE_CURRENT_LIST_DIR}/panel_config.h)
