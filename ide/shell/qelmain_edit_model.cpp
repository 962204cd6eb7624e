#include "ide/shell/qelmain_edit_model.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "common/qelutils.h"
#include "ide/editor/editorbase.h"
#include "ide/editor/qelfif_model.h"
#include "ide/shell/qelmain_model.h"
#include "platform/ui.h"

namespace shell {

namespace {

constexpr size_t kLineRead = 256;  // what the proposals read of a line

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

std::string UpperText(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

unsigned FindOptions(bool matchCase, int mode) {
    unsigned options = matchCase ? unsigned(editor::soMatchCase) : 0u;
    if (mode == 0)
        options |= editor::soGlobal;
    else if (mode == -1)
        options |= editor::soBackward;
    return options;
}

// Column 1 of the line, or of the last line when the text is shorter.
void CaretToLine(editor::TEditorBase& e, int line) {
    e.SetCaretPos(std::max(1, std::min(line, e.LineCount())), 1);
    e.EnsureCaretVisible();
}

}  // namespace

bool IdentifierAt(std::string_view line, int column, bool allowDigit, std::string& ident,
                  int& lastCol, int& firstCol) {
    ident.clear();
    lastCol = firstCol = 0;
    const int len = static_cast<int>(line.size());
    if (len == 0) return false;
    auto at = [&](int col) { return col >= 1 && col <= len ? line[size_t(col - 1)] : '\0'; };
    int first = column;
    while (IsIdentChar(at(first - 1))) --first;
    if (at(first - 1) == '#') --first;
    int last = column - 1;
    while (IsIdentChar(at(last + 1))) ++last;
    if (first >= 1 && first + 3 <= len && UpperText(line.substr(size_t(first - 1), 4)) == "#USE") {
        while (at(last + 1) == ' ' || at(last + 1) == '\t') ++last;
        while (IsIdentChar(at(last + 1))) ++last;
    }
    if (first < 1 || first > last) return false;
    if (!allowDigit && std::isdigit(static_cast<unsigned char>(at(first))) != 0) return false;
    ident.assign(line.substr(size_t(first - 1), size_t(last - first + 1)));
    firstCol = first;
    lastCol = last;
    return true;
}

TQelEditModel::TQelEditModel(editor::TQelNotebookModel& notebook) : notebook_(notebook) {}

bool TQelEditModel::EditorPage() const { return notebook_.IsEditor(notebook_.ActivePage()); }

bool TQelEditModel::WritableEditorPage() const {
    return EditorPage() && (notebook_.ActivePageKind() & editor::pkReadOnly) == 0;
}

// ------------------------------------------------------------------ proposals

bool TQelEditModel::SelectedTextOnLine(std::string& text) const {
    text.clear();
    const int page = notebook_.ActivePage();
    editor::TTextPos from, to;
    std::string line;
    if (notebook_.IsEditor(page)) {
        const auto& e = notebook_.Editor(page);
        if (!e.HasSelection()) return false;
        from = e.SelStart();
        to = e.SelEnd();
        line = e.Line(from.Line);
    } else if (notebook_.IsViewer(page)) {
        const auto& v = notebook_.Viewer(page);
        if (!v.HasSelection()) return false;
        from = v.SelStart();
        to = v.SelEnd();
        line = v.Line(from.Line);
    } else {
        return false;
    }
    if (from.Line == to.Line) {
        line.resize(std::min(line.size(), kLineRead));
        const auto a = std::min(line.size(), size_t(from.Col - 1));
        const auto b = std::min(line.size(), size_t(to.Col - 1));
        text = line.substr(a, b - a);
    }
    return true;
}

void TQelEditModel::WordAtCaret(std::string& lineText, std::string& ident) const {
    lineText.clear();
    ident.clear();
    const int page = notebook_.ActivePage();
    editor::TTextPos caret;
    if (notebook_.IsEditor(page)) {
        caret = notebook_.Editor(page).CaretPos();
        lineText = notebook_.Editor(page).Line(caret.Line);
    } else if (notebook_.IsViewer(page)) {
        caret = notebook_.Viewer(page).CaretPos();
        lineText = notebook_.Viewer(page).Line(caret.Line);
    } else {
        return;
    }
    lineText.resize(std::min(lineText.size(), kLineRead));
    int last = 0, first = 0;
    IdentifierAt(lineText, caret.Col, true, ident, last, first);
}

std::string TQelEditModel::ProposedText() const {
    std::string text;
    if (SelectedTextOnLine(text) && !text.empty()) return text;
    std::string line;
    WordAtCaret(line, text);
    return text;
}

// ------------------------------------------------------------------ find

bool TQelEditModel::Search(unsigned options) {
    const int page = notebook_.ActivePage();
    if (notebook_.IsEditor(page)) return notebook_.Editor(page).Search(search_.text, options);
    if (notebook_.IsViewer(page)) return notebook_.Viewer(page).Search(search_.text, options);
    return false;
}

bool TQelEditModel::FindInCurrentPage(const std::string& text, bool matchCase, int mode) {
    search_.mode = 'F';
    search_.text = text;
    search_.findOptions = FindOptions(matchCase, mode);
    return FindNext();
}

bool TQelEditModel::FindNext() {
    const int page = notebook_.ActivePage();
    if (search_.mode == 'R') {
        if (!notebook_.IsEditor(page)) return false;
        notebook_.Editor(page).Replace(replaceFindText, replaceWithText,
                                       search_.replaceOptions & ~unsigned(editor::soGlobal));
        return true;
    }
    const bool found = Search(search_.findOptions);
    // A search of the whole text starts over once; the next one goes on
    // from the hit, or Find Next would stop at the first one for ever.
    if (found) search_.findOptions &= ~unsigned(editor::soGlobal);
    return found;
}

void TQelEditModel::FindAllLines(const std::string& text, bool matchCase, int mode) {
    search_.mode = 'F';
    search_.text = text;
    search_.findOptions = FindOptions(matchCase, mode);
    const int page = notebook_.ActivePage();
    const bool isEditor = notebook_.IsEditor(page);
    if ((!isEditor && !notebook_.IsViewer(page)) || text.empty()) return;
    editor::TFindResultsModel* results = FindResults ? FindResults() : nullptr;
    if (results == nullptr) return;
    auto lineCount = [&]() -> int64_t {
        return isEditor ? notebook_.Editor(page).LineCount() : notebook_.Viewer(page).LineCount();
    };
    auto lineAt = [&](int64_t n) -> std::string {
        return isEditor ? notebook_.Editor(page).Line(static_cast<int>(n))
                        : notebook_.Viewer(page).Line(static_cast<int>(n));
    };
    const int64_t caretLine =
        isEditor ? notebook_.Editor(page).CaretPos().Line : notebook_.Viewer(page).CaretPos().Line;
    const int64_t first = mode == 0 ? 1 : caretLine;
    const int64_t last = mode == -1 ? 1 : lineCount();
    const int64_t step = mode == -1 ? -1 : 1;
    const std::string wanted = matchCase ? text : UpperText(text);
    const std::string& caption = notebook_.PageCaption(page);
    const std::string file = notebook_.PageFileName(page);
    for (int64_t n = first; step > 0 ? n <= last : n >= last; n += step) {
        const std::string line = lineAt(n);
        const size_t at = matchCase ? line.find(wanted) : UpperText(line).find(wanted);
        if (at == std::string::npos) continue;
        results->AddResult(editor::FindRowText(caption, n, static_cast<int>(at) + 1,
                                               static_cast<int>(text.size()), line),
                           file);
    }
}

bool TQelEditModel::FindWordNext(const std::string& word) {
    search_.mode = 'F';
    const int page = notebook_.ActivePage();
    bool found = false;
    if (notebook_.IsEditor(page)) {
        auto& e = notebook_.Editor(page);
        const editor::TTextPos caret = e.CaretPos();
        e.MoveCaretTo(caret.Line, caret.Col + 1, false);
        found = e.Search(word, 0);
    } else if (notebook_.IsViewer(page)) {
        auto& v = notebook_.Viewer(page);
        const editor::TTextPos caret = v.CaretPos();
        v.SetCaretPos(caret.Line, caret.Col + 1);
        found = v.Search(word, 0);
    } else {
        return false;
    }
    if (FocusPage) FocusPage();
    if (!found) platform::ui::Ui().MessageBox("String not found.", "Find");
    return found;
}

bool TQelEditModel::ReplaceDialogFindNext(const std::string& findText) {
    const int page = notebook_.ActivePage();
    bool found = false;
    if (notebook_.IsEditor(page)) {
        auto& e = notebook_.Editor(page);
        found = e.Search(findText, 0);
        if (FocusPage) FocusPage();
        e.SetTopLine(TopLineFor(e.CaretPos().Line));
    } else if (notebook_.IsViewer(page)) {
        auto& v = notebook_.Viewer(page);
        found = v.Search(findText, 0);
        if (FocusPage) FocusPage();
        v.SetTopLine(TopLineFor(v.CaretPos().Line));
    } else {
        return false;
    }
    if (!found) platform::ui::Ui().MessageBox("String not found.", "Find");
    return found;
}

void TQelEditModel::ReplaceDialogReplace(const std::string& findText, const std::string& withText,
                                         bool up, bool matchCase, bool all) {
    replaceFindText = findText;
    replaceWithText = withText;
    search_.mode = 'R';
    search_.replaceOptions = (up ? editor::soBackward : 0u) |
                             (matchCase ? editor::soMatchCase : 0u) |
                             (all ? editor::soReplaceAll : 0u);
    if (!WritableEditorPage()) return;
    auto& e = notebook_.ActiveEditor();
    // Replace All goes from the caret; a selected occurrence counts too.
    if (all && e.HasSelection()) {
        const editor::TTextPos from = up ? e.SelEnd() : e.SelStart();
        e.MoveCaretTo(from.Line, from.Col, false);
    }
    e.Replace(findText, withText, search_.replaceOptions);
}

// ------------------------------------------------------------------ pop-up

std::string IncludeNameOf(std::string_view line) {
    if (UpperText(line).find("#INCLUDE") == std::string::npos) return {};
    const size_t angle = line.find('<');
    const char close = angle != std::string_view::npos ? '>' : '"';
    const size_t open = angle != std::string_view::npos ? angle : line.find('"');
    if (open == std::string_view::npos) return {};
    const size_t end = line.find(close, open + 1);
    if (end == std::string_view::npos) return {};
    return std::string(line.substr(open + 1, end - open - 1));
}

TPopupCaptions PopupCaptions(const std::string& word, std::string_view caretLine) {
    TPopupCaptions c;
    if (!word.empty()) {
        const std::string quoted = "\"" + word + "\"";
        c.findNext = "Find next " + quoted;
        c.findInProject = "Find " + quoted + " in project";
        c.helpOn = "Help on " + quoted;
    }
    const std::string include = IncludeNameOf(caretLine);
    if (!include.empty()) c.open = "Open \"" + include + "\"";
    return c;
}

// ------------------------------------------------------------------ commands

void TQelEditModel::Undo() {
    if (EditorPage()) notebook_.ActiveEditor().Undo();
}

void TQelEditModel::Cut() {
    if (EditorPage()) notebook_.ActiveEditor().CutToClipboard();
}

void TQelEditModel::Copy() {
    const int page = notebook_.ActivePage();
    if (notebook_.IsEditor(page)) {
        notebook_.Editor(page).CopyToClipboard();
    } else if (notebook_.IsViewer(page)) {
        if (ViewerClipboard != nullptr) notebook_.Viewer(page).CopyToClipboard(*ViewerClipboard);
    }
}

void TQelEditModel::Paste() {
    if (EditorPage()) notebook_.ActiveEditor().PasteFromClipboard();
}

void TQelEditModel::SelectAll() {
    const int page = notebook_.ActivePage();
    if (notebook_.IsEditor(page))
        notebook_.Editor(page).SelectAll();
    else if (notebook_.IsViewer(page))
        notebook_.Viewer(page).SelectAll();
}

void TQelEditModel::MatchBrace(bool select) {
    if (EditorPage()) notebook_.ActiveEditor().MatchBrace(select);
}

void TQelEditModel::IndentSelection(bool unindent) {
    if (WritableEditorPage() && notebook_.ActiveEditor().HasSelection())
        notebook_.ActiveEditor().IndentSelection(unindent);
}

void TQelEditModel::set_marker(int n) {
    const int page = notebook_.ActivePage();
    int line = 0, col = 0;
    if (notebook_.IsEditor(page)) {
        auto& e = notebook_.Editor(page);
        if (e.GetMarker(n, line, col))
            e.ClearMarker(n);
        else
            e.SetMarker(n);
    } else if (notebook_.IsViewer(page)) {
        auto& v = notebook_.Viewer(page);
        if (v.GetMarker(n, line, col))
            v.ClearMarker(n);
        else
            v.SetMarker(n);
    }
}

void TQelEditModel::goto_marker(int n) {
    const int page = notebook_.ActivePage();
    if (notebook_.IsEditor(page))
        notebook_.Editor(page).GotoMarker(n);
    else if (notebook_.IsViewer(page))
        notebook_.Viewer(page).GotoMarker(n);
}

void TQelEditModel::GotoLine(int line) {
    if (!EditorPage() || line < 1) return;
    CaretToLine(notebook_.ActiveEditor(), line);
}

void TQelEditModel::GotoLineAnyPage(int line) {
    const int page = notebook_.ActivePage();
    if (line < 1) return;
    if (notebook_.IsEditor(page)) {
        CaretToLine(notebook_.Editor(page), line);
    } else if (notebook_.IsViewer(page)) {
        notebook_.Viewer(page).SetCaretPos(line, 1);
    }
}

void TQelEditModel::CopyFromFile() {
    if (!EditorPage()) return;
    platform::ui::TFileDialog dialog;
    dialog.Filter = kOpenFilter;
    dialog.FilterIndex = 1;
    if (!platform::ui::Ui().OpenFileDialog(dialog)) return;
    // What is taken in goes into the page: no more than the editor opens.
    try {
        editor::CheckEditorFileSize(dialog.FileName);
    } catch (const editor::EEditorError& e) {
        ErrorBox(e.what());
        return;
    }
    std::ifstream in(dialog.FileName, std::ios::binary);
    if (!in) {
        ErrorBox("Cannot open " + dialog.FileName);
        return;
    }
    std::string text, line;
    int64_t lines = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text += line + "\r\n";
        ++lines;
    }
    if (in.bad()) {
        ErrorBox("Cannot read " + dialog.FileName);
        return;
    }
    try {
        editor::CheckEditorLineCount(dialog.FileName, lines);
    } catch (const editor::EEditorError& e) {
        ErrorBox(e.what());
        return;
    }
    notebook_.ActiveEditor().InsertText(text);
}

void TQelEditModel::PasteToFile() {
    if (!EditorPage()) return;
    platform::ui::TFileDialog dialog;
    dialog.Filter = "Source files|*.c;*.h";
    dialog.FilterIndex = 1;
    if (!platform::ui::Ui().SaveFileDialog(dialog)) return;
    std::filesystem::path file = dialog.FileName;
    if (!file.has_extension()) file += ".c";
    try {
        // What Copy From File is to take in again.
        const std::string text = notebook_.ActiveEditor().SelectedText();
        editor::WriteEditorFile(file, text);
    } catch (const std::exception& e) {
        ErrorBox(e.what());
    }
}

void TQelEditModel::onusercommand(uint16_t command) {
    if (command == editor::ccUserFirst)
        CopyFromFile();
    else if (command == editor::ccUserFirst + 1)
        PasteToFile();
}

}  // namespace shell
