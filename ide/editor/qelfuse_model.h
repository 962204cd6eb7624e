// The Fuse Review and Interrupt Review without their windows: the device
// list of the 12-bit, 14-bit, PIC18, SX and 24-bit families with the
// project's processor chosen, and the lines that list what a device accepts
// after "#FUSES" or "#INT_", each with its description from fuses.txt or
// ints.txt in the compiler folder. Nothing is written anywhere.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/devicerecord.h"

namespace editor {

// A data file of the compiler folder that cannot be read; the message names
// the file and the reason.
class EReviewFileError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// 12-bit, 14-bit, PIC18, SX and 24-bit.
constexpr pc_chipr::TDeviceFamilies kReviewFamilies = 91;
// The processor id without a project file.
constexpr uint16_t kNoProjectProcessor = 21829;

// [PROJECT] Processor of the project file ("0x" or "$" introduce hex;
// 0 without the key); kNoProjectProcessor when the file does not exist.
uint16_t ReviewProcessorId(const std::string& projectFile);
// The shipped lists are a few kilobytes; a megabyte leaves a user's own
// room.
constexpr uint64_t kMaxReviewFileBytes = 1u << 20;
constexpr const char* kReviewFileKind = "a fuse or interrupt description file";
// The lines of name in the compiler folder; throws EReviewFileError, also
// before reading a file above kMaxReviewFileBytes.
std::vector<std::string> ReadReviewFile(const std::string& name);
// The description of key in a data file's lines: the text after the first
// blank of the last line whose text before that blank is key (case
// matters), at most 100 characters, leading blanks dropped; empty when no
// line has it.
std::string ReviewDescription(const std::vector<std::string>& lines, const std::string& key);

// What both reviews share: the device list, the selection and the memo.
class TReviewModel {
 public:
    virtual ~TReviewModel() = default;

    std::vector<std::string> devices;
    int itemIndex = -1;
    std::vector<std::string> memo;

    // Fills the device list with the project's processor selected (the
    // first device when none has its id) and the memo for it. Throws
    // pc_chipr::EDeviceDbError without a database and EReviewFileError
    // when the data file cannot be read.
    void Open(const std::string& projectFile);
    // Fills the memo for the selected device. Without a selection (an index
    // past the list is none: the device list cannot show it) the second
    // device is taken, or the only one; without devices the memo stays
    // empty.
    void targetChange();

 protected:
    virtual void Fill(const pc_chipr::TDeviceRecord& record) = 0;
};

// "Fuse Review": one line per fuse entry with a mask, in entry order.
class TFuseReviewModel final : public TReviewModel {
 public:
    // Appends the line of one fuse keyword from fuses.txt's lines.
    void AddFuseLine(std::string name, const std::vector<std::string>& fuses);

 protected:
    void Fill(const pc_chipr::TDeviceRecord& record) override;
};

// "Interrupt Review": one line per interrupt of the device's set.
class TInterruptReviewModel final : public TReviewModel {
 public:
    // Appends the line of one interrupt name (as the family's table gives
    // it, register text and all) from ints.txt's lines.
    void AddInterruptLine(const std::string& text, const std::vector<std::string>& ints);

 protected:
    void Fill(const pc_chipr::TDeviceRecord& record) override;
};

}  // namespace editor
