# Stand-ins for the routines and callbacks of the instrument, until their code lands.
zarvik_unit(zarvik_instrument_placeholders ${CMAKE_CURRENT_LIST_DIR}/placeholders.cpp)
