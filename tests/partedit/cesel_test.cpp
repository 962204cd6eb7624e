// The Device Selection Tool offscreen on the built devices.dat: every cell
// shows its text whole in its column whichever families are listed, the
// grid fills its width, and the controls stay put as the count changes.
#include "partedit/cesel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <map>
#include <string>

#include "common/pc_chipr.h"
#include "tests/partedit/formtest.h"
#include "tests/support/hangbound.h"
#include "tests/support/textfit.h"

namespace {

using namespace partedittest;

// The cells whose text is wider than their column, one line each.
std::string CutCells(const QTableView& table) {
    std::string cut;
    const int margins = qeltest::CellMargins(table);
    const QFontMetrics metrics(table.font());
    const QAbstractItemModel& model = *table.model();
    for (int c = 0; c < model.columnCount(); ++c)
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString text = model.index(r, c).data().toString();
            if (metrics.horizontalAdvance(text) + margins > table.columnWidth(c))
                cut += text.toStdString() + " in column " + std::to_string(c) + "\n";
        }
    return cut;
}

// Where each control of the tool stands, by its text or name.
std::map<std::string, QRect> Places(const QWidget& tool) {
    std::map<std::string, QRect> places;
    for (const QWidget* w : tool.findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        QString name = w->objectName();
        if (auto* box = qobject_cast<const QCheckBox*>(w)) name = box->text();
        if (name.isEmpty() || name.startsWith("qt_")) continue;
        places[name.toStdString()] = QRect(w->mapTo(&tool, QPoint(0, 0)), w->size());
    }
    return places;
}

TEST(SelectionTool, CellsShowWholeAndNothingMovesAsTheCountChanges) {
    App app;
    pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
    partedit::Tfcesel tool;
    tool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool, qeltest::kHangMs));
    auto* table = Child<QTableView>(tool, "Table");
    auto* selected = Child<QLabel>(tool, "selected");
    ASSERT_GT(table->model()->rowCount(), 10);
    EXPECT_EQ(CutCells(*table), "");
    Picture(tool, "fcesel_default");

    // The columns fill the grid: no blank space beside the last one.
    int columns = 0;
    for (int c = 0; c < table->model()->columnCount(); ++c) columns += table->columnWidth(c);
    EXPECT_GE(columns, table->viewport()->width());

    const QString count = selected->text();
    const auto before = Places(tool);
    // Families ticked and unticked one after the other: other rows, other
    // counts, the same places.
    for (const char* family : {"Nimbo", "Ferix PIC18", "Brisa 12 Bit", "Calvo 14 Bit"}) {
        QCheckBox* box = nullptr;
        for (auto* b : tool.findChildren<QCheckBox*>())
            if (b->text() == family) box = b;
        ASSERT_NE(box, nullptr) << family;
        QTest::mouseClick(box, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(CutCells(*table), "") << "after clicking " << family;
        EXPECT_EQ(Places(tool), before) << "after clicking " << family;
    }
    EXPECT_NE(selected->text(), count) << "the count changed";
    EXPECT_GE(selected->width(), selected->fontMetrics().horizontalAdvance(selected->text()));
    Picture(tool, "fcesel_nimbo");
}

}  // namespace
