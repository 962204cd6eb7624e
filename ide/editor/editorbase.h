// The text editor base: a headless text model and its controller. Lines are
// 8-bit byte strings without their line breaks; lines and columns count from
// 1 and a column counts characters of the line text. The caret may stand past
// the end of its line (typing there pads the line with blanks). Every change
// goes through two primitives (insert text at a position, delete a range),
// which keep the undo groups, the bookmarks and the repaint requests in step.
#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ide/editor/editorcmd.h"
#include "platform/atomicfile.h"

namespace editor {

struct TTextPos {
    int Line = 1;
    int Col = 1;
    auto operator<=>(const TTextPos&) const = default;
};

// Search options of Search and Replace.
enum TSearchOption : unsigned {
    soBackward = 1,    // towards the start of the text
    soMatchCase = 2,   // else letters compare without case
    soGlobal = 4,      // the whole text from its start (end, backward) instead of the caret
    soReplaceAll = 8,  // Replace: every occurrence, else the next one
};

// What a view is told; the controller itself never paints.
class TEditorViewListener {
 public:
    virtual ~TEditorViewListener() = default;
    // Lines first..last need a repaint; last -1 means to the end of the text.
    virtual void LinesInvalidated(int first, int last) = 0;
    // Top line, scrolled columns, caret or line count changed.
    virtual void ViewChanged() = 0;
};

// Where the clipboard lives; the default keeps it in memory, a window
// installs the system's.
class TEditorClipboard {
 public:
    virtual ~TEditorClipboard() = default;
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& text) = 0;
};

class EEditorError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// What an editor or viewer page holds: a file of at most 32 MiB and, as each
// line of the editor is a string of its own, of at most 1 Mi lines.
constexpr uint64_t kMaxEditorFileBytes = 32u << 20;
constexpr int64_t kMaxEditorFileLines = 1 << 20;
// Throws EEditorError naming the file, its size and the limit when the file
// is larger than kMaxEditorFileBytes; a missing file passes.
void CheckEditorFileSize(const std::filesystem::path& path);
// Throws EEditorError naming the file, its line count and the limit when
// lines is above kMaxEditorFileLines.
void CheckEditorLineCount(const std::filesystem::path& path, int64_t lines);
// Throws EEditorError naming the file, the size or line count and the limit
// when content is more than the editor opens: a writer of a file that is
// opened in the editor never writes one it would refuse.
void CheckEditorContent(const std::filesystem::path& path, std::string_view content);
// Writes a file that opens in the editor as WriteFileAtomically writes it,
// after CheckEditorContent: EEditorError for content the editor would
// refuse, platform::EFileWriteError for a file that cannot be written.
void WriteEditorFile(const std::filesystem::path& path, std::string_view content,
                     platform::TDurability durability = platform::TDurability::Durable);
// The same for a by-product that opens in the editor (a dump, a
// comparison's result), written as platform::WriteByProduct writes one: it
// may land in the user's state folder; returns where it was written.
std::filesystem::path WriteEditorByProduct(const std::filesystem::path& path,
                                           std::string_view content);
// The same for a file the user named (a listing), written as
// platform::WriteOwnFile writes one: where he named it, or not at all.
void WriteEditorOwnFile(const std::filesystem::path& path, std::string_view content);

class TEditorBase {
 public:
    static constexpr int kMaxColumn = 4096;
    // The tab sizes an editor offers; each tab of a line is drawn as up to
    // kMaxTabSize blanks.
    static constexpr int kMinTabSize = 1, kMaxTabSize = 32;
    static constexpr const char* kDefaultWordDelimiters = " \t~!@#$%^&*()-+=[]{}|\\;:'\",.<>/?`";

    TEditorBase();
    virtual ~TEditorBase();
    TEditorBase(const TEditorBase&) = delete;
    TEditorBase& operator=(const TEditorBase&) = delete;

    // ---- text
    int LineCount() const { return static_cast<int>(lines_.size()); }
    // The text of line n (1-based); empty for a line outside the text.
    const std::string& Line(int n) const;
    int LineLength(int n) const { return static_cast<int>(Line(n).size()); }
    // The whole text with the given line break between lines (and after the
    // last one when the loaded text ended with one).
    std::string Text(std::string_view lineBreak = "\r\n") const;
    // Replaces the text (CR LF or LF breaks); clears undo, bookmarks and the
    // modified state, caret to 1,1.
    virtual void SetText(std::string_view text);
    bool CrLf() const { return crlf_; }

