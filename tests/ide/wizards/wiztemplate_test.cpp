/*
 * Tests read template sections for a device out of a list of lines. A section runs from its "//!"
 * header to the next such line. Markers on a line keep it only for matching devices (family, CAN
 * bus, A/D channel counts, device id lists) and are cut from what is kept. A damaged marker throws
 * an error naming the file, the line and the marker, and adds nothing. The A/D lines come from
 * QEL.HT in a compiler folder, chosen by the device's clock and pin variants.
 */
#include "ide/wizards/wiztemplate.h"

#include <gtest/gtest.h>

#include "ide/wizards/wizfiles.h"
#include "tests/ide/wizards/wizardtest.h"

using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;
using wizards::EWizardFileError;
using Lines = std::vector<std::string>;

namespace {

// Only the fields the markers test are set; the name is the same for every record.
TDeviceRecord Device(TDeviceFamily family, uint16_t id, uint8_t adc, uint8_t can = 0) {
    TDeviceRecord rec;
    rec.SetName("PART");
    rec.SetFamily(family);
    rec.SetCDeviceId(id);
    rec.SetAdcChannels(adc);
    rec.SetCanBus(can);
    return rec;
}

Lines Section(const TDeviceRecord& rec, const Lines& file, const std::string& key) {
    Lines list;
    wizards::ReadTemplateSection(rec, file, list, key);
    return list;
}

}  // namespace

