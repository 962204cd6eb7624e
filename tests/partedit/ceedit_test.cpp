// The Edit Device and Edit 24 bit Device forms offscreen on a copy of the
// built devices.dat, driven through their real controls: a mask typed into
// the fuse table and a port typed into its field are saved and shown again
// when the record is reopened, with the changed date moved; Quit writes
// nothing. Pictures go to screenshots/.
#include "partedit/ceedit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>

#include "common/pc_chipr.h"
#include "partedit/ceeditdsp.h"
#include "partedit/cegrid.h"
#include "partedit/pc_chipr_writer.h"
#include "platform/ui.h"
#include "tests/partedit/formtest.h"
#include "tests/support/hangbound.h"
#include "tests/support/tempdir.h"
#include "tests/support/textfit.h"
#include "tests/support/wheel.h"

namespace {

using namespace partedittest;
using pc_chipr::TDeviceRecord;

// SetUp copies the shipped file into the temporary directory and points the reader at it. It then
// fills styles_ from the file's ICD records. Each record's name gives a style index through
// StyleOfName, the vector is grown to fit that index, and the name is stored without its first
// character. A record of style 0 would replace "none".
class EditForms : public ::testing::Test {
 protected:
    void SetUp() override {
        std::filesystem::copy_file(std::string(QEL_TEST_BASE) + "/utils/devices.dat", path_);
        pc_chipr::SetDeviceDb(path_.string());
        pc_chipr::EnumerateIcdRecords(
            [this](TDeviceRecord& r, void*) {
                size_t style = size_t(pc_chipr::TIcdRecord::StyleOfName(r.Name()));
                if (styles_.size() <= style) styles_.resize(style + 1);
                styles_[style] = r.Name().substr(1);
                return true;
            },
            nullptr);
    }
    TDeviceRecord Find(const std::string& name) {
        TDeviceRecord rec;
        EXPECT_TRUE(pc_chipr::FindDevice(name, rec)) << name;
        return rec;
    }

