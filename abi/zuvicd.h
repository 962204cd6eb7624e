/* The ICD driver interface (zuvusb.so, zuvicd.so): the DBG_* exports that the
 * IDE's debugger and the icd program bind by name, and the host callbacks
 * they take. Both sides include this header.
 *
 * Texts cross the boundary as short strings: a 256-byte buffer whose first
 * byte is the length (0-255) and whose next bytes are the characters, no
 * terminator. An export that fails answers 0 and stores its message in the
 * caller's ErrBuf, cut to MaxLen characters (the hosts pass 255); on success
 * ErrBuf is left as it was. An export whose result is a text takes the
 * caller's 256-byte result buffer as its first argument. Everything uses the
 * platform's default calling convention. */
#ifndef QEL_ABI_ZUVICD_H
#define QEL_ABI_ZUVICD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QEL_ZUVICD_EXPORT __attribute__((visibility("default")))

/* Size of a short string buffer, its length byte included. */
#define ZUVICD_SHORT_STRING_SIZE 256
typedef uint8_t TShortString[ZUVICD_SHORT_STRING_SIZE];

/* Progress of a long operation: Percent 0-100, whether the host may cancel,
 * the step's text. Answering 0 while CanCancel is set stops the operation
 * with "Canceled by the user". */
typedef uint8_t (*TZuvProgressCallback)(int32_t Percent, uint8_t CanCancel, const uint8_t* Text);
/* A warning before something the user may want to avoid (caption "ICD
 * Warning"); 1 stops the operation with "Canceled by the user". */
typedef uint8_t (*TZuvWarningCallback)(const uint8_t* Text, const uint8_t* Caption);
/* One byte of the target program's user stream. */
typedef void (*TZuvTargetOutputCallback)(uint8_t Value);

/* One entry of the USB device list (516 bytes): the description and the
 * serial number as short strings, and the device's index in the USB
 * driver's own numbering. */
typedef struct TUsbDeviceInfo {
    TShortString Description;  /* offset 0 */
    TShortString SerialNumber; /* offset 256 */
    int32_t Index;             /* offset 512 */
} TUsbDeviceInfo;
/* The room a host provides for DBG_Get_Device_info. */
#define ZUVICD_MAX_USB_DEVICES 128

/* The connection the icd program chose, as DBG_LAUNCH_CONFIGURATION
 * returns it. */
typedef struct TConnectionSettings {
    int32_t Port;
    int32_t Baud;
} TConnectionSettings;

/* Room a host provides for the option lines of DBG_GET_OPTIONS. */
#define ZUVICD_OPTION_LINES 6

/* The exports. Below, "lock" means the export runs one at a time: while
 * another locking export runs (a host may call in again from its message
 * handlers while the driver waits) it answers 0 with "Cannot perform
 * command, the ICD is still executing the last command: " and the running
 * export's name. "Connected" means it answers 0 with "No communication has
 * been established" before DBG_ESTABLISH_COMMUNICATION made a port. Bytes
 * used as booleans are 0 or 1. */

/* --- Library and connection --- */

/* "VED-IDO" in the USB build; upper-cased with blanks as "_" it names the
 * driver's section of the settings file. No lock. */
QEL_ZUVICD_EXPORT void DBG_NAME(uint8_t* Result);
/* "0.01". No lock. */
QEL_ZUVICD_EXPORT void DBG_DLL_VERSION(uint8_t* Result);
/* Selects the device database: devicesp.dat in the utils folder when it
 * exists and devices.dat is older or missing, else devices.dat (also when
 * both carry the same time). Always 1. No lock. */
QEL_ZUVICD_EXPORT uint8_t DBG_SET_DIRECTORY(void);
/* Opens the port named in [VED-IDO] PORT of IniFile at BAUD_RATE (default
 * 250000) and identifies the ICD. PORT is a listed device's entry, without
 * case: its description or that without the maker's prefix, then its index
 * unless it is device 0 ("ZUV Umbo40", "Umbo4013" is device 13). Without a
 * PORT, the first device listed. Anything else, and an entry two listed
 * devices share, opens nothing: 0 with "COMM port does not exist", or a
 * text naming both devices. The serial build's PORT (section
 * [ZER-IZIVUR], default "Com1") is "COM" and a port number, no more. Answers 1 with the reload
 * notice in ErrBuf when the ICD's firmware must be reloaded. Lock. A call refused by the lock
 * changes nothing (it neither records IniFile nor clears the boot loader
 * flags). */
