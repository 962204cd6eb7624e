// The driver's warnings on their way to the user: the warning dialog (a
// text, "Show Warnings", "Continue" and "Stop") behind a small interface,
// and the callback that asks it unless the user turned warnings off in
// qel.ini [ICD-WARNINGS].
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace debugger {

struct TWarningReply {
    bool Continue = false;  // "Continue"; "Stop" and any other close are false
    bool ShowWarnings = true;
};

class IWarningDialog {
 public:
    virtual ~IWarningDialog() = default;
    // Shows the dialog modally with "Show Warnings" ticked.
    virtual TWarningReply Execute(const std::string& caption, const std::string& text) = 0;
};

// Makes the dialog for one warning; the IDE's window installs its own.
// Without one (or when it is emptied) the warning is a plain OK/Cancel box
// that keeps warnings on.
extern std::function<std::unique_ptr<IWarningDialog>()> MakeWarningDialog;

// 0 goes on, 1 stops the driver's operation.
uint8_t IcdWarningCallback(const std::string& text, const std::string& caption,
                           const std::string& iniFile);

}  // namespace debugger
