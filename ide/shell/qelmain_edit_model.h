// The Edit menu's rules without a display: the commands that work on the
// active page of the notebook (an editor or a read-only viewer), the
// remembered search behind Find Next, the services the find dialog calls
// (find in the page, list every matching line), the identifier at a column,
// bookmarks, Copy from file and Paste to file, and the Replace dialog's
// events. The main window forwards its actions and the dialogs' buttons here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ide/editor/qelnotebook_model.h"
#include "ide/editor/uoutputform_model.h"

namespace shell {

// The identifier (letters, digits, "_", with a "#" directly before it)
// around the 1-based column: it begins left of the column and ends at or
// after it; "#use" runs on over blanks and the next word. False when there
// is none, or when it starts with a digit and allowDigit is false.
bool IdentifierAt(std::string_view line, int column, bool allowDigit, std::string& ident,
                  int& lastCol, int& firstCol);

// The include name of a line that holds "#include" (any case): between
// "<" and the next ">" when the line holds "<", else between its first two
// double quotes; empty when there is none.
std::string IncludeNameOf(std::string_view line);

// The captions of the editor pop-up's word and include items; an empty
// caption hides the item.
struct TPopupCaptions {
    std::string findNext, findInProject, helpOn, open;
};
TPopupCaptions PopupCaptions(const std::string& word, std::string_view caretLine);

// The search Find Next repeats: 'F' find or 'R' replace.
struct TRememberedSearch {
    char mode = 'F';
    std::string text;
    unsigned findOptions = 0;
    unsigned replaceOptions = 0;
};

class TQelEditModel {
 public:
    explicit TQelEditModel(editor::TQelNotebookModel& notebook);

    // The Output window's find list; none while it is not made.
    std::function<editor::TFindResultsModel*()> FindResults;

    const TRememberedSearch& Remembered() const { return search_; }
    // The Replace dialog's texts as they stand; Find Next's replace uses them.
    std::string replaceFindText;
    std::string replaceWithText;

    // ---- what the commands propose and need
    // The selection's text when it lies on one line (empty otherwise); true
    // when there is a selection.
    bool SelectedTextOnLine(std::string& text) const;
    // The caret's line and the identifier at the caret, digits allowed.
    void WordAtCaret(std::string& lineText, std::string& ident) const;
    // The text Find and Replace propose: the selection on one line, else
    // the word at the caret.
    std::string ProposedText() const;
    bool HasPage() const { return notebook_.ActivePage() >= 0; }
    bool EditorPage() const;
    // Replace and the indent commands need an editor that may be changed.
    bool WritableEditorPage() const;

    // ---- find services of the find dialog
    // Mode 0 the whole text from its start, -1 backward from the caret,
    // other values forward from the caret.
    bool FindInCurrentPage(const std::string& text, bool matchCase, int mode);
    // Mode 0 every line from the first, 1 from the caret's line down, -1
    // from the caret's line up; rows go to the find list.
    void FindAllLines(const std::string& text, bool matchCase, int mode);
    // Repeats the remembered search; true when found or replaced.
    bool FindNext();
    // The pop-up's Find next of a word: from one column right of the caret,
    // forward, without case; Find Next goes on finding (its text stays).
    // "String not found." when it is not there.
    bool FindWordNext(const std::string& word);

    // ---- the Replace dialog's buttons
    // Searches forward from the caret without case; "String not found."
    // when nothing is found.
    bool ReplaceDialogFindNext(const std::string& findText);
    void ReplaceDialogReplace(const std::string& findText, const std::string& withText, bool up,
                              bool matchCase, bool all);

    // ---- commands on the active page
    void Undo();
    void Cut();
    void Copy();
    void Paste();
    void SelectAll();
    void MatchBrace(bool select);
    void IndentSelection(bool unindent);
    void set_marker(int n);
    void goto_marker(int n);
    // Goto Line's result: column 1 of the line, or of the last line.
    void GotoLine(int line);
    // The status bar's goto: a line above zero on an editor or a viewer.
    void GotoLineAnyPage(int line);
    // Copy from file inserts the file at the caret; Paste to file writes
    // the selection. Both ask for the file; file errors are reported.
    void CopyFromFile();
    void PasteToFile();
    // The editor's user commands: 256 Copy from file, 257 Paste to file.
    void onusercommand(uint16_t command);
    // Where a viewer page copies to; the window gives the system's.
    editor::TEditorClipboard* ViewerClipboard = nullptr;
    // The editor's page: focus and scrolling belong to the window.
    std::function<void()> FocusPage;

 private:
    bool Search(unsigned options);
    editor::TQelNotebookModel& notebook_;
    TRememberedSearch search_;
};

}  // namespace shell
