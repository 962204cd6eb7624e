// The "Update Firmware" window's model over images in a temporary install
// base: what each firmware source preference and each choice in the window
// gives, "Ok" with a missing other file, lists that do not belong
// together, the description of the other file on the description timer
// (virtual clock), and the other file kept in the per-connection section.
#include "icd/firmwareselectionwnd_model.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/fwfinder.h"
#include "icd/archivesel_model.h"
#include "icd/targetstate.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/support/bigfile.h"
#include "tests/support/icdtest.h"

namespace fs = std::filesystem;
using Refs = std::vector<std::string>;

namespace {

// The window, where it would be shown: what it showed, and the user's part.
class TSelectionWindow final : public icd::TFirmwareSelectionModel {
 public:
    // Each case in the table resets this to 0, so a final 0 means SelectFirmware produced its
    // result without showing the window, and 1 means it was shown once.
    int shown = 0;
    // Recorded when the window is shown, before the scripted user acts, so the test sees how the
    // window itself set up the MPLAB button.
    bool mplabEnabled = false;
    std::string checkedAtShow;  // "Z", "M", "O" or "R<n>" for a radio item
    // The scripted user; when empty, ShowModal returns false, which the "cancelled" case expects
    // to become fcCancelled.
    std::function<bool(TSelectionWindow&)> user;

 protected:
    bool ShowModal() override {
        ++shown;
        mplabEnabled = ButtonEnabled(icd::fbMplab);
        // A checked radio item is reported first, ahead of any checked button; with no radio item
        // and no checked button the record is empty.
        checkedAtShow = RadioIndex() >= 0             ? "R" + std::to_string(RadioIndex())
                        : ButtonChecked(icd::fbZuv)   ? "Z"
                        : ButtonChecked(icd::fbMplab) ? "M"
                        : ButtonChecked(icd::fbOther) ? "O"
                                                      : "";
        // The user's return value stands for pressing Ok (true) or closing the window (false).
        return user ? user(*this) : false;
    }
};

// "Firmware Selection": picks the entry given, or cancels.
class TArchiveWindow final : public icd::TArchiveSelModel {
 public:
    int pick = 0;  // -1: cancel
    int shown = 0;

 protected:
    // With pick 0 the first offered member is taken; the cases expect "pic16.hex" for it, because
    // other.hex in the archive declares firmware type 0x60, not 0x25.
    bool ShowModal() override {
        ++shown;
        if (pick < 0) return false;
        SetItemIndex(pick);
        return true;
    }
};

class FirmwareSelection : public ::testing::Test {
 protected:
    void SetUp() override {
        // TargetState() is global, so it is reset before and after each test; otherwise a firmware
        // source preference or a listener would leak into the next test.
        icd::TargetState() = icd::TTargetState{};
        // Linking the archive picker makes an archive given as the other file open the scripted
        // "Firmware Selection" instead of a real window.
        window_.ArchiveSelection = &archiveWindow_;
        // Images for revision 0x25 in the compiler folder, and an archive of
        // two beside them.
        Image(base_.Compiler("a.hex"), "0x02", "0x06", "1");
        // a.hex and b.hex declare different target types (1 and 2), so each is the latest for its
        // own family and both become radio items.
        Image(base_.Compiler("b.hex"), "0x02", "0x07", "2");
        // The stage images go only into the archive; other.hex has firmware type 0x60.
        Image(base_.Dir() / "stage/pic16.hex", "0x02", "0x08", "1");
        Image(base_.Dir() / "stage/other.hex", "0x02", "0x09", "1", "0x60");
        // The archive fw.fw lists other.hex first and pic16.hex second.
        icdtest::RunTool("tar", {"--format=ustar", "-cf", archive_, "other.hex", "pic16.hex"},
                         base_.Dir() / "stage");
    }
    void TearDown() override { icd::TargetState() = icd::TTargetState{}; }

