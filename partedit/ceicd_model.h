// The model behind the ICD Information form: a working copy of an ICD style
// record, the chips that use the style, the read-algorithm table as rows
// (an alias entry and the address entry after it share one row), the forced
// fuses as text and the loading of a debug executive from an Intel HEX file.
// Headless; the form (ceicd.h) shows it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/devicerecord.h"

namespace partedit {

// Takes the data records of an Intel HEX file into the debug image of rec:
// the byte at address A goes to image index A - first while A lies within
// the length bytes from first. packed24 drops every fourth byte (the zero high byte of a
// 24-bit instruction word) and packs the other three. Every byte gets a
// line in trace. Returns the number of image bytes taken, each counted once
// however often the file writes it. A file that cannot be
// read or is damaged throws and leaves rec as it was; records other than
// data records (end of file, addresses, start addresses) carry no image.
int LoadIcdImage(const std::filesystem::path& file, pc_chipr::TIcdRecord& rec, uint32_t first,
                 uint32_t length, bool packed24, std::string& trace);

// Where the HEX load writes its trace: the per-user state folder.
std::filesystem::path HexTracePath();

class TIcdEditModel {
 public:
    // Table rows 1..47 show entries 1..48.
    static constexpr int kRows = 47;
    static constexpr int kEntries = pc_chipr::TIcdRecord::kReadAlgorithmSlots;

    // Reads the style named name ("@ICD" + letter + description) and the
    // chips that use it. False, with a message, when it is not there.
    bool Load(const std::string& name);
    // Stores the forced fuses and the name into the working copy and writes
    // it over the record read, Changed set to now when any byte differs from
    // it. False, with the error shown and the edits kept, when the database
    // could not be written or another program changed or removed the record
    // meanwhile.
    bool Save(double now);

    const std::string& Name() const { return name_; }
    int Style() const { return style_; }
    // The family of the last device in file order that uses the style.
    pc_chipr::TDeviceFamily Family() const { return family_; }
    // A 24-bit style edits RAM start and end in place of the RAM table.
    bool Wide() const;
    // "B" when addresses and sizes count bytes (PIC18 styles), else "W".
    std::string Unit() const;
    const std::vector<std::string>& Chips() const { return chips_; }

    pc_chipr::TIcdRecord& Working() { return work_; }
    const pc_chipr::TIcdRecord& Read() const { return read_; }

    // The style's name without "@"; Save keeps "ICD" and the style letter in
    // front of it, without which the style's devices would no longer find it.
    std::string icdName;
    // Fuse names, separated by commas or blanks.
    std::string forcedFuses;

    // Entry (1..48) that table row (1..47) shows, 0 past the last entry.
    int EntryOfRow(int row) const;
    // The row's entry is an alias; the fourth column shows the next entry's
    // start, the address the alias reads.
    bool AliasRow(int row) const;
    pc_chipr::TReadAlgorithmEntry Entry(int entry) const { return work_.ReadAlgorithm(entry - 1); }
    void SetEntry(int entry, const pc_chipr::TReadAlgorithmEntry& e) {
        work_.SetReadAlgorithm(entry - 1, e);
    }
    // "+": a copy of the entry before the row's entry goes in before it with
    // "None"; the last entry falls off. On the first row the new entry is
    // empty.
    void Insert(int row);
    // "-": the row's entry goes, with its address entry on an alias row.
    void Remove(int row);
    // "Size:": the size up to the end of the 1K block the start lies in.
    void SizeToBlockEnd();

    // "Load from HEX file": asks for the file, takes it into the image and
    // says how many bytes were taken. Nothing changes when the chooser is
    // cancelled or the file is damaged. True when an image was loaded.
    bool LoadFromHexFile();
    // Hex addresses of the image: the start counts words except on PIC18.
    uint32_t FirstHexAddress() const;
    uint32_t LastHexAddress() const;

    std::string LastLoadText() const;
    std::string BytesLoadedText() const;
    std::string ChangedText() const;

 private:
    void StoreForcedFuses();

    std::string name_;
    int style_ = 0;
    uint32_t position_ = 0;
    pc_chipr::TDeviceFamily family_ = pc_chipr::TDeviceFamily::Pic14Bit;
    std::vector<std::string> chips_;
    pc_chipr::TIcdRecord read_, work_;
    pc_chipr::TDeviceRecord onDisk_;  // what a save expects to replace
};

}  // namespace partedit
