// Both wizards' windows offscreen on screens of several sizes, run as the
// main window runs them: each opens whole on the screen; every page, chosen
// by a click on its tab (the tab strip scrolled as a user scrolls it), keeps
// the window, its tab strip and its buttons whole on the screen, and every
// control of the page can be scrolled into view.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "ide/wizards/qelsxwiz.h"
#include "ide/wizards/qelwizard.h"
#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/ide/wizards/picwizardfixture.h"
#include "tests/ide/wizards/wizarduitest.h"
#include "tests/support/hangbound.h"
#include "tests/support/tempdir.h"
#include "widgets/screenplace.h"

using namespace wizards;
namespace fs = std::filesystem;

namespace {

struct TScreen {
    int width, height;
    // A screen that holds every page whole: none scrolls.
    bool holdsPages;
};

std::string Name(const TScreen& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// The offscreen platform with one screen of the size given, described in a
// file in folder.
std::string Offscreen(const fs::path& folder, const TScreen& screen) {
    const fs::path config = folder / "screen.json";
    std::ofstream(config) << R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": )"
                          << screen.width << R"(, "height": )" << screen.height
                          << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    return "offscreen:configfile=" + config.string();
}

class WizardFit : public ::testing::TestWithParam<TScreen> {
 protected:
    WizardFit() {
        QLocale::setDefault(QLocale::c());
        // As the IDE does, which shows the wizards.
        widgets::KeepGrowingWindowsOnScreen();
    }

    qeltest::TempDir dir;
    qeltest::ScopedEnv platform{"QT_QPA_PLATFORM", Offscreen(dir.Path(), GetParam())};
    wizardtest::TWizardApp app;
    wizardtest::TPicWizardBase base;
    platform::ui::TScriptedUi ui;
};

QRect InWindow(const QWidget& w) { return QRect(w.mapTo(w.window(), QPoint(0, 0)), w.size()); }

std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// Waits for the state (the window system places and sizes a window after
// the events that ask for it), until only a hang explains its absence.
bool Eventually(const std::function<bool()>& state) {
    QDeadlineTimer deadline(qeltest::kHangMs);
    while (!state()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(10);
    }
    return true;
}

// Selects tab i with clicks, first on the strip's scroll buttons while the
// tab stands outside the part of the strip they leave.
void ClickTab(QTabBar& tabs, int i) {
    for (int tries = 0; tries < 40 && tabs.currentIndex() != i; ++tries) {
        int right = tabs.width();
        QToolButton* left = nullptr;
        QToolButton* next = nullptr;
        for (QToolButton* b : tabs.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
            if (!b->isVisible()) continue;
            right = std::min(right, b->x());
            (b->arrowType() == Qt::LeftArrow ? left : next) = b;
        }
        const QRect tab = tabs.tabRect(i);
        if (tab.left() >= 0 && tab.right() < right)
            QTest::mouseClick(&tabs, Qt::LeftButton, {}, tab.center());
        else if (tab.left() < 0 && left != nullptr)
            QTest::mouseClick(left, Qt::LeftButton);
        else if (next != nullptr)
            QTest::mouseClick(next, Qt::LeftButton);
        else
            break;
        QApplication::processEvents();
    }
    ASSERT_EQ(tabs.currentIndex(), i)
        << "tab " << tabs.tabText(i).toStdString() << " could not be clicked";
}

// The wizard whole on its screen with its tab strip and buttons, and every
// control of the page shown within reach of its scroll bars.
void ExpectWhole(QDialog& w, QTabBar& tabs, QStackedWidget& notebook,
                 std::initializer_list<QPushButton*> buttons, bool whole, const std::string& what) {
    // The layouts a click asked for, done: each may ask for the next.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    const QRect area = w.screen()->availableGeometry();
    EXPECT_TRUE(Eventually([&] { return area.contains(w.frameGeometry()); }))
        << what << ": the window at " << Text(w.frameGeometry()) << " on " << Text(area);
    EXPECT_TRUE(w.rect().contains(InWindow(tabs))) << what << ": the tab strip";
    for (QPushButton* b : buttons)
        EXPECT_TRUE(b->isVisible() && w.rect().contains(InWindow(*b)))
            << what << ": " << b->text().toStdString();
    auto* scroll = qobject_cast<QScrollArea*>(notebook.currentWidget());
    ASSERT_NE(scroll, nullptr) << what << ": the page scrolls";
    EXPECT_TRUE(w.rect().contains(InWindow(*scroll->viewport()))) << what << ": the page";
    if (whole) {
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible() ||
                     scroll->verticalScrollBar()->isVisible())
            << what << ": the page scrolls; the window " << Text(w.frameGeometry()) << " least "
            << w.minimumSizeHint().height() << ", the page " << Text(scroll->widget()->geometry())
            << " least " << scroll->widget()->minimumSizeHint().height() << " in "
            << Text(scroll->geometry()) << " least " << scroll->minimumSizeHint().height();
    }
    const QRect view = scroll->viewport()->rect();
    int controls = 0;
    for (QWidget* c : scroll->widget()->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c) ||
                             qobject_cast<QLineEdit*>(c) || qobject_cast<QAbstractSpinBox*>(c) ||
                             qobject_cast<QAbstractItemView*>(c);
        if (!control || !c->isVisibleTo(scroll->widget())) continue;
        // Those of a list, a spin box or an inner scroll area are theirs to
        // show.
        bool own = true;
        for (QWidget* p = c->parentWidget(); p != scroll->widget(); p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
                qobject_cast<QComboBox*>(p))
                own = false;
        if (!own) continue;
        ++controls;
        // The scroll bars moved as far as it takes to show the control (the
        // top left of one larger than the view).
        const QRect inPage(c->mapTo(scroll->widget(), QPoint(0, 0)), c->size());
        const auto reveal = [](QScrollBar* bar, int from, int to, int room) {
            bar->setValue(std::min(from, std::max(0, to - room)));
        };
        reveal(scroll->horizontalScrollBar(), inPage.left(), inPage.right() + 1, view.width());
        reveal(scroll->verticalScrollBar(), inPage.top(), inPage.bottom() + 1, view.height());
        QApplication::processEvents();
        const QRect at(c->mapTo(scroll->viewport(), QPoint(0, 0)), c->size());
        const QRect shown(at.topLeft(), at.size().boundedTo(view.size()));
        EXPECT_TRUE(view.contains(shown))
            << what << ": " << c->metaObject()->className() << " " << c->objectName().toStdString()
            << " at " << Text(inPage) << " of the page " << Text(scroll->widget()->rect())
            << " cannot be scrolled into " << Text(view);
    }
    EXPECT_GT(controls, 0) << what;
}

