#include "ide/shell/printfile.h"

namespace shell {

namespace {
int printLines = 0;
}

void set_print_lines(int lines) { printLines = lines; }
int print_lines() { return printLines; }

}  // namespace shell
