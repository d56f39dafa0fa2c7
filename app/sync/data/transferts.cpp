/*
 * Tracks running uploads by message id and, separately, keeps a persistent list of media still
 * waiting to be sent. Transferts holds one entry per message: suivre() adds it and listens to the
 * task, whose events update the entry until its end or an error removes it, and listeners hear of
 * it through changed(). interrompreTout() cancels everything and makes later suivre() calls cancel
 * their task at once. The free functions at the end work on a JSON text in the preferences,
 * reading the whole list and writing it back whole.
 */
#include "sync/data/transferts.h"

#include "platform/cloud/storage.h"
#include "platform/prefs/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace zerya::data {

// Transfert -----------------------------------------------------------------------

std::optional<double> Transfert::avancement() const
{
    // An unknown size gives no progress and avoids a division by zero. 50 of 200 bytes give 0.25;
    // the clamp holds 210 of 200 at 1.0.
    if (totalBytes < 1)
        return std::nullopt;
    return std::clamp(double(bytesSent) / double(totalBytes), 0.0, 1.0);
}

// False without a task, as suivre() accepts a null one.
bool Transfert::pause()
{
    return tache && tache->pause();
}

bool Transfert::reprendre()
{
    return tache && tache->resume();
}

bool Transfert::annuler()
{
    return tache && tache->cancel();
}

// Transferts ----------------------------------------------------------------------

namespace {

EtatTransfert etatDe(cloud::TaskState state)
{
    switch (state) {
    case cloud::TaskState::Paused:
        return EtatTransfert::EnPause;
    case cloud::TaskState::Canceled:
        return EtatTransfert::Annule;
    case cloud::TaskState::Error:
        return EtatTransfert::Echec;
    case cloud::TaskState::Success:
        return EtatTransfert::Termine;
    case cloud::TaskState::Running:
        break;
    }
    return EtatTransfert::EnCours;
}

} // namespace

Transferts::Transferts(QObject* parent) : QObject(parent) {}

Transferts::~Transferts()
{
    interrompreTout();
}

void Transferts::interrompreTout()
{
    // Raised first, so a suivre() call set off by the cancellations below cannot add an entry.
    m_interrompu = true;
    // The map is emptied before the loop, so code reached from a cancel finds no entry and cannot
    // change the list being walked.
    const auto entries = std::exchange(m_entries, {});
    for (const auto& transfert : entries) {
        // Listening stops before the task is cancelled, so the cancellation is not reported back
        // through the listeners set in suivre().
        transfert->abonnement.cancel();
        transfert->annuler();
    }
    if (!entries.isEmpty())
        emit changed();
}

std::shared_ptr<Transfert> Transferts::operator[](const QString& messageId) const
{
    return m_entries.value(messageId);
}

void Transferts::suivre(const QString& messageId, std::shared_ptr<cloud::UploadTask> tache, qint64 totalBytes)
{
    // An upload that started as the session ended goes no further.
    if (m_interrompu) {
        if (tache)
            tache->cancel();
        return;
    }
    auto transfert = std::make_shared<Transfert>();
    transfert->tache = std::move(tache);
    transfert->totalBytes = totalBytes;
    // Kept as an identity for oublierTache(), which compares it and never reads through it.
    const cloud::UploadTask* task = transfert->tache.get();
    if (auto previous = m_entries.value(messageId))
        previous->abonnement.cancel();
    m_entries.insert(messageId, transfert);
    emit changed();

    if (!task)
        return;
    // The entry owns the subscription, which holds this listener; a shared pointer here would
    // close a cycle and keep the entry alive.
    std::weak_ptr<Transfert> weak = transfert;
    auto onEvent = [this, weak](const cloud::TaskSnapshot& snapshot) {
        const auto t = weak.lock();
        if (!t)
            return;
        t->bytesSent = snapshot.bytesTransferred;
        if (snapshot.totalBytes > 0)
            t->totalBytes = snapshot.totalBytes;
        t->etat = etatDe(snapshot.state);
        emit changed();
    };
    auto onError = [this, messageId, task](std::exception_ptr) { oublierTache(messageId, task); };
    auto onDone = [this, messageId, task] { oublierTache(messageId, task); };
    transfert->abonnement = transfert->tache->snapshotEvents().listen(onEvent, onError, onDone);
}

void Transferts::oublier(const QString& messageId)
{
    // The local pointer keeps the entry alive until its subscription is cancelled, also when this
    // runs from that subscription's own end callback.
    const auto transfert = m_entries.take(messageId);
    if (!transfert)
        return;
    transfert->abonnement.cancel();
    emit changed();
}

void Transferts::oublierTache(const QString& messageId, const cloud::UploadTask* tache)
{
    // If upload B has replaced upload A under the same message, a late end of A finds B's task and
    // leaves the entry alone.
    const auto transfert = m_entries.value(messageId);
    if (transfert && transfert->tache.get() == tache)
        oublier(messageId);
}

// Unfinished uploads ----------------------------------------------------------------

namespace {

QVariantList lireListe()
{
    const QVariant value = prefs::Preferences::instance().value(QString::fromLatin1(kOutboxMediasKey));
    // An INI file may hand back a text with commas as a list of texts.
    const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                   : value.toString();
    if (text.trimmed().isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // Text that is not valid JSON gives a null document, which is no array, so it reads as an
    // empty list.
    if (!doc.isArray())
        return {};
    QVariantList entries;
    for (const QJsonValue& item : doc.array()) {
        if (item.isObject())
            entries.append(item.toObject().toVariantMap());
    }
    return entries;
}

void ecrireListe(const QVariantList& entries)
{
    QJsonArray array;
    for (const QVariant& entry : entries)
        array.append(QJsonObject::fromVariantMap(entry.toMap()));
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    try {
        auto& preferences = prefs::Preferences::instance();
        preferences.setValue(QString::fromLatin1(kOutboxMediasKey), text);
        preferences.sync();
    } catch (...) {
        // A lost note only costs a restart of that upload.
    }
}

QString messageIdOf(const QVariant& entry)
{
    return entry.toMap().value(QStringLiteral("m")).toString();
}

} // namespace

QVariantList lireMediasEnAttente()
{
    try {
        return lireListe();
    } catch (...) {
        return {};
    }
}

void noterMediaEnAttente(const QString& conversationId, const QString& messageId, const QString& path,
                         const QString& mimeType)
{
    QVariantList entries = lireMediasEnAttente();
    // An earlier note for the same message is removed first, so a message is listed once and moves
    // to the end as the newest.
    entries.removeIf([&](const QVariant& e) { return messageIdOf(e) == messageId; });
    QVariantMap entry;
    entry.insert(QStringLiteral("c"), conversationId);
    entry.insert(QStringLiteral("m"), messageId);
    entry.insert(QStringLiteral("p"), path);
    entry.insert(QStringLiteral("t"), mimeType);
    entries.append(entry);
    // The oldest notes are at the front and go first once the list exceeds the limit.
    while (entries.size() > kMaxMediasEnAttente)
        entries.removeFirst();
    ecrireListe(entries);
}

bool mediaEnAttente(const QString& messageId)
{
    const QVariantList entries = lireMediasEnAttente();
    return std::any_of(entries.begin(), entries.end(), [&](const QVariant& e) { return messageIdOf(e) == messageId; });
}

void oublierMediaEnAttente(const QString& messageId)
{
    QVariantList entries = lireMediasEnAttente();
    const auto dropped = entries.removeIf([&](const QVariant& e) { return messageIdOf(e) == messageId; });
    // Nothing is written when the message was not listed.
    if (dropped > 0)
        ecrireListe(entries);
}

} // namespace zerya::data
