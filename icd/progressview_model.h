// The "Download" progress window's behaviour: the driver's progress
// callback shows it on the first call, moves its bar and, once Cancel was
// pressed, hides it and tells the driver to stop. A form derives from it
// and draws; without a display the base alone runs and nothing is shown.
#pragma once

#include <cstdint>
#include <string>

namespace icd {

class TProgressView {
 public:
    virtual ~TProgressView() = default;

    // The driver's progress: false once Cancel was pressed.
    bool Progress(int32_t percent, bool canCancel, const std::string& text);
    // The Cancel button.
    void Cancel() { cancelled_ = true; }
    // After the download: no longer shown, and hidden.
    void Finish();
    bool Shown() const { return shown_; }
    bool Cancelled() const { return cancelled_; }
    // Whether the driver was told to stop since the window was last shown
    // (Cancel while it could be cancelled): a verify it cut short ends
    // without an error.
    bool Stopped() const { return stopped_; }
    // The window refuses to close while shown.
    bool CanClose() const { return !shown_; }

    bool CancelEnabled() const { return cancelEnabled_; }
    const std::string& Caption() const { return caption_; }
    // The percent label ("" until the first percent) and the bar.
    const std::string& PercentText() const { return percentText_; }
    int Position() const { return position_; }

 protected:
    // The form follows these; each is called after the state changed.
    virtual void ViewChanged() {}
    virtual void ShowView() {}
    virtual void HideView() {}
    // Lets the window paint and its Cancel button be pressed.
    virtual void ProcessMessages() {}

 private:
    bool shown_ = false;
    bool cancelled_ = false;
    bool stopped_ = false;
    bool cancelEnabled_ = true;
    std::string caption_ = "Download";
    std::string percentText_;
    int position_ = 0;
};

// The progress view the driver's callback reaches while a download runs.
void SetActiveProgressView(TProgressView* view);

// The progress window for one driver operation (a view-less one when view
// is missing): the driver's callback reaches it while this lives, and it is
// closed afterwards.
class TActiveProgress {
 public:
    explicit TActiveProgress(TProgressView* view);
    ~TActiveProgress();
    TActiveProgress(const TActiveProgress&) = delete;
    TActiveProgress& operator=(const TActiveProgress&) = delete;
    bool Stopped() const { return view_->Stopped(); }

 private:
    TProgressView headless_;
    TProgressView* view_;
};
// TZuvProgressCallback: 1 goes on, 0 stops the driver with its cancel text.
uint8_t ShowDownloadProgress(int32_t percent, uint8_t canCancel, const uint8_t* text);

}  // namespace icd
