// "ICD Control Program", icd's main window: the picture with its "targets
// supported" message, the operation buttons, the recent files and the
// status bar, a thin form over TControlWndModel. The windows it opens (the
// advanced window, the display configuration) are made by the program and
// handed in.
#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <array>

#include "icd/controlwnd_model.h"

class QDialog;
class QLabel;
class QMenu;
class QPushButton;

namespace icd {

class Timageconfigure;

class Tcontrolwnd final : public QMainWindow, public TControlWndModel {
 public:
    explicit Tcontrolwnd(QWidget* parent = nullptr);
    ~Tcontrolwnd() override;

    void SetAdvancedWindow(QDialog* window) { advanced_ = window; }
    void SetImageConfigure(Timageconfigure* dialog) { imageConfigure_ = dialog; }
    // Restores the window and brings it to the front (another copy of the
    // program asked for it).
    void BringToFront();
    // The display configuration dialog of the picture's menu and double-click.
    void ConfigureDisplay();
    // The production test window, modal (the hidden Shift+Alt+Backspace).
    void ShowProductionTest();
    // The recent files' menu while it is open (tests choose from it).
    QMenu* RecentMenu() const { return recentMenu_; }

 protected:
    bool ChooseDownloadFile(std::string& file) override;
    void ShowAdvanced() override;
    void CloseWindow() override;
    void MoveWindow(int32_t left, int32_t top) override;
    void WindowPosition(int32_t& left, int32_t& top) const override;
    void ShowDisplay() override;

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

 private:
    QPushButton* Button(const char* caption, const char* name, TControl control);
    void Refresh();
    // The targets-supported message on the picture, sized to its text.
    void PlaceMessage();
    void FitPanes();
    void ShowRecentFiles();
    // The key actions do nothing while the shortcuts are off.
    void AddKey(const QKeySequence& key, void (TControlWndModel::*handler)());

    std::array<QWidget*, ctControlCount> controls_{};
    std::array<QLabel*, spPanelCount> panels_{};
    QPushButton* runprogram_ = nullptr;
    QWidget* recentButton_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* fwlabel_ = nullptr;
    QLabel* result_ = nullptr;  // the message pane
    QMenu* recentMenu_ = nullptr;
    QDialog* advanced_ = nullptr;
    Timageconfigure* imageConfigure_ = nullptr;
};

}  // namespace icd
