/*
 * Registers the advanced window's companions: each frame kind gets a lambda that builds its frame
 * under the parent widget it is given. The Write One Word window is made at once.
 */
#include "icd/advancedframes.h"

#include "icd/advancedctrl.h"
#include "icd/delframe.h"
#include "icd/picframe.h"
#include "icd/writeone.h"

namespace icd {

void AddAdvancedCompanions(TAdvancedCtrl& window) {
    // Both Pic frames are TPicI, told apart only by their row constant. Every lambda holds window
    // by reference.
    window.SetFrameFactory(fkPic16,
                           [&window](QWidget* p) { return new TPicI(window, kPic16Row, p); });
    window.SetFrameFactory(fkPic18,
                           [&window](QWidget* p) { return new TPicI(window, kPic18Row, p); });
    window.SetFrameFactory(fkEraseVerify,
                           [&window](QWidget* p) { return new Tdelframe(window, p); });
    window.SetWriteOneWindow(new TWriteOne(window, &window));
}

}  // namespace icd
