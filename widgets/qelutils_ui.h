// The Qt faces of the small utilities: checking one button of a group, and
// the help viewer that opens help pages in the desktop's browser.
#pragma once

#include "common/qelhelp.h"

class QWidget;

namespace shell {

// Of group's child controls, the one at position index gets its check mark
// and every other button loses it.
void CheckGroupButton(QWidget* group, int index);

class TDesktopHelpViewer final : public qelhelp::THelpViewer {
 public:
    bool OpenUrl(const std::string& url) override;
};

}  // namespace shell
