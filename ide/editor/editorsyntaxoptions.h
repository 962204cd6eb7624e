// The Editor Properties window, made once at start-up: the editors take
// their options and colours from it. Until its editing is built it holds the
// options the IDE starts from and reads nothing from qel.ini.
#pragma once

#include <QDialog>

#include "ide/editor/editoroptions.h"

namespace platform {
class TIniFile;
}

namespace editor {

class TFrmEditorProperties final : public QDialog {
 public:
    explicit TFrmEditorProperties(QWidget* parent = nullptr);

    void LoadSettings(const platform::TIniFile& ini);
    const TEditorOptions& Options() const { return options_; }
    void SetOptions(const TEditorOptions& options) { options_ = options; }
    TEditorFont EditorFont() const { return options_.Font; }
    // The six colour pairs ready for an editor, none resolved.
    void GetColorTable(TColorTable& pairs) const { pairs = ResolveColorTable(options_.Colors); }
    int TabSize() const { return options_.TabSize; }
    // The WordStar key map comes first.
    bool WordStar() const { return options_.WordStar; }
    // The resolved colour pair of one element.
    void GetElementColors(int element, TColorPair& pair) const;
    // The scheme's colours kept aside and put back (printing in colour for
    // white paper switches to the Default preset meanwhile).
    void BackupColors() { backup_ = options_.Colors; }
    void RestoreColors() { options_.Colors = backup_; }
    // Preset n (modulo 128) into the scheme.
    void LoadPreset(int n) { editor::LoadPreset(options_.Colors, n); }

 private:
    TEditorOptions options_;
    TColorTable backup_ = DefaultColorScheme();
};

}  // namespace editor
