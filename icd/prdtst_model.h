// "Production Test" without its form: checks a freshly built ICD on its
// test fixture by running the driver's eight production tests in turn and
// showing what they measured, and reads and writes the ICD's revision
// number (the low five bits of the revision byte; the three above say the
// model). Driver failures show as text in the results box, never as a
// message box.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace icd {

// The ICD model a revision byte names ("Unknown ICD type" for a class we
// never built).
std::string IcdModelName(uint8_t revision);

class TPrdTstModel {
 public:
    TPrdTstModel() = default;
    virtual ~TPrdTstModel() = default;
    TPrdTstModel(const TPrdTstModel&) = delete;
    TPrdTstModel& operator=(const TPrdTstModel&) = delete;

    // What the connection dialog's port names, which says how the ICD is
    // attached: a listed USB device's description ("ZUV Umbo40" for a port
    // stored as "Umbo40"), else the port as stored (Tconnectioninfo::Unit).
    std::function<std::string()> PortUnit;

    // Showing the window reads the revision.
    void FormShow() { GetClick(); }
    void GetClick();
    // Writes the spin edit's number, keeping the model bits the ICD has.
    void SetClick();
    void TestClick();

    int RevisionNumber() const { return revisionNumber_; }
    void SetRevisionNumber(int value);
    const std::string& ModelName() const { return modelName_; }
    const std::vector<std::string>& Results() const { return results_; }
    bool ControlsEnabled() const { return enabled_; }

 protected:
    virtual void ViewChanged() {}

 private:
    void ShowModel();
    void ShowText(const std::string& text);
    void RunTests(uint8_t revision);

    int revisionNumber_ = 0;
    std::string modelName_;
    std::vector<std::string> results_;
    bool enabled_ = true;
};

}  // namespace icd
