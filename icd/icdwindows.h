// icd's windows outside the main window, made once for the run when there
// is a display and installed where the logic reaches them: the warning
// dialog, the notice, the burn prompt, the progress and results windows,
// and the split-firmware notice. Without a display none is made: boxes go
// through the console ui, and a window that would wait for an answer counts
// as cancelled.
#pragma once

#include <memory>

#include "icd/controlwnd_model.h"

class QWidget;

namespace icd {

class Tburncode;
class Tdisplaymessage;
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

    // What the download road shows; all empty without a display.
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
};

}  // namespace icd
