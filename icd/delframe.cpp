#include "icd/delframe.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace icd {

Tdelframe::Tdelframe(TAdvancedCtrlModel& window, QWidget* parent)
    : QFrame(parent), TDelFrameModel(window) {
    setObjectName("delframe");
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    auto group = [&](const char* title, const char* name) {
        auto* g = new QGroupBox(title, this);
        g->setObjectName(name);
        g->setLayout(new QVBoxLayout);
        layout->addWidget(g);
        return g;
    };
    auto button = [&](QGroupBox* g, const char* caption, const char* name, auto click) {
        auto* b = new QPushButton(caption, g);
        b->setObjectName(name);
        b->setAutoDefault(false);
        g->layout()->addWidget(b);
        connect(b, &QPushButton::clicked, this, click);
    };
    QGroupBox* erase = group("Erase Options", "EraseGroup");
    button(erase, "Chip Erase", "chiperase", [this] { EraseClick(kEraseChip); });
    button(erase, "Program Memory Erase", "progerase", [this] { EraseClick(kEraseProgram); });
    button(erase, "Data EEPROM Erase", "dataerase", [this] { EraseClick(kEraseDataEeprom); });
    QGroupBox* verify = group("Verify Options", "VerifyGroup");
    button(verify, "Data EEPROM Blank", "datablank", [this] { BlankClick(kBlankDataEeprom); });
    button(verify, "Program Memory Blank", "progblank", [this] { BlankClick(kBlankProgram); });
    button(verify, "Chip Blank", "chipblank", [this] { BlankClick(kBlankChip); });
    button(verify, "Verify Against File", "verifyfile", [this] { VerifyClick(); });
    layout->addStretch();
}

}  // namespace icd
