# The visible window's arithmetic: pixels to rows and samples, zoom steps, scroll-bar values.
zarvik_unit(zarvik_zoom_arithmetic
  ${CMAKE_CURRENT_LIST_DIR}/zoom_arithmetic.h ${CMAKE_CURRENT_LIST_DIR}/zoom_arithmetic.cpp)
