/*
 * Runs the composer's asynchronous actions: asking a cloud function for a reply, handing messages
 * to the inbox controller, reading the staff and recording a voice note. Each action is a
 * coroutine that checks its preconditions, awaits through a wrapper bound to this object, then
 * updates its state and signals the composer. Recording runs from startRecording to either
 * stopAndSend, which ends in sendMedia, or cancelRecording. The inbox controller is held by a weak
 * pointer, so the sends return quietly once it is gone.
 */
#include "conversation/state/composer_controller.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/cloud/callable_client.h"
#include "common/models/template_variables.h"
#include "common/services/audio_recorder.h"
#include "inbox/state/chat_controller.h"
#include "session/staff_hooks.h"

#include <QDir>

#include <utility>

namespace zerya::conversation {

ComposerController::ComposerController(QPointer<state::ChatController> chat, CallFunction callFunction,
                                       FetchStaff fetchStaff, QObject* parent)
    : QObject(parent), m_chat(std::move(chat)), m_callFunction(std::move(callFunction)),
      m_fetchStaff(std::move(fetchStaff))
{
}

ComposerController::~ComposerController() = default;

QCoro::Task<QVariantMap> ComposerController::call(QString name, QVariantMap args)
{
    // A copy: the call may outlive this controller.
    if (const CallFunction callFunction = m_callFunction)
        co_return co_await callFunction(std::move(name), std::move(args));
    // With no injected function the client is a local of this coroutine, so it lives until the
    // awaited call has finished.
    const data::CallableClient client;
    co_return co_await client.call(std::move(name), std::move(args));
}

QCoro::Task<void> ComposerController::suggest(QString instruction)
{
    // One suggestion at a time: a second request made while the first is out is ignored without a
    // signal.
    if (m_suggesting || !m_chat)
        co_return;
    const std::optional<QString> conversationId = m_chat->selectedId();
    if (!conversationId || conversationId->isEmpty())
        co_return;
    // Set before the first await, so the guard above holds from here on and the composer can show
    // the wait.
    m_suggesting = true;
    emit changed();
    QVariantMap args{{QStringLiteral("convId"), *conversationId}};
    if (!instruction.isEmpty())
        args.insert(QStringLiteral("consigne"), instruction);
    const Attempt<QVariantMap> result = co_await attempt(this, call(QStringLiteral("suggererReponseWhatsApp"), args));
    // Lowered before any outcome is signalled, so a slot reacting to it already sees suggesting()
    // false and may ask again.
    m_suggesting = false;
    if (!result) {
        emit suggestionNotice(errorText(result.error()), true);
    } else if (const QString proposal = result->value(QStringLiteral("texte")).toString(); !proposal.isEmpty()) {
        emit suggested(proposal);
    } else {
        // An empty proposal is not an error: the server's reason is shown, or a stock sentence
        // when it gave none, with the failure flag false.
        const QString reason = result->value(QStringLiteral("raison")).toString();
        emit suggestionNotice(reason.isEmpty() ? QStringLiteral("Aucune proposition.") : reason, false);
    }
    emit changed();
}

QCoro::Task<QString> ComposerController::sendQuickReply(models::AutoMessageContent content)
{
    if (!m_chat)
        co_return QString();
    const Attempt<void> sent = co_await attempt(this, m_chat->sendQuickReply(std::move(content)));
    co_return sent ? QString() : errorText(sent.error());
}

QCoro::Task<QString> ComposerController::sendTemplate(data::SlashTemplate item, QStringList values)
{
    if (!m_chat)
        co_return QString();
    // The same values fill body and header, each text being expanded separately. A missing header
    // or footer is sent as an empty string.
    const QString body = models::fillTemplateVariables(item.body, values);
    const QString header = item.header ? models::fillTemplateVariables(*item.header, values) : QString();
    const Attempt<void> sent = co_await attempt(this, m_chat->sendTemplate(item.buttons, item.footer.value_or(QString()),
                                                                           header, values, body, item.language,
                                                                           item.name));
    co_return sent ? QString() : errorText(sent.error());
}

QCoro::Task<void> ComposerController::sendMedia(QString path, models::MessageType type, QString mimeType,
                                                std::optional<qint64> durationMs, std::optional<QString> fileName)
{
    if (!m_chat)
        co_return;
    // The inbox controller takes these arguments in another order than this method does, so check
    // both signatures when changing either.
    const Attempt<void> sent =
        co_await attempt(this, m_chat->sendMediaFile(durationMs, fileName, path, mimeType, type));
    if (!sent)
        emit mediaFailed(errorText(sent.error()));
}

QCoro::Task<QString> ComposerController::sendContacts(QList<models::FicheContact> cards)
{
    if (!m_chat)
        co_return QString();
    QCoro::Task<void> sending = m_chat->sendContacts(std::move(cards));
    const Attempt<void> sent = co_await attempt(this, std::move(sending));
    co_return sent ? QString() : errorText(sent.error());
}

QCoro::Task<void> ComposerController::loadStaff(QString tenantId)
{
    // The flag goes up before the tenant is checked, so even a call with an empty tenant uses up
    // the single load.
    if (m_staffLoadStarted)
        co_return;
    m_staffLoadStarted = true;
    if (tenantId.isEmpty())
        co_return;
    // The injected function is copied into the coroutine, so it stays alive for the whole read
    // even if the controller goes away.
    const FetchStaff fetch = m_fetchStaff;
    QCoro::Task<QList<models::Travailleur>> reading =
        fetch ? fetch(tenantId) : session::staffDirectory.fetch(tenantId);
    const auto staff = co_await attempt(this, std::move(reading));
    // Unread, the contact sheet offers only the free card.
    if (staff)
        m_staff = *staff;
}

QCoro::Task<void> ComposerController::startRecording()
{
    if (m_recording)
        co_return;
    if (!m_recorder)
        m_recorder = services::AudioRecorder::create();
    services::AudioRecorder* recorder = m_recorder.get();
    // The microphone is checked before a file name is chosen or any recording state changes, so a
    // refusal only emits its signal.
    const services::Microphone microphone = co_await guarded(this, recorder->microphone());
    if (microphone != services::Microphone::Available) {
        emit microphoneUnavailable(services::microphoneUnavailableText(microphone));
        co_return;
    }
    // The clock's milliseconds keep successive notes apart: at 5000 the file is zerya_5000.m4a.
    const QString path = QDir::temp().filePath(QStringLiteral("zerya_%1.m4a").arg(Clock::current().nowMs()));
    if (!co_await attempt(this, recorder->start(path)))
        co_return; // the normal face stays
    // Path, counter, tick and flag change only after the recorder has started, which leaves a
    // failed start without traces.
    m_recordPath = path;
    m_elapsedSeconds = 0;
    m_tick = Clock::current().periodic(1000, [this] {
        ++m_elapsedSeconds;
        emit changed();
    });
    m_recording = true;
    emit changed();
}

QCoro::Task<void> ComposerController::stopAndSend()
{
    if (!m_recording || !m_recorder)
        co_return;
    m_tick.cancel();
    // The length is counted in whole ticks: seven ticks give 7000 ms, and a note stopped before
    // the first tick is sent with 0.
    const qint64 durationMs = m_elapsedSeconds * 1000;
    // Kept in the coroutine as a fallback for a recorder that stops without naming its file; the
    // path the recorder returns wins when it has one.
    const QString remembered = m_recordPath;
    std::optional<QString> path = co_await guarded(this, m_recorder->stop());
    m_recording = false;
    // The composer leaves its recording face here, before the send, which may take much longer.
    emit changed();
    if (!path || path->isEmpty())
        path = remembered;
    if (!path->isEmpty())
        co_await sendMedia(*path, models::MessageType::Audio, QStringLiteral("audio/mp4"), durationMs);
}

QCoro::Task<void> ComposerController::cancelRecording()
{
    if (!m_recording || !m_recorder)
        co_return;
    m_tick.cancel();
    // Same stop as for a send, but the returned path is ignored, so nothing reaches the inbox
    // controller.
    co_await guarded(this, m_recorder->stop());
    m_recording = false;
    emit changed();
}

} // namespace zerya::conversation
