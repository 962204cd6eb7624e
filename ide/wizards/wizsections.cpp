/*
 * Builds the text of a new project's main and header files from the code sections that each wizard
 * page returns, and runs the save steps around them. MainFileText and HeaderFileText pass every
 * page's routine through AddSection and WriteTextLines, so every line they produce ends in CR LF.
 * PreviewText shows one page's sections under headings. AskMainFile asks for the main file's name
 * and confirms overwriting, WriteNewProject retries a failing write through it, and
 * ShowUntilWritten keeps a wizard open until its OK routine reports the project written.
 */
#include "ide/wizards/wizsections.h"

#include <algorithm>
#include <filesystem>

#include "platform/atomicfile.h"
#include "platform/filelimit.h"
#include "platform/ui.h"
#include "platform/userdirs.h"

namespace wizards {

namespace {

// Indexed by section minus one in PreviewText, so section 1 gets the header heading and section 3
// the heading for main().
const char* const kHeadings[3] = {"Inserted into .h file:", "Inserted into .c file before main():",
                                  "Inserted into .c file in main():"};

// Pages are taken in vector order, and an empty function is skipped rather than called.
void AddSection(std::string& file, const std::vector<TPageCode>& pages, int section) {
    for (const auto& page : pages)
        if (page) WriteTextLines(file, page(section));
}

// The error_code overload keeps a path that cannot be examined from throwing; it simply counts as
// not existing.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace

// Example: "a\r\nb" appends "a" and CR LF, cuts the text to "\r\nb", drops those two characters
// and then appends "b" with CR LF of its own.
void WriteTextLines(std::string& file, std::string_view text) {
    while (!text.empty()) {
        const size_t cr = text.find('\r');
        file += text.substr(0, cr);
        file += "\r\n";
        // Without a CR the whole rest was appended, so the text becomes empty and the loop ends.
        text = cr == std::string_view::npos ? std::string_view() : text.substr(cr);
        // The CR and the one character after it are dropped whatever that character is; min keeps
        // a CR at the very end from reading past the view.
        text.remove_prefix(std::min<size_t>(2, text.size()));
    }
}

// Only the file name of hFile is used, so "C:\x\dev.h" becomes #include "dev.h".
std::string MainFileText(const std::string& hFile, const std::vector<TPageCode>& pages,
                         bool sameLineBrace) {
    // By its name: the header lies beside the main file, and the project
    // still compiles when its folder is moved.
    std::string text = "#include \"" + hFile.substr(FileNameStart(hFile)) + "\"\r\n";
    AddSection(text, pages, 2);
    text += "\r\n\r\n";
    text += sameLineBrace ? "void main() {\r\n" : "void main()\r\n{\r\n";
    text += "\r\n";
    AddSection(text, pages, 3);
    text += "\r\n}\r\n";
    return text;
}

// With deviceHeader "dev" the include line is 18 characters, and headLength stays 18 when the
// first page adds nothing.
std::string HeaderFileText(const std::string& deviceHeader, const std::vector<TPageCode>& pages,
                           size_t* headLength) {
    std::string text = "#include <" + deviceHeader + ".h>\r\n";
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i]) WriteTextLines(text, pages[i](1));
        // Set even when the first page's function is empty, so the value always marks the end of
        // page 0's share.
        if (i == 0 && headLength != nullptr) *headLength = text.size();
    }
    // With no pages the loop never sets headLength, so it is set here to the include line alone.
    if (pages.empty() && headLength != nullptr) *headLength = text.size();
    text += "\r\n";
    return text;
}

// Each routine is called once per section, and an empty section adds no heading at all.
std::string PreviewText(const TPageCode& page) {
    std::string text;
    if (!page) return text;
    for (int section = 1; section <= 3; ++section) {
        const std::string code = page(section);
        if (!code.empty()) text += "\r\n" + std::string(kHeadings[section - 1]) + "\r\n\r\n" + code;
    }
    return text;
}

// Example: "C:\x\a.c" gives 5, the index of "a"; a path with no separator gives 0.
size_t FileNameStart(std::string_view path) {
    const size_t sep = path.find_last_of("\\/");
    return sep == std::string_view::npos ? 0 : sep + 1;
}

