# Spectrum and histogram: the computation on sample arrays, the axis rules and the menu tables.
zarvik_unit(zarvik_spectrum
  ${CMAKE_CURRENT_LIST_DIR}/spectrum.h
  ${CMAKE_CURRENT_LIST_DIR}/spectrum.cpp
  LIBS platform_analysis)
# The spectrum and histogram passes on the session's records.
zarvik_unit(zarvik_spectrum_pass ${CMAKE_CURRENT_LIST_DIR}/spectrum_pass.cpp
  LIBS zarvik_sample_store zarvik_spectrum platform_analysis)
# The window and unit menus, the build buttons and the passes bound to the panel.
zarvik_unit(zarvik_spectrum_panel ${CMAKE_CURRENT_LIST_DIR}/spectrum_panel.cpp
  LIBS zarvik_session zarvik_toolbar_tables zarvik_toolbar_builder zarvik_sample_access zarvik_plotting
       zarvik_spectrum zarvik_spectrum_pass platform_ui platform_graph platform_toolbar)
