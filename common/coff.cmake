qel_library(qel_coff
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pc_coff_def.cpp ${CMAKE_CURRENT_LIST_DIR}/coff_dump_base.cpp
          ${CMAKE_CURRENT_LIST_DIR}/coff_dump.cpp
  PUBLIC_DEPS qel_common)
