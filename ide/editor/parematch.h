// Finding the partner of a bracket in the editor's text, stepping over
// string literals and comments. One object per search.
#pragma once

#include <string>

#include "ide/editor/editorbase.h"

namespace editor {

class CPareMatch {
 public:
    explicit CPareMatch(const TEditorBase& editor) : Editor(editor) {}

    // Sets up a search from the bracket ch at (line, col). The search stays
    // within maxLine (forward, for an opening bracket) or minLine (backward,
    // for a closing one). True for an opening bracket.
    bool Start(char ch, int line, int maxLine, int minLine, int col);
    bool Search();
    // The partner's position, or (0, 0) when it was not found.
    void Result(int& col, int& line) const;

    const TEditorBase& Editor;
    char Bracket = 0;
    char Partner = 0;
    bool Backward = false;
    int OriginLine = 0, OriginCol = 0;
    int CurLine = 0, CurCol = 0;
    int LimitLine = 0;
    int Depth = 0;
    int DepthAtLineEnd = 0;
    bool Found = false;

 private:
    bool ReadForward(char& ch);
    bool ReadBackward(char& ch);
    bool SearchForward();
    bool SearchBackward();
    // Whether the character left of column col is an escaping backslash (an
    // odd run of backslashes).
    bool EscapedAt(int col) const;

    const std::string* text_ = nullptr;
    bool valid_ = false;
};

}  // namespace editor
