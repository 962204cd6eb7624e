// What every test program's sources include, compiled once per build: the
// test framework, the standard headers and the run-time paths of the trees.
#pragma once

#include <gtest/gtest.h>

#include "cmake/pch/std.h"
#include "tests/support/testpaths.h"
