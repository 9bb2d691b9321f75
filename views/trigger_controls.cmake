# The trigger menus, levels and slope of the main toolbar, and the trigger items' refresh.
zarvik_unit(zarvik_trigger_controls
  ${CMAKE_CURRENT_LIST_DIR}/trigger_controls.cpp ${CMAKE_CURRENT_LIST_DIR}/trigger_controls.h
  LIBS zarvik_cursors zarvik_session zarvik_toolbar_builder zarvik_trigger_choices zarvik_layout platform_ui)
