/*
 * Editor behaviour layered on CSytaxColoring: it switches between editor kinds, applies option
 * sets to font, margins and gutter, and adds its own commands (block indent, brace matching and
 * realigning, word moves) plus text drag and drop. Each key command goes through BeforeCommand,
 * which snapshots the caret, selection and line count, then ExecuteCommand, then AfterCommand.
 * Changed reads that snapshot and the command to choose a small comment update or a full Rescan.
 * SkipNextChange is shared state: batched edits set it before EndEdit so the next Changed skips
 * its own update, and only the outermost caller clears it. dragFromHere_ and droppedHere_ link the
 * drag calls so a move dropped in the same editor is not deleted a second time.
 */
#include "ide/editor/sourceeditor.h"

#include <algorithm>

#include "ide/editor/parematch.h"

namespace editor {

namespace {

// The six characters that brace matching, realigning and highlighting react to.
bool IsBracket(char c) { return std::string_view("(){}[]").find(c) != std::string_view::npos; }

// Commands after which AfterCommand tests again for a bracket beside the caret; ccExtendUp is the
// only extending command among them.
bool IsCaretCommand(uint16_t c) {
    switch (c) {
        case ccUp:
        case ccDown:
        case ccLeft:
        case ccRight:
        case ccHome:
        case ccEnd:
        case ccWordLeft:
        case ccWordRight:
        case ccPrevPage:
        case ccNextPage:
        case ccTopOfPage:
        case ccBotOfPage:
        case ccFirstPage:
        case ccLastPage:
        case ccExtendUp:
            return true;
        default:
            return false;
    }
}

}  // namespace

TOvcTextFileEditorSyntax::TOvcTextFileEditorSyntax() = default;

// ---------------------------------------------------------------- type and options

void TOvcTextFileEditorSyntax::SetEditorType(int value) {
    // A TextEditor keeps its type: every later call returns here without changing anything.
    if (editorType_ == TextEditor) return;
    // Only the syntax colouring type sets this back to true, so every other type refuses drops.
    dropTarget_ = false;
    const int old = editorType_;
    editorType_ = value;
    switch (value) {
        case SyntaxColoringEditor:
            // Rescan only on entering colouring from another type; setting it again keeps the
            // existing scan.
            if (old != SyntaxColoringEditor) Rescan();
            SetReadOnly(false);
            dropTarget_ = true;
            break;
        case DiffFileViewer:
        case AdvancedViewer:
            SetReadOnly(true);
            break;
        case NormalEditor:
        case TextEditor:
            SetReadOnly(false);
            break;
        default:
            return;
    }
    if (value != SyntaxColoringEditor && old == SyntaxColoringEditor) Clear();
    Invalidate();
    Appearance();
}

void TOvcTextFileEditorSyntax::SetFont(const TEditorFont& font) {
    font_ = font;
    if (OnFontChanged) OnFontChanged(font_);
}

void TOvcTextFileEditorSyntax::ApplyOptions(const TEditorOptions& o) {
    // Both flags give sbBoth; one flag gives that bar alone; neither gives sbNone.
    scrollBars_ = o.VScroll && o.HScroll ? sbBoth
                  : o.HScroll            ? sbHorizontal
                  : o.VScroll            ? sbVertical
                                         : sbNone;
    SetFont(o.Font);
    RealTabs = o.RealTabs;
    SetTabSize(o.TabSize);  // a size below 1 is taken as 1
    AutoIndent = o.AutoIndent;
    AutoPositionBrace = o.AutoPositionBrace;
    // Viewers and the text editor keep their type; only the two code editors follow the
    // highlighting option.
    if (editorType_ == NormalEditor || editorType_ == SyntaxColoringEditor) {
        SetEditorType(o.SyntaxHighlighting ? SyntaxColoringEditor : NormalEditor);
        HighlightBrackets = o.AutoHighlightBrackets;
    }
    SetColors(ResolveColorTable(o.Colors));
    SetShowLineNumbers(o.LineNumbersVisible);
    SetShowNewMargin(o.LeftMarginVisible);
    // Widths apply only to visible margins; a hidden left margin was already zeroed by
    // SetShowNewMargin.
    if (showNewMargin_) SetLeftMargin(o.LeftMarginWidth);
    SetShowRightMargin(o.RightMarginVisible);
    if (showRightMargin_) SetRightMargin(o.RightMarginWidth);
    // The numbers take their own room: the text does not move under them.
    if (showLineNumbers_) leftMargin_ += LineNumbersWidth();
    // Example: left margin width 20 gives 24 (SetLeftMargin adds 4), and line numbers with a char
    // width of 8 add 45, so the text starts at 69.
    Appearance();
}

void TOvcTextFileEditorSyntax::Appearance() {
    if (OnAppearanceChanged) OnAppearanceChanged();
}

// ---------------------------------------------------------------- gutter and margins

void TOvcTextFileEditorSyntax::SetDebug(bool value) {
    // Repeating the current value does nothing, so the margin is not forced again.
    if (value == debug_) return;
    debug_ = value;
    // Turning debug off does not hide the margin again; it stays until SetShowNewMargin(false).
    SetShowNewMargin(true);
    Invalidate();
}

void TOvcTextFileEditorSyntax::SetShowNewMargin(bool value) {
    // While debugging the left margin cannot be hidden.
    if (debug_) value = true;
    showNewMargin_ = value;
    if (!value) leftMargin_ = 0;
    Appearance();
}

void TOvcTextFileEditorSyntax::SetLeftMargin(int value) {
    // Adds 4 and never goes below 0: for example, -10 gives 0 and 20 gives 24.
    leftMargin_ = std::max(0, value + 4);
    Appearance();
}

void TOvcTextFileEditorSyntax::SetShowLineNumbers(bool value) {
    showLineNumbers_ = value;
    RefreshPending(false);
    Appearance();
}

void TOvcTextFileEditorSyntax::SetShowRightMargin(bool value) {
    showRightMargin_ = value;
    Appearance();
}

void TOvcTextFileEditorSyntax::SetRightMargin(int column) {
    rightMargin_ = column;
    Appearance();
}

// Kept at least 1 so margin and line-number widths never collapse to zero or go negative.
void TOvcTextFileEditorSyntax::SetCharWidth(int width) { charWidth_ = std::max(1, width); }

int TOvcTextFileEditorSyntax::LineNumbersWidth() const {
    // Room for five digits plus 5: a char width of 8 gives 45.
    return showLineNumbers_ ? 5 * charWidth_ + 5 : 0;
}

int TOvcTextFileEditorSyntax::RightMarginX() const {
    // The margin column's x after horizontal scrolling, or -1 when it lies left of the text.
    // Example: left margin 24, width 8, margin column 80, left column 1 gives 656; left column 90
    // gives -56, so -1.
    const int x = leftMargin_ + charWidth_ * (rightMargin_ - LeftColumn());
    return x < leftMargin_ ? -1 : x;
}

// ---------------------------------------------------------------- positioning

void TOvcTextFileEditorSyntax::ShowLine(int line, bool focus, bool selectLine) {
    // Line numbers outside 1..LineCount are ignored.
    if (line < 1 || line > LineCount()) return;
    int v = VisibleRows();
    if (v > 1) --v;
    if (line < TopLine() || line > TopLine() + v) SetTopLine(std::max(1, line - v / 2));
    // A selected line includes its line break up to column 1 of the next line; the last line,
    // having none, is selected to its end.
    if (selectLine) {
        if (line < LineCount())
            SetSelection(line, 1, line + 1, 1, false);
        else
            SetSelection(line, 1, line, LineLength(line) + 1, false);
    } else {
        MoveCaretTo(line, 1, false);
    }
    if (focus && OnFocus) OnFocus();
}

void TOvcTextFileEditorSyntax::SelectInLine(int line, int firstCol, int endCol) {
    if (line < 1 || line > LineCount()) return;
    // A negative column stands for the line's start or, for the end column, just past its last
    // character.
    if (firstCol < 0) firstCol = 1;
    if (endCol < 0) endCol = LineLength(line) + 1;
    SetSelection(line, firstCol, line, endCol, true);
}

// ---------------------------------------------------------------- commands

void TOvcTextFileEditorSyntax::IndentSelection(bool unindent) {
    // Block indent needs a selection and a writable text.
    if (!HasSelection() || ReadOnly()) return;
    const TTextPos s = SelStart(), e = SelEnd();
    // A selection ending at column 1 leaves that line alone.
    const int last = std::max(s.Line, e.Col == 1 ? e.Line - 1 : e.Line);
    RefreshPending(false);
    MoveCaretTo(s.Line, s.Col, false);
    const int tab = TabSize();
    // One indent step is a tab or TabSize blanks, as RealTabs says.
    const std::string unit = RealTabs ? std::string("\t") : std::string(tab, ' ');
    // Only the outermost edit clears SkipNextChange again; nested calls leave it for their caller.
    const bool outer = EditDepth() == 0;
    std::vector<int> deltas;
    BeginEdit();
    BeginUndoGroup();
    for (int l = s.Line; l <= last; ++l) {
        const std::string& text = Line(l);
        std::string changed;
        // Unindent removes one leading tab, or else up to TabSize leading blanks; with tab 4, "
        // \tx" loses only its 2 blanks.
        if (!unindent) {
            changed = unit + text;
        } else if (!text.empty() && text[0] == '\t') {
            changed = text.substr(1);
        } else {
            size_t n = 0;
            while (n < text.size() && n < static_cast<size_t>(tab) && text[n] == ' ') ++n;
            changed = text.substr(n);
        }
        // One length change per line, in line order from s.Line, for ShiftLineColumns; unchanged
        // lines are not rewritten.
        deltas.push_back(static_cast<int>(changed.size()) - static_cast<int>(text.size()));
        if (deltas.back() != 0) ReplaceLine(l, changed);
        PaintDeferred = true;
    }
    ShiftLineColumns(s.Line, deltas);
    // Set before EndEdit so the following Changed skips its small update for this batch.
    SkipNextChange = true;
    EndUndoGroup();
    EndEdit();
    if (outer) SkipNextChange = false;
    // The new selection covers the touched lines whole, as ShowLine selects one line.
    if (last < LineCount())
        SetSelection(s.Line, 1, last + 1, 1, true);
    else
        SetSelection(s.Line, 1, last, LineLength(last) + 1, true);
}

void TOvcTextFileEditorSyntax::MatchBrace(bool select) {
    const TTextPos c = CaretPos();
    const std::string& text = Line(c.Line);
    const int len = static_cast<int>(text.size());
    int col = c.Col;
    // The bracket under the caret wins; else the one just left of it. An empty line or a caret
    // past the end finds none and returns.
    if (col > len || !IsBracket(text[col - 1])) {
        col = std::max(1, c.Col - 1);
        if (col > len || !IsBracket(text[col - 1])) return;
    }
    CPareMatch match(*this);
    match.Start(text[col - 1], c.Line, LineCount(), 1, col);
    if (!match.Search()) return;
    int pCol = 0, pLine = 0;
    match.Result(pCol, pLine);
    // Without select only the caret moves. With it, the selection runs from the earlier bracket to
    // just past the later one: "(" at column 3 matching column 10 selects columns 3 to 11.
    if (!select)
        MoveCaretTo(pLine, pCol, false);
    else if (TTextPos{pLine, pCol} > TTextPos{c.Line, col})
        SetSelection(c.Line, col, pLine, pCol + 1, true);
    else
        SetSelection(pLine, pCol, c.Line, col + 1, false);
}

void TOvcTextFileEditorSyntax::RealignBrace(int line, int col) {
    // A copy, not a reference: it is still compared and measured after ReplaceLine has changed the
    // line.
    const std::string text = Line(line);
    if (col < 1 || col > static_cast<int>(text.size()) || text[col - 1] != '}') return;
    // Only a "}" preceded by blanks alone is moved; a tab before it leaves the line as it is.
    if (text.find_first_not_of(' ') != static_cast<size_t>(col - 1)) return;
    CPareMatch match(*this);
    match.Start('}', line, LineCount(), 1, col);
    if (!match.Search()) return;
    int pCol = 0, pLine = 0;
    match.Result(pCol, pLine);
    // A tab counts as a non-blank: only leading blanks are indentation.
    const std::string& open = Line(pLine);
    // The opening line's leading blanks; an all-blank line gives npos, so min takes its length.
    const int indent = static_cast<int>(std::min(open.find_first_not_of(' '), open.size()));
    const int tab = TabSize();  // at least 1
    // With real tabs the indent is rebuilt as tabs plus blanks: indent 10 with tab size 4 gives
    // two tabs and two blanks.
    const std::string lead = RealTabs
                                 ? std::string(indent / tab, '\t') + std::string(indent % tab, ' ')
                                 : std::string(indent, ' ');
    const std::string realigned = lead + text.substr(col - 1);
    if (realigned != text) {
        const bool outer = EditDepth() == 0;
        BeginEdit();
        BeginUndoGroup();
        ReplaceLine(line, realigned);
        ShiftLineColumns(line,
                         {static_cast<int>(realigned.size()) - static_cast<int>(text.size())});
        SkipNextChange = true;
        EndUndoGroup();
        EndEdit();
        if (outer) SkipNextChange = false;
    }
    // Column lead+1 holds the brace, so the caret goes just past it, even when the line was
    // already aligned.
    MoveCaretTo(line, static_cast<int>(lead.size()) + 2, false);
}

void TOvcTextFileEditorSyntax::BracketTest() {
    const TTextPos c = CaretPos();
    const std::string& text = Line(c.Line);
    const int len = static_cast<int>(text.size());
    // The character under the caret is preferred; else the one just left of it is highlighted.
    if (c.Col <= len && IsBracket(text[c.Col - 1]))
        HighlightBraceAt(text[c.Col - 1], c.Line, c.Col);
    else if (c.Col >= 2 && c.Col - 1 <= len && IsBracket(text[c.Col - 2]))
        HighlightBraceAt(text[c.Col - 2], c.Line, c.Col - 1);
}

// ---------------------------------------------------------------- word moves

TTextPos TOvcTextFileEditorSyntax::OwnWordLeft(TTextPos p) const {
    const std::string& s = Line(p.Line);
    const int len = static_cast<int>(s.size());
    // A caret past the line's end counts as just after its last character.
    if (p.Col > len + 1) p.Col = len + 1;
    if (p.Col == 1) return p.Line > 1 ? TTextPos{p.Line - 1, LineLength(p.Line - 1) + 1} : p;
    int i = p.Col - 1;
    // First a run of one repeated delimiter is skipped, then the word before it, so the caret
    // lands on that word's first character.
    if (IsWordDelimiter(s[i - 1])) {
        const char d = s[i - 1];
        while (i > 0 && s[i - 1] == d) --i;
    }
    while (i > 0 && !IsWordDelimiter(s[i - 1])) --i;
    return {p.Line, i + 1};
}

TTextPos TOvcTextFileEditorSyntax::OwnWordRight(TTextPos p) const {
    const std::string& s = Line(p.Line);
    const int len = static_cast<int>(s.size());
    // Past the line's end the move goes to column 1 of the next line, or stays on the last line.
    if (p.Col > len) return p.Line < LineCount() ? TTextPos{p.Line + 1, 1} : p;
    int i = p.Col - 1;
    while (i < len && !IsWordDelimiter(s[i])) ++i;
    if (i < len) {
        const char d = s[i];
        while (i < len && s[i] == d) ++i;
    }
    return {p.Line, i + 1};
}

// ---------------------------------------------------------------- around each command

bool TOvcTextFileEditorSyntax::BeforeCommand(uint16_t& command, char ch, uint8_t shift) {
    // A command the base class handled stops here: no snapshot, and inCommand_ stays false.
    if (CSytaxColoring::BeforeCommand(command, ch, shift)) return true;
    const bool syntax = editorType_ == SyntaxColoringEditor;
    if (syntax) PaintDeferred = true;
    // Taken before the command runs; Changed and AfterCommand compare against it.
    snapshot_ = TakeSnapshot();
    // Outside syntax colouring a selection is not treated as one, so Tab never block-indents
    // there.
    if (!syntax) snapshot_.HadSelection = false;
    if (command == ccTab) {
        if (snapshot_.HadSelection) {
            // Tab with a selection indents its lines; Shift+Tab unindents them.
            IndentSelection(shift & ssShift);
            return true;
        }
        if ((shift & ssShift) && !HasSelection()) {
            // Shift+Tab without a selection moves the caret back TabSize columns, not before
            // column 1.
            const TTextPos c = CaretPos();
            MoveCaretTo(c.Line, std::max(1, c.Col - TabSize()), false);
            return true;
        }
    }
    // Read by Changed to tell a typed character, line break or join from other changes.
    inCommand_ = true;
    command_ = command;
    return false;
}

void TOvcTextFileEditorSyntax::ExecuteCommand(uint16_t command, char ch, uint8_t shift) {
    switch (command) {
        case ccWordLeft:
        case ccExtWordLeft:
            // The Ext variants pass true, as their names say, so the selection grows to the new
            // caret.
            return MoveCaret(OwnWordLeft(CaretPos()), command == ccExtWordLeft);
        case ccWordRight:
        case ccExtWordRight:
            return MoveCaret(OwnWordRight(CaretPos()), command == ccExtWordRight);
        default:
            return CSytaxColoring::ExecuteCommand(command, ch, shift);
    }
}

void TOvcTextFileEditorSyntax::AfterCommand(uint16_t command, char ch, uint8_t shift) {
    inCommand_ = false;
    SkipNextChange = false;
    // Where the caret was before the command, that is, where a typed character went.
    TTextPos typed{snapshot_.CaretLine, snapshot_.CaretCol};
    if (command == ccChar && ch == '}' && AutoPositionBrace && !ReadOnly()) {
        RealignBrace(typed.Line, typed.Col);
        // The highlight below shows the brace where it stands now, just left
        // of the caret.
        typed = {CaretPos().Line, std::max(1, CaretPos().Col - 1)};
    }
    if (editorType_ == SyntaxColoringEditor && HighlightBrackets) {
        if (IsCaretCommand(command)) {
            BracketTest();
            // Page jumps also call RefreshPending(true) after the bracket test.
            if (command == ccPrevPage || command == ccNextPage || command == ccLastPage)
                RefreshPending(true);
        } else if (command == ccChar && IsBracket(ch)) {
            HighlightBraceAt(ch, typed.Line, typed.Col);
        }
    }
    CSytaxColoring::AfterCommand(command, ch, shift);
}

void TOvcTextFileEditorSyntax::Changed() {
    if (editorType_ == SyntaxColoringEditor) {
        if (SkipNextChange) {
            SkipNextChange = false;
        } else {
            BraceHighlightOff();
            const int delta = LineCount() - snapshot_.LineCount;
            // The small updates follow one typed character, Tab, a line
            // break or a deleted character (a join). Anything else (a line
            // deleted whole, a word, a change from no command) is rebuilt:
            // the small updates would leave ranges of the removed text.
            int mode = -1;
            // Small updates only inside a command that started without a selection. Mode 0: same
            // line count after a character, Tab, Backspace or Delete; mode 1: one line more after
            // a line break; mode 2: one line fewer after Backspace or Delete.
            if (inCommand_ && !snapshot_.HadSelection) {
                if (delta == 0 && (command_ == ccChar || command_ == ccTab || command_ == ccBack ||
                                   command_ == ccDel))
                    mode = 0;
                else if (delta == 1 && command_ == ccNewLine)
                    mode = 1;
                else if (delta == -1 && (command_ == ccBack || command_ == ccDel))
                    mode = 2;
            }
            bool changed = true;
            if (mode < 0)
                Rescan();
            else
                changed = UpdateComments(mode, snapshot_);
            // A full Rescan always refreshes; the small update refreshes only when UpdateComments
            // reports a change.
            if (changed) RefreshPending(false);
        }
    }
    CSytaxColoring::Changed();
}

template <typename F>
void TOvcTextFileEditorSyntax::WithRescan(F&& change) {
    const bool syntax = editorType_ == SyntaxColoringEditor;
    const bool outer = EditDepth() == 0;
    BeginEdit();
    change();
    if (syntax) {
        Rescan();
        SkipNextChange = true;
    }
    EndEdit();
    if (outer) SkipNextChange = false;
    if (syntax) RefreshPending(false);
}

void TOvcTextFileEditorSyntax::SetText(std::string_view text) {
    CSytaxColoring::SetText(text);
    if (editorType_ == SyntaxColoringEditor) {
        // A whole new text has no snapshot to update from, so it is scanned in full.
        Rescan();
        RefreshPending(false);
    }
}

void TOvcTextFileEditorSyntax::Undo() {
    WithRescan([this] { CSytaxColoring::Undo(); });
}

void TOvcTextFileEditorSyntax::Redo() {
    WithRescan([this] { CSytaxColoring::Redo(); });
}

void TOvcTextFileEditorSyntax::PasteFromClipboard() {
    WithRescan([this] { CSytaxColoring::PasteFromClipboard(); });
}

// ---------------------------------------------------------------- mouse

void TOvcTextFileEditorSyntax::MousePressed() {
    if (editorType_ == SyntaxColoringEditor && HighlightBrackets) BracketTest();
}

// ---------------------------------------------------------------- text drag and drop

bool TOvcTextFileEditorSyntax::OverSelection(TTextPos p) const {
    int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
    // No selection means no point is over it.
    if (!GetSelection(l1, c1, l2, c2)) return false;
    if (p.Line < l1 || p.Line > l2) return false;
    if (p.Line == l1 && p.Col < c1) return false;
    // The end column is exclusive, and a selection ending at column 1 does not cover that line:
    // for (2,1)-(4,1), the point (4,1) is not over it.
    if (p.Line == l2 && (p.Col > c2 || (c2 == 1 && p.Col == 1))) return false;
    return true;
}

std::string TOvcTextFileEditorSyntax::DragText() const {
    std::string text = SelectedText();
    // A selection of whole lines is dragged without its last line break; only a trailing "\r\n" is
    // removed.
    if (text.ends_with("\r\n")) text.resize(text.size() - 2);
    return text;
}

void TOvcTextFileEditorSyntax::BeginTextDrag() {
    dragFromHere_ = true;
    droppedHere_ = false;
}

void TOvcTextFileEditorSyntax::EndTextDrag(TDropEffect effect, TTextPos mouse) {
    dropCaret_.reset();
    // A drag that dropped nothing acts as a click: the caret goes under the mouse.
    if (effect == deNone)
        MoveCaretTo(mouse.Line, mouse.Col, false);
    else if (effect == deMove && !droppedHere_ && HasSelection() && !ReadOnly())
        WithRescan([this] { DeleteSelection(); });
    // Once its own drag is over, drops from elsewhere must not take this
    // editor's selection for the dragged text.
    dragFromHere_ = false;
}

bool TOvcTextFileEditorSyntax::AcceptsDrops() const {
    // dropTarget_ is true only after SetEditorType chose syntax colouring.
    return dropTarget_ && (editorType_ == NormalEditor || editorType_ == SyntaxColoringEditor) &&
           !ReadOnly();
}

TDropEffect TOvcTextFileEditorSyntax::DragEnter(bool offersText, bool ctrl) {
    if (!AcceptsDrops() || !offersText) return deNone;
    // Ctrl copies; otherwise the text is moved.
    return ctrl ? deCopy : deMove;
}

TDropEffect TOvcTextFileEditorSyntax::DragOver(TTextPos p, bool ctrl) {
    if (!AcceptsDrops()) return deNone;
    // Released over its own selection, the drag is a click.
    if (dragFromHere_ && OverSelection(p)) {
        dropCaret_.reset();
        return deNone;
    }
    dropCaret_ = p;
    return ctrl ? deCopy : deMove;
}

void TOvcTextFileEditorSyntax::DragLeave() { dropCaret_.reset(); }

TDropEffect TOvcTextFileEditorSyntax::Drop(TTextPos p, std::string_view text, bool ctrl) {
    dropCaret_.reset();
    if (!AcceptsDrops()) return deNone;
    // A drop past the text lands on the last line or just past the line's end.
    p.Line = std::clamp(p.Line, 1, LineCount());
    p.Col = std::clamp(p.Col, 1, LineLength(p.Line) + 1);
    if (dragFromHere_ && OverSelection(p)) return deNone;
    // Tells EndTextDrag that this editor already handled the move.
    droppedHere_ = true;
    const TDropEffect effect = ctrl ? deCopy : deMove;
    const bool move = effect == deMove;
    // A selection of this editor plays a part only when it is the dragged text.
    int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
    const bool inPlay = dragFromHere_ && GetSelection(l1, c1, l2, c2);
    const TTextPos s{l1, c1}, e{l2, c2};
    TTextPos at = p, end = p;
    PaintDeferred = true;
    WithRescan([&] {
        BeginUndoGroup();
        auto insert = [&] {
            MoveCaretTo(at.Line, at.Col, false);
            InsertText(text);
            end = CaretPos();
        };
        // A drop before the selection deletes it first, since nothing before it shifts; a drop
        // after it inserts first and then deletes, moving the positions back.
        if (!inPlay) {
            insert();
        } else if (p < s) {
            if (move) DeleteSelection();
            insert();
        } else {
            insert();
            if (move) {
                DeleteRange(s, e);
                // Positions behind the removed text move with it.
                auto shift = [&](TTextPos q) {
                    // Example: removing (2,3)-(4,5) moves (4,9) to (2,7) and (6,1) to (4,1).
                    if (q.Line == e.Line) return TTextPos{s.Line, s.Col + q.Col - e.Col};
                    q.Line -= e.Line - s.Line;
                    return q;
                };
                at = shift(at);
                end = shift(end);
            }
        }
        EndUndoGroup();
        const bool endsWithBreak = !text.empty() && (text.back() == '\n' || text.back() == '\r');
        if (endsWithBreak && end.Col == 1 && end.Line > at.Line)
            end = {end.Line - 1, LineLength(end.Line - 1) + 1};
        SetSelection(at.Line, at.Col, end.Line, end.Col, true);
    });
    return effect;
}

void TOvcTextFileEditorSyntax::DoubleClicked(int line, int col, bool inGutter, bool shift) {
    // With a loaded driver, a gutter double-click toggles a breakpoint for this file at the
    // caret's line and selects nothing; otherwise the word at the click is selected.
    if (inGutter && DriverLoaded && DriverLoaded()) {
        if (ToggleBreakpoint) ToggleBreakpoint(FileName().string(), CaretPos().Line);
        return;
    }
    SelectWordAt(line, col, shift);
}

}  // namespace editor
