// The icd command line: each parameter alone, without case, the first rule
// that matches wins, a later one of a kind replaces an earlier one, and
// anything else is ignored and kept to be named. A path is never cut into
// an option and a file.
#include "icd/icdparams.h"

#include <gtest/gtest.h>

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
    return s;
}

}  // namespace

TEST(IcdCommandLine, EachParameterReadsByTheFirstRuleThatMatches) {
    struct Case {
        std::vector<std::string> args;
        const char* settings;
    } cases[] = {
        {{"-Tfile.hex"}, "T=file.hex "},
        {{"\\Tfile.hex"}, "T=file.hex "},
        {{"/tfile.hex"}, "T=file.hex "},
        {{"-T"}, "?-T "},  // no file: not the option
        {{"-Tx"}, "T=x "},
        {{"/ra"}, "?/ra "},
        {{"/RA"}, "?/RA "},
        {{"/raout.hex"}, "RA=out.hex "},
        {{"/RDee.hex"}, "RD=ee.hex "},
        {{"/rdx"}, "RD=x "},
        // A path whose second "/" does not follow right after the option's
        // letters is a path, there or not: never "mp/..." or "ndom/...".
        {{"/tmp/qeltest-none/blink.hex"}, "?/tmp/qeltest-none/blink.hex "},
        {{"/random/x.hex"}, "?/random/x.hex "},
        {{"/RDATA/x.hex"}, "?/RDATA/x.hex "},
        {{"/RA", "/tmp/qeltest-none/read2.hex"}, "?/RA ?/tmp/qeltest-none/read2.hex "},
        {{"/RA/tmp/qeltest-none/chip.hex"}, "RA=/tmp/qeltest-none/chip.hex "},
        {{"/rd/tmp/qeltest-none/ee.hex"}, "RD=/tmp/qeltest-none/ee.hex "},
        {{"/T/tmp/qeltest-none/chip.hex"}, "T=/tmp/qeltest-none/chip.hex "},
        {{"-Tout/chip.hex", "\\Tout/chip.hex"}, "T=out/chip.hex "},
        {{"+debuglog", "+NoDebugLoad", "+s", "+U", "+t", "+l"},
         "log nodebugload serial usb serialtest errorfile "},
        {{"+SERIALCHECK3"}, "check=3 "},
        {{"+serialcheck12"}, "check=12 "},
        {{"+SERIALCHECKabc"}, ""},
        {{"+SERIALCHECK"}, ""},
        {{"+SERIALCHECK-2"}, "check=-2 "},
        // Whole-parameter flags only.
        {{"+SX", "+Lfile", "DEBUGLOG", "file.hex", ""}, "?+SX ?+Lfile ?DEBUGLOG ?file.hex ? "},
        {{"-Ta.hex", "-Tb.hex", "/RAone", "/RAtwo"}, "T=b.hex RA=two "},
        {{"-Ta.hex", "/RAr.hex", "/RDd.hex"}, "T=a.hex RA=r.hex RD=d.hex "},
    };
    for (const auto& c : cases) {
        icd::TIcdParams p;
        p.DownloadFile = "left over";
        icd::ReadCommandLine(c.args, p);
        std::string args;
        for (const auto& a : c.args) args += "'" + a + "' ";
        EXPECT_EQ(Describe(p), c.settings) << args;
    }
}

// A path that names an existing file or folder (in the temporary folder,
// whose name begins with "/t") is that path: no chip is programmed from, or
// read into, the rest of its name.
TEST(IcdCommandLine, ABarePathToAFileIsNoOption) {
    qeltest::TempDir dir;
    const std::string hex = (dir / "blink.hex").string();
    qeltest::WriteText(hex, ":00000001FF\n");
    icd::TIcdParams p;
    icd::ReadCommandLine({hex}, p);
    EXPECT_EQ(Describe(p), "?" + hex + " ") << hex;
    // Nor is a folder's path cut.
    icd::ReadCommandLine({dir.Path().string(), "/tmp"}, p);
    EXPECT_EQ(Describe(p), "?" + dir.Path().string() + " ?/tmp ");
    icd::ReadCommandLine({"/RA" + hex, "/T" + hex, hex}, p);
    EXPECT_EQ(Describe(p), "T=" + hex + " RA=" + hex + " ?" + hex + " ");
}

// What icd says of the parameters it ignores, one a line: a path given
// apart from its option says where the file goes.
TEST(IcdCommandLine, TheIgnoredParametersAreNamedWithWhatWasMeant) {
    icd::TIcdParams p;
    icd::ReadCommandLine({"/RA", "/tmp/qeltest-none/read2.hex", "+X"}, p);
    EXPECT_EQ(icd::UnreadParametersText(p.Unread),
              "The parameter /RA names no file: the file goes right after it, with no blank "
              "between; it was ignored\n"
              "The parameter /tmp/qeltest-none/read2.hex is a path, not an option: a file goes "
              "right after -T, /RA or /RD, with no blank between; it was ignored\n"
              "The parameter +X is not one icd knows; it was ignored");
    EXPECT_EQ(icd::UnreadParametersText({}), "");
}

TEST(IcdCommandLine, TheModeFollowsFromTheSettings) {
    icd::TIcdParams p;
    icd::ReadCommandLine({"+SERIALCHECKabc", "+NODEBUGLOAD"}, p);
    EXPECT_FALSE(p.SerialCheck()) << "port 0 goes on the ordinary way";
    EXPECT_FALSE(p.Unattended());
    icd::ReadCommandLine({"+SERIALCHECK1"}, p);
    EXPECT_TRUE(p.SerialCheck());
    for (const char* arg : {"-Tx.hex", "/RAx.hex", "/RDx.hex"}) {
        icd::ReadCommandLine({arg}, p);
        EXPECT_TRUE(p.Unattended()) << arg;
    }
}
