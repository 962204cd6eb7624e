// Where the tests find the USB-serial stand-in: the build at the default
// widths of the library's values, or the one QEL_TEST_FTD2XX names (ctest
// runs some test programs a second time against the build with the other
// widths).
#pragma once

#include <cstdlib>
#include <string>

namespace qeltest {

inline std::string Ftd2xxStandIn() {
    const char* named = std::getenv("QEL_TEST_FTD2XX");
    return named != nullptr && *named != '\0'
               ? named
               : std::string(QEL_TEST_BASE) + "/standins/libftd2xx.so";
}

}  // namespace qeltest
