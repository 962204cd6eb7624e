/*
 * Holds the text as a vector of lines without their breaks, plus the caret, the anchor, ten
 * markers, the view scroll state and an undo history, and loads and saves files within the
 * editor's size and line limits. Keys become commands through processor_ and ProcessCommand, which
 * wraps ExecuteCommand in an edit bracket and an undo group. Every change ends in RawInsert or
 * RawDelete, which move markers, caret and anchor and set changed_; InsertTextAt and DeleteRange
 * also Record the change in the open group. Undo and Redo replay a group with replaying_ set so
 * that nothing is recorded twice, and the outermost EndEdit fires Changed once per bracket.
 */
#include "ide/editor/editorbase.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/atomicfile.h"
#include "platform/filelimit.h"

namespace editor {

namespace {

class TMemoryClipboard final : public TEditorClipboard {
 public:
    std::string GetText() override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }

 private:
    std::string text_;
};

// Line hands out a reference, so out-of-range lines need an object that outlives the call.
const std::string kEmpty;

// Where text inserted at `at` ends.
TTextPos EndOf(TTextPos at, std::string_view text) {
    // Example: "ab" at {3,5} ends at {3,7}; "ab\ncd" at {3,5} has one break at index 2 and size 5,
    // so it ends at {4,3}, just after "cd".
    const size_t lastBreak = text.rfind('\n');
    if (lastBreak == std::string_view::npos)
        return {at.Line, at.Col + static_cast<int>(text.size())};
    const int breaks = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    return {at.Line + breaks, static_cast<int>(text.size() - lastBreak)};
}

// CR LF and lone CR become '\n', the break the model keeps between lines.
std::string NormalizeBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // The LF of a CR LF pair is skipped so the pair gives one break; "a\r\rb" gives two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool SameChar(char a, char b, bool matchCase) {
    if (matchCase) return a == b;
    // The cast to unsigned char keeps toupper away from negative values for bytes above 127.
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
}

bool MatchAt(const std::string& line, size_t at, std::string_view text, bool matchCase) {
    // The bounds test comes first so the loop never reads past the line; an empty text matches at
    // any at up to the line's size.
    if (at + text.size() > line.size()) return false;
    for (size_t k = 0; k < text.size(); ++k)
        if (!SameChar(line[at + k], text[k], matchCase)) return false;
    return true;
}

}  // namespace

TEditorBase::TEditorBase()
    : ownClipboard_(std::make_unique<TMemoryClipboard>()), clipboard_(ownClipboard_.get()) {}

TEditorBase::~TEditorBase() = default;

// ---------------------------------------------------------------- text

const std::string& TEditorBase::Line(int n) const {
    // Out-of-range lines read as empty instead of failing.
    if (n < 1 || n > LineCount()) return kEmpty;
    return lines_[n - 1];
}

std::string TEditorBase::Text(std::string_view lineBreak) const {
    std::string out;
    size_t total = 0;
    // The reserve counts one break per line, which also covers a final break.
    for (const auto& l : lines_) total += l.size() + lineBreak.size();
    out.reserve(total);
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) out += lineBreak;
        out += lines_[i];
    }
    if (finalBreak_) out += lineBreak;
    return out;
}

void TEditorBase::SetText(std::string_view text) {
    // The break style for saving: CR LF when the text has any CR LF or no LF at all, so "a\nb"
    // saves with LF while "a" or an empty text saves with CR LF.
    crlf_ =
        text.find("\r\n") != std::string_view::npos || text.find('\n') == std::string_view::npos;
    lines_.clear();
    size_t start = 0;
    while (true) {
        const size_t nl = text.find('\n', start);
        std::string_view piece =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // A CR belongs to the line break only when an LF follows: a last
        // line ending in CR keeps it, so a save gives the file back.
        if (nl != std::string_view::npos && !piece.empty() && piece.back() == '\r')
            piece.remove_suffix(1);
        if (nl == std::string_view::npos) {
            // A text that ends with a line break has no further line after it.
            finalBreak_ = start > 0 && start == text.size();
            if (!finalBreak_) lines_.emplace_back(piece);
            break;
        }
        lines_.emplace_back(piece);
        start = nl + 1;
    }
    // The model keeps at least one line, which LineCount, Clamp and RawInsert rely on.
    if (lines_.empty()) lines_.emplace_back();
    // A new text drops the caret, the selection, the scroll position, every marker and the undo
    // history, and counts as unmodified.
    caret_ = anchor_ = {1, 1};
    topLine_ = 1;
    leftCol_ = 0;
    markers_.fill(std::nullopt);
    ClearUndo();
    modified_ = false;
    Invalidate();
    NotifyView();
}

// ---------------------------------------------------------------- files

void CheckEditorFileSize(const std::filesystem::path& path) {
    try {
        // The platform refusal is turned into the editor's own error type for callers.
        platform::CheckFileSize(path, kMaxEditorFileBytes, "a file the editor opens");
    } catch (const platform::EFileRefused& e) {
        throw EEditorError(e.what());
    }
}

void CheckEditorLineCount(const std::filesystem::path& path, int64_t lines) {
    // Lines are counted as '\n' characters, as LoadFromFile passes them.
    if (lines > kMaxEditorFileLines)
        throw EEditorError(path.string() + " has " + std::to_string(lines) +
                           " lines; a file the editor opens has at most " +
                           std::to_string(kMaxEditorFileLines) + " lines");
}

