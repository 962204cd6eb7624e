#include "platform/qtui/titlefit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QWidget>
#include <algorithm>

namespace platform::ui {

namespace {

// The title bar's icon, its three buttons and the gaps around them, in
// lines of the title's font.
constexpr int kButtonLines = 8;

QString ShownTitle(const QWidget& window) {
    QString title = window.windowTitle();
    title.remove(QStringLiteral("[*]"));
    // The window system puts the display name after every title once the
    // program has set one apart from its name.
    const QString display = QGuiApplication::applicationDisplayName();
    if (display != QCoreApplication::applicationName())
        title = title.isEmpty() ? display : title + QStringLiteral(" \u2014 ") + display;
    return title;
}

}  // namespace

int TitleBarWidth(const QWidget& window) {
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(ShownTitle(window)) + kButtonLines * metrics.height();
}

void FitTitle(QWidget& window) {
    const int need = TitleBarWidth(window);
    QLayout* layout = window.layout();
    // A window that sizes itself from its layout (a message box, a
    // question) takes the title's width as a row of no height in it.
    auto* strut =
        window.findChild<QWidget*>(QStringLiteral("titlewidth"), Qt::FindDirectChildrenOnly);
    if (strut == nullptr && layout != nullptr) {
        strut = new QWidget(&window);
        strut->setObjectName(QStringLiteral("titlewidth"));
        strut->setFixedHeight(0);
        auto* box = qobject_cast<QBoxLayout*>(layout);
        if (auto* grid = qobject_cast<QGridLayout*>(layout))
            grid->addWidget(strut, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
        else if (auto* form = qobject_cast<QFormLayout*>(layout))
            form->addRow(strut);
        else if (box != nullptr && (box->direction() == QBoxLayout::TopToBottom ||
                                    box->direction() == QBoxLayout::BottomToTop))
            box->addWidget(strut);
        else {
            delete strut;
            strut = nullptr;
        }
    }
    if (strut != nullptr) {
        const QMargins m = layout->contentsMargins();
        // A least width only: a fixed one would hold the whole window to it.
        strut->setMinimumWidth(std::max(0, need - m.left() - m.right()));
        return;
    }
    window.setMinimumWidth(std::max(window.minimumWidth(), need));
    if (window.width() < need) window.resize(need, window.height());
}

}  // namespace platform::ui
