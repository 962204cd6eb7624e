// The low-level command processor behind DBG_SEND_LL_COMMAND: raw access to
// the ICD's link for a host's own troubleshooting. It lends the driver's
// port to the host and takes it back, opens and closes it, restarts the
// ICD, sends hand-made packets, reads raw bytes and acknowledges them,
// bypassing the command layer and the chip models. The port sub-commands
// (0-3) are each build's own; the others are shared.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "icddriver/link/icdtransport.h"

namespace llprocessor {

using icdtransport::TIcdTransport;

// The parameter text of a sub-command read as lines "name=value" (CR, LF
// or both between them); names compare without case.
class TParams {
 public:
    explicit TParams(const std::string& text);
    // The value of name, or fallback when there is no such line.
    std::string Value(const std::string& name, const std::string& fallback = "") const;
    // The value as a number; fallback when missing or not a number.
    int Integer(const std::string& name, int fallback) const;

 private:
    std::string text_;
};

// A build's port sub-commands. Each raises what goes wrong.
struct TPortCommands {
    // 0: the port the host is about to own, just taken from the driver.
    std::function<void(TIcdTransport& port)> Detach;
    // 1: the port given back to the driver.
    std::function<void(TIcdTransport& port)> Attach;
    // 2: the parameters; the USB build only reads them.
    std::function<void(const TParams& params)> Open;
    // 3: the driver's port goes (IcdPort is freed afterwards).
    std::function<void(TIcdTransport& port)> Close;
};

// The build's port sub-commands, installed when the library loads.
void SetPortCommands(TPortCommands commands);

class TLLProcessor {
 public:
    // command: only the low seven bits count. result (a short string,
    // written only by the sub-commands that return data) is cut to 255
    // and then to resultLen characters. False with the message in errBuf;
    // an unknown sub-command answers false without one.
    bool Execute(int32_t command, const std::string& params, uint8_t* result, int32_t resultLen,
                 uint8_t* errBuf, int32_t maxLen);

 private:
    bool Run(int command, const std::string& params, std::string& result, bool& hasResult,
             uint8_t* errBuf, int32_t maxLen);

    // The port lent to the host by sub-command 0, until 1 gives it back.
    std::unique_ptr<TIcdTransport> keptPort_;
};

// The processor of the library, made on first use.
TLLProcessor& LLProcessor();
// At library load and unload: no processor, and so no kept port.
void FreeLLProcessor();

}  // namespace llprocessor
