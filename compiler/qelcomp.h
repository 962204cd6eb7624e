// The compile status window ("C Compiler"): a thin form over the status
// model that the compile driver feeds. Created once by the program and
// hidden between compiles.
#pragma once

#include <QDialog>

#include "compiler/qelcomp_model.h"

class QFrame;
class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;

namespace shell {

class Tfqelcomp final : public QDialog, public TCompileStatusView {
 public:
    // Attaches itself to model and reads its place from the model's settings.
    explicit Tfqelcomp(TCompileStatusModel& model = CompileStatusWindow(),
                       QWidget* parent = nullptr);
    ~Tfqelcomp() override;

    void StateChanged(bool onlyLine2) override;
    void ShowWindow() override;
    void HideWindow() override;
    TModalResult ShowModal() override;
    void EndModal(TModalResult result) override;
    void ProcessMessages() override;

 protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

 private:
    QLabel* MakeLine(const char* name);
    void Place();

    TCompileStatusModel& model_;
    QLabel* line1_;
    QLabel* line2_;
    QLabel* line3_;
    QLabel* line7_;
    QFrame* line4_;
    QProgressBar* progress1_;
    QFrame* line5_;
    QProgressBar* progress2_;
    QFrame* line4e_;
    QLabel* error1_;
    QLabel* error2_;
    QProgressBar* avi_;
    QToolButton* tackin_;
    QToolButton* speedButton1_;
    QTimer* timer1_;
};

}  // namespace shell
