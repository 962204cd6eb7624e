# Compiler cache and linker: a second build of the same sources, in this
# checkout or in another clone of it anywhere on the machine, takes its
# objects from ccache instead of compiling them again.
#
# ccache keys on the compiler's command line and the preprocessed text. The
# checkout's absolute path must reach neither: paths below the common root of
# the source and build trees are rewritten as relative ones (base_dir), the
# working folder stays out of the hash of a -g compile (hash_dir), and no
# target is given the checkout's path in a -D (tests read theirs at run
# time). The cache itself is ccache's own, ~/.cache/ccache unless CCACHE_DIR
# says otherwise.

if(QEL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(QEL_CCACHE_PROGRAM ccache)
  if(QEL_CCACHE_PROGRAM)
    # The deepest folder holding both trees; a build tree outside the
    # checkout makes it shallower, but never the root itself, which would
    # make the system headers relative too.
    set(root ${CMAKE_SOURCE_DIR})
    cmake_path(IS_PREFIX root ${CMAKE_BINARY_DIR} NORMALIZE inside)
    while(NOT inside)
      cmake_path(GET root PARENT_PATH root)
      cmake_path(IS_PREFIX root ${CMAKE_BINARY_DIR} NORMALIZE inside)
    endwhile()
    if(root STREQUAL "/")
      set(root ${CMAKE_SOURCE_DIR})
    endif()
    # Precompiled headers are taken from the cache as well: their defines
    # and build times do not change what a target compiles.
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${root} CCACHE_NOHASHDIR=1
                 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
                 ${QEL_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
    message(STATUS "Compiling through ${QEL_CCACHE_PROGRAM} (base ${root})")
  endif()
endif()

# mold, else lld, links the many test programs in a fraction of ld's time.
if(QEL_FAST_LINK)
  foreach(linker mold lld)
    find_program(QEL_LD_${linker} ld.${linker})
    if(QEL_LD_${linker})
      include(CheckCXXSourceCompiles)
      set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=${linker})
      check_cxx_source_compiles("int main() { return 0; }" QEL_LINKS_WITH_${linker})
      unset(CMAKE_REQUIRED_LINK_OPTIONS)
      if(QEL_LINKS_WITH_${linker})
        add_link_options(-fuse-ld=${linker})
        break()
      endif()
    endif()
  endforeach()
endif()
