#include "partedit/ceemem.h"

namespace partedit {

Tfceemem::Tfceemem(QWidget* parent) : QDialog(parent) { setWindowTitle("Memory Device"); }

Tfceemem::~Tfceemem() = default;

bool Tfceemem::EditMemoryDevice(const std::string& name, std::string& resultName) {
    resultName = name;
    return false;
}

}  // namespace partedit
