// "ICD Information": edits an ICD style record, the debugger image the ICD
// places in a target chip of that style and what the debugger reserves there.
// Created once and reused for every style.
#pragma once

#include <QDialog>
#include <string>

namespace partedit {

class Tfceicd final : public QDialog {
 public:
    explicit Tfceicd(QWidget* parent = nullptr);
    ~Tfceicd() override;

    // Shows the style named name ("@ICD" + letter + description) modally and
    // saves it on OK. resultName is the style's name without "@" after the
    // edit, the unchanged one when cancelled. True when the record was saved.
    bool EditIcdRecord(const std::string& name, std::string& resultName);
};

}  // namespace partedit