void TEditorBase::LoadFromFile(const std::filesystem::path& path) {
    // The size is checked before anything is read, so an oversized file is never loaded into
    // memory.
    CheckEditorFileSize(path);
    // Binary mode leaves CR bytes in place for SetText to strip and to decide crlf_.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EEditorError("Unable to open file " + path.string());
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EEditorError("Unable to read file " + path.string());
    // Checked again after reading, since the file can have grown after the first check.
    if (content.size() > kMaxEditorFileBytes)
        throw EEditorError("Unable to read file " + path.string());
    CheckEditorLineCount(path, std::count(content.begin(), content.end(), '\n'));
    // SetText clears the undo history and the modified flag; the name and open flag are set only
    // once the text is in.
    SetText(content);
    fileName_ = path;
    open_ = true;
}

void TEditorBase::Close() {
    // Leaves one empty line; fileName_ is kept.
    SetText({});
    open_ = false;
}

void CheckEditorContent(const std::filesystem::path& path, std::string_view content) {
    // The same byte and line limits as loading, so nothing is written that the editor would refuse
    // to open again.
    try {
        platform::CheckContentSize(path, content.size(), kMaxEditorFileBytes,
                                   "a file the editor opens");
    } catch (const platform::EFileWriteError& e) {
        throw EEditorError(e.what());
    }
    // Lines as the editor counts them when it opens the file.
    const auto lines = std::count(content.begin(), content.end(), '\n');
    if (lines > kMaxEditorFileLines)
        throw EEditorError("Unable to write to " + path.string() + ": it would have " +
                           std::to_string(lines) + " lines; a file the editor opens has at most " +
                           std::to_string(kMaxEditorFileLines) + " lines");
}

void WriteEditorFile(const std::filesystem::path& path, std::string_view content,
                     platform::TDurability durability) {
    // Each of the three writers below checks the content first and then hands it to the matching
    // platform routine.
    CheckEditorContent(path, content);
    platform::WriteFileAtomically(path, content, durability);
}

std::filesystem::path WriteEditorByProduct(const std::filesystem::path& path,
                                           std::string_view content) {
    CheckEditorContent(path, content);
    return platform::WriteByProduct(path, content);
}

void WriteEditorOwnFile(const std::filesystem::path& path, std::string_view content) {
    CheckEditorContent(path, content);
    platform::WriteOwnFile(path, content);
}

namespace {

// What was last told of each backup that a save could not keep as it
// should, for the life of the program: a save of any page that meets the
// same again says nothing (a team member whose every save would show it
// anew, two pages whose saves share one backup), one that finds it kept
// forgets it, so that its next trouble is told again.
std::map<std::filesystem::path, std::string>& ToldBackups() {
    static std::map<std::filesystem::path, std::string> told;
    return told;
}

// notice when what it says of backup (why) was not told last; "" when it was.
std::string TellOnce(const std::filesystem::path& backup, const std::string& why,
                     std::string notice) {
    std::error_code ec;
    // The key is made absolute and normalized so two spellings of one backup share an entry; when
    // absolute fails, the path as given is used.
    std::filesystem::path key = std::filesystem::absolute(backup, ec);
    key = (ec ? backup : key).lexically_normal();
    auto& told = ToldBackups();
    // An empty why means the backup was kept: its entry is forgotten and nothing is told.
    if (why.empty()) {
        told.erase(key);
        return {};
    }
    // Example: first "disk full" for a.bak is added and the notice returned; the same "disk full"
    // again returns ""; then "denied" replaces it and is told.
    const auto [it, added] = told.try_emplace(key, why);
    if (!added && it->second == why) return {};
    it->second = why;
    return notice;
}

}  // namespace

std::string TEditorBase::SaveToFile(const std::filesystem::path& path) {
    // Lines are joined with the break style noted by SetText.
    const std::string content = Text(crlf_ ? "\r\n" : "\n");
    // A file the editor would refuse to open again is not written.
    CheckEditorContent(path, content);
    std::error_code ec;
    std::string notice;
    try {
        // A backup is made only when MakeBackup is set and the target already exists as a regular
        // file; an error from is_regular_file counts as false and leads to a plain atomic write.
        if (MakeBackup && std::filesystem::is_regular_file(path, ec)) {
            std::filesystem::path backup = path;
            // "x.cpp" gets "x.bak", so pages that differ only in extension share one backup, which
            // is why TellOnce is keyed by the backup path.
            backup.replace_extension(".bak");
            try {
                const platform::TBackupNote note =
                    platform::WriteFileKeepingBackup(path, content, backup);
                if (!note.unkept.empty())
                    notice = TellOnce(backup, note.unkept,
                                      "Saved " + path.string() + " without its backup file " +
                                          backup.string() + ": " + note.unkept);
                else if (!note.leftover.empty())
                    notice = TellOnce(
                        backup, "left " + note.leftover.string(),
                        "Saved " + path.string() + " and made its backup file " + backup.string() +
                            " anew: a write of the old one was cut short, and what it held "
                            "before is kept in " +
                            note.leftover.string() +
                            " (remove that file when you no longer need it)");
                else
                    TellOnce(backup, {}, {});
            } catch (const platform::EFileWriteError& e) {
                // Only a failure on the backup file gets the backup message; any other write error
                // goes up to the outer catch.
                if (e.Path() != backup) throw;
                throw EEditorError("Unable to write backup file " + backup.string() + ": " +
                                   e.Reason());
            }
        } else {
            platform::WriteFileAtomically(path, content);
        }
    } catch (const platform::EFileWriteError& e) {
        throw EEditorError(e.what());
    }
    // Reached only when no exception was thrown, so a failed save leaves the name and modified
    // flag as they were.
    fileName_ = path;
    open_ = true;
    modified_ = false;
    return notice;
}

// ---------------------------------------------------------------- caret and selection

