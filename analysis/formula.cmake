# The formula compiler and evaluation, and the formula and generated records; the transforms of
# the spectrum functions come from the analysis layer.
zarvik_unit(zarvik_formula
  ${CMAKE_CURRENT_LIST_DIR}/formula.h
  ${CMAKE_CURRENT_LIST_DIR}/formula_compiler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formula_eval.cpp
  ${CMAKE_CURRENT_LIST_DIR}/math_signal.h
  ${CMAKE_CURRENT_LIST_DIR}/math_signal.cpp
  LIBS platform_analysis)
