// "Configuration Fuses": the configuration words read from the chip and the
// names of the fuse settings they select, shown modally.
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;

namespace icd {

class Tconfigfuses final : public QDialog {
 public:
    explicit Tconfigfuses(QWidget* parent = nullptr);

    // Fills both boxes and shows the window modally.
    void ShowFuses(const std::string& raw, const std::string& fuses);
    // The filling alone.
    void Fill(const std::string& raw, const std::string& fuses);

 private:
    QPlainTextEdit* memo1_;
    QPlainTextEdit* memo2_;
};

}  // namespace icd
