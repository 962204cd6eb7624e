/*
 * Copies the title into a fresh model, shows it, and writes all three values back only on OK.
 */
#include "ide/shell/qelgetdocdesc_model.h"

namespace shell {

bool EditDocumentDescription(std::string& title, int& openWith, std::string& program,
                             const TDocDescShow& show) {
    TDocDescModel model;
    model.title = title;
    if (!show || !show(model)) return false;
    title = model.title;
    openWith = model.openwith;
    program = model.exename;
    return true;
}

}  // namespace shell
