// The Fuse Review and Interrupt Review lists over the built devices.dat and
// the shipped fuses.txt and ints.txt: the alignment rules, the description
// lookup, the project's processor, every device of the database, and the
// data files that cannot be read.
#include "ide/editor/qelfuse_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "common/pc_chipr.h"
#include "common/pc_int.h"
#include "tests/ide/wizards/picwizardfixture.h"

using namespace editor;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

// Each test gets the fixture's compiler and work folders, with ints.txt copied in and both
// description files read once into fuses and ints. These are the line lists that AddFuseLine and
// AddInterruptLine search.
class Review : public ::testing::Test {
 protected:
    wizardtest::TPicWizardBase base;

    void SetUp() override {
        fs::copy_file(fs::path(QEL_TEST_BASE) / "zorvu" / "ints.txt", base.Compiler() / "ints.txt",
                      fs::copy_options::overwrite_existing);
        fuses = ReadReviewFile("fuses.txt");
        ints = ReadReviewFile("ints.txt");
    }
    // Every call rewrites the same p.pjt with a [PROJECT] section holding the one line given, so a
    // later call replaces an earlier project.
    std::string Project(const std::string& processor) {
        const fs::path pjt = base.Work() / "p.pjt";
        WriteText(pjt, "[PROJECT]\r\n" + processor + "\r\n");
        return pjt.string();
    }

    std::vector<std::string> fuses, ints;
};

// The Tab count after a name is not a matter of length alone: the 8-character INTRC_IO gets two,
// the 7-character PROTECT one. A name with no description still gets its Tabs and a trailing NUL
// is dropped. RESERVED in either case adds no line, while the description lookup minds case.
TEST_F(Review, ShortNamesGetASecondTab) {
    struct Case {
        std::string name;
        std::string line;  // empty: no line
    } cases[] = {
        {"NOWDT", "NOWDT\t\tNo watch dog timer"},
        {"NOBROWNOUT", "NOBROWNOUT\tNo brown out reset"},  // 10 characters
        {"INTRC_IO", "INTRC_IO\t\tInternal oscillator, OSC1 and OSC2 are I/O pins"},
        {"PROTECT", "PROTECT\tCode protected from reads"},  // 7, no I
        {std::string("NOWDT") + '\0', "NOWDT\t\tNo watch dog timer"},
        {"NOSUCH", "NOSUCH\t\t"},
        {"nowdt", "nowdt\t\t"},  // the lookup minds case
        {"RESERVED", ""},
        {"Reserved", ""},
    };
    // Each case uses a fresh model, so memo holds only that case's line.
    for (const auto& c : cases) {
        TFuseReviewModel m;
        m.AddFuseLine(c.name, fuses);
        EXPECT_EQ(m.memo,
                  c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line})
            << c.name;
    }
    // Interrupt text is cut at its first blank, so the bit addresses after LOWVOLT are dropped,
    // and an empty text shows as "?".
    struct IntCase {
        std::string text;
        std::string line;
    } intCases[] = {
        {"LOWVOLT   0D.7/8D.7", "LOWVOLT\tLow voltage detected"},  // 7, with W
        {"T1_CAPT", "T1_CAPT\t\tTimer 1 capture"},                 // 7, no W
        {"TIMER1A", "TIMER1A\t\t\t"},                              // 7, no W, with I
        {"CANWAKE   FA4.6/FA3.6/FA5.6", "CANWAKE\tBus activity wake up on the CAN bus"},
        {"TIMER1", "TIMER1\t\tTimer 1 overflow"},
        {"RTCC   0B.2/0B.5", "RTCC\t\tTimer 0 (RTCC) overflow"},
        {"", "?\t\t"},
        {std::string("EXT") + '\0', "EXT\t\tExternal interrupt on the INT pin"},
    };
    for (const auto& c : intCases) {
        TInterruptReviewModel m;
        m.AddInterruptLine(c.text, ints);
        EXPECT_EQ(m.memo, std::vector<std::string>{c.line}) << c.text;
    }
}

