#include "ide/debugger/uformedithint.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>

#include "ide/debugger/uformedithint_model.h"

namespace debugger {

namespace {

constexpr int kCloseMs = 7000;
TFormEditHint* instance = nullptr;

}  // namespace

TFormEditHint::TFormEditHint(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint), memo_(new QPlainTextEdit) {
    setObjectName(QStringLiteral("FormEditHint"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 1, 1);
    // The size is the placement's, not the memo's wish.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    memo_->setMinimumSize(0, 0);
    memo_->document()->setDocumentMargin(2);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    // The focus stays in the editor the user types in.
    memo_->setFocusPolicy(Qt::NoFocus);
    memo_->setFrameShape(QFrame::NoFrame);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->viewport()->setCursor(Qt::ArrowCursor);
    memo_->viewport()->installEventFilter(this);
    QPalette p = memo_->palette();
    p.setColor(QPalette::Base, QPalette().color(QPalette::ToolTipBase));
    p.setColor(QPalette::Text, QPalette().color(QPalette::ToolTipText));
    memo_->setPalette(p);
    // The flat frame on the right and bottom.
    setStyleSheet(
        QStringLiteral("#FormEditHint { border-right: 1px solid gray; border-bottom: "
                       "1px solid gray; }"));
    layout->addWidget(memo_);
    closeTimer_.setSingleShot(true);
    closeTimer_.setInterval(kCloseMs);
    connect(&closeTimer_, &QTimer::timeout, this, [this] { CloseTimerTimer(); });
    // A hint floats above every window while shown: it goes once the focus
    // leaves the window it was shown over (a box of qel's opens, another
    // program is chosen), which it would otherwise cover until the mouse
    // moves in the editor again.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (isVisible() && now != shownOver_) CloseTimerTimer();
    });
    instance = this;
}

TFormEditHint::~TFormEditHint() {
    if (instance == this) instance = nullptr;
}

TFormEditHint* TFormEditHint::Instance() { return instance; }

QString TFormEditHint::Text() const { return memo_->toPlainText(); }

void TFormEditHint::ShowAt(const QString& text, int x, int y) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
    QString shown = text;
    shown.replace(QLatin1Char('\t'), QStringLiteral("  "));
    memo_->setPlainText(shown);
    const QFontMetrics fm(font());
    const QRect extent = fm.boundingRect(shown + QStringLiteral("H"));
    const int lineHeight = fm.height();
    const THintPlace place =
        PlaceHint(area.width(), area.height(), x, y, extent.width(), lineHeight, [&](int width) {
            // The lines the memo shows at that width.
            const QStringList lines = shown.split(QLatin1Char('\n'));
            int count = 0;
            for (const QString& line : lines)
                count +=
                    std::max(1, (fm.horizontalAdvance(line) + width - 5) / std::max(1, width - 4));
            return count;
        });
    setGeometry(place.Left, place.Top, place.Width, place.Height);
    shownOver_ = QGuiApplication::focusWindow();
    show();
    raise();
    if (Timeout) closeTimer_.start();
}

void TFormEditHint::CloseTimerTimer() {
    closeTimer_.stop();
    hide();
}

void TFormEditHint::closeEvent(QCloseEvent* event) {
    event->ignore();
    CloseTimerTimer();
}

bool TFormEditHint::eventFilter(QObject* watched, QEvent* event) {
    // The memo ignores the mouse: no selection, no caret.
    switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return QFrame::eventFilter(watched, event);
    }
}

}  // namespace debugger
