// The chip list window "List of all chips": the devices of the compiler
// families; a double click opens the chip's header.
#pragma once

#include <QDialog>

class QListWidget;

namespace zuvc {

class Tfzuvcchips final : public QDialog {
 public:
    explicit Tfzuvcchips(QWidget* parent = nullptr);
    QListWidget* ListBox() const { return listbox_; }
    void listboxDblClick();

 private:
    void FormCreate();
    QListWidget* listbox_;
};

}  // namespace zuvc
