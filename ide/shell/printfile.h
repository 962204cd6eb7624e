// The printing code's lines-per-page override, which the command line sets.
#pragma once

namespace shell {

// 0 means none: the page layout decides.
void set_print_lines(int lines);
int print_lines();

}  // namespace shell
