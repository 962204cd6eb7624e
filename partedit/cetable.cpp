#include "partedit/cetable.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

namespace partedit {

QString Hex(unsigned v, int digits) {
    return QString("%1").arg(v, digits, 16, QChar('0')).toUpper();
}

bool ParseHex(const QVariant& value, unsigned max, unsigned& out) {
    bool ok = false;
    unsigned v = value.toString().trimmed().toUInt(&ok, 16);
    if (!ok || v > max) return false;
    out = v;
    return true;
}

QTableView* MakeTable(QAbstractTableModel* model, const char* name) {
    auto* t = new QTableView;
    t->setObjectName(name);
    t->setModel(model);
    t->setItemDelegate(new QStyledItemDelegate(t));
    t->verticalHeader()->setDefaultSectionSize(18);
    return t;
}

}  // namespace partedit
