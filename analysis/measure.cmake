# Automatic parameter measurement: the computation over rows and sample arrays.
zarvik_unit(zarvik_measure
  ${CMAKE_CURRENT_LIST_DIR}/measure_row.h
  ${CMAKE_CURRENT_LIST_DIR}/measure.h
  ${CMAKE_CURRENT_LIST_DIR}/measure.cpp
  LIBS platform_analysis)
# The measurement bound to the session and the measurement table.
zarvik_unit(zarvik_measure_panel ${CMAKE_CURRENT_LIST_DIR}/measure_panel.cpp
  LIBS zarvik_session zarvik_sample_access zarvik_measure platform_ui)
