// The Output window without a display: the compiler's message rows and the
// find results, both lists of source position lines, and the jump from a row
// to its place in the source. The window (uoutputform.h) and its two lists
// (uerrorlist.h, ufindresultslist.h) show these models and forward the
// user's double-clicks and menu commands here.
//
// A source position line starts with "*", "-", ">" or "."; the file name
// stands between its first two double quotes; after them the word before the
// first ":" is the line number, or the line and the columns as
// "12(5,9)" (columns 5 up to, not including, 9).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace editor {

// Where a row points.
struct TSourcePosition {
    std::string file;
    int line = 0;
    int firstCol = -1;  // -1: the whole line
    int endCol = -1;
};

enum class TPositionParse {
    NotPosition,  // nothing to jump to: the row is left alone
    Position,
    BadNumber,  // the line or a column is no number
};

// A compiler row; error holds the conversion message for BadNumber.
TPositionParse ParseCompilerRow(const std::string& row, TSourcePosition& pos, std::string& error);
// A find result row (its file name comes from elsewhere): " Line " and the
// line with both columns, then ":".
TPositionParse ParseFindRow(const std::string& row, TSourcePosition& pos, std::string& error);
// The help topic of a compiler row: the first number after "Error" plus
// 1000; -1 for a row that is no message or names no error.
int MessageHelpTopic(const std::string& row);

// What a jump needs of the main window.
class TOutputSite {
 public:
    virtual ~TOutputSite() = default;
    // Opens the file as a source page (kind 'R'); the page, or -1.
    virtual int doopenfile(const std::string& file, char kind) = 0;
    // An editor page becomes active with the range selected on the line.
    virtual void GotoPagePosition(int page, int line, int firstCol, int endCol) = 0;
    virtual void ProcessMessages() {}
};

// The compiler list: the rows of the last compile's error file.
class TErrorListModel {
 public:
    void SetSite(TOutputSite* site) { site_ = site; }

    void AddLine(const std::string& text);
    void ClearLines();
    int Count() const { return static_cast<int>(rows_.size()); }
    const std::string& Line(int index) const { return rows_.at(static_cast<size_t>(index)); }
    const std::vector<std::string>& Lines() const { return rows_; }
    // -1 without a selected row.
    int Selected() const { return selected_; }
    void SetSelected(int index);

    // Opens the selected row's position (the first row when none is
    // selected); nothing for a row that is no position.
    void JumpToSource();
    // The help topic of the selected row; -1 for none.
    int HelpTopic() const;

    // The rows or the selection changed: the list shows them.
    std::function<void()> OnChange;

 private:
    void Changed();
    std::vector<std::string> rows_;
    int selected_ = -1;
    TOutputSite* site_ = nullptr;
};

// The find results: rows and, beside each, the full name of its file.
class TFindResultsModel {
 public:
    void SetSite(TOutputSite* site) { site_ = site; }

    // Tabs in the row are shown as three blanks.
    void AddResult(const std::string& text, const std::string& fileName);
    void ClearResults();
    int Count() const { return static_cast<int>(rows_.size()); }
    const std::string& Line(int index) const { return rows_.at(static_cast<size_t>(index)); }
    const std::string& FileName(int index) const { return files_.at(static_cast<size_t>(index)); }
    int Selected() const { return selected_; }
    void SetSelected(int index);

    // Opens the selected row's file, then selects its position.
    void JumpToResult();

    std::function<void()> OnChange;

 private:
    void Changed();
    std::vector<std::string> rows_;
    std::vector<std::string> files_;
    int selected_ = -1;
    TOutputSite* site_ = nullptr;
};

}  // namespace editor
