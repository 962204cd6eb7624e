// "Edit 24 bit Device": the Edit Device form for the 24-bit family, without
// the opcode choice, RAM map and bank flags, with 16-bit port fields.
#pragma once

#include "partedit/ceedit.h"

namespace partedit {

class TFceeditdsp final : public TDeviceEditForm {
 public:
    explicit TFceeditdsp(QWidget* parent = nullptr);
    bool EditDspDevice(const std::string& name, std::string& resultName) {
        return Edit(name, resultName);
    }
};

}  // namespace partedit
