// The display configuration dialog "Configure" without its form: the main
// window's background picture and its "targets supported" message
// (visible, text, position). Opening takes the target state's values and
// remembers them; Apply and Ok write the fields back once the picture
// exists, and Cancel (or any other close) puts the remembered values back.
#pragma once

#include <cstdint>
#include <string>

namespace icd {

// A picture of the window's size is a few megabytes at most, and an image
// reader may take its file whole: a larger file is no picture of ours.
constexpr uint64_t kMaxImageFileBytes = 16u << 20;
constexpr const char* kImageFileKind = "a background picture";

class TImageConfigureModel {
 public:
    virtual ~TImageConfigureModel() = default;

    // The fields.
    std::string ImageFile;
    bool MessageVisible = false;
    std::string MessageText;
    int32_t MessageX = 0;
    int32_t MessageY = 0;

    // Copies the target state's values into the fields and remembers them.
    void FormShow();
    // Writes the fields to the target state; false (and a message) when
    // the picture is not a file or is larger than kMaxImageFileBytes.
    bool ApplyClick();
    // True when the dialog may close with OK: the fields are then written.
    bool OkClick();
    // Puts the values remembered at opening back into the target state.
    void CancelClick();

 protected:
    // The form follows the fields.
    virtual void ViewChanged() {}

 private:
    bool ImageValid() const;
    void Write(const std::string& image, bool visible, const std::string& text, int32_t x,
               int32_t y) const;

    std::string savedImage_;
    bool savedVisible_ = false;
    std::string savedText_;
    int32_t savedX_ = 0;
    int32_t savedY_ = 0;
};

}  // namespace icd
