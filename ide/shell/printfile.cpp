#include "ide/shell/printfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ide/editor/editorsyntaxoptions.h"
#include "ide/editor/editorview.h"
#include "ide/editor/fileviewer_model.h"
#include "ide/editor/sourceeditor.h"
#include "ide/editor/syntaxpaint.h"
#include "platform/inifile.h"
#include "platform/ui.h"

namespace shell {

namespace {

editor::TFrmEditorProperties* editorProperties = nullptr;

// A viewer keeps no tab size of its own; this is its fixed one.
constexpr int kViewerTabSize = 8;
// The smallest font "Fit to page" goes down to; a longer line is clipped.
constexpr int kSmallestFitPoints = 4;

QFont FixedFont(const std::string& name, double points) {
    QFont font(QString::fromStdString(name));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(points);
    // A family this system lacks must not fall back to a proportional font.
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(points);
    }
    return font;
}

QDoubleSpinBox* MarginField(const char* name) {
    auto* f = new QDoubleSpinBox;
    f->setObjectName(QString::fromLatin1(name));
    f->setDecimals(2);
    f->setRange(0, kMaxMarginInches);
    f->setSingleStep(0.1);
    return f;
}

}  // namespace

void SetPrintEditorProperties(editor::TFrmEditorProperties* properties) {
    editorProperties = properties;
}

TPrintColors::TPrintColors(editor::TFrmEditorProperties& props,
                           editor::TOvcTextFileEditorSyntax* ed, bool active)
    : props_(props), editor_(ed), active_(active) {
    if (!active_) return;
    props_.BackupColors();
    editor::TColorPair plain;
    props_.GetElementColors(editor::ceFont, plain);
    if (plain.Bg == 0xFFFFFF || editor_ == nullptr) return;
    if (editor_->OnLockUpdates) editor_->OnLockUpdates(true);
    locked_ = true;
    props_.LoadPreset(0);
    editor::TColorTable table;
    props_.GetColorTable(table);
    editor_->SetColors(table);
}

TPrintColors::~TPrintColors() {
    if (!active_) return;
    props_.RestoreColors();
    if (editor_ == nullptr) return;
    editor::TColorTable table;
    props_.GetColorTable(table);
    editor_->SetColors(table);
    if (locked_ && editor_->OnLockUpdates) editor_->OnLockUpdates(false);
}

// ---------------------------------------------------------------- the form

