# The controls of a signal's slot and the range and impedance items of the main, calibration and
# test toolbars.
zarvik_unit(zarvik_channel_controls ${CMAKE_CURRENT_LIST_DIR}/channel_controls.cpp
            ${CMAKE_CURRENT_LIST_DIR}/channel_controls.h
  LIBS zarvik_session zarvik_toolbar_builder zarvik_plotting zarvik_run_loop platform_ui platform_toolbar)
