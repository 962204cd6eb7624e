// The View Data Sheet dialog without its window: the project's device among
// the device names, the data sheet folder and its other PDFs, the settings
// in qel.ini [datasheets], and the opening of a document by the desktop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace editor {

// The device chosen when there is no project file.
inline constexpr uint16_t kDefaultDeviceId = 21829;

// [PROJECT] Processor of the project file ("0x" hexadecimal accepted):
// kDefaultDeviceId when the file does not exist, 0 when it lacks the key.
uint16_t ProjectDeviceId(const std::string& projectFile);

struct TDeviceChoice {
    std::vector<std::string> names;
    int index = -1;  // the (last) device with the MPLAB id; -1 when none has it
};
// The 12-bit, 14-bit, PIC18 and 24-bit devices of the device database, and
// the SX devices when asked, in file order.
TDeviceChoice ListDataSheetDevices(uint16_t mplabId, bool includeSx);

// folder with a folder separator at its end.
std::string WithSeparator(std::string folder);
// The names, without ".pdf", of the folder's PDF files (the extension in
// any case) that do not start with a digit (document numbers), in name
// order.
std::vector<std::string> OtherPdfNames(const std::string& folder);

// %NAME% replaced by the environment variable's value where one is set.
std::string ExpandEnvironmentStrings(const std::string& text);

class TfqelpdfModel {
 public:
    TfqelpdfModel(std::string iniFile, std::string baseDir);

    // Reads the device id and the settings and fills both lists.
    void Load(const std::string& projectFile, bool includeSx);

    std::vector<std::string> Targets;
    int TargetIndex = -1;
    std::vector<std::string> OtherPdfs;
    int OtherIndex = -1;

    const std::string& Path() const { return path_; }
    // A new data sheet folder: the other-PDF list is filled again.
    void SetPath(const std::string& path);
    // Gives the folder its separator, lists its PDFs and selects the first.
    void FillOtherPdfList();
    int RunMode() const { return runmode_; }
    const std::string& Directory() const { return directory_; }

    // Either View button, before the dialog closes: a folder other than
    // the one read is written to qel.ini with the run mode.
    void SaveDirectory();
    // After the first View: the device's data sheet, with Retry while it is
    // missing.
    void ViewDevice();
    // After the second View: the chosen other PDF, unchecked.
    void ViewOther();

    // Hands a document to the desktop by run mode: 0 "Error #" + a number
    // on failure (2 the file is missing, 31 nothing opened it); 1 "ERROR: "
    // and the reason, after expanding %NAME% in the file's name; other
    // modes open nothing. False when nothing was opened.
    bool OpenDocument(const std::string& file);
    // The desktop's opener; false when nothing opened the file.
    std::function<bool(const std::string& file)> OpenFile;

 private:
    std::string iniFile_;
    std::string baseDir_;
    std::string directory_;
    std::string path_;
    int runmode_ = 0;
};

}  // namespace editor