TFPrintFile::TFPrintFile(QWidget* parent)
    : QDialog(parent), Now([] { return std::chrono::system_clock::now(); }) {
    setObjectName(QStringLiteral("FPrintFile"));
    setWindowTitle(QStringLiteral("Print File"));

    // Each caption has a key of its own: Alt and the letter reaches one
    // control.
    chkPrintSelected = new QCheckBox(QStringLiteral("Print Selecte&d Lines"));
    chkPrintSelected->setObjectName(QStringLiteral("chkPrintSelected"));
    chkPrintSelected->setEnabled(false);

    grpObtions = new QGroupBox(QStringLiteral("Options"));
    grpObtions->setObjectName(QStringLiteral("grpObtions"));
    auto* ov = new QVBoxLayout(grpObtions);
    auto box = [ov](QCheckBox*& b, const char* caption, const char* name) {
        b = new QCheckBox(QString::fromUtf8(caption));
        b->setObjectName(QString::fromLatin1(name));
        ov->addWidget(b);
    };
    box(chkSyntaxPrint, "&Syntax print", "chkSyntaxPrint");
    box(chkPrintLineNumber, "Print &line numbers", "chkPrintLineNumber");
    box(chkFitToPage, "&Fit to page", "chkFitToPage");
    box(chkPrintColors, "Pr&int colors", "chkPrintColors");
    chkPrintColors->setVisible(false);
    chkPrintColors->setEnabled(false);

    auto* margins = new QGroupBox(QStringLiteral("Margins (Inches)"));
    auto* mg = new QGridLayout(margins);
    editLeftMargin = MarginField("editLeftMargin");
    editTopMargin = MarginField("editTopMargin");
    editRightMargin = MarginField("editRightMargin");
    editBottomMargin = MarginField("editBottomMargin");
    const std::pair<const char*, QDoubleSpinBox*> fields[] = {{"L&eft:", editLeftMargin},
                                                              {"&Top:", editTopMargin},
                                                              {"&Right:", editRightMargin},
                                                              {"&Bottom:", editBottomMargin}};
    int row = 0;
    for (const auto& [caption, field] : fields) {
        auto* label = new QLabel(QString::fromUtf8(caption));
        label->setBuddy(field);
        mg->addWidget(label, row / 2, (row % 2) * 2);
        mg->addWidget(field, row / 2, (row % 2) * 2 + 1);
        ++row;
    }

    auto button = [](const char* caption, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(caption));
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnOk = button("&Ok", "btnOk");
    btnOk->setDefault(true);
    btnPreview = button("&Preview", "btnPreview");
    btnCancel = button("&Cancel", "btnCancel");
    btnSetup = button("Set&up", "btnSetup");
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { PreviewClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSetup, &QPushButton::clicked, this, [this] { SetupClick(); });

    auto* left = new QVBoxLayout;
    left->addWidget(chkPrintSelected);
    left->addWidget(grpObtions);
    left->addWidget(margins);
    auto* right = new QVBoxLayout;
    for (QPushButton* b : {btnOk, btnPreview, btnCancel, btnSetup}) right->addWidget(b);
    right->addStretch();
    auto* h = new QHBoxLayout(this);
    h->addLayout(left);
    h->addLayout(right);

    printer_.Loaded(this);
    // The print dialog may choose other paper or turn it.
    printer_.OnLayOut = [this] { return LayOutDocument(); };
    choices_.Read(platform::TIniFile(PrintIniPath()));
    chkSyntaxPrint->setChecked(choices_.SyntaxPrint);
    chkPrintLineNumber->setChecked(choices_.PrintLineNumber);
}

TFPrintFile::~TFPrintFile() {
    choices_.SyntaxPrint = chkSyntaxPrint->isChecked();
    choices_.PrintLineNumber = chkPrintLineNumber->isChecked();
    try {
        platform::TIniFile ini(PrintIniPath());
        choices_.Write(ini);
    } catch (const std::exception& e) {
        // The old choices stay in force; the user is told why.
        platform::ui::Ui().MessageBox(e.what(), windowTitle().toStdString(),
                                      platform::ui::TBoxKind::Error);
    }
}

editor::TFrmEditorProperties& TFPrintFile::Properties() {
    if (editorProperties != nullptr) return *editorProperties;
    if (!ownProperties_) ownProperties_ = std::make_unique<editor::TFrmEditorProperties>();
    return *ownProperties_;
}

void TFPrintFile::LoadFile(const std::string& fileName) {
    auto ed = std::make_unique<editor::TOvcTextFileEditorSyntax>();
    ed->SetEditorType(editor::SyntaxColoringEditor);
    editor::TColorTable table;
    Properties().GetColorTable(table);
    ed->SetColors(table);
    ed->SetTabSize(TabSize);
    ed->LoadFromFile(fileName);
    ed->SetReadOnly(true);
    ownEditor_ = std::move(ed);
    Editor = ownEditor_.get();
}

