// The long-lived windows of qel, made in a fixed order from one table, each
// the program's single instance of its class. The main window is made first;
// everything its creation needs of another window it makes itself, and the
// rest is in place before it is first shown.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace shell {

class Tfqelmain;
struct TQelWindows;

struct TQelWindowRow {
    int order;
    const char* className;
    QString caption;    // empty for the hint window
    const char* trace;  // the trace point written before it is made; nullptr for none
    std::function<QWidget*(TQelWindows&)> make;
};

// The fourteen windows in the order they are made.
const std::vector<TQelWindowRow>& QelWindowTable();

class TQelApplication {
 public:
    TQelApplication();
    ~TQelApplication();
    TQelApplication(const TQelApplication&) = delete;
    TQelApplication& operator=(const TQelApplication&) = delete;

    // Makes the windows of the table in order; the main window takes the
    // file named on the command line.
    void CreateWindows(const std::string& startFile);
    Tfqelmain& Main();
    // The window made for row index of the table.
    QWidget* Window(size_t index) const;
    // Shows the main window and runs the message loop until it closes.
    int Run();

 private:
    std::unique_ptr<TQelWindows> windows_;
};

}  // namespace shell
