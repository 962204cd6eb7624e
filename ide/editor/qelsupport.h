// The Technical Support Information form: hints for writing to support and
// two buttons that hand a prepared mail to the user's mail program.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;

namespace editor {

class Tfqelsupport final : public QDialog {
 public:
    explicit Tfqelsupport(QWidget* parent = nullptr);

    // Opens a mailto: URL with the user's mail program; tests put their own
    // in its place.
    std::function<bool(const std::string& url)> OpenUrl;

 protected:
    void showEvent(QShowEvent* event) override;

 private:
    void Send(bool statusReport);

    QCheckBox* tracking_;
};

// Shows the form modally; it is gone when this returns.
void ShowSupportRequest(QWidget* parent = nullptr);

}  // namespace editor
