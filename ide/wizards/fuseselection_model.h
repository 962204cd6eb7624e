// The fuse choices of one device for the PIC Wizard's "Fuses" group: every
// configuration fuse setting of the device record's fuse table as a check
// box (a setting with two alternatives, one of them a "NO" keyword, or a
// lone keyword) or a drop-down list (any other setting), captioned from
// fuses.txt and preset to the erased-state fuses. The frame builds its
// controls from the list of controls this model holds and reports clicks
// back; the wizard reads the chosen keywords for its #FUSES line.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/devicerecord.h"

namespace fuseselection {

// One fuse entry of a setting; Index is the entry number - 1.
class TFuseItem {
 public:
    std::string Name;
    uint16_t Mask = 0;
    uint16_t Value = 0;
    uint8_t ConfigWord = 0;
    uint16_t Index = 0;

    // Alternatives of one setting share their mask and configuration word.
    bool SameSetting(const TFuseItem& other) const {
        return Mask == other.Mask && ConfigWord == other.ConfigWord;
    }
};

// The settings in order of their first entry, each with its alternatives.
class TFuseGroups {
 public:
    // Into the first group whose first item is the same setting, else into
    // a new group at the end.
    void Add(const std::string& name, uint16_t mask, uint16_t index, uint8_t configWord,
             uint16_t value);
    int Count() const { return static_cast<int>(groups_.size()); }
    int GroupSize(int i) const { return static_cast<int>(groups_.at(size_t(i)).size()); }
    const TFuseItem& Item(int i, int j) const { return groups_.at(size_t(i)).at(size_t(j)); }

 private:
    std::vector<std::vector<TFuseItem>> groups_;
};

// The fuses the wizard sets on its Timers and Other pages; the frame does
// not offer them unless ShowAll is set. Every watchdog keyword is among
// them, so the Timers page's choice is the project's one watchdog fuse.
extern const char* const kSkipList;

// Name n (from 1) of a fuse name table (names each ended by a zero); empty
// for 0 and past the end.
std::string FuseNameAt(const std::string& fuseNames, uint16_t n);
// The caption of a fuse: the rest of the first fuses.txt line that starts
// with the name and a blank, trimmed; the name itself without such a line.
std::string FuseDescription(const std::vector<std::string>& fusesTxt, const std::string& name);
// The number of configuration words the frame works with: 1, or for a
// PIC18 the highest configuration byte number of its named entries.
uint8_t ConfigWordCount(const pc_chipr::TDeviceRecord& record, const std::string& fuseNames);
struct TFoundFuse {
    bool found = false;
    uint16_t mask = 0;
    uint16_t value = 0;
    uint8_t configWord = 0;
};
// The first entry named name among entries 1-80, up to the first unnamed.
TFoundFuse FindFuse(const std::string& name, const pc_chipr::TDeviceRecord& record,
                    const std::string& fuseNames);
// Configuration word n with every offered bit set (14-bit parts: the
// fourteen low bits), then the RESERVED entries of the word forcing theirs.
uint16_t DefaultConfigWord(int n, const pc_chipr::TDeviceRecord& record,
                           const std::string& fuseNames);

// A control of the frame, placed at Left/Top with Width.
struct TFuseControl {
    enum class TKind { CheckBox, DropDown };
    TKind Kind = TKind::CheckBox;
    int Left = 10;
    int Top = 0;
    int Width = 0;
    std::string Caption;             // check box
    std::vector<std::string> Items;  // drop-down list, one caption per fuse
    bool Checked = false;
    int ItemIndex = -1;
    size_t FirstName = 0;  // its first entry in Names
    // Set by the user's click or choice, never by a selection the program
    // makes, so that the wizard leaves a choice of his alone.
    bool Chosen = false;
};

class TOtherFusesFrameModel {
 public:
    static constexpr int kConfigWords = 10;
    using TConfigWords = std::array<uint16_t, kConfigWords>;  // words 1..10 at 0..9

    // The fuse keyword of every choice in control order: a check box gives
    // its checked then its unchecked keyword (the latter possibly empty), a
    // drop-down list one keyword per item.
    std::vector<std::string> Names;
    TConfigWords ConfigWords{};
    pc_chipr::TDeviceRecord Device;
    bool ShowAll = false;
    // Called with ConfigWords after each change of a choice.
    std::function<void(const TConfigWords&)> OnConfigChange;

    // Builds the controls for record; fuseNames is the database's fuse name
    // table. Reads fuses.txt from the compiler folder and throws
    // wizards::EWizardFileError when it cannot.
    void BuildControls(const pc_chipr::TDeviceRecord& record, const std::string& fuseNames);
    // The same with fuses.txt given as lines.
    void BuildControls(const pc_chipr::TDeviceRecord& record, const std::string& fuseNames,
                       std::vector<std::string> fusesTxt);
    // Selects the erased-state fuses (every configuration word all ones).
    void SelectDefaults(const pc_chipr::TDeviceRecord& record, const std::string& fuseNames);
    // Selects the choice with that keyword; false when no control has it.
    bool SelectFuse(const std::string& name);
    // The chosen keywords, ", "-separated; unchecked boxes give theirs only
    // with includeUnchecked.
    std::string FuseList(bool includeUnchecked) const;
    std::string FuseDescription(const std::string& name) const;

    const std::vector<TFuseControl>& Controls() const { return controls_; }
    // Counts the builds, so that a view can tell new controls from new
    // choices.
    unsigned Builds() const { return builds_; }
    // The frame's height with every control placed.
    int Height() const { return height_; }
    // A user's click on check box i, or choice of item of drop-down list i.
    void Click(size_t i, bool checked);
    void Choose(size_t i, int item);
    // Works the configuration words out from the choices and hands them to
    // OnConfigChange, when it is set.
    void FuseControlChange();

 private:
    std::string fuseNames_;
    std::vector<std::string> fusesTxt_;
    std::vector<TFuseControl> controls_;
    int height_ = 0;
    unsigned builds_ = 0;
};

}  // namespace fuseselection
