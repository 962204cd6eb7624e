// The Editor Properties: its options and colours in qel.ini (with the
// conversion of the old colour keys), the resolved colour table the editors
// get, and the window offscreen through its real controls.
#include "ide/editor/editorsyntaxoptions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "ide/editor/editorbase.h"
#include "ide/editor/editorsyntaxoptions_model.h"
#include "ide/editor/sourceeditorview.h"
#include "ide/editor/syntaxpaint.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/support/tempdir.h"

using namespace editor;

namespace {

// Each window test owns its QApplication, which needs argc and argv alive as long as it is.
struct TApp {
    int argc = 1;
    char name[32] = "editor_properties_test";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

}  // namespace

TEST(EditorColorScheme, PresetsAndTheResolvedTable) {
    TColorClass scheme;
    EXPECT_EQ(scheme.Pairs, DefaultColorScheme()) << "a new scheme is the Default preset";
    scheme.LoadPreset(128 + 3);  // modulo 128: Ocean
    EXPECT_EQ(scheme.Pairs[ceFont], (TColorPair{0xFF0000, 0xFFFF00}));
    EXPECT_EQ(scheme.Pairs[ceBraceMatching], (TColorPair{0xFFFF00, 0x800080}));
    EXPECT_EQ(ColorSpeedSettings()[4].Name, std::string("Visual Studio (TM)"));
    // KeyName makes the qel.ini key from "fg" or "bg", chosen by the flag, followed by the
    // element's name.
    EXPECT_EQ(TColorClass::KeyName(ceBraceMatching, false), "bgBrace_matching");
    EXPECT_EQ(TColorClass::KeyName(cePreprocessors, true), "fgPreprocessors");

    // ResolveColorTable fills each kNoColor side from Font. In the third case Font has no
    // foreground but a 0x400000 background, so Comments keep their 0x00FF00 foreground and take
    // 0x400000 as background.
    const struct {
        TColorPair font, comments;
        TColorPair wantComments;
    } cases[] = {
        // Comments take the Font background where theirs is none.
        {{0x000000, 0xC0FFFF}, {0x808080, kNoColor}, {0x808080, 0xC0FFFF}},
        // With the Font colours none too, black on white.
        {{kNoColor, kNoColor}, {kNoColor, kNoColor}, {0x000000, 0xFFFFFF}},
        {{kNoColor, 0x400000}, {0x00FF00, kNoColor}, {0x00FF00, 0x400000}},
    };
    for (const auto& c : cases) {
        // Each case starts from the Default scheme, so only the Font and Comments pairs differ
        // between cases.
        TColorTable table = DefaultColorScheme();
        table[ceFont] = c.font;
        table[ceComments] = c.comments;
        EXPECT_EQ(ResolveColorTable(table)[ceComments], c.wantComments);
    }
}

TEST(EditorOptionsIni, DefaultsAndARoundTripKeepTheirSectionsAndKeys) {
    qeltest::TempDir dir;
    platform::TIniFile ini(dir / "qel.ini");
    // Reading an empty qel.ini yields every default the editor starts with.
    const TEditorOptions fresh = ReadEditorOptions(ini);
    EXPECT_TRUE(fresh.VScroll && fresh.HScroll && fresh.SyntaxHighlighting &&
                fresh.AutoHighlightBrackets && fresh.AutoIndent && fresh.AutoPositionBrace &&
                fresh.LeftMarginVisible && fresh.RightMarginVisible);
    EXPECT_FALSE(fresh.WordStar || fresh.RealTabs || fresh.LineNumbersVisible);
    EXPECT_EQ(fresh.TabSize, 3);
    EXPECT_EQ(fresh.LeftMarginWidth, 25);
    EXPECT_EQ(fresh.RightMarginWidth, 80);
    EXPECT_EQ(fresh.Font, TEditorFont{});
    EXPECT_EQ(fresh.Font.Name, "Fixedsys");
    EXPECT_EQ(fresh.Colors, DefaultColorScheme());

    TEditorOptions o = fresh;
    o.VScroll = false;
    o.WordStar = true;
    o.TabSize = 5;
    o.RealTabs = true;
    o.LeftMarginWidth = 31;
    o.Font = {"Courier", 12, true, false, true};
    o.ColorSpeed = 2;
    o.Colors[ceKeywords] = {0x123456, kNoColor};
    WriteEditorOptions(ini, o);
    const TEditorOptions back = ReadEditorOptions(ini);
    EXPECT_FALSE(back.VScroll);
    EXPECT_TRUE(back.WordStar && back.RealTabs);
    EXPECT_EQ(back.TabSize, 5);
    EXPECT_EQ(back.LeftMarginWidth, 31);
    EXPECT_EQ(back.Font, o.Font);
    EXPECT_EQ(back.ColorSpeed, 2);
    EXPECT_EQ(back.Colors, o.Colors);
    // Stored files keep these places: the tab size beside [editoptions],
    // booleans as 1 and 0, colours as Windows colour values.
    EXPECT_EQ(ini.ReadString("editoroptions", "tabsize", ""), "5");
    // The tab size lives only in [editoroptions]; the other editor flags stay in [editoptions].
    EXPECT_FALSE(ini.ValueExists("editoptions", "tabsize"));
    EXPECT_EQ(ini.ReadString("editoptions", "vscroll", ""), "0");
    EXPECT_EQ(ini.ReadString("editoptions", "autoposcruely", ""), "1");
    EXPECT_EQ(ini.ReadInteger("colors", "fgKeywords", 0), 0x123456);
    EXPECT_EQ(ini.ReadInteger("colors", "bgKeywords", 0), 0x1FFFFFFF);
    EXPECT_EQ(ini.ReadString("font", "underline", ""), "1");
}

// A hand-edited qel.ini may hold any number; each comes back within what
// the editor offers.
TEST(EditorOptionsIni, NumbersOutOfRangeAreKeptToWhatTheEditorOffers) {
    // A pointer to member lets one loop check a different int field of TEditorOptions for each
    // case.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        int TEditorOptions::*field;
        int want;
    };
    // Traces: 1000000000 is clamped down to 32; 4294967298 does not fit an int, so the default 3
    // is kept; -5 and 0 rise to 1; lmarginwidth clamps to 0..200 and rmarginwidth to 0..4096.
    const Case cases[] = {
        {"editoroptions", "tabsize", "1000000000", &TEditorOptions::TabSize, 32},
        {"editoroptions", "tabsize", "10000000", &TEditorOptions::TabSize, 32},
        {"editoroptions", "tabsize", "4294967298", &TEditorOptions::TabSize, 3},  // no int
        {"editoroptions", "tabsize", "-5", &TEditorOptions::TabSize, 1},
        {"editoroptions", "tabsize", "0", &TEditorOptions::TabSize, 1},  // as the editor takes it
        {"editoroptions", "tabsize", "32", &TEditorOptions::TabSize, 32},
        {"editoptions", "lmarginwidth", "2147483647", &TEditorOptions::LeftMarginWidth, 200},
        {"editoptions", "lmarginwidth", "-40", &TEditorOptions::LeftMarginWidth, 0},
        {"editoptions", "rmarginwidth", "1000000000", &TEditorOptions::RightMarginWidth, 4096},
        {"editoptions", "rmarginwidth", "-1", &TEditorOptions::RightMarginWidth, 0},
    };
    qeltest::TempDir dir;
    for (const Case& c : cases) {
        // Each case rewrites the file with only its own key, so every other option reads as its
        // default.
        qeltest::WriteText(dir / "qel.ini",
                           std::string("[") + c.section + "]\r\n" + c.key + "=" + c.value + "\r\n");
        EXPECT_EQ(ReadEditorOptions(platform::TIniFile(dir / "qel.ini")).*c.field, c.want)
            << c.key << "=" << c.value;
    }
    // The font size is not clamped as the tab size is: 1000000000, 0 and -12 all fall back to size
    // 9.
    for (const char* size : {"1000000000", "0", "-12"}) {
        qeltest::WriteText(dir / "qel.ini", std::string("[font]\r\nsize=") + size + "\r\n");
        EXPECT_EQ(ReadEditorOptions(platform::TIniFile(dir / "qel.ini")).Font.Size, 9) << size;
    }
    // The editor itself takes no tab stop beyond the widest either.
    TEditorBase editor;
    // The editor clamps both ways: 1000000000 becomes kMaxTabSize and 0 becomes 1.
    editor.SetTabSize(1000000000);
    EXPECT_EQ(editor.TabSize(), TEditorBase::kMaxTabSize);
    editor.SetTabSize(0);
    EXPECT_EQ(editor.TabSize(), 1);
}

