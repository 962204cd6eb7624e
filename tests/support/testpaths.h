// Where a test or benchmark finds the source tree (its fixtures) and the
// build tree (the install base, the programs and libraries the build made).
// The build hands each path over relative to its tree, and only one small
// library knows the trees themselves, so no other object of a test holds
// the checkout's own path and a build of another clone compiles to the same
// objects (the compiler cache reuses them).
//
// The QEL_TEST_* and similar path names of the build call these functions
// (declaring them where they are used, so no source needs this header): use
// them as values, never glued to a string literal.
#pragma once

// The path below the source tree, or the tree itself for "". The text lives
// as long as the program.
const char* qel_test_source_path(const char* relative);
// The path below the build tree, or the tree itself for "".
const char* qel_test_build_path(const char* relative);