// A line matches when it starts with the key and a blank. The description is the rest with leading
// blanks removed, trailing ones kept, cut to 100 characters. Traced for WDT: "WDT first" matches,
// then "WDT    second  " replaces it, while "WDTX" and the bare "WDT" do not match.
TEST(ReviewDescription, TheLastLineOfTheKeyWinsAndIsCut) {
    const std::string longText(120, 'x');
    const std::vector<std::string> lines = {
        "WDT first",        "WDT    second  ",
        "WDTX not this",    "WDT",
        "NOLINE",           " WDT leading blank is no key",
        "LONG " + longText,
    };
    EXPECT_EQ(ReviewDescription(lines, "WDT"), "second  ");
    EXPECT_EQ(ReviewDescription(lines, "LONG"), std::string(100, 'x'));
    EXPECT_EQ(ReviewDescription(lines, "NOLINE"), "") << "a key without a blank";
    EXPECT_EQ(ReviewDescription(lines, "wdt"), "");
    EXPECT_EQ(ReviewDescription({}, "WDT"), "");
}

// The Processor value may be hexadecimal with 0x or $, or decimal; Open selects the device with
// that id and fills memo for it.
TEST_F(Review, TheProjectsProcessorIsSelected) {
    struct Case {
        const char* line;  // nullptr: no project file
        const char* device;
    } cases[] = {
        {nullptr, nullptr},  // 21829: no device has it, the first is taken
        {"Processor=0x877A", "PIC16F877A"},
        {"Processor=$4520", "PIC18F4520"},
        {"Processor=8208", "DSPIC30F2010"},  // 0x2010 in decimal
        // Id 0, which the memory devices at the end of the list have: past
        // the list, so none is selected and the second is taken.
        {"Other=1", "second"},
        {"Processor=junk", "second"},
        {"Processor=100218", "second"},  // past 16 bits: no device (once 0x877A)
    };
    for (const auto& c : cases) {
        // With no line, the path names a file never written, so there is no project file.
        const std::string pjt =
            c.line != nullptr ? Project(c.line) : (base.Work() / "none.pjt").string();
        if (c.line == nullptr) {
            EXPECT_EQ(ReviewProcessorId(pjt), kNoProjectProcessor);
        }
        TFuseReviewModel m;
        m.Open(pjt);
        ASSERT_FALSE(m.devices.empty());
        // The table's markers resolve here: nullptr means the first device, "second" the second,
        // and anything else is the device name itself.
        const std::string want = c.device == nullptr                 ? m.devices[0]
                                 : std::string(c.device) == "second" ? m.devices[1]
                                                                     : c.device;
        EXPECT_EQ(m.devices[size_t(m.itemIndex)], want) << (c.line ? c.line : "no file");
        EXPECT_FALSE(m.memo.empty());
    }
}

// The fuse entries of a device that name a keyword other than RESERVED.
std::vector<std::string> FuseKeywords(const pc_chipr::TDeviceRecord& r) {
    std::vector<std::string> names;
    // Fuse entries 1 to 130 are checked. An entry with a zero mask holds no fuse, and the names
    // kept follow entry order, the order the memo is expected in.
    for (int i = 1; i <= 130; ++i) {
        if (pc_chipr::FuseMask(r, uint8_t(i)) == 0) continue;
        const std::string name = pc_chipr::FuseName(pc_chipr::FuseNameIndex(r, uint8_t(i)));
        if (name != "RESERVED") names.push_back(name);
    }
    return names;
}

// Both models open the same project and must list the same devices; each device is then selected
// by index on both.
TEST_F(Review, EveryDeviceListsItsFusesAndInterruptsWithDescriptions) {
    TFuseReviewModel f;
    TInterruptReviewModel n;
    f.Open(Project("Processor=0"));
    n.Open(Project("Processor=0"));
    ASSERT_EQ(f.devices, n.devices);
    ASSERT_GE(f.devices.size(), 10u);
    for (size_t i = 0; i < f.devices.size(); ++i) {
        pc_chipr::TDeviceRecord r;
        ASSERT_TRUE(pc_chipr::FindDevice(f.devices[i], r));
        f.itemIndex = n.itemIndex = int(i);
        // Setting itemIndex alone does not rebuild memo; targetChange reads the selection and
        // replaces the lines.
        f.targetChange();
        n.targetChange();
        const std::vector<std::string> keywords = FuseKeywords(r);
        ASSERT_EQ(f.memo.size(), keywords.size()) << f.devices[i];
        for (size_t k = 0; k < keywords.size(); ++k) {
            // Each line must begin with its keyword and a Tab; a line ending in a Tab is one whose
            // description was not found.
            EXPECT_EQ(f.memo[k].substr(0, keywords[k].size() + 1), keywords[k] + '\t');
            EXPECT_NE(f.memo[k].back(), '\t')
                << f.devices[i] << ": no description for " << keywords[k];
        }
        const bool listed = r.Family() != pc_chipr::TDeviceFamily::Pic12Bit;
        // Bit 0 is masked off and never listed: an Interrupts() value of 0b10111 gives 0b10110 and
        // so three lines, and a 12-bit device lists none.
        const size_t count = listed ? size_t(std::popcount(r.Interrupts() & ~uint64_t(1))) : 0;
        ASSERT_EQ(n.memo.size(), count) << n.devices[i];
        for (const auto& line : n.memo)
            EXPECT_NE(line.back(), '\t') << n.devices[i] << ": no description in " << line;
    }
}