    // Writes an image whose header gives the version, the firmware types (0x25 unless given) and
    // the target types.
    static void Image(const fs::path& file, const std::string& major, const std::string& minor,
                      const std::string& targets, const std::string& types = "0x25") {
        icdtest::WriteFirmware(file, {"FIRMWARE_MAJOR=" + major, "FIRMWARE_MINOR=" + minor,
                                      "FIRMWARE_TYPES=" + types, "TARGET_TYPES=" + targets});
    }
    // The lists as the update road makes them.
    void Lists() {
        Refs files, descriptions, latest;
        icd::FirmwareFinder().ListCompatible(0x25, 0xFFFF, files);
        icd::FirmwareFinder().DescribeAll(files, descriptions);
        icd::FirmwareFinder().LatestPerTarget(0x25, latest);
        std::vector<int> indexes;
        // Maps each latest path to its position in files. A path missing from files would give
        // files.size(), an index SetLists rejects (see the {2} case in
        // ListsThatDoNotBelongTogether).
        for (const auto& l : latest)
            indexes.push_back(int(std::find(files.begin(), files.end(), l) - files.begin()));
        window_.SetLists(files, descriptions, indexes);
    }

    icdtest::TInstallBase base_;
    // base_ is declared before archive_, so it is built first and Dir() is valid here.
    std::string archive_ = (base_.Dir() / "fw.fw").string();
    // Answers file dialogs as scripted and records each message; the first test checks that this
    // record stays empty.
    platform::ui::TScriptedUi ui_;
    TSelectionWindow window_;
    TArchiveWindow archiveWindow_;
};

}  // namespace

