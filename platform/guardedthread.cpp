#include "platform/guardedthread.h"

#include <cstdio>

namespace platform {

std::string ExceptionText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "The command was stopped by an error of an unknown kind.";
    }
}

void RunGuarded(const std::function<void()>& body,
                const std::function<void(const std::string&)>& tell) noexcept {
    std::string text;
    try {
        body();
        return;
    } catch (...) {
        try {
            text = ExceptionText(std::current_exception());
        } catch (...) {
            // No memory left even for the text.
            std::fputs("An error of an unknown kind stopped a thread\n", stderr);
            return;
        }
    }
    try {
        if (tell) {
            tell(text);
            return;
        }
    } catch (...) {
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace platform
