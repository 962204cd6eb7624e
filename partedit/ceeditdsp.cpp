/*
 * Builds the 24-bit device editor on the shared device edit form.
 */
#include "partedit/ceeditdsp.h"

namespace partedit {

TFceeditdsp::TFceeditdsp(QWidget* parent)
    : TDeviceEditForm(TEditorKind::Dsp, "Edit 24 bit Device", 194, 130, parent) {}

}  // namespace partedit