// The colour boxes offer a colour 0x00BBGGRR or Automatic, the scheme box
// its five presets: anything else stored reads as the default.
TEST(EditorOptionsIni, AColourOrSchemeNoBoxOffersReadsAsTheDefault) {
    // 255 and 0xFFFFFF are stored as they are, and 536870911 (0x1FFFFFFF) reads as kNoColor.
    // 16777216 (one past 0xFFFFFF), -1 and "$7FFFFFFF" each read as the Default scheme's Comments
    // foreground.
    const TColorTable defaults = DefaultColorScheme();
    qeltest::TempDir dir;
    for (const auto& [stored, want] :
         std::vector<std::pair<std::string, TWinColor>>{{"255", 255},
                                                        {"16777215", 0xFFFFFF},
                                                        {"536870911", kNoColor},
                                                        {"16777216", defaults[ceComments].Fg},
                                                        {"-1", defaults[ceComments].Fg},
                                                        {"$7FFFFFFF", defaults[ceComments].Fg}}) {
        qeltest::WriteText(dir / "qel.ini", "[colors]\r\nfgComments=" + stored + "\r\n");
        EXPECT_EQ(ReadEditorOptions(platform::TIniFile(dir / "qel.ini")).Colors[ceComments].Fg,
                  want)
            << stored;
    }
    // clrspeed takes 0 to 4; 5, -1 and "1e1" all read as 0.
    for (const auto& [stored, want] :
         std::vector<std::pair<std::string, int>>{{"4", 4}, {"5", 0}, {"-1", 0}, {"1e1", 0}}) {
        qeltest::WriteText(dir / "qel.ini", "[editoptions]\r\nclrspeed=" + stored + "\r\n");
        EXPECT_EQ(ReadEditorOptions(platform::TIniFile(dir / "qel.ini")).ColorSpeed, want)
            << stored;
    }
}

