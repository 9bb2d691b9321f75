# The entry calls and the teardown, the VISA binding and the calibration image.
zarvik_unit(zarvik_entry
  ${CMAKE_CURRENT_LIST_DIR}/entry.cpp ${CMAKE_CURRENT_LIST_DIR}/entry.h
  ${CMAKE_CURRENT_LIST_DIR}/visa_binding.cpp ${CMAKE_CURRENT_LIST_DIR}/visa_binding.h
  ${CMAKE_CURRENT_LIST_DIR}/calibration_image.cpp ${CMAKE_CURRENT_LIST_DIR}/calibration_image.h
  LIBS zarvik_session zarvik_companion zarvik_layout zarvik_main_window zarvik_signal_slots platform_ui platform_clock
       platform_sysenv zarvik::libdl)