TTextPos TEditorBase::Clamp(TTextPos p) const {
    // The column may be one past the line's end; elsewhere the caret is only held to kMaxColumn
    // and can stand beyond the end, so code that reads text clamps first.
    p.Line = std::clamp(p.Line, 1, LineCount());
    p.Col = std::clamp(p.Col, 1, LineLength(p.Line) + 1);
    return p;
}

TTextPos TEditorBase::EndOfText() const { return {LineCount(), LineLength(LineCount()) + 1}; }

void TEditorBase::SetCaretPos(int line, int col) {
    // Unlike MoveCaret, this refuses bad input; a column past the line's end but within kMaxColumn
    // is allowed.
    if (line < 1 || line > LineCount() || col < 1 || col > kMaxColumn)
        throw EEditorError("Invalid caret position " + std::to_string(line) + ":" +
                           std::to_string(col));
    MoveCaret({line, col}, false);
}

bool TEditorBase::GetSelection(int& line1, int& col1, int& line2, int& col2) const {
    // The caret may lie beyond its line, so the reported positions are clamped to real text while
    // the answer still follows HasSelection.
    const TTextPos s = Clamp(SelStart()), e = Clamp(SelEnd());
    line1 = s.Line;
    col1 = s.Col;
    line2 = e.Line;
    col2 = e.Col;
    return HasSelection();
}

void TEditorBase::SetSelection(int line1, int col1, int line2, int col2, bool caretAtEnd) {
    TTextPos a{std::clamp(line1, 1, LineCount()), std::clamp(col1, 1, kMaxColumn)};
    TTextPos b{std::clamp(line2, 1, LineCount()), std::clamp(col2, 1, kMaxColumn)};
    // Either argument order is accepted; caretAtEnd decides whether the caret sits at the later or
    // earlier end.
    if (b < a) std::swap(a, b);
    const int oldFirst = SelStart().Line, oldLast = SelEnd().Line;
    anchor_ = caretAtEnd ? a : b;
    caret_ = caretAtEnd ? b : a;
    // The repaint covers both the old and new selection lines so the old highlight is erased.
    InvalidateLines(std::min(oldFirst, a.Line), std::max(oldLast, b.Line));
    EnsureCaretVisible();
    NotifyView();
}

void TEditorBase::ClearSelection() {
    if (!HasSelection()) return;
    InvalidateLines(SelStart().Line, SelEnd().Line);
    anchor_ = caret_;
    NotifyView();
}

void TEditorBase::SelectAll() {
    const TTextPos end = EndOfText();
    SetSelection(1, 1, end.Line, end.Col, true);
}

std::string TEditorBase::SelectedText() const {
    if (!HasSelection()) return {};
    const TTextPos s = Clamp(SelStart()), e = Clamp(SelEnd());
    // Example: a selection from {2,3} to {2,6} on "abcdefg" gives "cde".
    if (s.Line == e.Line) return Line(s.Line).substr(s.Col - 1, e.Col - s.Col);
    std::string out = Line(s.Line).substr(s.Col - 1);
    for (int l = s.Line + 1; l < e.Line; ++l) {
        // Lines are joined with CR LF whatever the file uses; a paste passes through
        // NormalizeBreaks and gets '\n' again.
        out += "\r\n";
        out += Line(l);
    }
    out += "\r\n";
    out += Line(e.Line).substr(0, e.Col - 1);
    return out;
}

void TEditorBase::MoveCaret(TTextPos to, bool extend) {
    to.Line = std::clamp(to.Line, 1, LineCount());
    to.Col = std::clamp(to.Col, 1, kMaxColumn);
    // Lines are repainted only when a selection existed before or after the move; a plain caret
    // move repaints nothing here.
    const bool hadSelection = HasSelection();
    const TTextPos oldStart = SelStart(), oldEnd = SelEnd();
    caret_ = to;
    if (!extend) anchor_ = to;
    if (hadSelection || HasSelection())
        InvalidateLines(std::min(oldStart.Line, SelStart().Line),
                        std::max(oldEnd.Line, SelEnd().Line));
    EnsureCaretVisible();
    NotifyView();
}

// ---------------------------------------------------------------- view state

void TEditorBase::SetTopLine(int line) {
    // The upper bound is the line count, so the last line can be scrolled to the top.
    const int top = std::clamp(line, 1, std::max(1, LineCount()));
    if (top == topLine_) return;
    topLine_ = top;
    Invalidate();
    NotifyView();
}

void TEditorBase::SetLeftColumn(int cols) {
    cols = std::clamp(cols, 0, kMaxColumn);
    if (cols == leftCol_) return;
    leftCol_ = cols;
    Invalidate();
    NotifyView();
}

void TEditorBase::SetVisibleRows(int rows) { visibleRows_ = std::max(1, rows); }
void TEditorBase::SetVisibleColumns(int cols) { visibleCols_ = std::max(1, cols); }

void TEditorBase::EnsureCaretVisible() {
    int top = topLine_;
    if (caret_.Line < top) top = caret_.Line;
    if (caret_.Line >= top + visibleRows_) top = caret_.Line - visibleRows_ + 1;
    int left = leftCol_;
    if (caret_.Col - 1 < left) left = caret_.Col - 1;
    if (caret_.Col - 1 >= left + visibleCols_) left = caret_.Col - visibleCols_;
    if (top != topLine_ || left != leftCol_) {
        topLine_ = std::max(1, top);
        leftCol_ = std::max(0, left);
        Invalidate();
    }
}

void TEditorBase::NotifyView() {
    // Inside BeginUpdate/EndUpdate the view is not told, while OnCaretMove still fires.
    if (view_ && !updateLock_) view_->ViewChanged();
    if (OnCaretMove) OnCaretMove();
}

