if(TARGET zarvik_session AND TARGET zarvik_sample_store)
  zarvik_unit(zarvik_signal_slots ${CMAKE_CURRENT_LIST_DIR}/signal_slots.cpp ${CMAKE_CURRENT_LIST_DIR}/signal_slots.h
              ${CMAKE_CURRENT_LIST_DIR}/signal_routines.h)
endif()
