#include "icddriver/link/icdexceptions.h"

#include <cstdio>

#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdtransport.h"

namespace icdexceptions {

std::string Hex2(unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X", value);
    return buf;
}

std::string Hex4(unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", value);
    return buf;
}

EICDZUVNoRsp MakeNoRsp(const std::string& message, icdtransport::TIcdTransport* port) {
    comdeviceu::Delay(100);
    icdtransport::TBytes stray;
    bool more = false;
    if (port != nullptr) {
        while (port->Available(1) > 0) {
            if (static_cast<int>(stray.size()) == kNoRspShownBytes) {
                more = true;
                break;
            }
            stray.push_back(port->ReadByte());
        }
    }
    icdtransport::TBytes shown = comdeviceu::TakeReceiveHistory();
    shown.insert(shown.end(), stray.begin(), stray.end());
    std::string text;
    for (uint8_t b : shown) text += Hex2(b) + " ";
    if (more) text += "...";
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) return EICDZUVNoRsp(message);
    return EICDZUVNoRsp(message + " Data in buffer: " + text);
}

}  // namespace icdexceptions
