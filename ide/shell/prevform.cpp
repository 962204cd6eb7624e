#include "ide/shell/prevform.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ide/shell/prevprinter.h"
#include "platform/ui.h"

namespace shell {

namespace {

// The zoom tool's cursor: a magnifying glass.
QCursor ZoomCursor() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPoint(12, 12), 8, 8);
    p.setPen(QPen(Qt::black, 4));
    p.drawLine(18, 18, 28, 28);
    p.end();
    return QCursor(pm, 12, 12);
}

int ScreenDpi(const QWidget& w) { return w.logicalDpiY() > 0 ? w.logicalDpiY() : 96; }

TPageMetrics MetricsOf(const TPreviewPrinter& p, int screenDpi) {
    TPageMetrics m;
    m.ScreenDpi = screenDpi;
    m.HorzRes = p.HorzRes();
    m.VertRes = p.VertRes();
    m.PageWidth = p.PageWidth();
    m.PageHeight = p.PageHeight();
    return m;
}

}  // namespace

// ---------------------------------------------------------------- page panel

TPagePanel::TPagePanel(TPreviewForm& form, int offset)
    : QWidget(nullptr), form_(form), offset_(offset) {
    setObjectName(offset == 0 ? QStringLiteral("PagePanel1") : QStringLiteral("PagePanel2"));
    setAutoFillBackground(false);
    setMouseTracking(false);
}

void TPagePanel::paintEvent(QPaintEvent*) {
    // The page is replayed into an image of the panel's size first: a
    // picture's text replayed straight onto a widget inside a scroll area
    // is lost.
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    TPreviewPrinter& printer = form_.PreviewPrinter();
    const int index = form_.PageIndex() + offset_;
    if (index >= 0 && index < printer.PageCount()) {
        QPainter ip(&image);
        printer.DrawPage(ip, index, image.rect());
    }
    QPainter p(this);
    p.drawImage(0, 0, image);
    if (index < 0 || index >= printer.PageCount() || !form_.GridShown()) return;
    // A line every inch of the page.
    p.save();
    p.scale(static_cast<double>(width()) / printer.PageWidth(),
            static_cast<double>(height()) / printer.PageHeight());
    p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 0));
    for (int i = 1; i <= printer.PageWidth() / printer.HorzRes(); ++i)
        p.drawLine(i * printer.HorzRes(), 0, i * printer.HorzRes(), printer.PageHeight());
    for (int i = 1; i <= printer.PageHeight() / printer.VertRes(); ++i)
        p.drawLine(0, i * printer.VertRes(), printer.PageWidth(), i * printer.VertRes());
    p.restore();
}

void TPagePanel::mousePressEvent(QMouseEvent* e) { form_.PanelPressed(*this, e); }
void TPagePanel::mouseMoveEvent(QMouseEvent* e) { form_.PanelMoved(e); }
void TPagePanel::mouseReleaseEvent(QMouseEvent*) { form_.PanelReleased(); }

// ---------------------------------------------------------------- go to page

TGoPageForm::TGoPageForm(int pageCount, int current, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GoPageForm"));
    setWindowTitle(QStringLiteral("Go to Page Number"));
    number_ = new QSpinBox;
    number_->setObjectName(QStringLiteral("edtPageNumber"));
    number_->setRange(1, std::max(1, pageCount));
    number_->setValue(current);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Page Number:")));
    v->addWidget(number_);
    v->addWidget(buttons);
}

int TGoPageForm::PageNumber() const { return number_->value(); }

// ---------------------------------------------------------------- preview

