// The display configuration dialog "Configure" without its form: the main
// window's background picture and its "targets supported" message
// (visible, text, position). Opening takes the target state's values and
// remembers them; Apply and Ok write the fields back once the picture
// exists, and Cancel (or any other close) puts the remembered values back.
#pragma once

#include <cstdint>
#include <string>

namespace icd {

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
    // the picture is not a file.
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
