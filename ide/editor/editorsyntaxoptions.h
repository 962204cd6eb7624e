// The Editor Properties window, made once at start-up: the editors take
// their options and colours from it, the print code borrows its colour
// scheme. Three pages ("&General", "&Display", "&Color") edit the options
// that editorsyntaxoptions_model.h keeps in qel.ini; the colour page shows a
// sample editor while the window is up. OK writes qel.ini and has the main
// window apply the options to its pages; Cancel reads qel.ini back.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "ide/editor/editoroptions.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;

namespace platform {
class TIniFile;
}

namespace editor {

class TOvcTextFileEditorSyntax;
class TSourceEditorView;

// A combo box whose typed keys are only the digits and backspace (the font
// size box).
class TNumberComboBox final : public QComboBox {
 public:
    explicit TNumberComboBox(QWidget* parent = nullptr);

 protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TFrmEditorProperties final : public QDialog {
 public:
    // iniPath names the qel.ini in force; without it pc_dirs' one.
    explicit TFrmEditorProperties(QWidget* parent = nullptr,
                                  std::function<std::string()> iniPath = {});
    ~TFrmEditorProperties() override;

    void LoadSettings(const platform::TIniFile& ini);
    void SaveSettings(platform::TIniFile& ini);

    // The options as last loaded or accepted; the colour scheme follows the
    // colour page at once.
    const TEditorOptions& Options() const { return options_; }
    // Takes options and shows them.
    void SetOptions(const TEditorOptions& options);
    // The font of the window's choices (size 9 with an empty size box).
    TEditorFont EditorFont() const;
    // The six colour pairs ready for an editor, none resolved.
    void GetColorTable(TColorTable& pairs) const { pairs = ResolveColorTable(options_.Colors); }
    // The resolved colour pair of one element.
    void GetElementColors(int element, TColorPair& pair) const;
    int TabSize() const { return options_.TabSize; }
    // The WordStar key map comes first.
    bool WordStar() const { return options_.WordStar; }
    // The scheme's colours kept aside and put back (printing in colour for
    // white paper switches to the Default preset meanwhile).
    void BackupColors() { backup_ = options_.Colors; }
    void RestoreColors() { options_.Colors = backup_; }
    // Preset n (modulo 128) into the scheme.
    void LoadPreset(int n) { editor::LoadPreset(options_.Colors, n); }

    // After OK: the main window applies the options to its pages.
    std::function<void()> OnOptionsAccepted;

    // The sample editor while the window is shown; nullptr otherwise.
    TSourceEditorView* Sample() const { return sampleView_.get(); }

    void accept() override;
    void reject() override;

 protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

 private:
    QWidget* MakeGeneralPage();
    QWidget* MakeDisplayPage();
    QWidget* MakeColorPage();
    QComboBox* MakeColorBox(const char* name);
    // Options into the controls, and the controls (number fields read and
    // reported) back into the options. A number field that holds no number
    // keeps its option; the first such field is returned (nullptr: none).
    void ShowOptions();
    QLineEdit* ReadControls();
    void ShowElementColors();
    void ShowColor(QComboBox* box, TWinColor color);
    void ColorChosen(QComboBox* box, bool foreground);
    void UpdateFontSample();
    void UpdateMarginFields();
    void RecolorSample();
    void MakeSample();
    std::string IniPath() const;

    std::function<std::string()> iniPath_;
    TEditorOptions options_;
    TColorTable backup_ = DefaultColorScheme();
    bool syncing_ = false;

    QTabWidget* pages_ = nullptr;
    // General
    QCheckBox* chkVScroll_ = nullptr;
    QCheckBox* chkHScroll_ = nullptr;
    QCheckBox* chkSyntax_ = nullptr;
    QCheckBox* chkBrackets_ = nullptr;
    QCheckBox* chkAutoIndent_ = nullptr;
    QCheckBox* chkWordStar_ = nullptr;
    QCheckBox* chkAutoBrace_ = nullptr;
    QLineEdit* edtTabSize_ = nullptr;
    QRadioButton* rbKeepTabs_ = nullptr;
    QRadioButton* rbSpaces_ = nullptr;
    // Display
    QCheckBox* chkLeftMargin_ = nullptr;
    QLineEdit* edtLeftMargin_ = nullptr;
    QCheckBox* chkRightMargin_ = nullptr;
    QLineEdit* edtRightMargin_ = nullptr;
    QCheckBox* chkLineNumbers_ = nullptr;
    QComboBox* cbFontName_ = nullptr;
    TNumberComboBox* cbFontSize_ = nullptr;
    QCheckBox* chkItalic_ = nullptr;
    QCheckBox* chkBold_ = nullptr;
    QCheckBox* chkUnderline_ = nullptr;
    QLabel* fontSample_ = nullptr;
    // Color
    QComboBox* cbSpeed_ = nullptr;
    QListWidget* lstElements_ = nullptr;
    QComboBox* cbForeground_ = nullptr;
    QComboBox* cbBackground_ = nullptr;
    QGroupBox* grpSample_ = nullptr;
    std::unique_ptr<TOvcTextFileEditorSyntax> sample_;
    std::unique_ptr<TSourceEditorView> sampleView_;
};

}  // namespace editor
