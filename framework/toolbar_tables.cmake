# The tables of every toolbar's items.
zarvik_unit(zarvik_toolbar_tables ${CMAKE_CURRENT_LIST_DIR}/toolbar_tables.cpp ${CMAKE_CURRENT_LIST_DIR}/toolbar_tables.h
            ${CMAKE_CURRENT_LIST_DIR}/toolbar_item.h ${CMAKE_CURRENT_LIST_DIR}/toolbar_callbacks.h)
