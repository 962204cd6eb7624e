// "ICD Serial Tests" without its form: a troubleshooter for an ICD on a
// serial port. It borrows the port from the serial driver build while the
// window is up and works the line through the driver's low-level commands:
// opening and closing the port, pulsing the ICD's reset and switching the
// ICD through its baud rates, listing every failure. The form derives from
// it and supplies the pauses, the save dialog and the colour.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace icd {

// The code the ICD's baud rate command takes for rate; 255 for a rate it
// does not know.
uint8_t BaudCode(int32_t rate);

class TCommDiagModel {
 public:
    TCommDiagModel() = default;
    virtual ~TCommDiagModel() = default;
    TCommDiagModel(const TCommDiagModel&) = delete;
    TCommDiagModel& operator=(const TCommDiagModel&) = delete;

    // Showing takes the port over from the driver; hiding gives it back.
    void FormShow();
    void FormHide();
    void PortClick();
    void ResetClick();
    void BaudRateClick();
    // Asks for a file and writes the results into it.
    void SaveResultsClick();

    int PortNumber() const { return port_; }
    void SetPortNumber(int value);
    const std::vector<std::string>& Results() const { return results_; }
    bool Busy() const { return busy_; }
    // A finished test flashes its results red for a moment.
    bool Flashing() const { return flashing_; }
    bool CanClose() const { return !busy_; }

 protected:
    virtual void ViewChanged() {}
    // Waits ms while the window stays served.
    virtual void Pause(int /*ms*/) {}
    // Lets the window show what changed.
    virtual void ProcessMessages() {}
    // The file the results go to; false when the user cancelled.
    virtual bool ChooseSaveFile(std::filesystem::path& /*file*/) { return false; }

 private:
    void Start();
    void Finish(const std::string& text);
    void AddLine(const std::string& line);
    // One low-level sub-command; a failure adds prefix and its text as a
    // line. The reply goes to reply when given.
    bool Command(int32_t command, const std::string& params, const std::string& prefix = {},
                 std::string* reply = nullptr);
    std::string PortParams(int32_t baud) const;
    // Opens the port at the line's own speed.
    bool Open();
    // One exchange of the baud rate command for rate at the line's speed;
    // false when it went wrong (its lines added). reached: the ICD got it.
    bool BaudExchange(int32_t rate, bool& reached);
    void TestBaud(int32_t rate);

    static constexpr int32_t kLineBaud = 19200;

    int port_ = 1;
    std::vector<std::string> results_;
    bool busy_ = false;
    bool flashing_ = false;
};

}  // namespace icd
