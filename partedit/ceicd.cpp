#include "partedit/ceicd.h"

namespace partedit {

Tfceicd::Tfceicd(QWidget* parent) : QDialog(parent) { setWindowTitle("ICD Information "); }

Tfceicd::~Tfceicd() = default;

bool Tfceicd::EditIcdRecord(const std::string& name, std::string& resultName) {
    resultName = name.empty() ? name : name.substr(1);
    return false;
}

}  // namespace partedit
