# The signal lifecycle and the view slots.
zarvik_unit(zarvik_signal_slots ${CMAKE_CURRENT_LIST_DIR}/signal_slots.cpp ${CMAKE_CURRENT_LIST_DIR}/signal_slots.h
            ${CMAKE_CURRENT_LIST_DIR}/signal_routines.h
  LIBS zarvik_session zarvik_toolbar_tables zarvik_toolbar_builder zarvik_acquisition
       zarvik_sample_store zarvik_graph_layout zarvik_plotting zarvik_cursors zarvik_pulse_callbacks platform_ui platform_localize)