    // ---- files
    virtual void LoadFromFile(const std::filesystem::path& path);  // throws EEditorError
    // Writes with the line breaks the file was read with (CR LF for a new
    // file), through a temporary file; with MakeBackup the old content is
    // kept as a .bak copy, put in place just before the file: a save that
    // fails or is refused leaves both as they were. A backup that cannot be
    // made (its folder may not be written, a folder or a pipe stands in its
    // place) does not stop the save: returns what became of it ("Saved
    // <file> without its backup file <backup>: its folder <folder> cannot
    // be written (Permission denied)"), or of a hidden copy a cut write of
    // the old backup left, which stays; else "". What was told of a backup
    // is not told again, by a save of any page, until a save keeps it or
    // something else stands in its way.
    std::string SaveToFile(const std::filesystem::path& path);
    // Open after a load, until Close empties the editor.
    bool IsOpen() const { return open_; }
    void Close();
    const std::filesystem::path& FileName() const { return fileName_; }
    void SetFileName(std::filesystem::path name) { fileName_ = std::move(name); }
    bool MakeBackup = false;
    bool Modified() const { return modified_; }
    void SetModified(bool value) { modified_ = value; }

    // ---- caret and selection
    TTextPos CaretPos() const { return caret_; }
    // A line outside 1..LineCount or a column below 1 throws EEditorError.
    void SetCaretPos(int line, int col);
    // Moves the caret to a clamped position; with extend the selection
    // grows from its anchor (mouse clicks and drags).
    void MoveCaretTo(int line, int col, bool extend) { MoveCaret({line, col}, extend); }
    bool HasSelection() const { return anchor_ != caret_; }
    TTextPos SelStart() const { return std::min(anchor_, caret_); }
    TTextPos SelEnd() const { return std::max(anchor_, caret_); }
    // Fills the bounds (columns clamped to the line ends) and tells whether
    // there is a selection.
    bool GetSelection(int& line1, int& col1, int& line2, int& col2) const;
    // Selects from (line1, col1) to (line2, col2); the caret goes to the end
    // when caretAtEnd, else to the start.
    void SetSelection(int line1, int col1, int line2, int col2, bool caretAtEnd);
    void ClearSelection();
    void SelectAll();
    // The selected text, lines joined with CR LF.
    std::string SelectedText() const;

    // ---- view state (kept here so page and scroll commands work headless)
    int TopLine() const { return topLine_; }
    void SetTopLine(int line);
    int LeftColumn() const { return leftCol_; }  // columns scrolled off to the left
    void SetLeftColumn(int cols);
    int VisibleRows() const { return visibleRows_; }
    void SetVisibleRows(int rows);
    int VisibleColumns() const { return visibleCols_; }
    void SetVisibleColumns(int cols);
    void EnsureCaretVisible();

    // ---- options
    bool InsertMode() const { return insertMode_; }
    void SetInsertMode(bool on);
    bool AutoIndent = true;
    // Real tabs insert a tab character; fixed tabs insert blanks up to the
    // next tab stop.
    bool RealTabs = false;
    int TabSize() const { return tabSize_; }
    void SetTabSize(int size) { tabSize_ = std::clamp(size, kMinTabSize, kMaxTabSize); }
    const std::string& WordDelimiters() const { return wordDelims_; }
    void SetWordDelimiters(std::string delims) { wordDelims_ = std::move(delims); }
    bool IsWordDelimiter(char c) const;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    // Width of the indentation the last line break inserted (auto indent).
    int LastIndentWidth() const { return lastIndent_; }

    // ---- editing
    void InsertText(std::string_view text);  // at the caret, replacing any selection
    void DeleteSelection();
    // Replaces the text of line n, keeping its line break.
    void ReplaceLine(int n, std::string_view text);
    // Primitives: positions are clamped to the text; inserting past the end
    // of a line pads it with blanks. Text uses '\n' between lines. Both
    // return the position after the inserted text / the start of the range.
    TTextPos InsertTextAt(TTextPos pos, std::string_view text);
    TTextPos DeleteRange(TTextPos from, TTextPos to);

    // Undo groups: changes between the outermost Begin and End undo at once;
    // every command is one group, and so is each primitive made outside one.
    void BeginUndoGroup();
    void EndUndoGroup();
    bool CanUndo() const { return !undo_.empty() && !readOnly_; }
    bool CanRedo() const { return !redo_.empty() && !readOnly_; }
    virtual void Undo();
    virtual void Redo();
    void ClearUndo();
    size_t UndoLimit = 1000;  // groups kept

    // ---- clipboard
    void CopyToClipboard();
    void CutToClipboard();
    virtual void PasteFromClipboard();
    void SetClipboard(TEditorClipboard* clipboard);  // nullptr: the in-memory one
    TEditorClipboard& Clipboard() { return *clipboard_; }

    // ---- search
    bool Search(std::string_view text, unsigned options);
    // Returns the number of replacements.
    int Replace(std::string_view find, std::string_view with, unsigned options);