void TFPrintFile::PrepareShow() {
    settings_.Read(platform::TIniFile(PrintIniPath()));
    printer_.Orientation = static_cast<TPrinterOrientation>(settings_.Orientation);
    const QSizeF page = printer_.LayoutPageInches(printer_.Orientation);
    settings_.FitPage(page.width(), page.height());
    editLeftMargin->setValue(settings_.MarginLeft);
    editTopMargin->setValue(settings_.MarginTop);
    editRightMargin->setValue(settings_.MarginRight);
    editBottomMargin->setValue(settings_.MarginBottom);
    TTextOptions& o = printer_.TextOptions();
    o.PrintPageNumber = static_cast<TPrintPageNumber>(settings_.PageNumStyle);
    o.PageNumAlign = static_cast<TAlignment>(settings_.PageNumAlign);
    o.PageNumText = settings_.PageNumString;
    o.Header = settings_.HeaderString;
    o.HeaderMargin = settings_.HeaderMargin;
    o.HeaderAlign = static_cast<TAlignment>(settings_.HeaderAlign);
    o.Footer = settings_.FooterString;
    o.FooterMargin = settings_.FooterMargin;
    o.FooterAlign = static_cast<TAlignment>(settings_.FooterAlign);
    o.lineheader = settings_.HeaderLine;
    o.linefooter = settings_.FooterLine;

    if (ProjectFiles != nullptr) setWindowTitle(QStringLiteral("Print Project"));
    const bool selection =
        (Editor != nullptr && ProjectFiles == nullptr && Editor->HasSelection()) ||
        (Viewer != nullptr && Viewer->HasSelection());
    if (selection) {
        chkPrintSelected->setEnabled(true);
        chkPrintSelected->setChecked(true);
    }
    if (Editor == nullptr || Editor->EditorType() != editor::SyntaxColoringEditor) {
        chkSyntaxPrint->setChecked(false);
        chkSyntaxPrint->setEnabled(false);
    }
    if (Editor != nullptr && Editor->EditorType() == editor::DiffFileViewer) {
        setWindowTitle(QStringLiteral("Print Comparing File"));
        chkPrintColors->setVisible(true);
        chkPrintColors->setEnabled(true);
    }
}

int TFPrintFile::ShowModal() {
    PrepareShow();
    return exec();
}

void TFPrintFile::OkClick() {
    if (!LayOutDocument()) return;
    printer_.Title = Title;
    try {
        // A file is asked for each time (the print dialog asks before it
        // replaces one); a printer prints at once.
        if (printer_.PageCount() > 0 && PrintsToFile(Printer())) {
            if (!printer_.PrintDialog(this)) return;
        } else {
            printer_.Print();
        }
    } catch (const std::exception& e) {
        platform::ui::Ui().MessageBox(e.what(), windowTitle().toStdString(),
                                      platform::ui::TBoxKind::Error);
        return;
    }
    settings_.MarginLeft = editLeftMargin->value();
    settings_.MarginTop = editTopMargin->value();
    settings_.MarginRight = editRightMargin->value();
    settings_.MarginBottom = editBottomMargin->value();
    const TTextOptions& o = printer_.TextOptions();
    settings_.PageNumStyle = o.PrintPageNumber;
    settings_.PageNumAlign = o.PageNumAlign;
    settings_.PageNumString = o.PageNumText;
    settings_.HeaderString = o.Header;
    settings_.HeaderMargin = o.HeaderMargin;
    settings_.HeaderAlign = o.HeaderAlign;
    settings_.FooterString = o.Footer;
    settings_.FooterMargin = o.FooterMargin;
    settings_.FooterAlign = o.FooterAlign;
    settings_.HeaderLine = o.lineheader;
    settings_.FooterLine = o.linefooter;
    settings_.Orientation = printer_.Orientation;
    // The paper printed on, which the print dialog may have chosen.
    settings_.PaperSize = PaperSizeKey(Printer().pageLayout().pageSize());
    try {
        platform::TIniFile ini(PrintIniPath());
        settings_.Write(ini);
    } catch (const std::exception& e) {
        platform::ui::Ui().MessageBox(e.what(), windowTitle().toStdString(),
                                      platform::ui::TBoxKind::Error);
    }
    accept();
}

void TFPrintFile::PreviewClick() {
    if (!LayOutDocument()) return;
    printer_.previewCaption = "Print Preview";
    printer_.Title = Title;
    printer_.Preview(this);
}

void TFPrintFile::SetupClick() {
    TTextOptions& o = printer_.TextOptions();
    o.MarginLeft = editLeftMargin->value();
    o.MarginTop = editTopMargin->value();
    o.MarginRight = editRightMargin->value();
    o.MarginBottom = editBottomMargin->value();
    printer_.PageSetup(this);
    editLeftMargin->setValue(o.MarginLeft);
    editTopMargin->setValue(o.MarginTop);
    editRightMargin->setValue(o.MarginRight);
    editBottomMargin->setValue(o.MarginBottom);
}

