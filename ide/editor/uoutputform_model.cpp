#include "ide/editor/uoutputform_model.h"

#include <cctype>
#include <climits>

#include "platform/inifile.h"
#include "platform/ui.h"

namespace editor {

namespace {

bool StartsPosition(const std::string& row) {
    return !row.empty() && (row[0] == '*' || row[0] == '-' || row[0] == '>' || row[0] == '.');
}

// A number as the run-time library reads one; false with its message.
bool ToInt(const std::string& text, int& value, std::string& error) {
    long v = 0;
    if (!platform::ParseInteger(text, v) || v < INT_MIN || v > INT_MAX) {
        error = "'" + text + "' is not a valid integer value";
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

// The file name between the first two double quotes; npos when there is none.
size_t QuotedFile(const std::string& row, std::string& file) {
    const size_t open = row.find('"');
    if (open == std::string::npos) return std::string::npos;
    const size_t close = row.find('"', open + 1);
    if (close == std::string::npos) return std::string::npos;
    file = row.substr(open + 1, close - open - 1);
    return close;
}

void ShowConversionError(const std::string& error) {
    platform::ui::Ui().MessageBox(error, "Error", platform::ui::TBoxKind::Error);
}

}  // namespace

TPositionParse ParseCompilerRow(const std::string& row, TSourcePosition& pos, std::string& error) {
    if (!StartsPosition(row)) return TPositionParse::NotPosition;
    if (row[0] == '.' && (row.size() < 5 || row[4] != '"')) return TPositionParse::NotPosition;
    const size_t close = QuotedFile(row, pos.file);
    if (close == std::string::npos) return TPositionParse::NotPosition;
    const size_t colon = row.find(':', close + 1);
    if (colon == std::string::npos) return TPositionParse::NotPosition;
    const size_t blank = row.rfind(' ', colon);
    if (blank == std::string::npos || blank <= close) return TPositionParse::NotPosition;
    const std::string word = row.substr(blank + 1, colon - blank - 1);

    pos.firstCol = pos.endCol = -1;
    const size_t paren = word.find('(');
    if (!ToInt(word.substr(0, paren), pos.line, error)) return TPositionParse::BadNumber;
    if (paren == std::string::npos) return TPositionParse::Position;
    const size_t comma = word.find(',', paren);
    const size_t end = comma == std::string::npos ? std::string::npos : word.find(')', comma);
    const std::string first =
        word.substr(paren + 1, comma == std::string::npos ? std::string::npos : comma - paren - 1);
    const std::string last =
        comma == std::string::npos
            ? std::string()
            : word.substr(comma + 1,
                          end == std::string::npos ? std::string::npos : end - comma - 1);
    if (!ToInt(first, pos.firstCol, error) || !ToInt(last, pos.endCol, error))
        return TPositionParse::BadNumber;
    return TPositionParse::Position;
}

TPositionParse ParseFindRow(const std::string& row, TSourcePosition& pos, std::string& error) {
    if (!StartsPosition(row)) return TPositionParse::NotPosition;
    std::string caption;
    const size_t close = QuotedFile(row, caption);
    if (close == std::string::npos) return TPositionParse::NotPosition;
    static const std::string kLine = " Line ";
    const size_t at = row.find(kLine, close + 1);
    if (at == std::string::npos) return TPositionParse::NotPosition;
    const size_t start = at + kLine.size();
    const size_t paren = row.find('(', start);
    const size_t comma = paren == std::string::npos ? paren : row.find(',', paren);
    const size_t end = comma == std::string::npos ? comma : row.find(')', comma);
    if (end == std::string::npos || row.find(':', end) == std::string::npos)
        return TPositionParse::NotPosition;
    if (!ToInt(row.substr(start, paren - start), pos.line, error) ||
        !ToInt(row.substr(paren + 1, comma - paren - 1), pos.firstCol, error) ||
        !ToInt(row.substr(comma + 1, end - comma - 1), pos.endCol, error))
        return TPositionParse::BadNumber;
    return TPositionParse::Position;
}

int MessageHelpTopic(const std::string& row) {
    if (row.empty() || (row[0] != '*' && row[0] != '-' && row[0] != '>')) return -1;
    const size_t word = row.find("Error");
    if (word == std::string::npos) return -1;
    size_t digit = word + 5;
    while (digit < row.size() && !std::isdigit(static_cast<unsigned char>(row[digit]))) ++digit;
    if (digit >= row.size()) return -1;
    int n = 0;
    // Message numbers have a few digits; more cannot name a topic.
    for (int count = 0; digit < row.size() && std::isdigit(static_cast<unsigned char>(row[digit]));
         ++digit) {
        if (++count > 6) return -1;
        n = n * 10 + (row[digit] - '0');
    }
    return n + 1000;
}

// ---------------------------------------------------------------- compiler list

void TErrorListModel::Changed() {
    if (OnChange) OnChange();
}

void TErrorListModel::AddLine(const std::string& text) {
    rows_.push_back(text);
    Changed();
}

void TErrorListModel::ClearLines() {
    rows_.clear();
    selected_ = -1;
    Changed();
}

void TErrorListModel::SetSelected(int index) {
    selected_ = index >= 0 && index < Count() ? index : -1;
    Changed();
}

void TErrorListModel::JumpToSource() {
    if (rows_.empty()) return;
    if (selected_ < 0) SetSelected(0);
    TSourcePosition pos;
    std::string error;
    switch (ParseCompilerRow(rows_[static_cast<size_t>(selected_)], pos, error)) {
        case TPositionParse::NotPosition:
            return;
        case TPositionParse::BadNumber:
            ShowConversionError(error);
            return;
        case TPositionParse::Position:
            break;
    }
    if (site_ == nullptr) return;
    const int page = site_->doopenfile(pos.file, 'R');
    if (page >= 0) site_->GotoPagePosition(page, pos.line, pos.firstCol, pos.endCol);
    site_->ProcessMessages();
}

int TErrorListModel::HelpTopic() const {
    return selected_ < 0 ? -1 : MessageHelpTopic(rows_[static_cast<size_t>(selected_)]);
}

// ---------------------------------------------------------------- find results

void TFindResultsModel::Changed() {
    if (OnChange) OnChange();
}

void TFindResultsModel::AddResult(const std::string& text, const std::string& fileName) {
    std::string row;
    for (char c : text) {
        if (c == '\t')
            row += "   ";
        else
            row += c;
    }
    rows_.push_back(row);
    files_.push_back(fileName);
    Changed();
}

void TFindResultsModel::ClearResults() {
    rows_.clear();
    files_.clear();
    selected_ = -1;
    Changed();
}

void TFindResultsModel::SetSelected(int index) {
    selected_ = index >= 0 && index < Count() ? index : -1;
    Changed();
}

void TFindResultsModel::JumpToResult() {
    if (rows_.empty() || site_ == nullptr) return;
    if (selected_ < 0) SetSelected(0);
    const std::string& row = rows_[static_cast<size_t>(selected_)];
    if (!StartsPosition(row)) return;
    // The file first: a row's caption need not be the file's full name.
    const int page = site_->doopenfile(files_[static_cast<size_t>(selected_)], 'R');
    if (page < 0) return;
    TSourcePosition pos;
    std::string error;
    const TPositionParse parse = ParseFindRow(row, pos, error);
    if (parse == TPositionParse::BadNumber) ShowConversionError(error);
    if (parse == TPositionParse::Position)
        site_->GotoPagePosition(page, pos.line, pos.firstCol, pos.endCol);
    site_->ProcessMessages();
}

}  // namespace editor
