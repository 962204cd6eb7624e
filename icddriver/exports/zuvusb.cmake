# The USB build of the driver library. Only the DBG_* exports are visible:
# the static libraries' symbols stay inside, so a host that links the same
# libraries keeps its own copies apart from the driver's, and the library
# really unloads when the host frees it.
qel_shared_module(zuvusb debuggers/ZUVUSB
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/zuvicdexports.cpp ${CMAKE_CURRENT_LIST_DIR}/zuvicddebug.cpp
          ${CMAKE_CURRENT_LIST_DIR}/d2xxexports.cpp ${CMAKE_CURRENT_LIST_DIR}/zuvusb.cpp
          ${CMAKE_CURRENT_LIST_DIR}/usbdiag.cpp
  DEPS qel_icd_exports qel_icd_usb qel_icd_serial)
target_link_options(zuvusb PRIVATE -Wl,--exclude-libs,ALL
                    -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/zuvicd.map)
set_target_properties(zuvusb PROPERTIES LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/zuvicd.map)
