#include "compiler/qelcomp.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "common/pc_dirs.h"
#include "widgets/screenplace.h"

namespace shell {

namespace {

constexpr int kLeft = 13;
constexpr int kLineHeight = 28;
constexpr int kPanelHeight = 34;

QString Q(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), static_cast<int>(s.size()));
}

}  // namespace

Tfqelcomp::Tfqelcomp(TCompileStatusModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("fqelcomp");
    setWindowTitle("C Compiler");
    setMinimumSize(kMinWidth, kFormHeight);
    setMaximumSize(kMaxWidth, kFormHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    line1_ = MakeLine("line1");
    line2_ = MakeLine("line2");
    line3_ = MakeLine("line3");
    line7_ = MakeLine("line7");

    auto makeBarPanel = [this](const char* name, const char* caption, const char* barName,
                               QProgressBar*& bar) {
        auto* panel = new QFrame(this);
        panel->setObjectName(name);
        panel->setFrameShape(QFrame::Panel);
        auto* label = new QLabel(caption, panel);
        label->setGeometry(6, 6, 40, 22);
        bar = new QProgressBar(panel);
        bar->setObjectName(barName);
        bar->setRange(0, 100);
        return panel;
    };
    line4_ = makeBarPanel("line4", "ROM:", "Progress1", progress1_);
    line5_ = makeBarPanel("line5", "RAM:", "Progress2", progress2_);

    line4e_ = new QFrame(this);
    line4e_->setObjectName("line4e");
    line4e_->setAutoFillBackground(true);
    QPalette red = line4e_->palette();
    red.setColor(QPalette::Window, Qt::red);
    red.setColor(QPalette::WindowText, Qt::white);
    line4e_->setPalette(red);
    auto* errorLabel = new QLabel("ERROR", line4e_);
    errorLabel->setGeometry(6, 4, 60, 20);
    error1_ = new QLabel(line4e_);
    error1_->setObjectName("error1");
    error2_ = new QLabel(line4e_);
    error2_->setObjectName("error2");
    error2_->setWordWrap(true);
    error2_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    avi_ = new QProgressBar(this);
    avi_->setObjectName("avi");
    avi_->setTextVisible(false);

    tackin_ = new QToolButton(this);
    tackin_->setObjectName("tackin");
    tackin_->setText("Hide");
    tackin_->setToolTip("Click to hide window ASAP");
    connect(tackin_, &QToolButton::clicked, this, [this] { model_.TackinClick(); });

    speedButton1_ = new QToolButton(this);
    speedButton1_->setObjectName("SpeedButton1");
    speedButton1_->setText("?");
    speedButton1_->setToolTip("Open ZUV C Help File");
    connect(speedButton1_, &QToolButton::clicked, this, [this] { model_.SpeedButton1Click(); });

    // Timer1 runs on the process clock; the form only looks at it often.
    timer1_ = new QTimer(this);
    timer1_->setObjectName("Timer1");
    timer1_->setInterval(20);
    connect(timer1_, &QTimer::timeout, this, [this] { model_.PollTimer(); });
    timer1_->start();

    resize(kMinWidth, kFormHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        model_.State().left = area.x() + (area.width() - kMinWidth) / 2;
        model_.State().top = area.y() + (area.height() - kFormHeight) / 2;
    }
    model_.SetView(this);
    // The settings file in force when the place is read or saved: Options >
    // Specific to User may switch it while the program runs.
    if (!model_.HasSettingsFile())
        model_.SetSettingsFile([] { return std::filesystem::path(pc_dirs::IniFilePath()); });
    model_.FormCreate();
    resize(model_.State().width, kFormHeight);
    // A stored place off every screen would hide a window that may wait
    // for a key.
    widgets::PlaceFrame(*this, QPoint(model_.State().left, model_.State().top));
    StateChanged(false);
}

Tfqelcomp::~Tfqelcomp() {
    if (model_.View() == this) model_.SetView(nullptr);
}

QLabel* Tfqelcomp::MakeLine(const char* name) {
    // A plain box like the ROM and RAM panels: a sunken panel's light
    // edges vanish on the white ground and leave the box open.
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Plain);
    label->setIndent(4);
    return label;
}

