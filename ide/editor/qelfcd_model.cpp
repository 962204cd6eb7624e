#include "ide/editor/qelfcd_model.h"

#include <strings.h>
#include <filesystem>
#include <fstream>

#include "common/pc_dirs.h"
#include "ide/editor/editorbase.h"
#include "ide/editor/fastfc.h"
#include "platform/atomicfile.h"
#include "platform/filelimit.h"
#include "platform/ui.h"
#include "platform/userdirs.h"

namespace editor {

namespace fs = std::filesystem;

void TfqelfcdModel::ChooseFileType(TCompareFileType type) {
    fileType_ = type;
    const bool listing = type == ftListing;
    RomCheck = listing;
    RamCheck = listing;
    IgnoreMOVLB = listing;
}

namespace {

// A listing names its maker in its first line, within the editor's widest
// line; a file with no line break is not read beyond that.
constexpr size_t kFirstLineBytes = TEditorBase::kMaxColumn;

// A .lst the Listing type cannot read (gpasm's, say) is compared as text;
// one not readable yet goes by its extension.
bool ReadsAsListing(const std::string& name) {
    // Only a file is opened: a named pipe would keep the open waiting.
    std::error_code ec;
    if (!fs::is_regular_file(name, ec)) return true;
    std::ifstream in(name, std::ios::binary);
    std::string first(kFirstLineBytes, '\0');
    if (!in || !in.read(first.data(), static_cast<std::streamsize>(first.size())).gcount())
        return true;
    first.resize(static_cast<size_t>(in.gcount()));
    return fastfc::IsComparableListingLine(first.substr(0, first.find('\n')));
}

}  // namespace

void TfqelfcdModel::FileNameChanged(const std::string& name) {
    // The extension of the file's own name, so a dot in a folder name
    // does not count.
    const TCompareFileType type =
        strcasecmp(pc_dirs::FileExt(name).c_str(), "lst") == 0 && ReadsAsListing(name) ? ftListing
                                                                                       : ftSource;
    if (type != fileType_) ChooseFileType(type);
}

TModalResult TfqelfcdModel::Compare() {
    std::error_code ec;
    for (const std::string& file : {File1, File2}) {
        if (fs::is_regular_file(file, ec)) continue;
        std::string text = "File not found: " + file;
        try {
            platform::CheckIsFile(file);
        } catch (const platform::ENotAFile& e) {
            text = e.what();  // a folder or a named pipe, named as such
        }
        platform::ui::Ui().MessageBox(text, "Compare Files", platform::ui::TBoxKind::Error);
        return mrNone;
    }
    // Both are read whole, and the result opens in the editor.
    for (const std::string& file : {File1, File2}) {
        try {
            CheckEditorFileSize(file);
        } catch (const EEditorError& e) {
            platform::ui::Ui().MessageBox(e.what(), "Compare Files", platform::ui::TBoxKind::Error);
            return mrCancel;
        }
    }
    const fs::path first = fs::absolute(fs::path(File1), ec);
    // Beside the first file, made anew over another member's old one, unless
    // its folder is one this user may not write (an installed example's, a
    // team's 3775 one over another member's): then in his own state folder.
    outputFile_ =
        platform::ByProductPath((ec ? fs::path(File1) : first).parent_path() / kCompareFileName)
            .string();
    if (!fastfc::CompareFiles(File1, File2, outputFile_, IgnoreCase, IgnoreMOVLW, IgnoreMOVLB,
                              RamCheck, RomCheck))
        return mrNone;
    return mrYes;
}

}  // namespace editor