// The old layout held one colour per key. Font color and background become the Font pair;
// selection and bracematch become backgrounds; comments, keywords and preproc become foregrounds.
// The side that is not filled stays kNoColor.
TEST(EditorOptionsIni, OldColourKeysAreConvertedOnce) {
    qeltest::TempDir dir;
    qeltest::WriteText(dir / "qel.ini",
                       "[font]\r\nname=Courier\r\ncolor=255\r\n"
                       "[colors]\r\nbackground=12632256\r\nselection=8388608\r\ncomments=32768\r\n"
                       "keywords=16711680\r\npreproc=128\r\nbracematch=65535\r\n");
    platform::TIniFile ini(dir / "qel.ini");
    // ConvertOldColorKeys returns true when it converts, and it removes the old keys (checked
    // below).
    ASSERT_TRUE(ConvertOldColorKeys(ini));
    for (const auto& [section, key] :
         std::vector<std::pair<const char*, const char*>>{{"font", "color"},
                                                          {"colors", "background"},
                                                          {"colors", "selection"},
                                                          {"colors", "comments"},
                                                          {"colors", "keywords"},
                                                          {"colors", "preproc"},
                                                          {"colors", "bracematch"}})
        EXPECT_FALSE(ini.ValueExists(section, key)) << section << " " << key << " is gone";
    const TEditorOptions o = ReadEditorOptions(ini);
    EXPECT_EQ(o.Colors[ceFont], (TColorPair{255, 12632256}));
    EXPECT_EQ(o.Colors[ceSelection], (TColorPair{kNoColor, 8388608}));
    EXPECT_EQ(o.Colors[ceComments], (TColorPair{32768, kNoColor}));
    EXPECT_EQ(o.Colors[ceKeywords], (TColorPair{16711680, kNoColor}));
    EXPECT_EQ(o.Colors[cePreprocessors], (TColorPair{128, kNoColor}));
    EXPECT_EQ(o.Colors[ceBraceMatching], (TColorPair{kNoColor, 65535}));
    EXPECT_EQ(o.Font.Name, "Courier");

    // Converted once: new colours written since stay as they are.
    ini.WriteInteger("colors", "fgFont", 0x00AA00);
    // With the old keys gone, a second call finds nothing, returns false and leaves the newer
    // fgFont alone.
    EXPECT_FALSE(ConvertOldColorKeys(ini));
    EXPECT_EQ(ReadEditorOptions(ini).Colors[ceFont].Fg, 0x00AA00u);
}

