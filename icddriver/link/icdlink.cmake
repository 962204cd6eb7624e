qel_library(qel_icd_link
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/applicationinfo.cpp ${CMAKE_CURRENT_LIST_DIR}/comdeviceu.cpp
          ${CMAKE_CURRENT_LIST_DIR}/debuglog.cpp ${CMAKE_CURRENT_LIST_DIR}/icdexceptions.cpp
          ${CMAKE_CURRENT_LIST_DIR}/zuvll.cpp
  PUBLIC_DEPS qel_platform)
