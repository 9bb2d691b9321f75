if(TARGET zarvik_sample_store AND TARGET zarvik_session)
  zarvik_unit(zarvik_signal_file ${CMAKE_CURRENT_LIST_DIR}/signal_file.cpp ${CMAKE_CURRENT_LIST_DIR}/signal_file.h)
endif()
