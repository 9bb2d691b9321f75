# The instrument menu (Utilities and Help) and the version panel.
zarvik_unit(zarvik_instrument_menu
  ${CMAKE_CURRENT_LIST_DIR}/instrument_menu.h ${CMAKE_CURRENT_LIST_DIR}/instrument_menu.cpp
  LIBS zarvik_session zarvik_acquisition platform_ui platform_sysenv)