void TEditorBase::InvalidateLines(int first, int last) {
    if (view_ && !updateLock_) view_->LinesInvalidated(first, last);
}

void TEditorBase::EndUpdate() {
    // Only the last of nested EndUpdate calls repaints everything and notifies once.
    if (updateLock_ > 0 && --updateLock_ == 0) {
        Invalidate();
        NotifyView();
    }
}

void TEditorBase::SetInsertMode(bool on) {
    insertMode_ = on;
    NotifyView();
}

bool TEditorBase::IsWordDelimiter(char c) const { return wordDelims_.find(c) != std::string::npos; }

// ---------------------------------------------------------------- primitives

void TEditorBase::EndEdit() {
    // Nested brackets fire Changed once, at the outermost end, and only when a raw edit set
    // changed_.
    if (editDepth_ > 0 && --editDepth_ == 0 && changed_) {
        changed_ = false;
        Changed();
    }
}

void TEditorBase::Changed() {
    if (OnChange) OnChange();
}

bool TEditorBase::BeforeCommand(uint16_t& command, char ch, uint8_t shift) {
    return OnBeforeCommand && OnBeforeCommand(command, ch, shift);
}

void TEditorBase::AfterCommand(uint16_t command, char ch, uint8_t) {
    if (OnAfterCommand) OnAfterCommand(command, ch);
}

TTextPos TEditorBase::RawInsert(TTextPos at, std::string_view text) {
    // The caller must give a column within the line (at most its length plus one); InsertTextAt
    // pads to get there.
    std::string& line = lines_[at.Line - 1];
    const size_t firstBreak = text.find('\n');
    if (firstBreak == std::string_view::npos) {
        line.insert(at.Col - 1, text);
        InvalidateLine(at.Line);
    } else {
        // The text after the insertion point moves to the end of the last inserted line. Example:
        // "abXY" with "1\n2" at column 3 becomes "ab1" and "2XY".
        std::string tail = line.substr(at.Col - 1);
        line.resize(at.Col - 1);
        line.append(text.substr(0, firstBreak));
        std::vector<std::string> added;
        size_t start = firstBreak + 1;
        while (true) {
            const size_t nl = text.find('\n', start);
            if (nl == std::string_view::npos) {
                added.emplace_back(text.substr(start));
                break;
            }
            added.emplace_back(text.substr(start, nl - start));
            start = nl + 1;
        }
        added.back() += tail;
        lines_.insert(lines_.begin() + at.Line, std::make_move_iterator(added.begin()),
                      std::make_move_iterator(added.end()));
        InvalidateLines(at.Line, -1);
    }
    const TTextPos end = EndOf(at, text);
    // Also moves caret and anchor; callers that place the caret themselves do so after this call.
    AdjustMarkersInsert(at, end);
    modified_ = true;
    changed_ = true;
    return end;
}

std::string TEditorBase::RawDelete(TTextPos from, TTextPos to) {
    std::string removed;
    if (from.Line == to.Line) {
        // Both positions must be clamped and ordered, as DeleteRange makes them.
        removed = lines_[from.Line - 1].substr(from.Col - 1, to.Col - from.Col);
        lines_[from.Line - 1].erase(from.Col - 1, to.Col - from.Col);
        InvalidateLine(from.Line);
    } else {
        removed = lines_[from.Line - 1].substr(from.Col - 1);
        for (int l = from.Line + 1; l < to.Line; ++l) {
            // Removed text is joined with '\n' so EndOf over it gives back to, which undo and redo
            // depend on.
            removed += '\n';
            removed += lines_[l - 1];
        }
        removed += '\n';
        removed += lines_[to.Line - 1].substr(0, to.Col - 1);
        lines_[from.Line - 1].resize(from.Col - 1);
        // What follows to on its line is appended to from's line, joining the two.
        lines_[from.Line - 1] += lines_[to.Line - 1].substr(to.Col - 1);
        lines_.erase(lines_.begin() + from.Line, lines_.begin() + to.Line);
        InvalidateLines(from.Line, -1);
    }
    AdjustMarkersDelete(from, to);
    modified_ = true;
    changed_ = true;
    return removed;
}

void TEditorBase::AdjustMarkersInsert(TTextPos at, TTextPos end) {
    auto adjust = [&](TTextPos& m) {
        if (m.Line == at.Line && m.Col >= at.Col)
            m = {end.Line, end.Col + (m.Col - at.Col)};
        else if (m.Line > at.Line)
            m.Line += end.Line - at.Line;
    };
    for (auto& m : markers_)
        if (m) adjust(*m);
    adjust(caret_);
    adjust(anchor_);
}

void TEditorBase::AdjustMarkersDelete(TTextPos from, TTextPos to) {
    auto adjust = [&](TTextPos& m) {
        // Example deleting {2,4} to {4,2}: {2,6} becomes {2,4}, {4,6} becomes {2,8}, {6,1} becomes
        // {5,1}... rather {4,1}, since two lines went away.
        if (m < from) return;
        if (m < to)
            m = from;
        else if (m.Line == to.Line)
            m = {from.Line, from.Col + (m.Col - to.Col)};
        else
            m.Line -= to.Line - from.Line;
    };
    for (auto& m : markers_)
        if (m) adjust(*m);
    adjust(caret_);
    adjust(anchor_);
}

void TEditorBase::Record(bool insert, TTextPos at, std::string text) {
    // Nothing is recorded while a group is replayed or when no undo group is open.
    if (replaying_ || !group_) return;
    auto& recs = group_->Records;
    // Typing runs of one command merge into one record.
    if (insert && !recs.empty() && recs.back().Insert &&
        EndOf(recs.back().At, recs.back().Text) == at)
        recs.back().Text += text;
    else
        recs.push_back({insert, at, std::move(text)});
}

