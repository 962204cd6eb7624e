#include "platform/qtui/qtui.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/fileowner.h"
#include "platform/pump/qelpump.h"
#include "platform/qtui/titlefit.h"

namespace platform::ui {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QMessageBox::Icon IconOf(TBoxKind kind) {
    switch (kind) {
        case TBoxKind::Information:
            return QMessageBox::Information;
        case TBoxKind::Warning:
            return QMessageBox::Warning;
        case TBoxKind::Error:
            return QMessageBox::Critical;
        case TBoxKind::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

void ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace

QWidget* TQtUi::Parent() const {
    return parent_ != nullptr ? parent_ : QApplication::activeWindow();
}

int TQtUi::QueryBox(const std::string& text, const std::string& caption, int buttons,
                    TBoxKind kind) {
    QMessageBox::StandardButtons set;
    switch (ButtonSetFor(buttons)) {
        case TButtonSet::OK:
            set = QMessageBox::Ok;
            break;
        case TButtonSet::OKCancel:
            set = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case TButtonSet::YesNoCancel:
            set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        case TButtonSet::YesNo:
            set = QMessageBox::Yes | QMessageBox::No;
            break;
        case TButtonSet::RetryCancel:
            set = QMessageBox::Retry | QMessageBox::Cancel;
            break;
    }
    QMessageBox box(IconOf(kind), Q(caption), Q(text), set, Parent());
    FitTitle(box);
    switch (box.exec()) {
        case QMessageBox::Ok:
        case QMessageBox::Retry:
            return qrOK;
        case QMessageBox::Cancel:
            return qrCancel;
        case QMessageBox::No:
            return qrNo;
        case QMessageBox::Yes:
            return qrYes;
        default:
            return qrOther;
    }
}

void TQtUi::MessageBox(const std::string& text, const std::string& caption, TBoxKind kind) {
    QMessageBox box(IconOf(kind), Q(caption), Q(text), QMessageBox::Ok, Parent());
    FitTitle(box);
    box.exec();
}

bool TQtUi::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    QInputDialog dialog(Parent());
    dialog.setObjectName(QStringLiteral("inputquery"));
    dialog.setWindowTitle(Q(caption));
    dialog.setLabelText(Q(prompt));
    dialog.setTextValue(Q(value));
    // The question makes its layout when first measured; the title's width
    // goes into it.
    static_cast<void>(dialog.sizeHint());
    FitTitle(dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.textValue().toStdString();
    return true;
}

QStringList QtNameFilters(const std::string& filter) {
    QStringList out;
    const QStringList fields = Q(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QStringList patterns;
        for (QString p :
             fields[i + 1].split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // "*.*" means every file, also one without an extension.
            patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        out << fields[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
    }
    return out;
}

namespace {

// Qt's own settings file: the file choosers keep their last folder and
// history there as they close, the colour chooser its colours as the program
// ends, each written anew. Under sudo -E in the user's ~/.config it goes to
// him, as the files our tools make there do. Named as a plain path, for the
// end of the program, when Qt is gone.
std::string& QtSettingsFile() {
    static std::string file;
    return file;
}

// The folders Qt makes on the way to it (~/.config itself in a new home),
// taken before it writes.
std::vector<std::filesystem::path>& QtSettingsFolders() {
    static std::vector<std::filesystem::path> folders;
    return folders;
}

void GiveQtSettingsToUser() {
    if (QtSettingsFile().empty()) return;
    for (const auto& folder : QtSettingsFolders()) GiveToFolderOwner(folder);
    GiveToFolderOwner(QtSettingsFile());
}

}  // namespace

TQtUi::TQtUi(QWidget* parent) : parent_(parent) {
    QtSettingsFile() = (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QStringLiteral("/QtProject.conf"))
                           .toStdString();
    // Kept from an earlier window too: Qt may make them only at the end.
    for (auto& folder : MissingFolders(std::filesystem::path(QtSettingsFile()).parent_path()))
        if (std::find(QtSettingsFolders().begin(), QtSettingsFolders().end(), folder) ==
            QtSettingsFolders().end())
            QtSettingsFolders().push_back(std::move(folder));
    static std::once_flag atEnd;
    std::call_once(atEnd, [] { std::atexit(GiveQtSettingsToUser); });
}

bool TQtUi::FileDialog(TFileDialog& d, bool save) {
    const bool accepted = RunFileDialog(d, save);
    GiveQtSettingsToUser();
    return accepted;
}

bool TQtUi::RunFileDialog(TFileDialog& d, bool save) {
    QFileDialog box(Parent(), Q(d.Title), Q(d.InitialDir));
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QtNameFilters(d.Filter);
    if (!filters.isEmpty()) {
        box.setNameFilters(filters);
        if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size())
            box.selectNameFilter(filters[d.FilterIndex - 1]);
    }
    if (!d.FileName.empty()) box.selectFile(Q(d.FileName));
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
    d.FileName = box.selectedFiles().front().toStdString();
    const qsizetype chosen = filters.indexOf(box.selectedNameFilter());
    if (chosen >= 0) d.FilterIndex = static_cast<int>(chosen) + 1;
    return true;
}

bool TQtUi::OpenFileDialog(TFileDialog& dialog) { return FileDialog(dialog, false); }
bool TQtUi::SaveFileDialog(TFileDialog& dialog) { return FileDialog(dialog, true); }

bool TQtUi::SelectFolderDialog(TFileDialog& d) {
    const QString folder = QFileDialog::getExistingDirectory(Parent(), Q(d.Title), Q(d.InitialDir));
    GiveQtSettingsToUser();
    if (folder.isEmpty()) return false;
    d.FileName = folder.toStdString();
    return true;
}

void RegisterQtMessagePump() { qel_pump_register(&ProcessEvents); }

}  // namespace platform::ui
