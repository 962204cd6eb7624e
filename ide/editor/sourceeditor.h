// The source editor control, headless: the editor types, the options it
// takes, the positioning the shell, the Output window and the debugger use,
// indenting a selection, bracket matching, re-aligning a typed "}", its own
// word moves, and the upkeep of the comment list around each command. The
// gutter and margin settings live here too; the window (sourceeditorview.h)
// paints them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ide/editor/editoroptions.h"
#include "ide/editor/syntaxcoloring.h"

namespace editor {

enum tEditorType : int {
    NormalEditor = 0,
    SyntaxColoringEditor = 1,
    DiffFileViewer = 2,
    TextEditor = 3,
    AdvancedViewer = 4,
};

enum TScrollBars : uint8_t { sbNone, sbHorizontal, sbVertical, sbBoth };

// What a text drop does with the dragged text.
enum TDropEffect : uint8_t { deNone, deCopy, deMove };

class TOvcTextFileEditorSyntax : public CSytaxColoring {
 public:
    TOvcTextFileEditorSyntax();

    // ---- type
    int EditorType() const { return editorType_; }
    // TextEditor is final; values above 4 are only stored.
    void SetEditorType(int value);
    // A drop target is registered only on a syntax-colouring editor.
    bool DropTargetRegistered() const { return dropTarget_; }

    void ApplyOptions(const TEditorOptions& options);
    TScrollBars ScrollBars() const { return scrollBars_; }
    const TEditorFont& Font() const { return font_; }
    void SetFont(const TEditorFont& font);
    bool AutoPositionBrace = false;

    // ---- positioning
    void ShowLine(int line, bool focus, bool selectLine);
    void SelectInLine(int line, int firstCol, int endCol);

    // ---- commands
    void IndentSelection(bool unindent);
    void MatchBrace(bool select);
    // Rewrites the leading white space of the selected lines (the line of
    // the selection's end always among them) from their block structure:
    // each level is one tab size of blanks on top of the indentation of the
    // nearest non-empty line above the selection.
    void ReindentSelection();

    // ---- gutter and margins
    bool Debug() const { return debug_; }
    void SetDebug(bool value);
    bool ShowNewMargin() const { return showNewMargin_; }
    void SetShowNewMargin(bool value);
    // The gutter width in pixels as the base keeps it: the given value + 4.
    int LeftMargin() const { return leftMargin_; }
    void SetLeftMargin(int value);
    bool ShowLineNumbers() const { return showLineNumbers_; }
    void SetShowLineNumbers(bool value);
    bool ShowRightMargin() const { return showRightMargin_; }
    void SetShowRightMargin(bool value);
    int RightMargin() const { return rightMargin_; }
    void SetRightMargin(int column);
    // The width of "H" in the editor's font; the window keeps it current.
    int CharWidth() const { return charWidth_; }
    void SetCharWidth(int width);
    int LineNumbersWidth() const;
    // x of the right margin line; -1 when it lies left of the gutter's edge.
    int RightMarginX() const;

    // ---- the sample of the Editor Properties
    bool SampleEditor = false;
    int SampleSelectedLine = 0;

    // Set while an operation changes several lines: the next paint request
    // only invalidates again.
    bool PaintDeferred = false;

    // ---- mouse, as the window reports it
    // After a left press that started no drag moved the caret.
    void MousePressed();
    // A double-click; inGutter when left of the text margin.
    void DoubleClicked(int line, int col, bool inGutter, bool shift);

    // ---- text drag and drop (the window's mouse and drag events call these)
    // This editor's selection is the text being dragged.
    bool DragFromHere() const { return dragFromHere_; }
    // The current drag ended with a drop into this editor.
    bool DroppedHere() const { return droppedHere_; }
    // A left press at p offers a drag: p lies over the selection (on its
    // first line at or after its start, on its last line at or before its
    // end, but not at column 1 of a last line the selection ends at).
    bool OverSelection(TTextPos p) const;
    // What the drag hands over: the selected text, without a final line break.
    std::string DragText() const;
    // This editor's own drag: begins, and ends with the effect the drop
    // took (deNone: cancelled, the caret goes to mouse). A move that landed
    // elsewhere takes the selected text away.
    void BeginTextDrag();
    void EndTextDrag(TDropEffect effect, TTextPos mouse);
    // A drag over this editor. Only a syntax-colouring editor that may be
    // written takes text; Ctrl makes a copy, else a move. The drop caret
    // follows the mouse; over its own dragged selection nothing is taken.
    TDropEffect DragEnter(bool offersText, bool ctrl);
    TDropEffect DragOver(TTextPos p, bool ctrl);
    void DragLeave();
    // Where the dragged text would go; none outside a drag.
    const std::optional<TTextPos>& DropCaret() const { return dropCaret_; }
    // Text dropped at p (one undo group); the inserted text ends selected.
    TDropEffect Drop(TTextPos p, std::string_view text, bool ctrl);

    // ---- hooks
    // The debugger: whether a driver is bound, and toggling the breakpoint
    // of a file's line.
    std::function<bool()> DriverLoaded;
    std::function<void(const std::string& fileName, int line)> ToggleBreakpoint;
    std::function<void()> OnFocus;
    // Screen updates of the window held off (true) or let go again.
    std::function<void(bool lock)> OnLockUpdates;
    // Font, scroll bars, margins or type changed: the window updates.
    std::function<void()> OnAppearanceChanged;
    std::function<void(const TEditorFont&)> OnFontChanged;

    // The change handler's own work ran for the last change (tests).
    const TEditSnapshot& Snapshot() const { return snapshot_; }

 protected:
    bool BeforeCommand(uint16_t& command, char ch, uint8_t shift) override;
    void AfterCommand(uint16_t command, char ch, uint8_t shift) override;
    void ExecuteCommand(uint16_t command, char ch, uint8_t shift) override;
    void Changed() override;

 public:
    void SetText(std::string_view text) override;
    void Undo() override;
    void Redo() override;
    void PasteFromClipboard() override;

 private:
    TTextPos OwnWordLeft(TTextPos p) const;
    TTextPos OwnWordRight(TTextPos p) const;
    void RealignBrace(int line, int col);
    void BracketTest();
    // Runs a change that brings the comment list up to date by a rescan.
    template <typename F>
    void WithRescan(F&& change);
    void Appearance();

    bool AcceptsDrops() const;

    int editorType_ = NormalEditor;
    bool dropTarget_ = false;
    bool dragFromHere_ = false;
    bool droppedHere_ = false;
    std::optional<TTextPos> dropCaret_;
    TScrollBars scrollBars_ = sbBoth;
    TEditorFont font_;
    bool debug_ = false;
    bool showNewMargin_ = true;
    int leftMargin_ = 29;
    bool showLineNumbers_ = false;
    bool showRightMargin_ = false;
    int rightMargin_ = 80;
    int charWidth_ = 8;

    TEditSnapshot snapshot_;
    bool inCommand_ = false;  // the snapshot is of the running command
    uint16_t command_ = ccNone;
};

}  // namespace editor
