// A form's place and control values restored from the registry: the key is
// KeyName, or "Software\" + the application title + "\" + the form's name.
// The subkey "Position" holds the placement, "Values" the controls' values
// under their names. The IDE only reads them; what is there is applied.
#pragma once

#include <string>

class QWidget;

namespace platform {
class TRegistryStore;
}

namespace shell {

// The title the registry keys of the forms are made from.
constexpr const char* kApplicationTitle = "Zuv C";

// The store the forms read (not owned); nullptr gives the user's own.
void SetFormSettingsStore(platform::TRegistryStore* store);
platform::TRegistryStore& FormSettingsStore();

class TFormSettings {
 public:
    explicit TFormSettings(QWidget& owner) : owner_(owner) {}

    bool SavePosition = true;
    bool SaveValues = false;
    bool LoadValues = false;
    std::string KeyName;
    QWidget* RootControl = nullptr;  // the owner when none

    std::string Key() const;
    // Applies what the registry holds for the form.
    void Load();

 private:
    void LoadPosition(const std::string& key);
    void LoadControlValues(const std::string& key);

    QWidget& owner_;
};

}  // namespace shell
