// partedit run in process, as a user meets it, on an install base of its
// own with a copy of the built devices.dat: the list window's commands
// driven through its real controls while the program's loop runs, the
// answers to its questions from the scripted ui, and what each command left
// in the file read back through the database reader. Pictures go to
// screenshots/.
#include "partedit/partedit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "common/pc_chipr.h"
#include "partedit/ceedit_model.h"
#include "platform/ui.h"
#include "tests/partedit/formtest.h"
#include "tests/partedit/installbase.h"
#include "tests/support/bigfile.h"
#include "tests/support/hangbound.h"
#include "tests/support/tempdir.h"

namespace {

using pc_chipr::TDeviceRecord;
using Step = std::function<bool()>;

using partedittest::App;
using partedittest::Picture;

// The visible top-level window with that caption, nullptr when none.
QWidget* Window(const QString& caption) {
    // Only visible windows count, so a closed form stops being found.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == caption) return w;
    return nullptr;
}

template <typename T>
T* ChildOf(QWidget* w, const char* name) {
    // A missing window gives nullptr without a crash; either way a missing child is recorded as a
    // failure.
    T* c = w ? w->findChild<T*>(name) : nullptr;
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Clicks from the event loop, so that a modal form the click opens does
// not hold up the step that clicked.
void PostClick(QWidget* w, const char* button) {
    QPushButton* b = ChildOf<QPushButton>(w, button);
    // singleShot with a delay of 0 runs the click on a later pass of the event loop, after the
    // step has returned; with b as context the call is dropped if the button is destroyed first.
    if (b) QTimer::singleShot(0, b, [b] { b->click(); });
}

// While the list window is hidden or closed this is nullptr, with a failure recorded by ChildOf.
QListWidget* List() { return ChildOf<QListWidget>(Window("Device Table Editor"), "listbox1"); }

QStringList Entries() {
    QStringList out;
    if (QListWidget* l = List())
        for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

bool SelectEntry(const QString& text) {
    QListWidget* l = List();
    // A missing entry records a failure and leaves the current row as it was.
    const int row = l ? int(Entries().indexOf(text)) : -1;
    EXPECT_GE(row, 0) << text.toStdString();
    if (row >= 0) l->setCurrentRow(row);
    return row >= 0;
}

class Program : public ::testing::Test {
 protected:
    // Runs partedit with param while the steps run one after another, each
    // tried every 10 ms until it answers true; the exit code. Windows still
    // open when only a hang can explain it are closed and the test fails.
    int RunWith(const char* param, std::vector<Step> steps) {
        // next is shared with the step timer below: a step answering false is tried again on the
        // next tick, and only true moves on to the following step.
        size_t next = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (next < steps.size() && steps[next]()) ++next;
        });
        // A timer of its own, as a step's click can wait in a modal form.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // One deadline for the whole run: rejecting every visible dialog and closing all windows
        // lets partedit::Run return so the test can report instead of hanging.
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            timer.stop();
            ADD_FAILURE() << "partedit hangs at step " << next << "\n" << ui_.HistoryText();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
            QApplication::closeAllWindows();
        });
        watchdog.start(qeltest::kHangMs);
        timer.start(10);
        // argv needs writable strings, hence the char arrays and p.data(); an empty param gives
        // argc 1, so partedit sees no argument at all.
        char name[] = "partedit";
        std::string p = param;
        char* argv[] = {name, p.data(), nullptr};
        // Both timers fire inside partedit's own event loop, which runs until this call returns.
        const int code = partedit::Run(*param ? 2 : 1, argv);
        EXPECT_EQ(next, steps.size()) << "steps left when partedit ended";
        return code;
    }
    TDeviceRecord Find(const std::string& name) {
        TDeviceRecord rec;
        // Points the reader at this test's copy on every call, so the lookup never depends on
        // which database was set last; a name not found records a failure and returns a default
        // record.
        pc_chipr::SetDeviceDb(db_.string());
        EXPECT_TRUE(pc_chipr::FindDevice(name, rec)) << name;
        return rec;
    }
    // How many boxes showed text.
    int Shown(const std::string& text) const {
        int n = 0;
        // Counts exact matches only; a box whose text merely contains the text is not counted.
        for (const auto& box : ui_.History()) n += box.text == text;
        return n;
    }
    static Step Close() {
        return [] {
            // BitBtn5 is posted rather than clicked, and the step never waits: it answers true at
            // once.
            PostClick(Window("Device Table Editor"), "BitBtn5");
            return true;
        };
    }
    // Waits for a record editor, notes the name it shows and quits it.
    static Step QuitEditor(const char* caption, std::string& shown,
                           const std::string& picture = {}) {
        return [caption, &shown, picture] {
            // Answers false until the editor is up, so the run keeps polling; shown is captured by
            // reference and is filled when the step succeeds.
            QWidget* w = Window(caption);
            if (!w) return false;
            shown = ChildOf<QLabel>(w, "device_name")->text().toStdString();
            if (!picture.empty()) Picture(*w, picture);
            PostClick(w, "Quit");
            return true;
        };
    }
    static Step Hidden(const char* caption) {
        // Waiting for the editor to go keeps the next step from finding the one just quit.
        return [caption] { return Window(caption) == nullptr; };
    }

    App app_;
    platform::ui::TScriptedUi ui_;
    partedittest::TInstallBase base_;
    const std::filesystem::path& db_ = base_.Db();
};

