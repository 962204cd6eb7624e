// Intel HEX images, the one reader and writer of the tool set: the driver's
// program images, firmware and calibration programs in and chip read-backs
// out, and the debugger's ROM window. Blocks travel as memdata records; what
// a block means is the reader's business.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace hexfile {

// A damaged record (bad checksum, a non-hex digit, a record cut short).
class EHexFormatError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// One memory block. Address is the byte address: the record's address plus
// the base of the last extended address record, linear (04, its value times
// 0x10000) or segment (02, its value times 16).
struct memdata {
    uint32_t Address = 0;
    std::vector<uint8_t> Data;
    uint8_t Kind = 0;  // record type that supplied the block; never 4
};

// One record as parsed or about to be written.
struct hexrecord {
    uint8_t Count = 0;
    uint16_t Address = 0;
    uint8_t RecType = 0;
    std::vector<uint8_t> Data;
    uint8_t Checksum = 0;
};

enum : uint8_t {
    kRecData = 0,
    kRecEndOfFile = 1,
    kRecExtendedSegment = 2,
    kRecExtendedLinear = 4,
};

// The largest HEX file a part of ours can have. The largest part's memories
// hold under 512 KiB as HEX data (a 24-bit word takes four bytes); written
// one byte a record, a byte takes 15 characters: under 8 MiB. Twice that
// leaves room for comments and blank lines.
constexpr uint64_t kMaxFileBytes = 16u << 20;
// What a refusal calls such a file.
constexpr const char* kFileKind = "an Intel HEX file";

class THEXLoader {
 public:
    THEXLoader() = default;

    // Takes the file in whole, dropping one opened before; false when it
    // cannot be opened or read. Throws platform::EFileTooLarge, before
    // reading, for a file larger than kMaxFileBytes, and platform::ENotAFile
    // for a folder, a named pipe or a device.
    bool Open(const std::filesystem::path& fileName);
    // Reads text in place of a file.
    void OpenText(std::string text);
    // Reads the records again from the start of what was taken in.
    void Rewind() {
        pos_ = 0;
        base_ = 0;
    }

    // Reads the next record into block (extended address records are taken
    // in and the record after them delivered), every byte it holds whatever
    // its length. Digits may be upper or lower case. False at the end of
    // the file, with block left as it was. Throws EHexFormatError "Bad
    // checksum" on a checksum mismatch, and for a record with bad digits or
    // cut short.
    bool ReadRecord(memdata& block);

    // Every data record that holds data, in file order, up to the
    // end-of-file record: the program image as icd judges it before
    // connecting and as the driver loads it. Throws as ReadRecord does.
    std::vector<memdata> ReadDataRecords();

    // The text of the ";" comment line that ends the file, "" when none or
    // when the file cannot be read.
    static std::string ReadTrailerComment(const std::filesystem::path& fileName);
    static bool HasTrailerComment(const std::filesystem::path& fileName);

    // From "SWITCH_CODE_START=..." and "SWITCH_CODE_LENGTH=..." comments ahead
    // of the records; read by the chip model of Microchip's ICD.
    uint32_t SwitchCodeStart() const { return switchCodeStart_; }
    uint32_t SwitchCodeLength() const { return switchCodeLength_; }
    // The upper 16 bits of the base address in force.
    uint16_t UpperAddress() const { return static_cast<uint16_t>(base_ >> 16); }

 private:
    bool FindNextRecord();
    void ScanComment();
    uint8_t ReadHexByte();
    bool ReadOneRecord(hexrecord& rec);

    std::string text_;
    size_t pos_ = 0;
    uint32_t base_ = 0;
    uint32_t switchCodeStart_ = 0;
    uint32_t switchCodeLength_ = 0;
};

// The bytes of a part with two file bytes a word (12- and 14-bit parts,
// PIC18) from its data records, placed by address: records that overlap
// or share a word become one block, in which a later record's byte replaces
// an earlier one's, so a word whose bytes come in any order and in records
// of any length is written whole; every other record stays a block of its
// own. Blocks come lowest address first.
std::vector<memdata> PlaceByAddress(const std::vector<memdata>& records);

// The words of a 24-bit part from its data records, whose file addresses
// count four bytes a word (three data bytes, then one the part does not
// have): every byte is placed by its address, whichever record holds it
// and however long that record is, and the words come back as their three
// data bytes, in blocks of adjoining words, lowest first, each at the file
// address of its first word. A later record's byte replaces an earlier
// one's; a data byte of a word that no record gives stays erased (0xFF).
// A byte a record carries past 4 GiB lies in no word (no part has memory
// there). Throws EHexFormatError for a fourth byte that is not zero.
std::vector<memdata> ToWords24(const std::vector<memdata>& records);

// Each word of a part with two file bytes a word that its data records give
// a byte of, as the driver programs it: the bytes placed by PlaceByAddress,
// low byte first, a byte no record gives taken from erased (the part's
// erased word). Lowest first; onWord gets the word's number (file address
// / 2) and the word. Every reader that shows a word of such a file takes it
// from here.
void ForEachWord16(const std::vector<memdata>& records, uint16_t erased,
                   const std::function<void(uint32_t number, uint16_t word)>& onWord);

// Each word of a 24-bit part that its data records give a byte of, as
// ToWords24 puts it together: onWord gets the word's number (file address
// / 4) and its three data bytes, low byte first. Throws as ToWords24 does.
void ForEachWord24(const std::vector<memdata>& records,
                   const std::function<void(uint32_t number, uint32_t word)>& onWord);

class THEXWriter {
 public:
    void Add(const memdata& block) { blocks_.push_back(block); }
    size_t Count() const { return blocks_.size(); }

    // Writes every block in the order added as data records (preceded by an
    // extended linear address record whenever the upper address changes),
    // the end-of-file record, and the trailer line when trailer is not empty.
    // The file is replaced in one step; a failure throws
    // platform::EFileWriteError and leaves the old file whole. The blocks are
    // released afterwards. Always true.
    bool SaveToFile(const std::filesystem::path& fileName, const std::string& trailer,
                    bool leadingAddressRecord);

    // The file's content as SaveToFile writes it.
    std::string Format(const std::string& trailer, bool leadingAddressRecord) const;

 private:
    std::vector<memdata> blocks_;
};

}  // namespace hexfile