TEST_P(WizardFit, ThePicWizardsPagesTabsAndButtonsAreOnTheScreen) {
    const std::string screen = Name(GetParam());
    Tfqelwizard form;
    ui.AnswerFile((base.Work() / "fit").string());
    bool driven = false;
    shelltest::OnModal<Tfqelwizard>([&](Tfqelwizard& w) {
        driven = true;
        // The PIC18F4520, whose Other page shows the enhanced module's
        // settings too.
        auto* device = wizardtest::Child<QComboBox>(w, "NP_DEVICE");
        device->setCurrentIndex(device->findText("PIC18F4520"));
        emit device->activated(device->currentIndex());
        QTabBar& tabs = *w.TabSet();
        const auto whole = [&](const std::string& page) {
            ExpectWhole(w, tabs, *w.Notebook(),
                        {w.OKBtn(), w.CancelBtn(), w.HelpBtn(), w.np_view()}, GetParam().holdsPages,
                        "PIC Wizard on " + screen + ", " + page);
        };
        for (int i = 0; i < tabs.count(); ++i) {
            ClickTab(tabs, i);
            const std::string page = tabs.tabText(i).toStdString();
            whole(page);
            if (page == "Timers" || page == "General")
                wizardtest::Picture(w, ("picwizard-" + screen + "-" +
                                        tabs.tabText(i).toLower().toStdString() + ".png")
                                           .c_str());
            if (page != "Other") continue;
            // Each mode's settings, clicked: a compare's texts make the page
            // tallest.
            for (const int mode : {1, 3, 2}) {
                wizardtest::Click(wizardtest::Radio(w, "ccp1mode", mode));
                whole("Other, CCP mode " + std::to_string(mode));
            }
            wizardtest::Picture(w, ("picwizard-" + screen + "-other.png").c_str());
        }
        QTest::mouseClick(w.CancelBtn(), Qt::LeftButton);
    });
    std::string c, h;
    form.Run(c, h, "");
    EXPECT_TRUE(driven);
}

TEST_P(WizardFit, TheSxWizardsPagesTabsAndButtonsAreOnTheScreen) {
    const std::string screen = Name(GetParam());
    Tfqelsxwiz form;
    ui.AnswerFile((base.Work() / "fit").string());
    bool driven = false;
    shelltest::OnModal<Tfqelsxwiz>([&](Tfqelsxwiz& w) {
        driven = true;
        // The SX52BD, whose Other page needs the most room.
        auto* device = wizardtest::Child<QComboBox>(w, "NP_DEVICE");
        device->setCurrentIndex(device->findText("SX52BD"));
        emit device->activated(device->currentIndex());
        QTabBar& tabs = *w.TabSet();
        for (int i = 0; i < tabs.count(); ++i) {
            ClickTab(tabs, i);
            ExpectWhole(w, tabs, *w.Notebook(),
                        {w.OKBtn(), w.CancelBtn(), wizardtest::Child<QPushButton>(w, "HelpBtn"),
                         w.RzButton1()},
                        GetParam().holdsPages,
                        "SX Wizard on " + screen + ", " + tabs.tabText(i).toStdString());
            if (tabs.tabText(i) == "Other")
                wizardtest::Picture(w, ("sxwizard-" + screen + "-other.png").c_str());
        }
        QTest::mouseClick(w.CancelBtn(), Qt::LeftButton);
    });
    std::string c, h;
    form.Run(c, h);
    EXPECT_TRUE(driven);
}

// A screen of 800 x 600, a notebook's 1024 x 600, and screens that hold the
// pages whole: 1024 x 768 and a large one.
INSTANTIATE_TEST_SUITE_P(Screens, WizardFit,
                         ::testing::Values(TScreen{800, 600, false}, TScreen{1024, 600, false},
                                           TScreen{1024, 768, true}, TScreen{1280, 1024, true}),
                         [](const ::testing::TestParamInfo<TScreen>& info) {
                             return "Screen" + Name(info.param);
                         });

}  // namespace
