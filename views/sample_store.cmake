# Signal records and their sample storage (memory buffers, swap files, overviews); the integer
# sample conversion uses the numerics layer.
zarvik_unit(zarvik_sample_store
  ${CMAKE_CURRENT_LIST_DIR}/signal_record.cpp ${CMAKE_CURRENT_LIST_DIR}/signal_record.h
  ${CMAKE_CURRENT_LIST_DIR}/sample_store.cpp ${CMAKE_CURRENT_LIST_DIR}/sample_store.h
  LIBS zarvik_session platform_analysis)
