/*
 * Tests opening links in the system browser, the version label, and the help sheet that brings
 * them together. A replaced opener records each URL instead of launching a browser, and its flags
 * make it succeed, fail or throw. The help sheet fixture builds on that one and adds its own
 * preferences file, site settings, version and support address. Much of this state is set through
 * static calls and outlives a test, so teardown puts it back. Messages to the user are read from
 * the snack bar current on the window or sheet concerned.
 */
#include "base/clock.h"
#include "common/services/app_info.h"
#include "common/theme/theme_controller.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/prefs/preferences.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/help_button.h"
#include "widgets/sheets/help_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerya;
using namespace zerya::ui;

namespace {

// Gives tests a visible window and an opener under their control. The window is 600 pixels wide,
// which the help sheet tests count as narrow.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The opener captures the fixture, so it has to be removed in TearDown before the fixture
        // is destroyed.
        InAppBrowser::setOpener([this](const QUrl& url) {
            // Recorded before the outcome is decided, so an attempt that fails or throws is listed
            // too.
            opened << url.toString();
            if (throws)
                throw std::runtime_error("no handler");
            return succeeds;
        });
        window.resize(600, 500);
        window.show();
    }
    void TearDown() override { InAppBrowser::setOpener(nullptr); }

    QStringList opened;
    // What the opener answers; it has no effect while throws is set, since the exception comes
    // first.
    bool succeeds = true;
    bool throws = false;
    QWidget window;
};

TEST_F(BrowserTest, OpensInTheSystemBrowserAfterCopyingTheLink)
{
    // The virtual clock has to be in place before the snack bar appears, so that the bar's time
    // runs on it and the test need not really wait.
    VirtualClock clock;
    ScopedClock scoped(clock);
    const QString url = QStringLiteral("https://morvane.org/zerya/guide-zerya.html");
    EXPECT_TRUE(InAppBrowser::open(&window, QStringLiteral("Guide Zerya"), url));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), url);
    EXPECT_EQ(opened, QStringList{url});
    SnackBar* bar = SnackBar::current(&window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), QStringLiteral("Guide Zerya s'ouvre dans votre navigateur — cet appareil n'a pas de "
                                             "navigateur intégré. Le lien est aussi copié."));
    EXPECT_NE(bar->findChild<QToolButton*>(QStringLiteral("zeryaSnackBarClose")), nullptr);
    // The bar stays for 6 seconds: still the same one at 5,999 ms, gone at 6,000.
    clock.advance(5'999);
    EXPECT_EQ(SnackBar::current(&window), bar);
    clock.advance(1);
    EXPECT_EQ(SnackBar::current(&window), nullptr);

    // With no title to name, the message falls back to "La page".
    InAppBrowser::open(&window, QString(), url);
    EXPECT_TRUE(SnackBar::current(&window)->message().startsWith(QStringLiteral("La page s'ouvre dans")));
}

TEST_F(BrowserTest, FailureLeavesTheLinkCopiedAndSaysSo)
{
    const QString expected =
        QStringLiteral("Impossible d'ouvrir le navigateur. Le lien est copié : collez-le dans votre navigateur.");
    // An opener that returns false and one that throws must look the same to the user, and no
    // exception may get out of open().
    for (bool throwing : {false, true}) {
        succeeds = false;
        throws = throwing;
        // Emptied on each pass; otherwise the link copied on the first pass would satisfy the
        // check on the second.
        QGuiApplication::clipboard()->clear();
        const QString url = QStringLiteral("https://morvane.org/zerya/conditions.html");
        EXPECT_FALSE(InAppBrowser::open(&window, QStringLiteral("Conditions d'utilisation"), url));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), url);
        ASSERT_NE(SnackBar::current(&window), nullptr);
        EXPECT_EQ(SnackBar::current(&window)->message(), expected);
        EXPECT_EQ(SnackBar::current(&window)->kind(), SnackKind::Failure);
    }
}

