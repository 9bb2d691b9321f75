# The toolbar builder: the tables' toolbars on the toolbar layer, pop-ups and menus on the
# user-interface layer.
zarvik_unit(zarvik_toolbar_builder
  ${CMAKE_CURRENT_LIST_DIR}/toolbar_builder.h ${CMAKE_CURRENT_LIST_DIR}/toolbar_builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toolbar_backend.h ${CMAKE_CURRENT_LIST_DIR}/toolbar_backend_platform.cpp
  LIBS platform_ui platform_localize platform_toolbar)
