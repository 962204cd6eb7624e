// Work on a thread of its own. An exception that leaves a thread's body
// ends the program (std::terminate), and no event dispatch is there to
// catch it: each thread's body runs guarded, and what it throws is handed on
// as text to be told on the main thread.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace platform {

// The text of an exception: its what(), or for one of no standard kind
// "The command was stopped by an error of an unknown kind."
std::string ExceptionText(const std::exception_ptr& error);

// Runs body; what it throws goes, as ExceptionText, to tell (which hands it
// to the main thread without blocking). Nothing leaves: should tell throw
// too, the text goes to standard error.
void RunGuarded(const std::function<void()>& body,
                const std::function<void(const std::string&)>& tell) noexcept;

}  // namespace platform
