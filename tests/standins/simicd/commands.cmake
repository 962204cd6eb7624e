qel_test(simicd_commands_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/simicd_commands_test.cpp DEPS qel_simicd)
qel_test(simicd_bootloader_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/simicd_bootloader_test.cpp DEPS qel_simicd)
