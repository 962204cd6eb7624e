/*
 * Tests the product table and the helpers around it. These cover the fixed product rows and their
 * defaults, the family-letter table linking letters to compilers and device families, and reading
 * and rewriting the "+F" letter in project options. They also cover the installation inventory,
 * which marks rows present, missing or in error from files in fake install folders, and the chain
 * that follows "Try" suggestions in compiler output. A shelltest::TInstallBase built with engine
 * names already yields statuses, while files written into its folders afterwards need an explicit
 * CheckInstallation before the table shows them.
 */
#include "compiler/compilertable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>

#include "common/pc_dirs.h"
#include "tests/support/shelltest.h"

using namespace shell;
using qeltest::WriteText;

namespace {

TEST(CompilerTable, RowsKeepTheirFixedOrderAndKinds) {
    InitProductTable();
    const auto& t = ProductTable();
    // The size is asserted before indexing, so that the highest case row, 21, is known to be in
    // range.
    ASSERT_EQ(t.size(), 22u);
    struct Case {
        int row;
        const char* shortName;
        const char* description;
        bool compiler;
    } cases[] = {
        {0, "Brisa", "Microchip 12 bit compiler", true},
        {1, "Calvo", "Microchip 14 bit compiler", true},
        {5, "Klym", "Microchip 24 bit compiler", true},
        {6, "QEL", "IDE", false},
        {9, "FerixL", "Microchip 16 bit Linux compiler", true},
        {14, "MPLAB", "MPLAB 7 Plug-In", false},
        {21, "ZUVDOWNLOAD", "Download Manager", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(t[c.row].ShortName, c.shortName);
        EXPECT_EQ(t[c.row].Description, c.description);
        EXPECT_EQ(t[c.row].IsCompiler, c.compiler);
        EXPECT_EQ(t[c.row].Status, psNotFound);
        EXPECT_EQ(t[c.row].VersionText, "???");
    }
}

TEST(CompilerTable, FoldersAreThoseOfTheInstallation) {
    EXPECT_EQ(ShellFolders().dllDir, pc_dirs::DllDir());
    EXPECT_EQ(ShellFolders().compilerDir, pc_dirs::CompilerDir());
    EXPECT_EQ(ShellFolders().baseDir, pc_dirs::BaseDir());
}

TEST(CompilerTable, ProductIndexIgnoresCaseAndGivesMinusOneForStrangers) {
    struct Case {
        const char* name;
        int row;
    } cases[] = {{"calvo", 1}, {"CALVO", 1}, {"QEL", 6}, {"vor-kad", 13}, {"Calv", -1}, {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(ProductIndex(c.name), c.row) << c.name;
}

// The one table of family letters, a row per letter: a project's options,
// zuvc's "+F" and a new project's device family all read it.
TEST(CompilerTable, EachFamilyLetterNamesItsCompilerAndItsDevices) {
    const struct {
        char letter;
        const char* compiler;
        int deviceFamily;  // -1: the letter of no device family
    } letters[] = {
        {'A', "Lumet", 5}, {'B', "Brisa", 0},  {'C', "Nimbo", -1},
        {'D', "Klym", 6},  {'G', "Dorla", -1}, {'H', "Ferix", 3},
        {'M', "Calvo", 1}, {'S', "Nimbo", 4},  {'U', "Ulvan", 2},
    };
    // The sizes must agree first, because the loop compares FamilyLetters with this array position
    // by position, so the order matters too.
    ASSERT_EQ(FamilyLetters().size(), std::size(letters));
    for (size_t i = 0; i < std::size(letters); ++i) {
        const auto& l = letters[i];
        SCOPED_TRACE(std::string(1, l.letter));
        EXPECT_EQ(FamilyLetters()[i].letter, l.letter);
        EXPECT_EQ(FamilyCompiler(l.letter), l.compiler);
        // The cast to unsigned char keeps std::tolower away from negative char values, which it
        // does not accept.
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(l.letter)));
        EXPECT_EQ(FamilyCompiler(lower), l.compiler);
        EXPECT_EQ(ProjectCompiler(std::string("+F") + l.letter), l.compiler);
        // The letter is still found after other options, with a lowercase f, and further options
        // may follow it.
        EXPECT_EQ(ProjectCompiler(std::string("-A +f") + lower + " +Y9"), l.compiler);
        if (l.deviceFamily >= 0) {
            EXPECT_EQ(DeviceFamilyLetter(uint8_t(l.deviceFamily)), l.letter);
        }
    }
    // Every compiler of the product table's 24-bit, PIC18, 14-bit, 12-bit,
    // SX and UC rows has a letter.
    for (int row = 0; row <= 5; ++row) {
        InitProductTable();
        const std::string name = ProductTable()[size_t(row)].ShortName;
        EXPECT_TRUE(std::any_of(FamilyLetters().begin(), FamilyLetters().end(),
                                [&](const TFamilyLetter& f) { return f.compiler == name; }))
            << name;
    }
    // Each of these is refused: no letter, a letter outside the table (Z, E), a digit, a missing
    // plus, or a space inside the token.
    for (const char* none : {"", "+F", "x +F", "+FZ", "+F1", "F", "+ FH", "+FE"})
        EXPECT_EQ(ProjectCompiler(none), "") << none;
    // Parsing stops at the first "+F", so an unknown Z there hides the valid H after it.
    EXPECT_EQ(ProjectCompiler("+FZ +FH"), "") << "the first +F counts";
    // Values outside the known device families, including 200, give the letter 0.
    EXPECT_EQ(DeviceFamilyLetter(7), 0) << "memory devices have no compiler";
    EXPECT_EQ(DeviceFamilyLetter(200), 0);
}

// A wizard writing over an older project gives its options the new part's
// letter where ProjectCompiler reads one, the other options kept; a family
// no compiler takes leaves the options naming none.
TEST(CompilerTable, AProjectsOptionsTakeANewFamilyWhereTheLetterIsRead) {
    const struct {
        const char* options;
        char letter;
        const char* made;
    } cases[] = {
        {"+FH", 'M', "+FM"},         {"-A +fh +Y9", 'M', "-A +FM +Y9"},
        {"+F +Y9", 'H', "+FH +Y9"},  {"+FZ +FH", 'M', "+FM +FH"},
        {"+Y9", 'H', "+FH +Y9"},     {"", 'S', "+FS"},
        {"+FH +Y9 +FM", 0, " +Y9 "}, {"++FHFM", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // For example, "-A +fh +Y9" with 'M' becomes "-A +FM +Y9", and "+Y9" with 'H' gets "+FH "
        // put in front. Only the first "+F" token is replaced, but with letter 0 every one is
        // dropped.
        const std::string made = WithProjectFamily(c.options, c.letter);
        EXPECT_EQ(made, c.made);
        // Whatever was written must read back as that family's compiler, or as none when the
        // letter is 0.
        EXPECT_EQ(ProjectCompiler(made), c.letter != 0 ? FamilyCompiler(c.letter) : "");
    }
}

TEST(CompilerTable, InventoryMarksEnginesInTheDllFolderAsInstalled) {
    shelltest::TInstallBase base({"calvo", "ferix"});
    const auto& t = ProductTable();
    for (int row = 0; row < kProductCount; ++row) {
        SCOPED_TRACE(t[row].ShortName);
        // Rows 1 and 2 are the only present ones, whichever order the names were given in.
        const bool present = row == 1 || row == 2;
        EXPECT_EQ(t[row].Status, present ? psPresent : psNotFound);
        if (row >= 10) {
            EXPECT_EQ(t[row].VersionText, "???");
        }
    }
}

TEST(CompilerTable, SelectorOffersInstalledCompilersWithoutTheLastWord) {
    shelltest::TInstallBase base({"ferix", "calvo"});
    // The IDE row is forced present to show that InstalledCompilerRows skips rows that are not
    // compilers. The result also follows table order, not the order the engines were listed.
    ProductTable()[kIdeRow].Status = psPresent;  // present, but never a compiler
    EXPECT_EQ(InstalledCompilerRows(), (std::vector<int>{1, 2}));
    // "Microchip 14 bit compiler" loses only its final word.
    EXPECT_EQ(SelectorText(ProductTable()[1]), "Microchip 14 bit");
}

TEST(CompilerTable, InventoryReadsVersionsFromManifestsAndDatesFromFiles) {
    shelltest::TInstallBase base;
    const auto& f = base.Folders();
    WriteText(f.ideDir / "qel", "");
    WriteText(f.ideDir / "qel.version", "[040904E4]\nFileVersion=4.2.1\n");
    // The copy in the compiler folder wins when it exists.
    WriteText(f.compilerDir / "qel", "");
    WriteText(f.compilerDir / "qel.version", "[04090000]\nFileVersion=4.3\n");
    WriteText(f.icdDir / "icd", "");  // no manifest: no version resource
    WriteText(f.downloadDir / "zuvdownload", "");
    // This manifest has a section but no FileVersion value.
    WriteText(f.downloadDir / "zuvdownload.version", "[StringFileInfo]\nOther=1\n");
    WriteText(f.compilerDir / "usb" / "readme.txt", "x");
    CheckInstallation();

    const auto& t = ProductTable();
    EXPECT_EQ(t[6].Status, psPresent);
    EXPECT_EQ(t[6].VersionText, "4.3");
    // A file with no manifest beside it is marked as an error with this text, not as present.
    EXPECT_EQ(t[10].Status, psError);
    EXPECT_EQ(t[10].ErrorText, "Bad EXE format");
    // A manifest without the value leaves "???", which is as bad.
    EXPECT_EQ(t[21].Status, psError);
    // Row 17 is expected to show a file date instead of a version.
    EXPECT_EQ(t[17].Status, psPresent);
    const std::string date = t[17].VersionText;  // dd-MMM-yy
    // The expected form is two digits, a dash, a three-letter month and a dash, then two digits,
    // nine characters in all.
    ASSERT_EQ(date.size(), 9u) << date;
    EXPECT_TRUE(std::isdigit(date[0]) && std::isdigit(date[1]) && date[2] == '-' &&
                date[6] == '-' && std::isdigit(date[7]) && std::isdigit(date[8]))
        << date;
    EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(date.substr(3, 3)),
              std::string::npos)
        << date;
    // Nothing was written for row 18, so it stays not found.
    EXPECT_EQ(t[18].Status, psNotFound);
}

TEST(CompilerTable, TrySuggestionTakesTheRestAfterOneCharacter) {
    struct Case {
        const char* line;
        const char* name;
    } cases[] = {
        {"*** Wrong chip - Try Ferix", "Ferix"},
        {"- Try Calvo and more", "Calvo and more"},
        {"*** Wrong chip - Try", ""},
        {"*** Error 12 \"a.c\" Line 3: no", ""},
    };
    // The name is the rest of the line after "Try" and one more character. A bare "Try" or a line
    // without it gives the empty string.
    for (const auto& c : cases) EXPECT_EQ(TrySuggestion(c.line), c.name) << c.line;
}

TEST(CompilerTable, TryChainRefusesACompilerTriedInTheSameCommand) {
    // The starting compiler counts as already tried. Names are compared ignoring case, and each
    // compiler is allowed only once.
    TTryChain chain("Calvo");
    EXPECT_TRUE(chain.Allow("Ferix"));
    EXPECT_FALSE(chain.Allow("CALVO"));
    EXPECT_FALSE(chain.Allow("Ferix"));
    EXPECT_TRUE(chain.Allow("Brisa"));
}

}  // namespace
