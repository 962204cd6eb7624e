// The Qt face of the platform ui interface, installed by the GUI programs.
#pragma once

#include <QStringList>

#include "platform/ui.h"

class QWidget;

namespace platform::ui {

class TQtUi final : public TUserInterface {
 public:
    // Boxes are parented to the active window, or to parent when one is given.
    // Also sees that Qt's own settings file, which Qt writes as its
    // choosers close and as the program ends, stays the user's
    // (GiveToFolderOwner).
    explicit TQtUi(QWidget* parent = nullptr);
    int QueryBox(const std::string& text, const std::string& caption, int buttons,
                 TBoxKind kind) override;
    void MessageBox(const std::string& text, const std::string& caption, TBoxKind kind) override;
    bool InputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override;
    bool OpenFileDialog(TFileDialog& dialog) override;
    bool SaveFileDialog(TFileDialog& dialog) override;
    bool SelectFolderDialog(TFileDialog& dialog) override;

 private:
    bool FileDialog(TFileDialog& dialog, bool save);
    bool RunFileDialog(TFileDialog& dialog, bool save);
    QWidget* Parent() const;
    QWidget* parent_;
};

// The name filters of a chooser for a filter of the settings files' form:
// "Source Code|*.c;*.h|All files|*.*" gives "Source Code (*.c *.h)" and
// "All files (*)". Patterns may be separated by ";" or ",".
QStringList QtNameFilters(const std::string& filter);

// Registers QCoreApplication::processEvents as the process's message pump
// (the one the loaded libraries call while they wait).
void RegisterQtMessagePump();

}  // namespace platform::ui
