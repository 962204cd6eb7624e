qel_test(hexfile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hexfile_test.cpp
  DEPS qel_hexfile)
