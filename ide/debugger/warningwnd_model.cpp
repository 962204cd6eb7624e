/*
 * Passes a driver warning to the user and turns the reply into the driver's go-on or stop code.
 * IcdWarningCallback gets a dialog from the replaceable MakeWarningDialog factory and reads the
 * ini setting. If warnings are on, it shows the dialog and writes the "Show Warnings" choice back.
 * The built-in fallback is a warning query box with OK and Cancel.
 */
#include "ide/debugger/warningwnd_model.h"

#include <cctype>
#include <exception>

#include "platform/inifile.h"
#include "platform/ui.h"

namespace debugger {

namespace {

class TBoxWarning final : public IWarningDialog {
 public:
    TWarningReply Execute(const std::string& caption, const std::string& text) override {
        namespace ui = platform::ui;
        TWarningReply reply;
        // OK maps to Continue; ShowWarnings keeps its default of true, so this box never turns
        // warnings off.
        reply.Continue = ui::Ui().QueryBox(text, caption, ui::mbOK | ui::mbCancel,
                                           ui::TBoxKind::Warning) == ui::qrOK;
        return reply;
    }
};

}  // namespace

// The default factory; assigning another function changes the dialog used for every later warning.
std::function<std::unique_ptr<IWarningDialog>()> MakeWarningDialog = [] {
    return std::make_unique<TBoxWarning>();
};

uint8_t IcdWarningCallback(const std::string& text, const std::string& caption,
                           const std::string& iniFile) {
    // An emptied factory falls back to the box, but a factory that returns null still gives null,
    // which is handled below.
    std::unique_ptr<IWarningDialog> dialog =
        MakeWarningDialog ? MakeWarningDialog() : std::make_unique<TBoxWarning>();
    platform::TIniFile ini(iniFile);
    // A missing key reads as "on".
    std::string setting = ini.ReadString("ICD-WARNINGS", "warnings", "on");
    // Lowercased so that "On" or "ON" also count; any other value, including an empty one, skips
    // the warning.
    for (char& c : setting) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A skipped warning or a null dialog returns 0, so the driver goes on without asking the user.
    if (setting != "on" || dialog == nullptr) return 0;
    const TWarningReply reply = dialog->Execute(caption, text);
    try {
        ini.WriteString("ICD-WARNINGS", "warnings", reply.ShowWarnings ? "on" : "off");
    } catch (const std::exception& e) {
        // The driver waits for the answer the user gave; it still gets it.
        platform::ui::Ui().MessageBox(e.what(), "Error", platform::ui::TBoxKind::Error);
    }
    // Example: Stop with the box unticked writes "off" and returns 1, and later calls return 0
    // without showing anything.
    return reply.Continue ? 0 : 1;
}

}  // namespace debugger
