# Signal records and their sample storage (memory buffers, swap files, overviews). The integer
# sample conversion uses the numerics layer, so the unit is built once that layer is there.
if(TARGET platform_analysis)
  zarvik_unit(zarvik_sample_store
    ${CMAKE_CURRENT_LIST_DIR}/signal_record.cpp ${CMAKE_CURRENT_LIST_DIR}/signal_record.h
    ${CMAKE_CURRENT_LIST_DIR}/sample_store.cpp ${CMAKE_CURRENT_LIST_DIR}/sample_store.h
    LIBS platform_analysis)
endif()
