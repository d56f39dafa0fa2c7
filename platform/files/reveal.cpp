/*
 * Asks the desktop's file manager over D-Bus to select a file and, when that call fails, opens the
 * containing folder instead. Both steps belong to one coroutine, so the caller's thread is not
 * blocked while the file manager answers. A single pointer decides whether callers get this
 * revealer or an installed one.
 */
#include "platform/files/reveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <chrono>
#include <memory>

namespace zerya::files {

namespace {

using namespace std::chrono_literals;

// The freedesktop file manager interface selects the file; failing that the
// folder is opened with the desktop's default handler.
class SystemFileRevealer final : public FileRevealer {
public:
    QCoro::Task<bool> reveal(QString path) override
    {
        const QFileInfo info(path);
        if (!info.exists())
            co_return false;
        const QString absolute = info.absoluteFilePath();
        if (co_await showItems(absolute))
            co_return true;
        // absolutePath() drops the last segment: "/home/a/b.pdf" opens "/home/a".
        co_return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
    }

private:
    static QCoro::Task<bool> showItems(QString absolute)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            co_return false;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes a list of URIs, not plain paths, then a startup id.
        call << QStringList{QUrl::fromLocalFile(absolute).toString()} << QString();
        // The call itself expires after 5 s, before the 6 s wait below, so a silent file manager
        // normally ends as an error on the watcher.
        auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call, 5000));
        if (!watcher->isFinished()) {
            const auto finished = co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished, 6s);
            if (!finished)
                co_return false;
        }
        co_return !watcher->isError();
    }
};

FileRevealer*& installedRevealer()
{
    static FileRevealer* revealer = nullptr;
    return revealer;
}

} // namespace

FileRevealer& fileRevealer()
{
    static SystemFileRevealer system;
    return installedRevealer() ? *installedRevealer() : system;
}

// The pointer is not owned, so pass null before the installed revealer is destroyed.
void setFileRevealer(FileRevealer* revealer)
{
    installedRevealer() = revealer;
}

} // namespace zerya::files
