# The USB transport over the run-time bound USB-serial driver library.
qel_library(qel_icd_usb
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/d2xxunit.cpp ${CMAKE_CURRENT_LIST_DIR}/d2commu.cpp
  PUBLIC_DEPS qel_icd_link qel_platform)
