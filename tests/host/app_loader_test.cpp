/*
 * Checks how the host brings up the application library and what it reports when it can't. Two
 * tests call host::startApplicationLibrary in this process with a window, a messenger and an ABI
 * version, and read the failure text, which is empty on success. Three others run the built host
 * program as a child process on the offscreen platform and judge it by its exit code, its standard
 * error and whether it is still running. Tests that open application data point the folders at a
 * temporary directory before anything starts.
 */
#include "app_loader.h"
#include "main_window.h"

#include "platform/channel/binary_messenger.h"
#include "platform/channel/host_services.h"
#include "platform/channel/method_channel.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDeadlineTimer>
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
    // away from the user's own folders and from the other tests' (Qt's test
    // mode keeps them under $HOME/.qttest, whatever the XDG variables say).
    QTemporaryDir data;
    // Set in this process's own environment, since the library runs inside it, and before the
    // library starts and looks up its folders.
    for (const char* folder : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(folder, data.filePath(QString::fromLatin1(folder)).toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    qputenv("ZERYA_DATA_DIR", data.filePath(QStringLiteral("data")).toUtf8());
    host::MainWindow window;
    channel::LocalMessenger messenger;
    int warmups = 0;
    // The channel object is a temporary; the handler stays with the messenger, which is why
    // warmups is still counted later. Every call is answered with success, but only "warmup"
    // raises the count.
    channel::MethodChannel(&messenger, QString::fromLatin1(channel::kPrintChannel))
        .setMethodCallHandler([&warmups](const channel::MethodCall& call, channel::MethodResponder responder) {
            warmups += call.method == u"warmup" ? 1 : 0;
            responder.success(true);
        });
    // Taken before the start and compared after it: the library fills the window without moving or
    // resizing it.
    const QRect frame = window.geometry();
    const ZeryaHostServices services{ZERYA_HOST_ABI_VERSION, &window, &messenger};
    EXPECT_EQ(host::startApplicationLibrary(QStringLiteral(ZERYA_APP_LIBRARY_FILE), services).failure, QString());
    // Fatal, because the next line dereferences the central widget.
    ASSERT_NE(window.centralWidget(), nullptr);
    EXPECT_EQ(window.centralWidget()->objectName(), "zeryaApp");
    EXPECT_EQ(window.windowTitle(), "Zerya Business");
    EXPECT_EQ(window.geometry(), frame);
    // The printers' plugin is loaded once the first frame is drawn, not before.
    test::drainEvents();
    EXPECT_EQ(warmups, 0);
    // Showing the window brings the first frame, and with it the single warmup call.
    window.show();
    EXPECT_TRUE(test::waitUntil([&warmups] { return warmups == 1; }));

    // A host of another generation is refused by the library.
    const ZeryaHostServices stale{ZERYA_HOST_ABI_VERSION + 1, &window, &messenger};
    EXPECT_EQ(host::startApplicationLibrary(QStringLiteral(ZERYA_APP_LIBRARY_FILE), stale).failure,
              "L'application n'a pas pu démarrer (code 2).");
    // Lets whatever is still posted run while the window and the messenger exist.
    test::drainEvents();
}

// Three distinct failures, each with its own message: no file at the path, a file that can't be
// loaded, and a library that loads but lacks the entry point.
TEST(AppLoader, MissingOrBrokenLibrariesGiveAFrenchMessage)
{
    host::MainWindow window;
    channel::LocalMessenger messenger;
    const ZeryaHostServices services{ZERYA_HOST_ABI_VERSION, &window, &messenger};
    QTemporaryDir dir;

    // Only a name inside the empty folder; the file is not created.
    const QString missing = dir.filePath("libzerya_app.so");
    EXPECT_EQ(host::startApplicationLibrary(missing, services).failure,
              "La bibliothèque de l'application est introuvable : " + missing);

    const QString garbage = dir.filePath("libcasse.so");
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("pas une bibliothèque");
    // Closing writes the buffered bytes out, so the loader meets the text and not an empty file.
    f.close();
    // Only the start is compared, because the rest of the message is not fixed by this test.
    EXPECT_TRUE(host::startApplicationLibrary(garbage, services).failure
                    .startsWith("Impossible de charger la bibliothèque de l'application"));

    // A real shared library without our entry point: Qt's own.
    const QString other = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6Core.so.6";
    // Stops here if Qt keeps its library elsewhere; otherwise the call below would report a
    // missing file instead of a missing entry point.
    ASSERT_TRUE(QFile::exists(other));
    EXPECT_EQ(host::startApplicationLibrary(other, services).failure,
              "La bibliothèque " + other + " n'a pas de point d'entrée « zerya_app_start ».");
}

TEST(AppLoader, TheProgramExitsWithAnErrorWhenTheLibraryIsMissing)
{
    QProcess program;
    // Starts from the inherited environment and adds to it, so the child keeps the variables this
    // process was given.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZERYA_APP_LIBRARY", "/nulle/part/libzerya_app.so");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ZERYA_HOST_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(test::patienceMs()));
    // Checked apart from the code: a crash must not pass for the orderly refusal expected here.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(program.readAllStandardError())
                    .contains("La bibliothèque de l'application est introuvable : /nulle/part/libzerya_app.so"));
}

