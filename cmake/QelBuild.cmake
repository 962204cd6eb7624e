# Shared build settings: warnings, sanitizers, and the install-base layout of
# the build tree (build/base/dll, ide, icd, ...), which `cmake --install`
# reproduces under the install prefix.

set(QEL_BASE ${CMAKE_BINARY_DIR}/base)
# Every build warns with -Wall -Wextra; warnings stop the build only where
# the build asks for it (QEL_WERROR: the test build and CI), so a user's
# compiler with warnings of its own still builds the tool set.
set(QEL_WARNINGS -Wall -Wextra $<$<BOOL:${QEL_WERROR}>:-Werror>)
# g++ 12, once it optimises, reports faults inside the inlined copies of
# std::string and std::vector where there are none: -Wrestrict (memcpy "may
# overlap"), -Warray-bounds ("offset 2 is out of the bounds [0, 2]"),
# where that one is quiet -Wstringop-overread ("reading 1 or more bytes from
# a region of size 0"), and -Wstringop-overflow ("specified bound between
# 9223372036854775810 and 18446744073709551615" for "," + std::to_string(n)),
# -Wmaybe-uninitialized (the members of a std::vector or std::string in a
# table of cases "may be used uninitialized") and -Wuse-after-free ("pointer
# used after operator delete" in the allocator). Those are quieted for that
# compiler's optimised builds alone; every other compiler, and the test
# build (Debug, its code under test optimised), keeps them.
set(qel_gcc12_optimised
    "$<AND:$<COMPILE_LANG_AND_ID:CXX,GNU>,$<VERSION_GREATER_EQUAL:$<CXX_COMPILER_VERSION>,12>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>,$<NOT:$<CONFIG:Debug>>>")
foreach(warning restrict array-bounds stringop-overread stringop-overflow maybe-uninitialized
                use-after-free)
  list(APPEND QEL_WARNINGS $<${qel_gcc12_optimised}:-Wno-${warning}>)
endforeach()

# Unity builds: each target's C++ sources compile together, in batches, one
# compiler run a batch. Most of what a source costs to compile is the
# headers, templates and inline code it shares with its neighbours, which a
# batch compiles once. Names local to a source (an anonymous namespace, a
# static) therefore differ between the sources of a target.
option(QEL_UNITY "Compile each target's sources together, in batches" ON)
set(QEL_UNITY_BATCH_SIZE 16 CACHE STRING "Sources a unity batch holds at most (0: all of a target)")
if(QEL_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QEL_UNITY_BATCH_SIZE})
  # A batch includes its sources, so GCC takes a test fixture of an
  # anonymous namespace, which a test's class derives from, for one a header
  # defines.
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
endif()

# The test programs' own code is their checks, each run a few times: in a
# Debug build (the sanitizer build of scripts/test) it compiles without
# optimisation, whatever the build's flags ask of the code under test, which
# keeps them. Optimising the test framework's macros and the sanitizers'
# checks in them was most of the build's time.
set(QEL_TEST_CODE_OPTIONS $<$<CONFIG:Debug>:-O0>)

if(QEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QEL_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang "
                        "-DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Coverage for libFuzzer's guidance everywhere; only the fuzz targets link
  # its main.
  add_compile_options(-fsanitize=fuzzer-no-link)
  set(QEL_SANITIZE ON)
endif()

if(QEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Libraries and programs in the base find the shared pieces in base/dll.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

# qel_library(name SOURCES ... [DEPS ...]): one static library per folder.
function(qel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QEL_WARNINGS})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} ${ARG_DEPS})
endfunction()

# qel_place(target folder): puts a program or shared library into its folder of
# the install base, in the build tree and on install.
# A program or library looks for the base's libraries in its own folder and
# in the base's dll, and nowhere else: a folder above the base may be anyone's
# (an install in a shared folder). The build tree's copy carries the
# installed search path as it is: a build path padded for the install would
# end in an empty entry, which the loader takes as the working folder.
function(qel_place target folder)
  set(rpath "$ORIGIN")
  if(NOT folder STREQUAL "dll")
    set(up "")
    if(NOT folder STREQUAL ".")
      string(REPLACE "/" ";" parts "${folder}")
      foreach(part IN LISTS parts)
        string(APPEND up "../")
      endforeach()
    endif()
    list(APPEND rpath "$ORIGIN/${up}dll")
  endif()
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${QEL_BASE}/${folder}
    LIBRARY_OUTPUT_DIRECTORY ${QEL_BASE}/${folder}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${rpath}")
  target_compile_options(${target} PRIVATE ${QEL_WARNINGS})
  install(TARGETS ${target} RUNTIME DESTINATION ${folder} LIBRARY DESTINATION ${folder})
  qel_installs(${target})
endfunction()

# qel_installs(target...): what `cmake --install` puts down comes from these
# targets, so whatever installs the base (a test of the install) depends on
# them all (QEL_INSTALLED_TARGETS).
function(qel_installs)
  set_property(GLOBAL APPEND PROPERTY QEL_INSTALLED_TARGETS ${ARGN})
