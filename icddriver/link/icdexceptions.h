// The driver's exception tree. Every failure inside the driver is one of
// these; the exports turn the message into the host's error text. Command
// functions put their own prefix in front of a message and raise it again,
// so the message is mutable.
#pragma once

#include <stdexcept>
#include <string>

namespace icdtransport {
class TIcdTransport;
}

namespace icdexceptions {

class EICDException : public std::exception {
 public:
    explicit EICDException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }
    void SetMessage(std::string message) { message_ = std::move(message); }
    void Prefix(const std::string& prefix) { message_ = prefix + message_; }
    // The class's own name, as a report that names what stopped it shows it.
    virtual const char* ClassName() const noexcept { return "EICDException"; }

 private:
    std::string message_;
};

#define QEL_ICD_EXCEPTION(name, parent)                                    \
    class name : public parent {                                           \
     public:                                                               \
        explicit name(std::string message) : parent(std::move(message)) {} \
        const char* ClassName() const noexcept override { return #name; }  \
    }

QEL_ICD_EXCEPTION(EUmboException, EICDException);
QEL_ICD_EXCEPTION(EUmboDriversNotFound, EUmboException);
QEL_ICD_EXCEPTION(EICDZUVLinkLevel, EICDException);
QEL_ICD_EXCEPTION(EICDZUVNoAck, EICDZUVLinkLevel);
QEL_ICD_EXCEPTION(EICDZUVNoRsp, EICDZUVLinkLevel);
QEL_ICD_EXCEPTION(EICDZUVBadCommand, EICDException);
QEL_ICD_EXCEPTION(EICDZUVDifferentCommand, EICDException);
QEL_ICD_EXCEPTION(EICDZUVBadRsp, EICDException);
QEL_ICD_EXCEPTION(EICDZUVFirmwareNeedsReloading, EICDException);
QEL_ICD_EXCEPTION(EICDZUVNewFirmwareNeedsReloading, EICDException);
QEL_ICD_EXCEPTION(EICDZUVInvalidCheckSum, EICDException);
QEL_ICD_EXCEPTION(EICDZUVRS232LinkFailed, EICDException);
QEL_ICD_EXCEPTION(EICDMCLinkLevel, EICDException);
QEL_ICD_EXCEPTION(EICDMCNoRsp, EICDMCLinkLevel);
QEL_ICD_EXCEPTION(EICDMCBadCommand, EICDException);
QEL_ICD_EXCEPTION(EICDCannotChangeBaudRate, EICDException);
QEL_ICD_EXCEPTION(EICDInvalidBaudRate, EICDException);
QEL_ICD_EXCEPTION(EICDnoresponse, EICDException);
QEL_ICD_EXCEPTION(EICDMemoryVerifyFailed, EICDException);
QEL_ICD_EXCEPTION(EICDMemoryWriteFailed, EICDException);
QEL_ICD_EXCEPTION(EICDMemoryReadFailed, EICDException);
QEL_ICD_EXCEPTION(EICDDebuggerException, EICDException);
QEL_ICD_EXCEPTION(EICDDebugNotHalted, EICDDebuggerException);
QEL_ICD_EXCEPTION(EICDDebugNotReset, EICDDebuggerException);
QEL_ICD_EXCEPTION(EByteStructureException, EICDException);
QEL_ICD_EXCEPTION(EBSStructEmpty, EByteStructureException);

#undef QEL_ICD_EXCEPTION

// Runs body; a driver exception raised inside gets prefix in front of its
// message and goes on as the same exception, its class kept. Other
// exceptions pass unchanged.
template <class F>
void WithPrefix(const char* prefix, F&& body) {
    try {
        body();
    } catch (EICDException& e) {
        e.Prefix(prefix);
        throw;
    }
}

// The most stray bytes a no-response message shows before "...".
inline constexpr int kNoRspShownBytes = 201;

// Builds the no-response exception: waits 100 ms for late bytes, takes what
// the port still holds (at most kNoRspShownBytes; they are consumed), and
// appends the receive history and those bytes to message. The waiting and
// reading live here rather than in a constructor so that building the
// exception object itself can never fail halfway.
EICDZUVNoRsp MakeNoRsp(const std::string& message, icdtransport::TIcdTransport* port);

// "%.2x" of the driver: at least two upper-case hexadecimal digits.
std::string Hex2(unsigned value);
// "%.4x": at least four upper-case hexadecimal digits.
std::string Hex4(unsigned value);

}  // namespace icdexceptions
