// The icd command line: each parameter alone, without case, the first rule
// that matches wins, a later one of a kind replaces an earlier one, and
// anything else is ignored and kept to be named. A path is never cut into
// an option and a file: a parameter that reads both ways is refused.
#include "icd/icdparams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "tests/support/tempdir.h"

namespace {

// The settings as one line, so a case's expectation reads at a glance.
std::string Describe(const icd::TIcdParams& p) {
    std::string s;
    if (!p.DownloadFile.empty()) s += "T=" + p.DownloadFile + " ";
    if (!p.ReadProgramFile.empty()) s += "RA=" + p.ReadProgramFile + " ";
    if (!p.ReadDataFile.empty()) s += "RD=" + p.ReadDataFile + " ";
    if (p.DebugLog) s += "log ";
    if (p.NoDebugLoad) s += "nodebugload ";
    if (p.ForceSerial) s += "serial ";
    if (p.ForceUsb) s += "usb ";
    if (p.SerialTest) s += "serialtest ";
    if (p.ErrorsToFile) s += "errorfile ";
    if (p.SerialCheckPort != 0) s += "check=" + std::to_string(p.SerialCheckPort) + " ";
    for (const auto& unread : p.Unread) s += "?" + unread.Text + " ";
    for (const auto& refused : p.Refused)
        s += "!" + refused.substr(14, refused.find(' ', 14) - 14) + " ";
    return s;
}

// A file system of a few places: folders end in "/".
icd::TPlaces Places(std::set<std::string> places) {
    auto has = [places](const std::string& p) {
        return places.contains(p) || places.contains(p + "/");
    };
    return {has, [places](const std::string& p) { return places.contains(p + "/"); }};
}

}  // namespace

TEST(IcdCommandLine, EachParameterReadsByTheFirstRuleThatMatches) {
    // Folders /tmp, /rd and /t, a file named like an option in "/" and one
    // in the working folder.
    const icd::TPlaces places =
        Places({"/tmp/", "/rd/", "/t/", "/Tdir/", "/home/", "/RAthere.hex", "-Tthere.hex"});
    struct Case {
        std::vector<std::string> args;
        const char* settings;
    } cases[] = {
        {{"-Tfile.hex"}, "T=file.hex "},
        {{"\\Tfile.hex"}, "T=file.hex "},
        {{"-T"}, "?-T "},  // no file: not the option
        {{"-Tx"}, "T=x "},
        {{"/ra"}, "?/ra "},
        {{"/RA"}, "?/RA "},
        // Blanks alone are no file either (a script's "/RD $F" with F
        // empty); a file whose name merely holds blanks is a file.
        {{"/RD "}, "?/RD  "},
        {{"/ra  "}, "?/ra   "},
        {{"-T\t"}, "?-T\t "},
        {{"/T ", "+L"}, "errorfile ?/T  "},
        {{"\\T \r"}, "?\\T \r "},
        {{"/RD ", "/rd/x.hex"}, "!\"/RD "},
        // Nor does a parameter of blanks alone, or an empty one, after the
        // letters: neither is taken as their file.
        {{"/RA", " "}, "?/RA ?  "},
        {{"-T", "  ", "+L"}, "errorfile ?-T ?   "},
        {{"/rd", ""}, "?/rd ? "},
        {{"\\T", "\t"}, "?\\T ?\t "},
        {{"/T ", " \r"}, "?/T  ? \r "},
        // Blanks between the letters and the name are no part of it (a
        // script's "/RA $F"); a name may hold blanks of its own.
        {{"/RD ee.hex", "-T x.hex "}, "T=x.hex  RD=ee.hex "},
        {{"/RA out.hex"}, "RA=out.hex "},
        {{"-T\t blink.hex"}, "T=blink.hex "},
        {{"/RA  my out.hex"}, "RA=my out.hex "},
        {{"/RD /tmp/ee.hex"}, "RD=/tmp/ee.hex "},
        // Any relative path after an option, and an absolute one whose
        // first folder is not there.
        {{"/T./x.hex"}, "T=./x.hex "},
        {{"/Tsub/x.hex"}, "T=sub/x.hex "},
        {{"/RAsub/out.hex"}, "RA=sub/out.hex "},
        {{"/rdsub/d.hex"}, "RD=sub/d.hex "},
        {{"-Tout/chip.hex", "\\Tout/chip.hex"}, "T=out/chip.hex "},
        {{"/RA/tmp/chip.hex"}, "RA=/tmp/chip.hex "},
        {{"/T/tmp/chip.hex"}, "T=/tmp/chip.hex "},
        {{"-T/test.hex"}, "T=/test.hex "},
        // The option's letters and its file, where nothing is there: the
        // forms users' scripts hold.
        {{"/Tblink.hex"}, "T=blink.hex "},
        {{"/tfile.hex"}, "T=file.hex "},
        {{"/test.hex"}, "T=est.hex "},
        {{"/RAout.hex"}, "RA=out.hex "},
        {{"/raout.hex"}, "RA=out.hex "},
        {{"/RDee.hex"}, "RD=ee.hex "},
        // An existing file or folder, or a path below an existing first
        // folder: each reads both ways and is refused.
        {{"/RAthere.hex"}, "!/RAthere.hex "},
        {{"/Tdir"}, "!/Tdir "},
        {{"/Tmp/x.hex"}, "T=mp/x.hex "},
        // An option apart from the parameter after it: never its file, nor
        // read alone (where /rd is not there, "/rd/x.hex" would read as /rd
        // and /x.hex). A flag after it is read as ever.
        {{"/RA", "/radio.hex"}, "!/RA "},
        {{"/RD", "/rd/x.hex"}, "!/RD "},
        {{"/RD", "/nowhere/x.hex"}, "!/RD "},
        {{"/T", "/test/blink.hex", "+L"}, "errorfile !/T "},
        {{"-T", "+L"}, "errorfile ?-T "},
        {{"/t/x.hex"}, "!/t/x.hex "},
        {{"/tmp/none/blink.hex"}, "!/tmp/none/blink.hex "},
        {{"-Tthere.hex"}, "!-Tthere.hex "},
        // A path that begins no option is a path, there or not.
        {{"/home/u/x.hex", "/nowhere/x.hex"}, "?/home/u/x.hex ?/nowhere/x.hex "},
        {{"+debuglog", "+NoDebugLoad", "+s", "+U", "+t", "+l"},
         "log nodebugload serial usb serialtest errorfile "},
        {{"+SERIALCHECK3"}, "check=3 "},
        {{"+serialcheck12"}, "check=12 "},
        {{"+SERIALCHECKabc"}, ""},
        {{"+SERIALCHECK"}, ""},
        {{"+SERIALCHECK-2"}, "check=-2 "},
        // Whole-parameter flags only.
        {{"+SX", "+Lfile", "DEBUGLOG", "file.hex", ""}, "?+SX ?+Lfile ?DEBUGLOG ?file.hex ? "},
        {{"-Ta.hex", "-Tb.hex", "/RA./one", "/ra./two"}, "T=b.hex RA=./two "},
        {{"-Ta.hex", "/RA./r.hex", "/RD./d.hex"}, "T=a.hex RA=./r.hex RD=./d.hex "},
    };
    for (const auto& c : cases) {
        icd::TIcdParams p;
        p.DownloadFile = "left over";
        icd::ReadCommandLine(c.args, p, places);
        std::string args;
        for (const auto& a : c.args) args += "'" + a + "' ";
        EXPECT_EQ(Describe(p), c.settings) << args;
    }
}

