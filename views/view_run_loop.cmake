# The acquisition run and its callbacks. The post-acquisition pass calls the spectrum, histogram,
# parameter and pulse measurements of analysis/, which are built on the same layers.
if(TARGET zarvik_plotting AND TARGET zarvik_acquisition AND TARGET platform_toolbar AND TARGET platform_sysenv
   AND TARGET platform_clock)
  zarvik_unit(zarvik_run_loop ${CMAKE_CURRENT_LIST_DIR}/run_loop.cpp ${CMAKE_CURRENT_LIST_DIR}/run_loop.h
    LIBS platform_ui platform_clock platform_sysenv platform_analysis)
endif()