TEST_F(FirmwareSelection, EachPreferenceAndChoiceGivesItsFile) {
    Lists();
    // a.hex is the newest for PIC16, b.hex for PIC18: both are latest.
    const Refs files = window_.Files();
    // Only the two compiler images are expected, so files[0] is a.hex and files[1] is b.hex, which
    // the cases below name as their expected files.
    ASSERT_EQ(files, (Refs{base_.Compiler("a.hex"), base_.Compiler("b.hex")}));
    ASSERT_EQ(window_.RadioItems().size(), 2u);
    const std::string loose = (base_.Dir() / "stage" / "pic16.hex").string();
    // A folder named like an archive on the way to a loose file.
    const std::string inFwFolder = (base_.Dir() / "x.fw" / "new.hex").string();
    // The image sits under a folder whose name ends in .fw; the cases expect its plain path back,
    // with no "|member" suffix.
    Image(inFwFolder, "0x02", "0x0A", "1");
    // Builds a user who checks Other, types the file and presses Ok; OkClick's answer becomes
    // ShowModal's result.
    auto other = [](std::string file) {
        return [file](TSelectionWindow& w) {
            w.ButtonClick(icd::fbOther);
            w.FirmwareEditChange(file);
            return w.OkClick();
        };
    };
    // Same files, but no latest indexes, so there are no radio items; the window then starts with
    // "Z", "M" or "O" checked.
    auto noLatest = [&] { window_.SetLists(files, {"A", "B"}, {}); };

    struct Case {
        const char* what;
        uint8_t preference;
        // The cases use 7, 6, 5 and 4. By the case names and the expected MPLAB state, clearing 1
        // drops the maker's firmware and clearing 2 drops MPLAB.
        uint8_t flags;
        std::function<void()> arrange;  // file dialog answers, other lists
        std::function<bool(TSelectionWindow&)> user;
        int result;
        std::string file;
        int shown;
        std::string checkedAtShow;
        bool mplabEnabled;
    } cases[] = {
        {"the first latest version", icd::fsUserSelects, 7, nullptr,
         [](TSelectionWindow&) { return true; }, icd::fcListEntry, files[0], 1, "R0", true},
        {"another latest version", icd::fsUserSelects, 7, nullptr,
         [](TSelectionWindow& w) {
             // Item 1 is b.hex, the second latest version, so files[1] is expected.
             w.RadioGroupClick(1);
             return true;
         },
         icd::fcListEntry, files[1], 1, "R0", true},
        {"another version from the combo", icd::fsUserSelects, 7, nullptr,
         [](TSelectionWindow& w) {
             // Checking the maker's button enables the combo; index 1 is b.hex.
             w.ButtonClick(icd::fbZuv);
             w.ComboChange(1);
             return true;
         },
         icd::fcListEntry, files[1], 1, "R0", true},
        {"MPLAB in the window", icd::fsUserSelects, 7, nullptr,
         [](TSelectionWindow& w) {
             // fcMplab carries no file, so the loop does not compare the selected file for it.
             w.ButtonClick(icd::fbMplab);
             return true;
         },
         icd::fcMplab, "", 1, "R0", true},
        {"another file", icd::fsUserSelects, 7, nullptr, other(loose), icd::fcOtherFile, loose, 1,
         "R0", true},
        {"an archive as the other file", icd::fsUserSelects, 7, nullptr, other(archive_),
         icd::fcOtherFile, archive_ + "|pic16.hex", 1, "R0", true},
        {"no member chosen", icd::fsUserSelects, 7, [&] { archiveWindow_.pick = -1; },
         other(archive_), icd::fcCancelled, "", 1, "R0", true},
        {"cancelled", icd::fsUserSelects, 7, nullptr, nullptr, icd::fcCancelled, "", 1, "R0", true},
        {"preference 1", icd::fsOwn, 7, nullptr, nullptr, icd::fcListEntry, files[0], 0, "", false},
        {"preference 1 without latest versions", icd::fsOwn, 7, noLatest,
         [](TSelectionWindow&) { return true; }, icd::fcListEntry, files[0], 1, "Z", true},
        {"preference 2", icd::fsMicrochip, 7, nullptr, nullptr, icd::fcMplab, "", 0, "", false},
        {"preference 2 without MPLAB", icd::fsMicrochip, 5, nullptr, nullptr, icd::fcCancelled, "",
         1, "R0", false},
        {"preference 3, a file", icd::fsOther, 7, [&] { ui_.AnswerFile(loose); }, nullptr,
         icd::fcOtherFile, loose, 0, "", false},
        {"preference 3, a file in a folder named .fw", icd::fsOther, 7,
         [&] { ui_.AnswerFile(inFwFolder); }, nullptr, icd::fcOtherFile, inFwFolder, 0, "", false},
        {"preference 3, an archive", icd::fsOther, 7, [&] { ui_.AnswerFile(archive_); }, nullptr,
         icd::fcOtherFile, archive_ + "|pic16.hex", 0, "", false},
        {"preference 3, no member chosen", icd::fsOther, 7,
         [&] {
             // The file dialog gives the archive, then the member picker is cancelled, so the
             // whole choice is cancelled without the window ever showing.
             ui_.AnswerFile(archive_);
             archiveWindow_.pick = -1;
         },
         nullptr, icd::fcCancelled, "", 0, "", false},
        {"preference 3 cancelled", icd::fsOther, 7, [&] { ui_.CancelFile(); }, nullptr,
         icd::fcCancelled, "", 0, "", false},
        {"preferences need the maker's firmware offered", icd::fsOwn, 6, noLatest, nullptr,
         icd::fcCancelled, "", 1, "M", true},
        {"neither the maker's nor MPLAB offered", icd::fsUserSelects, 4, noLatest, other(loose),
         icd::fcOtherFile, loose, 1, "O", false},
    };
    // Lists are rebuilt for each case because noLatest replaces them.
    for (const auto& c : cases) {
        Lists();
        window_.shown = 0;
        window_.user = c.user;
        // Some cases set pick to -1 in arrange, so it is reset to 0 first.
        archiveWindow_.pick = 0;
        icd::TargetState().SetFirmwareSource(c.preference);
        if (c.arrange) c.arrange();
        const int result = window_.SelectFirmware(c.flags, 0x25, true);
        EXPECT_EQ(result, c.result) << c.what;
        // Only fcListEntry and fcOtherFile carry a file to compare.
        if (result == icd::fcListEntry || result == icd::fcOtherFile) {
            EXPECT_EQ(window_.GetSelectedFile(), c.file) << c.what;
        }
        EXPECT_EQ(window_.shown, c.shown) << c.what;
        // The recorded state is only set when the window was shown.
        if (c.shown) {
            EXPECT_EQ(window_.checkedAtShow, c.checkedAtShow) << c.what;
            EXPECT_EQ(window_.mplabEnabled, c.mplabEnabled) << c.what;
        }
    }
    // No case, cancelled or not, shows a message.
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
    // The open dialog as preference 3 showed it.
    ASSERT_FALSE(ui_.FileDialogs().empty());
    // The first file dialog recorded belongs to "preference 3, a file", the first case that opens
    // one.
    const auto& dialog = ui_.FileDialogs().front();
    EXPECT_EQ(dialog.Title, "Update ICD Firmware");
    EXPECT_EQ(dialog.Filter, "Firmware Files|*.fw|Intel HEX files|*.hex");
    EXPECT_EQ(dialog.InitialDir, pc_dirs::IcdDir()) << "the program's folder";
}