TTextPos TEditorBase::InsertTextAt(TTextPos pos, std::string_view text) {
    pos.Line = std::clamp(pos.Line, 1, LineCount());
    pos.Col = std::clamp(pos.Col, 1, kMaxColumn);
    // An empty text changes nothing and opens no group.
    if (text.empty()) return Clamp(pos);
    std::string padded;
    const int len = LineLength(pos.Line);
    // A column past the end is filled with blanks first: on a 3-character line, column 7 inserts
    // three spaces at column 4. The blanks are recorded with the text so undo removes them too.
    if (pos.Col > len + 1) {
        padded.assign(pos.Col - len - 1, ' ');
        pos.Col = len + 1;
    }
    padded.append(text);
    BeginEdit();
    BeginUndoGroup();
    const TTextPos end = RawInsert(pos, padded);
    Record(true, pos, std::move(padded));
    EndUndoGroup();
    EndEdit();
    return end;
}

TTextPos TEditorBase::DeleteRange(TTextPos from, TTextPos to) {
    // Positions are clamped and ordered; an empty range changes nothing and records nothing.
    from = Clamp(from);
    to = Clamp(to);
    if (to < from) std::swap(from, to);
    if (from == to) return from;
    BeginEdit();
    BeginUndoGroup();
    std::string removed = RawDelete(from, to);
    Record(false, from, std::move(removed));
    EndUndoGroup();
    EndEdit();
    return from;
}

void TEditorBase::InsertText(std::string_view text) {
    if (!Editable()) return;
    BeginEdit();
    // Deleting the selection and inserting form one undo group, since the nested groups join the
    // outer one.
    BeginUndoGroup();
    DeleteSelection();
    const TTextPos end = InsertTextAt(caret_, NormalizeBreaks(text));
    caret_ = anchor_ = end;
    EndUndoGroup();
    EndEdit();
    EnsureCaretVisible();
    NotifyView();
}

void TEditorBase::DeleteSelection() {
    if (!HasSelection() || !Editable()) return;
    const TTextPos start = DeleteRange(SelStart(), SelEnd());
    caret_ = anchor_ = start;
    NotifyView();
}

void TEditorBase::ReplaceLine(int n, std::string_view text) {
    if (n < 1 || n > LineCount()) return;
    BeginEdit();
    BeginUndoGroup();
    // Clearing and refilling the line are one undo step.
    DeleteRange({n, 1}, {n, LineLength(n) + 1});
    InsertTextAt({n, 1}, text);
    EndUndoGroup();
    EndEdit();
}

// ---------------------------------------------------------------- undo

void TEditorBase::BeginUndoGroup() {
    // Only the outermost call makes a group and notes the caret, anchor and modified flag to
    // restore on undo.
    if (groupDepth_++ == 0) {
        group_ = std::make_unique<TUndoGroup>();
        group_->CaretBefore = caret_;
        group_->AnchorBefore = anchor_;
        group_->ModifiedBefore = modified_;
    }
}

void TEditorBase::EndUndoGroup() {
    if (groupDepth_ == 0 || --groupDepth_ > 0) return;
    std::unique_ptr<TUndoGroup> g = std::move(group_);
    // A group with no records, such as from a caret move, is dropped and leaves the redo list as
    // it was.
    if (g->Records.empty()) return;
    g->CaretAfter = caret_;
    g->AnchorAfter = anchor_;
    undo_.push_back(std::move(*g));
    // Beyond UndoLimit the oldest group is discarded.
    if (undo_.size() > UndoLimit) undo_.erase(undo_.begin());
    // Any new recorded change makes the redo list stale.
    redo_.clear();
}

void TEditorBase::ClearUndo() {
    undo_.clear();
    redo_.clear();
}

void TEditorBase::ApplyGroup(const TUndoGroup& g, bool undo) {
    replaying_ = true;
    BeginEdit();
    if (undo) {
        // Undo walks the records backward, removing each insertion over the span EndOf gives and
        // putting each deleted text back.
        for (auto it = g.Records.rbegin(); it != g.Records.rend(); ++it) {
            if (it->Insert)
                RawDelete(it->At, EndOf(it->At, it->Text));
            else
                RawInsert(it->At, it->Text);
        }
        // The caret is set after the raw edits, which would otherwise have moved it.
        caret_ = g.CaretBefore;
        anchor_ = g.AnchorBefore;
    } else {
        for (const auto& r : g.Records) {
            if (r.Insert)
                RawInsert(r.At, r.Text);
            else
                RawDelete(r.At, EndOf(r.At, r.Text));
        }
        caret_ = g.CaretAfter;
        anchor_ = g.AnchorAfter;
    }
    replaying_ = false;
    // replaying_ is cleared before EndEdit so OnChange handlers can record again.
    EndEdit();
    Invalidate();
    EnsureCaretVisible();
    NotifyView();
}

void TEditorBase::Undo() {
    if (!CanUndo()) return;
    TUndoGroup g = std::move(undo_.back());
    undo_.pop_back();
    const bool modifiedNow = modified_;
    ApplyGroup(g, true);
    // The modified flag returns to its value before the group; the current value is kept so a
    // later Redo can pass it on.
    modified_ = g.ModifiedBefore;
    g.ModifiedBefore = modifiedNow;
    redo_.push_back(std::move(g));
}

void TEditorBase::Redo() {
    if (!CanRedo()) return;
    TUndoGroup g = std::move(redo_.back());
    redo_.pop_back();
    const bool modifiedNow = modified_;
    ApplyGroup(g, false);
    // A redone change always leaves the text modified.
    modified_ = true;
    g.ModifiedBefore = modifiedNow;
    undo_.push_back(std::move(g));
}

