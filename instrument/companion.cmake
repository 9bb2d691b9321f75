# The companion-file check; the stamping tool that prepares the companion library shares it.
zarvik_unit(zarvik_companion ${CMAKE_CURRENT_LIST_DIR}/companion.cpp ${CMAKE_CURRENT_LIST_DIR}/companion.h
            LIBS platform_sysenv)
add_executable(tolvar-stamp ${CMAKE_CURRENT_LIST_DIR}/tolvar_stamp.cpp)
target_link_libraries(tolvar-stamp PRIVATE zarvik_companion platform_sysenv)
