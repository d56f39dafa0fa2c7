/*
 * Keeps one message being written in step with its stored draft, its attachments and its final
 * send. Edits mark the state dirty and restart a timer; when it fires, a snapshot of the fields
 * goes to the DraftSaver, which alone knows the draft's identifier. The send closes that saver
 * first, then deletes the draft it reports, so no late save can bring the draft back. Saver and
 * repository are shared pointers because these coroutines may outlive the controller, and
 * callbacks check a QPointer before they touch it.
 */
#include "mail/state/email_compose_controller.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/services/file_export.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace zerya::state {

namespace {

constexpr char kComposeTag[] = "[EMAIL]";

// Recipients as the server splits them, each one shaped as an address.
bool composeLooksLikeAddresses(const QString& recipients)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QStringList each = recipients.split(separators, Qt::SkipEmptyParts);
    return !each.isEmpty()
           && std::all_of(each.begin(), each.end(), [](const QString& one) { return address.match(one).hasMatch(); });
}

} // namespace

// Saves run one after the other, each on the identifier the last one gave,
// so that a new message never gets two drafts. A save started as the page
// closes runs to its end without the page.
class EmailComposeController::DraftSaver {
public:
    using Done = std::function<void(const QString& failure)>;

    DraftSaver(std::shared_ptr<data::EmailInboxRepository> repository, QString draftId)
        : m_repository(std::move(repository)), m_draftId(std::move(draftId))
    {
    }

    const QString& draftId() const { return m_draftId; }

    // Static, with the shared pointer passed in, so that the running loop keeps the saver alive
    // after the controller is destroyed.
    static void save(const std::shared_ptr<DraftSaver>& self, data::EmailDraft draft, Done done)
    {
        if (self->m_closed)
            return;
        // There is a single waiting place, and the newest draft takes it. If B and then C arrive
        // while A is being saved, B is dropped, its callback is never called, and C is saved next.
        self->m_queued = std::move(draft);
        self->m_done = std::move(done);
        if (!self->m_running)
            run(self);
    }

    // No save after this one; waits for the save in flight and gives the
    // draft's identifier.
    static QCoro::Task<QString> close(std::shared_ptr<DraftSaver> self)
    {
        // Closing first refuses later saves, and emptying the waiting place makes the loop stop
        // after the save in flight. A draft dropped here gets no callback.
        self->m_closed = true;
        self->m_queued.reset();
        if (self->m_running) {
            const std::shared_ptr<Completion> idle = self->m_idle;
            co_await Completion::wait(idle);
        }
        // Read after the wait, since the save in flight may be the one that creates the draft and
        // gives its identifier.
        co_return self->m_draftId;
    }

private:
    static void run(std::shared_ptr<DraftSaver> self)
    {
        self->m_running = true;
        // A new completion for each run, as the one before it was already finished.
        self->m_idle = std::make_shared<Completion>();
        QCoro::Task<void> loop = runLoop(std::move(self));
        Q_UNUSED(loop); // runs to its end on its own
    }

    static QCoro::Task<void> runLoop(std::shared_ptr<DraftSaver> self)
    {
        while (self->m_queued) {
            data::EmailDraft draft = std::move(*self->m_queued);
            // Moving the draft out leaves the optional engaged, so without this reset the loop
            // would never end.
            self->m_queued.reset();
            // Set here and not when the draft was queued: the save before it may only now have
            // given the identifier.
            draft.draftId = self->m_draftId;
            // Copied before the await, because a save asked for meanwhile replaces m_done with its
            // own callback.
            const Done done = self->m_done;
            QString failure;
            try {
                const std::shared_ptr<data::EmailInboxRepository> repository = self->m_repository;
                // When this throws, the former identifier stays and the next save still goes to
                // the same draft.
                self->m_draftId = co_await repository->saveDraft(std::move(draft));
            } catch (...) {
                failure = zerya::errorText(std::current_exception());
                zlog(kComposeTag, QStringLiteral("Brouillon non enregistré : ") + failure);
            }
            if (done)
                done(failure);
        }
        // No await lies between the loop's last look at m_queued and this line, so a save asked
        // for on this thread is either taken by the loop or starts a new run. The flag falls
        // before the waiters are released.
        self->m_running = false;
        self->m_idle->finish();
    }

    std::shared_ptr<data::EmailInboxRepository> m_repository;
    QString m_draftId;
    std::optional<data::EmailDraft> m_queued;
    Done m_done;
    bool m_running = false;
    bool m_closed = false;
    std::shared_ptr<Completion> m_idle = std::make_shared<Completion>();
};