endfunction()

# qel_shared_module(name folder SOURCES ... DEPS ...): a dlopen'ed library named
# exactly name.so (no lib prefix), as the loaders look it up by base name.
function(qel_shared_module name folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" C_VISIBILITY_PRESET hidden
                                           CXX_VISIBILITY_PRESET hidden)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  qel_place(${name} ${folder})
endfunction()

# qel_program(name folder SOURCES ... DEPS ...)
function(qel_program name folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  qel_place(${name} ${folder})
  # Programs carry no version resource; the installation inventory reads this
  # manifest beside each program instead.
  file(GENERATE OUTPUT ${QEL_BASE}/${folder}/${name}.version
       CONTENT "[040904E4]\nFileVersion=${PROJECT_VERSION}\n")
  install(FILES ${QEL_BASE}/${folder}/${name}.version DESTINATION ${folder})
endfunction()

# qel_base_file(source folder): copies a data file into the install base.
function(qel_base_file source folder)
  get_filename_component(fname ${source} NAME)
  configure_file(${source} ${QEL_BASE}/${folder}/${fname} COPYONLY)
  install(FILES ${source} DESTINATION ${folder})
endfunction()

# The empty folders of the base exist from the start, so the folder lookups
# behave the same in a fresh build tree as in an installation. devices and
# drivers are where a compiler's chip headers and drivers go, the include
# folders qel and zuvc look in by default.
foreach(folder dll ide icd zuvc utils zorvu watch devices drivers debuggers/ZUVUSB
               debuggers/ZUVICD debuggers/SIMDLL)
  file(MAKE_DIRECTORY ${QEL_BASE}/${folder})
  install(DIRECTORY DESTINATION ${folder})
endforeach()

# Test and benchmark hosts that load the driver libraries sit one folder
# below a base of their own, whose folders are the build's install base:
# the libraries find that base (and the device database in it) from the
# host's folder, as they do from a program's, while the install base itself
# holds no test program.
set(QEL_TEST_HOST ${CMAKE_BINARY_DIR}/testbase)
if(QEL_BUILD_TESTS OR QEL_BUILD_BENCH)
  file(MAKE_DIRECTORY ${QEL_TEST_HOST}/tests)
  foreach(folder dll ide icd zuvc utils zorvu watch debuggers standins)
    if(NOT EXISTS ${QEL_TEST_HOST}/${folder})
      file(MAKE_DIRECTORY ${QEL_BASE}/${folder})
      file(CREATE_LINK ${QEL_BASE}/${folder} ${QEL_TEST_HOST}/${folder} SYMBOLIC)
    endif()
  endforeach()
endif()

# Tests and benchmarks find the trees through a small library that alone
# holds their absolute paths (tests/support/testpaths.h).
if(QEL_BUILD_TESTS OR QEL_BUILD_BENCH)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/testpaths/testpaths_trees.cpp
       CONTENT "namespace qel_test {\nextern const char kSourceTree[] = R\"(@CMAKE_SOURCE_DIR@)\";\nextern const char kBuildTree[] = R\"(@CMAKE_BINARY_DIR@)\";\n}  // namespace qel_test\n"
       @ONLY)
  add_library(qel_test_paths STATIC ${CMAKE_SOURCE_DIR}/tests/support/testpaths.cpp
                                    ${CMAKE_BINARY_DIR}/testpaths/testpaths_trees.cpp)
  target_include_directories(qel_test_paths PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(qel_test_paths PRIVATE ${QEL_WARNINGS})
endif()

# qel_path_definitions(target NAME path ...): each NAME, in the target's C++
# sources, is the path at run time: a path below the source or build tree,
# or a file the build makes ($<TARGET_FILE:...>). The compile line carries
# only the part below the tree, so it is the same in every clone.
function(qel_path_definitions target)
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args name value)
    if(value MATCHES "^\\$<")
      set(tree build)
      set(rel "$<PATH:RELATIVE_PATH,${value},${CMAKE_BINARY_DIR}>")
    else()
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${value}" NORMALIZE in_build)
      cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${value}" NORMALIZE in_source)
      if(in_build)
        set(tree build)
        file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${value})
      elseif(in_source)
        set(tree source)
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${value})
      else()
        message(FATAL_ERROR "${target}: ${name} names ${value}, outside the source and build trees")
      endif()
    endif()
    set(fn qel_test_${tree}_path)
    target_compile_definitions(${target} PRIVATE "${name}=${fn}(\"${rel}\")")
  endwhile()
  target_link_libraries(${target} PRIVATE qel_test_paths)
  # Their declarations reach the sources through the precompiled header of
  # the tests, or a forced include (QelPrecompiledHeaders.cmake).
  set_target_properties(${target} PROPERTIES QEL_TEST_PATHS ON)
endfunction()