TEST(AppLoader, ASecondProgramOnTheSameDataFolderHandsOverAndStops)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Both programs receive this same environment, and so the same data folder, which is what
    // makes the second one give way.
    env.insert("ZERYA_DATA_DIR", home.filePath("donnees"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(ZERYA_HOST_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(test::patienceMs()));
    // The lock file appears once the first program holds the folder.
    ASSERT_TRUE(zerya::test::waitUntil([&] { return QFile::exists(home.filePath("donnees/zerya.lock")); }));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(ZERYA_HOST_PROGRAM), {});
    ASSERT_TRUE(second.waitForFinished(test::patienceMs()));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    // Handing over is a normal end, hence 0, unlike the missing library above.
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains("déjà ouvert sur ce dossier de données"));
    // The second program's passage must leave the first one alive.
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    // Waits for the killed process to be gone before its QProcess and the temporary folder are
    // destroyed.
    first.waitForFinished(30000);
}

// What the start benchmark reads: with ZERYA_FIRST_PAINTS=1 the program tells
// the library's steps, then the login's first frame, on one clock, in order.
TEST(AppLoader, TheProgramTellsItsStartStepsThenTheLoginsFirstFrame)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZERYA_FIRST_PAINTS", "1");
    env.insert("ZERYA_DATA_DIR", home.filePath("donnees"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    // A value set for the test run would otherwise be inherited by the program.
    env.remove("ZERYA_FUNCTIONS_HOST");
    QProcess program;
    program.setProcessEnvironment(env);
    // canReadLine, readLine and waitForReadyRead work on the current read channel, which is
    // standard output unless changed.
    program.setReadChannel(QProcess::StandardError);
    program.start(QStringLiteral(ZERYA_HOST_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(test::patienceMs()));

    QStringList keys;
    QList<qint64> times;
    // One limit for the whole loop, however many lines arrive.
    const QDeadlineTimer deadline(test::patienceMs());
    while (!keys.contains(u"login") && !deadline.hasExpired() && program.state() == QProcess::Running) {
        if (!program.canReadLine()) {
            // Short waits, so that the deadline and the program's state are looked at again about
            // every 100 ms.
            program.waitForReadyRead(100);
            continue;
        }
        const QList<QByteArray> words = program.readLine().trimmed().split(' ');
        // A line such as "zerya-paint login 1234" gives the key "login" and the time 1234.
        // Anything else on standard error is skipped, and the size test protects words[1] and
        // words[2].
        if (words.size() >= 3 && words[0] == "zerya-paint") {
            keys << QString::fromLatin1(words[1]);
            times << words[2].toLongLong();
        }
    }
    program.kill();
    program.waitForFinished(test::patienceMs());
    // A splash comes between when the session is decided late, as on a loaded machine.
    keys.removeAll(QStringLiteral("splash"));
    EXPECT_EQ(keys, (QStringList{"loaded", "started", "login"}));
    // The time of a removed splash is still in this list, so it must be in order too. Equal times
    // are accepted.
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}
