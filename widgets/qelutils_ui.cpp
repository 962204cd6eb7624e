#include "widgets/qelutils_ui.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

namespace shell {

void CheckGroupButton(QWidget* group, int index) {
    int position = 0;
    for (QObject* child : group->children()) {
        if (!child->isWidgetType()) continue;
        const bool check = position++ == index;
        auto* button = qobject_cast<QAbstractButton*>(child);
        if (button == nullptr) continue;
        // Radio buttons of one group uncheck each other only when one is
        // checked; unchecking all needs the exclusivity off for a moment.
        const bool exclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(check);
        button->setAutoExclusive(exclusive);
    }
}

bool TDesktopHelpViewer::OpenUrl(const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace shell
