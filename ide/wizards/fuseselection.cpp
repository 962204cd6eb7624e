#include "ide/wizards/fuseselection.h"

#include <QCheckBox>
#include <QComboBox>
#include <algorithm>

#include "widgets/wheelguard.h"

namespace fuseselection {

TOtherFusesFrame::TOtherFusesFrame(QWidget* parent, TOtherFusesFrameModel* model)
    : QFrame(parent), model_(model != nullptr ? *model : own_) {
    setObjectName(QStringLiteral("OtherFusesFrame"));
}

void TOtherFusesFrame::BuildControls(const pc_chipr::TDeviceRecord& record,
                                     const std::string& fuseNames) {
    // The model reads fuses.txt first, so a failure leaves the frame whole.
    model_.BuildControls(record, fuseNames);
    ShowControls();
}

void TOtherFusesFrame::ShowModel() {
    if (model_.Builds() != shownBuild_)
        ShowControls();
    else
        ShowChoices();
}

void TOtherFusesFrame::ShowControls() {
    // The controls are replaced without running pending events: a click
    // that waits there would otherwise rebuild the frame inside this build.
    shownBuild_ = model_.Builds();
    setUpdatesEnabled(false);
    for (QWidget* w : controls_) delete w;
    controls_.clear();
    const auto& controls = model_.Controls();
    int right = 320;
    for (size_t i = 0; i < controls.size(); ++i) {
        const TFuseControl& c = controls[i];
        QWidget* widget = nullptr;
        if (c.Kind == TFuseControl::TKind::CheckBox) {
            auto* box = new QCheckBox(QString::fromStdString(c.Caption), this);
            connect(box, &QCheckBox::clicked, this, [this, i](bool on) { model_.Click(i, on); });
            widget = box;
        } else {
            auto* list = new QComboBox(this);
            for (const auto& item : c.Items) list->addItem(QString::fromStdString(item));
            connect(list, &QComboBox::activated, this,
                    [this, i](int item) { model_.Choose(i, item); });
            // The frame scrolls in the wizard: the wheel is the scroll's.
            widgets::LeaveWheelToSheet(*list);
            widget = list;
        }
        // At least the width the model gives, and as wide as the longest
        // description: the scroll area scrolls a frame too narrow for it.
        const QSize hint = widget->sizeHint();
        widget->setGeometry(c.Left, c.Top, std::max(c.Width, hint.width()), hint.height());
        widget->show();
        right = std::max(right, widget->geometry().right() + c.Left);
        controls_.push_back(widget);
    }
    setMinimumSize(right, model_.Height());
    ShowChoices();
    setUpdatesEnabled(true);
}

void TOtherFusesFrame::SelectDefaults(const pc_chipr::TDeviceRecord& record,
                                      const std::string& fuseNames) {
    model_.SelectDefaults(record, fuseNames);
    ShowChoices();
}

void TOtherFusesFrame::SelectFuse(const std::string& name) {
    model_.SelectFuse(name);
    ShowChoices();
}

void TOtherFusesFrame::ShowChoices() {
    const auto& controls = model_.Controls();
    for (size_t i = 0; i < controls.size() && i < controls_.size(); ++i) {
        if (auto* box = qobject_cast<QCheckBox*>(controls_[i]))
            box->setChecked(controls[i].Checked);
        else if (auto* list = qobject_cast<QComboBox*>(controls_[i]))
            list->setCurrentIndex(controls[i].ItemIndex);
    }
}

}  // namespace fuseselection