// ---------------------------------------------------------------- clipboard

void TEditorBase::SetClipboard(TEditorClipboard* clipboard) {
    // A null argument switches back to the built-in memory clipboard.
    clipboard_ = clipboard ? clipboard : ownClipboard_.get();
}

void TEditorBase::CopyToClipboard() {
    if (HasSelection()) clipboard_->SetText(SelectedText());
}

void TEditorBase::CutToClipboard() {
    if (!HasSelection() || !Editable()) return;
    CopyToClipboard();
    DeleteSelection();
}

void TEditorBase::PasteFromClipboard() {
    if (!Editable()) return;
    const std::string text = clipboard_->GetText();
    // The clipboard text goes through InsertText, which normalizes breaks and replaces any
    // selection.
    if (!text.empty()) InsertText(text);
}

// ---------------------------------------------------------------- search

std::optional<TTextPos> TEditorBase::Find(std::string_view text, TTextPos from, bool backward,
                                          bool matchCase) const {
    // Callers give a line within the text and a non-empty search text; Search and Replace do both.
    const auto n = static_cast<long>(text.size());
    if (!backward) {
        for (int l = from.Line; l <= LineCount(); ++l) {
            const std::string& s = lines_[l - 1];
            const long start = l == from.Line ? from.Col - 1 : 0;
            for (long i = start; i + n <= static_cast<long>(s.size()); ++i)
                if (MatchAt(s, i, text, matchCase)) return TTextPos{l, static_cast<int>(i + 1)};
        }
    } else {
        for (int l = from.Line; l >= 1; --l) {
            const std::string& s = lines_[l - 1];
            // The match must end at or before the starting column.
            long i = (l == from.Line ? std::min<long>(from.Col - 1, s.size())
                                     : static_cast<long>(s.size())) -
                     n;
            for (; i >= 0; --i)
                if (MatchAt(s, i, text, matchCase)) return TTextPos{l, static_cast<int>(i + 1)};
        }
    }
    return std::nullopt;
}

bool TEditorBase::Search(std::string_view text, unsigned options) {
    if (text.empty()) return false;
    const bool backward = options & soBackward;
    TTextPos from;
    if (options & soGlobal)
        from = backward ? EndOfText() : TTextPos{1, 1};
    else
        from = Clamp(backward ? SelStart() : SelEnd());
    const auto found = Find(text, from, backward, options & soMatchCase);
    if (!found) return false;
    // The match is selected with the caret after it, which is where the next forward search
    // begins.
    SetSelection(found->Line, found->Col, found->Line, found->Col + static_cast<int>(text.size()),
                 true);
    return true;
}

int TEditorBase::Replace(std::string_view find, std::string_view with, unsigned options) {
    if (find.empty() || !Editable()) return 0;
    const bool backward = options & soBackward;
    const bool matchCase = options & soMatchCase;
    const std::string replacement = NormalizeBreaks(with);
    BeginEdit();
    BeginUndoGroup();
    int count = 0;
    // Every replacement, all or single, lies in one undo group, so one Undo restores them all.
    if (options & soReplaceAll) {
        TTextPos from;
        if (options & soGlobal)
            from = backward ? EndOfText() : TTextPos{1, 1};
        else
            from = Clamp(backward ? SelStart() : SelEnd());
        TTextPos last = caret_;
        while (auto p = Find(find, from, backward, matchCase)) {
            DeleteRange(*p, {p->Line, p->Col + static_cast<int>(find.size())});
            const TTextPos end = InsertTextAt(*p, replacement);
            ++count;
            // A forward search goes on after the inserted replacement so a replacement that
            // contains the searched text is not matched again; a backward one goes on before the
            // match.
            last = backward ? *p : end;
            from = last;
        }
        if (count) {
            caret_ = anchor_ = last;
            EnsureCaretVisible();
        }
    } else {
        // A selection that is the searched text (a Find just before) is the
        // one replaced; else the next occurrence is searched first.
        const std::string selected = SelectedText();
        // The selection counts only when it is exactly the searched text under the same case rule.
        bool found = selected.size() == find.size() && MatchAt(selected, 0, find, matchCase);
        // Search selects the occurrence it finds, which is then replaced below.
        if (!found) found = Search(find, options & ~soReplaceAll);
        if (found) {
            const TTextPos start = SelStart();
            DeleteSelection();
            const TTextPos end = InsertTextAt(start, replacement);
            anchor_ = start;
            caret_ = end;
            count = 1;
            EnsureCaretVisible();
        }
    }
    EndUndoGroup();
    EndEdit();
    NotifyView();
    return count;
}

// ---------------------------------------------------------------- bookmarks

void TEditorBase::SetMarker(int n) { SetMarkerAt(n, caret_.Line, caret_.Col); }

void TEditorBase::SetMarkerAt(int n, int line, int col) {
    // Markers are numbered 0 to 9; other numbers are ignored.
    if (n < 0 || n > 9) return;
    markers_[n] = TTextPos{std::clamp(line, 1, LineCount()), std::clamp(col, 1, kMaxColumn)};
    InvalidateLine(markers_[n]->Line);
}

void TEditorBase::ClearMarker(int n) {
    if (n < 0 || n > 9 || !markers_[n]) return;
    InvalidateLine(markers_[n]->Line);
    markers_[n].reset();
}

bool TEditorBase::GetMarker(int n, int& line, int& col) const {
    if (n < 0 || n > 9 || !markers_[n]) return false;
    line = markers_[n]->Line;
    col = markers_[n]->Col;
    return true;
}

