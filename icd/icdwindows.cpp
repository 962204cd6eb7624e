#include "icd/icdwindows.h"

#include "icd/archivesel.h"
#include "icd/burncode.h"
#include "icd/displaymessage.h"
#include "icd/firmwareselectionwnd.h"
#include "icd/icdselection.h"
#include "icd/progressview.h"
#include "icd/splitfwwnd.h"
#include "icd/warningdlg.h"
#include "icd/xmessagebox.h"
#include "widgets/verifydisplay.h"

namespace icd {

TIcdWindows::TIcdWindows(bool display, QWidget* mainWindow) {
    if (!display) return;
    burncode_ = std::make_unique<Tburncode>(mainWindow);
    displaymessage_ = std::make_unique<Tdisplaymessage>(mainWindow);
    warningdlg_ = std::make_unique<Twarningdlg>(mainWindow);
    splitfwwnd_ = std::make_unique<Tsplitfwwnd>(mainWindow);
    progressview_ = std::make_unique<Tprogressview>(mainWindow);
    verifydisplay_ = std::make_unique<TVerificationDisplay>(mainWindow);
    archivesel_ = std::make_unique<Tarchivesel>(mainWindow);
    firmwareselectionwnd_ = std::make_unique<Tfirmwareselectionwnd>(mainWindow);
    firmwareselectionwnd_->ArchiveSelection = archivesel_.get();
    icdselection_ = std::make_unique<Ticdselection>(mainWindow);
    SetWarningDialog(warningdlg_.get());
    SetNoticeWindow(displaymessage_.get());
}

TIcdWindows::~TIcdWindows() {
    if (warningdlg_) SetWarningDialog(nullptr);
    if (displaymessage_) SetNoticeWindow(nullptr);
}

TProgramViews TIcdWindows::Views() const {
    return {burncode_.get(), progressview_.get(), verifydisplay_.get(), firmwareselectionwnd_.get(),
            icdselection_.get()};
}

bool TIcdWindows::ShowSplitFirmwareNotice() {
    return splitfwwnd_ != nullptr && splitfwwnd_->ShowIfNeeded();
}

}  // namespace icd
