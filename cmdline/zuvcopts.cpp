#include "cmdline/zuvcopts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/pc_dirs.h"
#include "common/qelhelp.h"
#include "compiler/buildunits.h"
#include "compiler/compilertable.h"
#include "platform/display.h"
#include "platform/filelimit.h"
#include "platform/ui.h"

namespace zuvc {

const char* const kProductName = "ZUV C Compiler";

namespace {

TZuvcOptions& State() {
    static TZuvcOptions options;
    return options;
}

bool& Terminate() {
    static bool terminate = false;
    return terminate;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The value of a letter option: the third character's place in letters; the
// default for a two-character token; an error and 0 for any other letter.
uint16_t Lookup(const std::string& token, const char* letters, uint16_t def) {
    if (token.size() < 3) return def;
    const std::string s(letters);
    const auto pos = s.find(token[2]);
    if (pos == std::string::npos) {
        OptionError("Invalid option: " + token);
        return 0;
    }
    return static_cast<uint16_t>(pos);
}

bool ParseDecimal(const std::string& text, unsigned long& value) {
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return true;
}

// A folder list as given after "I=" or "I+=", without enclosing quotes.
std::string StripQuotes(std::string s) {
    if (s.size() > 1 && s.front() == '"') s.erase(0, 1);
    if (s.size() > 1 && s.back() == '"') s.pop_back();
    return s;
}

void MinusOption(const std::string& t) {
    auto& o = State();
    switch (t[1]) {
        case '?':
            ShowCommandLineHelp();
            o.ShowChips = true;
            break;
        case 'A':
            o.OptionBits &= static_cast<uint16_t>(~obSta);
            break;
        case 'D':
            o.DebugFormat = 0;
            break;
        case 'E':
            if (t.size() >= 3 && t[2] == 'W')
                o.ErrorFormat &= static_cast<uint16_t>(~0x4000);
            else
                o.ErrorFormat &= static_cast<uint16_t>(~0x8000);
            break;
        case 'J':
            o.OptionBits |= obNoJ;
            break;
        case 'L':
            o.ListFormat = 255;
            break;
        case 'M':
            o.OptionBits |= obNoM;
            break;
        case 'O':
            o.ObjectFormat = 255;
            break;
        case 'P':
            o.WindowFlags &= 0x3F;
            break;
        case 'T':
            o.OptionBits &= static_cast<uint16_t>(~obTre);
            break;
        case 'Z':
            o.OptionBits &= static_cast<uint16_t>(~obScratch);
            break;
        default:
            break;  // other letters are ignored
    }
}

void PauseOption(const std::string& t) {
    auto& o = State();
    if (t.size() == 2) {
        o.WindowFlags |= 0xC0;
    } else if (t.size() == 3 && t[2] == 'N') {
        o.WindowFlags |= 0x80;
    } else if (t.size() == 3 && t[2] == 'E') {
        o.WindowFlags |= 0x40;
    } else if (t.size() == 3 && !std::isdigit(static_cast<unsigned char>(t[2]))) {
        OptionError("Invalid pause setting.");
    } else {
        // The seconds live in the high byte of the window flags.
        unsigned long n = 0;
        if (!ParseDecimal(t.substr(2), n) || n > 255) {
            OptionError("Invalid pause number");
            return;
        }
        o.WindowFlags = static_cast<uint16_t>((o.WindowFlags & 0xFF) | 0x20 | (n << 8));
    }
}

// "+F" and a family letter of the table a project's options are read by.
// Any other letter would leave no compiler, and the compile would only say
// that "" is not installed.
void FamilyOption(const std::string& t) {
    if (t.size() >= 3)
        if (const std::string compiler = shell::FamilyCompiler(t[2]); !compiler.empty()) {
            State().Family = compiler;
            State().FamilyGiven = true;
            return;
        }
    std::string letters;
    for (const auto& f : shell::FamilyLetters())
        letters += std::string(letters.empty() ? "" : ", ") + f.letter + " " + f.compiler;
    // A letter outside ASCII is shown whole, not as one byte of it.
    const auto third = t.size() >= 3 ? static_cast<unsigned char>(t[2]) : 0;
    const std::string given = third >= 128 ? t.substr(2) : t.substr(2, 1);
    OptionError("Invalid option: " + t + ": " +
                (given.empty() ? std::string("no compiler family letter")
                               : given + " is not a compiler family letter") +
                "; the letters are " + letters);
}

void PlusOption(const std::string& t) {
    auto& o = State();
    const std::string word = t.substr(1);
    switch (t[1]) {
        case '#':
        case 'G':
            o.GlobalDefines += t.substr(2) + "\t";
            break;
        case '?':
            ShowCommandLineHelp();
            o.ShowChips = true;
            break;
        case 'A':
            o.OptionBits |= obSta;
            break;
        case 'D':
            o.DebugFormat = Lookup(t, "NSMCF6", 3);
            break;
        case 'E':
            if (word == "EXPORT") {
                o.OptionBits |= obUnit;
                o.OutputMode = "E";
            } else if (t.size() >= 3 && t[2] == 'A') {
                o.ErrorFormat = 0xC000;
            } else if (t.size() >= 3 && t[2] == 'W') {
                o.ErrorFormat |= 0x4000;
            } else {
                o.ErrorFormat = Lookup(t, "SO", 1);
            }
            break;
        case 'F':
            FamilyOption(t);
            break;
        case 'I':
            if (word == "ICD")
                o.OptionBits |= obIcd;
            else
                OptionError("Unknown option: " + t);
            break;
        case 'J':
            o.OptionBits &= static_cast<uint16_t>(~obNoJ);
            break;
        case 'L':
            o.ListFormat = Lookup(t, "NSOY", 0);
            if (t.size() > 3) o.ListText = t.substr(3, 3);
            break;
        case 'M':
            o.OptionBits &= static_cast<uint16_t>(~obNoM);
            break;
        case 'O':
            o.ObjectFormat = Lookup(t, "8WB", 0);
            // The output file's extension: written in lower case like every
            // other output, whatever case the option came in.
            if (t.size() > 3) o.OutputMode = Lower(t.substr(3, 3));
            break;
        case 'P':
            PauseOption(t);
            break;
        case 'Q':
            o.ShowChips = true;
            break;
        case 'S':
            if (t.size() >= 3 && t[2] == 'T')
                o.OptionBits |= obStdErr;
            else
                o.SetupMode = true;
            break;
        case 'T':
            o.OptionBits |= obTre;
            break;
        case 'V':
            o.ShowVersions = true;
            break;
        case 'X':
            o.OpenExample = true;
            break;
        case 'Y':
            if (t.size() >= 3 && t[2] == '=') {
                unsigned long n = 0;
                if (ParseDecimal(t.substr(3, 2), n))
                    o.YLevel = static_cast<uint16_t>(n);
                else
                    OptionError("Invalid option: " + t);
            } else if (t.size() >= 3) {
                o.YLevel = static_cast<uint16_t>(static_cast<unsigned char>(t[2]) - 48);
            }
            break;
        case 'Z':
            o.OptionBits |= obScratch;
            break;
        default:
            OptionError("Invalid option: " + t);
            break;
    }
}

void AssignOption(const std::string& t) {
    auto& o = State();
    if (StartsWith(t, "I=") || StartsWith(t, "i=")) {
        o.IncludeDirs = StripQuotes(t.substr(2));
    } else if (StartsWith(t, "I+=") || StartsWith(t, "i+=")) {
        const std::string more = StripQuotes(t.substr(3));
        o.IncludeDirs = o.IncludeDirs.empty() ? more : o.IncludeDirs + ";" + more;
    } else if (StartsWith(t, "#")) {
        o.GlobalDefines += t.substr(1) + "\t";
    } else if (StartsWith(t, "EXPORT=")) {
        if (t.size() - 7 > kMaxExportText) return OptionError("Invalid option: " + t);
        o.OptionBits |= obUnit;
        o.OutputMode = "E" + t.substr(7);
    } else if (StartsWith(t, "BUILD=")) {
        if (t.size() - 6 > kMaxBuildFile) return OptionError("Invalid option: " + t);
        o.BuildFile = t.substr(6);
    } else if (StartsWith(t, "LINK=")) {
        std::string rest = t.substr(5);
        if (!rest.empty() && rest.back() == '"') rest.pop_back();
        if (rest.size() > kMaxLinkText) return OptionError("Invalid option: " + t);
        o.OptionBits |= obUnit;
        o.OutputMode = "L" + rest;
        // Named after its program, whose extension goes (not a dotted
        // folder's: "LINK=../out/prog.hex=...").
        o.Source = shell::StripExtension(rest.substr(0, rest.find_first_of(",=")));
    } else {
        OptionError("Invalid option: " + t);
    }
}

void SourceToken(const std::string& token) {
    auto& o = State();
    if (o.Source == "NONAME.C")
        o.Source = token;
    else
        OptionError("Duplicate filename on command line. \"" + o.Source + "\" and \"" + token +
                    "\"");
}

}  // namespace

TZuvcOptions& Options() { return State(); }
bool TerminateRequested() { return Terminate(); }
void RequestTerminate() { Terminate() = true; }

void ResetOptions() {
    State() = TZuvcOptions();
    Terminate() = false;
}

void ReportError(const std::string& text) {
    // A box goes unseen by whoever started zuvc from a script or a make
    // file, so the reason also goes to standard error (without a display
    // the box itself is written there).
    if (!platform::NoDisplay()) std::fprintf(stderr, "%s: %s\n", kProductName, text.c_str());
    platform::ui::Ui().MessageBox(text, kProductName, platform::ui::TBoxKind::Error);
}

void OptionError(const std::string& text) {
    ReportError(text);
    RequestTerminate();
}

void ShowCommandLineHelp() {
    qelhelp::SetHelpFile("zuvc");
    qelhelp::ShowHelpTopic("Invoking_the_Command_Line_Compiler");
}

bool IsPathToken(const std::string& token) {
    if (token.size() < 2 || token[0] != '/') return false;
    // A file or a folder that is there ("/srv" must not start the setup;
    // the compile then says what it is).
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::status(token, ec))) return true;
    // A define's value after "/G" or "/#" may hold a "/"; its "=" comes first.
    const auto slash = token.find('/', 1);
    if (slash != std::string::npos && slash < token.find('=')) return true;
    if (token.find('=') != std::string::npos) return false;
    // No option ends in a file name's extension: "/x.c", "/srv.asm" or
    // "/x.h" is a file, there or not.
    const auto dot = token.rfind('.');
    if (dot == std::string::npos || dot < 2 || token.size() - dot - 1 > kMaxExtensionLetters)
        return false;
    const std::string ext = token.substr(dot + 1);
    return std::all_of(ext.begin(), ext.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }) &&
           std::any_of(ext.begin(), ext.end(),
                       [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

void ParseCommandOption(const std::string& token) {
    if (IsPathToken(token)) return SourceToken(token);
    if (token.size() >= 2 && token[0] == '-') return MinusOption(Upper(token));
    if (token.size() >= 2 && (token[0] == '+' || token[0] == '/')) return PlusOption(Upper(token));
    if (token.find('=') != std::string::npos) return AssignOption(token);
    SourceToken(token);
}

std::vector<std::string> OptionFileTokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::string token;
    bool quoted = false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ' && !quoted) {
            if (!token.empty()) tokens.push_back(token);
            token.clear();
        } else if (c >= 32 && c != 127) {
            if (c == '"') quoted = !quoted;
            token += ch;
        }
        // Line ends, tabs and other control characters are dropped without
        // ending the token; every byte from 128 up is kept, so a path in
        // UTF-8 stays whole.
    }
    if (!token.empty()) tokens.push_back(token);
    return tokens;
}

