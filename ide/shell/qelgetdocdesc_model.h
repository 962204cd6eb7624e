// The Documentation Description dialog without its window: a document's
// title and how it opens.
#pragma once

#include <functional>
#include <string>

namespace shell {

// How a document opens: in the IDE as text, with the desktop's default
// program, or with a program of the user's.
constexpr int kOpenInIde = 0, kOpenWithDefault = 1, kOpenWithProgram = 2;

class TDocDescModel {
 public:
    std::string title;          // "Title:"
    int openwith = kOpenInIde;  // "Open With"
    std::string exename;        // the program
    // The program's edit and "Browse" show only for "Specify Program".
    bool ProgramShown() const { return openwith == kOpenWithProgram; }
};

// Shows the dialog modally over the model; true when it was closed with OK.
using TDocDescShow = std::function<bool(TDocDescModel&)>;

// Starts on "IDE (text file)" with an empty program and title as given. On
// OK title, openWith and program take what the dialog shows and the answer
// is true; closed by its close box, nothing changes and the answer is false.
bool EditDocumentDescription(std::string& title, int& openWith, std::string& program,
                             const TDocDescShow& show);

}  // namespace shell
