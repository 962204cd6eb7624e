qel_test(coff_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/coff_test.cpp
  DEPS qel_coff)
