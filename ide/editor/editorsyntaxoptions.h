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
    TEditorFont EditorFont() const { return options_.Font; }
    // The six colour pairs ready for an editor, none resolved.
    void GetColorTable(TColorTable& pairs) const { pairs = ResolveColorTable(options_.Colors); }
    int TabSize() const { return options_.TabSize; }
    // The WordStar key map comes first.
    bool WordStar() const { return options_.WordStar; }

 private:
    TEditorOptions options_;
};

}  // namespace editor