void Tfqelcomp::Place() {
    const auto& s = model_.State();
    // Line 7 in view with nothing to say would be an empty box: it stays
    // out of sight and what sits below it moves up into its place.
    const bool line7Empty = s.line7.empty() && s.line7Top < kFormHeight;
    const int gap = line7Empty ? kTopRom - kTopLine7 : 0;
    const auto top = [&](int t) { return t > s.line7Top && t < kFormHeight ? t - gap : t; };
    line1_->setGeometry(kLeft, 48, s.lineWidth, kLineHeight);
    line2_->setGeometry(kLeft, 80, s.lineWidth, kLineHeight);
    line3_->setGeometry(kLeft, 112, s.lineWidth, kLineHeight);
    line7_->setGeometry(kLeft, s.line7Top, s.lineWidth, kLineHeight);
    line7_->setVisible(!line7Empty);
    line4_->setGeometry(kLeft, top(s.romTop), s.lineWidth, kPanelHeight);
    line5_->setGeometry(kLeft, top(s.ramTop), s.lineWidth, kPanelHeight);
    progress1_->setGeometry(50, 6, s.barWidth - 40, 22);
    progress2_->setGeometry(50, 6, s.barWidth - 40, 22);
    // The reason is shown whole: wrapped, in the file's row too when no
    // file is named, and the panel grows down to the window's edge for it.
    const bool fileNamed = !s.error1.empty();
    const int textTop = fileNamed ? 50 : 26, textWidth = s.lineWidth - 12;
    const int room = kFormHeight - top(s.errorTop) - textTop - 4;
    const int textHeight = std::max(22, std::min(error2_->heightForWidth(textWidth), room));
    line4e_->setGeometry(kLeft, top(s.errorTop), s.lineWidth,
                         std::max(80, textTop + textHeight + 4));
    error1_->setGeometry(6, 26, textWidth, 22);
    error1_->setVisible(fileNamed);
    error2_->setGeometry(6, textTop, textWidth, textHeight);
    avi_->setGeometry(kLeft, s.aviTop, s.lineWidth, 12);
    tackin_->setGeometry(s.buttonLeft, 0, 40, 22);
    speedButton1_->setGeometry(s.buttonLeft, 262, 40, 24);
}

void Tfqelcomp::StateChanged(bool onlyLine2) {
    const auto& s = model_.State();
    if (onlyLine2) {
        // Line counts come often: one label, repainted at once.
        line2_->setText(Q(s.line2));
        line2_->repaint();
        return;
    }
    setWindowTitle(Q(s.caption));
    line1_->setText(Q(s.line1));
    line2_->setText(Q(s.line2));
    line3_->setText(Q(s.line3));
    line7_->setText(Q(s.line7));
    error1_->setText(Q(s.error1));
    error2_->setText(Q(s.error2));
    error2_->setToolTip(Q(s.error2));  // a word longer than a row is cut there
    progress1_->setValue(std::min(s.romPercent, 100));
    progress2_->setValue(std::min(s.ramPercent, 100));
    if (s.animating)
        avi_->setRange(0, 0);
    else
        avi_->setRange(0, 1);
    Place();
}

void Tfqelcomp::ShowWindow() { show(); }

void Tfqelcomp::HideWindow() { hide(); }

TModalResult Tfqelcomp::ShowModal() {
    StateChanged(false);
    return exec() == QDialog::Accepted ? TModalResult::OK : TModalResult::Cancel;
}

void Tfqelcomp::EndModal(TModalResult result) {
    done(result == TModalResult::OK ? QDialog::Accepted : QDialog::Rejected);
}

void Tfqelcomp::ProcessMessages() { QCoreApplication::processEvents(); }

void Tfqelcomp::keyPressEvent(QKeyEvent* event) {
    // Every key goes to the model, Escape included: a key press only ends a
    // modal show with OK.
    event->accept();
    model_.FormKeyPress();
}

void Tfqelcomp::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    model_.FormResize(TCompileStatusModel::FormConstrainedResize(width()));
}

void Tfqelcomp::closeEvent(QCloseEvent* event) {
    // The engine lets messages through while it runs; in zuvc this is the
    // main window, and closing it then would end the program under the
    // engine's feet.
    if (CompileRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Tfqelcomp::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // Maximised, it keeps the place it is restored to.
    if ((windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) != 0)
        return;
    model_.State().left = x();
    model_.State().top = y();
}

}  // namespace shell
