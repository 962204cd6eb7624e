# Installs the build into a fresh prefix and checks that what a user gets
# holds the deliverables and no test or benchmark program.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(wanted ide/qel icd/icd zuvc/zuvc debuggers/ZUVUSB/zuvusb.so watch/zuvwatch.so
               utils/devices.dat zorvu/DEFAULT.PJT zorvu/zuvsim.fw dll/libqelpump.so)
  if(NOT EXISTS ${PREFIX}/${wanted})
    message(FATAL_ERROR "the installation lacks ${wanted}")
  endif()
endforeach()
# Installed, every program and library finds the base's libraries there.
execute_process(COMMAND ${CMAKE_COMMAND} -DDIR=${PREFIX}
                        -P ${CMAKE_CURRENT_LIST_DIR}/rpath_check.cmake
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE why)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${why}")
endif()
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
set(offending "")
foreach(f IN LISTS installed)
  get_filename_component(name ${f} NAME)
  if(f MATCHES "(^|/)tests?/" OR name MATCHES "_test$|^bench_|^fuzz_|^exithost$"
     OR name MATCHES "^(fake|engine_|icd_stub)")
    list(APPEND offending ${f})
  endif()
endforeach()
# Every program the test and benchmark builds made, by name.
file(GLOB_RECURSE built LIST_DIRECTORIES false ${BUILD_DIR}/testbase/tests/* ${BUILD_DIR}/bench/*)
foreach(b IN LISTS built)
  get_filename_component(name ${b} NAME)
  foreach(f IN LISTS installed)
    get_filename_component(iname ${f} NAME)
    if(iname STREQUAL name)
      list(APPEND offending ${f})
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
if(offending)
  list(REMOVE_DUPLICATES offending)
  message(FATAL_ERROR "the installation holds test programs: ${offending}")
endif()
