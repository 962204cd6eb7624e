# The debugger's disassembler, shared by the IDE and both driver builds.
qel_library(qel_disasm8 SOURCES qeldbgsup_disasm.cpp)