TEST_F(Program, ADatabaseFarLargerThanItsBlockNumbersReachIsRefusedBeforeItIsRead) {
    std::filesystem::remove(db_);
    // The file's size is kHugeFileBytes, beyond the limit the message below names.
    qeltest::MakeSparseFile(db_);
    const qeltest::TFileStamp before = qeltest::StampOf(db_);
    QStringList entries{"not read"};
    const uint64_t readBefore = qeltest::BytesReadSoFar();
    const int code = RunWith("", {[&] {
                                      // The list window still opens, with no entries, and the
                                      // program ends with code 0.
                                      if (!Window("Device Table Editor")) return false;
                                      entries = Entries();
                                      return true;
                                  },
                                  Close()});
    EXPECT_LT(qeltest::BytesReadSoFar() - readBefore, qeltest::kRefusalReadBytes);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(entries.isEmpty()) << entries.join(",").toStdString();
    const std::string message = db_.string() + " is " + std::to_string(qeltest::kHugeFileBytes) +
                                " bytes; a device database holds at most 102400000 bytes";
    EXPECT_NE(ui_.HistoryText().find(message), std::string::npos) << ui_.HistoryText();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux, hence the factor of 1024 before comparing with the byte
    // bound.
    EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes);
    EXPECT_EQ(qeltest::StampOf(db_), before) << "the database was changed";
}