// The real file system: a file in the temporary folder (whose name begins
// with "/t") reads both ways; after an option's letters it is the file.
TEST(IcdCommandLine, AnExistingFileIsNeverCut) {
    qeltest::TempDir dir;
    const std::string hex = (dir / "blink.hex").string();
    qeltest::WriteText(hex, ":00000001FF\n");
    icd::TIcdParams p;
    icd::ReadCommandLine({hex, "/RA" + hex, "-T" + hex}, p);
    EXPECT_EQ(Describe(p), "T=" + hex + " RA=" + hex + " !" + hex + " ");
    icd::ReadCommandLine({"/tmp"}, p);
    EXPECT_EQ(Describe(p), "!/tmp ");
}

// What icd says of what it does not use, one a line: a path given apart
// from its option says where the file goes, a replaced file and a
// read-back beside a download are named; a refused parameter names both
// of its readings and how to write each.
TEST(IcdCommandLine, WhatIsNotUsedIsNamedWithWhatWasMeant) {
    const icd::TPlaces places = Places({"/rd/", "/t/"});
    icd::TIcdParams p;
    icd::ReadCommandLine({"/nowhere/read2.hex", "/RD ", "+X", "-Ta.hex", "-Tb.hex", "/RA./r.hex",
                          "/RD./d.hex", "/RD"},
                         p, places);
    EXPECT_EQ(icd::NotUsedParametersText(p),
              "The parameter /nowhere/read2.hex is a path, not an option: a file goes right "
              "after -T, /RA or /RD, with no blank between; it was ignored\n"
              "The parameter \"/RD \" names no file: the file goes right after it, with no "
              "blank between; it was ignored\n"
              "The parameter +X is not one icd knows; it was ignored\n"
              "The parameter /RD names no file: the file goes right after it, with no blank "
              "between; it was ignored\n"
              "The parameter -Ta.hex was not used: the later -Tb.hex replaces it\n"
              "The parameter /RA./r.hex was not used: only the download (-Tb.hex) runs\n"
              "The parameter /RD./d.hex was not used: only the download (-Tb.hex) runs");
    icd::ReadCommandLine({"/RA./r.hex", "/RD./d.hex"}, p, places);
    EXPECT_EQ(icd::NotUsedParametersText(p),
              "The parameter /RD./d.hex was not used: only the read of program memory "
              "(/RA./r.hex) runs");
    icd::ReadCommandLine({"/RA", "/radio/out.hex", "/T", "x.hex"}, p, places);
    EXPECT_EQ(p.Refused, (std::vector<std::string>{
                             "The parameter /RA names no file, and the next one, /radio/out.hex, "
                             "is not taken as its file: a file goes right after the option, with "
                             "no blank between. It was refused and nothing was done: give "
                             "/RA/radio/out.hex",
                             "The parameter /T names no file, and the next one, x.hex, is not "
                             "taken as its file: a file goes right after the option, with no "
                             "blank between. It was refused and nothing was done: give -Tx.hex"}));
    // Blanks alone, or nothing, after an option's letters: each named so
    // that what it holds shows, none refused.
    icd::ReadCommandLine({"/RA", " ", "-t", ""}, p, places);
    EXPECT_TRUE(p.Refused.empty());
    EXPECT_EQ(icd::NotUsedParametersText(p),
              "The parameter /RA names no file: the file goes right after it, with no blank "
              "between; it was ignored\n"
              "The parameter \" \" holds blanks alone and names nothing; it was ignored\n"
              "The parameter -t names no file: the file goes right after it, with no blank "
              "between; it was ignored\n"
              "The parameter \"\" is empty and names nothing; it was ignored");
    icd::ReadCommandLine({"/rd/x.hex", "/radio.hex", "/t/x.hex"}, p,
                         Places({"/rd/", "/t/", "/radio.hex"}));
    ASSERT_EQ(p.Refused.size(), 3u);
    EXPECT_EQ(p.Refused[0],
              "The parameter /rd/x.hex reads two ways: as the path /rd/x.hex, or as /rd with the "
              "file /x.hex. It was refused and nothing was done: give /RD/rd/x.hex for the first, "
              "/RD/x.hex for the second");
    EXPECT_EQ(p.Refused[1],
              "The parameter /radio.hex reads two ways: as the path /radio.hex, or as /ra with "
              "the file dio.hex. It was refused and nothing was done: give /RA/radio.hex for the "
              "first, /RA./dio.hex for the second");
    EXPECT_EQ(icd::NotUsedParametersText(p), "");
}

