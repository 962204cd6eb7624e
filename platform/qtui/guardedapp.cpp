#include "platform/qtui/guardedapp.h"

#include <cstdio>
#include <string>

#include "platform/ui.h"

namespace platform::ui {

namespace {

bool tellingEventException = false;

std::string EventExceptionText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "The command was stopped by an error of an unknown kind.";
    }
}

}  // namespace

void TellEventException(const std::exception_ptr& error) {
    const std::string text = EventExceptionText(error);
    if (tellingEventException) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    tellingEventException = true;
    try {
        Ui().MessageBox(text, "Error", TBoxKind::Error);
    } catch (...) {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    tellingEventException = false;
}

}  // namespace platform::ui
