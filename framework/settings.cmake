# The settings file: the checked values (no window needed) and the session's reading and writing.
zarvik_unit(zarvik_settings
  ${CMAKE_CURRENT_LIST_DIR}/settings.h ${CMAKE_CURRENT_LIST_DIR}/settings_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  LIBS zarvik_session platform_inifile platform_sysenv platform_toolbar platform_ui)
