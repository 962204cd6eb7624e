// "ICD Advanced": the groups of buttons, the device combo, the mode and
// target-state radio buttons, the "Options" menu, the result box and the
// frame panel at the right, a thin form over TAdvancedCtrlModel. The frames
// and the "Write One Word" window are handed in by whoever has them; a
// button without its window is left out.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "icd/advancedctrl_model.h"

class QAbstractButton;
class QAction;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

namespace icd {

class Tconfigfuses;

class TAdvancedCtrl final : public QDialog, public TAdvancedCtrlModel {
 public:
    using TFrameFactory = std::function<QWidget*(QWidget* parent)>;

    explicit TAdvancedCtrl(TControlWndModel* mainWindow = nullptr, QWidget* parent = nullptr);
    ~TAdvancedCtrl() override;

    // The frame a button shows; its button appears once it has one.
    void SetFrameFactory(TFrameKind kind, TFrameFactory factory);
    // The "Write One Word" window; its button appears once there is one.
    void SetWriteOneWindow(QDialog* window);
    // Shows, replaces or removes the frame, widening or shrinking the
    // window by the panel's width.
    void ShowFrame(TFrameKind kind);
    QWidget* Frame() const { return frame_; }
    // The width the frame panel adds to the window.
    static constexpr int kPanelWidth = 300;

 protected:
    bool ChooseSaveFile(std::string& file) override;
    bool ChooseOpenFile(std::string& file) override;
    bool ChooseVerifyFile(std::string& file) override;
    void ShowFuses(const std::string& raw, const std::string& fuses) override;
    void ShowWriteOne() override;
    void HideWriteOne() override;
    void SetFrameEnabled(bool enabled) override;
    void ViewChanged() override;

    void setVisible(bool visible) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

 private:
    QAbstractButton* Button(const char* caption, const char* name, QWidget* group);
    QAbstractButton* FrameButton(TFrameKind kind) const;
    void UpdateFrameButtons();

    std::array<QWidget*, acControlCount> controls_{};
    std::array<QGroupBox*, agCount> groups_{};
    std::array<TFrameFactory, 4> factories_;
    QComboBox* devicecombo_ = nullptr;
    QPlainTextEdit* opResult_ = nullptr;
    QWidget* framepanel_ = nullptr;
    QWidget* frame_ = nullptr;
    bool sized_ = false;  // the first show has set the size
    QAction* warnCpu_ = nullptr;
    QAction* warnLowVoltage_ = nullptr;
    QAction* downloadComplete_ = nullptr;
    std::array<QAction*, kFirmwareItems> firmwareItems_{};
    Tconfigfuses* configfuses_ = nullptr;
    QDialog* writeOne_ = nullptr;
    // The open dialog keeps its title and folder between uses.
    QFileDialog* openDialog_ = nullptr;
    bool ChooseFrom(QFileDialog& dialog, std::string& file);
};

}  // namespace icd
