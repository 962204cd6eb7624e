# Precompiled headers. Qt's widget headers and the test framework are most of
# what many sources compile: each kind is compiled once per build, by a host
# target of that kind, and every target of the kind reuses it. A host has
# the flags its users share (the build type, the sanitizers, position-
# independent code, Qt's and the test framework's definitions), so the
# compiler accepts its header for each of them; a target of no kind, or
# with C sources, compiles as before.
#
# Included after every folder has made its targets. The test programs'
# precompiled header holds the run-time paths of the trees
# (tests/support/testpaths.h); the other users of those paths are given it
# as a forced include, which would keep a precompiled header from them, so
# they get none.

option(QEL_PCH "Precompile the widget and test framework headers" ON)

# Every target made in dir and below.
function(qel_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    qel_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether target links lib, itself or through what it links.
function(qel_links target lib out)
  get_property(known GLOBAL PROPERTY QEL_LINKS_${lib}_${target} SET)
  if(known)
    get_property(result GLOBAL PROPERTY QEL_LINKS_${lib}_${target})
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  # Cycles end here.
  set_property(GLOBAL PROPERTY QEL_LINKS_${lib}_${target} FALSE)
  set(result FALSE)
  get_target_property(imported ${target} IMPORTED)
  set(items)
  if(NOT imported)
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND items ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND items ${interface})
  endif()
  foreach(item IN LISTS items)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item STREQUAL lib)
      set(result TRUE)
      break()
    endif()
    if(TARGET ${item})
      get_target_property(aliased ${item} ALIASED_TARGET)
      if(aliased)
        set(item ${aliased})
      endif()
      qel_links(${item} ${lib} below)
      if(below)
        set(result TRUE)
        break()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY QEL_LINKS_${lib}_${target} ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

qel_targets_below(${CMAKE_SOURCE_DIR} qel_all_targets)
set(qel_pch_dir ${CMAKE_BINARY_DIR}/pch)
file(CONFIGURE OUTPUT ${qel_pch_dir}/host.cpp CONTENT "// Compiles the precompiled header only.\n")

if(QEL_PCH)
# The hosts. Test programs are executables (position-independent executable
# code, the test framework's main); the widget libraries and programs
# compile position-independent code, as a static library does.
add_library(qel_pch_qt STATIC ${qel_pch_dir}/host.cpp)
target_link_libraries(qel_pch_qt PRIVATE Qt6::Widgets)
target_precompile_headers(qel_pch_qt PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/qt.h)
set(qel_pch_test_libs)
if(QEL_BUILD_TESTS)
  find_package(GTest REQUIRED)
  add_executable(qel_pch_test ${qel_pch_dir}/host.cpp)
  target_link_libraries(qel_pch_test PRIVATE GTest::gtest GTest::gtest_main)
  target_precompile_headers(qel_pch_test PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/test.h)
  # Qt's core library alone brings its definition and position-independent
  # code, which the compiler holds against a header made without them.
  add_executable(qel_pch_core_test ${qel_pch_dir}/host.cpp)
  target_link_libraries(qel_pch_core_test PRIVATE Qt6::Core GTest::gtest GTest::gtest_main)
  target_precompile_headers(qel_pch_core_test PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/test.h)
  add_executable(qel_pch_qt_test ${qel_pch_dir}/host.cpp)
  target_link_libraries(qel_pch_qt_test PRIVATE Qt6::Widgets GTest::gtest GTest::gtest_main)
  target_precompile_headers(qel_pch_qt_test PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/qt_test.h)
  set(qel_pch_test_libs qel_pch_test qel_pch_core_test qel_pch_qt_test)
  foreach(host IN LISTS qel_pch_test_libs)
    target_compile_options(${host} PRIVATE ${QEL_TEST_CODE_OPTIONS})
  endforeach()
endif()
foreach(host qel_pch_qt ${qel_pch_test_libs})
  target_include_directories(${host} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${host} PRIVATE ${QEL_WARNINGS})
  set_target_properties(${host} PROPERTIES EXCLUDE_FROM_ALL ON)
endforeach()
endif()

foreach(target IN LISTS qel_all_targets)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$"
     OR target MATCHES "^qel_pch_")
    continue()
  endif()
  get_target_property(paths ${target} QEL_TEST_PATHS)
  if(NOT QEL_PCH)
    if(paths)
      target_compile_options(${target} PRIVATE
        "SHELL:-include ${CMAKE_SOURCE_DIR}/tests/support/testpaths.h")
    endif()
    continue()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(cxx FALSE)
  set(c FALSE)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$")
      set(cxx TRUE)
    elseif(source MATCHES "\\.c$")
      set(c TRUE)
    endif()
  endforeach()
  set(test FALSE)
  set(qt FALSE)
  set(core FALSE)
  if(cxx AND NOT c)
    qel_links(${target} GTest::gtest test)
    qel_links(${target} Qt6::Widgets qt)
    qel_links(${target} Qt6::Core core)
  endif()
  if(test AND qt)
    target_precompile_headers(${target} REUSE_FROM qel_pch_qt_test)
  elseif(test AND core)
    target_precompile_headers(${target} REUSE_FROM qel_pch_core_test)
  elseif(test)
    target_precompile_headers(${target} REUSE_FROM qel_pch_test)
  elseif(qt AND NOT paths)
    target_precompile_headers(${target} REUSE_FROM qel_pch_qt)
  elseif(paths)
    target_compile_options(${target} PRIVATE
      "SHELL:-include ${CMAKE_SOURCE_DIR}/tests/support/testpaths.h")
  endif()
endforeach()
