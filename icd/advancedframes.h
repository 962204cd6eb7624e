// The advanced window's companions: its "Pic16", "Pic18" and
// "Erase/Verify Options" frames and its "Write One Word" window, which the
// window owns.
#pragma once

namespace icd {

class TAdvancedCtrl;

void AddAdvancedCompanions(TAdvancedCtrl& window);

}  // namespace icd
