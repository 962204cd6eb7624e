// The simulated ICD the session tests talk to, through the environment the
// D2XX stand-in reads when it is loaded or reset.
#pragma once

#include <string>

#include "tests/support/tempdir.h"

namespace sessiontest {

// The stand-in's library, a 16F877A without a kept chip state, the ICD's
// description, the target powered by the ICD, and no serial port.
struct TSimulatedIcd {
    qeltest::ScopedEnv library{"QEL_FTD2XX", std::string(QEL_TEST_BASE) + "/standins/libftd2xx.so"};
    qeltest::ScopedEnv noState{"QEL_SIMICD_STATE", ""};
    qeltest::ScopedEnv target{"QEL_SIMICD_TARGET", "PIC16F877A"};
    qeltest::ScopedEnv description{"QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40"};
    qeltest::ScopedEnv vdd{"QEL_SIMICD_VDD", ""};
    // The serial build, which the debugger list loads too, sees the
    // serial-lines stand-in with no port on it, not the machine's ports.
    qeltest::ScopedEnv serialLines{"QEL_SERIAL_LINES",
                                   std::string(QEL_TEST_BASE) + "/standins/seriallines.so"};
    qeltest::ScopedEnv noSerialPorts{"QEL_SERIAL_PORTS", ""};
};

}  // namespace sessiontest