// ---------------------------------------------------------------- layout

bool TFPrintFile::LayOutDocument() {
    printer_.Now = Now;
    printer_.BeginDoc();
    pageInches_ = printer_.LayoutPageInches(printer_.Orientation);
    TTextOptions& o = printer_.TextOptions();
    // The header, footer and page number align with the text's margins.
    o.MarginLeft = editLeftMargin->value() * printer_.UnitsPerInch();
    o.MarginTop = editTopMargin->value() * printer_.UnitsPerInch();
    o.MarginRight = editRightMargin->value() * printer_.UnitsPerInch();
    o.MarginBottom = editBottomMargin->value() * printer_.UnitsPerInch();
    const std::string misfit =
        MarginsMisfit({editLeftMargin->value(), editRightMargin->value(), editTopMargin->value(),
                       editBottomMargin->value(), o.HeaderMargin, o.FooterMargin},
                      pageInches_.width(), pageInches_.height());
    if (!misfit.empty()) {
        printer_.Discard();
        platform::ui::Ui().MessageBox(misfit, windowTitle().toStdString(),
                                      platform::ui::TBoxKind::Error);
        return false;
    }
    TopPx = static_cast<int>(std::lround(editTopMargin->value() * printer_.VertRes()));
    RightPx = static_cast<int>(
        std::lround(printer_.PageWidth() - editRightMargin->value() * printer_.HorzRes()));
    BottomPx = static_cast<int>(
        std::lround(printer_.PageHeight() - editBottomMargin->value() * printer_.VertRes()));
    LeftPx = static_cast<int>(std::lround(editLeftMargin->value() * printer_.HorzRes()));
    if (ProjectFiles != nullptr) {
        for (const std::string& file : *ProjectFiles) {
            try {
                LoadFile(file);
            } catch (const std::exception& e) {
                printer_.Discard();
                platform::ui::Ui().MessageBox(e.what(), windowTitle().toStdString(),
                                              platform::ui::TBoxKind::Error);
                return false;
            }
            Title = file;
            if (!PrintPages()) return false;
            printer_.NewPage();
        }
    } else if (!PrintPages()) {
        return false;
    }
    printer_.EndDoc();
    return true;
}

int TFPrintFile::SourceLineCount() const {
    if (Editor != nullptr) return Editor->LineCount();
    if (Viewer != nullptr) return Viewer->LineCount();
    return 0;
}

std::string TFPrintFile::LineText(int line) const {
    if (Editor != nullptr) return Editor->Line(line);
    return Viewer->Line(line).substr(0, 255);
}

