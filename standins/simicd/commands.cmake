# The ICD's command set and the Microchip-ICD personality.
target_sources(qel_simicd PRIVATE ${CMAKE_CURRENT_LIST_DIR}/simicdcommands.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/simmcicd.cpp)
