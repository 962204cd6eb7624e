// The "Print File" dialog: lays the lines of an editor, a file viewer or a
// list of files out in pages of its print-preview component, with optional
// line numbers, syntax colours, a font shrunk to fit the longest line,
// header, footer and page number, and prints or previews them. The three
// entries open it for an editor or file, a viewer page and a project.
#pragma once

#include <QDialog>
#include <QSizeF>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/shell/prevprinter.h"
#include "ide/shell/printfile_model.h"

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QPushButton;

namespace editor {
class TFileViewerModel;
class TFrmEditorProperties;
class TOvcTextFileEditorSyntax;
}  // namespace editor

namespace shell {

// The Editor Properties whose font and colours printing takes (not owned);
// without one the editor options' defaults are used.
void SetPrintEditorProperties(editor::TFrmEditorProperties* properties);

// Printing in colour (syntax or compare colours): the user's scheme is kept
// aside and, when its text background is not white, the editor takes the
// Default colours with its screen updates held off. All of it is undone when
// the guard goes, also when printing fails.
class TPrintColors {
 public:
    TPrintColors(editor::TFrmEditorProperties& properties, editor::TOvcTextFileEditorSyntax* editor,
                 bool active);
    ~TPrintColors();
    TPrintColors(const TPrintColors&) = delete;
    TPrintColors& operator=(const TPrintColors&) = delete;

 private:
    editor::TFrmEditorProperties& props_;
    editor::TOvcTextFileEditorSyntax* editor_;
    bool active_;
    bool locked_ = false;
};

class TFPrintFile final : public QDialog {
 public:
    explicit TFPrintFile(QWidget* parent = nullptr);
    ~TFPrintFile() override;

    std::string Title;
    editor::TOvcTextFileEditorSyntax* Editor = nullptr;
    editor::TFileViewerModel* Viewer = nullptr;
    const std::vector<std::string>* ProjectFiles = nullptr;
    int TabSize = 0;
    // The date and time the titles and headers show.
    std::function<std::chrono::system_clock::time_point()> Now;

    // Loads fileName into an editor the dialog owns (throws EEditorError).
    void LoadFile(const std::string& fileName);
    bool OwnsEditor() const { return ownEditor_ != nullptr; }

    // What showing the dialog does before it waits: the [printer] keys, the
    // caption and the choices the source allows.
    void PrepareShow();
    int ShowModal();
    // Lays the document out in the component's pages; false, after a
    // report, when a file of the list cannot be read or the margins leave
    // no room on the page.
    bool LayOutDocument();
    void OkClick();
    void PreviewClick();
    void SetupClick();

    TPreviewPrinter& The_printer() { return printer_; }

    // Layout values of the current document, in page pixels.
    int LeftPx = 0, RightPx = 0, TopPx = 0, BottomPx = 0;
    int LineHeight = 0, TextTop = 0, LinesPerPage = 0;
    int PageNo = 0, PageCount = 0, CurrentLine = 0;
    // The font size (points) the last source was printed in.
    double PrintedFontSize() const { return printedPoints_; }

    QCheckBox* chkPrintSelected;
    QGroupBox* grpObtions;
    QCheckBox *chkSyntaxPrint, *chkPrintLineNumber, *chkFitToPage, *chkPrintColors;
    QDoubleSpinBox *editLeftMargin, *editTopMargin, *editRightMargin, *editBottomMargin;
    QPushButton *btnOk, *btnPreview, *btnCancel, *btnSetup;

 private:
    // Lays out the pages of one source; false, after a report, when the
    // margins leave no room for a line.
    bool PrintPages();
    // Places the text between the header and the footer in the current
    // font (TextTop and the bottom of the text); false, after a report, when
    // the header or footer leaves the paper, they overlap, or no line fits.
    bool PlaceText();
    void PrintPageHeader();
    void PrintLine(int line, int y, int textStart);
    std::string LineText(int line) const;
    int SourceLineCount() const;
    editor::TFrmEditorProperties& Properties();

    TPreviewPrinter printer_;
    std::unique_ptr<editor::TOvcTextFileEditorSyntax> ownEditor_;
    std::unique_ptr<editor::TFrmEditorProperties> ownProperties_;
    TPrintChoices choices_;
    TPrinterSettings settings_;
    double printedPoints_ = 10;
    bool clipLines_ = false;
    int textRight_ = 0;
    int textBottom_ = 0;   // the last line ends above it
    int footerLineY_ = 0;  // the line above the footer
    QSizeF pageInches_;    // of the document being laid out
};

// The dialog for a file (loaded into an editor of its own) or an open
// editor; Title empty takes the editor's file name.
void PrintSourceFile(const std::string& fileName, const std::string& title, int tabSize,
                     editor::TOvcTextFileEditorSyntax* editor);
// The dialog for a file viewer page.
void print_viewer(editor::TFileViewerModel& viewer);
// The dialog for a project's files, in the order given.
void print_project_files(const std::vector<std::string>& files, int tabSize);

}  // namespace shell
