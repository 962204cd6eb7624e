#include "platform/qtui/guardedapp.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/guardedthread.h"
#include "platform/ui.h"

namespace platform::ui {

namespace {

bool tellingEventException = false;
// What came while a box was up, in the order it came, each text once.
std::vector<std::string> heldEventExceptions;

void ShowEventException(const std::string& text) {
    try {
        Ui().MessageBox(text, "Error", TBoxKind::Error);
    } catch (...) {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

}  // namespace

void TellEventException(const std::exception_ptr& error) {
    const std::string text = ExceptionText(error);
    if (tellingEventException) {
        if (std::find(heldEventExceptions.begin(), heldEventExceptions.end(), text) ==
            heldEventExceptions.end())
            heldEventExceptions.push_back(text);
        return;
    }
    tellingEventException = true;
    ShowEventException(text);
    // What came meanwhile is told once the box is closed, in one box per
    // round; a text already told in this run of boxes goes to standard error
    // only, so that a handler that throws each time it runs cannot keep
    // bringing the box back.
    std::vector<std::string> told{text};
    while (!heldEventExceptions.empty()) {
        std::string next;
        for (const std::string& held : std::exchange(heldEventExceptions, {})) {
            if (std::find(told.begin(), told.end(), held) != told.end()) {
                std::fprintf(stderr, "%s\n", held.c_str());
                continue;
            }
            told.push_back(held);
            next += (next.empty() ? "" : "\n\n") + held;
        }
        if (!next.empty()) ShowEventException(next);
    }
    tellingEventException = false;
}

}  // namespace platform::ui