EmailComposeController::EmailComposeController(std::optional<models::AppUser> user,
                                               std::shared_ptr<data::EmailInboxRepository> repository,
                                               Inputs in, QObject* parent)
    : QObject(parent), m_user(std::move(user)), m_repository(std::move(repository))
{
    m_champs = {in.to, in.subject, QString()};
    QString draftId;
    m_contactName = in.contactName;
    m_conversationId = in.conversationId;
    m_inReplyToId = in.inReplyToId;
    // A draft replaces the recipients, subject and contact name given in the inputs, but the
    // conversation and the answered message only where it holds them.
    if (in.draft) {
        const models::EmailMessage& d = *in.draft;
        m_draft = true;
        m_champs = {d.to, d.subject, d.text};
        draftId = d.id;
        m_attachments = d.attachmentsList;
        m_contactName = d.contactName;
        if (d.conversationId)
            m_conversationId = *d.conversationId;
        // The draft keeps the message it answers.
        if (d.inReplyToId && !d.inReplyToId->isEmpty())
            m_inReplyToId = *d.inReplyToId;
    }
    // Built once the identifier is known, so that saves of a reopened draft update it; an empty
    // one means no draft exists yet.
    m_saver = std::make_shared<DraftSaver>(m_repository, draftId);
}

EmailComposeController::~EmailComposeController() = default;

const QString& EmailComposeController::draftId() const
{
    return m_saver->draftId();
}

void EmailComposeController::edited(Champs champs)
{
    m_champs = std::move(champs);
    scheduleAutosave();
}

void EmailComposeController::recipientsEdited(const QString& to)
{
    if (m_errorOverRecipients && composeLooksLikeAddresses(to))
        setError(QString());
}

void EmailComposeController::chooseSender(int index)
{
    // An index outside the list, such as -1 for no selection, keeps the former choice.
    if (index >= 0 && index < m_senders.size())
        m_chosenSender = m_senders.at(index);
}

void EmailComposeController::scheduleAutosave()
{
    m_dirty = true;
    // Dropping the pending timer restarts the pause: with edits at 0 and 1000 ms, the save comes
    // at 2500 ms and not at 1500 ms.
    m_autosave = {};
    QPointer<EmailComposeController> self(this);
    m_autosave = Clock::current().singleShot(kAutosaveMs, [self] {
        if (self)
            self->saveDraft();
    });
}

// The draft's identifier is left out, as the saver fills it in just before saving.
data::EmailDraft EmailComposeController::currentDraft() const
{
    data::EmailDraft draft;
    draft.attachments = m_attachments;
    draft.body = m_champs.body;
    draft.byName = m_user ? m_user->displayName : QString();
    draft.contactName = m_contactName;
    draft.conversationId = m_conversationId;
    draft.inReplyToId = m_inReplyToId;
    draft.subject = m_champs.subject.trimmed();
    draft.to = m_champs.to.trimmed();
    draft.byUid = m_user ? m_user->uid : QString();
    return draft;
}

void EmailComposeController::saveDraft()
{
    if (!m_dirty)
        return;
    // A page with nothing but blanks creates no draft. It stays dirty, since the flag is cleared
    // only below.
    if (m_champs.to.trimmed().isEmpty() && m_champs.subject.trimmed().isEmpty() &&
        m_champs.body.trimmed().isEmpty() && m_attachments.isEmpty())
        return;
    // Cleared before the save starts, so that an edit made while it runs marks the page dirty
    // again.
    m_dirty = false;
    if (!m_user || !m_repository)
        return;
    QPointer<EmailComposeController> self(this);
    DraftSaver::save(m_saver, currentDraft(), [self](const QString& failure) {
        if (!self)
            return;
        // The prefix tells this error from the others: a save that succeeds clears an earlier save
        // failure but leaves a send or attachment error on show.
        const QString prefix = QStringLiteral("Brouillon non enregistré : ");
        if (!failure.isEmpty())
            self->setError(prefix + failure);
        else if (self->m_error.startsWith(prefix))
            self->setError(QString());
        emit self->draftSaveEnded();
    });
}

void EmailComposeController::saveNow()
{
    // The pending timer is dropped because the save happens now; saveDraft does nothing when no
    // change is waiting.
    m_autosave = {};
    saveDraft();
}

QCoro::Task<void> EmailComposeController::loadSenders()
{
    const std::shared_ptr<data::EmailInboxRepository> repository = m_repository;
    QStringList senders;
    if (repository) {
        QCoro::Task<QStringList> asked = repository->senderAddresses();
        senders = co_await guarded(this, std::move(asked));
    }
    // With one address or none, both members stay empty and the mail names no sender.
    if (senders.size() > 1) {
        m_senders = senders;
        m_chosenSender = senders.first();
    }
    m_sendersKnown = true;
    emit changed();
    emit sendersLoaded();
}

QCoro::Task<void> EmailComposeController::pickFiles()
{
    const QPointer<EmailComposeController> watch(this);
    m_uploading = true;
    setError(QString());
    QStringList paths;
    QString failure;
    try {
        if (m_demandes.choisirFichiers)
            paths = m_demandes.choisirFichiers();
    } catch (...) {
        failure = zerya::errorText(std::current_exception());
    }
    // The dialog's own event loop may have closed the page.
    endIfGone(watch);
    // Becomes true when the pass ends without an exception, even if every file was left out.
    bool attached = false;
    if (failure.isEmpty() && !paths.isEmpty()) {
        const Attempt<void> done = co_await attempt(this, attachFiles(paths));
        if (done)
            attached = true;
        else
            failure = zerya::errorText(done.error());
    }
    // Only a thrown failure is written here, so a "too large" message set during the pass stays
    // visible.
    if (!failure.isEmpty())
        setError(QStringLiteral("Pièce jointe : ") + failure);
    else if (attached)
        scheduleAutosave();
    m_uploading = false;
    emit changed();
    emit pickEnded();
}

