# Stand-ins for the callbacks of the measurement table's controls, until their code lands.
zarvik_unit(zarvik_analysis_placeholders ${CMAKE_CURRENT_LIST_DIR}/placeholders.cpp)
