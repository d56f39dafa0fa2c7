#pragma once

// The composer's flows for the open conversation: the AI reply suggestion,
// the sends the composer hands to the inbox controller (an attached quick
// reply, a template, a file, contact cards), the workers the contact cards
// are drawn from, and the voice note, from the microphone to its send. The composer keeps the field and the panels; it asks, then calls
// this, and redraws on its signals. Destroyed while a call is out, it drops
// the answer.

#include "common/models/auto_message_content.h"
#include "common/models/fiche_contact.h"
#include "common/models/message.h"
#include "common/models/travailleur.h"
#include "sync/data/quick_reply_cache.h"
#include "base/subscription.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::services {
class AudioRecorder;
}

namespace zerya::state {
class ChatController;
}

namespace zerya::conversation {

class ComposerController : public QObject {
    Q_OBJECT
public:
    // A cloud function call; none: the process's callable client.
    using CallFunction = std::function<QCoro::Task<QVariantMap>(QString name, QVariantMap args)>;
    // The workspace's workers; none: the session's staff directory.
    using FetchStaff = std::function<QCoro::Task<QList<models::Travailleur>>(QString tenantId)>;

    ComposerController(QPointer<state::ChatController> chat, CallFunction callFunction, FetchStaff fetchStaff = {},
                       QObject* parent = nullptr);
    ~ComposerController() override;

    bool suggesting() const { return m_suggesting; }
    bool recording() const { return m_recording; }
    qint64 elapsedSeconds() const { return m_elapsedSeconds; }
    const QString& recordingPath() const { return m_recordPath; }
    const QList<models::Travailleur>& staff() const { return m_staff; }
    bool staffLoadStarted() const { return m_staffLoadStarted; }

    // A proposed reply for the open conversation, after `instruction` when
    // one is typed: suggested, or suggestionNotice with the server's reason.
    QCoro::Task<void> suggest(QString instruction);

    // The failure's text, empty once the inbox controller took the message.
    QCoro::Task<QString> sendQuickReply(models::AutoMessageContent content);
    QCoro::Task<QString> sendTemplate(data::SlashTemplate item, QStringList values);
    // A failure is told by mediaFailed.
    QCoro::Task<void> sendMedia(QString path, models::MessageType type, QString mimeType,
                                std::optional<qint64> durationMs = std::nullopt,
                                std::optional<QString> fileName = std::nullopt);
    // The failure's text, empty once the inbox controller took the cards.
    QCoro::Task<QString> sendContacts(QList<models::FicheContact> cards);

    // The workers of `tenantId` (none: nobody to read), read once per
    // composer; a failure leaves the list empty for good.
    QCoro::Task<void> loadStaff(QString tenantId);

    // A microphone that cannot record is told by microphoneUnavailable; a
    // recorder that fails to start changes nothing.
    QCoro::Task<void> startRecording();
    QCoro::Task<void> stopAndSend();
    // The file stays in the temporary folder.
    QCoro::Task<void> cancelRecording();

signals:
    // suggesting, recording or the elapsed time.
    void changed();
    void suggested(const QString& text);
    void suggestionNotice(const QString& text, bool failure);
    void mediaFailed(const QString& reason);
    void microphoneUnavailable(const QString& text);

private:
    QCoro::Task<QVariantMap> call(QString name, QVariantMap args);

    QPointer<state::ChatController> m_chat;
    CallFunction m_callFunction;
    FetchStaff m_fetchStaff;
    bool m_suggesting = false;
    std::unique_ptr<services::AudioRecorder> m_recorder; // made on the first note
    bool m_recording = false;
    QString m_recordPath;
    qint64 m_elapsedSeconds = 0;
    Subscription m_tick;
    QList<models::Travailleur> m_staff;
    bool m_staffLoadStarted = false;
};

} // namespace zerya::conversation
