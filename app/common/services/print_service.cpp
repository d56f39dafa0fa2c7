/*
 * Sends print jobs to the host over a method channel and turns its answers into a plain yes or no.
 * The two public print calls differ only in the arguments they pack, bytes or a path, and meet in
 * printPdf, which does the call, the logging and the reading of the answer. setMessenger has to
 * come before them, since each call builds its channel from the stored messenger.
 */
#include "common/services/print_service.h"

#include "base/log.h"
#include "platform/channel/host_services.h"
#include "platform/channel/method_channel.h"

#include <QVariantMap>

namespace zerya::services {

PrintService& PrintService::instance()
{
    static PrintService service;
    return service;
}

QCoro::Task<bool> PrintService::printPdfBytes(QByteArray bytes, QString jobName)
{
    QVariantMap arguments;
    // The key tells the two kinds of job apart, as both go out under the same method name: bytes
    // here, path in printFile.
    arguments.insert(QStringLiteral("bytes"), bytes);
    arguments.insert(QStringLiteral("jobName"), jobName);
    co_return co_await printPdf(QVariant(arguments));
}

QCoro::Task<bool> PrintService::printFile(QString path, QString jobName)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("path"), path);
    arguments.insert(QStringLiteral("jobName"), jobName);
    co_return co_await printPdf(QVariant(arguments));
}

QCoro::Task<bool> PrintService::printPdf(QVariant arguments)
{
    try {
        const channel::MethodChannel printChannel(m_messenger, QString::fromLatin1(channel::kPrintChannel));
        auto call = printChannel.call(QStringLiteral("printPdf"), std::move(arguments));
        const channel::MethodResult result = co_await call;
        // Refusals and a missing handler arrive as results, not exceptions, and are logged here. A
        // plain false, as for a cancelled print, is not logged.
        if (result.isError())
            zlog(LogTag::impression, QStringLiteral("Impression refusée par l'hôte (%1) : %2")
                                         .arg(result.errorCode, result.errorMessage));
        else if (result.isNotImplemented())
            zlog(LogTag::impression, QStringLiteral("Aucun service d'impression sur ce poste."));
        // Only a true answer means the print ran.
        co_return result.isSuccess() && result.value.typeId() == QMetaType::Bool && result.value.toBool();
    } catch (const std::exception& e) {
        zlog(LogTag::impression, QStringLiteral("Impression impossible : %1").arg(QString::fromUtf8(e.what())));
        co_return false;
    }
}

QCoro::Task<void> PrintService::warmup()
{
    try {
        const channel::MethodChannel printChannel(m_messenger, QString::fromLatin1(channel::kPrintChannel));
        auto call = printChannel.call(QStringLiteral("warmup"));
        // The answer is awaited but not read, so a refusal by the host passes silently.
        co_await call;
    } catch (...) {
        // A cold first print is only slower.
    }
}

void PrintService::startWarmup()
{
    const channel::MethodChannel printChannel(m_messenger, QString::fromLatin1(channel::kPrintChannel));
    // No coroutine is started: the empty callback takes the reply if it comes, and no suspended
    // frame is left if it does not.
    printChannel.invokeMethod(QStringLiteral("warmup"), QVariant(), [](const channel::MethodResult&) {});
}

} // namespace zerya::services
