// The Memory Device form offscreen on a copy of the built devices.dat: a
// size past 16 bits and an empty pinout typed into the sheet are saved on
// OK and shown again; closing without OK writes nothing. The picture goes
// to screenshots/.
#include "partedit/ceemem.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "common/pc_chipr.h"
#include "partedit/cegrid.h"
#include "platform/ui.h"
#include "tests/partedit/formtest.h"
#include "tests/support/tempdir.h"

namespace {

using namespace partedittest;

// The database is set up as in the model tests: a private copy of devices.dat per test. app_ is
// declared first, so it is built before the other members and destroyed after them.
class MemoryForm : public ::testing::Test {
 protected:
    void SetUp() override {
        std::filesystem::copy_file(std::string(QEL_TEST_BASE) + "/utils/devices.dat", db_);
        pc_chipr::SetDeviceDb(db_.string());
    }

    App app_;
    platform::ui::TScriptedUi ui_;
    qeltest::TempDir dir_;
    std::filesystem::path db_ = dir_ / "devices.dat";
};

// The callback given to WhenShown drives the form during the following EditMemoryDevice call. Its
// findings are copied into locals and checked only after that call returns.
TEST_F(MemoryForm, ASizeAndAnEmptyPinoutAreSavedOnOkAndCloseWritesNothing) {
    partedit::Tfceemem form;
    std::string title;
    WhenShown(&form, [&] {
        title = Child<QLabel>(form, "device_name")->text().toStdString();
        auto* grid = Child<cegrid::TInspectorView>(form, "Grid1");
        // qobject_cast yields null when the sheet's editor is some other widget type. Both editors
        // are asserted before anything is typed.
        auto* memory = qobject_cast<QSpinBox*>(grid->Editor("Memory"));
        auto* pinout = qobject_cast<QLineEdit*>(grid->Editor("Pinout"));
        ASSERT_TRUE(memory && pinout);
        // Selecting all first makes the typed digits replace the shown size instead of adding to
        // it.
        memory->selectAll();
        QTest::keyClicks(memory, "131072");
        pinout->setFocus();
        pinout->selectAll();
        // Backspace over the selection empties the pinout, which Save stores as '?'.
        QTest::keyClick(pinout, Qt::Key_Backspace);
        Picture(form, "memory_device");
        QTest::mouseClick(Child<QPushButton>(form, "OKBtn"), Qt::LeftButton);
    });
    std::string result;
    ASSERT_TRUE(form.EditMemoryDevice("24LC256", result)) << ui_.HistoryText();
    EXPECT_EQ(result, "24LC256");
    EXPECT_EQ(title, "24LC256");
    pc_chipr::TDeviceRecord saved;
    ASSERT_TRUE(pc_chipr::FindDevice("24LC256", saved));
    // The typed 131072 is split as 2 × 65536 + 0.
    EXPECT_EQ(saved.ProgramWords(), 0);
    EXPECT_EQ(saved.ProgramWordsHigh(), 2);
    EXPECT_EQ(saved.Pinout(), '?');

    // The database bytes are taken before the second showing, so any write made on close shows up
    // as a difference.
    const std::string bytes = qeltest::ReadText(db_);
    std::string shownSize;
    WhenShown(&form, [&] {
        auto* grid = Child<cegrid::TInspectorView>(form, "Grid1");
        auto* memory = qobject_cast<QSpinBox*>(grid->Editor("Memory"));
        ASSERT_NE(memory, nullptr);
        shownSize = memory->text().toStdString();
        memory->selectAll();
        // A new size is typed and the form is closed without OK. The typed "5" must not reach the
        // database.
        QTest::keyClicks(memory, "5");
        form.close();
    });
    EXPECT_FALSE(form.EditMemoryDevice("24LC256", result));
    // The editor first shows the size saved by the first showing.
    EXPECT_EQ(shownSize, "131072");
    EXPECT_TRUE(qeltest::ReadText(db_) == bytes) << "closing wrote the record";
}

}  // namespace