TEST_F(Program, CopyMakesAnUpperCaseDeviceCreatedTodayThatOpensAndSavesInItsEditor) {
    const TDeviceRecord source = Find("PIC16F877A");
    std::string shown;
    QStringList after;
    bool partsChecked = false;
    const int code = RunWith("", {[&] {
                                      QWidget* w = Window("Device Table Editor");
                                      if (!w) return false;
                                      partsChecked = ChildOf<QRadioButton>(w, "parts")->isChecked();
                                      Picture(*w, "reviewdev");
                                      if (!SelectEntry("PIC16F877A")) return true;
                                      // The answer is queued before the click, so the copy's name
                                      // prompt takes it; the lower-case answer comes back upper
                                      // case in the editor and the list.
                                      ui_.AnswerInput("pic16f877x");
                                      // Copy is posted because it opens the Edit Device form
                                      // modally, which would otherwise hold this step.
                                      PostClick(w, "BitBtn4");
                                      return true;
                                  },
                                  QuitEditor("Edit Device", shown), Hidden("Edit Device"),
                                  [&] {
                                      after = Entries();
                                      // Edit on the new entry: a port typed in and saved.
                                      SelectEntry("PIC16F877X");
                                      PostClick(Window("Device Table Editor"), "BitBtn2");
                                      return true;
                                  },
                                  [&] {
                                      QWidget* edit = Window("Edit Device");
                                      if (!edit) return false;
                                      auto* port = ChildOf<QLineEdit>(edit, "portA");
                                      port->selectAll();
                                      // The port is typed as eight binary digits: 00000101 is
                                      // 0x05, the mask checked after the run.
                                      QTest::keyClicks(port, "00000101");
                                      PostClick(edit, "BitBtn1");
                                      return true;
                                  },
                                  Hidden("Edit Device"), Close()});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(partsChecked);
    EXPECT_EQ(shown, "PIC16F877X") << ui_.HistoryText();
    EXPECT_TRUE(after.contains("PIC16F877X"));
    const TDeviceRecord copy = Find("PIC16F877X");
    const int today = int(std::floor(partedit::NowAsDateTime())) - 30000;
    EXPECT_EQ(copy.Created(), today);
    EXPECT_EQ(copy.ProgramSize(), source.ProgramSize());
    EXPECT_EQ(copy.PortMask('A'), 0x05) << "the edit was saved";
    EXPECT_EQ(Find("PIC16F877A").PortMask('A'), source.PortMask('A'));
    EXPECT_EQ(Find("PIC16F877A").Bytes()[0], source.Bytes()[0]) << "the source stays";
}

TEST_F(Program, ADeletedRecordsPlaceTakesTheNextCopyAndEachKindOpensItsForm) {
    Find("PIC16F84A");
    // LastPosition after a lookup gives where PIC16F84A sits, to compare with where the copy
    // lands.
    const uint32_t place = pc_chipr::LastPosition();
    std::string shownCopy, shownDsp;
    QStringList afterDelete, memories;
    const int code =
        RunWith("", {[&] {
                         QWidget* w = Window("Device Table Editor");
                         // With the window up but the entry missing the step ends at once, its
                         // failure already recorded, rather than being retried until the watchdog.
                         if (!w || !SelectEntry("PIC16F84A")) return w != nullptr;
                         ui_.Answer(platform::ui::qrYes);
                         // Delete is clicked directly: its question goes to the scripted ui and no
                         // form opens, so the entries can be read right after.
                         ChildOf<QPushButton>(w, "BitBtn3")->click();
                         afterDelete = Entries();
                         SelectEntry("PIC16F628A");
                         ui_.AnswerInput("NEWPART");
                         PostClick(w, "BitBtn4");
                         return true;
                     },
                     QuitEditor("Edit Device", shownCopy), Hidden("Edit Device"),
                     [&] {
                         // Its name holds no "DSP", yet the part is of the 24-bit family.
                         SelectEntry("PIC24FJ64GA002");
                         PostClick(Window("Device Table Editor"), "BitBtn2");
                         return true;
                     },
                     QuitEditor("Edit 24 bit Device", shownDsp), Hidden("Edit 24 bit Device"),
                     [&] {
                         QWidget* w = Window("Device Table Editor");
                         ChildOf<QRadioButton>(w, "memory")->click();
                         memories = Entries();
                         SelectEntry("24LC256");
                         PostClick(w, "BitBtn2");
                         return true;
                     },
                     [&] {
                         // The memory form is rejected without touching its controls; the step
                         // repeats until it has appeared.
                         auto* memory = qobject_cast<QDialog*>(Window("Memory Device"));
                         if (memory) memory->reject();
                         return memory != nullptr;
                     },
                     Close()});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Shown("Delete PIC16F84A?"), 1) << ui_.HistoryText();
    EXPECT_FALSE(afterDelete.contains("PIC16F84A"));
    EXPECT_EQ(shownCopy, "NEWPART");
    EXPECT_EQ(shownDsp, "PIC24FJ64GA002");
    EXPECT_EQ(memories, QStringList{"24LC256"});
    Find("NEWPART");
    EXPECT_EQ(pc_chipr::LastPosition(), place) << "the copy went into the deleted record's place";
    TDeviceRecord gone;
    EXPECT_FALSE(pc_chipr::FindDevice("PIC16F84A", gone));
}

