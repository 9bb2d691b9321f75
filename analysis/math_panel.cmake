# Formula and generated signals in the slots of the oscillogram.
zarvik_unit(zarvik_math_panel ${CMAKE_CURRENT_LIST_DIR}/math_panel.cpp ${CMAKE_CURRENT_LIST_DIR}/math_panel.h
  LIBS zarvik_session zarvik_sample_store zarvik_formula platform_ui)