TEST(TemplateReader, MarkersKeepLinesForTheirDevicesAndAreRemoved) {
    const Lines file = {
        "//!T",
        "#define X 1 \\\\18",
        "#define Y \\\\!18",
        "can \\\\ECAN",
        "nocan \\\\!ECAN",
        "more5 \\\\>5 x",
        "less5 \\\\<05",
        "ids \\\\(877,452)",
        "notids \\\\!(877, 452) end",
        "both \\\\18\\\\!ECAN",
        "\\\\(4580) (text)",
    };
    struct Case {
        const char* device;
        TDeviceRecord rec;
        Lines want;
    };
    // In these cases, "\\<05" keeps "less5 " only for the device with 0 channels: 5 is not below
    // 5. The id list keeps 452 and 877 and drops 4580, while its negation keeps only 4580. Two
    // markers on one line must both hold, so "both " is dropped for the CAN part.
    const Case cases[] = {
        {"PIC18 452, A/D 6",
         Device(TDeviceFamily::Pic18, 452, 6),
         {"#define X 1 ", "nocan ", "more5 x", "ids ", "both "}},
        {"14-bit 877, A/D 5",
         Device(TDeviceFamily::Pic14Bit, 877, 5),
         {"#define Y ", "nocan ", "ids "}},
        {"PIC18 4580 with ECAN, no A/D",
         Device(TDeviceFamily::Pic18, 4580, 0, 2),
         {"#define X 1 ", "can ", "less5 ", "notids  end", " (text)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Section(c.rec, file, "T"), c.want) << c.device;
}

// The key and the header line are each compared only up to their first blank, so "ADCSX" does not
// match the "ADCS" section. Empty lines inside a section are kept.
TEST(TemplateReader, ASectionRunsFromItsHeaderToTheNextMarkerLine) {
    const TDeviceRecord rec = Device(TDeviceFamily::Pic14Bit, 877, 5);
    const Lines file = {"before", "//!ADCS comment", "a", "", "b", "//!other",
                        "c",      "//!ADCSX",        "d"};
    EXPECT_EQ(Section(rec, file, "ADCS and more"), (Lines{"a", "", "b"}))
        << "the key and the header line are cut at their first blank";
    EXPECT_EQ(Section(rec, file, "ADCSX"), Lines{"d"}) << "the last section runs to the end";
    EXPECT_EQ(Section(rec, file, "missing"), Lines{});
    Lines list = {"kept"};
    wizards::ReadTemplateSection(rec, file, list, "other");
    EXPECT_EQ(list, (Lines{"kept", "c"})) << "lines are appended";
}

TEST(TemplateReader, DamagedMarkersNameTheFileTheLineAndTheMarker) {
    struct Case {
        const char* line;
        const char* marker;
    };
    const Case cases[] = {
        {"x \\\\(12,ab)", "\\\\("}, {"x \\\\!(12,)", "\\\\!("}, {"x \\\\(12", "\\\\("},
        {"a) \\\\!(12)", "\\\\!("}, {"x \\\\>y1 z", "\\\\>"},   {"x \\\\<", "\\\\<"},
        {"x \\\\> 5", "\\\\>"},     {"x \\\\<-1", "\\\\<"},
    };
    const TDeviceRecord rec = Device(TDeviceFamily::Pic18, 12, 6);
    for (const auto& c : cases) {
        Lines list = {"kept"};
        try {
            wizards::ReadTemplateSection(rec, {"//!T", "good", c.line}, list, "T");
            ADD_FAILURE() << c.line << " was read";
        } catch (const EWizardFileError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("QEL.HT line 3"), std::string::npos) << what;
            EXPECT_NE(what.find(std::string("marker ") + c.marker), std::string::npos) << what;
        }
        // "good" is not appended either, so the whole section is checked before any line is added.
        EXPECT_EQ(list, Lines{"kept"}) << c.line << ": a damaged section adds nothing";
    }
}

TEST(TemplateReader, AdcLinesComeFromTheVariantsSectionsOfTheCompilerFolder) {
    wizardtest::TCompilerFolder folder;
    const TDeviceRecord none = Device(TDeviceFamily::Pic14Bit, 877, 0);
    Lines list = {"old"};
    // In every call shown, the list is replaced rather than appended to: "old" is gone even when
    // there is no A/D converter.
    wizards::add_adc_template_lines(none, list);
    EXPECT_EQ(list, Lines{}) << "no A/D converter, no file needed";

    TDeviceRecord rec = Device(TDeviceFamily::Pic14Bit, 877, 8);
    EXPECT_THROW(wizards::add_adc_template_lines(rec, list), EWizardFileError) << "no QEL.HT";

    folder.Write("QEL.HT",
                 "//!ADCCLKC1:4-6,C0:6-7\r\nclock3\r\n//!ADCCHC1:0-6\r\nchannel1\r\n"
                 "//!ADCCLK\r\nno clock\r\n//!ADCS\r\nsetup \\\\>07\r\nsmall \\\\<07\r\n");
    // With clock select 3 and pin select 1, the "clock3" and "channel1" variant sections are read.
    // Then comes ADCS, where 8 channels keep "\\>07" and drop "\\<07".
    rec.SetAdcClockSelect(3);
    rec.SetAdcPinsSelect(1);
    wizards::add_adc_template_lines(rec, list);
    EXPECT_EQ(list, (Lines{"clock3", "channel1", "setup "}));

    // A clock select past the variants falls back to the plain ADCCLK section, and pin select 0
    // adds no channel lines.
    rec.SetAdcClockSelect(200);  // past the variant list
    rec.SetAdcPinsSelect(0);
    wizards::add_adc_template_lines(rec, list);
    EXPECT_EQ(list, (Lines{"no clock", "setup "}));

    Lines section;
    wizards::read_template_section(rec, section, "ADCCHC1:0-6");
    EXPECT_EQ(section, Lines{"channel1"});
}

// bar_list_item counts fields split by '|' from 0, giving "" past the end or for an empty field.
// device_in_list matches whole comma-separated ids with blanks around them allowed, and throws on
// an empty list or a field that is not a number.
TEST(TemplateReader, ListHelpers) {
    EXPECT_EQ(wizards::bar_list_item(0, "a|b|c"), "a");
    EXPECT_EQ(wizards::bar_list_item(2, "a|b|c"), "c");
    EXPECT_EQ(wizards::bar_list_item(3, "a|b|c"), "");
    EXPECT_EQ(wizards::bar_list_item(1, "a||c"), "");
    EXPECT_EQ(wizards::first_word("//!ADCS rest"), "//!ADCS");
    EXPECT_EQ(wizards::first_word("whole"), "whole");
    const TDeviceRecord rec = Device(TDeviceFamily::Pic18, 452, 0);
    EXPECT_TRUE(wizards::device_in_list("877,452", rec));
    EXPECT_TRUE(wizards::device_in_list(" 452 ", rec));
    EXPECT_FALSE(wizards::device_in_list("4520", rec));
    EXPECT_THROW(wizards::device_in_list("", rec), EWizardFileError);
    EXPECT_THROW(wizards::device_in_list("452,x", rec), EWizardFileError);
}
