// The Page Setup dialog driven through its controls, offscreen.
#include "ide/shell/pagesetup.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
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

TEST_F(PageSetup, AMarginThatIsNoNumberOrOutOfRangeIsReportedAndNothingIsTaken) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"1,5x", "'1,5x' is not a valid floating point value"},
        {"1e999", "'1e999' is not a valid floating point value"},
        {"1e300", "'1e300' is not a margin from 0 to 99 inches"},
        {"-0.5", "'-0.5' is not a margin from 0 to 99 inches"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ui.ClearHistory();
        TPageSetupForm form(options, component);
        form.LeftMargin()->setText("2.5");
        form.HeaderText()->setText("changed");
        form.BottomMargin()->setText(c.text);
        form.show();
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
        ASSERT_EQ(ui.History().size(), 1u);
        EXPECT_EQ(ui.History()[0].text, c.message);
        EXPECT_TRUE(form.isVisible()) << "the dialog stays open to mend the field";
        EXPECT_DOUBLE_EQ(options.MarginLeft, 1.0) << "fields before the bad one are not taken";
        EXPECT_EQ(options.Header, "");
    }
    for (const char* bad : {"", "abc", "inf", "nan", "1.2.3"})
        EXPECT_FALSE(ParseMargin(bad).has_value()) << bad;
    EXPECT_DOUBLE_EQ(*ParseMargin(" 0.75 "), 0.75);
}

TEST_F(PageSetup, AStoredPlaceAndSizeNoScreenHoldsAreBroughtOntoOne) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* left;
        const char* top;
        const char* width;
        const char* height;
    } cases[] = {
        {"-1000000000", "1000000000", "400", "300"},
        {"10", "10", "1000000000", "16777216"},
        {"10", "10", "-5", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " " + c.top + " " + c.width + " " + c.height);
        TPageSetupForm form(options, component);
        const QSize own = form.size();
        const std::string key = form.Settings().Key() + "\\Position";
        registry.WriteString(key, "Left", c.left);
        registry.WriteString(key, "Top", c.top);
        registry.WriteString(key, "Width", c.width);
        registry.WriteString(key, "Height", c.height);
        form.Settings().Load();
        EXPECT_TRUE(area.contains(form.geometry()))
            << form.x() << "," << form.y() << " " << form.width() << "x" << form.height();
        if (std::string(c.width) == "-5") {
            EXPECT_EQ(form.size(), own) << "a size no window has keeps the form's";
        }
    }
}

// A stored window state is taken, save a minimised one: the dialog would be
// out of reach, holding the IDE.
TEST_F(PageSetup, AStoredMinimisedStateShowsTheDialogInItsNormalState) {
    const struct {
        const char* state;
        Qt::WindowStates shown;
    } cases[] = {
        {"MAXIMIZED", Qt::WindowMaximized},
        {"Minimized", Qt::WindowNoState},
        {"Normal", Qt::WindowNoState},
    };
    for (const auto& c : cases) {
        TPageSetupForm form(options, component);
        registry.WriteString(form.Settings().Key() + "\\Position", "WindowState", c.state);
        form.Settings().Load();
        EXPECT_EQ(form.windowState(), c.shown) << c.state;
    }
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

TEST_F(PageSetup, MarginsThatLeaveNoRoomOnThePageAreReportedAndNothingIsTaken) {
    // The printer's letter page, 8.5 x 11 inches, or 11 x 8.5 turned.
    struct Case {
        const char* field;
        const char* text;
        TPrinterOrientation orientation;
        const char* message;  // none: taken
    } cases[] = {
        {"edtTopMargin", "60", poPortrait,
         "The top and bottom margins (60 and 1 inches) leave no room on a page of 8.5 x 11 "
         "inches."},
        {"edtLeftMargin", "7.5", poPortrait,
         "The left and right margins (7.5 and 1 inches) leave no room on a page of 8.5 x 11 "
         "inches."},
        {"edtLeftMargin", "7.5", poLandscape, nullptr},
        {"edtTopMargin", "7.5", poLandscape,
         "The top and bottom margins (7.5 and 1 inches) leave no room on a page of 11 x 8.5 "
         "inches."},
        {"edtHeaderMargin", "11", poPortrait,
         "The header margin (11 inches) puts the header off a page of 8.5 x 11 inches."},
        {"edtFooterMargin", "12.25", poPortrait,
         "The footer margin (12.25 inches) puts the footer off a page of 8.5 x 11 inches."},
        {"edtFooterMargin", "10.5", poPortrait, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        ui.ClearHistory();
        TPreviewPrinter fresh;
        TPageSetupForm form(fresh.TextOptions(), fresh);
        form.HeaderText()->setText("changed");
        form.findChild<QLineEdit*>(c.field)->setText(c.text);
        form.Orientation()->button(c.orientation)->click();
        form.show();
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
        if (c.message == nullptr) {
            EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
            EXPECT_EQ(form.result(), QDialog::Accepted);
            EXPECT_EQ(fresh.TextOptions().Header, "changed");
            continue;
        }
        ASSERT_EQ(ui.History().size(), 1u);
        EXPECT_EQ(ui.History()[0].text, c.message);
        EXPECT_TRUE(form.isVisible()) << "the dialog stays open to mend the margins";
        EXPECT_EQ(fresh.TextOptions().Header, "") << "nothing is taken";
        EXPECT_EQ(fresh.Orientation, poPortrait);
    }

    // Stored for the dialog, they take nothing either, without a word.
    const std::string key = "Software\\Zuv C\\PageSetupForm\\Values";
    registry.WriteString(key, "edtHeader", "stored");
    registry.WriteString(key, "edtTopMargin", "60.000");
    registry.WriteString(key, "edtBottomMargin", "30.000");
    ui.ClearHistory();
    TPreviewPrinter loaded;
    QWidget owner;
    loaded.Loaded(&owner);
    EXPECT_DOUBLE_EQ(loaded.TextOptions().MarginTop, 1.0);
    EXPECT_DOUBLE_EQ(loaded.TextOptions().MarginBottom, 1.0);
    EXPECT_EQ(loaded.TextOptions().Header, "");
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}
