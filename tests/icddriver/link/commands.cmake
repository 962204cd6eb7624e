qel_test(icd_commands_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/zuvcommands_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mccommands_test.cpp
  DEPS qel_icd_commands qel_simicd_port)
