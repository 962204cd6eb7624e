#include "ide/shell/pagesetup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <string>

#include "ide/shell/printfile_model.h"
#include "platform/inifile.h"
#include "platform/ui.h"

namespace shell {

std::optional<double> ParseMargin(const std::string& text) {
    double v = 0;
    if (!platform::ParseFloat(text, v)) return std::nullopt;
    return v;
}

std::string FormatMargin(double value) { return QString::number(value, 'f', 3).toStdString(); }

namespace {

// Printer Setup with no printer listed, the pages going into a file: the
// paper and its orientation, all that takes effect there. Qt's page setup
// dialog serves only a printer the system lists (it says so each time) and
// offers margins that nothing printed here goes by.
class TPaperSetupDialog final : public QDialog {
 public:
    TPaperSetupDialog(QPrinter& printer, QWidget* parent) : QDialog(parent), printer_(printer) {
        setObjectName(QStringLiteral("PaperSetupDialog"));
        setWindowTitle(QStringLiteral("Printer Setup"));
        auto* paperGroup = new QGroupBox(QStringLiteral("Paper"));
        auto* paperRow = new QHBoxLayout(paperGroup);
        paper_ = new QComboBox;
        paper_->setObjectName(QStringLiteral("pageSizeCombo"));
        auto* label = new QLabel(QStringLiteral("&Size:"));
        label->setBuddy(paper_);
        paperRow->addWidget(label);
        paperRow->addWidget(paper_, 1);
        const QPageSize current = printer.pageLayout().pageSize();
        for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
            const auto size = static_cast<QPageSize::PageSizeId>(id);
            if (size == QPageSize::Custom) continue;
            paper_->addItem(QPageSize::name(size), id);
        }
        if (current.id() == QPageSize::Custom) {
            custom_ = current;
            paper_->addItem(current.name(), static_cast<int>(QPageSize::Custom));
        }
        paper_->setCurrentIndex(std::max(0, paper_->findData(static_cast<int>(current.id()))));

        auto* turnGroup = new QGroupBox(QStringLiteral("Orientation"));
        auto* turnColumn = new QVBoxLayout(turnGroup);
        portrait_ = new QRadioButton(QStringLiteral("&Portrait"));
        portrait_->setObjectName(QStringLiteral("portrait"));
        auto* landscape = new QRadioButton(QStringLiteral("&Landscape"));
        landscape->setObjectName(QStringLiteral("landscape"));
        turnColumn->addWidget(portrait_);
        turnColumn->addWidget(landscape);
        (printer.pageLayout().orientation() == QPageLayout::Landscape ? landscape : portrait_)
            ->setChecked(true);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* column = new QVBoxLayout(this);
        column->addWidget(paperGroup);
        column->addWidget(turnGroup);
        column->addStretch();
        column->addWidget(buttons);
    }

    void accept() override {
        const auto id = static_cast<QPageSize::PageSizeId>(paper_->currentData().toInt());
        printer_.setPageSize(id == QPageSize::Custom ? custom_ : QPageSize(id));
        printer_.setPageOrientation(portrait_->isChecked() ? QPageLayout::Portrait
                                                           : QPageLayout::Landscape);
        QDialog::accept();
    }

 private:
    QPrinter& printer_;
    QComboBox* paper_ = nullptr;
    QRadioButton* portrait_ = nullptr;
    QPageSize custom_;
};

}  // namespace

bool PrinterSetup(QWidget* parent) {
    QPrinter& printer = Printer();
    std::unique_ptr<QDialog> dialog;
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        dialog = std::make_unique<QPageSetupDialog>(&printer, parent);
        // The pages print by the margins of Page Setup, from the paper's
        // edge: the printer's own margins change nothing.
        if (auto* margin = dialog->findChild<QWidget*>(QStringLiteral("topMargin")))
            if (QWidget* group = margin->parentWidget(); group != nullptr && group != dialog.get())
                group->hide();
    } else {
        dialog = std::make_unique<TPaperSetupDialog>(printer, parent);
    }
    if (dialog->exec() != QDialog::Accepted) return false;
    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    try {
        platform::TIniFile ini(PrintIniPath());
        ini.BeginUpdate();
        ini.WriteInteger("printer", "orientation", landscape ? poLandscape : poPortrait);
        ini.WriteString("printer", "paper_size", PaperSizeKey(printer.pageLayout().pageSize()));
        ini.EndUpdate();
    } catch (const std::exception& e) {
        platform::ui::Ui().MessageBox(e.what(), dialog->windowTitle().toStdString(),
                                      platform::ui::TBoxKind::Error);
    }
    return true;
}