bool AskMainFile(std::string& mainFile, const TProjectFilesOf& filesOf) {
    platform::ui::TFileDialog dialog;
    dialog.Title = "New Project Main File Name";
    dialog.Filter = "C Source Files|*.c|All files|*.*";
    // Asked again for another folder: the name stays offered, in the
    // user's own folder.
    if (!mainFile.empty()) {
        dialog.FileName = mainFile.substr(FileNameStart(mainFile));
        dialog.InitialDir = platform::HomeDir().string();
    }
    if (!platform::ui::Ui().SaveFileDialog(dialog)) return false;
    std::string chosen = dialog.FileName;
    // The search for "." starts at the file name, so "proj.v1/main" still gets ".c" and becomes
    // "proj.v1/main.c".
    if (chosen.find('.', FileNameStart(chosen)) == std::string::npos) chosen += ".c";
    // The dialog itself asks about the file it was given.
    std::vector<std::string> files{chosen};
    for (std::string& file : filesOf(chosen)) files.push_back(std::move(file));
    std::string existing;
    for (const std::string& file : files) {
        // Once ".c" has been appended, chosen differs from dialog.FileName, so the chosen file
        // itself is checked here as well.
        if (file == dialog.FileName || !Exists(file)) continue;
        existing += (existing.empty() ? "" : "\n") + file;
    }
    // Any answer other than Yes returns false before mainFile is assigned, so the caller keeps the
    // earlier name.
    if (!existing.empty() &&
        platform::ui::Ui().QueryBox(existing + "\nalready exists. Do you want to replace it?",
                                    "Confirm Save", platform::ui::mbYes | platform::ui::mbNo,
                                    platform::ui::TBoxKind::Warning) != platform::ui::qrYes)
        return false;
    mainFile = chosen;
    return true;
}

std::vector<std::string> HeaderAndProject(std::string header, const std::string& project) {
    std::vector<std::string> files{std::move(header)};
    // The project file joins the list only when IsRegularFile reports true for it.
    if (platform::IsRegularFile(project)) files.push_back(project);
    return files;
}

void WriteSourceFiles(const std::vector<TProjectFile>& files) {
    std::vector<platform::TFileContent> contents;
    for (const TProjectFile& file : files) contents.push_back({file.path, file.text});
    platform::WriteFilesAtomically(contents);
}

// Checks run in order and stop at the first non-empty message, so later checks are not evaluated.
std::string FirstFieldError(std::initializer_list<TFieldCheck> checks,
                            const std::function<void(const std::string& page)>& showPage) {
    for (const TFieldCheck& check : checks) {
        std::string message = check.error();
        if (message.empty()) continue;
        if (check.page != nullptr) showPage(check.page);
        return message;
    }
    return {};
}

bool ShowUntilWritten(const std::function<bool(const TWizardOk&)>& show, const TWizardOk& ok) {
    bool written = false;
    // written is captured by reference, so a successful call made from inside show is seen by the
    // loop below.
    const TWizardOk tracked = [&] { return written = ok(); };
    while (!written) {
        if (!show(tracked)) return false;
        // When show returns true but no call has succeeded yet, ok runs once more here, and a
        // failure shows the wizard again.
        if (!written) tracked();
    }
    return true;
}

// Only platform::EFileWriteError is caught; any other exception leaves the loop and reaches the
// caller.
bool WriteNewProject(std::string& mainFile, const TProjectFilesOf& filesOf,
                     const std::function<void(const std::string&)>& write,
                     const std::function<void()>& chosen) {
    for (;;) {
        try {
            write(mainFile);
            return true;
        } catch (const platform::EFileWriteError& e) {
            platform::ui::Ui().MessageBox(
                std::string(e.what()) + "\nChoose another folder for the project.", "New project",
                platform::ui::TBoxKind::Error);
        }
        if (!AskMainFile(mainFile, filesOf)) return false;
        // Runs after a new name has been accepted and before the next write attempt uses it.
        if (chosen) chosen();
    }
}

}  // namespace wizards
