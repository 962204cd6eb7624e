// The modeless notice ("Connecting to ICD", "The program should now be
// running"): one caption and one line, shown while the program works.
#pragma once

#include <QDialog>

#include "icd/xmessagebox.h"

class QLabel;

namespace icd {

class Tdisplaymessage final : public QDialog, public TNoticeWindow {
 public:
    explicit Tdisplaymessage(QWidget* parent = nullptr);

    // Shows the notice and lets it paint at once.
    void ShowNotice(const std::string& caption, const std::string& text) override;
    void HideNotice() override;

 private:
    // Centred on the parent when it is shown, else on the screen.
    void Centre();

    QLabel* label_;
};

}  // namespace icd