namespace {

// The words a POSIX shell makes of text, as a program started with them
// gets them.
std::vector<std::string> ShellWords(const std::string& text) {
    const std::string command = "printf '%s\\0' " + text;
    FILE* shell = ::popen(command.c_str(), "r");
    if (shell == nullptr) return {};
    std::string out;
    char buf[256];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, shell)) > 0;) out.append(buf, n);
    ::pclose(shell);
    std::vector<std::string> words;
    for (size_t at = 0, end; (end = out.find('\0', at)) != std::string::npos; at = end + 1)
        words.push_back(out.substr(at, end - at));
    return words;
}

}  // namespace

// Each spelling a refusal gives, typed into a shell as given, reads as
// given, also where the first one tried would name a place (a folder /RA,
// files /RAout2.hex and -Tx.hex) and where the file's name holds a blank
// or another character a shell reads.
TEST(IcdCommandLine, EveryFormIcdAdvisesIsAcceptedAsAdvised) {
    const icd::TPlaces places = Places({"/RA/", "/RAout2.hex", "-Tx.hex", "/rd/", "/t/"});
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> advice;  // the spellings given, as typed
    } cases[] = {
        {{"/RA", "out2.hex"}, {"/RA./out2.hex"}},
        {{"/RA", "/tmp/r.hex"}, {"/ra/tmp/r.hex"}},
        {{"-T", "x.hex"}, {"-T./x.hex"}},
        {{"/RD", "/rd/x.hex"}, {"/RD/rd/x.hex"}},
        {{"/RAout2.hex"}, {"/ra/RAout2.hex", "/RA./out2.hex"}},
        {{"/rd/x.hex"}, {"/RD/rd/x.hex", "/RD/x.hex"}},
        {{"/t/x.hex"}, {"-T/t/x.hex", "-T/x.hex"}},
        {{"-Tx.hex"}, {"-T-Tx.hex", "-T./x.hex"}},
        {{"/RA", "my out.hex"}, {"'/RAmy out.hex'"}},
        {{"-T", "sub dir/blink.hex"}, {"'-Tsub dir/blink.hex'"}},
        {{"/t/x y.hex"}, {"'-T/t/x y.hex'", "'-T/x y.hex'"}},
        {{"/RD", "it's $HOME, \\ \"here\".hex"}, {"'/RDit'\\''s $HOME, \\ \"here\".hex'"}},
        // A comma alone is quoted too: the advice's spellings are told apart
        // by commas.
        {{"/RA", "a,b.hex"}, {"'/RAa,b.hex'"}},
        // Blanks before a name are no part of it here either.
        {{"/RA", " lead.hex"}, {"/RAlead.hex"}},
        {{"-T", "\t x.hex"}, {"-T./x.hex"}},
    };
    for (const auto& c : cases) {
        icd::TIcdParams p;
        icd::ReadCommandLine(c.args, p, places);
        ASSERT_EQ(p.Refused.size(), 1u) << c.args[0];
        // "give A" or "give A for the first, B for the second".
        const std::string& text = p.Refused[0];
        std::string give = text.substr(text.find("nothing was done: give ") + 23);
        give = give.substr(0, give.find(" (the blank"));
        std::vector<std::string> advice;
        if (const size_t first = give.find(" for the first, "); first == std::string::npos) {
            advice = {give};
        } else {
            const std::string second = give.substr(first + 16);
            advice = {give.substr(0, first), second.substr(0, second.rfind(" for the second"))};
        }
        EXPECT_EQ(advice, c.advice) << text;
        for (const std::string& typed : advice) {
            const std::vector<std::string> words = ShellWords(typed);
            ASSERT_EQ(words.size(), 1u) << typed << " is not one parameter to a shell";
            icd::TIcdParams again;
            icd::ReadCommandLine(words, again, places);
            EXPECT_TRUE(again.Refused.empty() && again.Unread.empty() && again.Unattended())
                << typed << " is refused in turn: " << Describe(again);
        }
    }
}

