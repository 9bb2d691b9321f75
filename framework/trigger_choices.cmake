# The main toolbar's trigger and reference items showing their menus' choices.
if(TARGET platform_ui AND TARGET platform_localize AND TARGET platform_toolbar)
  zarvik_unit(zarvik_trigger_choices ${CMAKE_CURRENT_LIST_DIR}/trigger_choices.cpp
    LIBS platform_ui platform_localize platform_toolbar)
endif()
