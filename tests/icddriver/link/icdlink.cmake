qel_test(icd_link_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/comdeviceu_test.cpp ${CMAKE_CURRENT_LIST_DIR}/debuglog_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/zuvll_test.cpp ${CMAKE_CURRENT_LIST_DIR}/zuvll_faults_test.cpp
  DEPS qel_icd_link qel_simicd_port)