TEST(InAppBrowserTest, TitleOrHost)
{
    // A title wins over the URL. Without one the host is used, which is empty for a mailto link as
    // it has none, and a URL that cannot be parsed gives "Page web".
    const struct {
        const char* titre;
        const char* url;
        const char* expected;
    } cases[] = {
        {"Guide Zerya", "https://morvane.org/zerya/guide-zerya.html", "Guide Zerya"},
        {"", "https://morvane.org/zerya/guide-zerya.html", "morvane.org"},
        {"", "mailto:support@morvane.org", ""},
        {"", "http://[::1", "Page web"},
        {"", "https://exa mple.org/", "Page web"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InAppBrowser::titreOuHote(QString::fromUtf8(c.titre), QString::fromUtf8(c.url)),
                  QString::fromUtf8(c.expected))
            << c.url;
}

TEST(AppInfoTest, VersionLabel)
{
    // The build comes from the part after '+' unless one is given separately: "2.4.1+37" with "40"
    // gives build 40. A '+' with nothing after it counts as no build, and no version means no
    // label.
    const struct {
        const char* version;
        const char* build;
        const char* label;
    } cases[] = {
        {"2.4.1+37", "", "Version 2.4.1 (build 37)"},
        {"2.4.1", "37", "Version 2.4.1 (build 37)"},
        {"2.4.1+37", "40", "Version 2.4.1 (build 40)"},
        {"2.4.1", "", "Version 2.4.1"},
        {"2.4.1+", "", "Version 2.4.1"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // A loaded version is kept, so without the reset later cases would still show the first
        // one.
        services::AppInfo::reset();
        // Refers to the loop's variable, so it is valid only within this pass; the next setSource
        // replaces it.
        services::AppInfo::setSource([&] {
            return std::make_pair(QString::fromUtf8(c.version), QString::fromUtf8(c.build));
        });
        services::AppInfo::load();
        EXPECT_EQ(services::AppInfo::label(), QString::fromUtf8(c.label)) << c.version << " " << c.build;
    }

    // Read once; a failed read keeps nothing and is retried later.
    int reads = 0;
    services::AppInfo::reset();
    services::AppInfo::setSource([&]() -> std::pair<QString, QString> {
        // Counted before the throw. The first load fails, the second reads 3.0.0 and the third
        // finds it already there, which makes two reads for three loads.
        if (++reads == 1)
            throw std::runtime_error("indisponible");
        return {QStringLiteral("3.0.0"), QString()};
    });
    services::AppInfo::load();
    // The exception stays inside load() and the label is simply empty.
    EXPECT_EQ(services::AppInfo::label(), QString());
    services::AppInfo::load();
    services::AppInfo::load();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(services::AppInfo::label(), QStringLiteral("Version 3.0.0"));

    // The default source: the version built in when the host sets none.
    services::AppInfo::setSource(nullptr);
    // Drops the 3.0.0 kept so far; otherwise the check below could pass without the default source
    // being read.
    services::AppInfo::reset();
    services::AppInfo::load();
    EXPECT_FALSE(services::AppInfo::version().isEmpty());
    services::AppInfo::reset();
}

// Adds what the sheet displays or changes: a version, a site for its links, a support address, and
// a preferences file of its own.
class HelpSheetTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // The theme choice is saved when clicked, so the preferences go to a temporary file, which
        // also starts each test with nothing stored.
        prefs::Preferences::useFile(dir.filePath(QStringLiteral("prefs.ini")));
        settings::AppSettings settings;
        // The base from which the sheet's guide, conditions and privacy links are made.
        settings.makerWebsite = QStringLiteral("https://morvane.org/");
        cloud::installCloudApp(cloud::CloudServices{}, settings);
        services::AppInfo::reset();
        services::AppInfo::setSource([] { return std::make_pair(QStringLiteral("2.4.1+37"), QString()); });
        HelpSheet::setSupportEmail(QStringLiteral("support@morvane.org"));
    }
    void TearDown() override
    {
        // Undoes SetUp in roughly the reverse order, with the base fixture last; values left
        // behind would show up in later tests.
        HelpSheet::setSupportEmail(QString());
        services::AppInfo::setSource(nullptr);
        services::AppInfo::reset();
        cloud::resetCloudApp();
        // Moves the preferences off the temporary file before dir, a member, deletes its folder.
        prefs::Preferences::useFile(QString());
        BrowserTest::TearDown();
    }

    // Starts the sheet and returns its widget, or null if none is visible. The task goes out
    // through the reference because the sheet is still open at that point; close() needs it later.
    QWidget* openSheet(state::ThemeController* theme, QCoro::Task<void>& task)
    {
        task = HelpSheet::show(&window, theme);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == QLatin1String("zeryaSheet"))
                return w;
        }
        return nullptr;
    }
    // Awaiting after Escape makes sure the sheet's coroutine has finished before the test's theme
    // controller and window go away.
    void close(QWidget* sheet, QCoro::Task<void>& task)
    {
        QTest::keyClick(sheet, Qt::Key_Escape);
        test::await(std::move(task));
    }

    QTemporaryDir dir;
};

