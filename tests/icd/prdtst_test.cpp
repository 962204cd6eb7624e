// The "Production Test" window: the road each kind of port text takes,
// against the scripted driver, which records every call; the main window's
// hidden key; and the real controls offscreen against the serial driver
// build, with the simulated ICD on COM1 and the test fixture on COM2.
// Pictures go to screenshots/.
#include "icd/prdtst.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "icd/cntdlg_model.h"
#include "icd/controlwnd.h"
#include "platform/inifile.h"
#include "tests/icd/icdprogtest.h"
#include "tests/icd/icduitest.h"
#include "tests/icd/serialicdtest.h"
#include "tests/support/hangbound.h"

namespace fs = std::filesystem;

namespace {

using TLines = std::vector<std::string>;

// The eight production tests as the scripted driver records them.
std::string EightTests(const char* option) {
    std::string calls;
    for (int t = 1; t <= 8; ++t)
        calls += "DBG_TEST_PRODUCTION " + std::to_string(t) + " " + option + "\n";
    return calls;
}

class ProductionRoads : public icdtest::TStubBase {
 protected:
    void SetUp() override {
        TStubBase::SetUp();
        usb_->set("revision", "0x61");
        usb_->reset();
        usb_->set("revision", "0x61");
        model_.PortUnit = [this] { return port_; };
        ui_.ClearHistory();
    }

    std::string port_;
    icd::TPrdTstModel model_;
};

}  // namespace

TEST_F(ProductionRoads, ThePortTextDecidesWhatRunsAndWhatIsRefused) {
    struct Case {
        const char* port;
        bool umboCheckFails;
        const char* message;  // the box shown ("" none)
        std::string calls;
    } cases[] = {
        // The production programmer has a fixture of its own.
        {"ZUV VORKA 0001", false, "unit wrongly enumerated", ""},
        {"zuv umbo40 A1", false, "", "DBG_UMBO_CHECK\nDBG_READ_REVISION\n" + EightTests("0x61")},
        {"ZUV Umbo40", true, "wrong unit ", "DBG_UMBO_CHECK\n"},
        {"ZUV Tavi", false, "", "DBG_UMBO_CHECK\n"},
        // A serial ICD's fixture is told the model class only.
        {"COM3", false, "", "DBG_READ_REVISION\n" + EightTests("0x60")},
        {"USB device", false, "unit not enumerated", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        usb_->reset();
        usb_->set("revision", "0x61");
        if (c.umboCheckFails) usb_->fail("DBG_UMBO_CHECK", "");
        ui_.ClearHistory();
        port_ = c.port;
        model_.TestClick();
        EXPECT_EQ(usb_->calls(), c.calls);
        if (*c.message == '\0') {
            EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
        } else {
            ASSERT_EQ(ui_.History().size(), 1u);
            EXPECT_EQ(ui_.History()[0].text, c.message);
            EXPECT_EQ(ui_.History()[0].caption, "ICD");
        }
        EXPECT_TRUE(model_.ControlsEnabled());
    }
}

TEST_F(ProductionRoads, ARevisionReadFailureIsShownAndNoTestRuns) {
    port_ = "COM1";
    usb_->fail("DBG_READ_REVISION", "No response from the device.");
    model_.TestClick();
    EXPECT_EQ(model_.Results(), TLines{"No response from the device."});
    EXPECT_EQ(usb_->CallsOf("DBG_TEST_PRODUCTION"), "");
}

TEST_F(ProductionRoads, SetKeepsTheModelBitsAndGetShowsTheNumberAndModel) {
    model_.GetClick();
    EXPECT_EQ(model_.RevisionNumber(), 1);
    EXPECT_EQ(model_.ModelName(), "Umbo-40");
    EXPECT_EQ(model_.Results(), TLines{"Revision number read"});

    model_.SetRevisionNumber(3);
    model_.SetClick();
    EXPECT_EQ(usb_->CallsOf("DBG_WRITE_REVISION"), "0x63\n");
    EXPECT_EQ(model_.Results(), TLines{"Revision number set"});

    usb_->fail("DBG_WRITE_REVISION", "Could not write the revision");
    model_.SetClick();
    EXPECT_EQ(model_.Results(), TLines{"Could not write the revision"});
    // A revision that cannot be read is never overwritten.
    usb_->reset();
    usb_->fail("DBG_READ_REVISION", "No response from the device.");
    model_.SetClick();
    EXPECT_EQ(usb_->CallsOf("DBG_WRITE_REVISION"), "");
    model_.GetClick();
    EXPECT_EQ(model_.Results(), TLines{"No response from the device."});
}

TEST(ProductionModelNames, EachRevisionClassNamesItsModel) {
    const std::pair<uint8_t, const char*> cases[] = {{0x1F, "Tavi"},
                                                     {0x20, "Tavi-20"},
                                                     {0x45, "Umbo"},
                                                     {0x61, "Umbo-40"},
                                                     {0x80, "Tavi-A"},
                                                     {0xBF, "Tavi-40"},
                                                     {0xC0, "Unknown ICD type"},
                                                     {0xE3, "Unknown ICD type"}};
    for (const auto& [revision, name] : cases)
        EXPECT_EQ(icd::IcdModelName(revision), name) << int(revision);
}

namespace {

class MainWindowKey : public icdtest::TStubBase {
 protected:
    icdtest::TApp app_;
};

}  // namespace

TEST_F(MainWindowKey, ShiftAltBackspaceOpensTheProductionTestOnTheConnectionsPort) {
    usb_->set("revision", "0x61");
    icd::TCntdlgModel connection;
    connection.FormCreate();
    connection.SetPortText("ZUV VORKA 0001");
    icd::Tcontrolwnd main;
    main.ConnectionDialog = &connection;
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, qeltest::kHangMs));
    bool shown = false;
    QTimer::singleShot(0, &main, [&] {
        auto* w = dynamic_cast<icd::TprdTst*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr) << "no production test window";
        shown = true;
        EXPECT_EQ(w->windowTitle(), "Production Test");
        EXPECT_EQ(w->findChild<QLabel*>("Label4")->text(), "Umbo-40");
        w->findChild<QPushButton*>("testbutton")->click();
        EXPECT_EQ(ui_.HistoryText(), "ICD: unit wrongly enumerated\n");
        w->findChild<QPushButton*>("donebutton")->click();
    });
    QTest::keyClick(&main, Qt::Key_Backspace, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(shown);
    main.close();
}

