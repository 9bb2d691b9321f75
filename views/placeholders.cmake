# Stand-ins for the routines and callbacks of the views, until their code lands.
zarvik_unit(zarvik_views_placeholders ${CMAKE_CURRENT_LIST_DIR}/placeholders.cpp)
