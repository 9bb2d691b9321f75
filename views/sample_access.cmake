# Sample access for the plots and engines: memory buffer, sample file, overview, spline.
zarvik_unit(zarvik_sample_access ${CMAKE_CURRENT_LIST_DIR}/sample_access.cpp ${CMAKE_CURRENT_LIST_DIR}/sample_access.h
  LIBS zarvik_sample_store platform_analysis)