TEST_F(FirmwareSelection, AMemberChosenThroughThePreferenceIsTheOtherFile) {
    Lists();
    // A radio choice made beforehand; the preference path has to override it.
    window_.RadioGroupClick(1);
    ui_.AnswerFile(archive_);
    icd::TargetState().SetFirmwareSource(icd::fsOther);
    ASSERT_EQ(window_.SelectFirmware(7, 0x25, true), icd::fcOtherFile);
    // The archive picker opens once, through the preference path, without the main window.
    EXPECT_EQ(archiveWindow_.shown, 1);
    EXPECT_TRUE(window_.ButtonChecked(icd::fbOther));
    EXPECT_EQ(window_.RadioIndex(), -1) << "the radio item chosen before no longer counts";
    EXPECT_EQ(window_.GetSelectedFile(), archive_ + "|pic16.hex");
}

// Ok checks the edit only while Other is checked: a missing path, a folder or an empty edit is
// refused with an error, while with the maker's button checked the missing path in the edit is
// ignored.
TEST_F(FirmwareSelection, OkWantsAnExistingOtherFile) {
    Lists();
    struct Case {
        icd::TFirmwareButton checked;
        std::string edit;
        bool closes;
    } cases[] = {
        {icd::fbOther, (base_.Dir() / "missing.hex").string(), false},
        {icd::fbOther, base_.Compiler().string(), false},  // a folder
        {icd::fbOther, "", false},
        {icd::fbOther, base_.Compiler("a.hex"), true},
        {icd::fbZuv, (base_.Dir() / "missing.hex").string(), true},
    };
    for (const auto& c : cases) {
        // Cleared for each case so every expected message is compared on its own.
        ui_.ClearHistory();
        window_.ButtonClick(c.checked);
        window_.FirmwareEditChange(c.edit);
        EXPECT_EQ(window_.OkClick(), c.closes) << c.edit;
        EXPECT_EQ(ui_.HistoryText(),
                  c.closes ? "" : "ICD Error: Please select a valid firmware file.\n")
            << c.edit;
    }
}

TEST_F(FirmwareSelection, ListsThatDoNotBelongTogetherAreAnInternalError) {
    Lists();
    const Refs before = window_.Files();
    // One description for two files, and a latest index of 2 when there are only two files: both
    // are mismatched lists.
    for (const auto& [descriptions, latest] :
         std::vector<std::pair<Refs, std::vector<int>>>{{{"A"}, {}}, {{"A", "B"}, {2}}}) {
        try {
            window_.SetLists({"a.hex", "b.hex"}, descriptions, latest);
            ADD_FAILURE() << "lists taken";
        } catch (const icd::EFirmwareListError& e) {
            EXPECT_STREQ(e.what(), "Internal error: In UpdateZuvList");
        }
    }
    // A refused SetLists throws before it changes anything, so the earlier lists remain.
    EXPECT_EQ(window_.Files(), before) << "the lists before stay";
    window_.SetLists({"a.hex", "b.hex"}, {"A", "B"}, {});
    EXPECT_FALSE(window_.RadioGroupVisible()) << "no latest version hides the radio group";
    window_.SetLists({"a.hex", "b.hex"}, {"A", "B"}, {1, 0});
    // Radio items follow the order of the latest indexes and show the descriptions: {1, 0} gives
    // "B" then "A".
    EXPECT_EQ(window_.RadioItems(), (Refs{"B", "A"}));
}

