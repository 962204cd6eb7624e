#include "ide/shell/formsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>
#include <climits>

#include "platform/inifile.h"
#include "platform/registrystore.h"
#include "widgets/screenplace.h"

namespace shell {

namespace {
platform::TRegistryStore* injectedStore = nullptr;
}

void SetFormSettingsStore(platform::TRegistryStore* store) { injectedStore = store; }

platform::TRegistryStore& FormSettingsStore() {
    if (injectedStore != nullptr) return *injectedStore;
    static platform::TRegistryStore own;
    return own;
}

std::string TFormSettings::Key() const {
    if (!KeyName.empty()) return KeyName;
    return std::string("Software\\") + kApplicationTitle + "\\" +
           owner_.window()->objectName().toStdString();
}

void TFormSettings::Load() {
    const std::string key = Key();
    if (SavePosition) LoadPosition(key + "\\Position");
    if (LoadValues) LoadControlValues(key + "\\Values");
}

void TFormSettings::LoadPosition(const std::string& key) {
    const platform::TRegistryStore& reg = FormSettingsStore();
    if (!reg.KeyExists(key)) return;
    QWidget& form = *owner_.window();
    const QRect g = form.geometry();
    // A size no window can have keeps the form's own; the frame is brought
    // onto a screen, and a size larger than it cut to it.
    const long left = reg.ReadInteger(key, "Left", g.left(), INT_MIN, INT_MAX);
    const long top = reg.ReadInteger(key, "Top", g.top(), INT_MIN, INT_MAX);
    const long width = reg.ReadInteger(key, "Width", g.width(), 1, QWIDGETSIZE_MAX);
    const long height = reg.ReadInteger(key, "Height", g.height(), 1, QWIDGETSIZE_MAX);
    form.resize(static_cast<int>(width), static_cast<int>(height));
    widgets::PlaceFrame(form, QPoint(static_cast<int>(left), static_cast<int>(top)));
    // A dialog shown minimised would be out of reach, and a modal one would
    // hold the IDE with it: "MINIMIZED" shows it in its normal state.
    const std::string state = reg.ReadString(key, "WindowState", "Normal");
    form.setWindowState(platform::SameText(state, "MAXIMIZED") ? Qt::WindowMaximized
                                                               : Qt::WindowNoState);
}

void TFormSettings::LoadControlValues(const std::string& key) {
    const platform::TRegistryStore& reg = FormSettingsStore();
    if (!reg.KeyExists(key)) return;
    QWidget* root = RootControl != nullptr ? RootControl : &owner_;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const std::string name = w->objectName().toStdString();
        if (name.empty() || !reg.ValueExists(key, name)) continue;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(QString::fromStdString(reg.ReadString(key, name, e->text().toStdString())));
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            m->setPlainText(
                QString::fromStdString(reg.ReadString(key, name, m->toPlainText().toStdString())));
        } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
            t->setPlainText(
                QString::fromStdString(reg.ReadString(key, name, t->toPlainText().toStdString())));
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            c->setChecked(reg.ReadBool(key, name, c->isChecked()));
        } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
            r->setChecked(reg.ReadBool(key, name, r->isChecked()));
        } else if (auto* l = qobject_cast<QListWidget*>(w)) {
            // A row or item the control has, or none (-1).
            l->setCurrentRow(
                static_cast<int>(reg.ReadInteger(key, name, l->currentRow(), -1, l->count() - 1)));
        } else if (auto* b = qobject_cast<QComboBox*>(w)) {
            b->setCurrentIndex(static_cast<int>(
                reg.ReadInteger(key, name, b->currentIndex(), -1, b->count() - 1)));
        }
    }
}

}  // namespace shell
