#include "ide/editor/qeldasm_model.h"

#include <filesystem>

#include "common/qelutils.h"
#include "ide/editor/qeldasm_listing.h"
#include "platform/atomicfile.h"

namespace editor {

namespace fs = std::filesystem;

std::string ListingPath(const std::string& outName, const std::string& inFile) {
    const fs::path out(outName);
    if (out.has_parent_path() || out.is_absolute()) return out.string();
    std::error_code ec;
    const fs::path in = fs::absolute(fs::path(inFile), ec);
    return ((ec ? fs::path(inFile) : in).parent_path() / out).lexically_normal().string();
}

void TfqeldasmModel::ChooseOpcode(TDasmOpcode opcode) {
    opcode_ = opcode;
    if (opcode != doOpcode16 && opcode != doOpcode24) return;
    input_ = diHex;
    labelFormat_ = qeldasm::lfAddresses;
    numberFormat_ = qeldasm::nfC;
    locked_ = true;
}

void TfqeldasmModel::ChooseLabelFormat(int format) {
    if (!locked_) labelFormat_ = format;
}

void TfqeldasmModel::ChooseNumberFormat(int format) {
    if (!locked_) numberFormat_ = format;
}

void TfqeldasmModel::ChooseInput(TDasmInput input) {
    if (!locked_) input_ = input;
}

bool TfqeldasmModel::Run() {
    result_.clear();
    // An empty field, or one of blanks, names no file, not the working folder.
    if (shell::IsBlankField(InFile) || shell::IsBlankField(FileName)) {
        shell::ErrorBox(shell::IsBlankField(InFile)
                            ? "Cannot open the input file: the Input file field is empty"
                            : "Cannot write the listing: the Output file field is empty");
        return false;
    }
    const std::string out = ListingPath(FileName, InFile);
    try {
        if (opcode_ == doOpcode24)
            qeldasm::Disassemble24BitFile(InFile, out);
        else if (opcode_ == doOpcode16)
            qeldasm::DisassemblePic18File(InFile, out);
        else
            qeldasm::DisassembleWordImage(InFile, out, opcode_ == doOpcode14, numberFormat_,
                                          labelFormat_, input_ == diHex);
    } catch (const platform::EFileWriteError& e) {
        // The listing is the file the user named, never put elsewhere.
        shell::ErrorBox(std::string(e.what()) + "; name another Output file");
        return false;
    } catch (const std::exception& e) {
        // Nothing is named, so no stale or missing listing is opened.
        shell::ErrorBox(e.what());
        return false;
    }
    result_ = out;
    return true;
}

}  // namespace editor