void TEditorBase::GotoMarker(int n) {
    int line, col;
    if (GetMarker(n, line, col)) MoveCaret({line, col}, false);
}

// ---------------------------------------------------------------- commands

bool TEditorBase::HandleKey(uint16_t key, uint8_t shift) {
    // The answer tells whether the key is known even when it maps to no command.
    const auto r = processor_.Translate({key, shift});
    if (r.Command != ccNone) ProcessCommand(r.Command, 0, shift);
    return r.Known;
}

void TEditorBase::HandleChar(char ch) { ProcessCommand(ccChar, ch, 0); }

void TEditorBase::ProcessCommand(uint16_t command, char ch, uint8_t shift) {
    // A hook that handles the command stops it, AfterCommand included; it may also change the
    // command it gets by reference.
    if (BeforeCommand(command, ch, shift)) return;
    // Commands from ccUserFirst on go only to OnUserCommand, without an edit bracket or undo
    // group.
    if (command >= ccUserFirst) {
        if (OnUserCommand) OnUserCommand(command);
    } else {
        BeginEdit();
        BeginUndoGroup();
        ExecuteCommand(command, ch, shift);
        EndUndoGroup();
        EndEdit();
    }
    AfterCommand(command, ch, shift);
}

TTextPos TEditorBase::WordLeftOf(TTextPos p) const {
    const std::string& s = Line(p.Line);
    const int len = static_cast<int>(s.size());
    if (p.Col > len + 1) p.Col = len + 1;
    // At column 1 the word left is the end of the previous line. Example with a blank as
    // delimiter: on "foo bar" from column 6 no delimiter is skipped, then "b" is passed, giving
    // column 5.
    if (p.Col == 1) return p.Line > 1 ? TTextPos{p.Line - 1, LineLength(p.Line - 1) + 1} : p;
    int i = p.Col - 1;
    while (i > 0 && IsWordDelimiter(s[i - 1])) --i;
    while (i > 0 && !IsWordDelimiter(s[i - 1])) --i;
    return {p.Line, i + 1};
}

TTextPos TEditorBase::WordRightOf(TTextPos p) const {
    const std::string& s = Line(p.Line);
    const int len = static_cast<int>(s.size());
    // From the line's end or beyond, the word right is the start of the next line.
    if (p.Col > len) return p.Line < LineCount() ? TTextPos{p.Line + 1, 1} : p;
    int i = p.Col - 1;
    while (i < len && !IsWordDelimiter(s[i])) ++i;
    while (i < len && IsWordDelimiter(s[i])) ++i;
    return {p.Line, i + 1};
}

void TEditorBase::InsertTyped(char ch) {
    if (HasSelection()) DeleteSelection();
    const int len = LineLength(caret_.Line);
    // In overwrite mode the character under the caret is replaced, but only when the caret is
    // within the line.
    if (!insertMode_ && caret_.Col <= len) DeleteRange(caret_, {caret_.Line, caret_.Col + 1});
    const TTextPos end = InsertTextAt(caret_, std::string_view(&ch, 1));
    caret_ = anchor_ = end;
}

void TEditorBase::NewLine() {
    if (HasSelection()) DeleteSelection();
    const std::string& line = Line(caret_.Line);
    std::string indent;
    if (AutoIndent) {
        const size_t lead = std::min(line.find_first_not_of(" \t"), line.size());
        // The new line copies the line's leading blanks, but no more than lie before the caret.
        // Example: "    x" with the caret at column 3 gives an indent of two blanks.
        indent = line.substr(0, std::min<size_t>(lead, caret_.Col - 1));
    }
    lastIndent_ = static_cast<int>(indent.size());
    const TTextPos at = Clamp(caret_);
    const TTextPos end = InsertTextAt(at, "\n" + indent);
    caret_ = anchor_ = end;
}

void TEditorBase::Backspace() {
    if (HasSelection()) return DeleteSelection();
    const int len = LineLength(caret_.Line);
    // Beyond the line's end Backspace only moves the caret left; nothing is deleted.
    if (caret_.Col > len + 1) {
        caret_.Col -= 1;
        anchor_ = caret_;
    } else if (caret_.Col > 1) {
        DeleteRange({caret_.Line, caret_.Col - 1}, caret_);
    } else if (caret_.Line > 1) {
        // At column 1 the line is joined to the one above by deleting the break.
        DeleteRange({caret_.Line - 1, LineLength(caret_.Line - 1) + 1}, caret_);
    }
}

void TEditorBase::DeleteChar() {
    if (HasSelection()) return DeleteSelection();
    const int len = LineLength(caret_.Line);
    if (caret_.Col <= len) {
        DeleteRange(caret_, {caret_.Line, caret_.Col + 1});
    } else if (caret_.Line < LineCount()) {
        // Joining from beyond the line's end keeps the caret column: the gap
        // is filled with blanks.
        const TTextPos keep = caret_;
        if (caret_.Col > len + 1)
            InsertTextAt({caret_.Line, len + 1}, std::string(caret_.Col - len - 1, ' '));
        DeleteRange({keep.Line, keep.Col}, {keep.Line + 1, 1});
        // The caret is put back where it was, past the padding.
        caret_ = anchor_ = keep;
    }
}

