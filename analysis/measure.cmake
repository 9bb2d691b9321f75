# Automatic parameter measurement: the computation over rows and sample arrays.
if(TARGET platform_analysis)
  zarvik_unit(zarvik_measure
    ${CMAKE_CURRENT_LIST_DIR}/measure_row.h
    ${CMAKE_CURRENT_LIST_DIR}/measure.h
    ${CMAKE_CURRENT_LIST_DIR}/measure.cpp
    LIBS platform_analysis)
endif()
# The measurement bound to the session and the measurement table.
if(TARGET zarvik_measure AND TARGET zarvik_session AND TARGET zarvik_sample_access)
  zarvik_unit(zarvik_measure_panel ${CMAKE_CURRENT_LIST_DIR}/measure_panel.cpp LIBS platform_ui)
endif()
