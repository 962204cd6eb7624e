// The download road's helpers: whether the file's target matches the chip
// found (or forcing the chip when it cannot be detected), the ID or serial
// value a hex file asks to burn, the low-voltage and fast-mode warnings,
// the erase-mode rule, and the download's progress and completion.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/hexcomment.h"

namespace icd {

class TBurnPrompt;

// A part whose device ID the ICD cannot read: the fixed list, and every
// name that still holds a "C" once its first "PIC" is taken out.
bool IsUndetectableTarget(const std::string& name);

// The part of the device database (newer file preferred) whose name
// matches without case, in any family; partName gets the name as the
// database writes it.
bool FindPart(const std::string& name, std::string& partName);

// The file's own target: from a COFF file's processor type, or from a hex
// file's comment header (whose notice is shown first).
std::string CodeTarget(const std::string& fileName);

// The file name's own extension, upper-cased, without its dot: a folder
// such as "my.hexfiles" or "v1.obj" on the way tells nothing.
std::string NameExtension(const std::string& fileName);

// Whether a download file is read as Intel HEX (by its name's extension,
// ".hex" or ".obj", as the driver's loaders tell it) rather than COFF.
bool IsHexFileName(const std::string& fileName);
// The download file can be opened for reading; false, and why (not found,
// no permission, a folder), otherwise. Asked before anything connects.
bool CheckFileReadable(const std::string& fileName);
// The file can be read, and it is read whole: a damaged hex record or a
// damaged or cut-short COFF file refuses it, and so does a file without
// data records or code sections (programming an empty image would only
// erase the chip), a COFF file for a processor the device database does
// not hold (its addresses cannot be placed), a hex file far larger than
// one can be, before it is read, and a file whose extension no loader of
// the driver takes. False, and why, otherwise.
bool CheckProgramFile(const std::string& fileName);
// A hex file against the part it is for (the database's record of part):
// a record outside the part's memories, no word for it at all or none for
// its program memory (configuration words alone would erase the chip's
// program) refuses it, naming the address; records beyond the part that the driver drops
// are said on standard error and in the error file (sayDropped). True
// without a record of the part or for a COFF file, which the driver judges
// alone.
bool CheckFileForPart(const std::string& fileName, const std::string& part, bool sayDropped = true);
// Everything of a download file that needs no chip, before anything
// connects: CheckProgramFile; a hex file's ID burn line that cannot be
// read, a counter that cannot move on, or, unless a user can answer
// (canPrompt), a value that needs one; and against the part its header
// names, when the database knows it, its records and its burn field. False,
// and why, when the file is refused; the chip found is judged again.
bool CheckFileBeforeConnecting(const std::string& fileName, bool canPrompt);
// The file a read-back writes can be made there: its folder exists and
// takes new files (the file is written beside itself and renamed), and the
// file, when there, is no folder and can be written; or the file is there
// and the user may write it in place (platform CanWriteFileAtomically).
// False, and why, otherwise. Asked before anything connects.
bool CheckOutputFile(const std::string& fileName);

// Compares the file's target with the detected chip (detect), or offers to
// assign an undetectable part. targetName gets the detected (or assigned)
// name, as the device database writes it when assigned, and when the road
// ends the chip found (empty: none). A COFF file built for another part is
// refused (the driver loads it into no other part); a hex file for another
// part is programmed only when the user says so, and without one to ask
// (canAsk false) it is refused, saying that nothing was programmed. That
// holds for an undetectable part too, whatever the answer to assigning
// it: the chip on the cable is detected first, and another part accepted
// is the one programmed. A part not assigned (the answer No, always No
// without a display) goes on only on a chip detected as it, or as another
// part the user accepts; with no chip detected the file is refused for
// that reason, before the download. A part the device database does not
// hold is not offered for assigning. A part a download assigned stands for
// no later chip; a part assigned by hand (AssignPartByHand) is the chip
// found, and nothing is asked about assigning, until the user lets it go.
// False when the road ends.
bool CheckTarget(const std::string& fileName, bool detect, std::string& targetName, int32_t maxLen,
                 bool canAsk = true);

// Lets the driver detect again when a download assigned the part: it
// would answer for whatever chip is on the cable now. A part the user
// assigned by hand stays until he lets it go.
void ForgetDownloadAssignment();

// The Advanced window's Assign (part) and its Redetect or hiding (an empty
// part): the driver takes the part for the chip on the cable, and every
// download with it, until the user lets it go. False, and the driver's
// text in why, when the driver refuses.
bool AssignPartByHand(const std::string& part, std::string& why);

// What is said, without a display, after the ICD found no chip: a part
// without a device ID cannot be detected and is assigned in icd's window.
std::string UndetectableAdvice();

// The burn a hex file asks for, registered with the driver before the
// download and completed after it: only a chip that was programmed and
// verified (so holds the ID) moves the counter on and gets its log line.
struct TBurnJob {
    bool Pending = false;
    std::string FileName;
    std::string Value;        // the value burned
    std::string AdvanceWith;  // empty: the counter's own value was burned
    int32_t Address = 0;      // where the driver holds the field
    THexCommentInfo Info;
};

// The core whose program memory an ID is burned into, each with its own
// form of the ID: a 12-bit core's RETLW words (0x8kk), a 14-bit core's
// (0x34kk), a PIC18's plain bytes. A 24-bit core's words hold no byte
// alone: the ID burn writes none of them.
enum class TBurnCore : uint8_t { Core12, Core14, Pic18, Core24 };
// The core of a part by its family in the device database; a part the
// database does not hold by its name (a PIC18, else 14-bit).
TBurnCore BurnCoreOf(const std::string& part);

// The field's bytes for value: BINARY as a number (the burn request's
// integer syntax), STRING as text; 12- and 14-bit program memory as the
// core's RETLW words (two bytes each), PIC18 and EEPROM as plain bytes.
std::vector<uint8_t> BurnBuffer(const THexCommentInfo& info, const std::string& value,
                                TBurnCore core);
// Program-memory words from the buffer, low byte first; an odd length ends
// in 0xFF.
std::vector<uint16_t> BurnWords(const std::vector<uint8_t>& buffer);
// The data EEPROM offset of a burn address, which may be given from 0 or
// where hex files place the EEPROM (0x2100 on 14-bit parts, 0xF00000 on
// PIC18).
uint32_t EepromBurnAddress(int32_t address, bool pic18);

// Finds the value to burn (asking through prompt when the file says so or
// its value does not fit; without a prompt the question cannot be
// answered) and hands the field to the driver. True when the road goes on.
bool BurnSerialValue(const std::string& fileName, TBurnPrompt* prompt, TBurnJob& job);
// After a download whose verify found the chip as written: the counter or
// list moves on and the burn log gets its line. False, and said, when the
// counter or list cannot move on (the next chip would get the same ID) or
// the log's line cannot be written (no record says which chip holds the
// ID); why, when given, gets the first of these in a few words.
bool FinishBurn(TBurnJob& job, std::string* why = nullptr);
// The road ended before the download: the driver drops the field it was
// given, so that no later download writes it.
void DropBurn(TBurnJob& job);

// Whether a unit (what the connection's port names: Tconnectioninfo::Unit)
// is the 40 MHz USB ICD, whose early revisions can neither read the
// target's Vdd nor erase fuses below 5 V.
bool IsUmbo40(const std::string& unit);

// The low-voltage and fast-mode warnings before a download; unit is what
// the connection's port names. False when the user declines.
bool CheckDownloadWarnings(const std::string& unit);

// Sets the driver's erase and program modes from the target state, trying
// once more with adjusted modes when the driver refuses.
void ApplyEraseMode();
// "MCP250XX" gets fast mode without erase; every other part ApplyEraseMode.
void ApplyEraseRule(const std::string& processor);
// "Download completed. 100% success." when the user wants it.
void ShowDownloadComplete();

}  // namespace icd