TEST_F(HelpSheetTest, ShowsVersionThemeChoiceAndOpensTheGuide)
{
    state::ThemeController theme;
    test::drainEvents();
    QCoro::Task<void> task;
    QWidget* sheet = openSheet(&theme, task);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QToolButton*>(QStringLiteral("zeryaSheetClose")), nullptr); // no cross
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("helpVersion"))->text(),
              QStringLiteral("Version 2.4.1 (build 37)"));
    auto* pitch = sheet->findChild<PitchList*>(QStringLiteral("helpPitchList")); // narrow window
    ASSERT_NE(pitch, nullptr);
    // Positions are mapped to the sheet, because y() alone is relative to each widget's own parent
    // and could not be compared.
    auto y = [&](const char* name) { return sheet->findChild<QWidget*>(QLatin1String(name))->mapTo(sheet, QPoint()).y(); };
    EXPECT_LT(y("helpThemeSelector"), y("helpPitchList"));
    EXPECT_LT(y("helpPitchList"), y("helpGuide"));
    // The sheet takes 62% of the window's height, cut to whole pixels as the cast does.
    EXPECT_EQ(sheet->height(), static_cast<int>(window.height() * 0.62));
    test::shootWidget(sheet, QStringLiteral("help_sheet"));

    auto* dark = sheet->findChild<QToolButton*>(QStringLiteral("themeDark"));
    auto* light = sheet->findChild<QToolButton*>(QStringLiteral("themeLight"));
    // Nothing is stored yet, so dark is the choice the controller starts with.
    EXPECT_TRUE(dark->isChecked());
    QTest::mouseClick(light, Qt::LeftButton);
    EXPECT_EQ(theme.mode(), theme::ThemeMode::Light);
    // The choice is in the preferences as soon as the click returns, with the sheet still open.
    EXPECT_EQ(prefs::Preferences::instance().text(QStringLiteral("themeMode")), QStringLiteral("light"));
    theme.setMode(theme::ThemeMode::System); // a change made elsewhere shows here
    EXPECT_TRUE(sheet->findChild<QToolButton*>(QStringLiteral("themeSystem"))->isChecked());

    // Switching the look rebuilds the sheet's content once, in the new colours.
    QWidget* content = sheet->findChild<QWidget*>(QStringLiteral("helpSheetContent"));
    test::drainEvents();
    // Changing the mode alone does not rebuild the content; applying a theme does.
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("helpSheetContent")), content);
    theme::ZeryaTheme::apply(theme::ZeryaTheme::dark(QColor()), false);
    test::drainEvents();
    QWidget* rebuilt = sheet->findChild<QWidget*>(QStringLiteral("helpSheetContent"));
    EXPECT_NE(rebuilt, content);
    // A second drain gives any further queued rebuild the chance to run, and the content must
    // still be the same widget.
    test::drainEvents();
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("helpSheetContent")), rebuilt);
    // The buttons are new after the rebuild and have to take their state from the controller
    // again. Pointers to the old ones, dark and light, are no longer used.
    EXPECT_TRUE(sheet->findChild<QToolButton*>(QStringLiteral("themeSystem"))->isChecked());
    // The theme is shared by the whole program, so the light one is put back for the tests that
    // follow.
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    test::drainEvents();

    QTest::mouseClick(sheet->findChild<QAbstractButton*>(QStringLiteral("helpGuide")), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://morvane.org/zerya/guide-zerya.html")});
    // The message belongs to the sheet, not to the window underneath.
    ASSERT_NE(SnackBar::current(sheet), nullptr);
    EXPECT_TRUE(SnackBar::current(sheet)->message().startsWith(QStringLiteral("Guide Zerya s'ouvre")));
    QTest::mouseClick(sheet->findChild<QAbstractButton*>(QStringLiteral("helpConditions")), Qt::LeftButton);
    QTest::mouseClick(sheet->findChild<QAbstractButton*>(QStringLiteral("helpPrivacy")), Qt::LeftButton);
    // The guide opened earlier is the first entry, so the comparison starts at the second.
    EXPECT_EQ(opened.mid(1), (QStringList{QStringLiteral("https://morvane.org/zerya/conditions.html"),
                                          QStringLiteral("https://morvane.org/zerya/confidentialite.html")}));
    EXPECT_TRUE(SnackBar::current(sheet)->message().startsWith(QStringLiteral("Politique de confidentialité s'ouvre")));

    succeeds = false;
    QTest::mouseClick(sheet->findChild<QAbstractButton*>(QStringLiteral("helpSupport")), Qt::LeftButton);
    // Listed although the opener answered false, since it records before answering.
    EXPECT_EQ(opened.last(), QStringLiteral("mailto:support@morvane.org"));
    // A failed mail link has a message of its own that spells out the address, unlike the one for
    // web pages.
    EXPECT_EQ(SnackBar::current(sheet)->message(), QStringLiteral("Impossible d'ouvrir mailto:support@morvane.org"));
    close(sheet, task);
}