TEST_F(Program, CopyRefusesNamesInUseInAnyCaseAndCutsBeforeChecking) {
    const std::string before = qeltest::ReadText(db_);
    const int code = RunWith(
        "", {[&] {
                 QWidget* w = Window("Device Table Editor");
                 if (!w || !SelectEntry("PIC16F877A")) return w != nullptr;
                 // The name is cut to its stored 15 characters before the check.
                 for (const char* name : {"pic16f84a", "PIC16F877A", "dspic33fj128gp7x", ""}) {
                     // Of the four, pic16f84a is in use in another case, PIC16F877A is the
                     // selected source itself, and the 16-character dspic33fj128gp7x is in use
                     // once cut to 15; the empty answer writes nothing, which leaves three
                     // refusals.
                     ui_.AnswerInput(name);
                     // Clicked directly, as a refused or empty name opens no editor.
                     ChildOf<QPushButton>(w, "BitBtn4")->click();
                 }
                 return true;
             },
             Close()});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Shown("That device is already defined."), 3) << ui_.HistoryText();
    EXPECT_TRUE(qeltest::ReadText(db_) == before) << "a refused or empty name writes nothing";
}

// A database the program cannot use is named with the reason, in the list
// window and in the selection tool alone, and the list stays empty.
TEST_F(Program, ADatabaseItCannotUseIsNamedWithTheReason) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    // The text file is not a whole number of 1024-byte blocks, while the 2048 x's are two whole
    // blocks and so fail at the fuse name table instead.
    const Case cases[] = {
        {"missing", [&] { fs::remove(db_); }, "is missing"},
        {"a text file", [&] { qeltest::WriteText(db_, "PIC16F877A 8192 368\n"); },
         "is not a device database: its size is not a whole number of 1024-byte blocks"},
        {"blocks without the fuse name table",
         [&] { qeltest::WriteText(db_, std::string(2048, 'x')); },
         "is not a device database: it does not begin with the fuse name table"},
        {"a folder",
         [&] {
             fs::remove(db_);
             fs::create_directory(db_);
         },
         "is not a device database: it is not a file"},
    };
    for (const Case& c : cases) {
        // Each case runs without a parameter for the list window and with "+S" for the selection
        // tool, each time on a fresh copy of the database.
        for (const char* param : {"", "+S"}) {
            SCOPED_TRACE(std::string(c.what) + " " + param);
            // A previous case may have left a folder at the path, which copy_file cannot
            // overwrite.
            if (fs::is_directory(db_)) fs::remove(db_);
            fs::copy_file(std::string(QEL_TEST_BASE) + "/utils/devices.dat", db_,
                          fs::copy_options::overwrite_existing);
            c.make();
            // Clearing the history makes History()[0] the first box of this run.
            ui_.ClearHistory();
            QStringList entries{"not read"};
            std::vector<Step> steps;
            if (*param == 0) {
                steps = {[&] {
                             if (!Window("Device Table Editor")) return false;
                             entries = Entries();
                             return true;
                         },
                         Close()};
            } else {
                steps = {[&] {
                    // The tool is a dialog; rejecting it ends a "+S" run, so no Close step
                    // follows.
                    auto* tool = qobject_cast<QDialog*>(Window("Device Selection Tool"));
                    if (tool) tool->reject();
                    return tool != nullptr;
                }};
            }
            EXPECT_EQ(RunWith(param, steps), 0);
            ASSERT_FALSE(ui_.History().empty()) << "nothing was said";
            const auto& box = ui_.History()[0];
            EXPECT_NE(box.text.find(db_.string()), std::string::npos) << box.text;
            EXPECT_NE(box.text.find(c.reason), std::string::npos) << box.text;
            EXPECT_EQ(box.kind, platform::ui::TBoxKind::Error);
            if (*param == 0) {
                EXPECT_TRUE(entries.isEmpty()) << entries.join(",").toStdString();
            }
        }
    }
}

