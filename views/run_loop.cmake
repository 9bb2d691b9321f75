# The acquisition run and its callbacks. The post-acquisition pass calls the spectrum, histogram,
# parameter and pulse measurements of analysis/.
zarvik_unit(zarvik_run_loop ${CMAKE_CURRENT_LIST_DIR}/run_loop.cpp ${CMAKE_CURRENT_LIST_DIR}/run_loop.h
  LIBS zarvik_session zarvik_acquisition zarvik_sample_store zarvik_plotting zarvik_math_panel
       zarvik_measure_panel zarvik_pulse_panel zarvik_spectrum_panel platform_ui platform_graph platform_clock
       platform_sysenv platform_analysis)
