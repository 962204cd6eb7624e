# The debugger's disassembler, shared by the IDE and both driver builds.
qel_library(qel_disasm8 SOURCES ${CMAKE_CURRENT_LIST_DIR}/qeldbgsup_disasm.cpp)

# The driver's COFF reader, whose dump lists code sections disassembled.
qel_library(qel_coff2 SOURCES ${CMAKE_CURRENT_LIST_DIR}/coff_dump_ex.cpp
            PUBLIC_DEPS qel_coff qel_disasm8)
