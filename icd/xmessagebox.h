// How icd talks to the user outside its main window: the icd message box,
// which with "+L" writes error messages to error.txt instead of showing
// them; the driver's warning callback and its dialog; the modeless notice.
// The windows are installed by the program; without them (no display) a
// warning counts as "Stop" and a notice goes to standard error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace icd {

// Buttons of the icd message box (not the order of platform::ui's flags).
constexpr uint8_t imbOK = 1;
constexpr uint8_t imbCancel = 2;
constexpr uint8_t imbYes = 4;
constexpr uint8_t imbNo = 8;
constexpr uint8_t imbYesNo = imbYes | imbNo;

// Answers.
constexpr int imrOK = 0;
constexpr int imrCancel = 1;
constexpr int imrNo = 2;
constexpr int imrYes = 3;
constexpr int imrOther = 4;

// The application's title, the caption of its plain message boxes.
inline constexpr const char* kApplicationTitle = "ICD Interface Program";

// "+L": error messages go to the error file.
void SetErrorsToFile(bool on);
bool ErrorsToFile();

// Shows text through the platform ui, or, with "+L", writes an OK box
// captioned exactly "ICD Error" as one line of the error file and answers
// OK without a window.
int IcdMessageBox(const std::string& text, const std::string& caption, uint8_t buttons);

// An error told under a caption of its own ("ICD", "Connection") that the
// user must see as one: the error icon and OK. Only boxes captioned "ICD
// Error" go to the error file; this one never does.
void IcdErrorBox(const std::string& text, const std::string& caption);

// A plain message box: text with the application's title and an OK
// button; never written to the error file.
void PlainMessage(const std::string& text);

// A notice that asks nothing and stops nothing: on standard error, and a
// line of the error file when one is open.
void NoticeLine(const std::string& text);

// Creates (or empties) error.txt in the icd folder, or in the per-user
// state folder when the icd folder cannot take it, and keeps it open for
// the rest of the run; a file already open stays as it is. Every line is
// flushed as it is written. Never fails: a file that cannot be made at all
// leaves the messages on standard error.
void OpenErrorFile();
// The file the lines go to; empty while none is open.
std::filesystem::path ErrorFilePath();
// Closes the file (the end of a run; tests).
void CloseErrorFile();

// The warning dialog: shows text with the caption and the "Show Warnings"
// box set from showWarnings; true when "Continue" was pressed. The box's
// state comes back in showWarnings.
class TWarningDialog {
 public:
    virtual ~TWarningDialog() = default;
    virtual bool Execute(const std::string& text, const std::string& caption,
                         bool& showWarnings) = 0;
};
void SetWarningDialog(TWarningDialog* dialog);

// The driver's warning: false (go on) at once while warnings are off;
// otherwise the dialog decides, and true stops the operation. Without a
// dialog the warning cannot be answered and stops the operation.
bool ShowDriverWarning(const std::string& text, const std::string& caption);
// The same for the driver (short-string texts); 1 stops.
uint8_t DriverWarningCallback(const uint8_t* text, const uint8_t* caption);
// Unchecking "Show Warnings" asks first; true when the user agreed.
bool ConfirmDisableWarnings();

// The modeless notice window.
class TNoticeWindow {
 public:
    virtual ~TNoticeWindow() = default;
    virtual void ShowNotice(const std::string& caption, const std::string& text) = 0;
    virtual void HideNotice() = 0;
};
void SetNoticeWindow(TNoticeWindow* window);
void ShowDisplayMessage(const std::string& caption, const std::string& text);
void HideDisplayMessage();

}  // namespace icd