QEL_ZUVICD_EXPORT uint8_t DBG_ESTABLISH_COMMUNICATION(const uint8_t* IniFile, uint8_t* ErrBuf,
                                                      int32_t MaxLen);
/* Fills Options[0..Count-1] with lines "name;type;choices;value;description"
 * (type B, I or S, an R after it for read-only). The host provides room for
 * ZUVICD_OPTION_LINES (six) short strings; the hosts' own notes allow up to
 * 256, but six are written. Answers 0 and leaves Count when the ICD does not
 * answer, and also while a locking export runs (this export reopens the
 * port, which would pull it from under that call). No lock. */
QEL_ZUVICD_EXPORT uint8_t DBG_GET_OPTIONS(TShortString* Options, int32_t* Count);
/* Closes and frees the port; 1 at once when there is none. Lock only when a
 * port exists. */
QEL_ZUVICD_EXPORT uint8_t DBG_DISCONNECT(uint8_t* ErrBuf, int32_t MaxLen);
/* Whether serial port COM<Port> is open in this process or can be opened.
 * No lock. */
QEL_ZUVICD_EXPORT uint8_t DBG_IS_PORT_AVALIBLE(int32_t Port);
/* Runs the icd program from Dir, waits for it, and returns the connection
 * it chose. No lock. */
QEL_ZUVICD_EXPORT uint8_t DBG_LAUNCH_CONFIGURATION(const uint8_t* Dir,
                                                   TConnectionSettings* Settings, uint8_t* ErrBuf,
                                                   int32_t MaxLen);
/* Stores the warning callback (NULL removes it). Lock, not connected. */
QEL_ZUVICD_EXPORT uint8_t DBG_SET_WARNING_CALLBACK(TZuvWarningCallback Callback, uint8_t* ErrBuf,
                                                   int32_t MaxLen);
/* 1 while a locking export runs. No lock. */
QEL_ZUVICD_EXPORT uint8_t DBG_LOCK(void);
/* Raw: the ICD's answer (bit 0 PIC16, bit 1 PIC18, bit 2 dsPIC); Families
 * the same as 0x02, 0x04, 0x10. Lock, connected. */
QEL_ZUVICD_EXPORT uint8_t DBG_GET_SUPPORTED_TARGETS(uint8_t* Families, uint8_t* Raw,
                                                    uint8_t* ErrBuf, int32_t MaxLen);
/* The attached devices that are the maker's ICD or production programmer;
 * Devices has room for ZUVICD_MAX_USB_DEVICES entries. 0 and Count 0
 * without the USB driver library. No lock. */
