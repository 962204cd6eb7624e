// icd's command line, one parameter a line (a NUL ends one too, as it ends
// each of a real command line's): a file operation takes the rest of its
// parameter, without the blanks it begins with, and never a cut place,
// every form a refusal advises reads as advised once a shell has read it
// and names a file the user gave (the "./" it may put first adds no blank
// before a name; a name that begins with blanks may be advised as given,
// where that file is there), blanks alone are no option's file, the debug
// log is on only when asked for, and whatever an earlier reading left is
// cleared.
#include <algorithm>
#include <string>
#include <vector>

#include "common/icdtext.h"
#include "icd/icdparams.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

// The word of a shell command line that begins at `at`, as a POSIX shell
// hands it to the program: unquoted characters, '...' and \x, up to an
// unquoted blank; end gets where it stops.
std::string ShellWordAt(const std::string& text, size_t at, size_t& end) {
    std::string word;
    for (end = at; end < text.size() && text[end] != ' ';) {
        if (text[end] == '\'') {
            const size_t close = text.find('\'', end + 1);
            word += text.substr(end + 1, close - end - 1);
            end = close == std::string::npos ? text.size() : close + 1;
        } else if (text[end] == '\\' && end + 1 < text.size()) {
            word += text[end + 1];
            end += 2;
        } else {
            word += text[end++];
        }
    }
    return word;
}

constexpr const char* kBlanks = " \t\n\v\f\r";

// The files the parameters can mean: each parameter whole, as given (a
// name that begins with blanks, where that file is there) and without the
// blanks it begins with, and what follows a file option's two or three
// letters without them.
std::vector<std::string> MeantFiles(const std::vector<std::string>& params) {
    std::vector<std::string> files;
    for (const std::string& p : params) {
        if (!p.empty()) files.push_back(p);
        for (const size_t letters : {0, 2, 3}) {
            const size_t from = p.find_first_not_of(kBlanks, std::min(letters, p.size()));
            if (from != std::string::npos) files.push_back(p.substr(from));
        }
    }
    return files;
}

// An advised file names one the user gave: as given, or from the working
// folder ("./" before a relative name).
bool NamesAMeantFile(const std::string& file, const std::vector<std::string>& meant) {
    return std::any_of(meant.begin(), meant.end(), [&](const std::string& m) {
        return file == m || (m[0] != '/' && file == "./" + m);
    });
}

// The file system, with files whose names begin with blanks in the working
// folder too, wherever the target runs: a name given apart after an
// option's letters is then the file meant as given.
const icd::TPlaces& Places() {
    static const icd::TPlaces places = [] {
        icd::TPlaces real = icd::RealPlaces();
        return icd::TPlaces{[real](const std::string& p) {
                                const std::string name = p.starts_with("./") ? p.substr(2) : p;
                                return name == " a.hex" || name == "  a.hex" || name == "\ta.hex" ||
                                       name == " " || real.Exists(p);
                            },
                            real.IsFolder};
    }();
    return places;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::replace(text.begin(), text.end(), '\0', '\n');
    const std::vector<std::string> params =
        fuzzsupport::Lines(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    icd::TIcdParams read;
    read.DebugLog = true;
    read.SerialCheckPort = 7;
    icd::ReadCommandLine(params, read, Places());
    // Each file is the tail of one of the parameters.
    for (const std::string* file : {&read.DownloadFile, &read.ReadProgramFile, &read.ReadDataFile})
        fuzzsupport::Expect(file->empty() ||
                            std::any_of(params.begin(), params.end(), [&](const std::string& p) {
                                return p.size() > file->size() && p.ends_with(*file);
                            }));
    // No file begins with a blank: blanks after an option's letters are no
    // part of its file.
    for (const std::string* file : {&read.DownloadFile, &read.ReadProgramFile, &read.ReadDataFile})
        fuzzsupport::Expect(file->find_first_of(kBlanks) != 0);
    fuzzsupport::Expect(read.DebugLog == std::any_of(params.begin(), params.end(), [](auto& p) {
                            return icd::UpperCase(p) == "+DEBUGLOG";
                        }));
    // A place is never cut: a lone parameter that names an existing place
    // or one below /tmp (there on every machine) is taken for no file.
    if (params.size() == 1 && !params[0].empty() &&
        (params[0].starts_with("/tmp/") || Places().Exists(params[0])))
        fuzzsupport::Expect(!read.Unattended());
    // Every spelling a refusal gives reads as given once a shell has read
    // it (one a clause after "nothing was done: ", each the first word;
    // read where no parameter holds those words of its own).
    const std::string done = "nothing was done: ";
    const std::vector<std::string> meant = MeantFiles(params);
    const bool plain = std::none_of(params.begin(), params.end(), [&](const std::string& p) {
        return p.find(done) != std::string::npos;
    });
    for (const std::string& refused : plain ? read.Refused : std::vector<std::string>{}) {
        for (size_t at = refused.find(done) + done.size(); at != std::string::npos;) {
            if (refused.compare(at, 5, "give ") == 0) at += 5;
            size_t end = at;
            const std::string spelling = ShellWordAt(refused, at, end);
            if (spelling != "the") {
                icd::TIcdParams again;
                icd::ReadCommandLine({spelling}, again, Places());
                fuzzsupport::Expect(again.Refused.empty() && again.Unattended());
                for (const std::string* file :
                     {&again.DownloadFile, &again.ReadProgramFile, &again.ReadDataFile})
                    fuzzsupport::Expect(file->empty() || NamesAMeantFile(*file, meant));
            }
            at = refused.find(", ", end);
            if (at != std::string::npos) at += 2;
        }
    }
    // Blanks alone, or nothing, are no rule's: never taken as the file of
    // the option before them, each is left unread.
    for (const std::string& p : params)
        if (p.find_first_not_of(kBlanks) == std::string::npos)
            fuzzsupport::Expect(
                std::count(params.begin(), params.end(), p) ==
                std::count_if(read.Unread.begin(), read.Unread.end(),
                              [&](const icd::TUnreadParameter& u) { return u.Text == p; }));
    // Every parameter is taken by a rule or kept to be named.
    fuzzsupport::Expect(read.Unread.size() <= params.size());
    fuzzsupport::Expect(read.SerialCheckPort != 7 ||
                        std::any_of(params.begin(), params.end(), [](auto& p) {
                            return icd::UpperCase(p).starts_with("+SERIALCHECK");
                        }));
    return 0;
}