TEST(EditorOptionsFields, NumberFieldsAndTheEditorFont) {
    // TScriptedUi records message boxes in History instead of showing them.
    platform::ui::TScriptedUi ui;
    int value = 4;
    // On success ReadIntegerField stores the number and shows nothing. On failure it keeps the old
    // value and shows one Error box that names the field.
    EXPECT_TRUE(ReadIntegerField("12", "Tab size", value));
    EXPECT_EQ(value, 12);
    EXPECT_TRUE(ui.History().empty());
    EXPECT_FALSE(ReadIntegerField("3x", "Tab size", value));
    EXPECT_EQ(value, 12) << "kept";
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "Error converting the value to integer in Tab size");
    EXPECT_EQ(ui.History()[0].kind, platform::ui::TBoxKind::Error);

    // An empty size box gives size 9, the same fallback ReadEditorOptions uses.
    EXPECT_EQ(MakeEditorFont("Courier", "", false, false, false).Size, 9) << "empty size box";
    const TEditorFont f = MakeEditorFont("Courier", "14", true, true, false);
    EXPECT_EQ(f, (TEditorFont{"Courier", 14, true, true, false}));

    // The sample has 14 lines, the last one empty. kSampleBraceCol and kSamplePartnerCol are
    // 1-based columns, hence the -1 to index the string.
    const auto lines = SampleLines();
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[2], "int function(long param)           ");
    EXPECT_EQ(lines[2][kSampleBraceCol - 1], '(');
    EXPECT_EQ(lines[2][kSamplePartnerCol - 1], ')');
    EXPECT_EQ(lines.back(), "");
}

// ---------------------------------------------------------------- the window