// A file cut one block short lists its last record from half its bytes:
// the record is said to be damaged, and neither opens nor copies.
TEST_F(Program, ARecordWhoseSecondBlockIsMissingIsSaidDamagedAndNotOpened) {
    TDeviceRecord cut = Find("PIC18F452");
    cut.SetName("PIC18F9999");
    cut.SetSecondBlock(1);
    {
        // Appends one 1024-byte block of a record flagged as having a second block, so the file
        // ends one block short of that record.
        std::ofstream out(db_, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(cut.Bytes().data()), 1024);
    }
    // The stream's scope has ended, so the appended block is on disk before this read.
    const std::string before = qeltest::ReadText(db_);
    QStringList entries;
    const int code = RunWith("", {[&] {
                                      QWidget* w = Window("Device Table Editor");
                                      if (!w || !SelectEntry("PIC18F9999")) return w != nullptr;
                                      entries = Entries();
                                      // Edit and Copy are clicked directly: for this record
                                      // neither opens a form, each only shows the damaged message.
                                      ChildOf<QPushButton>(w, "BitBtn2")->click();
                                      ChildOf<QPushButton>(w, "BitBtn4")->click();
                                      return true;
                                  },
                                  Close()});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(entries.contains("PIC18F9999"));
    const std::string damaged = "The record PIC18F9999 in " + db_.string() +
                                " is damaged: its second block is missing, so it cannot be opened.";
    EXPECT_EQ(Shown(damaged), 3) << "at the list, at Edit and at Copy\n" << ui_.HistoryText();
    EXPECT_EQ(Window("Edit Device"), nullptr);
    EXPECT_TRUE(qeltest::ReadText(db_) == before) << "nothing was written";
}

TEST_F(Program, StartingWithIcdListsTheStylesOnceAndAStyleLetterIsTakenOnce) {
    bool icdChecked = false, partsAfter = false;
    QStringList styles, parts;
    const int code =
        RunWith("+icd", {[&] {
                             QWidget* w = Window("Device Table Editor");
                             if (!w) return false;
                             icdChecked = ChildOf<QRadioButton>(w, "icd_styles")->isChecked();
                             styles = Entries();
                             if (!SelectEntry("ICDA 16F87X")) return true;
                             // A copy's answer is the new style's letter then its description: "K
                             // desc" becomes "ICDK desc".
                             ui_.AnswerInput("K desc");
                             PostClick(w, "BitBtn4");
                             return true;
                         },
                         [&] {
                             // The ICD Information form opens on the new style.
                             if (QWidget* icd = Window("ICD Information ")) {
                                 if (auto* d = qobject_cast<QDialog*>(icd)) d->reject();
                                 return false;
                             }
                             return Entries().contains("ICDK desc");
                         },
                         [&] {
                             QWidget* w = Window("Device Table Editor");
                             SelectEntry("ICDA 16F87X");
                             // Only "1 x" begins with no letter, so it gives the one letter
                             // message; the other three are refused as already defined, which
                             // makes the count of three below.
                             for (const char* name : {"icdK desc", "C x", "ICDK other", "1 x"}) {
                                 ui_.AnswerInput(name);
                                 ChildOf<QPushButton>(w, "BitBtn4")->click();
                             }
                             // Clicking the parts radio leaves ICD Styles and lists parts without
                             // the ICD entries.
                             ChildOf<QRadioButton>(w, "parts")->click();
                             partsAfter = ChildOf<QRadioButton>(w, "parts")->isChecked();
                             parts = Entries();
                             return true;
                         },
                         Close()});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(icdChecked);
    ASSERT_FALSE(styles.isEmpty());
    for (const QString& s : styles) EXPECT_TRUE(s.startsWith("ICD")) << s.toStdString();
    EXPECT_TRUE(partsAfter) << "the radios leave ICD Styles";
    EXPECT_TRUE(parts.contains("PIC16F877A"));
    EXPECT_FALSE(parts.contains("ICDA 16F87X"));

    EXPECT_EQ(Shown("Copy from: @ICDA 16F87X"), 1) << ui_.HistoryText();
    EXPECT_EQ(Shown("An ICD style name begins with its letter, A to Z or a to z."), 1);
    EXPECT_EQ(Shown("That device is already defined."), 3) << ui_.HistoryText();
    int records = 0;
    pc_chipr::SetDeviceDb(db_.string());
    pc_chipr::TDeviceRecord style;
    // The new style is ICD record 11, and it has its second block set.
    ASSERT_TRUE(pc_chipr::FindIcdRecord(11, style));
    EXPECT_EQ(style.Name(), "@ICDK desc");
    EXPECT_EQ(style.SecondBlock(), 1);
    pc_chipr::FindIcdRecord(1, style);
    const auto source = style;
    pc_chipr::FindIcdRecord(11, style);
    // The first 512 bytes are compared with ICD record 1, the source style.
    EXPECT_TRUE(
        std::equal(source.Bytes().begin(), source.Bytes().begin() + 512, style.Bytes().begin()))
        << "the image is the source style's";
    // Walks the file by "@#" and a record number until the record named "@EOF" comes back,
    // counting names that begin "@ICDK": only the first copy wrote one.
    for (int b = 0;; ++b) {
        TDeviceRecord rec;
        pc_chipr::FindDevice("@#" + std::to_string(b), rec);
        if (rec.Name() == "@EOF") break;
        records += rec.Name().substr(0, 5) == "@ICDK";
    }
    EXPECT_EQ(records, 1);
}

