#pragma once

// Client side of the host's print channel: PDFs printed through the system
// print panel by the desktop host.

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

class QVariant;

namespace zerya::channel {
class BinaryMessenger;
}

namespace zerya::services {

class PrintService {
public:
    // The process-wide service; the start-up hands it the host's messenger.
    static PrintService& instance();

    // The messenger outlives every call (the host owns it). Null: no host.
    void setMessenger(channel::BinaryMessenger* messenger) { m_messenger = messenger; }

    // True only when the host ran the print; false when the user cancelled,
    // nothing handles the channel or the host answered an error. Never throws.
    QCoro::Task<bool> printPdfBytes(QByteArray bytes, QString jobName);
    QCoro::Task<bool> printFile(QString path, QString jobName);
    // Lets the host set up printing ahead of the first job; ignores the answer.
    QCoro::Task<void> warmup();
    // The same, started and forgotten: a reply that never comes (the program
    // ends first) leaves nothing waiting behind it.
    void startWarmup();

private:
    QCoro::Task<bool> printPdf(QVariant arguments);

    channel::BinaryMessenger* m_messenger = nullptr;
};

} // namespace zerya::services
