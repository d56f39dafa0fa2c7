#pragma once

// What this process has written so far, as the kernel counts it: bytes
// handed to write calls, and those calls. Whatever the file system, the
// difference over a step is what the step cost the disk.

#include <QFile>

namespace zerya::bench {

struct ProcessWrites {
    qint64 bytes = 0;
    qint64 calls = 0;
};

inline ProcessWrites processWrites()
{
    ProcessWrites w;
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return w;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            w.bytes = line.mid(6).trimmed().toLongLong();
        else if (line.startsWith("syscw:"))
            w.calls = line.mid(6).trimmed().toLongLong();
    }
    return w;
}

} // namespace zerya::bench