    App app_;
    platform::ui::TScriptedUi ui_;
    qeltest::TempDir dir_;
    std::filesystem::path path_ = dir_ / "devices.dat";
    std::vector<std::string> styles_{"none"};
};

// The callback given to WhenShown does the user's part on the open form. EditDevice is expected to
// return once Save or Quit closes it.
TEST_F(EditForms, AMaskTypedIntoTheFuseTableIsSavedAndShownOnReopening) {
    const TDeviceRecord before = Find("PIC16F877A");
    partedit::Tedit_device form;
    form.SetIcdStyleNames(styles_);
    std::string oldChanged, newMask, newChanged, shownName, result, checkedRadio;
    WhenShown(&form, [&] {
        auto* fuses = Child<QTableView>(form, "OvcTable1");
        oldChanged = Child<QLabel>(form, "lchanged")->text().toStdString();
        shownName = Child<QLabel>(form, "device_name")->text().toStdString();
        // Records whether the 14 Bit radio is checked on opening PIC16F877A.
        checkedRadio =
            Child<QWidget>(form, "opcode1")->property("checked").toBool() ? "14 Bit" : "";
        // Row 0, column 1 of the fuse table is fuse 1's mask. After Save it must read back as
        // RawFuseMask(1) = 0x3FFF.
        TypeIntoCell(fuses, 0, 1, "3FFF");
        Picture(form, "edit_device");
        QTest::mouseClick(Child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
    });
    ASSERT_TRUE(form.EditDevice("PIC16F877A", result));
    EXPECT_FALSE(form.isVisible()) << "Save closes the form";
    EXPECT_EQ(result, "PIC16F877A");
    EXPECT_EQ(shownName, "PIC16F877A");
    EXPECT_EQ(checkedRadio, "14 Bit");
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();

    // The second opening only reads the mask and the changed label, then quits.
    WhenShown(&form, [&] {
        newMask = Cell(Child<QTableView>(form, "OvcTable1"), 0, 1).toStdString();
        newChanged = Child<QLabel>(form, "lchanged")->text().toStdString();
        QTest::mouseClick(Child<QPushButton>(form, "Quit"), Qt::LeftButton);
    });
    ASSERT_TRUE(form.EditDevice("PIC16F877A", result));
    EXPECT_EQ(newMask, "3FFF");
    EXPECT_NE(newChanged, oldChanged) << "Changed moved to the time of the save";
    const TDeviceRecord after = Find("PIC16F877A");
    EXPECT_EQ(after.RawFuseMask(1), 0x3FFF);
    EXPECT_GT(after.Changed(), before.Changed());
    // The label must show the stored Changed value in DateTimeText's form.
    EXPECT_EQ(newChanged, partedit::DateTimeText(after.Changed()));
}

// Fields the record keeps in one byte take no more than two hex digits:
// a third typed digit is refused, so what the sheet shows is what is saved.
TEST_F(EditForms, OneByteFieldsTakeTwoHexDigitsAndSaveWhatTheyShow) {
    struct Field {
        const char* caption;
        uint8_t (TDeviceRecord::*stored)() const;
    };
    const Field fields[] = {{"C Scratch RAM", &TDeviceRecord::CScratchRam},
                            {"OSCCAL location", &TDeviceRecord::OsccalLocation},
                            {"Last access loc", &TDeviceRecord::LastAccessLoc}};
    partedit::Tedit_device form;
    form.SetIcdStyleNames(styles_);
    std::map<std::string, int> shown;
    WhenShown(&form, [&] {
        auto* grid = Child<cegrid::TInspectorView>(form, "Grid1");
        for (const Field& f : fields) {
            auto* box = qobject_cast<QSpinBox*>(grid->Editor(f.caption));
            if (box == nullptr) {
                ADD_FAILURE() << f.caption << " has no number box";
                continue;
            }
            // Each one-byte box must cap its value at 0xFF.
            EXPECT_EQ(box->maximum(), 0xFF) << f.caption;
            box->setFocus();
            box->selectAll();
            // After selectAll, typing "1AB" must stop at 0x1A. The box then holds exactly the
            // value that will be saved.
            QTest::keyClicks(box, "1AB");
            shown[f.caption] = box->value();
        }
        QTest::mouseClick(Child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
    });
    std::string result;
    ASSERT_TRUE(form.EditDevice("PIC18F452", result));
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
    const TDeviceRecord after = Find("PIC18F452");
    for (const Field& f : fields) {
        EXPECT_EQ(shown[f.caption], 0x1A) << f.caption << ": the third digit is refused";
        EXPECT_EQ((after.*f.stored)(), shown[f.caption]) << f.caption << " saved as shown";
    }
}

// The wheel turned over the sheet's drop-downs and number boxes scrolls the
// sheet: Save writes the record as it was, save its changed date.
TEST_F(EditForms, TheWheelOverTheSheetScrollsItAndChangesNoValue) {
    // The captions cover both drop-downs and number boxes on the sheet.
    const char* const captions[] = {"Emulator", "Data EE type", "Timer 1", "Stack",
                                    "C Scratch RAM"};
    TDeviceRecord before = Find("PIC16F877A");
    partedit::Tedit_device form;
    form.SetIcdStyleNames(styles_);
    std::map<std::string, int> shown;
    int scrolled = 0;
    WhenShown(&form, [&] {
        auto* grid = Child<cegrid::TInspectorView>(form, "Grid1");
        const auto value = [&](QWidget* w) {
            if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentIndex();
            return qobject_cast<QSpinBox*>(w)->value();
        };
        for (const char* caption : captions) {
            QWidget* editor = grid->Editor(caption);
            if (editor == nullptr) {
                ADD_FAILURE() << "no editor for " << caption;
                continue;
            }
            // The editor's top-left corner is mapped into the viewport to find its row, which is
            // scrolled into view before the wheel is turned.
            grid->scrollToItem(grid->itemAt(editor->mapTo(grid->viewport(), QPoint())));
            const int was = value(editor);
            const int top = grid->verticalScrollBar()->value();
            // The wheel turns two notches one way and one back. An editor that took the wheel
            // would end one step off, leaving a nonzero difference.
            for (int notch : {-120, -120, 120}) qeltest::TurnWheel(*editor, notch);
            shown[caption] = value(editor) - was;
            // Only some of the editors need to move the sheet; an editor already at the sheet's
            // end may not scroll it.
            if (grid->verticalScrollBar()->value() != top) ++scrolled;
            EXPECT_FALSE(editor->hasFocus()) << caption << " took the focus from the wheel";
        }
        Picture(form, "edit_device_wheel");
        QTest::mouseClick(Child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
    });
    std::string result;
    ASSERT_TRUE(form.EditDevice("PIC16F877A", result));
    for (const char* caption : captions)
        EXPECT_EQ(shown[caption], 0) << "the wheel changed " << caption;
    EXPECT_GT(scrolled, 0) << "the wheel never scrolled the sheet";
    const TDeviceRecord after = Find("PIC16F877A");
    // Changed is copied from the saved record, so the comparison covers every other field.
    before.SetChanged(after.Changed());
    EXPECT_TRUE(after == before) << "Save wrote a value the wheel changed";
}

TEST_F(EditForms, TheTwentyFourBitFormSavesAPortTypedAsSixteenBitsAndQuitWritesNothing) {
    partedit::TFceeditdsp form;
    form.SetIcdStyleNames(styles_);
    std::string result;
    int radios = -1;
    WhenShown(&form, [&] {
        // Designed wider than the screen; its frame is known once shown.
        const int screenWidth = form.screen()->availableGeometry().width();
        // Waits up to kHangMs for the shown frame to fit the available screen width.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.frameGeometry().width() <= screenWidth; },
                                    qeltest::kHangMs))
            << "it opens " << form.frameGeometry().width() << " wide, not cut to the screen";
        radios = int(form.findChildren<QWidget*>("opcode1").size());
        auto* port = Child<QLineEdit>(form, "portA");
        port->selectAll();
        // Sixteen binary digits give 0x1234. They must be stored as PortMask('A') 0x34 with
        // PortHigh(0) 0x12.
        QTest::keyClicks(port, "0001001000110100");
        auto* grid = Child<cegrid::TInspectorView>(form, "Grid1");
        auto* spi = qobject_cast<QComboBox*>(grid->Editor("SPI2"));
        ASSERT_NE(spi, nullptr);
        spi->setCurrentIndex(spi->findText("G6,G7,G8,G9"));
        Picture(form, "edit_24bit_device");
        QTest::mouseClick(Child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
    });
    ASSERT_TRUE(form.EditDspDevice("DSPIC30F2010", result));
    EXPECT_EQ(radios, 0) << "no opcode choice on the 24-bit form";
    TDeviceRecord saved = Find("DSPIC30F2010");
    EXPECT_EQ(saved.PortMask('A'), 0x34);
    EXPECT_EQ(saved.PortHigh(0), 0x12);
    EXPECT_EQ(saved.Spi2(), 2);

    // The file after the first save is the reference that Quit and the missing-part open must
    // leave untouched.
    const std::string bytes = qeltest::ReadText(path_);
    WhenShown(&form, [&] {
        auto* port = Child<QLineEdit>(form, "portB");
        port->selectAll();
        QTest::keyClicks(port, "1111");
        QTest::mouseClick(Child<QPushButton>(form, "Quit"), Qt::LeftButton);
    });
    ASSERT_TRUE(form.EditDspDevice("DSPIC30F2010", result));
    EXPECT_TRUE(qeltest::ReadText(path_) == bytes) << "Quit wrote the record";

    // A missing part returns false but still puts the requested name in result.
    EXPECT_FALSE(form.EditDspDevice("NO SUCH PART", result)) << "a missing record opens nothing";
    EXPECT_EQ(result, "NO SUCH PART");
    EXPECT_TRUE(qeltest::ReadText(path_) == bytes);
}

// Every caption of the property sheet shows whole beside its indentation,
// and every choice shows its text and arrow, on each form and family.
TEST_F(EditForms, EveryCaptionAndChoiceOfTheSheetShowsWhole) {
    struct Case {
        const char* device;
        bool dsp;
        const char* picture;
    } cases[] = {
        {"PIC16F877A", false, "edit_device_sheet_pic16"},
        {"PIC18F452", false, "edit_device_sheet_pic18"},
        {"DSPIC30F2010", true, "edit_24bit_device_sheet"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<partedit::TDeviceEditForm> form;
        if (c.dsp)
            form = std::make_unique<partedit::TFceeditdsp>();
        else
            form = std::make_unique<partedit::Tedit_device>();
        form->SetIcdStyleNames(styles_);
        std::vector<std::string> cut;
        int captions = 0, choices = 0;
        // Rows spanning the first column are group headings and are skipped. Every other row's
        // caption is measured against the first column's width.
        WhenShown(form.get(), [&] {
            auto* grid = Child<cegrid::TInspectorView>(*form, "Grid1");
            const int margins = qeltest::CellMargins(*grid);
            for (QTreeWidgetItemIterator it(grid); *it; ++it) {
                QTreeWidgetItem* item = *it;
                if (item->isFirstColumnSpanned()) continue;  // a group's heading
                int depth = 1;                               // the root is decorated
                for (auto* p = item->parent(); p != nullptr; p = p->parent()) ++depth;
                // The need is depth times the indentation, plus the caption's text width, plus the
                // cell margins. For example, a row under one group has depth 2: with an
                // indentation of 20, text of 100 and margins of 8, it needs 148.
                const int need = depth * grid->indentation() +
                                 QFontMetrics(item->font(0)).horizontalAdvance(item->text(0)) +
                                 margins;
                ++captions;
                if (need > grid->columnWidth(0))
                    cut.push_back(item->text(0).toStdString() + " needs " + std::to_string(need));
                if (auto* combo = qobject_cast<QComboBox*>(grid->itemWidget(item, 1))) {
                    ++choices;
                    // A drop-down narrower than its size hint would cut off its text or arrow.
                    if (combo->width() < combo->sizeHint().width())
                        cut.push_back("the choice of " + item->text(0).toStdString());
                }
            }
            Picture(*form, c.picture);
            QTest::mouseClick(Child<QPushButton>(*form, "Quit"), Qt::LeftButton);
        });
        std::string result;
        // The cast matches the type made above for c.dsp, since each form opens through its own
        // method.
        ASSERT_TRUE(c.dsp
                        ? static_cast<partedit::TFceeditdsp&>(*form).EditDspDevice(c.device, result)
                        : static_cast<partedit::Tedit_device&>(*form).EditDevice(c.device, result))
            << c.device;
        // The floors on captions and choices keep an empty or half-built sheet from passing with
        // nothing cut.
        EXPECT_GT(captions, 20) << c.device;
        EXPECT_GT(choices, 0) << c.device;
        // Cut items are reported only after the form has closed, one failure for each.
        for (const std::string& what : cut) ADD_FAILURE() << c.device << ": " << what;
    }
}

}  // namespace
