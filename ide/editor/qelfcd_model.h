// The Compare Files dialog without its window: the two files, the file type
// with the listing's ignore choices, and the run of the line diff engine
// into compare.$$$ beside the first file.
#pragma once

#include <string>

#include "ide/editor/modalresult.h"

namespace editor {

inline constexpr const char* kCompareFileName = "compare.$$$";

// "File Type": 0 "Source or Text", 1 "Listing".
enum TCompareFileType { ftSource = 0, ftListing = 1 };

class TfqelfcdModel {
 public:
    std::string File1;
    std::string File2;
    bool RomCheck = false;
    bool RamCheck = false;
    bool IgnoreMOVLB = false;
    bool IgnoreMOVLW = false;
    bool IgnoreCase = true;

    TCompareFileType FileType() const { return fileType_; }
    // The "Ignore" group shows only for listings.
    bool IgnoreBoxVisible() const { return fileType_ == ftListing; }
    // As chosen by hand: Source or Text clears ROM, RAM and MOVLB, Listing
    // checks them; MOVLW keeps its state.
    void ChooseFileType(TCompareFileType type);
    // A file name typed or chosen: ".lst" (any case) selects Listing, any
    // other extension Source or Text; only a change of type acts.
    void FileNameChanged(const std::string& name);

    // "Compare": mrYes with OutputFile() holding compare.$$$ of file 1's
    // folder; mrNone after "File not found" and the missing file's name, or
    // a failed comparison (whose error has been shown): the dialog stays
    // open with the names typed, and no old result is shown.
    TModalResult Compare();
    const std::string& OutputFile() const { return outputFile_; }

 private:
    TCompareFileType fileType_ = ftSource;
    std::string outputFile_;
};

}  // namespace editor
