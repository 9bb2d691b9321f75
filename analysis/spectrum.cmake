# Spectrum and histogram: the computation on sample arrays, the axis rules and the menu tables.
if(TARGET platform_analysis)
  zarvik_unit(zarvik_spectrum
    ${CMAKE_CURRENT_LIST_DIR}/spectrum.h
    ${CMAKE_CURRENT_LIST_DIR}/spectrum.cpp
    LIBS platform_analysis)
endif()
