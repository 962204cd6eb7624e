// Small pieces the editor forms share: hex cell texts and the tables that
// edit a record in place.
#pragma once

#include <QString>
#include <QVariant>

class QAbstractTableModel;
class QTableView;

namespace partedit {

// v in upper-case hex, at least digits digits.
QString Hex(unsigned v, int digits);
// The hex value of a cell's text; false (out untouched) when it is no hex
// number or above max.
bool ParseHex(const QVariant& value, unsigned max, unsigned& out);
// A table view over model with its own delegate, so that an edit commits to
// that table.
QTableView* MakeTable(QAbstractTableModel* model, const char* name);

}  // namespace partedit
