# The session record with its look-ups, the message boxes and the busy state.
zarvik_unit(zarvik_session
  ${CMAKE_CURRENT_LIST_DIR}/session.cpp ${CMAKE_CURRENT_LIST_DIR}/session.h
  ${CMAKE_CURRENT_LIST_DIR}/callback_tag.h ${CMAKE_CURRENT_LIST_DIR}/layout_node.h
  ${CMAKE_CURRENT_LIST_DIR}/toolbar_item.h
  ${CMAKE_CURRENT_LIST_DIR}/messages.cpp ${CMAKE_CURRENT_LIST_DIR}/messages.h
  ${CMAKE_CURRENT_LIST_DIR}/progress.cpp ${CMAKE_CURRENT_LIST_DIR}/progress.h
  LIBS zarvik_panel_config platform_ui platform_toolbar platform_threads platform_clock)
