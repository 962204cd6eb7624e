#include "platform/ui.h"

#include <atomic>
#include <iostream>

namespace platform::ui {

TButtonSet ButtonSetFor(int flags) {
    auto has = [flags](int f) { return (flags & f) == f; };
    if (has(mbRetry | mbCancel)) return TButtonSet::RetryCancel;
    if (has(mbOK | mbCancel)) return TButtonSet::OKCancel;
    if (has(mbOK)) return TButtonSet::OK;
    if (has(mbYes | mbNo | mbCancel)) return TButtonSet::YesNoCancel;
    if (has(mbYes | mbNo)) return TButtonSet::YesNo;
    return TButtonSet::OK;
}

bool TUserInterface::OpenFileDialog(TFileDialog&) { return false; }
bool TUserInterface::SaveFileDialog(TFileDialog&) { return false; }
bool TUserInterface::SelectFolderDialog(TFileDialog&) { return false; }

namespace {
TConsoleUi consoleUi;
std::atomic<TUserInterface*> current{nullptr};
}  // namespace

TUserInterface& Ui() {
    TUserInterface* u = current.load();
    return u != nullptr ? *u : consoleUi;
}

void SetUi(TUserInterface* ui) { current.store(ui); }

int TConsoleUi::QueryBox(const std::string& text, const std::string& caption, int buttons,
                         TBoxKind) {
    std::cerr << caption << ": " << text << '\n';
    switch (ButtonSetFor(buttons)) {
        case TButtonSet::OK:
            return qrOK;
        case TButtonSet::OKCancel:
        case TButtonSet::YesNoCancel:
        case TButtonSet::RetryCancel:
            return qrCancel;
        case TButtonSet::YesNo:
            return qrNo;
    }
    return qrOther;
}

void TConsoleUi::MessageBox(const std::string& text, const std::string& caption, TBoxKind) {
    std::cerr << caption << ": " << text << '\n';
}

bool TConsoleUi::InputQuery(const std::string&, const std::string&, std::string&) { return false; }

TScriptedUi::TScriptedUi() : previous_(current.load()) { SetUi(this); }

TScriptedUi::~TScriptedUi() { SetUi(previous_); }

std::string TScriptedUi::HistoryText() const {
    std::string out;
    for (const auto& s : shown_) out += s.caption + ": " + s.text + "\n";
    return out;
}

int TScriptedUi::QueryBox(const std::string& text, const std::string& caption, int buttons,
                          TBoxKind kind) {
    shown_.push_back({text, caption, buttons, kind});
    if (answers_.empty()) return defaultAnswer_;
    int a = answers_.front();
    answers_.pop_front();
    return a;
}

void TScriptedUi::MessageBox(const std::string& text, const std::string& caption, TBoxKind kind) {
    shown_.push_back({text, caption, 0, kind});
}

bool TScriptedUi::InputQuery(const std::string& caption, const std::string& prompt,
                             std::string& value) {
    shown_.push_back({prompt, caption, -1, TBoxKind::Question});
    if (inputs_.empty()) return false;
    value = inputs_.front();
    inputs_.pop_front();
    return true;
}

bool TScriptedUi::FileAnswer(TFileDialog& dialog) {
    fileDialogs_.push_back(dialog);
    if (files_.empty()) return false;
    const TFileAnswer a = files_.front();
    files_.pop_front();
    if (!a.ok) return false;
    dialog.FileName = a.fileName;
    if (a.filterIndex > 0) dialog.FilterIndex = a.filterIndex;
    return true;
}

}  // namespace platform::ui
