// The names the standard headers of the PIC Wizard's Header Files page
// declare: their macros, types, structure members, objects and functions,
// as the C standard gives them. A project that includes a header cannot
// give a pin or a stream one of its names: a #define of it, written before
// the include, would rewrite the header's own declarations.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wizards {

// The names header ("math.h") declares; none for a header the table does
// not know (the compiler's own headers, such as s7600.h).
std::vector<std::string> StandardHeaderNames(std::string_view header);
// Whether header reserves name beyond the names it declares: the macros a
// library may add to errno.h (E and a digit or a capital) and to locale.h
// (LC_ and a capital).
bool HeaderReservesName(std::string_view header, std::string_view name);

}  // namespace wizards
