# The session record with its look-ups, the message boxes and the busy state. They talk to the
# user-interface layer, so they are built once that layer is there.
if(TARGET platform_ui)
  zarvik_unit(zarvik_session
    ${CMAKE_CURRENT_LIST_DIR}/session.cpp ${CMAKE_CURRENT_LIST_DIR}/session.h
    ${CMAKE_CURRENT_LIST_DIR}/callback_tag.h ${CMAKE_CURRENT_LIST_DIR}/layout_node.h
    ${CMAKE_CURRENT_LIST_DIR}/toolbar_item.h
    LIBS platform_ui)
endif()
