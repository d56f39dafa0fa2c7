#include "app_loader.h"
#include "main_window.h"

#include "platform/channel/binary_messenger.h"
#include "platform/channel/host_services.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace zerya;

TEST(AppLoader, StartsTheLibraryInTheWindow)
{
    // The library opens its backend, preferences and database: keep them
    // away from the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir data;
    qputenv("ZERYA_DATA_DIR", data.path().toUtf8());
    host::MainWindow window;
    channel::LocalMessenger messenger;
    const QRect frame = window.geometry();
    const ZeryaHostServices services{ZERYA_HOST_ABI_VERSION, &window, &messenger};
    EXPECT_EQ(host::startApplicationLibrary(QStringLiteral(ZERYA_APP_LIBRARY_FILE), services), QString());
    ASSERT_NE(window.centralWidget(), nullptr);
    EXPECT_EQ(window.centralWidget()->objectName(), "zeryaApp");
    EXPECT_EQ(window.windowTitle(), "Zerya Business");
    EXPECT_EQ(window.geometry(), frame);

    // A host of another generation is refused by the library.
    const ZeryaHostServices stale{ZERYA_HOST_ABI_VERSION + 1, &window, &messenger};
    EXPECT_EQ(host::startApplicationLibrary(QStringLiteral(ZERYA_APP_LIBRARY_FILE), stale),
              "L'application n'a pas pu démarrer (code 2).");
}

TEST(AppLoader, MissingOrBrokenLibrariesGiveAFrenchMessage)
{
    host::MainWindow window;
    channel::LocalMessenger messenger;
    const ZeryaHostServices services{ZERYA_HOST_ABI_VERSION, &window, &messenger};
    QTemporaryDir dir;

    const QString missing = dir.filePath("libzerya_app.so");
    EXPECT_EQ(host::startApplicationLibrary(missing, services),
              "La bibliothèque de l'application est introuvable : " + missing);

    const QString garbage = dir.filePath("libcasse.so");
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("pas une bibliothèque");
    f.close();
    EXPECT_TRUE(host::startApplicationLibrary(garbage, services)
                    .startsWith("Impossible de charger la bibliothèque de l'application"));

    // A real shared library without our entry point: Qt's own.
    const QString other = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6Core.so.6";
    ASSERT_TRUE(QFile::exists(other));
    EXPECT_EQ(host::startApplicationLibrary(other, services),
              "La bibliothèque " + other + " n'a pas de point d'entrée « zerya_app_start ».");
}

TEST(AppLoader, TheProgramExitsWithAnErrorWhenTheLibraryIsMissing)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZERYA_APP_LIBRARY", "/nulle/part/libzerya_app.so");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ZERYA_HOST_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(program.readAllStandardError())
                    .contains("La bibliothèque de l'application est introuvable : /nulle/part/libzerya_app.so"));
}
