qel_test(qeldbgsup_disasm_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/qeldbgsup_disasm_test.cpp DEPS qel_disasm8)
qel_test(coff_dump_ex_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/coff_dump_ex_test.cpp DEPS qel_coff2)
