# Sample access for the plots and engines: memory buffer, sample file, overview, spline.
if(TARGET zarvik_sample_store AND TARGET zarvik_session AND TARGET platform_analysis)
  zarvik_unit(zarvik_sample_access ${CMAKE_CURRENT_LIST_DIR}/sample_access.cpp ${CMAKE_CURRENT_LIST_DIR}/sample_access.h
    LIBS platform_analysis)
endif()
