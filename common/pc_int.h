// The interrupt names of each compiler family, in the order of the device
// database's interrupt set: bit n of a device's set means the device has
// interrupt n of its family's list. For the 14-bit, PIC18 and Ulvan families
// each interrupt also carries where its flag and enable bits live (PIC18:
// its priority bit too). The selection is module-wide and lasts until the
// next SelectInterruptFamily; before the first one the list is empty.
#pragma once

#include <string>

namespace pc_int {

// "D" 24-bit cores, "H" PIC18, "M" 14-bit cores, "S" SX chips, "U" Ulvan.
// Any other letter keeps the names selected and drops their register text.
void SelectInterruptFamily(char letter);
// Name n (from 1) of the selected list; where the family has register bits,
// followed by three blanks and flag/enable[/priority] as "0B.2/0B.5".
// Empty for 0 and past the end of the list.
std::string InterruptName(int n);

}  // namespace pc_int
