# The serial build of the driver library: the shared exports with the
# serial build's own; only the DBG_* exports are visible (see zuvusb.cmake).
set(QEL_ICD_EXPORTS_DIR ${CMAKE_CURRENT_LIST_DIR}/../exports)
qel_shared_module(zuvicd debuggers/ZUVICD
  SOURCES ${QEL_ICD_EXPORTS_DIR}/zuvicdexports.cpp ${QEL_ICD_EXPORTS_DIR}/zuvicddebug.cpp
          ${QEL_ICD_EXPORTS_DIR}/d2xxexports.cpp ${CMAKE_CURRENT_LIST_DIR}/zuvicd.cpp
  DEPS qel_icd_serialconnect qel_icd_exports qel_icd_usb qel_icd_serial)
target_link_options(zuvicd PRIVATE -Wl,--exclude-libs,ALL
                    -Wl,--version-script=${QEL_ICD_EXPORTS_DIR}/zuvicd.map)
set_target_properties(zuvicd PROPERTIES LINK_DEPENDS ${QEL_ICD_EXPORTS_DIR}/zuvicd.map)
