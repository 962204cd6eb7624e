/* A driver library for the debugger's tests: the 49 names the debugger binds,
 * each left out when OMIT_<name> is defined. The calls the debugger wraps
 * are written to a record ("NAME arg arg ...") that fake_driver_calls
 * returns and clears. FAKE_NAME names the library (empty otherwise);
 * FAKE_CONNECTS lets it connect and offer an empty "Processor" row, as a
 * simulator does; FAKE_PROGRAMMER adds the firmware row of a production
 * programmer whose socket operations are refused, FAKE_ICD that of an ICD
 * (fake_driver_firmware changes its text) with a 16F877A on its cable.
 * fake_driver_refuse_erase makes the next erase mode pairs fail,
 * fake_driver_fail the next call of the export named, fake_driver_ram_byte
 * the value every RAM byte reads (-1: its address's low byte),
 * fake_driver_halt_pc where every DBG_GO1 halts. */
#include <stdio.h>
#include <string.h>

#include "abi/zuvicd.h"

static char record[8192];

static void Note(const char* text) {
    size_t used = strlen(record);
    snprintf(record + used, sizeof record - used, "%s%s", used ? "\n" : "", text);
}

static const char* Short(const uint8_t* s) {
    static char text[256];
    memcpy(text, s + 1, s[0]);
    text[s[0]] = 0;
    return text;
}

static uint8_t Fail(uint8_t* errBuf, int32_t maxLen, const char* text) {
    size_t n = strlen(text);
    if (n > (size_t)maxLen) n = (size_t)maxLen;
    errBuf[0] = (uint8_t)n;
    memcpy(errBuf + 1, text, n);
    return 0;
}

#define CALL(...)                                 \
    do {                                          \
        char line[512];                           \
        snprintf(line, sizeof line, __VA_ARGS__); \
        Note(line);                               \
    } while (0)

__attribute__((visibility("default"))) int fake_driver_calls(char* buffer, int size) {
    snprintf(buffer, (size_t)size, "%s", record);
    record[0] = 0;
    return (int)strlen(buffer);
}

static int refuseErase;

__attribute__((visibility("default"))) void fake_driver_refuse_erase(int count) {
    refuseErase = count;
}

static char failing[64];

__attribute__((visibility("default"))) void fake_driver_fail(const char* name) {
    snprintf(failing, sizeof failing, "%s", name);
}

/* The export named by fake_driver_fail fails once, with its name and
 * " failed" as its message. */
#define FAIL_IF_ASKED(name)                              \
    do {                                                 \
        if (strcmp(failing, name) == 0) {                \
            failing[0] = 0;                              \
            return Fail(ErrBuf, MaxLen, name " failed"); \
        }                                                \
    } while (0)

static int ramByte = -1;

__attribute__((visibility("default"))) void fake_driver_ram_byte(int value) { ramByte = value; }

static int32_t haltPc = 0x123;

__attribute__((visibility("default"))) void fake_driver_halt_pc(int32_t pc) { haltPc = pc; }

static char firmware[64] = "ZUV 2.01";

__attribute__((visibility("default"))) void fake_driver_firmware(const char* text) {
    snprintf(firmware, sizeof firmware, "%s", text);
}

#ifndef FAKE_NAME
#define FAKE_NAME ""
#endif