void ReadOptionFile(const std::string& fileName) {
    // Refused before it is opened: a named pipe would keep the open waiting.
    try {
        platform::CheckFileSize(fileName, kMaxOptionFileBytes, kOptionFileKind);
    } catch (const platform::EFileRefused& e) {
        OptionError(e.what());
        return;
    }
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(fileName, ec)) in.open(fileName, std::ios::binary);
    if (!in.is_open()) {
        OptionError("File not found: " + fileName);
        return;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const auto& token : OptionFileTokens(text)) ParseCommandOption(token);
}

void LoadCommandOptions(const std::string& installDir, const std::vector<std::string>& args) {
    State() = TZuvcOptions();
    // The header folders qel compiles with, so a base before its setup, or
    // an install whose zuvc.ini the user could not make, finds the device
    // headers too; zuvc.ini's "I=" replaces them.
    std::string base = installDir;
    if (!base.empty() && base.back() != '/') base += '/';
    State().IncludeDirs = pc_dirs::DefaultIncludeDirs(base);
    const std::filesystem::path ini = std::filesystem::path(installDir) / "zuvc.ini";
    std::error_code ec;
    if (std::filesystem::exists(ini, ec)) ReadOptionFile(ini.string());
    // A family in zuvc.ini is a default, which a project's own gives way to.
    State().FamilyGiven = false;
    for (const auto& arg : args) {
        if (!arg.empty() && arg[0] == '@')
            ReadOptionFile(arg.substr(1));
        else if (!arg.empty())
            ParseCommandOption(arg);
    }
}

}  // namespace zuvc
