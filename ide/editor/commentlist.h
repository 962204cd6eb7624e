// The block comments of the text as a list of position ranges, so that a
// painted line knows whether it lies in a comment without scanning the lines
// above it. A full scan builds the list; after each single edit it is kept in
// step by small updates (upkeep modes 0, 1 and 2); operations that change
// many lines rebuild it. The ranges are candidates: the painter verifies them.
#pragma once

#include <memory>
#include <vector>

#include "ide/editor/editorbase.h"

namespace editor {

// One block comment. StartCol is the column of the "/" of "/*", EndCol the
// column of the "/" of "*/"; a comment left open ends on the last line with
// EndCol = that line's length + 2.
struct TCommentRange {
    int StartLine = 0;
    int StartCol = 0;
    int EndLine = 0;
    int EndCol = 0;
    TCommentRange* Prev = nullptr;
    TCommentRange* Next() const { return next_.get(); }

 private:
    friend class CCommentList;
    std::unique_ptr<TCommentRange> next_;  // each node owns its successor
};

// Flags of ClassifyEdit.
enum TCommentEditFlags : unsigned {
    cfStartLine = 0x01,  // the edit is on the range's first line
    cfEndLine = 0x02,    // ... on its last line
    cfAfter = 0x04,      // the range begins after the edit
    cfInside = 0x08,     // the edit lies in the range
    cfBorder = 0x10,     // the edit touches its "/*" or "*/"
    cfJustAfter = 0x20,  // a range ended just before the caret
};

// What the control notes before each editing command.
struct TEditSnapshot {
    int CaretLine = 1;
    int CaretCol = 1;
    int LineCount = 1;
    int LineLength = 0;
    bool HadSelection = false;
};

struct TColumnSpan {
    int First = 0;
    int Last = 0;
};

class CCommentList : public TEditorBase {
 public:
    CCommentList();
    ~CCommentList() override;

    void Rescan();
    void Clear();
    bool IsEmpty() const { return head_->Next() == tail_; }
    bool FindLine(int line);
    bool NextRangeOnLine(TColumnSpan& span, TCommentRange*& node);
    void RemoveRange(TCommentRange* node);
    void RescanFrom(TCommentRange*& node, bool fromNextLine);
    // True whenever a "/*" was found; inserted (when given) tells whether
    // the list took a new range, as the answer alone does not.
    bool AddRangeAt(int col, int line, bool* inserted = nullptr);
    // Moves every range start and end on the lines from firstLine on by
    // that line's delta (deltas[0] for firstLine): lines whose leading
    // blanks changed.
    void ShiftLineColumns(int firstLine, const std::vector<int>& deltas);
    void ShiftLines(TCommentRange* node, int delta);
    bool ShiftColumns(int line, unsigned flags, int delta, TCommentRange* node);
    unsigned ClassifyEdit(TTextPos caretBefore, int colAfter, TCommentRange*& node);
    using TEditorBase::CaretPos;
    int CaretPos(int& col) const;

    // Incremental upkeep after one edit: mode 0 the line count is unchanged,
    // 1 one line more, 2 one line fewer. True when the list changed.
    bool UpdateComments(int mode, const TEditSnapshot& before);
    TEditSnapshot TakeSnapshot() const;

    // Word selection of a double-click at (line, col); with extend the
    // existing selection grows to the word.
    void SelectWordAt(int line, int col, bool extend);

    // Set by an operation that has brought the list up to date already.
    bool SkipNextChange = false;

    // Walking the list: First() is the first range, the end is Tail().
    TCommentRange* First() const { return head_->Next(); }
    const TCommentRange* Tail() const { return tail_; }
    TCommentRange* Head() const { return head_.get(); }
    int CachedLine() const { return cachedLine_; }

    // Column of the "/" of the first "/*" from col on, outside string
    // literals and before any "//" (0 when there is none).
    static int FindCommentOpen(const std::string& line, int col);

 private:
    TCommentRange* InsertAfter(TCommentRange* pos, int startLine, int startCol);
    void RemoveInside(TCommentRange* range);
    void ResetCache();

    std::unique_ptr<TCommentRange> head_;
    TCommentRange* tail_;
    int cachedLine_ = 0;
    TCommentRange* cachedNode_;
};

}  // namespace editor
