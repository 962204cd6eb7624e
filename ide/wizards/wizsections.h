// What both project wizards share in writing a new project: each page's
// code routine gives three sections of C text (1 the header, 2 the main
// file before main(), 3 the statements inside main(), indented by three
// blanks), and the two files are put together from the sections of all
// pages in a fixed order. The files are built in memory first and then
// written together, so a failure on the way writes nothing half.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace wizards {

// A page's code routine: the lines it adds to a section, each ended by
// CR LF (a last line without one is ended all the same); empty for none.
using TPageCode = std::function<std::string(int section)>;

// Appends each line of text with a CR LF: a line runs to the next CR, and
// the CR and the character after it go. An empty text adds nothing.
void WriteTextLines(std::string& file, std::string_view text);

// The main file: the include line of the header (by its file name, as it
// lies beside the main file), section 2 of every page, two
// empty lines, main() opened on one line ("void main() {") or two, an empty
// line, section 3 of every page, an empty line and the closing brace.
std::string MainFileText(const std::string& hFile, const std::vector<TPageCode>& pages,
                         bool sameLineBrace);
// The header: "#include <" + deviceHeader + ".h>", section 1 of every page
// and an empty line. headLength, when given, gets how much of it stands
// before the second page's lines: the include and the first page's section.
std::string HeaderFileText(const std::string& deviceHeader, const std::vector<TPageCode>& pages,
                           size_t* headLength = nullptr);

// The code view of one page: for each section that is not empty a line
// end, its heading, two line ends and the text.
std::string PreviewText(const TPageCode& page);

// The file name part of a path (after the last '/' or '\').
size_t FileNameStart(std::string_view path);

// The files a new project writes beside its main file (its header, its
// project file), given the main file's name.
using TProjectFilesOf = std::function<std::vector<std::string>(const std::string&)>;

// The save dialog of a new project's main file; when mainFile holds one
// already, its file name is offered in the user's home folder. On OK
// mainFile is the path chosen, with ".c" added when its file name has no
// "."; when that file or one the project writes beside it (filesOf the main
// file) exists already and the dialog has not asked about it, the user is
// asked whether to replace it, every such file named. False, mainFile as it
// was, when the dialog is cancelled or the answer is not Yes.
bool AskMainFile(std::string& mainFile, const TProjectFilesOf& filesOf);

// The files of filesOf that go with the project file: the header, and the
// project file when one stands there to be made the new part's. Something
// else of its name (a folder, a named pipe) is no project to replace: it is
// not asked about, and the writer refuses it with its reason.
std::vector<std::string> HeaderAndProject(std::string header, const std::string& project);

// A file of a new project and its text.
struct TProjectFile {
    std::string path;
    std::string text;
};
// Writes a new project's files all or none: each goes through a temporary
// file beside it, and none is put in place before all are whole, so a header
// that cannot be written leaves no main file either. Throws
// platform::EFileWriteError naming a file that cannot be written.
void WriteSourceFiles(const std::vector<TProjectFile>& files);

// What a wizard's OK does: true when the project was written and the
// wizard may close; false, the wizard staying open with every entry, after
// a message.
using TWizardOk = std::function<bool()>;

// A check of a wizard's typed fields at OK: the caption of the page that
// holds them and the message for the first that no compiler takes (empty
// when they can be written).
struct TFieldCheck {
    const char* page;  // nullptr: the check shows the page itself
    std::function<std::string()> error;
};
// The message of the first check that finds a field, its page shown with
// showPage; empty when none does.
std::string FirstFieldError(std::initializer_list<TFieldCheck> checks,
                            const std::function<void(const std::string& page)>& showPage);

// Shows a wizard (show gets the OK its window calls) until ok returns true:
// a show that closes with OK without having called it has ok run here, and
// the wizard comes up again when it fails. False when a show is cancelled.
bool ShowUntilWritten(const std::function<bool(const TWizardOk&)>& show, const TWizardOk& ok);

// Writes a new project with write, given the main file's name. A file it
// cannot write (write throws platform::EFileWriteError) is told, naming the
// file and the reason, and the save dialog asks for the main file again, so
// that the user may choose another folder: true once written there, false
// when he cancels the dialog. mainFile is the name last chosen; chosen (when
// given) runs once a new one is, before it is written, so that the window
// shows the name the next message speaks of.
bool WriteNewProject(std::string& mainFile, const TProjectFilesOf& filesOf,
                     const std::function<void(const std::string&)>& write,
                     const std::function<void()>& chosen = {});

}  // namespace wizards