QCoro::Task<void> EmailComposeController::attachFiles(QStringList paths)
{
    const std::shared_ptr<data::EmailInboxRepository> repository = m_repository;
    const auto tooLarge = [](const QString& name) {
        return QStringLiteral("« ") + name + QStringLiteral(" » dépasse 10 Mo et ne peut être joint.");
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        // A path that vanished since it was picked, or a folder, is skipped without a message.
        if (!info.exists() || info.isDir())
            continue;
        // Measured before it is read: a file above the limit is never read at all.
        if (info.size() > kMaxAttachmentBytes) {
            // The other files still go on. A file of exactly 10485760 bytes is accepted, one byte
            // more is refused; with several refusals the last name remains shown.
            setError(tooLarge(name));
            continue;
        }
        Attempt<QByteArray> read = co_await attempt(this, services::lireFichier(path));
        if (!read)
            continue; // unreadable: left out, as a vanished file is
        // Grown past the limit since it was measured: refused as well.
        if (read->size() > kMaxAttachmentBytes) {
            setError(tooLarge(name));
            continue;
        }
        // Ends the whole pass; pickFiles catches it and shows it after its own prefix.
        if (!repository)
            throw UserFacingError(QStringLiteral("aucun espace de travail"));
        const models::EmailAttachment attachment =
            co_await guarded(this, repository->uploadAttachment(std::move(*read), name));
        // Added one at a time as each upload ends, so the files sent before a failure stay
        // attached.
        m_attachments << attachment;
        emit attachmentsChanged();
    }
}

QCoro::Task<void> EmailComposeController::send()
{
    QPointer<EmailComposeController> self(this);
    m_sending = true;
    setError(QString());
    // No autosave should start from the timer while the mail is on its way.
    m_autosave = {};
    // The mail is filled before the first await, so what is typed during the send does not alter
    // it.
    data::EmailToSend mail;
    mail.attachments = m_attachments;
    mail.body = m_champs.body.trimmed();
    mail.contactName = m_contactName;
    mail.conversationId = m_conversationId;
    mail.fromEmail = m_chosenSender;
    mail.inReplyToId = m_inReplyToId;
    mail.subject = m_champs.subject.trimmed();
    mail.to = m_champs.to.trimmed();
    // Worked out before the mail is moved away. It does not block the send; it only marks a
    // failure as one over the recipients.
    const bool toAddresses = composeLooksLikeAddresses(mail.to);
    const std::shared_ptr<data::EmailInboxRepository> repository = m_repository;
    // Local copies keep the repository and the saver alive if the controller is destroyed during
    // the awaits below.
    const std::shared_ptr<DraftSaver> saver = m_saver;
    QString failure;
    // The send and the draft's removal run on once the page is gone.
    try {
        if (!repository)
            throw UserFacingError(QStringLiteral("aucun espace de travail"));
        co_await repository->send(std::move(mail));
    } catch (...) {
        failure = zerya::errorText(std::current_exception());
    }
    // On failure the saver is not closed, so the draft remains and later edits are still saved.
    if (!failure.isEmpty()) {
        endIfGone(self);
        m_sending = false;
        setError(failure);
        // Must follow setError, which resets this flag. recipientsEdited later uses it to clear
        // the error.
        m_errorOverRecipients = !toAddresses;
        emit sendEnded(false);
        co_return;
    }
    // A save still running would leave its draft behind: wait for it.
    const QString draftId = co_await DraftSaver::close(saver);
    // Empty when no save ever succeeded: there is nothing to delete.
    if (!draftId.isEmpty()) {
        try {
            co_await repository->deleteDraft(draftId);
        } catch (...) {
            // Only logged, because the mail has already gone and must not be reported as failed.
            zlog(kComposeTag, QStringLiteral("Brouillon envoyé non supprimé : ") + zerya::errorText(std::current_exception()));
        }
    }
    endIfGone(self);
    // Edits made during the send may have set the flag and the timer again; both are cleared so
    // that leaving the page saves nothing.
    m_dirty = false;
    m_sending = false;
    m_autosave = {};
    // Last: a receiver may close the page, and this with it.
    emit sendEnded(true);
}

void EmailComposeController::removeAttachment(int index)
{
    // Attachments are fixed while sending, as the mail already holds its own list.
    if (m_sending || index < 0 || index >= m_attachments.size())
        return;
    m_attachments.removeAt(index);
    emit attachmentsChanged();
    scheduleAutosave();
}

void EmailComposeController::setError(const QString& text)
{
    m_error = text;
    // Any new or cleared error drops the link to the recipients; send sets it again afterwards
    // where it applies.
    m_errorOverRecipients = false;
    emit changed();
}

} // namespace zerya::state