#ifndef OMIT_DBG_NAME
void DBG_NAME(uint8_t* Result) {
    Result[0] = (uint8_t)strlen(FAKE_NAME);
    memcpy(Result + 1, FAKE_NAME, Result[0]);
}
#endif
#ifndef OMIT_DBG_DLL_VERSION
void DBG_DLL_VERSION(uint8_t* Result) { Result[0] = 0; }
#endif
#ifndef OMIT_DBG_GET_OPTIONS
uint8_t DBG_GET_OPTIONS(TShortString* Options, int32_t* Count) {
    CALL("DBG_GET_OPTIONS %d", *Count);
#ifdef FAKE_CONNECTS
    char rows[2][256] = {"Processor;SR;;;The target microcontroller part number", ""};
    int count = 1;
#if defined(FAKE_PROGRAMMER)
    snprintf(rows[count++], 256, "ICD F/W;SR;;ZUV VORKA 2.01;The firmware of the ICD");
#elif defined(FAKE_ICD)
    snprintf(rows[count++], 256, "ICD F/W;SR;;%s;The firmware of the ICD", firmware);
#endif
    for (int i = 0; i < count; ++i) {
        Options[i][0] = (uint8_t)strlen(rows[i]);
        memcpy(Options[i] + 1, rows[i], Options[i][0]);
    }
    *Count = count;
#else
    Options[0][0] = 1;
    Options[0][1] = 'x';
    *Count = 1;
#endif
    return 1;
}
#endif
#ifndef OMIT_DBG_ESTABLISH_COMMUNICATION
uint8_t DBG_ESTABLISH_COMMUNICATION(const uint8_t* IniFile, uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_ESTABLISH_COMMUNICATION %s %d", Short(IniFile), MaxLen);
#ifdef FAKE_CONNECTS
    FAIL_IF_ASKED("DBG_ESTABLISH_COMMUNICATION");
    return 1;
#else
    return Fail(ErrBuf, MaxLen, "no ICD");
#endif
}
#endif
#ifndef OMIT_DBG_DOWNLOAD_TO_TARGET
uint8_t DBG_DOWNLOAD_TO_TARGET(const uint8_t* FileName, uint8_t* Debug,
                               TZuvProgressCallback Progress, uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_DOWNLOAD_TO_TARGET %s %u %d", Short(FileName), *Debug, MaxLen);
    FAIL_IF_ASKED("DBG_DOWNLOAD_TO_TARGET");
    TShortString step = {4, 's', 't', 'e', 'p'};
    if (Progress && !Progress(50, 1, step)) return Fail(ErrBuf, MaxLen, "Canceled by the user");
    *Debug = 7;
    return 1;
}
#endif
#ifndef OMIT_DBG_RESET
uint8_t DBG_RESET(uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_RESET %d", MaxLen);
    FAIL_IF_ASKED("DBG_RESET");
    return 1;
}
#endif
#ifndef OMIT_DBG_UPDATE_FIRMWARE
uint8_t DBG_UPDATE_FIRMWARE(const uint8_t* HexFile, TZuvProgressCallback Progress, uint8_t* ErrBuf,
                            int32_t MaxLen) {
    (void)HexFile, (void)Progress, (void)ErrBuf, (void)MaxLen;
    return 0;
}
#endif
#ifndef OMIT_DBG_TEST_TARGET
uint8_t DBG_TEST_TARGET(uint8_t* TargetName, int32_t NameLen, uint8_t* ErrBuf, int32_t MaxLen) {
    (void)TargetName, (void)NameLen, (void)ErrBuf, (void)MaxLen;
    return 0;
}
#endif
#ifndef OMIT_DBG_TEST_ICD
uint8_t DBG_TEST_ICD(uint8_t* ErrBuf, int32_t MaxLen) {
    (void)ErrBuf, (void)MaxLen;
    return 0;
}
#endif
#ifndef OMIT_DBG_TEST_PRODUCTION
uint8_t DBG_TEST_PRODUCTION(uint8_t Test, uint8_t Option, uint8_t* OutText, int32_t OutLen,
                            uint8_t* CurrentMa, uint8_t* Analog0, uint8_t* Analog1, uint8_t* ErrBuf,
                            int32_t MaxLen) {
    (void)Test, (void)Option, (void)OutText, (void)OutLen, (void)CurrentMa, (void)Analog0,
        (void)Analog1, (void)ErrBuf, (void)MaxLen;
    return 0;
}
#endif
#ifndef OMIT_DBG_IS_PORT_AVALIBLE
uint8_t DBG_IS_PORT_AVALIBLE(int32_t Port) {
    (void)Port;
    return 0;
}
#endif
#ifndef OMIT_DBG_TEST_COMM
uint8_t DBG_TEST_COMM(int32_t Port, uint8_t* Report, int32_t MaxLen) {
    (void)Port, (void)Report, (void)MaxLen;
    return 0;
}
#endif
#ifndef OMIT_DBG_READ_REVISION
uint8_t DBG_READ_REVISION(uint8_t* Revision, uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_READ_REVISION %d", MaxLen);
    (void)ErrBuf;
    *Revision = 0x42;
    return 1;
}
#endif
#ifndef OMIT_DBG_WRITE_REVISION
uint8_t DBG_WRITE_REVISION(uint8_t Revision, uint8_t* ErrBuf, int32_t MaxLen) {
    (void)Revision, (void)ErrBuf, (void)MaxLen;
    return 0;
}
#endif
#ifndef OMIT_DBG_HALT
uint8_t DBG_HALT(uint8_t* ErrBuf, int32_t MaxLen) {
    (void)ErrBuf, (void)MaxLen;
    return 0;
}
#endif
#ifndef OMIT_DBG_RUN
uint8_t DBG_RUN(uint8_t* ErrBuf, int32_t MaxLen) {
    (void)ErrBuf, (void)MaxLen;
    return 0;
}
#endif
#ifndef OMIT_DBG_GET_TARGET_NAME
uint8_t DBG_GET_TARGET_NAME(uint8_t* Name, int32_t NameLen, uint8_t Prepare, uint8_t* ErrBuf,
                            int32_t MaxLen) {
    CALL("DBG_GET_TARGET_NAME %d %u %d", NameLen, Prepare, MaxLen);
    FAIL_IF_ASKED("DBG_GET_TARGET_NAME");
#ifdef FAKE_ICD
    memcpy(Name, "\x0aPIC16F877A", 11);
#else
    memcpy(Name, "\x04PART", 5);
#endif
    return 1;
}
#endif
#ifndef OMIT_DBG_SET_TARGET_OUTPUT
uint8_t DBG_SET_TARGET_OUTPUT(TZuvTargetOutputCallback Callback) {
    CALL("DBG_SET_TARGET_OUTPUT %s", Callback ? "callback" : "none");
    /* No message to give: a refusal is the answer alone. */
    if (strcmp(failing, "DBG_SET_TARGET_OUTPUT") == 0) {
        failing[0] = 0;
        return 0;
    }
    return 1;
}
#endif
#ifndef OMIT_DBG_SEND_TARGET_INPUT
uint8_t DBG_SEND_TARGET_INPUT(uint8_t Value, uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_SEND_TARGET_INPUT %u %d", Value, MaxLen);
    FAIL_IF_ASKED("DBG_SEND_TARGET_INPUT");
    return 1;
}
#endif
#ifndef OMIT_DBG_GO
uint8_t DBG_GO(int32_t* PC, uint8_t* Value, uint8_t* Result, uint8_t* ErrBuf, int32_t MaxLen) {
    (void)PC, (void)Value, (void)Result, (void)ErrBuf, (void)MaxLen;
    return 0;
}
#endif
#ifndef OMIT_DBG_GO1
uint8_t DBG_GO1(int32_t* PC, uint8_t* Value, uint8_t* Result, uint8_t* ErrBuf, int32_t MaxLen,
                uint8_t Wait) {
    CALL("DBG_GO1 %d %d", MaxLen, Wait);
    (void)ErrBuf;
    *PC = haltPc;
    *Value = 0x45;
    *Result = 1;
    return 1;
}
#endif
#ifndef OMIT_DBG_STOP
uint8_t DBG_STOP(uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_STOP %d", MaxLen);
    (void)ErrBuf;
    return 1;
}
#endif
#ifndef OMIT_DBG_STEP
uint8_t DBG_STEP(int32_t* PC, uint8_t* Value, uint8_t Flag, uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_STEP %d %u %d", *PC, Flag, MaxLen);
    (void)ErrBuf;
    *PC = 0x124;
    *Value = 0x46;
    return 1;
}
#endif
#ifndef OMIT_DBG_SET_BREAK
uint8_t DBG_SET_BREAK(int32_t Address, uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_SET_BREAK %d %d", Address, MaxLen);
    return Fail(ErrBuf, MaxLen, "The target chip does not support more than 1 breakpoints");
}
#endif
#ifndef OMIT_DBG_CLEAR_BREAK
uint8_t DBG_CLEAR_BREAK(int32_t Address, uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_CLEAR_BREAK %d %d", Address, MaxLen);
    (void)ErrBuf;
    return 1;
}
#endif
#ifndef OMIT_DBG_READ_RAM
uint8_t DBG_READ_RAM(uint16_t Address, uint16_t Count, uint8_t* Buffer, uint8_t* ErrBuf,
                     int32_t MaxLen) {
    CALL("DBG_READ_RAM %u %u %d", Address, Count, MaxLen);
    (void)ErrBuf;
    for (uint16_t i = 0; i < Count; ++i)
        Buffer[i] = ramByte >= 0 ? (uint8_t)ramByte : (uint8_t)(Address + i);
    return 1;
}
#endif
#ifndef OMIT_DBG_VALID_RAM
uint8_t DBG_VALID_RAM(uint16_t Start, uint16_t Count, uint8_t* Map, uint8_t* ErrBuf,
                      int32_t MaxLen) {
    CALL("DBG_VALID_RAM %u %u %d", Start, Count, MaxLen);
    (void)ErrBuf;
    memset(Map, 1, Count);
    return 1;
}
#endif
#ifndef OMIT_DBG_READ_ROM
uint8_t DBG_READ_ROM(uint8_t Flag, int32_t Address, int32_t Count, uint16_t* Buffer,
                     uint8_t* ErrBuf, int32_t MaxLen) {
    (void)Flag, (void)Address, (void)Count, (void)Buffer, (void)ErrBuf, (void)MaxLen;
    return 0;
}
#endif
#ifndef OMIT_DBG_READ_EEPROM
uint8_t DBG_READ_EEPROM(uint8_t Flag, uint16_t Address, uint16_t Count, uint8_t* Buffer,
                        uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_READ_EEPROM %u %u %u %d", Flag, Address, Count, MaxLen);
    (void)ErrBuf;
    memset(Buffer, 0xEE, Count);
    return 1;
}
#endif
#ifndef OMIT_DBG_WRITE_RAM
uint8_t DBG_WRITE_RAM(uint16_t Address, uint16_t Count, const uint8_t* Data, uint8_t* ErrBuf,
                      int32_t MaxLen) {
    char bytes[256] = "";
    for (uint16_t i = 0; i < Count && i < 60; ++i)
        snprintf(bytes + strlen(bytes), sizeof bytes - strlen(bytes), "%u ", Data[i]);
    CALL("DBG_WRITE_RAM %u %u %s%d", Address, Count, bytes, MaxLen);
    (void)ErrBuf;
    return 1;
}
#endif
#ifndef OMIT_DBG_WRITE_ROM
uint8_t DBG_WRITE_ROM(uint8_t Flag, int32_t Address, int32_t Count, const uint16_t* Data,
                      uint8_t* ErrBuf, int32_t MaxLen) {
    (void)Flag, (void)Address, (void)Count, (void)Data, (void)ErrBuf, (void)MaxLen;
    return 0;
}
#endif
#ifndef OMIT_DBG_WRITE_EEPROM
uint8_t DBG_WRITE_EEPROM(uint8_t Flag, uint16_t Address, uint16_t Count, const uint8_t* Data,
                         uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_WRITE_EEPROM %u %u %u %u %d", Flag, Address, Count, Data[0], MaxLen);
    (void)ErrBuf;
    return 1;
}
#endif
#ifndef OMIT_DBG_READ_STACK
uint8_t DBG_READ_STACK(uint16_t* Count, void* Stack, uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_READ_STACK %u %s %d", *Count, Stack ? "stack" : "nil", MaxLen);
    (void)ErrBuf;
    *Count = 3;
    return 1;
}
#endif
#ifndef OMIT_DBG_LAUNCH_CONFIGURATION
uint8_t DBG_LAUNCH_CONFIGURATION(const uint8_t* Dir, TConnectionSettings* Settings, uint8_t* ErrBuf,
                                 int32_t MaxLen) {
    CALL("DBG_LAUNCH_CONFIGURATION %s %d", Short(Dir), MaxLen);
    FAIL_IF_ASKED("DBG_LAUNCH_CONFIGURATION");
    Settings->Port = 3;
    Settings->Baud = 57600;
    return 1;
}
#endif
#ifndef OMIT_DBG_STARTLOG
uint8_t DBG_STARTLOG(uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_STARTLOG %d", MaxLen);
    (void)ErrBuf;
    return 1;
}
#endif
#ifndef OMIT_DBG_FINISHLOG
uint8_t DBG_FINISHLOG(uint8_t* ErrBuf, int32_t MaxLen) {
    (void)ErrBuf, (void)MaxLen;
    return 0;
}
#endif
#ifndef OMIT_DBG_SET_DIRECTORY
uint8_t DBG_SET_DIRECTORY(void) {
    CALL("DBG_SET_DIRECTORY");
    return 1;
}
#endif
#ifndef OMIT_DBG_LOCK
uint8_t DBG_LOCK(void) { return 0; }
#endif
#ifndef OMIT_DBG_GET_VERIFICATION_RESULTS
uint8_t DBG_GET_VERIFICATION_RESULTS(char* Buffer, int32_t BufSize, uint32_t* Size, uint8_t* Msg) {
    CALL("DBG_GET_VERIFICATION_RESULTS %s %d %s", Buffer ? "buffer" : "nil", BufSize, Short(Msg));
    if (strcmp(failing, "DBG_GET_VERIFICATION_RESULTS") == 0) {
        failing[0] = 0;
        return 0;
    }
    Msg[0] = 4;
    memcpy(Msg + 1, "fail", 4);
    *Size = 0;
    return 1;
}
#endif
#ifndef OMIT_DBG_FORCE_CHIP
uint8_t DBG_FORCE_CHIP(const uint8_t* PartName, uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_FORCE_CHIP %s %d", Short(PartName), MaxLen);
    FAIL_IF_ASKED("DBG_FORCE_CHIP");
    return 1;
}
#endif
#ifndef OMIT_DBG_SET_WARNING_CALLBACK
uint8_t DBG_SET_WARNING_CALLBACK(TZuvWarningCallback Callback, uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_SET_WARNING_CALLBACK %s", Callback ? "callback" : "none");
    (void)ErrBuf, (void)MaxLen;
    return 1;
}
#endif
#ifndef OMIT_DBG_SET_ERASE_MODE
uint8_t DBG_SET_ERASE_MODE(uint8_t EraseMode, uint8_t ProgramMode, uint8_t* ErrBuf,
                           int32_t MaxLen) {
    CALL("DBG_SET_ERASE_MODE %u %u", EraseMode, ProgramMode);
    if (refuseErase > 0) {
        --refuseErase;
        return Fail(ErrBuf, MaxLen,
                    "This erase mode cannot be used with the programming mode selected");
    }
    return 1;
}
#endif
#ifndef OMIT_DBG_READ_VDD
uint8_t DBG_READ_VDD(uint8_t Source, double* Vdd, uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_READ_VDD %u %d", Source, MaxLen);
    (void)ErrBuf;
    *Vdd = 3.0;
    return 1;
}
#endif
#ifndef OMIT_DBG_GET_SUPPORTED_TARGETS
uint8_t DBG_GET_SUPPORTED_TARGETS(uint8_t* Families, uint8_t* Raw, uint8_t* ErrBuf,
                                  int32_t MaxLen) {
    (void)ErrBuf, (void)MaxLen;
    *Families = 0x06;
    *Raw = 0x03;
    return 1;
}
#endif
#ifndef OMIT_DBG_SET_BREAK_MODE
uint8_t DBG_SET_BREAK_MODE(uint8_t Mode, uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_SET_BREAK_MODE %u %d", Mode, MaxLen);
    (void)ErrBuf;
    return 1;
}
#endif
#ifndef OMIT_DBG_GET_CLOCK_SPEED
uint8_t DBG_GET_CLOCK_SPEED(uint8_t Flag, double* Mhz, uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_GET_CLOCK_SPEED %u %d", Flag, MaxLen);
    FAIL_IF_ASKED("DBG_GET_CLOCK_SPEED");
    *Mhz = 19.6608;
    return 1;
}
#endif
#ifndef OMIT_DBG_WRITE_HSTACK
uint8_t DBG_WRITE_HSTACK(uint16_t Address, uint16_t Count, const void* Data, uint8_t* ErrBuf,
                         int32_t MaxLen) {
    (void)Address, (void)Count, (void)Data, (void)ErrBuf, (void)MaxLen;
    return 0;
}
#endif
#ifndef OMIT_DBG_VORKA_SET_TARGET
uint8_t DBG_VORKA_SET_TARGET(char Pin, uint16_t Vdd, uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_VORKA_SET_TARGET %c %u %d", Pin, Vdd, MaxLen);
#ifdef FAKE_PROGRAMMER
    return Fail(ErrBuf, MaxLen,
                "The production programmer's operations is not available in this build");
#else
    (void)ErrBuf;
    return 1;
#endif
}
#endif
#ifndef OMIT_DBG_VORKA_DEACTIVATE
uint8_t DBG_VORKA_DEACTIVATE(uint8_t Status, uint8_t* ErrBuf, int32_t MaxLen) {
    CALL("DBG_VORKA_DEACTIVATE %u %d", Status, MaxLen);
#ifdef FAKE_PROGRAMMER
    return Fail(ErrBuf, MaxLen,
                "The production programmer's operations is not available in this build");
#else
    (void)ErrBuf;
    return 1;
#endif
}
#endif
