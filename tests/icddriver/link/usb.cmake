qel_test(icd_usb_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/d2commu_test.cpp
  DEPS qel_icd_usb qel_icd_link)
# The transport loads the stand-in at run time, built at both widths of the
# library's values.
add_dependencies(icd_usb_test libftd2xx libftd2xx_ulong32_dword64 devices_dat)