TEST_F(HelpSheetTest, WideWindowHasNoSellingPointsAndAMissingSiteIsSaid)
{
    window.resize(1000, 700);
    // Undoes the settings made in SetUp, so the sheet has no site to build its links from.
    cloud::resetCloudApp();
    QCoro::Task<void> task;
    QWidget* sheet = openSheet(nullptr, task);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("helpPitchList")), nullptr);
    // Opened without a theme controller: the theme choice is still there but cannot be used.
    EXPECT_FALSE(sheet->findChild<QWidget*>(QStringLiteral("helpThemeSegments"))->isEnabled());
    QTest::mouseClick(sheet->findChild<QAbstractButton*>(QStringLiteral("helpGuide")), Qt::LeftButton);
    // With no site the opener is not even asked; the user gets a failure message instead.
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_NE(SnackBar::current(sheet), nullptr);
    EXPECT_EQ(SnackBar::current(sheet)->kind(), SnackKind::Failure);
    close(sheet, task);
}

TEST_F(HelpSheetTest, HelpButtonOpensTheSheet)
{
    HelpButton button(nullptr, &window);
    // A child added to a window that is already visible stays hidden until shown explicitly.
    button.show();
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Aide et informations sur l'application"));
    EXPECT_EQ(button.size(), QSize(42, 42));
    QTest::mouseClick(&button, Qt::LeftButton);
    QWidget* sheet = nullptr;
    // The button starts the sheet itself and hands back no task, so the sheet is searched for here
    // instead of through openSheet().
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == QLatin1String("zeryaSheet"))
            sheet = w;
    }
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("helpSheetBody")), nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape);
    // With no task to await, draining the events lets the closing finish while the button and
    // window still exist.
    test::drainEvents();
}

} // namespace
