// The "Disassembly Parameters" dialog: input and output file, instruction
// set, label, number and input formats; DASM writes the listing. A thin
// form over TfqeldasmModel.
#pragma once

#include <QDialog>
#include <string>

#include "ide/editor/qeldasm_model.h"

class QButtonGroup;
class QLineEdit;

namespace editor {

class Tfqeldasm final : public QDialog {
 public:
    explicit Tfqeldasm(QWidget* parent = nullptr);
    TfqeldasmModel& Model() { return model_; }

 private:
    void Browse();
    void Dasm();
    // Shows the model's choices and locks.
    void Sync();

    TfqeldasmModel model_;
    QButtonGroup* opcodes_;
    QButtonGroup* labels_;
    QButtonGroup* inputs_;
    QButtonGroup* numbers_;
    QLineEdit* infile_;
    QLineEdit* filename_;
};

// Shows the dialog modally with the output name "asmoutput.c"; the full
// name of the listing written, empty when cancelled. A DASM that fails
// keeps the dialog open.
std::string ShowDisassemblerDialog(QWidget* parent = nullptr);

}  // namespace editor
