# The module configuration and the acquisition.
zarvik_unit(zarvik_acquisition
  ${CMAKE_CURRENT_LIST_DIR}/module.h
  ${CMAKE_CURRENT_LIST_DIR}/module_config.cpp ${CMAKE_CURRENT_LIST_DIR}/module_config.h
  ${CMAKE_CURRENT_LIST_DIR}/acquisition.cpp ${CMAKE_CURRENT_LIST_DIR}/acquisition.h
  LIBS zarvik_session platform_ui platform_clock)
