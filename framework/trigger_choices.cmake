# The main toolbar's trigger and reference items showing their menus' choices.
zarvik_unit(zarvik_trigger_choices ${CMAKE_CURRENT_LIST_DIR}/trigger_choices.cpp
  LIBS zarvik_toolbar_builder platform_ui platform_localize platform_toolbar)
