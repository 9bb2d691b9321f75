if(TARGET zarvik_formula AND TARGET zarvik_session AND TARGET zarvik_sample_store)
  zarvik_unit(zarvik_math_panel ${CMAKE_CURRENT_LIST_DIR}/math_panel.cpp ${CMAKE_CURRENT_LIST_DIR}/math_panel.h)
endif()
