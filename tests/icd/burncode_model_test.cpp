// The burn prompt's number rule and the burn log.
#include "icd/burncode_model.h"

#include <gtest/gtest.h>

#include "platform/ui.h"
#include "tests/support/fullfile.h"
#include "tests/support/tempdir.h"

TEST(BurnCode, OkTakesAnyTextUnlessADecimalNumberIsWanted) {
    struct Case {
        const char* text;
        bool numericOnly, accepted;
    } cases[] = {
        {"12a", false, true},       {"", false, true},           {"12a", true, false},
        {"", true, false},          {"123", true, true},         {"-5", true, true},
        {"+7", true, true},         {"0x10", true, false},       {" 1", true, false},
        {"2147483647", true, true}, {"2147483648", true, false}, {"-2147483648", true, true},
        {"-", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(icd::BurnCodeAccepts(c.text, c.numericOnly), c.accepted)
            << "\"" << c.text << "\" numeric " << c.numericOnly;
    platform::ui::TScriptedUi ui;
    icd::ShowInvalidBurnCode();
    EXPECT_EQ(ui.HistoryText(), "Invalid number: Please enter a decimal number\n");
}

TEST(BurnLog, EachBurnAppendsOneLineAndAMissingLogIsCreated) {
    qeltest::TempDir dir;
    auto& log = icd::BurnLog();
    log.SetFileName((dir / "burn log.txt").string());
    log.Append("1000", "/work/prod.hex");
    log.Append("1001", "/work/prod.hex");
    const std::string text = qeltest::ReadText(dir / "burn log.txt");
    const size_t first = text.find('\n');
    ASSERT_NE(first, std::string::npos);
    const std::string line = text.substr(0, first);
    EXPECT_EQ(line.substr(line.find('\t')), "\t/work/prod.hex\tID value: 1000");
    EXPECT_GT(line.find('\t'), 0u) << "the date and time come first";
    EXPECT_NE(text.find("\t/work/prod.hex\tID value: 1001\n", first), std::string::npos) << text;

    log.SetFileName((dir / "missing" / "burn.txt").string());
    EXPECT_THROW(log.Append("1", "x.hex"), std::runtime_error);
}

// A line the disk cannot take whole leaves the log as it was: an old log
// keeps its length and ends with its last whole line, and a log the line
// would have made is not left behind empty. Both are told with the reason.
TEST(BurnLog, ALineThatCannotBeWrittenWholeLeavesTheLogAsItWas) {
    qeltest::TempDir dir;
    std::string old;
    while (old.size() < 3000) old += "12/15/26 16:00:00\t/work/prod.hex\tID value: 1000\n";
    qeltest::WriteText(dir / "burn.log", old);
    auto& log = icd::BurnLog();
    const struct {
        const char* name;
        size_t limit;  // a part of the line fits
    } cases[] = {{"burn.log", old.size() + 12}, {"new.log", 12}};
    for (const auto& c : cases) {
        log.SetFileName((dir / c.name).string());
        std::string why;
        {
            qeltest::TFileSizeLimit limit(c.limit);
            try {
                log.Append("1001", "/work/prod.hex");
            } catch (const std::runtime_error& e) {
                why = e.what();
            }
        }
        EXPECT_EQ(why, "Cannot write the burn log " + (dir / c.name).string() + ": File too large");
    }
    EXPECT_EQ(qeltest::ReadText(dir / "burn.log"), old);
    EXPECT_FALSE(std::filesystem::exists(dir / "new.log"));
}
