// Binds the widgets of a wizard form to the control states of its pages
// (wizcontrols.h), one binding per control kind. A user's change writes the
// field, runs the page's handler and then shows every bound field again, so
// whatever the handler changed is on screen; showing a field never runs a
// handler.
#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "ide/wizards/wizcontrols.h"
#include "ide/wizards/wizpins.h"
#include "ide/wizards/wizsections.h"

class QCheckBox;
class QDialog;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QListWidget;
class QSpinBox;
class QStackedWidget;
class QStyledItemDelegate;
class QObject;
class QTabBar;
class QTableView;
class QWidget;

namespace fnpnumericedit {
class TFnpNumericEdit;
}

namespace wizards {

// A control under the object name the binder and the tests find it by.
template <typename T>
T* Named(T* w, const char* name) {
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

class TWizardBinder final : public QObject {
 public:
    using THandler = std::function<void()>;

    explicit TWizardBinder(QObject* parent = nullptr);

    void Bind(QLabel* label, TLabel& field);
    void Bind(QGroupBox* box, TGroup& field);
    void Bind(QCheckBox* box, TCheckBox& field, THandler onClick = {});
    // The box gets one radio button per item, in columns filled top down.
    void Bind(QGroupBox* box, TRadioGroup& field, THandler onClick = {}, int columns = 1);
    void Bind(QComboBox* list, TComboBox& field, THandler onChange = {});
    // The handler runs when the field is left.
    void Bind(fnpnumericedit::TFnpNumericEdit* edit, TNumberEdit& field, THandler onExit = {});
    void Bind(QSpinBox* spin, TSpinEdit& field, THandler onChange = {});
    void Bind(QListWidget* list, TCheckList& field, THandler onClick = {});
    // The pin table in a grid: the pin, its direction (one of directions, as
    // a drop-down list) and its identifiers, edited in place.
    void Bind(QTableView* grid, TPinTable& table, const std::vector<std::string>& directions);
    // Anything else that shows model state; runs with every Show.
    void Add(std::function<void()> show);

    // Shows every bound field.
    void Show();
    // Runs handler as a user's change does: then every field is shown.
    void Run(const THandler& handler);
    // A wizard's OK as a handler: true when the project was written, or
    // when there is no run to write it.
    bool RunOk(const TWizardOk& ok);

    // Where a handler's failure goes (an error box in the forms).
    std::function<void(const std::exception&)> OnError;

 private:
    std::vector<std::function<void()>> shows_;
    bool showing_ = false;
};

// What both wizards' windows are made of: the pages over a tab set at their
// foot, and OK, Cancel, Help and the code-view button in a column beside.
struct TWizardFrame {
    QStackedWidget* notebook = nullptr;
    QTabBar* tabSet = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* help = nullptr;
    QPushButton* view = nullptr;
};

// Lays the frame out in dialog, one page per caption as page makes it;
// viewName names the code-view button. OK accepts, Cancel rejects and Help
// shows the wizards' help topic; the tab set and the code view are the
// caller's to connect.
TWizardFrame MakeWizardFrame(QDialog& dialog, const std::vector<std::string>& captions,
                             const std::function<QWidget*(const std::string&)>& page,
                             const char* viewName);

// The cell editors of a pin grid: the second column picks one of choices,
// the third is a line of identifiers; with enterMovesOn, Enter commits and
// moves on to the next cell as Tab does.
QStyledItemDelegate* MakePinCellDelegate(std::vector<std::string> choices, bool enterMovesOn,
                                         QObject* parent);

}  // namespace wizards
