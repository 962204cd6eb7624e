// icd's windows outside the main window, made once for the run when there
// is a display and installed where the logic reaches them: the warning
// dialog, the notice, the burn prompt, the progress and results windows,
// the split-firmware notice, and the firmware update's windows (the
// program adds the firmware window to the target state's listeners).
// Without a display none is made: boxes go through the console ui, and a
// window that would wait for an answer counts as cancelled.
#pragma once

#include <memory>

#include "icd/controlwnd_model.h"

class QWidget;

namespace icd {

class Tarchivesel;
class Tburncode;
class Tdisplaymessage;
class Tfirmwareselectionwnd;
class Ticdselection;
class Tprogressview;
class Tsplitfwwnd;
class TVerificationDisplay;
class Twarningdlg;

class TIcdWindows {
 public:
    // With display false nothing is made or installed.
    explicit TIcdWindows(bool display, QWidget* mainWindow = nullptr);
    ~TIcdWindows();
    TIcdWindows(const TIcdWindows&) = delete;
    TIcdWindows& operator=(const TIcdWindows&) = delete;

    // What the download and firmware roads show; all empty without a
    // display.
    TProgramViews Views() const;
    // The split-firmware notice when it is due; false when it was not shown.
    bool ShowSplitFirmwareNotice();

 private:
    std::unique_ptr<Tburncode> burncode_;
    std::unique_ptr<Tdisplaymessage> displaymessage_;
    std::unique_ptr<Twarningdlg> warningdlg_;
    std::unique_ptr<Tsplitfwwnd> splitfwwnd_;
    std::unique_ptr<Tprogressview> progressview_;
    std::unique_ptr<TVerificationDisplay> verifydisplay_;
    std::unique_ptr<Tarchivesel> archivesel_;
    std::unique_ptr<Tfirmwareselectionwnd> firmwareselectionwnd_;
    std::unique_ptr<Ticdselection> icdselection_;
};

}  // namespace icd
