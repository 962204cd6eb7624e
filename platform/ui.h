// Every message box and question of the programs goes through one interface:
// the GUI programs install the Qt implementation, headless runs a console one
// that never waits, and tests a scripted one that answers from a queue and
// records what was asked.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace platform::ui {

// Button flags, combinable.
constexpr int mbOK = 1;
constexpr int mbCancel = 2;
constexpr int mbNo = 4;
constexpr int mbYes = 8;
// With mbCancel: Retry and Cancel; Retry answers qrOK.
constexpr int mbRetry = 16;

// Answers.
constexpr int qrOK = 0;
constexpr int qrCancel = 1;
constexpr int qrNo = 2;
constexpr int qrYes = 3;
constexpr int qrOther = 4;

enum class TButtonSet { OK, OKCancel, YesNoCancel, YesNo, RetryCancel };

// An Open or Save file chooser. The filter has the settings files' form,
// "Description|*.a;*.b|Description|*.c", and FilterIndex counts its pairs
// from 1. On OK FileName holds the chosen file and FilterIndex the filter
// chosen.
struct TFileDialog {
    std::string Title;
    std::string Filter;
    int FilterIndex = 1;
    std::string InitialDir;
    std::string FileName;
};
enum class TBoxKind { Information, Warning, Error, Question };

// The buttons shown for a set of flags; the first rule that matches wins.
TButtonSet ButtonSetFor(int flags);

class TUserInterface {
 public:
    virtual ~TUserInterface() = default;
    // A box with the buttons of ButtonSetFor(buttons); returns one of the qr codes.
    virtual int QueryBox(const std::string& text, const std::string& caption, int buttons,
                         TBoxKind kind = TBoxKind::Question) = 0;
    // A box with an OK button.
    virtual void MessageBox(const std::string& text, const std::string& caption,
                            TBoxKind kind = TBoxKind::Information) = 0;
    // Asks for a line of text; false when the user cancelled (value unchanged).
    virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                            std::string& value) = 0;
    // File choosers; false when cancelled (dialog unchanged). The Save
    // chooser asks before an existing file is overwritten. Without a face
    // of their own they are cancelled.
    virtual bool OpenFileDialog(TFileDialog& dialog);
    virtual bool SaveFileDialog(TFileDialog& dialog);
    // A folder chooser: Title, InitialDir and, on OK, the folder chosen in
    // FileName. Cancelled without a face of its own.
    virtual bool SelectFolderDialog(TFileDialog& dialog);
};

// The interface in force: the one installed, else the console one.
TUserInterface& Ui();
// Installs ui (not owned); nullptr restores the console one.
void SetUi(TUserInterface* ui);

// Headless: writes every box to standard error and answers at once, with No
// or Cancel where the box offers them, else OK; input queries are cancelled.
class TConsoleUi final : public TUserInterface {
 public:
    int QueryBox(const std::string& text, const std::string& caption, int buttons,
                 TBoxKind kind) override;
    void MessageBox(const std::string& text, const std::string& caption, TBoxKind kind) override;
    bool InputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override;
};

// For tests: answers come from a queue (then the default answer), and every
// box is recorded.
class TScriptedUi final : public TUserInterface {
 public:
    struct Shown {
        std::string text;
        std::string caption;
        int buttons;  // 0 for a message box, -1 for an input query
        TBoxKind kind;
    };

    TScriptedUi();
    ~TScriptedUi() override;  // restores the interface that was in force
    TScriptedUi(const TScriptedUi&) = delete;
    TScriptedUi& operator=(const TScriptedUi&) = delete;

    void Answer(int answer) { answers_.push_back(answer); }
    void AnswerInput(std::string text) { inputs_.push_back(std::move(text)); }
    void SetDefaultAnswer(int answer) { defaultAnswer_ = answer; }
    // The next file or folder chooser picks fileName (and filter filterIndex when
    // above 0); one with no answer left is cancelled.
    void AnswerFile(std::string fileName, int filterIndex = 0) {
        files_.push_back({true, std::move(fileName), filterIndex});
    }
    void CancelFile() { files_.push_back({false, {}, 0}); }
    // The choosers shown, as they were when shown.
    const std::vector<TFileDialog>& FileDialogs() const { return fileDialogs_; }

    const std::vector<Shown>& History() const { return shown_; }
    void ClearHistory() { shown_.clear(); }
    // Texts of all boxes shown, one per line (for failure messages).
    std::string HistoryText() const;

    int QueryBox(const std::string& text, const std::string& caption, int buttons,
                 TBoxKind kind) override;
    void MessageBox(const std::string& text, const std::string& caption, TBoxKind kind) override;
    bool InputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override;
    bool OpenFileDialog(TFileDialog& dialog) override { return FileAnswer(dialog); }
    bool SaveFileDialog(TFileDialog& dialog) override { return FileAnswer(dialog); }
    bool SelectFolderDialog(TFileDialog& dialog) override { return FileAnswer(dialog); }

 private:
    struct TFileAnswer {
        bool ok;
        std::string fileName;
        int filterIndex;
    };
    bool FileAnswer(TFileDialog& dialog);

    TUserInterface* previous_;
    std::deque<int> answers_;
    std::deque<std::string> inputs_;
    std::deque<TFileAnswer> files_;
    std::vector<TFileDialog> fileDialogs_;
    int defaultAnswer_ = qrOther;
    std::vector<Shown> shown_;
};

}  // namespace platform::ui
