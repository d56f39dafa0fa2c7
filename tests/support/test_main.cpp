#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The shards of one suite run side by side: each gets its own cache,
    // temporary and data folders, else two shards exporting a document of
    // the same name overwrite each other's file before it is read back.
    const QByteArray shard = qgetenv("GTEST_SHARD_INDEX");
    if (!shard.isEmpty())
        QCoreApplication::setApplicationName(QCoreApplication::applicationName() + u'-' + QString::fromLatin1(shard));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#ifdef __SANITIZE_ADDRESS__
    // The leak check runs when the program ends. Work a test's objects woke
    // or left running on their way out (delayed jobs, a pass of the outbox,
    // waits on a closed sheet) ends on the event loop and on worker threads:
    // let it end first, else its suspended coroutines read as leaks.
    auto* dispatcher = QAbstractEventDispatcher::instance();
    const QDeadlineTimer deadline(3000);
    for (int quiet = 0; quiet < 20 && !deadline.hasExpired();) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (dispatcher->processEvents(QEventLoop::AllEvents)) {
            quiet = 0;
        } else {
            ++quiet;
            QThread::msleep(5);
        }
    }
#endif
    return result;
}
