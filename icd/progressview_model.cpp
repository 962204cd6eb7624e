#include "icd/progressview_model.h"

namespace icd {

bool TProgressView::Progress(int32_t percent, bool canCancel, const std::string& text) {
    cancelEnabled_ = canCancel;
    caption_ = text;
    if (!shown_) {
        shown_ = true;
        cancelled_ = false;
        stopped_ = false;
        percentText_.clear();
        position_ = 0;
        ViewChanged();
        ShowView();
        ProcessMessages();
    } else if (cancelled_) {
        shown_ = false;
        HideView();
    }
    // The bar takes the low byte, as the old control did.
    position_ = static_cast<int>(static_cast<uint32_t>(percent) % 256);
    percentText_ = std::to_string(position_) + "%";
    ViewChanged();
    if (cancelled_ && canCancel) stopped_ = true;
    return !cancelled_;
}

void TProgressView::Finish() {
    shown_ = false;
    HideView();
}

namespace {
TProgressView* activeView = nullptr;
}

void SetActiveProgressView(TProgressView* view) { activeView = view; }

TActiveProgress::TActiveProgress(TProgressView* view) : view_(view ? view : &headless_) {
    SetActiveProgressView(view_);
}

TActiveProgress::~TActiveProgress() {
    SetActiveProgressView(nullptr);
    view_->Finish();
}

uint8_t ShowDownloadProgress(int32_t percent, uint8_t canCancel, const uint8_t* text) {
    if (activeView == nullptr) return 1;
    try {
        const std::string caption =
            text != nullptr ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : "";
        return activeView->Progress(percent, canCancel != 0, caption) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace icd
