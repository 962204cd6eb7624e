/*
 * Holds a whole file's bytes and shows them either as text lines, found through line start offsets
 * counted once in SetData, or as hex rows of 16 bytes built on demand. Caret and anchor form the
 * selection in the row and column terms of the current mode, so loading data or switching mode
 * resets them along with the markers. Search, selection and markers all work on the strings that
 * Line returns. Each state change ends in Changed, which tells the one registered view listener.
 */
#include "ide/editor/fileviewer_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace editor {

// Reads in binary, so CR bytes stay in data_ for TextLine to strip. A throw leaves the previous
// data and file name in place, since both are replaced only after a full read.
void TFileViewerModel::LoadFromFile(const std::filesystem::path& path) {
    CheckEditorFileSize(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EEditorError("Unable to open file " + path.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EEditorError("Unable to read file " + path.string());
    SetData(std::move(bytes));
    fileName_ = path;
}

void TFileViewerModel::SetData(std::string bytes) {
    data_ = std::move(bytes);
    lineStarts_.assign(1, 0);
    for (size_t i = 0; i < data_.size(); ++i)
        if (data_[i] == '\n' && i + 1 < data_.size()) lineStarts_.push_back(i + 1);
    // Positions and markers refer to the old bytes, so they are reset.
    caret_ = anchor_ = {1, 1};
    topLine_ = 1;
    markers_.fill(std::nullopt);
    Changed();
}

void TFileViewerModel::SetHexMode(bool on) {
    if (on == hexMode_) return;
    hexMode_ = on;
    // Rows mean other things in the other mode.
    markers_.fill(std::nullopt);
    caret_ = anchor_ = {1, 1};
    topLine_ = 1;
    Changed();
}

int TFileViewerModel::LineCount() const {
    if (hexMode_)
        return std::max<int>(1, static_cast<int>((data_.size() + kBytesPerRow - 1) / kBytesPerRow));
    return static_cast<int>(lineStarts_.size());
}

std::string_view TFileViewerModel::TextLine(int n) const {
    if (n < 1 || n > static_cast<int>(lineStarts_.size())) return {};
    const size_t start = lineStarts_[n - 1];
    size_t end = n < static_cast<int>(lineStarts_.size()) ? lineStarts_[n] : data_.size();
    // Drops one LF and then one CR, so LF and CR LF endings both vanish while a CR inside the line
    // stays.
    if (end > start && data_[end - 1] == '\n') --end;
    if (end > start && data_[end - 1] == '\r') --end;
    return std::string_view(data_).substr(start, end - start);
}

std::string TFileViewerModel::HexRow(const std::string& data, size_t offset) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08zX  ", offset);
    std::string row = buf;
    std::string chars;
    for (int i = 0; i < kBytesPerRow; ++i) {
        // An extra gap after the eighth byte; missing bytes of a short last row are padded with
        // three spaces each so the character column still lines up. Bytes outside 32..126 show as
        // '.'.
        if (i == 8) row += ' ';
        if (offset + i < data.size()) {
            const auto b = static_cast<unsigned char>(data[offset + i]);
            std::snprintf(buf, sizeof buf, "%02X ", b);
            row += buf;
            chars += b >= 32 && b < 127 ? static_cast<char>(b) : '.';
        } else {
            row += "   ";
        }
    }
    return row + " " + chars;
}

std::string TFileViewerModel::Line(int n) const {
    if (n < 1 || n > LineCount()) return {};
    if (hexMode_) {
        // LineCount gives one row for empty data, and that row is shown empty rather than as an
        // offset with blanks.
        if (data_.empty()) return {};
        return HexRow(data_, static_cast<size_t>(n - 1) * kBytesPerRow);
    }
    return std::string(TextLine(n));
}

void TFileViewerModel::SetCaretPos(int line, int col, bool extend) {
    // The column can go one past the row's last character. Without extend the anchor follows and
    // the selection collapses; the view is scrolled and notified before OnCaretMove runs.
    caret_ = {std::clamp(line, 1, LineCount()),
              std::clamp(col, 1, static_cast<int>(Line(line).size()) + 1)};
    if (!extend) anchor_ = caret_;
    EnsureCaretVisible();
    Changed();
    if (OnCaretMove) OnCaretMove();
}

void TFileViewerModel::SetSelection(int line1, int col1, int line2, int col2) {
    // Anchor first, then caret, so the caret ends at the second position.
    SetCaretPos(line1, col1);
    SetCaretPos(line2, col2, true);
}

void TFileViewerModel::SelectAll() {
    const int last = LineCount();
    SetSelection(1, 1, last, static_cast<int>(Line(last).size()) + 1);
}

std::string TFileViewerModel::SelectedText() const {
    if (!HasSelection()) return {};
    const TTextPos s = SelStart(), e = SelEnd();
    // Columns are 1-based and the end column is excluded: from (2, 3) to (2, 6) gives substr(2,
    // 3), the third to fifth characters.
    if (s.Line == e.Line) return Line(s.Line).substr(s.Col - 1, e.Col - s.Col);
    std::string out = Line(s.Line).substr(s.Col - 1);
    for (int l = s.Line + 1; l < e.Line; ++l) out += "\r\n" + Line(l);
    return out + "\r\n" + Line(e.Line).substr(0, e.Col - 1);
}

void TFileViewerModel::CopyToClipboard(TEditorClipboard& clipboard) const {
    if (HasSelection()) clipboard.SetText(SelectedText());
}

void TFileViewerModel::SetTopLine(int line) {
    topLine_ = std::clamp(line, 1, LineCount());
    Changed();
}

// Scrolls by the least amount: top 1, 25 visible rows and the caret on row 30 give top 6. Callers
// send Changed themselves.
void TFileViewerModel::EnsureCaretVisible() {
    if (caret_.Line < topLine_) topLine_ = caret_.Line;
    if (caret_.Line >= topLine_ + visibleRows_) topLine_ = caret_.Line - visibleRows_ + 1;
}

bool TFileViewerModel::Search(const std::string& text, unsigned options) {
    if (text.empty()) return false;
    const bool backward = options & soBackward, matchCase = options & soMatchCase;
    auto same = [&](char a, char b) {
        return matchCase ? a == b
                         : std::toupper(static_cast<unsigned char>(a)) ==
                               std::toupper(static_cast<unsigned char>(b));
    };
    auto findIn = [&](const std::string& s, long from, long to) -> long {
        // First (or, backward, last) match starting in [from, to].
        const long n = static_cast<long>(text.size());
        if (!backward) {
            for (long i = std::max(0L, from); i <= to && i + n <= static_cast<long>(s.size()); ++i)
                if (std::equal(text.begin(), text.end(), s.begin() + i, same)) return i;
        } else {
            // Taking the minimum with size - n keeps a match inside the row; a row shorter than
            // the text starts below from and skips the loop.
            for (long i = std::min(to, static_cast<long>(s.size()) - n); i >= from; --i)
                if (std::equal(text.begin(), text.end(), s.begin() + i, same)) return i;
        }
        return -1;
    };
    const int count = LineCount();
    // Forward starts at the selection's end and backward at its start, so repeating a search moves
    // past the current match; soGlobal starts at the file's edge instead. The search does not wrap
    // around.
    TTextPos from = backward ? SelStart() : SelEnd();
    if (options & soGlobal) from = backward ? TTextPos{count, 1 << 20} : TTextPos{1, 1};
    const long n = static_cast<long>(text.size());
    for (int l = from.Line; backward ? l >= 1 : l <= count; l += backward ? -1 : 1) {
        const std::string s = Line(l);
        long i;
        // Backward, a match on the first row must end before the selection start: with Col 10 and
        // a 3-character text, to = 6, and a match at index 6 covers columns 7 to 9.
        if (!backward)
            i = findIn(s, l == from.Line ? from.Col - 1 : 0, static_cast<long>(s.size()));
        else
            i = findIn(s, 0, l == from.Line ? from.Col - 1 - n : static_cast<long>(s.size()));
        if (i >= 0) {
            // The match is selected with the caret after it; a match never spans rows.
            SetSelection(l, static_cast<int>(i) + 1, l, static_cast<int>(i + n) + 1);
            return true;
        }
    }
    return false;
}

void TFileViewerModel::SetMarker(int n) {
    // Stores the caret in the current mode's rows; ids outside 0..9 are ignored, though the view
    // is still notified.
    if (n >= 0 && n <= 9) markers_[n] = caret_;
    Changed();
}

void TFileViewerModel::ClearMarker(int n) {
    if (n >= 0 && n <= 9) markers_[n].reset();
    Changed();
}

bool TFileViewerModel::GetMarker(int n, int& line, int& col) const {
    // Leaves line and col untouched when it returns false.
    if (n < 0 || n > 9 || !markers_[n]) return false;
    line = markers_[n]->Line;
    col = markers_[n]->Col;
    return true;
}

void TFileViewerModel::GotoMarker(int n) {
    int line, col;
    // The stored position is clamped again and the selection collapses.
    if (GetMarker(n, line, col)) SetCaretPos(line, col);
}

void TFileViewerModel::Changed() {
    if (view_) view_->ViewChanged();
}

}  // namespace editor
