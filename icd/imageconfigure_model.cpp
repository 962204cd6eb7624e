#include "icd/imageconfigure_model.h"

#include <filesystem>

#include "icd/targetstate.h"
#include "icd/xmessagebox.h"
#include "platform/filelimit.h"

namespace icd {

void TImageConfigureModel::FormShow() {
    const auto& ts = TargetState();
    ImageFile = savedImage_ = ts.ImageFile();
    MessageVisible = savedVisible_ = ts.MessageVisible();
    MessageText = savedText_ = ts.MessageText();
    MessageX = savedX_ = ts.MessageX();
    MessageY = savedY_ = ts.MessageY();
    ViewChanged();
}

bool TImageConfigureModel::ImageValid() const {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ImageFile, ec)) {
        IcdErrorBox(ImageFile + " is not a valid file", kApplicationTitle);
        return false;
    }
    try {
        platform::CheckFileSize(ImageFile, kMaxImageFileBytes, kImageFileKind);
    } catch (const platform::EFileRefused& e) {
        IcdErrorBox(e.what(), kApplicationTitle);
        return false;
    }
    return true;
}

void TImageConfigureModel::Write(const std::string& image, bool visible, const std::string& text,
                                 int32_t x, int32_t y) const {
    auto& ts = TargetState();
    ts.SetMessageVisible(visible);
    ts.SetImageFile(image);
    ts.SetMessagePosition(x, y);
    ts.SetMessageText(text);
}

bool TImageConfigureModel::ApplyClick() {
    if (!ImageValid()) return false;
    Write(ImageFile, MessageVisible, MessageText, MessageX, MessageY);
    return true;
}

bool TImageConfigureModel::OkClick() { return ApplyClick(); }

void TImageConfigureModel::CancelClick() {
    Write(savedImage_, savedVisible_, savedText_, savedX_, savedY_);
}

}  // namespace icd