namespace {

class ProductionWindow : public icdtest::TSerialIcd {
 protected:
    std::string Ports() const override { return "1=icd,2=fixture"; }
    void SetUp() override {
        TSerialIcd::SetUp();
        ASSERT_TRUE(Connect());
        form_ = std::make_unique<icd::TprdTst>();
        form_->PortUnit = [] { return std::string("COM1"); };
    }
    void TearDown() override {
        form_.reset();
        TSerialIcd::TearDown();
    }
    TLines Memo() const {
        TLines lines;
        const QString text = form_->findChild<QPlainTextEdit*>("Memo1")->toPlainText();
        for (const QString& l : text.split('\n')) lines.push_back(l.toStdString());
        return lines;
    }
    void PressTest() {
        QTest::mouseClick(form_->findChild<QPushButton*>("testbutton"), Qt::LeftButton);
    }

    icdtest::TApp app_;
    std::unique_ptr<icd::TprdTst> form_;
};

}  // namespace

TEST_F(ProductionWindow, AllEightTestsPassWithTheMeasurementsListed) {
    form_->show();
    EXPECT_EQ(Memo(), TLines{"Revision number read"});
    EXPECT_FALSE(form_->findChild<QLabel*>("Label4")->text().isEmpty());
    PressTest();
    // The simulated ICD's firmware, its supply current from the fixture's
    // count of 244, and the target's 5 V and the programming voltage as
    // analog inputs 0 and 1 read them.
    EXPECT_EQ(Memo(), (TLines{"All tests passed", "Firmware Version: 2.05", "Current: 116mA",
                              "Vdd: 191", "Vpp: 150"}));
    EXPECT_TRUE(form_->findChild<QPushButton*>("testbutton")->isEnabled());
    EXPECT_TRUE(form_->findChild<QPushButton*>("donebutton")->isEnabled());
    icdtest::Picture(*form_, "prdtst");
}

TEST_F(ProductionWindow, AFailedPinTestEndsTheRunWithItsNumberAndTheDriversText) {
    ASSERT_EQ(Lines<decltype(&qel_serial_fixture_script)>("qel_serial_fixture_script")(2, "*HLUX"),
              1);
    form_->show();
    PressTest();
    const TLines memo = Memo();
    ASSERT_EQ(memo.size(), 1u) << "no measurement lines";
    EXPECT_EQ(memo[0].rfind("(Test #5) The test fixture provided an incorrect response: *HLUX", 0),
              0u)
        << memo[0];
    EXPECT_TRUE(form_->findChild<QSpinBox*>("SpinEdit1")->isEnabled());
}