TEST_F(FirmwareSelection, TheOtherFileIsDescribedAtTheNextTickNotWhenTyped) {
    platform::TVirtualClock clock;
    platform::TScopedClock scoped(clock);
    // One description timer period, advanced on the virtual clock so no real time passes.
    constexpr int kTick = icd::TFirmwareSelectionModel::kDescriptionTimerMs;
    const std::string hex = base_.Compiler("a.hex");
    // The expected description below drops the trailing CRLF and adds the "ZUV Firmware " prefix.
    qeltest::WriteText(base_.Dir() / "stage/ver.txt", "v2.08 for the Umbo-40\r\nbeta\r\n");
    const std::string withVersion = (base_.Dir() / "ver.fw").string();
    icdtest::RunTool("tar", {"--format=ustar", "-cf", withVersion, "pic16.hex", "ver.txt"},
                     base_.Dir() / "stage");
    // Counts the entries in tmp: after each description, any extracted copy of ver.txt must be
    // removed again.
    auto copies = [&] { return std::distance(fs::directory_iterator(base_.Dir() / "tmp"), {}); };
    // A ver.txt far longer than a version, and a typed image far larger than
    // a HEX file: described as nothing, unread.
    qeltest::WriteText(base_.Dir() / "stage/long/ver.txt", std::string(8192, 'v'));
    const std::string longVersion = (base_.Dir() / "long.fw").string();
    icdtest::RunTool("tar", {"--format=ustar", "-cf", longVersion, "ver.txt"},
                     base_.Dir() / "stage/long");
    const std::string huge = (base_.Dir() / "huge.hex").string();
    // A sparse file, so a large size costs no disk space.
    qeltest::MakeSparseFile(huge);

    // Not shown: the timer does not run.
    window_.FirmwareEditChange(hex);
    clock.Advance(kTick);
    window_.PollTimer();
    // Even calling the tick handler directly before FormShow leaves the description empty.
    window_.Timer1Timer();
    EXPECT_EQ(window_.Description(), "");

    // Showing starts the timer; the edit typed before showing is described at the first full tick,
    // and kTick - 1 is not enough.
    window_.FormShow();
    clock.Advance(kTick - 1);
    window_.PollTimer();
    EXPECT_EQ(window_.Description(), "") << "not before the tick";
    clock.Advance(1);
    window_.PollTimer();
    // The expected text comes from the same finder, so only the timing is under test.
    const std::string hexText = icd::FirmwareFinder().Describe(hex);
    ASSERT_FALSE(hexText.empty());
    EXPECT_EQ(window_.Description(), hexText);

    struct Case {
        std::string file;
        std::string description;
    } cases[] = {
        {withVersion, "ZUV Firmware v2.08 for the Umbo-40\r\nbeta"},
        {archive_, ""},  // no ver.txt
        {(base_.Dir() / "missing.hex").string(), ""},
        {(base_.Dir() / "stage/ver.txt").string(), ""},
        {longVersion, ""},
        {huge, ""},
        {hex, hexText},
    };
    // Tracks the previous description: after a change of the edit, the old text must stay until
    // the next tick.
    std::string before = window_.Description();
    for (const auto& c : cases) {
        window_.FirmwareEditChange(c.file);
        window_.PollTimer();
        EXPECT_EQ(window_.Description(), before) << c.file << ": not when typed";
        clock.Advance(kTick);
        window_.PollTimer();
        EXPECT_EQ(window_.Description(), c.description) << c.file;
        EXPECT_EQ(copies(), 0) << c.file << ": the copy of ver.txt is released";
        before = c.description;
    }

    // A described file is not read again until the edit changes.
    Image(hex, "0x03", "0x00", "1");
    clock.Advance(kTick);
    window_.PollTimer();
    EXPECT_EQ(window_.Description(), hexText);
    // Hidden, the timer stops.
    window_.FormHide();
    window_.FirmwareEditChange(withVersion);
    clock.Advance(kTick);
    window_.PollTimer();
    EXPECT_EQ(window_.Description(), hexText);
}

TEST_F(FirmwareSelection, TheOtherFileIsKeptInTheConnectionsSection) {
    platform::TIniFile ini(base_.Dir() / "qel.ini");
    ini.WriteString("VED-IDO", "other firmware file", "/fw/new.fw");
    // Only a registered listener receives the loaded settings and reports its edit when the
    // settings are saved.
    icd::TargetState().AddListener(&window_);
    // The "other firmware file" key of the given section goes into the edit.
    icd::TargetState().LoadSettings(ini, "VED-IDO");
    EXPECT_EQ(window_.FirmwareEdit(), "/fw/new.fw");
    window_.FirmwareEditChange("/fw/newer.hex");
    // The current edit is written under the section given here, not the one it was loaded from.
    icd::TargetState().SaveSettings(ini, "ZER-IZIVUR");
    EXPECT_EQ(ini.ReadString("ZER-IZIVUR", "other firmware file", ""), "/fw/newer.hex");
    // A section without the key yields an empty edit.
    icd::TargetState().LoadSettings(ini, "EMPTY");
    EXPECT_EQ(window_.FirmwareEdit(), "") << "empty by default";
}
