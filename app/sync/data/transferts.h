#pragma once

// Media uploads in progress on this device, by message id: the registry the
// conversation screen's upload overlay follows (progress ring, pause, resume,
// cancel), and the device preference "outbox_medias" that remembers
// unfinished uploads so they can be restarted after the process ends.

#include "base/subscription.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

namespace zerya::cloud {
class UploadTask;
}

namespace zerya::data {

enum class EtatTransfert { EnCours, EnPause, Termine, Echec, Annule };

// One upload in progress.
class Transfert {
public:
    std::shared_ptr<cloud::UploadTask> tache;
    Subscription abonnement; // the task's progress events
    qint64 totalBytes = 0;   // the file size at the start, then the task's total once known
    qint64 bytesSent = 0;
    EtatTransfert etat = EtatTransfert::EnCours;

    // bytesSent / totalBytes within 0..1; none while the total is below 1.
    std::optional<double> avancement() const;
    // Each answers whether the task took it.
    bool pause();
    bool reprendre();
    bool annuler();
};

class Transferts : public QObject {
    Q_OBJECT

public:
    // One per workspace session.
    explicit Transferts(QObject* parent = nullptr);
    ~Transferts() override;

    // The upload of that message, or null.
    std::shared_ptr<Transfert> operator[](const QString& messageId) const;
    bool contains(const QString& messageId) const { return m_entries.contains(messageId); }
    int size() const { return int(m_entries.size()); }
    QStringList messageIds() const { return m_entries.keys(); }

    // Registers an upload (replacing an earlier one of the same message) and
    // follows its events until they end; once interrupted, cancels it instead.
    void suivre(const QString& messageId, std::shared_ptr<cloud::UploadTask> tache, qint64 totalBytes);
    // Removes the entry, if any, and stops following its events.
    void oublier(const QString& messageId);
    // The same, only while the entry is still that task's: a finished upload
    // never removes the one that replaced it.
    void oublierTache(const QString& messageId, const cloud::UploadTask* tache);

    // The session ends: every upload stops and is forgotten here; the device
    // preference keeps them for the next session to restart.
    void interrompreTout();
    bool interrompu() const { return m_interrompu; }

signals:
    // An entry came, changed or went.
    void changed();

private:
    bool m_interrompu = false;

    QHash<QString, std::shared_ptr<Transfert>> m_entries;
};

// ---------------------------------------------------------------------------
// Unfinished uploads, oldest first, at most 50: a JSON array of objects
// {c: conversation id, m: message id, p: path of the file, t: media type}.
// Every change reads, edits and writes the whole list synchronously on the
// user-interface thread, so overlapping uploads never lose each other's
// changes.

inline constexpr char kOutboxMediasKey[] = "outbox_medias";
inline constexpr int kMaxMediasEnAttente = 50;

// The entries that are objects; empty when the value is missing or unreadable.
QVariantList lireMediasEnAttente();
// Replaces any entry of that message by a new last one, then drops the oldest
// beyond 50.
void noterMediaEnAttente(const QString& conversationId, const QString& messageId, const QString& path,
                         const QString& mimeType);
// Drops that message's entries; writes only when something was dropped.
void oublierMediaEnAttente(const QString& messageId);
// Whether this device still means to upload that message (it has an entry).
bool mediaEnAttente(const QString& messageId);

} // namespace zerya::data