QEL_ZUVICD_EXPORT uint8_t DBG_Get_Device_info(int32_t* Count, TUsbDeviceInfo* Devices);
/* Exactly one ICD, or exactly one production programmer, attached. No lock. */
QEL_ZUVICD_EXPORT uint8_t DBG_UMBO_CHECK(void);
QEL_ZUVICD_EXPORT uint8_t DBG_VORKA_CHECK(void);
/* Opens and closes the communication log. No lock. */
QEL_ZUVICD_EXPORT uint8_t DBG_STARTLOG(uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_FINISHLOG(uint8_t* ErrBuf, int32_t MaxLen);

/* --- ICD maintenance (lock, connected) --- */

QEL_ZUVICD_EXPORT uint8_t DBG_TEST_ICD(uint8_t* ErrBuf, int32_t MaxLen);
/* As DBG_TEST_ICD; IcdInfo receives the ICD's description. */
QEL_ZUVICD_EXPORT uint8_t DBG_TEST_ICD1(uint8_t* IcdInfo, int32_t InfoLen, uint8_t* ErrBuf,
                                        int32_t MaxLen);
/* Pulses the ICD's reset line. */
QEL_ZUVICD_EXPORT uint8_t DBG_ICD_RESET(uint8_t* ErrBuf, int32_t MaxLen);
/* The communication test of one port (USB build: a device index; serial
 * build: a COM port number; -1 the driver's own port), opened afresh for
 * each test. Report (which serves as the error buffer too) receives a line
 * per test, each ended by CR LF: "Port result: ", "Reset result: ",
 * "Packet result: " and "Baud result: ", each followed by "ok" (the baud
 * line by "ok for all rates") or what failed, the baud line ending in
 * "Baud rates that failed:" and the rates. Answers 0 when an exception
 * stopped the tests: the lines so far, then "Interrupted by exception: "
 * and a driver exception's class name or a serial port error's message.
 * The tested port stays the driver's when it opens; otherwise the driver's
 * own port comes back. Without a connection (-1: the port the settings of
 * the last connection attempt name; after one that failed, too) the tests
 * open the port themselves and leave none open behind; settings that name
 * no port, or none read yet, give "COMM port does not exist" for each
 * test, and no other port is tried in its place. */
QEL_ZUVICD_EXPORT uint8_t DBG_TEST_COMM(int32_t Port, uint8_t* Report, int32_t MaxLen);
/* The ICD's hardware revision (or its boot loader's revision byte). */
QEL_ZUVICD_EXPORT uint8_t DBG_READ_REVISION(uint8_t* Revision, uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_WRITE_REVISION(uint8_t Revision, uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_UPDATE_FIRMWARE(const uint8_t* HexFile, TZuvProgressCallback Progress,
                                              uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_START_BOOTLOADER(uint8_t* ErrBuf, int32_t MaxLen);
/* One sub-command of the low-level command processor (the low seven bits of
 * Command): 0 lends the driver's port to the host (the connected exports
 * then answer "No communication has been established"), 1 takes it back
 * (without a 0 before: no port), 2 reads Params as lines (the serial build
 * opens the port that its "Port=" and "Baud=" lines name), 3 closes and
 * frees the driver's port, 4 restarts the ICD, 5 sends a packet (Params:
 * its code, then its payload) and returns the one byte that answers it
 * (the acknowledgement), 6 sends it without reading, 8 reads bytes (Params
 * lines "TimeOut=" ms for each, default 500, and "MaxChars=", 0 for no
 * limit) and 7 does so and then acknowledges with 0x06, 9 sends 0x06, 10
 * purges what was received. Result (a short string, ResultLen) is written
 * by 5, 7 and 8. Another number answers 0 with no message. The hosts'
 * notes number 5 to 10 otherwise; the processor's own numbering holds,
 * and gives the host's baud test what it reads (0x06 from 5, the reply
 * packet from 7). Lock, not connected. */
QEL_ZUVICD_EXPORT uint8_t DBG_SEND_LL_COMMAND(int32_t Command, const uint8_t* Params,
                                              uint8_t* Result, int32_t ResultLen, uint8_t* ErrBuf,
                                              int32_t MaxLen);
/* One production test step. The arguments follow the operation: Test,
 * Option, the firmware text buffer and its length, the supply current in
 * mA (out), two analog readings (in and out), then ErrBuf and MaxLen last
 * as everywhere else (the hosts' own notes put ErrBuf among the readings;
 * the export's order holds). */
QEL_ZUVICD_EXPORT uint8_t DBG_TEST_PRODUCTION(uint8_t Test, uint8_t Option, uint8_t* OutText,
                                              int32_t OutLen, uint8_t* CurrentMa, uint8_t* Analog0,
                                              uint8_t* Analog1, uint8_t* ErrBuf, int32_t MaxLen);

/* --- Target identification and programming (lock, connected) --- */

QEL_ZUVICD_EXPORT uint8_t DBG_TEST_TARGET(uint8_t* TargetName, int32_t NameLen, uint8_t* ErrBuf,
                                          int32_t MaxLen);
/* With no ICD of the maker's kind found, 1 and an empty name. */
QEL_ZUVICD_EXPORT uint8_t DBG_GET_TARGET_NAME(uint8_t* Name, int32_t NameLen, uint8_t Prepare,
                                              uint8_t* ErrBuf, int32_t MaxLen);
/* An empty name returns to detection by device ID. Runs under the name
 * "DBG_FORCE_CHIP_ID". Lock and connected (the hosts' notes say lock only;
 * the export's rule holds). */
QEL_ZUVICD_EXPORT uint8_t DBG_FORCE_CHIP(const uint8_t* PartName, uint8_t* ErrBuf, int32_t MaxLen);
/* Family: 2 PIC16, 4 PIC18, 16 dsPIC, or several. */
QEL_ZUVICD_EXPORT uint8_t DBG_GET_DEVICE_ID(uint8_t Family, uint8_t* Text, int32_t TextLen,
                                            uint8_t* ErrBuf, int32_t MaxLen);
/* Loads, programs and verifies. Debug: in 1 for a debugging session, out
 * whether the chip was prepared for debugging. */
QEL_ZUVICD_EXPORT uint8_t DBG_DOWNLOAD_TO_TARGET(const uint8_t* FileName, uint8_t* Debug,
                                                 TZuvProgressCallback Progress, uint8_t* ErrBuf,
                                                 int32_t MaxLen);
/* The same with the caller's erase flag, which comes last, after MaxLen
 * (the hosts' notes put it before ErrBuf; the export's order holds). */
QEL_ZUVICD_EXPORT uint8_t DBG_DOWNLOAD_TO_TARGET1(const uint8_t* FileName, uint8_t* Debug,
                                                  TZuvProgressCallback Progress, uint8_t* ErrBuf,
                                                  int32_t MaxLen, uint8_t Erase);
/* Mismatches wait for DBG_GET_VERIFICATION_RESULTS. */
QEL_ZUVICD_EXPORT uint8_t DBG_VERIFY_HEX_FILE(const uint8_t* FileName,
                                              TZuvProgressCallback Progress, uint8_t* ErrBuf,
                                              int32_t MaxLen);
/* Buffer NULL: only Size (the report's length + 1, 0 without mismatches).
 * A buffer of at least Size bytes receives the zero-terminated report and
 * the results are cleared. Msg is the caller's short string buffer (at most
 * 255 characters) and receives the text on failure (the hosts' notes pass
 * it by value, so that no text reaches them; a pointer travels either way).
 * No lock, no connection check. */
QEL_ZUVICD_EXPORT uint8_t DBG_GET_VERIFICATION_RESULTS(char* Buffer, int32_t BufSize,
                                                       uint32_t* Size, uint8_t* Msg);
/* Region: 1 everything, 2 program memory, 3 data EEPROM. */
QEL_ZUVICD_EXPORT uint8_t DBG_VERIFY_BLANK(int32_t Region, uint8_t Flag,
                                           TZuvProgressCallback Progress, uint8_t* ErrBuf,
                                           int32_t MaxLen);
/* Mode: 2 the whole chip, 0 program memory, 1 data EEPROM. Lock and
 * connected (the hosts' notes say lock only; the export's rule holds). */
QEL_ZUVICD_EXPORT uint8_t DBG_ERASE_CHIP(uint8_t Mode, uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_UPLOAD_FROM_TARGET(const uint8_t* FileName,
                                                 TZuvProgressCallback Progress, uint8_t* ErrBuf,
                                                 int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_CALC_CHECKSUM(uint16_t* Checksum, TZuvProgressCallback Progress,
                                            uint8_t* ErrBuf, int32_t MaxLen);
/* Values: the configuration bytes as two hexadecimal digits separated by
 * tabs; Names: their fuse texts. Both short strings. */
QEL_ZUVICD_EXPORT uint8_t DBG_READ_CONFIGURATION(uint8_t* Values, int32_t ValuesLen, uint8_t* Names,
                                                 int32_t NamesLen, uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_SET_ERASE_MODE(uint8_t EraseMode, uint8_t ProgramMode,
                                             uint8_t* ErrBuf, int32_t MaxLen);
/* Mode: the memories later downloads and reads cover (bit 0 program
 * memory, bit 1 data EEPROM, bit 2 configuration). */
QEL_ZUVICD_EXPORT uint8_t DBG_SET_BURN_MODE(uint8_t Mode, uint8_t* ErrBuf, int32_t MaxLen);
/* Level 1 switches the programming voltage onto MCLR, 0 off. */
QEL_ZUVICD_EXPORT uint8_t DBG_SET_PROGRAMMING_VOLTAGE(uint8_t Level, uint8_t* ErrBuf,
                                                      int32_t MaxLen);
/* The target supply in volts. */
QEL_ZUVICD_EXPORT uint8_t DBG_READ_VDD(uint8_t Source, double* Vdd, uint8_t* ErrBuf,
                                       int32_t MaxLen);
/* Oscillator calibration of a PIC12F629/675 or PIC16F630/676: Value (in
 * and out) the calibration word, also written at program address 0x3FF;
 * Frequency (out) the speed in MHz the chip measured once calibrated, which
 * the hosts show (an integer passed by value could never bring it back).
 * Flag 0 runs our calibration program in the target (the hosts pass 0 for
 * a chip without ICD support); otherwise none is loaded, and 1 measures
 * through the debug executive alone (the hosts' choice for the ICD's own
 * chip). ErrBuf and MaxLen come before Flag. */
QEL_ZUVICD_EXPORT uint8_t DBG_CALIBRATE_TARGET(uint16_t* Value, double* Frequency, uint8_t* ErrBuf,
                                               int32_t MaxLen, uint8_t Flag);
/* Hold the target in reset, release it, power it and release. */
QEL_ZUVICD_EXPORT uint8_t DBG_HALT(uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_RUN(uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_MCLR_VDD(uint8_t* ErrBuf, int32_t MaxLen);

/* --- Debugging (lock, connected, unless said) --- */

/* Resets the target into the debugger. */
QEL_ZUVICD_EXPORT uint8_t DBG_RESET(uint8_t* ErrBuf, int32_t MaxLen);
/* Runs the target until it stops: PC the stop address, Value one RAM byte
 * (W), Result 1 when it halted by itself (a breakpoint), 0 when stopped.
 * Wait comes last, after MaxLen. While it runs the host may call DBG_STOP,
 * DBG_SEND_TARGET_INPUT and DBG_SET_TARGET_OUTPUT from its messages. */
QEL_ZUVICD_EXPORT uint8_t DBG_GO1(int32_t* PC, uint8_t* Value, uint8_t* Result, uint8_t* ErrBuf,
                                  int32_t MaxLen, uint8_t Wait);
/* DBG_GO1 with Wait 1. */
QEL_ZUVICD_EXPORT uint8_t DBG_GO(int32_t* PC, uint8_t* Value, uint8_t* Result, uint8_t* ErrBuf,
                                 int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_STEP(int32_t* PC, uint8_t* Value, uint8_t Flag, uint8_t* ErrBuf,
                                   int32_t MaxLen);
/* Makes a running DBG_GO1 stop. Connected, no lock. */
QEL_ZUVICD_EXPORT uint8_t DBG_STOP(uint8_t* ErrBuf, int32_t MaxLen);
/* Lock, no connection check. DBG_CLEAR_BREAK with Address -1 removes every
 * breakpoint and sets break mode 0. */
QEL_ZUVICD_EXPORT uint8_t DBG_SET_BREAK(int32_t Address, uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_CLEAR_BREAK(int32_t Address, uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_SET_BREAK_MODE(uint8_t Mode, uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_READ_RAM(uint16_t Address, uint16_t Count, uint8_t* Buffer,
                                       uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_WRITE_RAM(uint16_t Address, uint16_t Count, const uint8_t* Data,
                                        uint8_t* ErrBuf, int32_t MaxLen);
/* Program memory in words, addressed in 32 bits. */
QEL_ZUVICD_EXPORT uint8_t DBG_READ_ROM(uint8_t Flag, int32_t Address, int32_t Count,
                                       uint16_t* Buffer, uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_WRITE_ROM(uint8_t Flag, int32_t Address, int32_t Count,
                                        const uint16_t* Data, uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_READ_EEPROM(uint8_t Flag, uint16_t Address, uint16_t Count,
                                          uint8_t* Buffer, uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_WRITE_EEPROM(uint8_t Flag, uint16_t Address, uint16_t Count,
                                           const uint8_t* Data, uint8_t* ErrBuf, int32_t MaxLen);
/* Patches that the next download merges into the image: Data holds Count
 * program words (the hosts' notes say bytes; the export's words hold), or
 * Count EEPROM bytes. A patch replaces the one before (Count 0 drops it),
 * and the next download takes it along whether it writes the chip or not. */
QEL_ZUVICD_EXPORT uint8_t DBG_MODIFY_ROM(int32_t Address, int32_t Count, const uint16_t* Data,
                                         uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_MODIFY_EEPROM(uint16_t Address, uint16_t Count, const uint8_t* Data,
                                            uint8_t* ErrBuf, int32_t MaxLen);
/* The target's stack: Stack NULL sets only Count; otherwise Count is the
 * room in Stack on entry and what was written on return. Connected, no lock; while a locking export
 * runs it answers 0 with the busy text rather than talk to the ICD under that call. */
QEL_ZUVICD_EXPORT uint8_t DBG_READ_STACK(uint16_t* Count, void* Stack, uint8_t* ErrBuf,
                                         int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_READ_HSTACK(uint16_t Address, uint16_t Count, void* Data,
                                          uint8_t* ErrBuf, int32_t MaxLen);
/* Runs under the name "DBG_WRITE_STACK". */
QEL_ZUVICD_EXPORT uint8_t DBG_WRITE_HSTACK(uint16_t Address, uint16_t Count, const void* Data,
                                           uint8_t* ErrBuf, int32_t MaxLen);
/* Map[i] = 1 for the addresses from Start that are real RAM, else 0. */
QEL_ZUVICD_EXPORT uint8_t DBG_VALID_RAM(uint16_t Start, uint16_t Count, uint8_t* Map,
                                        uint8_t* ErrBuf, int32_t MaxLen);
/* The target clock in MHz. */
QEL_ZUVICD_EXPORT uint8_t DBG_GET_CLOCK_SPEED(uint8_t Flag, double* Mhz, uint8_t* ErrBuf,
                                              int32_t MaxLen);
/* Stores the user-stream receiver; 0 without a text for an ICD of another
 * kind. No lock. */
QEL_ZUVICD_EXPORT uint8_t DBG_SET_TARGET_OUTPUT(TZuvTargetOutputCallback Callback);
/* Queues one byte for the target's user stream. No lock. */
QEL_ZUVICD_EXPORT uint8_t DBG_SEND_TARGET_INPUT(uint8_t Value, uint8_t* ErrBuf, int32_t MaxLen);

/* --- Production programmer (lock, connected, unless said) --- */

QEL_ZUVICD_EXPORT uint8_t DBG_VORKA_SET_TARGET(char Pin, uint16_t Vdd, uint8_t* ErrBuf,
                                               int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_VORKA_DEACTIVATE(uint8_t Status, uint8_t* ErrBuf, int32_t MaxLen);
/* Connected, no lock; while a locking export runs it answers 0 with the
 * busy text rather than talk to the programmer under that call. */
QEL_ZUVICD_EXPORT uint8_t DBG_VORKA_BUTTON_PRESSED(uint8_t* Pressed, uint8_t* ErrBuf,
                                                   int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_VORKA_SET_STATUS(uint8_t Status, uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_VORKA_PRODUCTION(uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_VORKA_BUTTON_CONTROL(uint8_t Enable, uint8_t* ErrBuf, int32_t MaxLen);
QEL_ZUVICD_EXPORT uint8_t DBG_VORKA_PRODUCTION_TEST(uint8_t* ErrBuf, int32_t MaxLen);

#ifdef __cplusplus
}
static_assert(sizeof(TUsbDeviceInfo) == 516, "the USB device entry is 516 bytes");
#endif

#endif
