# Automatic parameter measurement: the computation over rows and sample arrays.
if(TARGET platform_analysis)
  zarvik_unit(zarvik_measure
    ${CMAKE_CURRENT_LIST_DIR}/measure_row.h
    ${CMAKE_CURRENT_LIST_DIR}/measure.h
    ${CMAKE_CURRENT_LIST_DIR}/measure.cpp
    LIBS platform_analysis)
endif()
