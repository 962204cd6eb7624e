// Calibration data extraction: the window's words read from HEX records in
// either byte order, each byte placed by address as icd programs it, damaged
// records refused, the PIC14000's constants
// decoded, and the include file written only after a whole read.
#include "ide/editor/qelgcal_model.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/ui.h"
#include "tests/support/bigfile.h"
#include "tests/support/tempdir.h"

namespace {

using namespace editor;
using qeltest::ReadText;
using qeltest::WriteText;

// An Intel HEX data record of the bytes given as hexadecimal text.
std::string Record(unsigned byteAddress, const std::string& data) {
    const unsigned count = static_cast<unsigned>(data.size() / 2);
    unsigned sum = count + (byteAddress >> 8) + (byteAddress & 0xFF);
    for (size_t i = 0; i + 1 < data.size(); i += 2)
        sum += std::stoul(data.substr(i, 2), nullptr, 16);
    char head[16], tail[8];
    std::snprintf(head, sizeof head, ":%02X%04X00", count, byteAddress);
    std::snprintf(tail, sizeof tail, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return head + data + tail;
}

std::vector<uint16_t> Read(const std::string& text, TCalDevice device) {
    std::istringstream in(text);
    return ReadCalibrationWords(in, device);
}

TEST(CalibrationWords, EitherByteOrderFillsTheWindow) {
    const std::string end = ":00000001FF\r\n";
    const struct {
        const char* what;
        TCalDevice device;
        std::string file;
        uint16_t word;
    } cases[] = {
        {"12-bit MOVLW 0x5A stored low byte first", cdIs512, Record(0x3FE, "5A0C") + end, 0x0C5A},
        {"12-bit MOVLW 0x5A stored high byte first", cdIs512, Record(0x3FE, "0C5A") + end, 0x0C5A},
        {"RETLW 0x80 stored low byte first", cdIs1024, Record(0x7FE, "8034") + end, 0x3480},
        {"RETLW 0x80 stored high byte first", cdIs2048, Record(0xFFE, "3480") + end, 0x3480},
        {"RETLW 0x0C stored high byte first", cdIs1024, Record(0x7FE, "340C") + end, 0x340C},
        // A 12-bit part has no RETLW there: the same bytes are a MOVLW 0x34.
        {"12-bit MOVLW 0x34 stored low byte first", cdIs512, Record(0x3FE, "340C") + end, 0x0C34},
        {"an extended address record moves the records after it", cdIs512,
         ":020000040001F9\r\n" + Record(0x3FE, "5A0C") + end, 0x0000},
        {"lower-case digits", cdIs512, Record(0x3FE, "5a0c") + end, 0x0C5A},
        {"the window's word at the end of a longer record", cdIs512,
         Record(0x3F0, std::string(28, '0') + "0C77") + end, 0x0C77},
        {"a word the file does not hold", cdIs512, Record(0x000, "2828") + end, 0x0000},
        {"lines without a colon change nothing", cdIs512, "; 5A0C\r\n5A0C\r\n" + end, 0x0000},
        // Each byte where its address puts it, as icd programs the word.
        {"a word's bytes in two records, in descending order", cdIs512,
         Record(0x3FF, "0C") + Record(0x3FE, "5A") + end, 0x0C5A},
        {"a record that begins inside the word before", cdIs1024, Record(0x7FD, "FF8034") + end,
         0x3480},
        {"a byte alone: the other erased", cdIs1024, Record(0x7FF, "34") + end, 0x34FF},
        // A word given in part shows no byte order: it is the word icd
        // programs, the missing byte erased in the part's word.
        {"a low byte alone, 14-bit", cdIs1024, Record(0x7FE, "80") + end, 0x3F80},
        {"a low byte alone, 14-bit, PIC14000", cdIs14000, Record(0x1F80, "80") + end, 0x3F80},
        {"a low byte alone, 12-bit", cdIs512, Record(0x3FE, "5A") + end, 0x0F5A},
        {"a high byte alone, 12-bit", cdIs512, Record(0x3FF, "0C") + end, 0x0CFF},
        {"a later record's word replaces an earlier one's", cdIs512,
         Record(0x3FE, "0C5A") + Record(0x3FE, "0C77") + end, 0x0C77},
        {"records after the end-of-file record are not read", cdIs512,
         Record(0x3FE, "5A0C") + end + Record(0x3FE, "770C"), 0x0C5A},
        {"LF line ends", cdIs512, ":0203FE005A0C97\n:00000001FF\n", 0x0C5A},
    };
    for (const auto& c : cases) {
        const std::vector<uint16_t> words = Read(c.file, c.device);
        ASSERT_FALSE(words.empty()) << c.what;
        EXPECT_EQ(words[0], c.word) << c.what;
    }
    // Where the window's first word is given in part, the first word given
    // whole shows the order.
    const std::vector<uint16_t> words =
        Read(Record(0x1F80, "80") + Record(0x1F82, "56347834") + end, cdIs14000);
    ASSERT_GE(words.size(), 4u);
    EXPECT_EQ(std::vector<uint16_t>(words.begin(), words.begin() + 4),
              (std::vector<uint16_t>{0x3F80, 0x3456, 0x3478, 0x0000}));
}

TEST(CalibrationWords, DamagedRecordsAreRefused) {
    for (const char* file : {
             ":0203FE005G0C97\r\n",  // not a hexadecimal digit in the data
             ":0Z03FE005A0C97\r\n",  // nor in the count
             ":0203F-005A0C97\r\n",  // nor in the address
             ":0403FE005A0C\r\n",    // shorter than its count
             ":02\r\n",              // no address at all
             ":0203FE005A0C98\r\n",  // a checksum that does not add up
         })
        EXPECT_THROW(Read(file, cdIs512), ECalibrationRead) << file;
}

TEST(CalibrationFloats, MicrochipFloatsAsTheCommentsShowThem) {
    const struct {
        uint32_t value;
        const char* text;
    } cases[] = {
        {0x7F400000, " 1.5000000E+00"},
        {0x7EC00000, "-7.5000000E-01"},
        {0x7B4CCCCD, " 1.0000000E-01"},
        // 6.66666686534882E-0001: cut, not rounded to ...669.
        {0x7E2AAAAB, " 6.6666668E-01"},
        {0x891A522B, " 1.2345677E+03"},
        {0x00000000, " 0.0000000E+00"},
        {0xFE7FFFFF, " 3.4028234E+38"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalibrationFloatText(MicrochipFloat(c.value)), c.text) << std::hex << c.value;
}

// A PIC14000 read back low byte first: RETLW words carry the constants'
// bytes, the oscillator and watchdog values are plain words.
std::string Pic14000File() {
    return Record(0x1F80, "7F34403400340034") + Record(0x1F88, "7E34C03400340034") +
           Record(0x1F90, "7B344C34CC34CD34") + Record(0x1F98, "7E342A34AA34AB34") +
           Record(0x1FA0, "A00F000012000000") + ":00000001FF\r\n";
}

TEST(CalibrationInclude, RomLinesOfEachDevice) {
    EXPECT_EQ(CalibrationInclude({0x0C5A}, cdIs512), "#rom 0x1ff={0x0C5A}\r\n");
    EXPECT_EQ(CalibrationInclude({0x3480}, cdIs1024), "#rom 0x3ff={0x3480}\r\n");
    EXPECT_EQ(CalibrationInclude({0x0000}, cdIs2048), "#rom 0x7ff={0x0000}\r\n");
    EXPECT_EQ(CalibrationInclude(Read(Pic14000File(), cdIs14000), cdIs14000),
              "#rom 0x0FC0={0x347F,0x3440,0x3400,0x3400} // Kref= 1.5000000E+00\r\n"
              "#rom 0x0FC4={0x347E,0x34C0,0x3400,0x3400} // Kbg=-7.5000000E-01\r\n"
              "#rom 0x0FC8={0x347B,0x344C,0x34CC,0x34CD} // Ktherm= 1.0000000E-01\r\n"
              "#rom 0x0FCC={0x347E,0x342A,0x34AA,0x34AB} // Ktc= 6.6666668E-01\r\n"
              "#rom 0x0FD0={0x0FA0,0x0000,0x0012,0x0000} // Fosc=4000, Twdt=18\r\n");
    // Words the file lacks stay 0, and their constants decode from zero bytes.
    EXPECT_EQ(CalibrationInclude(Read(":00000001FF\r\n", cdIs14000), cdIs14000).substr(0, 66),
              "#rom 0x0FC0={0x0000,0x0000,0x0000,0x0000} // Kref= 0.0000000E+00\r\n");
}

TEST(CalibrationExtract, WritesTheIncludeFileOnlyAfterAWholeRead) {
    qeltest::TempDir dir;
    platform::ui::TScriptedUi ui;
    const auto good = dir / "part.hex";
    const auto bad = dir / "bad.hex";
    const auto out = dir / "cal.h";
    WriteText(good, Record(0x3FE, "5A0C") + ":00000001FF\r\n");
    WriteText(bad, Record(0x3FE, "5A0C") + ":0203FE005Q0C97\r\n");

    TfqelgcalModel model;
    model.InputFile = good.string();
    model.OutFile = out.string();
    EXPECT_EQ(model.Extract(), mrOk) << ui.HistoryText();
    EXPECT_EQ(ReadText(out), "#rom 0x1ff={0x0C5A}\r\n");

    ASSERT_EQ(::mkfifo((dir / "pipe.hex").c_str(), 0600), 0);
    const auto huge = dir / "huge.hex";
    qeltest::MakeSparseFile(huge);
    const struct {
        std::string input, output;
        std::string message;
    } failures[] = {
        {huge.string(), out.string(),
         huge.string() + " is " + std::to_string(qeltest::kHugeFileBytes) +
             " bytes; an Intel HEX file holds at most 16777216 bytes"},
        {(dir / "missing.hex").string(), out.string(),
         "Can not open input file " + (dir / "missing.hex").string() +
             ": No such file or directory"},
        {dir.Path().string(), out.string(),
         "Can not open input file " + dir.Path().string() + ": Is a directory"},
        {bad.string(), out.string(),
         "Can not read input file " + bad.string() + ": Bad hex digit in record"},
        {(dir / "pipe.hex").string(), out.string(),
         "Can not open input file " + (dir / "pipe.hex").string() + ": a named pipe, not a file"},
        {good.string(), (dir / "no" / "cal.h").string(),
         "Can not open output file: Unable to write to " + (dir / "no" / "cal.h").string() +
             ": No such file or directory"},
    };
    for (const auto& f : failures) {
        ui.ClearHistory();
        model.InputFile = f.input;
        model.OutFile = f.output;
        EXPECT_EQ(model.Extract(), mrNone) << f.message << ": the dialog stays open";
        ASSERT_EQ(ui.History().size(), 1u) << f.message;
        EXPECT_EQ(ui.History()[0].text, f.message);
    }
    EXPECT_EQ(ReadText(out), "#rom 0x1ff={0x0C5A}\r\n") << "a failed run leaves the old file";
}

// An include file named without a folder goes beside the HEX file it is
// read from, never into the working folder (an installation, as the IDE
// runs in its examples folder); an empty field is refused by its name.
TEST(CalibrationExtract, ANameWithoutAFolderGoesBesideTheInputFile) {
    qeltest::TempDir dir, elsewhere;
    platform::ui::TScriptedUi ui;
    const auto input = dir / "part.hex";
    WriteText(input, Record(0x3FE, "5A0C") + ":00000001FF\r\n");
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.Path());

    TfqelgcalModel model;
    model.InputFile = input.string();
    model.OutFile = "cal.h";
    EXPECT_EQ(model.OutputPath(), (dir / "cal.h").string());
    EXPECT_EQ(model.Extract(), mrOk) << ui.HistoryText();
    EXPECT_EQ(ReadText(dir / "cal.h"), "#rom 0x1ff={0x0C5A}\r\n");
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "cal.h"));
    model.OutFile = (elsewhere / "mine.h").string();
    EXPECT_EQ(model.OutputPath(), model.OutFile) << "a name with a folder stands as it is";

    const struct {
        std::string input, output, message;
    } empty[] = {
        {"", "cal.h", "Can not open input file: the Input file field is empty"},
        {input.string(), "", "Can not open output file: the Include file field is empty"},
        {input.string(), "  ", "Can not open output file: the Include file field is empty"},
    };
    for (const auto& e : empty) {
        ui.ClearHistory();
        model.InputFile = e.input;
        model.OutFile = e.output;
        EXPECT_EQ(model.Extract(), mrNone) << e.message;
        EXPECT_EQ(ui.HistoryText(), "Error: " + e.message + "\n");
    }
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path())) << "nothing in the working folder";
}

}  // namespace
