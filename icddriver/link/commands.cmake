# The command sets of both ICDs, over the link layer.
qel_library(qel_icd_commands
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/zuvcommands.cpp ${CMAKE_CURRENT_LIST_DIR}/cmdutil.cpp
          ${CMAKE_CURRENT_LIST_DIR}/mcll.cpp ${CMAKE_CURRENT_LIST_DIR}/mccommands.cpp
  PUBLIC_DEPS qel_icd_link qel_hexfile)
