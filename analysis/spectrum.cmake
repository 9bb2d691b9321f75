# Spectrum and histogram: the computation on sample arrays, the axis rules and the menu tables.
if(TARGET platform_analysis)
  zarvik_unit(zarvik_spectrum
    ${CMAKE_CURRENT_LIST_DIR}/spectrum.h
    ${CMAKE_CURRENT_LIST_DIR}/spectrum.cpp
    LIBS platform_analysis)
endif()
# The spectrum and histogram passes on the session's records.
if(TARGET zarvik_spectrum AND TARGET zarvik_session AND TARGET zarvik_sample_store)
  zarvik_unit(zarvik_spectrum_pass ${CMAKE_CURRENT_LIST_DIR}/spectrum_pass.cpp LIBS platform_analysis)
endif()
# The window and unit menus, the build buttons and the passes bound to the panel.
if(TARGET zarvik_spectrum_pass AND TARGET zarvik_plotting AND TARGET platform_toolbar AND TARGET platform_graph)
  zarvik_unit(zarvik_spectrum_panel ${CMAKE_CURRENT_LIST_DIR}/spectrum_panel.cpp
    LIBS platform_ui platform_graph platform_toolbar)
endif()
