// The modal "Verification Results" window: program memory, data memory and
// configuration fuse mismatches of the driver's verification report on
// three tabs. A thin form over TVerificationReport.
#pragma once

#include <QDialog>
#include <string>

#include "common/verifydisplay_model.h"

class QLineEdit;
class QTabWidget;
class QTableWidget;

namespace icd {

class TVerificationDisplay final : public QDialog, public TVerificationView {
 public:
    explicit TVerificationDisplay(QWidget* parent = nullptr);

    // Fills the window from report and shows it modally; an empty report
    // shows nothing. True when the window was shown.
    bool ShowResults(const std::string& report) override;
    // The filling alone; false for an empty report, which leaves the window
    // as it was.
    bool Fill(const std::string& report);

    const TVerificationReport& Report() const { return report_; }

 private:
    QTableWidget* MakeMemoryList(QWidget* sheet, const char* name);
    void FillMemoryList(QTableWidget* list, const std::vector<TVerifyRow>& rows);
    void FillFuseList();

    TVerificationReport report_;
    QTabWidget* resulttabs_;
    QWidget* progSheet_;
    QWidget* dataSheet_;
    QWidget* fuseSheet_;
    QTableWidget* proglist_;
    QTableWidget* datalist_;
    QTableWidget* fuselist_;
    QLineEdit* actualfuses_;
    QLineEdit* expectedfuses_;
};

}  // namespace icd