void TEditorBase::ExecuteCommand(uint16_t command, char ch, uint8_t /*shift*/) {
    const TTextPos c = caret_;
    const int len = LineLength(c.Line);
    // A page is one row less than the view, so one row stays in sight after paging.
    const int page = std::max(1, visibleRows_ - 1);
    switch (command) {
        case ccLeft:
            return MoveCaret({c.Line, c.Col - 1}, false);
        case ccRight:
            return MoveCaret({c.Line, c.Col + 1}, false);
        case ccUp:
            return MoveCaret({c.Line - 1, c.Col}, false);
        case ccDown:
            return MoveCaret({c.Line + 1, c.Col}, false);
        case ccWordLeft:
            return MoveCaret(WordLeftOf(c), false);
        case ccWordRight:
            return MoveCaret(WordRightOf(c), false);
        case ccHome:
            return MoveCaret({c.Line, 1}, false);
        case ccEnd:
            return MoveCaret({c.Line, len + 1}, false);
        case ccExtendLeft:
            return MoveCaret({c.Line, c.Col - 1}, true);
        case ccExtendRight:
            return MoveCaret({c.Line, c.Col + 1}, true);
        case ccExtendUp:
            return MoveCaret({c.Line - 1, c.Col}, true);
        case ccExtendDown:
            return MoveCaret({c.Line + 1, c.Col}, true);
        case ccExtWordLeft:
            return MoveCaret(WordLeftOf(c), true);
        case ccExtWordRight:
            return MoveCaret(WordRightOf(c), true);
        case ccExtendHome:
            return MoveCaret({c.Line, 1}, true);
        case ccExtendEnd:
            return MoveCaret({c.Line, len + 1}, true);
        case ccPrevPage:
        case ccExtendPgUp:
            // The scroll is changed directly; MoveCaret then shows the caret and notifies the
            // view.
            topLine_ = std::max(1, topLine_ - page);
            Invalidate();
            return MoveCaret({c.Line - page, c.Col}, command == ccExtendPgUp);
        case ccNextPage:
        case ccExtendPgDn:
            // Example: 100 lines and a page of 19 keep the top line at most 81.
            topLine_ = std::clamp(topLine_ + page, 1, std::max(1, LineCount() - page));
            Invalidate();
            return MoveCaret({c.Line + page, c.Col}, command == ccExtendPgDn);
        case ccTopOfPage:
            return MoveCaret({topLine_, c.Col}, false);
        case ccBotOfPage:
            return MoveCaret({topLine_ + visibleRows_ - 1, c.Col}, false);
        case ccFirstPage:
            return MoveCaret({1, 1}, false);
        case ccLastPage:
            return MoveCaret(EndOfText(), false);
        case ccExtFirstPage:
            return MoveCaret({1, 1}, true);
        case ccExtLastPage:
            return MoveCaret(EndOfText(), true);
        case ccScrollUp:
            return SetTopLine(topLine_ - 1);
        case ccScrollDown:
            return SetTopLine(topLine_ + 1);
        case ccIns:
            return SetInsertMode(!insertMode_);
        case ccSelectAll:
            return SelectAll();
        case ccCopy:
            return CopyToClipboard();
        default:
            break;
    }
    // Marker commands and the navigation above work on text that is not editable; the checks below
    // do not.
    if (command >= ccGotoMarker0 && command < ccGotoMarker0 + 10)
        return GotoMarker(command - ccGotoMarker0);
    if (command >= ccSetMarker0 && command < ccSetMarker0 + 10)
        return SetMarker(command - ccSetMarker0);
    if (!Editable()) return;
    switch (command) {
        case ccChar:
            // Control characters other than tab are not inserted.
            if (static_cast<unsigned char>(ch) >= 32 || ch == '\t') InsertTyped(ch);
            break;
        case ccTab:
            if (RealTabs) {
                InsertTyped('\t');
            } else {
                // Blanks up to the next tab stop: column 6 with tab size 4 gives 4 - 5 % 4 = 3
                // blanks, ending at column 9. In overwrite mode without a selection the caret only
                // moves.
                const int n = tabSize_ - (c.Col - 1) % tabSize_;
                if (insertMode_ || HasSelection()) {
                    if (HasSelection()) DeleteSelection();
                    caret_ = anchor_ = InsertTextAt(caret_, std::string(n, ' '));
                } else {
                    caret_ = anchor_ = {c.Line, c.Col + n};
                }
            }
            break;
        case ccNewLine:
            NewLine();
            break;
        case ccBack:
            Backspace();
            break;
        case ccDel:
            DeleteChar();
            break;
        case ccDelWord:
            if (HasSelection()) {
                DeleteSelection();
            } else if (c.Col > len) {
                DeleteChar();
            } else {
                TTextPos end = WordRightOf(c);
                // A word deletion stops at the line's end instead of taking the break.
                if (end.Line != c.Line) end = {c.Line, len + 1};
                DeleteRange(c, end);
            }
            break;
        case ccDelLine:
            // The last line is removed with the break before it; a lone line is only cleared.
            if (c.Line < LineCount())
                DeleteRange({c.Line, 1}, {c.Line + 1, 1});
            else if (c.Line > 1)
                DeleteRange({c.Line - 1, LineLength(c.Line - 1) + 1}, {c.Line, len + 1});
            else
                DeleteRange({1, 1}, {1, len + 1});
            // The caret goes to column 1 of the same line number, or of the new last line.
            caret_ = anchor_ = {std::min(c.Line, LineCount()), 1};
            break;
        case ccDelEol:
            if (c.Col <= len) DeleteRange(c, {c.Line, len + 1});
            break;
        // ApplyGroup already showed the caret and notified; the group ProcessCommand opened stays
        // empty, so EndUndoGroup drops it and the redo list survives.
        case ccUndo:
            Undo();
            return;
        case ccRedo:
            Redo();
            return;
        case ccCut:
            CutToClipboard();
            break;
        case ccPaste:
            PasteFromClipboard();
            break;
        default:
            return;
    }
    EnsureCaretVisible();
    NotifyView();
}

}  // namespace editor