    // ---- bookmarks 0-9
    void SetMarker(int n);  // at the caret
    void SetMarkerAt(int n, int line, int col);
    void ClearMarker(int n);
    bool GetMarker(int n, int& line, int& col) const;
    void GotoMarker(int n);

    // ---- commands
    TEditorCommandProcessor& CommandProcessor() { return processor_; }
    // A key stroke through the key tables; true when it was a key of a table.
    bool HandleKey(uint16_t key, uint8_t shift);
    void HandleChar(char ch);
    void ProcessCommand(uint16_t command, char ch = 0, uint8_t shift = 0);

    // Hooks. BeforeCommand may change the command or consume it (true).
    std::function<bool(uint16_t& command, char ch, uint8_t shift)> OnBeforeCommand;
    std::function<void(uint16_t command, char ch)> OnAfterCommand;
    std::function<void()> OnChange;  // once per command or edit call that changed the text
    std::function<void()> OnCaretMove;
    std::function<void(uint16_t command)> OnUserCommand;

    // ---- repaint
    void SetViewListener(TEditorViewListener* listener) { view_ = listener; }
    void InvalidateLine(int line) { InvalidateLines(line, line); }
    void InvalidateLines(int first, int last);
    void Invalidate() { InvalidateLines(1, -1); }
    // Locked updates: repaints are held until the last EndUpdate, which
    // repaints everything once.
    void BeginUpdate() { ++updateLock_; }
    void EndUpdate();
    bool UpdatesLocked() const { return updateLock_ > 0; }

 protected:
    // Word moves of the base; the source editor replaces them with its own.
    TTextPos WordLeftOf(TTextPos p) const;
    TTextPos WordRightOf(TTextPos p) const;
    virtual void ExecuteCommand(uint16_t command, char ch, uint8_t shift);
    // Around each command: the default ones call the OnBeforeCommand and
    // OnAfterCommand hooks; BeforeCommand may change or consume (true) it.
    virtual bool BeforeCommand(uint16_t& command, char ch, uint8_t shift);
    virtual void AfterCommand(uint16_t command, char ch, uint8_t shift);
    // The text changed; the default calls the OnChange hook.
    virtual void Changed();
    void MoveCaret(TTextPos to, bool extend);
    void NotifyView();

    // Change notification bracket: OnChange fires once when the outermost
    // bracket closes and the text changed inside it.
    void BeginEdit() { ++editDepth_; }
    void EndEdit();
    int EditDepth() const { return editDepth_; }

 private:
    struct TUndoRecord {
        bool Insert;
        TTextPos At;
        std::string Text;
    };
    struct TUndoGroup {
        std::vector<TUndoRecord> Records;
        TTextPos CaretBefore, AnchorBefore, CaretAfter, AnchorAfter;
        bool ModifiedBefore = false;
    };

    TTextPos Clamp(TTextPos p) const;  // line in range, column at most length + 1
    TTextPos EndOfText() const;
    void Record(bool insert, TTextPos at, std::string text);
    TTextPos RawInsert(TTextPos at, std::string_view text);
    std::string RawDelete(TTextPos from, TTextPos to);
    void ApplyGroup(const TUndoGroup& g, bool undo);
    void AdjustMarkersInsert(TTextPos at, TTextPos end);
    void AdjustMarkersDelete(TTextPos from, TTextPos to);
    void InsertTyped(char ch);
    void NewLine();
    void Backspace();
    void DeleteChar();
    bool Editable() const { return !readOnly_; }
    std::optional<TTextPos> Find(std::string_view text, TTextPos from, bool backward,
                                 bool matchCase) const;

    std::vector<std::string> lines_{std::string()};
    bool crlf_ = true;
    bool finalBreak_ = false;
    std::filesystem::path fileName_;
    bool open_ = false;
    bool modified_ = false;

    TTextPos caret_, anchor_;
    int topLine_ = 1, leftCol_ = 0, visibleRows_ = 25, visibleCols_ = 80;
    bool insertMode_ = true;
    int tabSize_ = 8;
    std::string wordDelims_ = kDefaultWordDelimiters;
    bool readOnly_ = false;
    int lastIndent_ = 0;

    std::vector<TUndoGroup> undo_, redo_;
    std::unique_ptr<TUndoGroup> group_;
    int groupDepth_ = 0;
    bool replaying_ = false;

    int editDepth_ = 0;
    bool changed_ = false;

    std::array<std::optional<TTextPos>, 10> markers_;
    TEditorCommandProcessor processor_;
    std::unique_ptr<TEditorClipboard> ownClipboard_;
    TEditorClipboard* clipboard_;
    TEditorViewListener* view_ = nullptr;
    int updateLock_ = 0;
};

}  // namespace editor
