// The Page Setup dialog driven through its controls, offscreen.
#include "ide/shell/pagesetup.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/ide/shell/printtest.h"

using namespace shell;
using namespace printtest;

class PageSetup : public PrintTest {
 protected:
    TPreviewPrinter component;
    TTextOptions& options = component.TextOptions();
};

TEST_F(PageSetup, ShowsTheOptionsAndTakesThemBackOnOk) {
    options.MarginLeft = 1.25;
    options.Header = "%f";
    options.HeaderAlign = taRightJustify;
    options.PrintPageNumber = pnNone;
    TPageSetupForm form(options, component);
    EXPECT_EQ(form.windowTitle(), "Page Setup");
    EXPECT_EQ(form.LeftMargin()->text(), "1.250");
    EXPECT_EQ(form.FooterMarginEdit()->text(), "0.750");
    EXPECT_EQ(form.HeaderAlign()->checkedId(), taRightJustify);
    EXPECT_EQ(form.HeaderAlign()->checkedButton()->text(), "Right");
    EXPECT_EQ(form.PageNumPos()->checkedButton()->text(), "None");
    form.show();
    SavePicture(form, "pagesetup.png");

    form.TopMargin()->setText("0.8");
    form.FooterText()->setText("footer %p");
    form.Orientation()->button(poLandscape)->click();
    form.PageNumAlign()->button(taLeftJustify)->click();
    form.FooterLine()->setChecked(true);
    QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(options.MarginTop, 0.8);
    EXPECT_EQ(options.Footer, "footer %p");
    EXPECT_EQ(options.PageNumAlign, taLeftJustify);
    EXPECT_TRUE(options.linefooter);
    EXPECT_EQ(component.Orientation, poLandscape);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
}

TEST_F(PageSetup, AMarginThatIsNoNumberIsReportedAndNothingIsTaken) {
    TPageSetupForm form(options, component);
    form.LeftMargin()->setText("2.5");
    form.HeaderText()->setText("changed");
    form.BottomMargin()->setText("1,5x");
    form.show();
    QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "'1,5x' is not a valid floating point value");
    EXPECT_TRUE(form.isVisible()) << "the dialog stays open to mend the field";
    EXPECT_DOUBLE_EQ(options.MarginLeft, 1.0) << "fields before the bad one are not taken";
    EXPECT_EQ(options.Header, "");
    for (const char* bad : {"", "abc", "inf", "nan", "1.2.3"})
        EXPECT_FALSE(ParseMargin(bad).has_value()) << bad;
    EXPECT_DOUBLE_EQ(*ParseMargin(" 0.75 "), 0.75);
}

TEST_F(PageSetup, SetDefaultAsksAndFillsTheControlsWithTheIdeDefaults) {
    TPageSetupForm form(options, component);
    ui.Answer(platform::ui::qrNo);
    QTest::mouseClick(form.DefaultButton(), Qt::LeftButton);
    EXPECT_EQ(form.HeaderText()->text(), "") << "No changes nothing";
    ui.Answer(platform::ui::qrYes);
    QTest::mouseClick(form.DefaultButton(), Qt::LeftButton);
    ASSERT_EQ(ui.History().size(), 2u);
    EXPECT_EQ(ui.History()[1].text,
              "Are you sure you want to save these values as the Default Settings?");
    EXPECT_EQ(ui.History()[1].kind, platform::ui::TBoxKind::Warning);
    EXPECT_EQ(form.HeaderText()->text(), "%p%f    %d %t");
    EXPECT_EQ(form.PageNumTextEdit()->text(), "Page %d of %d");
    EXPECT_EQ(form.TopMargin()->text(), "0.5");
    EXPECT_EQ(form.PageNumPos()->checkedId(), pnTop);
    EXPECT_EQ(form.PageNumAlign()->checkedId(), taRightJustify);
    EXPECT_EQ(form.HeaderAlign()->checkedId(), taLeftJustify);
    EXPECT_TRUE(form.HeaderLine()->isChecked());
    EXPECT_FALSE(form.FooterLine()->isChecked());
    EXPECT_EQ(options.Header, "") << "the defaults take effect with OK only";
    ASSERT_TRUE(form.TakeControls());
    EXPECT_EQ(options.Header, "%p%f    %d %t");
    EXPECT_DOUBLE_EQ(options.FooterMargin, 0.5);
}