TPreviewForm::TPreviewForm(TPreviewPrinter& printer, QWidget* parent)
    : QDialog(parent), printer_(printer), zoom_(MetricsOf(printer, ScreenDpi(*this))) {
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QString::fromStdString(printer.previewCaption));
    resize(900, 700);
    setWindowState(Qt::WindowMaximized);

    auto* bar = new QHBoxLayout;
    print_ = Button("btnPrint", "&Print...", "Print the document");
    prev_ = Button("btnPrev", "Pre&v", "Previous page");
    next_ = Button("btnNext", "&Next", "Next page");
    zoomList_ = new QComboBox;
    zoomList_->setObjectName(QStringLiteral("cbZoom"));
    zoomList_->setStatusTip(QStringLiteral("Zoom"));
    for (const char* z : kZoomChoices) zoomList_->addItem(QString::fromLatin1(z));
    fitPage_ = Button("btnFitToPage", "Fit to Page", "Fit the page in the window");
    fitWidth_ = Button("btnFitToWidth", "Fit to Width", "Fit the page width in the window");
    grid_ = Button("btnGrid", "Grid", "Show an inch grid");
    zoomTool_ = Button("btnZoomTool", "Zoom", "Zoom tool: left click zooms in, right zooms out");
    handTool_ = Button("btnHandTool", "Hand", "Hand tool: drag to move the page");
    one_ = Button("btnOnePage", "&1", "One page");
    two_ = Button("btnTwoPages", "&2", "Two pages");
    close_ = Button("btnClose", "&Close", "Close the preview");
    for (QToolButton* b : {fitPage_, fitWidth_, grid_, zoomTool_, handTool_}) b->setCheckable(true);
    zoomTool_->setAutoExclusive(true);
    handTool_->setAutoExclusive(true);
    zoomTool_->setChecked(true);
    grid_->setChecked(printer.ShowGrid);
    for (QWidget* w :
         std::initializer_list<QWidget*>{print_, prev_, next_, zoomList_, fitPage_, fitWidth_,
                                         grid_, zoomTool_, handTool_, one_, two_, close_})
        bar->addWidget(w);
    bar->addStretch();

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("ScrollBox"));
    scroll_->setBackgroundRole(QPalette::Dark);
    area_ = new QWidget;
    area_->setObjectName(QStringLiteral("PageArea"));
    first_ = new TPagePanel(*this, 0);
    second_ = new TPagePanel(*this, 1);
    first_->setParent(area_);
    second_->setParent(area_);
    scroll_->setWidget(area_);
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->installEventFilter(this);

    auto* status = new QHBoxLayout;
    first_btn_ = Button("btnFirstPage", "|<", "First page");
    prev_btn_ = Button("btnPrevPage", "<", "Previous page");
    next_btn_ = Button("btnNextPage", ">", "Next page");
    last_btn_ = Button("btnLastPage", ">|", "Last page");
    goto_btn_ = Button("btnGoPage", "...", "Go to a page");
    pageLabel_ = new QLabel;
    pageLabel_->setObjectName(QStringLiteral("lblPage"));
    zoomLabel_ = new QLabel;
    zoomLabel_->setObjectName(QStringLiteral("lblZoom"));
    hintLabel_ = new QLabel;
    hintLabel_->setObjectName(QStringLiteral("lblHint"));
    for (QWidget* w : std::initializer_list<QWidget*>{first_btn_, prev_btn_, next_btn_, last_btn_,
                                                      goto_btn_, pageLabel_, zoomLabel_})
        status->addWidget(w);
    status->addWidget(hintLabel_, 1);

    auto* v = new QVBoxLayout(this);
    v->addLayout(bar);
    v->addWidget(scroll_, 1);
    v->addLayout(status);

    connect(print_, &QToolButton::clicked, this, [this] {
        try {
            printer_.PrintDialog(this);
        } catch (const std::exception& e) {
            platform::ui::Ui().MessageBox(e.what(), windowTitle().toStdString(),
                                          platform::ui::TBoxKind::Error);
        }
        // The dialog may have had the pages laid out again for other paper:
        // the window shows what was printed.
        zoom_.SetMetrics(MetricsOf(printer_, ScreenDpi(*this)));
        pageIndex_ = std::clamp(pageIndex_, 0, std::max(0, printer_.PageCount() - 1));
        ZoomChanged();
    });
    connect(prev_, &QToolButton::clicked, this, [this] { SetPageIndex(pageIndex_ - 1); });
    connect(next_, &QToolButton::clicked, this, [this] { SetPageIndex(pageIndex_ + 1); });
    connect(prev_btn_, &QToolButton::clicked, this, [this] { SetPageIndex(pageIndex_ - 1); });
    connect(next_btn_, &QToolButton::clicked, this, [this] { SetPageIndex(pageIndex_ + 1); });
    connect(first_btn_, &QToolButton::clicked, this, [this] { SetPageIndex(0); });
    connect(last_btn_, &QToolButton::clicked, this,
            [this] { SetPageIndex(printer_.PageCount() - 1); });
    connect(goto_btn_, &QToolButton::clicked, this, [this] { GoToPage(); });
    connect(zoomList_, &QComboBox::activated, this, [this](int index) {
        zoom_.SelectZoom(index);
        ZoomChanged();
    });
    connect(fitPage_, &QToolButton::clicked, this, [this] {
        zoomList_->setCurrentIndex(kZoomFitToPage);
        zoom_.SelectZoom(kZoomFitToPage);
        ZoomChanged();
    });
    connect(fitWidth_, &QToolButton::clicked, this, [this] {
        zoomList_->setCurrentIndex(kZoomFitToWidth);
        zoom_.SelectZoom(kZoomFitToWidth);
        ZoomChanged();
    });
    connect(grid_, &QToolButton::toggled, this, [this] {
        first_->update();
        second_->update();
    });
    connect(zoomTool_, &QToolButton::toggled, this, [this](bool on) {
        if (on) area_->setCursor(ZoomCursor());
    });
    connect(handTool_, &QToolButton::toggled, this, [this](bool on) {
        if (on) area_->setCursor(Qt::OpenHandCursor);
    });
    connect(one_, &QToolButton::clicked, this, [this] {
        zoomList_->setCurrentIndex(kZoomFitToPage);
        zoom_.SetPages(false);
        ZoomChanged();
    });
    connect(two_, &QToolButton::clicked, this, [this] {
        zoomList_->setCurrentIndex(kZoomFitToPage);
        zoom_.SetPages(true);
        ZoomChanged();
    });
    connect(close_, &QToolButton::clicked, this, &QDialog::accept);
    area_->setCursor(ZoomCursor());

    // The zoom the component asks for; custom zooms open at fit to page.
    if (printer.ZoomOption == zoFitToWidth)
        zoom_.SelectZoom(kZoomFitToWidth);
    else
        zoom_.SetPages(printer.ZoomOption == zoTwoPages);
    zoomList_->setCurrentIndex(zoom_.ZoomIndex());
    pageIndex_ = 0;
    ZoomChanged();
}

