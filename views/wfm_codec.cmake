zarvik_unit(zarvik_wfm_codec ${CMAKE_CURRENT_LIST_DIR}/wfm_codec.cpp ${CMAKE_CURRENT_LIST_DIR}/wfm_codec.h)
