# The entry calls, the teardown, the module configuration and the acquisition. They need the
# user-interface layer and the session record.
if(TARGET platform_ui)
  zarvik_unit(zarvik_entry
    ${CMAKE_CURRENT_LIST_DIR}/entry.cpp ${CMAKE_CURRENT_LIST_DIR}/entry.h
    ${CMAKE_CURRENT_LIST_DIR}/visa_binding.cpp ${CMAKE_CURRENT_LIST_DIR}/visa_binding.h
    ${CMAKE_CURRENT_LIST_DIR}/calibration_image.cpp ${CMAKE_CURRENT_LIST_DIR}/calibration_image.h
    LIBS platform_ui platform_clock platform_sysenv ${CMAKE_DL_LIBS})
  zarvik_unit(zarvik_acquisition
    ${CMAKE_CURRENT_LIST_DIR}/module.h
    ${CMAKE_CURRENT_LIST_DIR}/module_config.cpp ${CMAKE_CURRENT_LIST_DIR}/module_config.h
    ${CMAKE_CURRENT_LIST_DIR}/acquisition.cpp ${CMAKE_CURRENT_LIST_DIR}/acquisition.h
    LIBS platform_ui platform_clock)
endif()