TEST_F(Review, EachFamilyShowsItsOwnNames) {
    TInterruptReviewModel m;
    // Id 0x6F84 selects the PIC16F84A, whose memo follows its interrupt bits in order: bit 1 comes
    // first and bit 4 third.
    m.Open(Project("Processor=0x6F84"));
    ASSERT_EQ(m.devices[size_t(m.itemIndex)], "PIC16F84A");
    ASSERT_GE(m.memo.size(), 2u);
    EXPECT_EQ(m.memo[0], "RTCC\t\tTimer 0 (RTCC) overflow");           // bit 1
    EXPECT_EQ(m.memo[2], "EXT\t\tExternal interrupt on the INT pin");  // bit 4
    struct Case {
        const char* device;
        char family;
        int bit;
    } cases[] = {{"PIC18F4520", 'H', 1}, {"DSPIC30F2010", 'D', 1}, {"SX52BD", 'S', 10}};
    for (const auto& c : cases) {
        const auto at = std::find(m.devices.begin(), m.devices.end(), c.device);
        ASSERT_NE(at, m.devices.end()) << c.device;
        m.itemIndex = int(at - m.devices.begin());
        m.targetChange();
        // SelectInterruptFamily chooses the name table that InterruptName reads. The key is that
        // name cut at its first blank, the same cut the models make.
        pc_int::SelectInterruptFamily(c.family);
        const std::string name = pc_int::InterruptName(c.bit);
        const std::string key = name.substr(0, name.find(' '));
        EXPECT_NE(std::find_if(m.memo.begin(), m.memo.end(),
                               [&](const std::string& l) { return l.rfind(key + '\t', 0) == 0; }),
                  m.memo.end())
            << c.device << " lacks " << key;
    }
    m.itemIndex =
        int(std::find(m.devices.begin(), m.devices.end(), "PIC10F200") - m.devices.begin());
    m.targetChange();
    EXPECT_TRUE(m.memo.empty()) << "a 12-bit device has no list";
    // A selection past the list counts as none.
    m.itemIndex = int(m.devices.size()) + 3;
    m.targetChange();
    // With no valid selection, the second device, index 1, is taken, as with a processor id of 0
    // above.
    EXPECT_EQ(m.itemIndex, 1);
}

TEST_F(Review, FewerThanTwoDevicesAndMissingFiles) {
    TFuseReviewModel m;
    m.Open(Project("Processor=0x877A"));
    m.devices = {"PIC16F84A"};
    // With one device, an index of -1 selects that device; with none, targetChange leaves memo
    // empty.
    m.itemIndex = -1;
    m.targetChange();
    EXPECT_EQ(m.itemIndex, 0) << "the only device";
    EXPECT_FALSE(m.memo.empty());
    m.devices.clear();
    m.itemIndex = -1;
    m.targetChange();
    EXPECT_TRUE(m.memo.empty());

    fs::remove(base.Compiler() / "fuses.txt");
    fs::remove(base.Compiler() / "ints.txt");
    // Each raw model is handed at once to a unique_ptr, so both are freed however Open ends.
    for (TReviewModel* model :
         std::initializer_list<TReviewModel*>{new TFuseReviewModel, new TInterruptReviewModel}) {
        const std::unique_ptr<TReviewModel> owned(model);
        try {
            model->Open(Project("Processor=0x877A"));
            ADD_FAILURE() << "opened without its data file";
        } catch (const EReviewFileError& e) {
            const std::string what = e.what();
            // Compiler() / "" yields the folder with a trailing separator, so the message must
            // name a path inside the compiler folder, along with the system's error text.
            EXPECT_NE(what.find((base.Compiler() / "").string()), std::string::npos) << what;
            EXPECT_NE(what.find("No such file or directory"), std::string::npos) << what;
        }
    }
}

}  // namespace