TEST_F(Program, StartedToSelectOnlyTheToolShowsAndItsCloseEndsTheProgram) {
    std::string shown, defaults, none;
    bool listWindow = true;
    const int code =
        RunWith("+s", {[&] {
                           QWidget* tool = Window("Device Selection Tool");
                           if (!tool) return false;
                           listWindow = Window("Device Table Editor") != nullptr;
                           defaults = ChildOf<QLabel>(tool, "selected")->text().toStdString();
                           Picture(*tool, "fcesel");
                           // A row shortened by its revision letter opens its own record.
                           auto* table = ChildOf<QTableView>(tool, "Table");
                           // The row showing PIC16F877 is double-clicked from the event loop,
                           // since the editor it opens is modal; QuitEditor then notes that it
                           // opened PIC16F877A.
                           for (int r = 0; r < table->model()->rowCount(); ++r)
                               if (table->model()->index(r, 0).data().toString() == "PIC16F877") {
                                   const QModelIndex at = table->model()->index(r, 0);
                                   QTimer::singleShot(
                                       0, table, [table, at] { emit table->doubleClicked(at); });
                               }
                           return true;
                       },
                       QuitEditor("Edit Device", shown), Hidden("Edit Device"),
                       [&] {
                           QWidget* tool = Window("Device Selection Tool");
                           auto* ram = ChildOf<QLineEdit>(tool, "SRAM");
                           ram->setFocus();
                           ram->selectAll();
                           // 99999 as the RAM minimum is above every part, so the count reads "0
                           // Selected".
                           QTest::keyClicks(ram, "99999");
                           none = ChildOf<QLabel>(tool, "selected")->text().toStdString();
                           // Closing the tool ends the program, so no Close step follows for the
                           // list window.
                           PostClick(tool, "BitBtn1");
                           return true;
                       }});
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(listWindow) << "the list window stays hidden";
    EXPECT_NE(defaults, "0 Selected");
    // Whatever the number, the label is a count followed by " Selected".
    EXPECT_EQ(defaults.substr(defaults.find(' ')), " Selected");
    EXPECT_EQ(shown, "PIC16F877A");
    EXPECT_EQ(none, "0 Selected");
}

}  // namespace