bool TFPrintFile::PrintPages() {
    const int lines = SourceLineCount();
    if (lines <= 0 || (Editor == nullptr && Viewer == nullptr)) return true;
    TZemMetaFileCanvas& canvas = printer_.Canvas();
    const std::string fontName = Properties().EditorFont().Name;
    int points = 10;
    canvas.SetFont(FixedFont(fontName, points));

    CurrentLine = 1;
    int last = lines;
    if (chkPrintSelected->isChecked()) {
        if (Editor != nullptr && Editor->HasSelection()) {
            int l1, c1, l2, c2;
            Editor->GetSelection(l1, c1, l2, c2);
            const TLineRange r = SelectedLines(l1, c1, l2, c2);
            CurrentLine = r.First;
            last = r.Last;
        } else if (Viewer != nullptr && Viewer->HasSelection()) {
            CurrentLine = Viewer->SelStart().Line;
            last = Viewer->SelEnd().Line;
        }
    }
    last = std::min(last, lines);
    PageNo = 1;

    const bool numbers = chkPrintLineNumber->isChecked();
    const std::string lastNumber = std::to_string(last) + ": ";
    int textStart = LeftPx + (numbers ? canvas.TextWidth(lastNumber) : 0);
    textRight_ = RightPx;
    clipLines_ = false;
    const int tabSize = Editor != nullptr ? Editor->TabSize() : kViewerTabSize;

    if (chkFitToPage->isChecked()) {
        std::string longest;
        for (int i = 1; i <= lines; ++i) {
            std::string text = editor::ExpandTabs(LineText(i), tabSize);
            if (text.size() > longest.size()) longest = std::move(text);
        }
        while (canvas.TextWidth(longest) > RightPx - textStart) {
            if (points <= kSmallestFitPoints) {
                clipLines_ = true;
                break;
            }
            canvas.SetFont(FixedFont(fontName, --points));
            if (numbers) textStart = LeftPx + canvas.TextWidth(lastNumber);
        }
    }
    printedPoints_ = points;

    const QFontMetrics metrics = canvas.Painter().fontMetrics();
    LineHeight = static_cast<int>(std::lround(metrics.height() * 1.1));
    if (!PlaceText()) return false;
    LinesPerPage = LinesPerPageFor(textBottom_, TextTop, LineHeight, print_lines());
    PageCount = PageCountFor(last - CurrentLine + 1, LinesPerPage);

    const bool colours = chkSyntaxPrint->isChecked() || chkPrintColors->isChecked();
    TPrintColors guard(Properties(), Editor, colours);

    PrintPageHeader();
    while (PageNo <= PageCount) {
        int y = TextTop;
        for (int n = 0; n < LinesPerPage && CurrentLine <= last; ++n) {
            if (numbers) {
                QPainter& p = printer_.Canvas().Painter();
                p.setPen(Qt::black);
                printer_.Canvas().TextOut(LeftPx, y, FormatLineNumber(CurrentLine, last));
            }
            PrintLine(CurrentLine, y, textStart);
            ++CurrentLine;
            y += LineHeight;
        }
        ++PageNo;
        if (PageNo <= PageCount) {
            printer_.NewPage();
            PrintPageHeader();
        }
    }
    return true;
}

void TFPrintFile::PrintLine(int line, int y, int textStart) {
    TZemMetaFileCanvas& canvas = printer_.Canvas();
    QPainter& p = canvas.Painter();
    const std::string text = LineText(line);
    const QRect rect(textStart, y, std::max(0, textRight_ - textStart), LineHeight);
    if (chkSyntaxPrint->isChecked() && Editor != nullptr) {
        editor::TSyntaxLine spans;
        Editor->ColorLine(line, text, {}, spans);
        if (spans.Handled)
            editor::PaintSyntaxSpans(p, rect, 0, text, Editor->TabSize(), spans, Editor->Colors());
        return;
    }
    if (chkPrintColors->isChecked() && Editor != nullptr) {
        editor::PaintDiffLine(p, rect, 0, text, Editor->TabSize(), Editor->Colors(), true);
        return;
    }
    const int tabSize = Editor != nullptr ? Editor->TabSize() : kViewerTabSize;
    p.setPen(Qt::black);
    if (clipLines_) {
        p.save();
        p.setClipRect(QRect(textStart, y, std::max(0, textRight_ - textStart), LineHeight));
    }
    canvas.TextOut(textStart, y, editor::ExpandTabs(text, tabSize));
    if (clipLines_) p.restore();
}

