# Signal files: saving signals to ".wfm" files and reading them back.
zarvik_unit(zarvik_signal_file ${CMAKE_CURRENT_LIST_DIR}/signal_file.cpp ${CMAKE_CURRENT_LIST_DIR}/signal_file.h
  LIBS zarvik_session zarvik_sample_store zarvik_wfm_codec)