class EditorPropertiesWindow : public ::testing::Test {
 protected:
    // Every window test starts from these values: line numbers on, tab size 4, a bgFont of
    // 14745599 and an fgKeywords of 128. The later checks compare against them.
    void SetUp() override {
        qeltest::WriteText(iniPath(),
                           "[editoptions]\r\nlinenumvisible=1\r\n[editoroptions]\r\ntabsize=4\r\n"
                           "[font]\r\nname=Monospace\r\nsize=10\r\n"
                           "[colors]\r\nbgFont=14745599\r\nfgKeywords=128\r\n");
        // The callback gives the form the settings path; the read-only test shows that the refusal
        // message uses this path.
        form =
            std::make_unique<TFrmEditorProperties>(nullptr, [this] { return iniPath().string(); });
        form->LoadSettings(platform::TIniFile(iniPath()));
    }
    std::filesystem::path iniPath() const { return dir / "qel.ini"; }
    // EXPECT rather than ASSERT, because ASSERT_* only works in functions that return void; a
    // missing widget is reported by its object name.
    template <typename T>
    T* Child(const char* name) {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Declared first, so the QApplication exists before the form is built and is destroyed after
    // it.
    TApp app;
    qeltest::TempDir dir;
    std::unique_ptr<TFrmEditorProperties> form;
};

TEST_F(EditorPropertiesWindow, OceanColoursTheSampleAtOnceAndCancelRestoresQelIni) {
    form->show();
    ASSERT_NE(form->Sample(), nullptr) << "the sample is made when the window shows";
    TSourceEditorView& sample = *form->Sample();
    EXPECT_TRUE(sample.Control().ReadOnly());
    EXPECT_TRUE(sample.Control().SampleEditor);
    EXPECT_EQ(sample.Control().LineCount(), 14);
    EXPECT_TRUE(sample.Control().BraceActive());
    EXPECT_EQ(sample.Control().Colors()[ceFont].Bg, 14745599u) << "the colours of qel.ini";

    auto* pages = Child<QTabWidget>("PageControl");
    // The third page holds the colour controls, cbColorSpeed among them.
    pages->setCurrentIndex(2);
    auto* speed = Child<QComboBox>("cbColorSpeed");
    speed->setFocus();
    while (speed->currentText() != "Ocean") QTest::keyClick(speed, Qt::Key_Down);
    EXPECT_EQ(sample.Control().Colors()[ceFont], (TColorPair{0xFF0000, 0xFFFF00}));
    sample.resize(300, 200);
    // A pixel near the bottom-right corner lies past all text, so it shows only the Font
    // background.
    const QImage shot = sample.viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() - 5, shot.height() - 5), WinColor(0xFFFF00))
        << "the sample's background is Ocean's";
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(form->grab().save(QString(QEL_TEST_SCREENSHOTS) + "/editorproperties.png"));

    // Cancel hides the window, frees the sample and puts back the options loaded from qel.ini. It
    // also returns the scheme box to index 0 and writes nothing.
    Child<QPushButton>("Cancel")->click();
    EXPECT_EQ(form->Sample(), nullptr) << "hiding the window frees the sample";
    EXPECT_EQ(form->Options().Colors[ceFont].Bg, 14745599u);
    EXPECT_EQ(form->Options().Colors[ceKeywords].Fg, 128u);
    EXPECT_EQ(speed->currentIndex(), 0);
    EXPECT_FALSE(platform::TIniFile(iniPath()).ValueExists("colors", "fgSelection"))
        << "Cancel writes nothing";
}

TEST_F(EditorPropertiesWindow, AnElementsColoursShowInTheBoxesAndAChoiceIsStored) {
    form->show();
    auto* elements = Child<QListWidget>("lstElements");
    auto* fg = Child<QComboBox>("cbForeground");
    auto* bg = Child<QComboBox>("cbBackground");
    // Choosing an element in the list loads its two colours into the boxes. Comments come from the
    // Default scheme, with no background of their own.
    elements->setCurrentRow(ceComments);
    EXPECT_EQ(fg->currentText(), "Gray");
    EXPECT_EQ(bg->currentText(), "Automatic");
    elements->setCurrentRow(ceFont);
    // 14745599 has no colour name, so the box lists the colour's own name() text.
    EXPECT_EQ(bg->currentText(), WinColor(14745599).name()) << "an unnamed colour of its own";
    elements->setCurrentRow(ceKeywords);
    EXPECT_EQ(fg->currentText(), "Maroon");
    fg->setCurrentIndex(fg->findText("Automatic"));
    EXPECT_EQ(form->Options().Colors[ceKeywords].Fg, kNoColor);
    // The sample gets the resolved table, so an Automatic keyword foreground shows the Font
    // foreground, 0x000000 here.
    EXPECT_EQ(form->Sample()->Control().Colors()[ceKeywords].Fg, 0x000000u)
        << "the sample takes the Font colour for an automatic element";
    bg->setCurrentIndex(bg->findText("Yellow"));
    // Colours are stored as 0x00BBGGRR, so Yellow, which is full red and full green, is 0x00FFFF.
    EXPECT_EQ(form->Options().Colors[ceKeywords].Bg, 0x00FFFFu);
}

