qel_test(fileloaders_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fileloaders_test.cpp
  DEPS qel_icd_loaders)
add_dependencies(fileloaders_test devices_dat)
