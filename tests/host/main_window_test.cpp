#include "host_main.h"
#include "main_window.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

using zerya::host::MainWindow;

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
    MainWindow window;
    window.show();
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
    EXPECT_FALSE(timedOut) << "the program kept running without a window";
}

TEST(Host, QtDialogsSpeakFrench)
{
    ASSERT_TRUE(zerya::host::installFrenchTranslations(*qApp));
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), "Imprimer");
    EXPECT_EQ(QLocale().language(), QLocale::French);
}
