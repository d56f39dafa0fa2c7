/*
 * Sends each line to the sink, or to stderr when none is set, and also to the log file when one is
 * open. The functions share one LogState and hold its mutex while they use it, so lines from
 * several threads do not mix.
 */
#include "base/log.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <memory>

namespace zerya {

namespace {

struct LogState {
    QMutex mutex;
    std::unique_ptr<QFile> file;
    std::function<void(const QString&)> sink;
};

LogState& logState()
{
    // Created at the first call, so other static objects may log while they are being constructed.
    static LogState s;
    return s;
}

} // namespace

void zlog(const char* tag, const QString& message)
{
    // An empty tag writes the message alone.
    const QString line = (tag && *tag) ? QString::fromUtf8(tag) + QLatin1Char(' ') + message : message;
    LogState& s = logState();
    QMutexLocker lock(&s.mutex);
    if (s.sink) {
        // Runs with the mutex held, and QMutex is not recursive: a sink must not log or call
        // setSink.
        s.sink(line);
    } else {
        const QByteArray bytes = line.toUtf8();
        std::fprintf(stderr, "%s\n", bytes.constData());
    }
    if (s.file) {
        const QString stamped =
            QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + line + QLatin1Char('\n');
        s.file->write(stamped.toUtf8());
        s.file->flush();
    }
}

namespace logging {

bool setLogFile(const QString& path)
{
    LogState& s = logState();
    QMutexLocker lock(&s.mutex);
    // The old file closes first, so a failed open leaves no log file at all.
    s.file.reset();
    if (path.isEmpty())
        return true;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::Append | QIODevice::Text))
        return false;
    s.file = std::move(file);
    return true;
}

void setSink(std::function<void(const QString&)> sink)
{
    LogState& s = logState();
    QMutexLocker lock(&s.mutex);
    s.sink = std::move(sink);
}

} // namespace logging

} // namespace zerya
