// The find dialog ("Find in Files"), made once at start-up. Until searching
// is built it keeps no search texts.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

namespace editor {

class Tfqelfif final : public QDialog {
 public:
    explicit Tfqelfif(QWidget* parent = nullptr);
    // The texts searched for, in list order (qel.ini [findhistory]).
    const std::vector<std::string>& SearchTexts() const { return texts_; }

 private:
    std::vector<std::string> texts_;
};

}  // namespace editor