TEST_F(EditorPropertiesWindow, LettersInTheSizeBoxDoNothing) {
    form->show();
    Child<QTabWidget>("PageControl")->setCurrentIndex(1);
    auto* size = Child<QComboBox>("cbFontSize");
    size->lineEdit()->clear();
    QTest::keyClicks(size->lineEdit(), "1a2b");
    EXPECT_EQ(size->currentText(), "12");
    QTest::keyClicks(size, "x");
    EXPECT_EQ(size->currentText(), "12");
    EXPECT_EQ(form->EditorFont().Size, 12);
    auto* sample = Child<QLabel>("FontSample");
    EXPECT_EQ(sample->font().pointSize(), 12) << "the font sample follows the size";
    // Two Backspaces empty the box, and an empty size means 9, as with MakeEditorFont.
    QTest::keyClick(size->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(size->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(size->currentText(), "");
    EXPECT_EQ(form->EditorFont().Size, 9) << "an empty size box gives size 9";
    Child<QCheckBox>("chkBold")->click();
    EXPECT_TRUE(form->EditorFont().Bold);
    EXPECT_TRUE(sample->font().bold());

    // The left margin is visible by default, so its width field starts enabled; unchecking the
    // margin disables the field.
    auto* left = Child<QCheckBox>("chkLeftMargin");
    auto* leftWidth = Child<QLineEdit>("edtLeftMargin");
    EXPECT_TRUE(leftWidth->isEnabled());
    left->click();
    EXPECT_FALSE(leftWidth->isEnabled()) << "the width field follows its margin";
}

// A number field that holds no number, or one its option does not take
// (the editor's tab sizes, the gutter's widths, the columns), is refused
// with a message naming the field and the range; the dialog stays open on
// it with the value it had and every other choice.
TEST_F(EditorPropertiesWindow,
       AFieldThatHoldsNoNumberOrOneOutOfRangeKeepsItsValueAndTheDialogOpen) {
    platform::ui::TScriptedUi ui;
    // OnOptionsAccepted runs only when OK succeeds, so this counter shows whether the options were
    // applied.
    int applied = 0;
    form->OnOptionsAccepted = [&] { ++applied; };
    const std::string noNumber = "Error converting the value to integer in ";
    const struct {
        const char* field;
        const char* typed;
        std::string message;
        const char* page;
        // page is the tab the dialog shows after the refusal, and kept is the value the field
        // returns to.
        const char* kept;
    } cases[] = {
        {"edtTabSize", "4x", noNumber + "Tab size", "&General", "4"},
        {"edtTabSize", "0", "Tab size must be a number from 1 to 32", "&General", "4"},
        {"edtTabSize", "-1", "Tab size must be a number from 1 to 32", "&General", "4"},
        {"edtTabSize", "33", "Tab size must be a number from 1 to 32", "&General", "4"},
        {"edtTabSize", "1000000000", "Tab size must be a number from 1 to 32", "&General", "4"},
        {"edtLeftMargin", "4x", noNumber + "Left margin width", "&Display", "25"},
        {"edtLeftMargin", "201", "Left margin width must be a number from 0 to 200", "&Display",
         "25"},
        {"edtRightMargin", "4x", noNumber + "Right margin", "&Display", "80"},
        {"edtRightMargin", "4097", "Right margin must be a number from 0 to 4096", "&Display",
         "80"},
    };
    auto* pages = Child<QTabWidget>("PageControl");
    auto* wordStar = Child<QCheckBox>("chkWordStar");
    for (const auto& c : cases) {
        ui.ClearHistory();
        form->show();
        auto* edit = Child<QLineEdit>(c.field);
        edit->clear();
        QTest::keyClicks(edit, c.typed);
        // Toggling WordStar gives a pending choice that must survive the refusal. It toggles on
        // each case, so chosen alternates.
        wordStar->click();
        const bool chosen = wordStar->isChecked();
        // Moving to the third page first shows that the refusal switches back to the field's own
        // page.
        pages->setCurrentIndex(2);
        // A snapshot of the file, to prove that a refused OK writes nothing.
        const std::string before = qeltest::ReadText(iniPath());
        Child<QPushButton>("OK")->click();
        EXPECT_TRUE(form->isVisible()) << c.field;
        // HistoryText lists each recorded box as its kind, a colon and its text, one per line.
        EXPECT_EQ(ui.HistoryText(), "Error: " + c.message + "\n");
        EXPECT_EQ(edit->text(), c.kept) << c.field << ": the value it had";
        EXPECT_EQ(pages->tabText(pages->currentIndex()), c.page) << c.field;
        EXPECT_EQ(wordStar->isChecked(), chosen) << c.field << ": the other choices stay";
        EXPECT_EQ(applied, 0) << c.field;
        EXPECT_EQ(qeltest::ReadText(iniPath()), before) << c.field << ": nothing written";
        const std::string typed = c.typed;
        if (std::string(c.field) == "edtTabSize" && (typed == "4x" || typed == "33")) {
            QDir().mkpath(QEL_TEST_SCREENSHOTS);
            const QString picture = typed == "4x" ? "/editorproperties-bad-number.png"
                                                  : "/editorproperties-tab-size-out-of-range.png";
            EXPECT_TRUE(form->grab().save(QString(QEL_TEST_SCREENSHOTS) + picture));
        }

        // OK again takes the kept value and the other choices.
        Child<QPushButton>("OK")->click();
        EXPECT_FALSE(form->isVisible()) << c.field;
        EXPECT_EQ(std::exchange(applied, 0), 1) << c.field;
        EXPECT_EQ(form->WordStar(), chosen) << c.field;
        const platform::TIniFile ini(iniPath());
        // The refused value never reaches the file, and the settings loaded in SetUp survive the
        // write.
        EXPECT_EQ(ini.ReadInteger("editoroptions", "tabsize", -1), 4) << c.field;
        EXPECT_EQ(ini.ReadString("editoptions", "wordstar", ""), chosen ? "1" : "0") << c.field;
        EXPECT_EQ(ini.ReadString("editoptions", "linenumvisible", ""), "1");
        EXPECT_EQ(ini.ReadInteger("colors", "bgFont", 0), 14745599);
    }
}

// A settings file the user may not write: OK says so naming the file and the
// dialog stays open with the choices, applied nowhere yet; the old colour
// keys of such a file are read all the same, and it is left as it is.
TEST_F(EditorPropertiesWindow, OkOnAReadOnlySettingsFileKeepsTheDialogOpen) {
    platform::ui::TScriptedUi ui;
    const std::string old =
        "[font]\r\nname=Courier\r\ncolor=255\r\n[colors]\r\nbackground=12632256\r\n";
    qeltest::WriteText(iniPath(), old);
    // Removing the owner's write permission makes the write at OK fail.
    std::filesystem::permissions(iniPath(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    form->LoadSettings(platform::TIniFile(iniPath()));
    EXPECT_EQ(form->Options().Colors[ceFont], (TColorPair{255, 12632256}));
    int applied = 0;
    form->OnOptionsAccepted = [&] { ++applied; };
    form->show();
    auto* wordStar = Child<QCheckBox>("chkWordStar");
    wordStar->click();
    const bool chosen = wordStar->isChecked();
    Child<QPushButton>("OK")->click();
    EXPECT_TRUE(form->isVisible()) << "the dialog closed on a refused write";
    ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
    // rfind with position 0 checks only that the message begins with this text and the path.
    EXPECT_EQ(ui.History()[0].text.rfind("Unable to write to " + iniPath().string(), 0), 0u)
        << ui.HistoryText();
    EXPECT_EQ(wordStar->isChecked(), chosen);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(qeltest::ReadText(iniPath()), old);
    // Closes the still-open dialog before the fixture tears down.
    form->reject();
}
