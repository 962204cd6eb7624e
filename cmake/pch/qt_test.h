// The test programs that drive Qt's widgets: the widget headers as well.
#pragma once

#include "cmake/pch/qt.h"
#include "cmake/pch/test.h"
