#pragma once

// For the documents built off the UI thread: how long the UI thread's event
// loop was awake meanwhile, and the pages of what was built.

#include <QAbstractEventDispatcher>
#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPdfDocument>

namespace zerya::bench {

// Sums the UI thread's awake spans from its creation to its end.
class UiAwakeTime {
public:
    UiAwakeTime()
    {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        m_wake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
            m_busy.start();
            m_awake = true;
        });
        m_sleep = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (m_awake)
                m_ms += double(m_busy.nsecsElapsed()) / 1e6;
            m_awake = false;
        });
    }
    ~UiAwakeTime()
    {
        QObject::disconnect(m_wake);
        QObject::disconnect(m_sleep);
    }
    UiAwakeTime(const UiAwakeTime&) = delete;
    UiAwakeTime& operator=(const UiAwakeTime&) = delete;

    double ms() const { return m_ms; }

private:
    QMetaObject::Connection m_wake;
    QMetaObject::Connection m_sleep;
    QElapsedTimer m_busy;
    bool m_awake = false;
    double m_ms = 0;
};

inline int pdfPageCount(QByteArray pdf)
{
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    return doc.pageCount();
}

} // namespace zerya::bench
