// A scripted ICD driver library for the icd tests (see stubdriver.h).
#include "tests/icd/stubdriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// A scripted failure holds the text written to the caller's error buffer and how many more calls
// fail. A count of -1 keeps it for every call; a positive count is worn down by Call, and the
// entry is erased at zero.
struct TFailure {
    std::string text;
    int times;  // -1: every call
};

// All state of the library: failures and values keyed by export or knob name, the call record with
// one line per call, and the warning callback last accepted.
struct TStub {
    std::map<std::string, TFailure> failures;
    std::map<std::string, std::string> values;
    std::string calls;
    TZuvWarningCallback warning = nullptr;
};

// A function-local static, so the state exists on first use from any export and lasts for the
// process; stub_reset assigns a fresh TStub rather than destroying this one.
TStub& Stub() {
    static TStub s;
    return s;
}

// Looks up a knob: the stored text for key, or def when stub_set never set it. Each caller parses
// the number itself.
std::string Value(const char* key, const char* def) {
    const auto it = Stub().values.find(key);
    return it != Stub().values.end() ? it->second : def;
}

// Writes s as a length-prefixed short string: buf[0] holds the length and the bytes follow with no
// terminator. At most max bytes are copied, and a negative max copies none; "0.01" with max 255
// gives 04 then the four characters. A null buf, as passed by exports without an error buffer,
// writes nothing.
void Put(const std::string& s, uint8_t* buf, int32_t max) {
    if (buf == nullptr) return;
    const size_t n = std::min<size_t>(s.size(), max < 0 ? 0 : static_cast<size_t>(max));
    buf[0] = static_cast<uint8_t>(n);
    std::memcpy(buf + 1, s.data(), n);
}

// Reads a length-prefixed string back, taking the count from s[0] and the characters after it;
// null gives an empty string.
std::string Text(const uint8_t* s) {
    return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : "";
}

// Records the call; 0 with the failure's text in err when one is set.
uint8_t Call(const char* name, uint8_t* err, int32_t max, const std::string& args = "") {
    auto& s = Stub();
    // Each line is the export name, then a space and the arguments when there are any, as in
    // "DBG_ERASE_CHIP 1"; stub_calls returns the whole record.
    s.calls += std::string(name) + (args.empty() ? "" : " " + args) + "\n";
    const auto it = s.failures.find(name);
    if (it == s.failures.end()) return 1;
    Put(it->second.text, err, max);
    // Only counted failures run out. The count of 1 set by stub_fail_once reaches 0 here and the
    // entry goes, while -1 stays until stub_fail clears it.
    if (it->second.times > 0 && --it->second.times == 0) s.failures.erase(it);
    return 0;
}

// Upper-case hex padded with zeros to digits, so Hex(0x21, 4) gives "0021"; a value wider than
// digits is not cut.
std::string Hex(unsigned v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

}  // namespace

