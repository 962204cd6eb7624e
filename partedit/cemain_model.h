// The device list window's rules without a window: which records the list
// holds in each mode, the ICD style names the device editors offer, and the
// commands Edit, Delete and Copy. The record editors and the selection tool
// are reached through TRecordEditors, which the window (cemain.h) gives
// its forms and a test its fakes.
#pragma once

#include <string>
#include <vector>

namespace partedit {

enum TListMode { lmParts, lmIcdStyles, lmMemory };

class TRecordEditors {
 public:
    virtual ~TRecordEditors() = default;
    // Each shows the record named name; resultName is its name afterwards.
    virtual void EditDevice(const std::string& name, std::string& resultName) = 0;
    virtual void EditDspDevice(const std::string& name, std::string& resultName) = 0;
    // name with its "@"; resultName without it.
    virtual void EditIcdRecord(const std::string& name, std::string& resultName) = 0;
    virtual void EditMemoryDevice(const std::string& name, std::string& resultName) = 0;
    // The ICD style names changed (a style was added or renamed).
    virtual void IcdStyleNamesChanged(const std::vector<std::string>& names) = 0;
};

class TReviewDevModel {
 public:
    static constexpr const char* kCaption = "Device Table Editor";
    static constexpr const char* kAlreadyDefined = "That device is already defined.";

    // firstParam: the program's first parameter, "" without one.
    TReviewDevModel(TRecordEditors& editors, std::string firstParam);

    // The database in the utils folder, the list, the ICD style names and
    // the first entry selected. A database that cannot be used is said,
    // naming the file and why, and the lists stay empty.
    void FormCreate();
    // Fills the list for the mode; the first time "+ICD" selects ICD Styles.
    // A record whose second block is missing is said to be damaged.
    void LoadIt();
    void SetMode(TListMode mode);
    TListMode Mode() const { return mode_; }

    const std::vector<std::string>& Entries() const { return entries_; }
    int Selected() const { return selected_; }
    void Select(int index);

    // Entry k names ICD style k, "none" for 0; empty entries at the end are
    // dropped.
    const std::vector<std::string>& IcdStyleNames() const { return icdNames_; }
    std::string IcdStyleNamesText() const;

    void Edit();
    void Delete();
    void Copy();
    // Opens a device of the families 0-6 in its editor: the 24-bit form or
    // Edit Device.
    void EditPart(const std::string& name, std::string& resultName);

 private:
    void BuildIcdStyleNames();
    void CopyDevice(const std::string& source, std::string newName);
    void CopyIcdStyle(const std::string& source, std::string newName);
    void AddEntry(std::string name);
    // Opens the right form for a device of the parts or memory list.
    void OpenDevice(const std::string& name, std::string& resultName);

    TRecordEditors& editors_;
    std::string firstParam_;
    bool icdParamApplied_ = false;
    TListMode mode_ = lmParts;
    std::vector<std::string> entries_;
    int selected_ = -1;
    std::vector<std::string> icdNames_{"none"};
};

// Whether a device opens the 24-bit form: its name holds "DSP", or it is
// of the 24-bit family.
bool OpensDspForm(const std::string& name, int family);

}  // namespace partedit