// A file given apart whose name begins with blanks: where a file of that
// very name is there it is the one advised, in a spelling that keeps its
// blanks; elsewhere the advice drops them and says so, never naming
// another file without a word.
TEST(IcdCommandLine, ANameGivenApartThatBeginsWithABlankIsTakenWhereItIsThere) {
    const std::string head =
        " is not taken as its file: a file goes right after the option, with "
        "no blank between. It was refused and nothing was done: give ";
    const struct {
        std::vector<std::string> args;
        std::set<std::string> places;
        std::string advice;  // what follows "give "
        const char* reads;   // the file the advice names, read as given
    } cases[] = {
        {{"-T", " only.hex"}, {" only.hex"}, "'-T./ only.hex'", "./ only.hex"},
        {{"-T", " only.hex"}, {" only.hex", "only.hex"}, "'-T./ only.hex'", "./ only.hex"},
        {{"-T", " only.hex"},
         {},
         "-Tonly.hex (the blank it begins with is no part of the name: no file of the name "
         "with it is there)",
         "only.hex"},
        {{"/RA", "\t out.hex"},
         {"out.hex"},
         "/RAout.hex (the blanks it begins with are no part of the name: no file of the name "
         "with them is there)",
         "out.hex"},
        {{"/RD", "  e.hex"}, {"  e.hex"}, "'/RD./  e.hex'", "./  e.hex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const icd::TPlaces places = Places(c.places);
        icd::TIcdParams p;
        icd::ReadCommandLine(c.args, p, places);
        ASSERT_EQ(p.Refused.size(), 1u);
        EXPECT_EQ(p.Refused[0], "The parameter " + c.args[0] +
                                    " names no file, and the next one, \"" + c.args[1] + "\"," +
                                    head + c.advice);
        const std::string typed = c.advice.substr(0, c.advice.find(" ("));
        const std::vector<std::string> words = ShellWords(typed);
        ASSERT_EQ(words.size(), 1u) << typed;
        icd::TIcdParams again;
        icd::ReadCommandLine(words, again, places);
        EXPECT_EQ(again.DownloadFile + again.ReadProgramFile + again.ReadDataFile, c.reads)
            << Describe(again);
    }
}

TEST(IcdCommandLine, TheModeFollowsFromTheSettings) {
    icd::TIcdParams p;
    icd::ReadCommandLine({"+SERIALCHECKabc", "+NODEBUGLOAD"}, p);
    EXPECT_FALSE(p.SerialCheck()) << "port 0 goes on the ordinary way";
    EXPECT_FALSE(p.Unattended());
    icd::ReadCommandLine({"+SERIALCHECK1"}, p);
    EXPECT_TRUE(p.SerialCheck());
    for (const char* arg : {"-Tx.hex", "/RA./x.hex", "/RD./x.hex"}) {
        icd::ReadCommandLine({arg}, p);
        EXPECT_TRUE(p.Unattended()) << arg;
    }
}
