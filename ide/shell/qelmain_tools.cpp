// The main window's Tools, Options, View and Help commands that start other
// programs, show help and open web pages, and File > Encrypt. What they do
// is the model's (qelmain_tools_model.h); this file makes their actions and
// answers for the window around a tool's start.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "common/qelhelp.h"
#include "common/qelutils.h"
#include "ide/editor/qeldef.h"
#include "ide/editor/qelfuse.h"
#include "ide/editor/qelprgm.h"
#include "ide/editor/qelsupport.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelmain_tools_model.h"

namespace shell {

void Tfqelmain::MakeToolCommands() {
    // Each command makes its action through Act and connects the handler with the window as
    // context, so the connection ends with the window. The action is returned so a caller can add
    // a shortcut.
    const auto command = [this](const char* name, const char* caption, std::function<void()> run) {
        QAction* a = Act(name, caption);
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };

    // The program and its arguments are copied into the handler because the vector ProgramCommands
    // returns is a temporary, gone once this loop ends.
    for (const auto& p : ProgramCommands())
        command(p.action, p.caption,
                [program = p.program, args = p.args] { StartProgram(program, args); });
    for (const auto& w : WebCommands())
        command(w.action, w.caption, [url = w.url] {
            // A page the desktop cannot open is reported with its address.
            if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url))))
                ErrorBox("Cannot open " + url);
        });

    // Help.
    command("Action108", "Contents", [] { qelhelp::ShowHelpContents(); });
    command("ActionDbgHelp", "Debuger Help", [] { qelhelp::ShowHelpContents(); });
    command("Action109", "Index", [] {
        qelhelp::ShowHelpIndex();
    })->setShortcut(QKeySequence(Qt::Key_F12));
    command("Action110", "Keyword at cursor", [this] {
        std::string line, ident;
        // Only the identifier is used; the line that WordAtCaret fills is not.
        edit_->WordAtCaret(line, ident);
        model_->KeywordHelp(ident);
    })->setShortcut(QKeySequence(Qt::Key_F1));
    command("Action118", "Last Error", [this] { model_->LastErrorHelp(); });
    for (const auto& t : HelpTopicCommands())
        command(t.action, t.caption,
                [topic = std::string(t.topic)] { qelhelp::ShowHelpTopic(topic); });
    // The Editor topic's action is made by the loop above, so this step must come after it; at
    // throws if the name is missing.
    actions_.at("Action111")->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F12));
    command("Action117", "Technical Support", [this] { editor::ShowSupportRequest(this); });
    // The mail command shares the handler; no menu shows it.
    command("Action104", "e-mail tech support", [this] { editor::ShowSupportRequest(this); });

    // Options and View.
    command("Action68", "&Global Defines...", [this] {
        // When no defines window is attached, the command does nothing.
        if (neighbours_.defines != nullptr) neighbours_.defines->exec();
    });
    // Both reviews read the project file, which is the project's base path with ".pjt" added.
    command("ActionViewFuses", "Valid Fuses",
            [this] { editor::ShowFuseReview(model_->ProjectBasePath() + ".pjt", this); });
    command("ActionViewInterrupts", "Valid Interrupts",
            [this] { editor::ShowInterruptReview(model_->ProjectBasePath() + ".pjt", this); });

    command("encryptaction", "Encrypt", [this] { model_->EncryptActivePage(); });
}

// OR-ing keeps the flags already set, such as maximised, alongside minimised.
void Tfqelmain::MinimiseMainWindow() { setWindowState(windowState() | Qt::WindowMinimized); }

// Unlike minimising, this replaces the whole state, which also clears the minimised flag.
void Tfqelmain::MaximiseMainWindow() { setWindowState(Qt::WindowMaximized); }

void Tfqelmain::LaunchConfiguredTool(int kind, const std::string& hexFile,
                                     const std::string& projectBase) {
    // Without a programmers window nothing starts and nothing is reported.
    if (neighbours_.programmers != nullptr)
        neighbours_.programmers->LaunchExternalTool(kind, hexFile, projectBase);
}

}  // namespace shell
