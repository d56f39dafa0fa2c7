/*
 * Runs the main window under a real QApplication and checks its title and frame, the way closing
 * it ends the event loop, its saved geometry and the French Qt texts. Tests that close a window
 * first point QSettings at a temporary folder, because the geometry is stored under one shared
 * key. The two loop tests run exec() beside a ten-second guard timer, so a loop that does not end
 * becomes a failed expectation and not a hang.
 */
#include "host_main.h"
#include "main_window.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

using zerya::host::MainWindow;

namespace {

// Closing a window writes the device preferences: keep them out of the user's.
void keepPreferencesIn(const QTemporaryDir& folder)
{
    // setPath acts on QSettings objects created after it, so this has to run before a window reads
    // or writes its geometry.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
}

} // namespace

TEST(MainWindow, IsTitledAndKeepsItsFrameWhateverTheContent)
{
    MainWindow window;
    EXPECT_EQ(window.windowTitle(), "Zerya Business");
    const QRect frame = window.geometry();
    EXPECT_FALSE(frame.isEmpty());

    auto* content = new QLabel(QStringLiteral("Autre titre"));
    content->setMinimumSize(200, 200);
    window.setCentralWidget(content);
    window.show();
    EXPECT_EQ(window.geometry().size(), frame.size());
    EXPECT_EQ(window.windowTitle(), "Zerya Business");
}

TEST(MainWindow, ClosingItEndsTheEventLoop)
{
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
    QTemporaryDir config;
    keepPreferencesIn(config);
    MainWindow window;
    window.show();
    bool timedOut = false;
    // A zero-delay timer fires once exec() is running; a quit caused before exec() would have no
    // effect on it.
    QTimer::singleShot(0, &window, [&] { window.close(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    guard.start(10000);
    QApplication::exec();
    EXPECT_FALSE(timedOut) << "the program kept running without a window";
}

TEST(Host, QtDialogsSpeakFrench)
{
    ASSERT_TRUE(zerya::host::installFrenchTranslations(*qApp));
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), "Imprimer");
    EXPECT_EQ(QLocale().language(), QLocale::French);
}

TEST(MainWindow, ComesBackWithTheFrameItWasClosedWith)
{
    QTemporaryDir config;
    keepPreferencesIn(config);
    QSettings().remove(QLatin1String(MainWindow::kGeometryKey));

    QRect closedWith;
    {
        MainWindow first;
        first.show();
        first.setGeometry(QRect(QPoint(40, 60), QSize(900, 600)));
        // Read back from the window and not copied from the request, since the window system may
        // adjust the rectangle it was asked for.
        closedWith = first.geometry();
        first.close();
    }
    MainWindow next;
    next.show();
    EXPECT_EQ(next.geometry(), closedWith);

    // Garbage in the preference leaves the default frame.
    QSettings().setValue(QLatin1String(MainWindow::kGeometryKey), QByteArray("pas une géométrie"));
    MainWindow fresh;
    EXPECT_EQ(fresh.geometry().size(), MainWindow::kInitialSize.boundedTo(fresh.screen()->availableGeometry().size()));
}

TEST(MainWindow, ClosingItWhileADialogIsOpenEndsTheProgram)
{
    QTemporaryDir config;
    keepPreferencesIn(config);
    MainWindow window;
    window.show();
    auto* sheet = new QDialog(&window);
    // The second dialog is a child of the first, so closing has to reach past the window's direct
    // children.
    auto* nested = new QDialog(sheet);
    sheet->show();
    nested->show();
    bool timedOut = false;
    QTimer::singleShot(0, &window, [&] { window.close(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    guard.start(10000);
    QApplication::exec();
    EXPECT_FALSE(timedOut) << "a dialog kept the program running";
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(nested->isVisible());
}
