// The read-only file viewer: shows a file as text lines or, in hex mode, as
// rows of 16 bytes with their offset and characters. The whole file is read
// and its lines counted at once. Caret, selection, search and bookmarks work
// on the rows as shown.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ide/editor/editorbase.h"

namespace editor {

class TFileViewerModel {
 public:
    static constexpr int kBytesPerRow = 16;

    void LoadFromFile(const std::filesystem::path& path);  // throws EEditorError
    void SetData(std::string bytes);
    const std::filesystem::path& FileName() const { return fileName_; }
    const std::string& Data() const { return data_; }

    bool HexMode() const { return hexMode_; }
    void SetHexMode(bool on);

    int LineCount() const;
    // Row n as shown (1-based); empty outside the rows.
    std::string Line(int n) const;
    // "00000010  48 65 6C 6C 6F 0D 0A 00  ...  Hello..." for the row at offset.
    static std::string HexRow(const std::string& data, size_t offset);

    TTextPos CaretPos() const { return caret_; }
    void SetCaretPos(int line, int col, bool extend = false);  // clamped
    bool HasSelection() const { return anchor_ != caret_; }
    TTextPos SelStart() const { return std::min(anchor_, caret_); }
    TTextPos SelEnd() const { return std::max(anchor_, caret_); }
    void SetSelection(int line1, int col1, int line2, int col2);
    void SelectAll();
    std::string SelectedText() const;  // rows joined with CR LF
    void CopyToClipboard(TEditorClipboard& clipboard) const;

    int TopLine() const { return topLine_; }
    void SetTopLine(int line);
    int VisibleRows() const { return visibleRows_; }
    void SetVisibleRows(int rows) { visibleRows_ = std::max(1, rows); }

    // soBackward, soMatchCase and soGlobal as in the editor.
    bool Search(const std::string& text, unsigned options);

    void SetMarker(int n);
    void ClearMarker(int n);
    bool GetMarker(int n, int& line, int& col) const;
    void GotoMarker(int n);

    void SetViewListener(TEditorViewListener* listener) { view_ = listener; }
    std::function<void()> OnCaretMove;

 private:
    std::string_view TextLine(int n) const;
    void Changed();
    void EnsureCaretVisible();

    std::filesystem::path fileName_;
    std::string data_;
    std::vector<size_t> lineStarts_{0};  // offsets of the text lines
    bool hexMode_ = false;
    TTextPos caret_, anchor_;
    int topLine_ = 1, visibleRows_ = 25;
    std::array<std::optional<TTextPos>, 10> markers_;
    TEditorViewListener* view_ = nullptr;
};

}  // namespace editor
