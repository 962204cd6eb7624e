// The "Erase/Verify Options" frame of the advanced window, a thin form over
// TDelFrameModel.
#pragma once

#include <QFrame>

#include "icd/delframe_model.h"

namespace icd {

class Tdelframe final : public QFrame, public TDelFrameModel {
 public:
    explicit Tdelframe(TAdvancedCtrlModel& window, QWidget* parent = nullptr);
};

}  // namespace icd
