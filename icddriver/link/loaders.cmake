qel_library(qel_icd_loaders SOURCES ${CMAKE_CURRENT_LIST_DIR}/fileloaders.cpp
  PUBLIC_DEPS qel_icd_chips qel_coff qel_hexfile)