namespace {

QRadioButton* AddRadio(QButtonGroup* group, QLayout* layout, const char* caption, int tag,
                       const QString& name) {
    auto* r = new QRadioButton(QString::fromUtf8(caption));
    r->setObjectName(name);
    r->setProperty("tag", tag);
    group->addButton(r, tag);
    layout->addWidget(r);
    return r;
}

QLineEdit* AddEdit(QGridLayout* grid, int row, const char* caption, const QString& name) {
    auto* label = new QLabel(QString::fromUtf8(caption));
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

void Check(QButtonGroup* group, int tag) {
    if (QAbstractButton* b = group->button(tag)) b->setChecked(true);
}

}  // namespace

TPageSetupForm::TPageSetupForm(TTextOptions& options, TPreviewPrinter& printer, QWidget* parent)
    : QDialog(parent), options_(options), printer_(printer), settings_(*this) {
    setObjectName(QStringLiteral("PageSetupForm"));
    setWindowTitle(QStringLiteral("Page Setup"));
    settings_.SavePosition = true;
    settings_.SaveValues = false;
    settings_.LoadValues = true;

    auto* margins = new QGroupBox(QStringLiteral("Page Margins"));
    auto* mg = new QGridLayout(margins);
    left_ = AddEdit(mg, 0, "Left", QStringLiteral("edtLeftMargin"));
    right_ = AddEdit(mg, 1, "Right", QStringLiteral("edtRightMargin"));
    top_ = AddEdit(mg, 2, "Top", QStringLiteral("edtTopMargin"));
    bottom_ = AddEdit(mg, 3, "Bottom", QStringLiteral("edtBottomMargin"));

    auto* orient = new QGroupBox(QStringLiteral("Page Orientation"));
    auto* ol = new QHBoxLayout(orient);
    auto* radios = new QVBoxLayout;
    orientation_ = new QButtonGroup(this);
    AddRadio(orientation_, radios, "&Portrait", poPortrait, QStringLiteral("rbPortrait"));
    AddRadio(orientation_, radios, "&Landscape", poLandscape, QStringLiteral("rbLandscape"));
    ol->addLayout(radios);
    shape_ = new QLabel;
    shape_->setObjectName(QStringLiteral("imgShape"));
    shape_->setFrameShape(QFrame::Box);
    shape_->setText(QStringLiteral("A"));
    shape_->setAlignment(Qt::AlignCenter);
    ol->addWidget(shape_);
    connect(orientation_, &QButtonGroup::idClicked, this, [this] { ShowShape(); });

    QGroupBox* headerGroup = MakeTextGroup("Header Options", "Header", header_, headerMargin_,
                                           "Header &Margin", headerAlign_, headerLine_);
    // Each caption has a key of its own: Alt and the letter reaches one
    // control.
    QGroupBox* footerGroup = MakeTextGroup("Footer Options", "Footer", footer_, footerMargin_,
                                           "&Footer Margin", footerAlign_, footerLine_);

    auto* numbers = new QGroupBox(QStringLiteral("Page Number Options"));
    auto* nl = new QVBoxLayout(numbers);
    auto* pos = new QHBoxLayout;
    pageNumPos_ = new QButtonGroup(this);
    AddRadio(pageNumPos_, pos, "Bottom", pnBottom, QStringLiteral("rbPageNumBottom"));
    AddRadio(pageNumPos_, pos, "Top", pnTop, QStringLiteral("rbPageNumTop"));
    AddRadio(pageNumPos_, pos, "None", pnNone, QStringLiteral("rbPageNumNone"));
    nl->addLayout(pos);
    auto* al = new QHBoxLayout;
    pageNumAlign_ = new QButtonGroup(this);
    AddRadio(pageNumAlign_, al, "Left", taLeftJustify, QStringLiteral("rbPageNumLeft"));
    AddRadio(pageNumAlign_, al, "Center", taCenter, QStringLiteral("rbPageNumCenter"));
    AddRadio(pageNumAlign_, al, "Right", taRightJustify, QStringLiteral("rbPageNumRight"));
    nl->addLayout(al);
    nl->addWidget(new QLabel(QStringLiteral("Page Number Text (%d = Page)")));
    pageNumText_ = new QLineEdit;
    pageNumText_->setObjectName(QStringLiteral("edtPageNumText"));
    nl->addWidget(pageNumText_);

    ok_ = new QPushButton(QStringLiteral("OK"));
    ok_->setObjectName(QStringLiteral("btnOK"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* setup = new QPushButton(QStringLiteral("Printer &Setup..."));
    setup->setObjectName(QStringLiteral("btnPrinterSetup"));
    default_ = new QPushButton(QStringLiteral("Set &Default"));
    default_->setObjectName(QStringLiteral("btnSetDefault"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(setup, &QPushButton::clicked, this, [this] {
        if (!PrinterSetup(this)) return;
        // The paper turned there is turned here too.
        Check(orientation_, Printer().pageLayout().orientation() == QPageLayout::Landscape
                                ? poLandscape
                                : poPortrait);
        ShowShape();
    });
    connect(default_, &QPushButton::clicked, this, [this] {
        if (platform::ui::Ui().QueryBox(
                "Are you sure you want to save these values as the Default Settings?",
                windowTitle().toStdString(),
                platform::ui::mbYes | platform::ui::mbNo | platform::ui::mbCancel,
                platform::ui::TBoxKind::Warning) == platform::ui::qrYes)
            SetDefaultControls();
    });

    auto* grid = new QGridLayout;
    grid->addWidget(margins, 0, 0);
    grid->addWidget(orient, 0, 1);
    grid->addWidget(headerGroup, 1, 0);
    grid->addWidget(footerGroup, 1, 1);
    grid->addWidget(numbers, 2, 0);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {ok_, cancel, setup, default_}) buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 2, 1);
    setLayout(grid);
    FillControls();
}

QGroupBox* TPageSetupForm::MakeTextGroup(const char* title, const char* prefix, QLineEdit*& text,
                                         QLineEdit*& margin, const char* marginCaption,
                                         QButtonGroup*& align, QCheckBox*& line) {
    const QString p = QString::fromLatin1(prefix);
    auto* group = new QGroupBox(QString::fromUtf8(title));
    auto* v = new QVBoxLayout(group);
    text = new QLineEdit;
    text->setObjectName(QStringLiteral("edt") + p);
    v->addWidget(text);
    auto* g = new QGridLayout;
    margin = AddEdit(g, 0, marginCaption, QStringLiteral("edt") + p + QStringLiteral("Margin"));
    v->addLayout(g);
    auto* al = new QHBoxLayout;
    align = new QButtonGroup(this);
    AddRadio(align, al, "Left", taLeftJustify, QStringLiteral("rb") + p + QStringLiteral("Left"));
    AddRadio(align, al, "Center", taCenter, QStringLiteral("rb") + p + QStringLiteral("Center"));
    AddRadio(align, al, "Right", taRightJustify,
             QStringLiteral("rb") + p + QStringLiteral("Right"));
    v->addLayout(al);
    line = new QCheckBox(QStringLiteral("Draw Line"));
    line->setObjectName(QStringLiteral("chk") + p + QStringLiteral("Line"));
    v->addWidget(line);
    for (const char* legend : {"%p = file path", "%f = file name", "%d = date", "%t = time"})
        v->addWidget(new QLabel(QString::fromLatin1(legend)));
    return group;
}

void TPageSetupForm::ShowShape() {
    const bool landscape = orientation_->checkedId() == poLandscape;
    shape_->setFixedSize(landscape ? QSize(44, 34) : QSize(34, 44));
}

void TPageSetupForm::FillControls() {
    auto set = [](QLineEdit* e, double v) { e->setText(QString::fromStdString(FormatMargin(v))); };
    set(left_, options_.MarginLeft);
    set(right_, options_.MarginRight);
    set(top_, options_.MarginTop);
    set(bottom_, options_.MarginBottom);
    Check(orientation_, printer_.Orientation);
    header_->setText(QString::fromStdString(options_.Header));
    set(headerMargin_, options_.HeaderMargin);
    Check(headerAlign_, options_.HeaderAlign);
    headerLine_->setChecked(options_.lineheader);
    footer_->setText(QString::fromStdString(options_.Footer));
    set(footerMargin_, options_.FooterMargin);
    Check(footerAlign_, options_.FooterAlign);
    footerLine_->setChecked(options_.linefooter);
    Check(pageNumPos_, options_.PrintPageNumber);
    Check(pageNumAlign_, options_.PageNumAlign);
    pageNumText_->setText(QString::fromStdString(options_.PageNumText));
    ShowShape();
}

bool TPageSetupForm::TakeControls(bool report) {
    // Every number is checked before any option changes, so a bad field
    // leaves all of them as they were.
    double values[6] = {};
    const QLineEdit* edits[6] = {left_, right_, top_, bottom_, headerMargin_, footerMargin_};
    for (int i = 0; i < 6; ++i) {
        const std::string text = edits[i]->text().toStdString();
        const std::optional<double> v = ParseMargin(text);
        // The Print File dialog's margin fields end at the same width.
        const bool inRange = v && *v >= 0 && *v <= kMaxMarginInches;
        if (!inRange) {
            if (report)
                platform::ui::Ui().MessageBox(
                    !v ? "'" + text + "' is not a valid floating point value"
                       : "'" + text + "' is not a margin from 0 to " +
                             std::to_string(static_cast<int>(kMaxMarginInches)) + " inches",
                    windowTitle().toStdString(), platform::ui::TBoxKind::Error);
            return false;
        }
        values[i] = *v;
    }
    auto tag = [](QButtonGroup* g, int current) {
        return g->checkedId() >= 0 ? g->checkedId() : current;
    };
    const auto orientation =
        static_cast<TPrinterOrientation>(tag(orientation_, printer_.Orientation));
    // Margins each in range may still leave no room on the page together.
    const QSizeF page = printer_.LayoutPageInches(orientation) * printer_.UnitsPerInch();
    const std::string misfit = MarginsMisfit(
        {values[0], values[1], values[2], values[3], values[4], values[5]}, page.width(),
        page.height(), printer_.Units() == unInches ? "inches" : "centimetres");
    if (!misfit.empty()) {
        if (report)
            platform::ui::Ui().MessageBox(misfit, windowTitle().toStdString(),
                                          platform::ui::TBoxKind::Error);
        return false;
    }
    options_.MarginLeft = values[0];
    options_.MarginRight = values[1];
    options_.MarginTop = values[2];
    options_.MarginBottom = values[3];
    options_.HeaderMargin = values[4];
    options_.FooterMargin = values[5];
    printer_.Orientation = orientation;
    options_.Header = header_->text().toStdString();
    options_.HeaderAlign = static_cast<TAlignment>(tag(headerAlign_, options_.HeaderAlign));
    options_.lineheader = headerLine_->isChecked();
    options_.Footer = footer_->text().toStdString();
    options_.FooterAlign = static_cast<TAlignment>(tag(footerAlign_, options_.FooterAlign));
    options_.linefooter = footerLine_->isChecked();
    options_.PrintPageNumber =
        static_cast<TPrintPageNumber>(tag(pageNumPos_, options_.PrintPageNumber));
    options_.PageNumAlign = static_cast<TAlignment>(tag(pageNumAlign_, options_.PageNumAlign));
    options_.PageNumText = pageNumText_->text().toStdString();
    return true;
}

void TPageSetupForm::accept() {
    if (!TakeControls()) return;
    Printer().setPageOrientation(printer_.Orientation == poLandscape ? QPageLayout::Landscape
                                                                     : QPageLayout::Portrait);
    QDialog::accept();
}

void TPageSetupForm::SetDefaultControls() {
    left_->setText(QStringLiteral("1.0"));
    right_->setText(QStringLiteral("1.0"));
    top_->setText(QStringLiteral("0.5"));
    bottom_->setText(QStringLiteral("0.5"));
    Check(pageNumPos_, pnTop);
    Check(pageNumAlign_, taRightJustify);
    pageNumText_->setText(QStringLiteral("Page %d of %d"));
    header_->setText(QStringLiteral("%p%f    %d %t"));
    Check(headerAlign_, taLeftJustify);
    headerMargin_->setText(QStringLiteral("0.5"));
    headerLine_->setChecked(true);
    footer_->setText(QString());
    Check(footerAlign_, taLeftJustify);
    footerMargin_->setText(QStringLiteral("0.5"));
    footerLine_->setChecked(false);
}

}  // namespace shell
