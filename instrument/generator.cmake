# The ".gnr" file codec (bytes only), and the generator pane with its toolbar callbacks.
zarvik_unit(zarvik_generator_file ${CMAKE_CURRENT_LIST_DIR}/generator_file.cpp ${CMAKE_CURRENT_LIST_DIR}/generator_file.h)
zarvik_unit(zarvik_generator ${CMAKE_CURRENT_LIST_DIR}/generator.cpp ${CMAKE_CURRENT_LIST_DIR}/generator.h
  LIBS zarvik_generator_file zarvik_session zarvik_acquisition zarvik_toolbar_builder zarvik_signal_choosers platform_ui
       platform_sysenv)
