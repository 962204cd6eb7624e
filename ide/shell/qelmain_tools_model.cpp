// The Tools, Help and Internet commands and File > Encrypt.
#include "ide/shell/qelmain_tools_model.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/pc_dirs.h"
#include "common/qelhelp.h"
#include "common/qelutils.h"
#include "ide/shell/qeldll.h"
#include "ide/shell/qelmain_model.h"
#include "platform/atomicfile.h"
#include "platform/inifile.h"
#include "platform/process.h"
#include "platform/ui.h"

namespace shell {

namespace {

// The message numbers the help file knows are the compiler's plus this.
constexpr uint16_t kMessageHelpBase = 1000;
// LastErrorHelp treats a lasterror equal to this as no error recorded and opens nothing.
constexpr uint16_t kNoMessage = 0xFFFF;
// How many cut lines the Encrypt message names before it only counts them.
constexpr size_t kCutLinesNamed = 10;
// Caption of the box that asks before an existing enciphered copy is overwritten.
constexpr const char* kToolsConfirm = "Confirm";

std::string CutLinesNote(const std::vector<int>& lines) {
    if (lines.empty()) return {};
    std::string note = lines.size() == 1 ? " (line " : " (lines ";
    for (size_t i = 0; i < lines.size() && i < kCutLinesNamed; ++i) {
        if (i > 0) note += ", ";
        note += std::to_string(lines[i]);
    }
    if (lines.size() > kCutLinesNamed)
        note += " and " + std::to_string(lines.size() - kCutLinesNamed) + " more";
    return note + " cut at " + std::to_string(kEncryptLineLimit) + " characters)";
}

}  // namespace

std::vector<TProgramCommand> ProgramCommands() {
    // The program names are appended to the folder with no separator added here.
    const std::string utils = pc_dirs::UtilsDir();
    return {
        {"ActionToolsDeviceEditor", "Device Editor", utils + "partedit", {}},
        {"ActionToolsDeviceSelector", "Device Selector", utils + "partedit", {"+S"}},
        {"ActionToolsNumericConverter", "Numeric Converter", utils + "tallo", {}},
        {"ActionToolsSerialPortMonitor", "Serial Port Monitor", pc_dirs::SuloDir() + "sulo", {}},
    };
}

std::vector<TWebCommand> WebCommands() {
    const std::string maker = kMakerSite;
    return {
        {"Action100", "Check for S/W updates", maker + "cgi-bin/update.cgi?software=VERSIONS"},
        {"Action101", "Download S/W updates", maker + "download.shtml"},
        {"Action102", "Maintenance prices", maker + "renewals"},
        {"Action103", "Compiler news", maker + "news.shtml"},
        {"Action105", "PIC web resources", std::string(kLinksSite) + "links"},
        {"Action106", "Data sheets for device drivers", maker + "data.shtml"},
    };
}

const std::vector<THelpTopicCommand>& HelpTopicCommands() {
    // Built once on the first call and returned by reference; MakeToolCommands looks one of these
    // actions, Action111, up by name.
    static const std::vector<THelpTopicCommand> topics = {
        {"Action111", "Editor", "Editor"},
        {"Action112", "Built in functions", "BuiltInFunctions"},
        {"Action113", "Preprocessor cmds", "PreProcessor"},
        {"Action114", "Data types", "DataDefinition"},
        {"Action115", "Operators", "Operators"},
        {"Action116", "Statements", "Statements"},
    };
    return topics;
}

std::string KeywordTopic(std::string_view ident) {
    std::string topic(ident);
    // A "#" is replaced only in first place, so "#define" gives "_define".
    if (!topic.empty() && topic.front() == '#') topic.front() = '_';
    // Only the first four characters are compared, upper-cased, so "_use", "_Use" and "_USE" all
    // match; substr copes with shorter topics.
    std::string head = topic.substr(0, 4);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (head != "_USE") return topic;
    // Spaces and tabs after the fourth character are skipped: "#USE\trs232" gives "_USE_rs232",
    // and a bare "#use" gives "_USE_".
    const size_t rest = topic.find_first_not_of(" \t", 4);
    return "_USE_" + (rest == std::string::npos ? std::string() : topic.substr(rest));
}

bool StartProgram(const std::string& program, const std::vector<std::string>& args) {
    std::error_code ec;
    // A path that is missing or is not a regular file never reaches StartDetached; the error_code
    // keeps is_regular_file from throwing.
    if (std::filesystem::is_regular_file(program, ec)) {
        try {
            platform::StartDetached(program, args);
            return true;
        } catch (const platform::EProcessError&) {
            // Reported below, as a program that is not there.
        }
    }
    ErrorBox("Cannot find program: " + program);
    return false;
}

int EncryptSeed(const std::string& iniFile) {
    const long seed =
        platform::TIniFile(iniFile).ReadInteger("encrypt", "seed", qeldll::kDefaultSeed);
    // A value outside 0 to 255, such as 300 or -1, falls back to the built-in seed, so the later
    // cast to uint8_t loses nothing.
    return seed >= 0 && seed <= 255 ? static_cast<int>(seed) : qeldll::kDefaultSeed;
}

// ------------------------------------------------------------------ the model's commands

std::string TQelMainModel::CompilerText() const {
    // A negative index means no compiler is chosen, and the text is empty.
    return compilerIndex_ >= 0 ? compilerEntries_[static_cast<size_t>(compilerIndex_)]
                               : std::string();
}

// Minimises the window unless the compiler's text contains "SX", starts the tool, reloads the
// pages and then maximises the window.
void TQelMainModel::RunConfiguredTool(int kind) {
    // Nothing here holds a page's file open, so the program may use the
    // files as they are while the pages keep what they show.
    if (CompilerText().find("SX") == std::string::npos) site_.MinimiseMainWindow();
    // Pending events run before the tool starts, so the minimise takes effect first.
    site_.ProcessMessages();
    const std::string base = ProjectBasePath();
    // The hex file is named only when a page is open and a project base is known; otherwise the
    // tool gets two empty strings.
    if (notebook_.PageCount() > 0 && !base.empty())
        site_.LaunchConfiguredTool(kind, base + ".hex", base);
    else
        site_.LaunchConfiguredTool(kind, "", "");
    // What the program changed comes into the pages; unsaved edits stay.
    for (int i = 0; i < notebook_.PageCount(); ++i) {
        if (notebook_.IsEditor(i) && notebook_.Editor(i).Modified()) continue;
        std::error_code ec;
        // A page whose file is no longer a regular file keeps its contents.
        if (!std::filesystem::is_regular_file(notebook_.PageFileName(i), ec)) continue;
        ReloadPage(i);
        notebook_.RefreshFileAge(i);
    }
    // The window is maximised, not restored, whatever its state was before the tool ran.
    site_.MaximiseMainWindow();
}

void TQelMainModel::KeywordHelp(const std::string& identAtCaret) {
    // When a non-editor page is active, the caret word is ignored and the index opens.
    if (!notebook_.IsEditor(notebook_.ActivePage())) {
        qelhelp::ShowHelpIndex();
        return;
    }
    // While an error is shown, F1 opens that message's help instead of the word's: a lasterror of
    // 12 opens message 1012.
    if (errorshown) {
        qelhelp::ShowMessageHelp(static_cast<uint16_t>(lasterror + kMessageHelpBase));
        return;
    }
    const std::string topic = KeywordTopic(identAtCaret);
    // An empty identifier gives an empty topic, which opens the index.
    if (topic.empty())
        qelhelp::ShowHelpIndex();
    else
        qelhelp::ShowHelpTopic(topic);
}

void TQelMainModel::LastErrorHelp() {
    if (lasterror != kNoMessage)
        qelhelp::ShowMessageHelp(static_cast<uint16_t>(lasterror + kMessageHelpBase));
}

void TQelMainModel::EncryptActivePage() {
    using namespace platform::ui;
    const int page = notebook_.ActivePage();
    // Only an editor page can be enciphered; for any other page the command does nothing.
    if (!notebook_.IsEditor(page)) return;
    const auto& editor = notebook_.Editor(page);
    // The copy goes beside the page's file, so "main.c" gives "main.c.encrypted".
    const std::string target = notebook_.PageFileName(page) + ".encrypted";
    std::error_code ec;
    // An existing target is overwritten only after Yes; any other answer ends the command.
    if (std::filesystem::exists(target, ec) &&
        Ui().QueryBox("Overwrite " + target, kToolsConfirm, mbYes | mbNo) != qrYes)
        return;
    // The cipher is set up with the ini file's seed before any byte is enciphered; every byte then
    // goes through CipherEncryptByte in file order.
    qeldll::CipherInit(0, static_cast<uint8_t>(EncryptSeed(IniFilePath())));
    std::string bytes;
    std::vector<int> cut;
    const auto put = [&bytes](unsigned char c) {
        bytes.push_back(static_cast<char>(qeldll::CipherEncryptByte(c)));
    };
    // Lines are numbered from 1 to LineCount inclusive, and each enciphered line ends in CR and
    // LF.
    for (int n = 1; n <= editor.LineCount(); ++n) {
        std::string_view line = editor.Line(n);
        // A line over the limit keeps its first 180 characters, and its number goes into the note.
        if (line.size() > kEncryptLineLimit) {
            line = line.substr(0, kEncryptLineLimit);
            cut.push_back(n);
        }
        for (const char c : line) put(static_cast<unsigned char>(c));
        put('\r');
        put('\n');
    }
    // The copy replaces the old one whole or not at all.
    try {
        platform::WriteFileAtomically(target, bytes);
    } catch (const std::exception& e) {
        // A failed write is shown, and no "Created" message follows.
        ErrorBox(e.what());
        return;
    }
    Ui().MessageBox(target + CutLinesNote(cut) + " Created", "");
}

}  // namespace shell