extern "C" {

// Assigning a default TStub clears every failure, knob and recorded call, and forgets the warning
// callback.
void stub_reset(void) { Stub() = TStub{}; }
// A null text removes the failure, so the export succeeds again; any other text makes every later
// call fail with it.
void stub_fail(const char* name, const char* text) {
    if (text)
        Stub().failures[name] = {text, -1};
    else
        Stub().failures.erase(name);
}
void stub_fail_once(const char* name, const char* text) { Stub().failures[name] = {text, 1}; }
// Overwrites any earlier value for key; values stay text until an export parses them.
void stub_set(const char* key, const char* value) { Stub().values[key] = value; }
const char* stub_calls(void) { return Stub().calls.c_str(); }
// Lets a test reach the callback that the code under test registered through
// DBG_SET_WARNING_CALLBACK; it is null until a registration succeeds.
TZuvWarningCallback stub_warning_callback(void) { return Stub().warning; }

// DBG_NAME and DBG_DLL_VERSION are not recorded and cannot be made to fail.
void DBG_NAME(uint8_t* Result) { Put(Value("name", "STUB"), Result, 255); }
void DBG_DLL_VERSION(uint8_t* Result) { Put("0.01", Result, 255); }
uint8_t DBG_SET_DIRECTORY(void) { return Call("DBG_SET_DIRECTORY", nullptr, 0); }
uint8_t DBG_ESTABLISH_COMMUNICATION(const uint8_t* IniFile, uint8_t* e, int32_t m) {
    return Call("DBG_ESTABLISH_COMMUNICATION", e, m, Text(IniFile));
}
// On success it fills three option lines and sets Count to 3. Each line holds a caption, a kind,
// an empty field, the knob value and a key, separated by semicolons. Options must have room for
// three entries.
uint8_t DBG_GET_OPTIONS(TShortString* Options, int32_t* Count) {
    const uint8_t ok = Call("DBG_GET_OPTIONS", nullptr, 0);
    if (ok) {
        Put("ICD F/W;S;;" + Value("firmware", "ZUV 2.05") + ";firmware", Options[0], 255);
        Put("Processor;S;;" + Value("target", "PIC16F877A") + ";target", Options[1], 255);
        Put("Baud Rate;IR;;" + Value("baud", "250000") + ";speed", Options[2], 255);
        *Count = 3;
    }
    return ok;
}
uint8_t DBG_DISCONNECT(uint8_t* e, int32_t m) { return Call("DBG_DISCONNECT", e, m); }
// The check is recorded with the port number. Only the port equal to the "port" knob (default 3)
// answers 1, and a failure set for this export does not change the answer.
uint8_t DBG_IS_PORT_AVALIBLE(int32_t Port) {
    Call("DBG_IS_PORT_AVALIBLE", nullptr, 0, std::to_string(Port));
    return Port == std::atoi(Value("port", "3").c_str()) ? 1 : 0;
}
uint8_t DBG_LAUNCH_CONFIGURATION(const uint8_t*, TConnectionSettings*, uint8_t* e, int32_t m) {
    return Call("DBG_LAUNCH_CONFIGURATION", e, m);
}
// The callback is kept only when the call succeeds, so a failed registration leaves the earlier
// one in place.
uint8_t DBG_SET_WARNING_CALLBACK(TZuvWarningCallback Callback, uint8_t* e, int32_t m) {
    const uint8_t ok = Call("DBG_SET_WARNING_CALLBACK", e, m);
    if (ok) Stub().warning = Callback;
    return ok;
}
// Families is parsed with base 0, so "4" and "0x04" give the same value; Raw is always 3.
uint8_t DBG_GET_SUPPORTED_TARGETS(uint8_t* Families, uint8_t* Raw, uint8_t* e, int32_t m) {
    const uint8_t ok = Call("DBG_GET_SUPPORTED_TARGETS", e, m);
    if (ok) {
        *Families = static_cast<uint8_t>(std::strtol(Value("families", "6").c_str(), nullptr, 0));
        *Raw = 3;
    }
    return ok;
}
// Always reports one device at index 0 and returns 1, whatever failure is set; Devices needs room
// for one entry.
uint8_t DBG_Get_Device_info(int32_t* Count, TUsbDeviceInfo* Devices) {
    Call("DBG_Get_Device_info", nullptr, 0);
    Put("ZUV Umbo40", Devices[0].Description, 255);
    Devices[0].Index = 0;
    *Count = 1;
    return 1;
}
uint8_t DBG_UMBO_CHECK(void) { return Call("DBG_UMBO_CHECK", nullptr, 0); }
uint8_t DBG_VORKA_CHECK(void) { return Call("DBG_VORKA_CHECK", nullptr, 0); }
uint8_t DBG_STARTLOG(uint8_t* e, int32_t m) { return Call("DBG_STARTLOG", e, m); }
uint8_t DBG_FINISHLOG(uint8_t* e, int32_t m) { return Call("DBG_FINISHLOG", e, m); }
uint8_t DBG_TEST_ICD(uint8_t* e, int32_t m) { return Call("DBG_TEST_ICD", e, m); }
uint8_t DBG_TEST_ICD1(uint8_t*, int32_t, uint8_t* e, int32_t m) {
    return Call("DBG_TEST_ICD1", e, m);
}
uint8_t DBG_TEST_COMM(int32_t Port, uint8_t* Report, int32_t MaxLen) {
    return Call("DBG_TEST_COMM", Report, MaxLen, std::to_string(Port));
}
// The "revision" knob is parsed with base 0 and cut to one byte, so "0x23" reads as 35.
uint8_t DBG_READ_REVISION(uint8_t* Revision, uint8_t* e, int32_t m) {
    const uint8_t ok = Call("DBG_READ_REVISION", e, m);
    if (ok)
        *Revision =
            static_cast<uint8_t>(std::strtol(Value("revision", "0x23").c_str(), nullptr, 0));
    return ok;
}
// Recorded as 0x followed by two hex digits.
uint8_t DBG_WRITE_REVISION(uint8_t Revision, uint8_t* e, int32_t m) {
    return Call("DBG_WRITE_REVISION", e, m, "0x" + Hex(Revision, 2));
}
uint8_t DBG_UPDATE_FIRMWARE(const uint8_t* HexFile, TZuvProgressCallback Progress, uint8_t* e,
                            int32_t m) {
    // Whether the file is there while the driver reads it.
    const std::string file = Text(HexFile);
    // The file is only opened and closed to test whether it is there; the result decides whether
    // the recorded line ends in "present" or "missing".
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f) std::fclose(f);
    const std::string args = file + (f ? " present" : " missing");
    // The "progress" knob (default 3) sets how many progress calls come before the driver call.
    const int steps = std::atoi(Value("progress", "3").c_str());
    for (int i = 0; Progress && i < steps; ++i) {
        TShortString text = {};
        Put("Update Firmware", text, 255);
        // Percentages run from 0 to 100. With 3 steps, i*100/2 gives 0, 50 and 100; with one step,
        // max keeps the divisor at 1 and gives 0. A false return cancels.
        if (!Progress(i * 100 / std::max(steps - 1, 1), 1, text)) {
            // The call is recorded before the cancel text overwrites whatever Call wrote. A
            // canceled update therefore still shows in stub_calls, and it returns 0 even when no
            // failure is set.
            Call("DBG_UPDATE_FIRMWARE", e, m, args);
            Put("Canceled by the user", e, m);
            return 0;
        }
    }
    return Call("DBG_UPDATE_FIRMWARE", e, m, args);
}
uint8_t DBG_SEND_LL_COMMAND(int32_t Command, const uint8_t* Params, uint8_t*, int32_t, uint8_t* e,
                            int32_t m) {
    // The parameters as text, line ends and other control bytes as \xNN.
    std::string params;
    // Bytes below 0x20 become \xNN, so a carriage return is recorded as \x0D and each call stays
    // on one line of the record.
    for (const char c : Text(Params))
        params += static_cast<uint8_t>(c) < 0x20 ? "\\x" + Hex(static_cast<uint8_t>(c), 2)
                                                 : std::string(1, c);
    return Call("DBG_SEND_LL_COMMAND", e, m, std::to_string(Command) + " " + params);
}
uint8_t DBG_TEST_PRODUCTION(uint8_t Test, uint8_t Option, uint8_t*, int32_t, uint8_t*, uint8_t*,
                            uint8_t*, uint8_t* e, int32_t m) {
    // Recorded as the test number in decimal, then the option as 0x and two hex digits.
    return Call("DBG_TEST_PRODUCTION", e, m, std::to_string(Test) + " 0x" + Hex(Option, 2));
}
uint8_t DBG_TEST_TARGET(uint8_t* Name, int32_t NameLen, uint8_t* e, int32_t m) {
    const uint8_t ok = Call("DBG_TEST_TARGET", e, m);
    // DBG_TEST_TARGET and DBG_GET_TARGET_NAME answer the same "target" knob, cut to NameLen bytes.
    if (ok) Put(Value("target", "PIC16F877A"), Name, NameLen);
    return ok;
}
uint8_t DBG_GET_TARGET_NAME(uint8_t* Name, int32_t NameLen, uint8_t, uint8_t* e, int32_t m) {
    const uint8_t ok = Call("DBG_GET_TARGET_NAME", e, m);
    if (ok) Put(Value("target", "PIC16F877A"), Name, NameLen);
    return ok;
}
uint8_t DBG_FORCE_CHIP(const uint8_t* PartName, uint8_t* e, int32_t m) {
    return Call("DBG_FORCE_CHIP", e, m, Text(PartName));
}
uint8_t DBG_GET_DEVICE_ID(uint8_t, uint8_t*, int32_t, uint8_t* e, int32_t m) {
    return Call("DBG_GET_DEVICE_ID", e, m);
}
// Uses the same progress and cancel loop as the firmware update; the progress text names the file.
uint8_t DBG_DOWNLOAD_TO_TARGET(const uint8_t* FileName, uint8_t* Debug,
                               TZuvProgressCallback Progress, uint8_t* e, int32_t m) {
    const int steps = std::atoi(Value("progress", "3").c_str());
    for (int i = 0; Progress && i < steps; ++i) {
        TShortString text = {};
        Put("Write Data: " + Text(FileName), text, 255);
        if (!Progress(i * 100 / std::max(steps - 1, 1), 1, text)) {
            Call("DBG_DOWNLOAD_TO_TARGET", e, m, Text(FileName));
            Put("Canceled by the user", e, m);
            return 0;
        }
    }
    // Debug is recorded as its byte value, or as -1 when the pointer is null.
    return Call("DBG_DOWNLOAD_TO_TARGET", e, m,
                Text(FileName) + " debug=" + std::to_string(Debug ? *Debug : -1));
}
uint8_t DBG_DOWNLOAD_TO_TARGET1(const uint8_t*, uint8_t*, TZuvProgressCallback, uint8_t* e,
                                int32_t m, uint8_t) {
    return Call("DBG_DOWNLOAD_TO_TARGET1", e, m);
}
uint8_t DBG_VERIFY_HEX_FILE(const uint8_t*, TZuvProgressCallback, uint8_t* e, int32_t m) {
    return Call("DBG_VERIFY_HEX_FILE", e, m);
}
// Serves a two-step read. With a null Buffer the call records "size" and only sets Size; a later
// call with a buffer records "buffer N" and copies the report with its terminator. Size counts the
// terminator, so report "abc" gives 4, and an empty report gives 0.
uint8_t DBG_GET_VERIFICATION_RESULTS(char* Buffer, int32_t BufSize, uint32_t* Size, uint8_t* Msg) {
    const std::string report = Value("report", "");
    const uint8_t ok = Call("DBG_GET_VERIFICATION_RESULTS", Msg, 255,
                            Buffer ? "buffer " + std::to_string(BufSize) : "size");
    if (!ok) return 0;
    *Size = report.empty() ? 0 : static_cast<uint32_t>(report.size() + 1);
    // A buffer smaller than the report plus its terminator is left untouched, and the call still
    // returns 1.
    if (Buffer && BufSize >= static_cast<int32_t>(report.size() + 1))
        std::memcpy(Buffer, report.c_str(), report.size() + 1);
    return 1;
}
uint8_t DBG_VERIFY_BLANK(int32_t Region, uint8_t Flag, TZuvProgressCallback, uint8_t* e,
                         int32_t m) {
    return Call("DBG_VERIFY_BLANK", e, m, std::to_string(Region) + " " + std::to_string(Flag));
}
uint8_t DBG_ERASE_CHIP(uint8_t Mode, uint8_t* e, int32_t m) {
    return Call("DBG_ERASE_CHIP", e, m, std::to_string(Mode));
}
uint8_t DBG_UPLOAD_FROM_TARGET(const uint8_t*, TZuvProgressCallback, uint8_t* e, int32_t m) {
    return Call("DBG_UPLOAD_FROM_TARGET", e, m);
}
uint8_t DBG_CALC_CHECKSUM(uint16_t*, TZuvProgressCallback, uint8_t* e, int32_t m) {
    return Call("DBG_CALC_CHECKSUM", e, m);
}
uint8_t DBG_READ_CONFIGURATION(uint8_t*, int32_t, uint8_t*, int32_t, uint8_t* e, int32_t m) {
    return Call("DBG_READ_CONFIGURATION", e, m);
}
uint8_t DBG_SET_ERASE_MODE(uint8_t EraseMode, uint8_t ProgramMode, uint8_t* e, int32_t m) {
    return Call("DBG_SET_ERASE_MODE", e, m,
                std::to_string(EraseMode) + " " + std::to_string(ProgramMode));
}
uint8_t DBG_SET_BURN_MODE(uint8_t Mode, uint8_t* e, int32_t m) {
    return Call("DBG_SET_BURN_MODE", e, m, std::to_string(Mode));
}
uint8_t DBG_SET_PROGRAMMING_VOLTAGE(uint8_t Level, uint8_t* e, int32_t m) {
    return Call("DBG_SET_PROGRAMMING_VOLTAGE", e, m, std::to_string(Level));
}
uint8_t DBG_READ_VDD(uint8_t, double* Vdd, uint8_t* e, int32_t m) {
    const uint8_t ok = Call("DBG_READ_VDD", e, m);
    // Parsed with atof, so text that is not a number gives 0.0.
    if (ok) *Vdd = std::atof(Value("vdd", "5.0").c_str());
    return ok;
}
// Opcode comes from the "opcode" knob parsed with base 0, and Frequency from the "speed" knob;
// Flag is recorded in decimal.
uint8_t DBG_CALIBRATE_TARGET(uint16_t* Opcode, double* Frequency, uint8_t* e, int32_t m,
                             uint8_t Flag) {
    const uint8_t ok = Call("DBG_CALIBRATE_TARGET", e, m, std::to_string(Flag));
    if (ok) {
        *Opcode = static_cast<uint16_t>(std::strtol(Value("opcode", "0x3480").c_str(), nullptr, 0));
        *Frequency = std::atof(Value("speed", "4000.0").c_str());
    }
    return ok;
}
uint8_t DBG_HALT(uint8_t* e, int32_t m) { return Call("DBG_HALT", e, m); }
uint8_t DBG_RUN(uint8_t* e, int32_t m) { return Call("DBG_RUN", e, m); }
uint8_t DBG_MCLR_VDD(uint8_t* e, int32_t m) { return Call("DBG_MCLR_VDD", e, m); }
uint8_t DBG_RESET(uint8_t* e, int32_t m) { return Call("DBG_RESET", e, m); }
uint8_t DBG_GO(int32_t*, uint8_t*, uint8_t*, uint8_t* e, int32_t m) { return Call("DBG_GO", e, m); }
uint8_t DBG_STEP(int32_t*, uint8_t*, uint8_t, uint8_t* e, int32_t m) {
    return Call("DBG_STEP", e, m);
}
uint8_t DBG_STOP(uint8_t* e, int32_t m) { return Call("DBG_STOP", e, m); }
uint8_t DBG_SET_BREAK(int32_t, uint8_t* e, int32_t m) { return Call("DBG_SET_BREAK", e, m); }
uint8_t DBG_CLEAR_BREAK(int32_t, uint8_t* e, int32_t m) { return Call("DBG_CLEAR_BREAK", e, m); }
uint8_t DBG_SET_BREAK_MODE(uint8_t, uint8_t* e, int32_t m) {
    return Call("DBG_SET_BREAK_MODE", e, m);
}
uint8_t DBG_READ_RAM(uint16_t, uint16_t, uint8_t*, uint8_t* e, int32_t m) {
    return Call("DBG_READ_RAM", e, m);
}
uint8_t DBG_WRITE_RAM(uint16_t, uint16_t, const uint8_t*, uint8_t* e, int32_t m) {
    return Call("DBG_WRITE_RAM", e, m);
}
uint8_t DBG_READ_ROM(uint8_t, int32_t, int32_t, uint16_t*, uint8_t* e, int32_t m) {
    return Call("DBG_READ_ROM", e, m);
}
uint8_t DBG_WRITE_ROM(uint8_t, int32_t, int32_t, const uint16_t*, uint8_t* e, int32_t m) {
    return Call("DBG_WRITE_ROM", e, m);
}
uint8_t DBG_READ_EEPROM(uint8_t, uint16_t, uint16_t, uint8_t*, uint8_t* e, int32_t m) {
    return Call("DBG_READ_EEPROM", e, m);
}
uint8_t DBG_WRITE_EEPROM(uint8_t, uint16_t, uint16_t, const uint8_t*, uint8_t* e, int32_t m) {
    return Call("DBG_WRITE_EEPROM", e, m);
}
uint8_t DBG_MODIFY_ROM(int32_t Address, int32_t Count, const uint16_t* Data, uint8_t* e,
                       int32_t m) {
    // Recorded as the address in four hex digits, the count in decimal, then each word in four hex
    // digits, as in "0100 2 3401 3402". A count of 0 records only the address and the count.
    std::string args = Hex(static_cast<unsigned>(Address), 4) + " " + std::to_string(Count);
    for (int32_t i = 0; i < Count; ++i) args += " " + Hex(Data[i], 4);
    return Call("DBG_MODIFY_ROM", e, m, args);
}
uint8_t DBG_MODIFY_EEPROM(uint16_t Address, uint16_t Count, const uint8_t* Data, uint8_t* e,
                          int32_t m) {
    std::string args = Hex(Address, 4) + " " + std::to_string(Count);
    // Same layout, with each byte as two hex digits, as in "0005 2 09 00".
    for (uint16_t i = 0; i < Count; ++i) args += " " + Hex(Data[i], 2);
    return Call("DBG_MODIFY_EEPROM", e, m, args);
}
uint8_t DBG_READ_STACK(uint16_t*, void*, uint8_t* e, int32_t m) {
    return Call("DBG_READ_STACK", e, m);
}
uint8_t DBG_VALID_RAM(uint16_t, uint16_t, uint8_t*, uint8_t* e, int32_t m) {
    return Call("DBG_VALID_RAM", e, m);
}
uint8_t DBG_GET_CLOCK_SPEED(uint8_t, double*, uint8_t* e, int32_t m) {
    return Call("DBG_GET_CLOCK_SPEED", e, m);
}
uint8_t DBG_SET_TARGET_OUTPUT(TZuvTargetOutputCallback) {
    return Call("DBG_SET_TARGET_OUTPUT", nullptr, 0);
}
uint8_t DBG_SEND_TARGET_INPUT(uint8_t, uint8_t* e, int32_t m) {
    return Call("DBG_SEND_TARGET_INPUT", e, m);
}
uint8_t DBG_VORKA_SET_TARGET(char, uint16_t, uint8_t* e, int32_t m) {
    return Call("DBG_VORKA_SET_TARGET", e, m);
}
uint8_t DBG_VORKA_DEACTIVATE(uint8_t, uint8_t* e, int32_t m) {
    return Call("DBG_VORKA_DEACTIVATE", e, m);
}
uint8_t DBG_VORKA_BUTTON_PRESSED(uint8_t*, uint8_t* e, int32_t m) {
    return Call("DBG_VORKA_BUTTON_PRESSED", e, m);
}
uint8_t DBG_VORKA_SET_STATUS(uint8_t, uint8_t* e, int32_t m) {
    return Call("DBG_VORKA_SET_STATUS", e, m);
}
uint8_t DBG_VORKA_PRODUCTION(uint8_t* e, int32_t m) { return Call("DBG_VORKA_PRODUCTION", e, m); }
uint8_t DBG_VORKA_BUTTON_CONTROL(uint8_t, uint8_t* e, int32_t m) {
    return Call("DBG_VORKA_BUTTON_CONTROL", e, m);
}
#ifndef QEL_STUB_LACKS_LAST
// Left out of the build that defines QEL_STUB_LACKS_LAST, so that copy of the library lacks this
// export.
uint8_t DBG_VORKA_PRODUCTION_TEST(uint8_t* e, int32_t m) {
    return Call("DBG_VORKA_PRODUCTION_TEST", e, m);
}
#endif

}  // extern "C"
