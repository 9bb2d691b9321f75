# The calibrations of the module: the run, the calibration toolbar and the five procedures.
zarvik_unit(zarvik_calibration
  ${CMAKE_CURRENT_LIST_DIR}/calibration.h ${CMAKE_CURRENT_LIST_DIR}/calibration_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calibration_control.cpp ${CMAKE_CURRENT_LIST_DIR}/calibration_adc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calibration_thresholds.cpp ${CMAKE_CURRENT_LIST_DIR}/calibration_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calibration_voltage_source.cpp ${CMAKE_CURRENT_LIST_DIR}/calibration_pulse_source.cpp
  LIBS zarvik_session zarvik_entry zarvik_acquisition zarvik_plotting zarvik_toolbar_builder zarvik_layout
       platform_ui platform_clock)
