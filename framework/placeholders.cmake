# Stand-ins for the callbacks that only toolbar items name, until their code lands.
zarvik_unit(zarvik_framework_placeholders
  ${CMAKE_CURRENT_LIST_DIR}/placeholder.h
  ${CMAKE_CURRENT_LIST_DIR}/toolbar_callback_placeholders.cpp
  LIBS zarvik_session platform_ui)