bool TFPrintFile::PlaceText() {
    TZemMetaFileCanvas& canvas = printer_.Canvas();
    TTextOptions& o = printer_.TextOptions();
    // The header, footer and page number print in the body's font.
    o.SetHeaderFont(canvas.Font());
    o.SetFooterFont(canvas.Font());
    o.SetPageNumFont(canvas.Font());
    const TPreviewPrinter::TBands bands = printer_.Bands();
    const int pageHeight = printer_.PageHeight();
    const TPageMargins margins{editLeftMargin->value(), editRightMargin->value(),
                               editTopMargin->value(),  editBottomMargin->value(),
                               o.HeaderMargin,          o.FooterMargin};
    // The text starts below the header's band (and the line under it), and
    // ends above the footer's (and the line above it); neither leaves the
    // paper, nor do they print over each other.
    std::string misfit;
    if (bands.header && (bands.headerTop < 0 || bands.headerBottom > pageHeight))
        misfit = BandOffPage("header", o.HeaderMargin, pageInches_.width(), pageInches_.height());
    else if (bands.footer && (bands.footerTop < 0 || bands.footerBottom > pageHeight))
        misfit = BandOffPage("footer", o.FooterMargin, pageInches_.width(), pageInches_.height());
    else if (bands.header && bands.footer && bands.headerBottom > bands.footerTop)
        misfit =
            BandsOverlap(o.HeaderMargin, o.FooterMargin, pageInches_.width(), pageInches_.height());
    TextTop = TopPx + LineHeight + 37;
    if (bands.header) TextTop = std::max(TextTop, bands.headerBottom + 37);
    footerLineY_ = bands.footer ? std::min(BottomPx, bands.footerTop) : BottomPx;
    textBottom_ = footerLineY_ - (o.linefooter ? 16 : 0);
    footerLineY_ -= 12;
    if (misfit.empty() && print_lines() == 0 && textBottom_ - TextTop < LineHeight) {
        // Every line would stand on a page of its own over the footer, below
        // the bottom margin, or off the page.
        const bool crowded = TextTop > TopPx + LineHeight + 37 || textBottom_ < BottomPx - 16;
        misfit = crowded ? NoLineBetween(margins, pageInches_.width(), pageInches_.height())
                         : NoLineFits(margins.Top, margins.Bottom, pageInches_.width(),
                                      pageInches_.height());
    }
    if (misfit.empty()) return true;
    printer_.Discard();
    platform::ui::Ui().MessageBox(misfit, windowTitle().toStdString(),
                                  platform::ui::TBoxKind::Error);
    return false;
}

void TFPrintFile::PrintPageHeader() {
    TZemMetaFileCanvas& canvas = printer_.Canvas();
    QPen pen = canvas.Pen();
    pen.setColor(Qt::black);
    canvas.SetPen(pen);
    const TTextOptions& o = printer_.TextOptions();
    printer_.DrawHeaderFooter(PageNo, PageCount, Title);
    QPainter& p = canvas.Painter();
    p.save();
    p.setPen(QPen(Qt::black, 8));
    if (o.lineheader) p.drawLine(LeftPx, TextTop - 12, RightPx, TextTop - 12);
    if (o.linefooter) p.drawLine(LeftPx, footerLineY_, RightPx, footerLineY_);
    p.restore();
}

// ---------------------------------------------------------------- entries

namespace {

std::unique_ptr<TFPrintFile> MakeDialog() {
    try {
        return std::make_unique<TFPrintFile>(QApplication::activeWindow());
    } catch (const std::exception&) {
        platform::ui::Ui().MessageBox("QEL can not attach to printer", "Print File",
                                      platform::ui::TBoxKind::Error);
        return nullptr;
    }
}

}  // namespace

void PrintSourceFile(const std::string& fileName, const std::string& title, int tabSize,
                     editor::TOvcTextFileEditorSyntax* ed) {
    std::unique_ptr<TFPrintFile> dialog = MakeDialog();
    if (!dialog) return;
    dialog->TabSize = tabSize;
    if (!fileName.empty()) {
        try {
            dialog->LoadFile(fileName);
        } catch (const std::exception& e) {
            platform::ui::Ui().MessageBox(e.what(), "Print File", platform::ui::TBoxKind::Error);
            return;
        }
    } else {
        dialog->Editor = ed;
    }
    if (dialog->Editor == nullptr) return;
    dialog->Title = !title.empty() ? title : dialog->Editor->FileName().string();
    dialog->ShowModal();
}

void print_viewer(editor::TFileViewerModel& viewer) {
    std::unique_ptr<TFPrintFile> dialog = MakeDialog();
    if (!dialog) return;
    dialog->Viewer = &viewer;
    dialog->TabSize = kViewerTabSize;
    // The file's name alone: the header shows the date where it says.
    dialog->Title = viewer.FileName().string();
    dialog->ShowModal();
}

void print_project_files(const std::vector<std::string>& files, int tabSize) {
    std::unique_ptr<TFPrintFile> dialog = MakeDialog();
    if (!dialog) return;
    dialog->ProjectFiles = &files;
    dialog->TabSize = tabSize;
    dialog->ShowModal();
}

}  // namespace shell
