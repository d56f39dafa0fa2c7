#pragma once

// A file whose reading waits for the test: a named pipe. A reader blocks in
// its open until release() gives the bytes and the end of the file, so a
// read made on the UI thread holds the test there for good, while one made
// on a worker lets the test run its event loop and hand the bytes over.

#include "tests/support/test_support.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zerya::test {

class HeldFile {
public:
    explicit HeldFile(QString path) : m_path(std::move(path))
    {
        m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
    }
    ~HeldFile()
    {
        // A reader still held (a failed test) gets the end of the file rather than a thread blocked for good.
        if (m_made && !m_released) {
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        QFile::remove(m_path);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool made() const { return m_made; }
    const QString& path() const { return m_path; }

    // Runs the event loop until a reader holds the file open, then writes
    // the bytes and closes: the reader sees them and the end. False when no
    // reader came.
    bool release(const QByteArray& bytes)
    {
        const QByteArray name = QFile::encodeName(m_path);
        int fd = -1;
        // The writing end opens without waiting only once a reader holds the other.
        const bool opened = waitUntil([&] {
            fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            return fd >= 0;
        });
        if (!opened)
            return false;
        ::fcntl(fd, F_SETFL, 0); // the rest may exceed the pipe's buffer: wait for the reader
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::close(fd);
        m_released = true;
        return done == bytes.size();
    }

private:
    QString m_path;
    bool m_made = false;
    bool m_released = false;
};

} // namespace zerya::test
