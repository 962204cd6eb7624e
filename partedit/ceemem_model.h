// The model behind the Memory Device form: a memory-device record (serial
// EEPROMs and the like) on a property sheet, written back over the record
// read unless another program has changed it since. Headless; the form (ceemem.h) shows it.
#pragma once

#include <cstdint>
#include <string>

#include "common/devicerecord.h"
#include "partedit/cegrid_model.h"

namespace partedit {

class TMemoryEditModel {
 public:
    // Reads the record named name and fills the sheet. False, with a
    // message, when it is not there.
    bool Load(const std::string& name);
    // Writes the sheet back into the record and the record to the database;
    // the record's change date stays as it was. False, with the error shown
    // and the sheet kept, when the database could not be written or another
    // program changed or removed the record meanwhile.
    bool Save();

    const std::string& Name() const { return name_; }
    const pc_chipr::TDeviceRecord& Record() const { return rec_; }
    cegrid::TInspectorGrid& Grid() { return grid_; }

 private:
    std::string name_;
    uint32_t position_ = 0;
    pc_chipr::TDeviceRecord rec_;
    pc_chipr::TDeviceRecord onDisk_;  // what a save expects to replace
    cegrid::TInspectorGrid grid_;
};

}  // namespace partedit
