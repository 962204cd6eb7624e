qel_library(qel_hexfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/hexfile.cpp PUBLIC_DEPS qel_icd_link qel_platform)