QToolButton* TPreviewForm::Button(const char* name, const char* caption, const char* hint) {
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(caption));
    b->setToolTip(QString::fromUtf8(hint));
    b->setStatusTip(QString::fromUtf8(hint));
    return b;
}

bool TPreviewForm::GridShown() const { return grid_->isChecked(); }
bool TPreviewForm::HandTool() const { return handTool_->isChecked(); }

void TPreviewForm::SetPageIndex(int index) {
    pageIndex_ = std::clamp(index, 0, std::max(0, printer_.PageCount() - 1));
    UpdateNavigation();
    first_->update();
    second_->update();
}

void TPreviewForm::UpdateNavigation() {
    const int count = printer_.PageCount();
    const bool more = pageIndex_ + 1 < count, back = pageIndex_ > 0;
    next_->setEnabled(more);
    next_btn_->setEnabled(more);
    last_btn_->setEnabled(more);
    prev_->setEnabled(back);
    prev_btn_->setEnabled(back);
    first_btn_->setEnabled(back);
    goto_btn_->setEnabled(count > 1);
    // The page's own number where the document printed one (a project's
    // files are numbered each from 1), so the two never disagree.
    int number = pageIndex_ + 1, of = count;
    printer_.PrintedPageNumber(pageIndex_, number, of);
    pageLabel_->setText(QString::fromStdString(FormatPageNumber("Page %d of %d", number, of)));
    second_->setVisible(zoom_.TwoPages());
}

void TPreviewForm::ZoomChanged() {
    if (inLayout_) return;
    inLayout_ = true;
    RunLayout();
    RunLayout();
    inLayout_ = false;
}

void TPreviewForm::RunLayout() {
    const QSize visible = scroll_->viewport()->size();
    layout_ = zoom_.Layout(visible.width(), visible.height());
    area_->resize(layout_.AreaWidth, layout_.AreaHeight);
    first_->setGeometry(layout_.FirstX, layout_.FirstY, layout_.PageWidth, layout_.PageHeight);
    second_->setGeometry(layout_.SecondX, layout_.FirstY, layout_.PageWidth, layout_.PageHeight);
    fitPage_->setChecked(zoom_.ZoomIndex() == kZoomFitToPage);
    fitWidth_->setChecked(zoom_.ZoomIndex() == kZoomFitToWidth);
    zoomList_->setCurrentIndex(zoom_.ZoomIndex());
    zoomLabel_->setText(QString::fromStdString(TPreviewZoom::ZoomText(zoom_.Zoom())));
    UpdateNavigation();
    first_->update();
    second_->update();
}

void TPreviewForm::GoToPage() {
    TGoPageForm form(printer_.PageCount(), pageIndex_ + 1, this);
    if (form.exec() == QDialog::Accepted) SetPageIndex(form.PageNumber() - 1);
}

void TPreviewForm::PanelPressed(TPagePanel& panel, QMouseEvent* e) {
    if (HandTool()) {
        panning_ = true;
        panFrom_ = e->globalPosition().toPoint();
        return;
    }
    const double factor = e->button() == Qt::LeftButton    ? 1.5
                          : e->button() == Qt::RightButton ? 1 / 1.5
                                                           : 0;
    if (factor == 0) return;
    const QPointF at = e->position();
    const double fx = at.x() / std::max(1, panel.width());
    const double fy = at.y() / std::max(1, panel.height());
    zoom_.ScaleBy(factor);
    ZoomChanged();
    // The clicked point of the page, at the new size, to the centre.
    const int x = panel.x() + static_cast<int>(fx * panel.width());
    const int y = panel.y() + static_cast<int>(fy * panel.height());
    scroll_->horizontalScrollBar()->setValue(x - scroll_->viewport()->width() / 2);
    scroll_->verticalScrollBar()->setValue(y - scroll_->viewport()->height() / 2);
}

void TPreviewForm::PanelMoved(QMouseEvent* e) {
    if (!panning_) return;
    const QPoint now = e->globalPosition().toPoint();
    const QPoint d = now - panFrom_;
    panFrom_ = now;
    scroll_->horizontalScrollBar()->setValue(scroll_->horizontalScrollBar()->value() - d.x());
    scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->value() - d.y());
}

void TPreviewForm::PanelReleased() { panning_ = false; }

bool TPreviewForm::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        hintLabel_->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QDialog::event(e);
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == scroll_->viewport() && e->type() == QEvent::Resize) ZoomChanged();
    return QDialog::eventFilter(watched, e);
}

}  // namespace shell
