#include "icd/icdparams.h"

#include <filesystem>

#include "common/icdtext.h"

namespace icd {

namespace {

bool StartsWith(const std::string& upper, const char* prefix) {
    return upper.rfind(prefix, 0) == 0;
}

constexpr const char* kBlanks = " \t\n\v\f\r";

// Nothing but blanks, or nothing at all.
bool Blank(const std::string& rest) { return rest.find_first_not_of(kBlanks) == std::string::npos; }

// The option a parameter's letters begin and how many letters it takes;
// None when the parameter holds nothing after them but blanks (a script's
// "/RD $F" with F empty gives "/RD ").
TFileOption OptionOf(const std::string& p, size_t& letters) {
    const std::string upper = UpperCase(p);
    TFileOption option = TFileOption::None;
    letters = 0;
    if (StartsWith(upper, "/RA") || StartsWith(upper, "/RD")) {
        letters = 3;
        option = upper[2] == 'A' ? TFileOption::ReadProgram : TFileOption::ReadData;
    } else if (StartsWith(upper, "-T") || StartsWith(upper, "/T") || StartsWith(upper, "\\T")) {
        letters = 2;
        option = TFileOption::Download;
    }
    if (option == TFileOption::None || Blank(p.substr(letters))) {
        letters = 0;
        return TFileOption::None;
    }
    return option;
}

// Each option's letters as they may be written, the best first: "-T"
// rarely begins a place.
std::vector<std::string> LetterSpellings(TFileOption option) {
    switch (option) {
        case TFileOption::ReadProgram:
            return {"/RA", "/ra", "/Ra", "/rA"};
        case TFileOption::ReadData:
            return {"/RD", "/rd", "/Rd", "/rD"};
        default:
            return {"-T", "-t", "\\T", "\\t", "/T", "/t"};
    }
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += (text.empty() ? "" : "\n") + l;
    return text;
}

}  // namespace

TPlaces RealPlaces() {
    return {[](const std::string& p) {
                std::error_code ec;
                return std::filesystem::exists(p, ec);
            },
            [](const std::string& p) {
                std::error_code ec;
                return std::filesystem::is_directory(p, ec);
            }};
}

TParameterReading ReadParameter(const std::string& p, const TPlaces& places) {
    TParameterReading r;
    size_t letters = 0;
    r.Option = OptionOf(p, letters);
    if (r.Option != TFileOption::None) {
        r.Letters = p.substr(0, letters);
        // Blanks between the letters and the name are no part of it (a
        // script's "/RA $F" gives them), as blanks alone name no file.
        r.File = p.substr(p.find_first_not_of(kBlanks, letters));
    }
    if (p.empty()) return r;
    if (places.Exists(p)) {
        r.Path = true;
    } else if (r.Option == TFileOption::None) {
        // An absolute path that begins no option is a path wherever it
        // points.
        r.Path = p[0] == '/';
    } else {
        // Where nothing is there, the option's letters begin the option:
        // only a first folder that exists ("/t" of "/t/x.hex") makes the
        // parameter a place that could be meant.
        const size_t slash = p.find('/', 1);
        r.Path = slash != std::string::npos && places.IsFolder(p.substr(0, slash));
    }
    return r;
}

namespace {

// A parameter that gives option with file and reads only so here: the
// file as given, or from the working folder ("./") first when dotFirst;
// "" when no spelling of the option does.
std::string Spelling(TFileOption option, const std::string& file, bool dotFirst,
                     const TPlaces& places) {
    std::vector<std::string> files = {file};
    if (!file.empty() && file[0] != '/')
        files.insert(dotFirst ? files.begin() : files.end(), "./" + file);
    for (const std::string& letters : LetterSpellings(option))
        for (const std::string& f : files) {
            const TParameterReading r = ReadParameter(letters + f, places);
            if (r.Option == option && r.File == f && !r.Path) return letters + f;
        }
    return {};
}

// A spelling as a shell takes it for one parameter: as it stands when it
// holds nothing a shell reads (a blank, a quote, a backslash, a "$"), else
// in single quotes, a quote of its own closed, escaped and opened again.
// A comma is quoted too, so that no advice runs into the next.
std::string ShellWord(const std::string& spelling) {
    constexpr const char* kPlain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./+:@%=";
    if (!spelling.empty() && spelling.find_first_not_of(kPlain) == std::string::npos)
        return spelling;
    std::string word = "'";
    for (const char c : spelling) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// "give X" for a spelling, or why none can be given.
std::string Give(const std::string& spelling) {
    return spelling.empty() ? "the option with this file can be written no way that reads only so "
                              "here: give the file by another path"
                            : "give " + ShellWord(spelling);
}

// The option a parameter is when it is a file option's letters alone
// ("/RD", "-t"); None otherwise.
TFileOption BareOption(const std::string& p) {
    // Blanks after the letters name no file either.
    const std::string upper = UpperCase(p.substr(0, p.find_last_not_of(kBlanks) + 1));
    if (upper == "/RA") return TFileOption::ReadProgram;
    if (upper == "/RD") return TFileOption::ReadData;
    if (upper == "-T" || upper == "/T" || upper == "\\T") return TFileOption::Download;
    return TFileOption::None;
}

std::string UnreadParametersText(const std::vector<TUnreadParameter>& unread) {
    std::string text;
    for (const auto& [p, isPath] : unread) {
        const bool bareOption = BareOption(p) != TFileOption::None;
        if (!text.empty()) text += "\n";
        text += "The parameter " + ShownName(p);
        if (p.empty())
            text += " is empty and names nothing";
        else if (Blank(p))
            text += " holds blanks alone and names nothing";
        else if (bareOption)
            text += " names no file: the file goes right after it, with no blank between";
        else if (isPath)
            text +=
                " is a path, not an option: a file goes right after -T, /RA or /RD, with "
                "no blank between";
        else
            text += " is not one icd knows";
        text += "; it was ignored";
    }
    return text;
}

}  // namespace

void ReadCommandLine(const std::vector<std::string>& parameters, TIcdParams& params,
                     const TPlaces& places) {
    params = TIcdParams{};
    // The parameter that set each file, to name it when it goes unused.
    std::string download, readProgram, readData;
    auto take = [&](std::string& file, std::string& from, const std::string& p,
                    const std::string& value) {
        if (!from.empty())
            params.Unused.push_back("The parameter " + ShownName(from) +
                                    " was not used: the later " + ShownName(p) + " replaces it");
        file = value;
        from = p;
    };
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string& p = parameters[i];
        const std::string upper = UpperCase(p);
        const TParameterReading r = ReadParameter(p, places);
        if (const TFileOption bare = BareOption(p);
            bare != TFileOption::None && i + 1 < parameters.size() && !Blank(parameters[i + 1]) &&
            parameters[i + 1][0] != '+') {
            // The next parameter was meant as its file; read alone, it
            // could itself begin an option and name another file. Blanks
            // alone name no file. A name that begins with blanks is the
            // file meant where it is there; elsewhere its blanks are no
            // part of one, as after the letters, and the advice says so
            // rather than name another file without a word.
            const std::string& next = parameters[++i];
            const size_t blanks = next.find_first_not_of(kBlanks);
            const bool asGiven = blanks > 0 && places.Exists(next);
            const std::string file = asGiven ? next : next.substr(blanks);
            std::string advice = Give(Spelling(bare, file, false, places));
            if (blanks > 0 && !asGiven) {
                // No comma: the advice's spellings are told apart by them.
                advice += blanks == 1 ? " (the blank it begins with is no part of the name: no "
                                        "file of the name with it is there)"
                                      : " (the blanks it begins with are no part of the name: "
                                        "no file of the name with them is there)";
            }
            params.Refused.push_back("The parameter " + ShownName(p) +
                                     " names no file, and the next one, " + ShownName(next) +
                                     ", is not taken as its file: a file goes right after the "
                                     "option, with no blank between. It was refused and nothing "
                                     "was done: " +
                                     advice);
        } else if (r.Option != TFileOption::None && r.Path) {
            const std::string asPath = Spelling(r.Option, p, false, places);
            const std::string asOption = Spelling(r.Option, r.File, true, places);
            // Every spelling icd gives reads as given here.
            const char* none = " can be written no way that reads only so here";
            const std::string first =
                asPath.empty() ? std::string("the first") + none : Give(asPath) + " for the first";
            const std::string second = asOption.empty() ? std::string("the second") + none
                                       : asPath.empty() ? Give(asOption) + " for the second"
                                                        : ShellWord(asOption) + " for the second";
            params.Refused.push_back(
                "The parameter " + ShownName(p) + " reads two ways: as the path " + ShownName(p) +
                ", or as " + r.Letters + " with the file " + ShownName(r.File) +
                ". It was refused and nothing was done: " + first + ", " + second);
        } else if (r.Option == TFileOption::ReadProgram) {
            take(params.ReadProgramFile, readProgram, p, r.File);
        } else if (r.Option == TFileOption::ReadData) {
            take(params.ReadDataFile, readData, p, r.File);
        } else if (r.Option == TFileOption::Download) {
            take(params.DownloadFile, download, p, r.File);
        } else if (upper == "+DEBUGLOG") {
            params.DebugLog = true;
        } else if (upper == "+NODEBUGLOAD") {
            params.NoDebugLoad = true;
        } else if (upper == "+S") {
            params.ForceSerial = true;
        } else if (upper == "+U") {
            params.ForceUsb = true;
        } else if (upper == "+T") {
            params.SerialTest = true;
        } else if (upper == "+L") {
            params.ErrorsToFile = true;
        } else if (StartsWith(upper, "+SERIALCHECK")) {
            int32_t port = 0;
            params.SerialCheckPort = StrToInt(p.substr(12), port) ? port : 0;
        } else {
            params.Unread.push_back({p, r.Path});
        }
    }
    // One operation runs: the download, else the program read-back, else
    // the data EEPROM read-back.
    auto unused = [&](const std::string& from, const std::string& runs) {
        if (!from.empty())
            params.Unused.push_back("The parameter " + ShownName(from) + " was not used: only " +
                                    runs + " runs");
    };
    if (!download.empty()) {
        unused(readProgram, "the download (" + ShownName(download) + ")");
        unused(readData, "the download (" + ShownName(download) + ")");
    } else if (!readProgram.empty()) {
        unused(readData, "the read of program memory (" + ShownName(readProgram) + ")");
    }
}

std::string NotUsedParametersText(const TIcdParams& params) {
    std::string text = UnreadParametersText(params.Unread);
    const std::string unused = Lines(params.Unused);
    if (!text.empty() && !unused.empty()) text += "\n";
    return text + unused;
}

}  // namespace icd
