# The texts and rows of the measuring-range table (characters only), and the self-test: its tree,
# the run, the checks, the range table's measurement and the test log.
zarvik_unit(zarvik_range_table_text ${CMAKE_CURRENT_LIST_DIR}/range_table_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/range_table_text.h)
zarvik_unit(zarvik_self_test
  ${CMAKE_CURRENT_LIST_DIR}/self_test.cpp ${CMAKE_CURRENT_LIST_DIR}/self_test.h
  ${CMAKE_CURRENT_LIST_DIR}/range_table.cpp ${CMAKE_CURRENT_LIST_DIR}/range_table.h
  LIBS zarvik_range_table_text zarvik_session zarvik_acquisition zarvik_plotting platform_ui platform_clock
       platform_sysenv)
