/*
 * Turns the workspace's analytics documents into live streams and single readings, and sends the
 * two server calls. A reading starts from a head document that announces how many pieces to fetch;
 * the pieces are read in parallel, then parsed together in the background. On the live path each
 * head enters a queue drained by a single loop, so snapshots leave in the order their heads came.
 * The loop holds the queue and the stream weakly and stops once the listener cancels. Both calls
 * check the user's rights before anything is sent, and their failures come out as MrrException.
 */
#include "clientbase/data/mrr_repository.h"

#include "base/background.h"
#include "base/completion.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <QCoreApplication>

#include <deque>

namespace zerya::data {

namespace {

const QString kMrrEnregistrementImpossible = QStringLiteral("Enregistrement impossible. Réessayez.");
const QString kMrrRafraichissementImpossible = QStringLiteral("Rafraîchissement impossible. Réessayez.");

// A missing document gives none, which keeps it apart from a document that exists with no fields.
// A failed read is thrown to whoever awaits.
QCoro::Task<std::optional<QVariantMap>> mrrLireDoc(cloud::DocumentReference ref)
{
    QCoro::Task<cloud::DocumentSnapshot> lecture = services::safeGetDoc(std::move(ref));
    cloud::DocumentSnapshot snap = co_await std::move(lecture);
    if (!snap.exists)
        co_return std::nullopt;
    co_return std::move(snap.data);
}

// The pieces of one reading, all in flight at once.
struct MrrLot {
    // Sized before the first read starts; each read then writes its own slot, so the order in
    // which they finish does not matter.
    QList<std::optional<QVariantMap>> morceaux;
    // Reads not yet ended. Failed ones count down too.
    int restants = 0;
    // The first failure only; later ones are dropped.
    std::exception_ptr erreur;
    std::shared_ptr<Completion> fini = std::make_shared<Completion>();
};

// Runs detached, so its parameters are taken by value: the coroutine frame must own what it uses
// after a wait. Nobody awaits the task for its result, which is why an error goes into the lot.
QCoro::Task<void> mrrLireUn(std::shared_ptr<MrrLot> lot, MrrRepository::LecteurMorceau lire, int i)
{
    // The call to `lire` belongs inside the try: the reader made by lecteur() throws at once when
    // the store is gone, before there is a task to await.
    try {
        QCoro::Task<std::optional<QVariantMap>> lecture = lire(i);
        std::optional<QVariantMap> data = co_await std::move(lecture);
        lot->morceaux[i] = std::move(data);
    } catch (...) {
        if (!lot->erreur)
            lot->erreur = std::current_exception();
    }
    // Reached after a failure as well, or lireMorceaux would wait for ever. With 3 pieces the
    // count goes 3, 2, 1, 0, and the last read to end wakes the waiter.
    if (--lot->restants == 0)
        lot->fini->finish(lot->erreur);
}

// The heads of a live reading, read one after the other.
struct MrrFileParc {
    std::deque<std::optional<QVariantMap>> attente;
    // True while a loop drains the queue; keeps a second one from starting and overtaking it.
    bool enCours = false;
    Subscription source;
};

// Reads one head at a time until the queue is empty or gone. Only weak pointers are held across
// the waits, so a slow reading keeps neither the stream nor the queue alive.
QCoro::Task<void> mrrVider(std::weak_ptr<zerya::detail::StreamCore> faible, std::weak_ptr<MrrFileParc> fileFaible,
                           MrrRepository::LecteurMorceau lire)
{
    for (;;) {
        std::optional<QVariantMap> tete;
        {
            // The strong pointer must not outlive this block: held during the read below, it would
            // keep the queue alive after a cancel and defeat the `expired` test.
            auto file = fileFaible.lock();
            if (!file)
                co_return;
            if (file->attente.empty()) {
                // No wait separates the empty test from this reset, so the next head finds the
                // flag down and starts a new loop.
                file->enCours = false;
                co_return;
            }
            tete = std::move(file->attente.front());
            file->attente.pop_front();
        }
        std::optional<models::ParcSnapshot> snapshot;
        std::exception_ptr erreur;
        try {
            QCoro::Task<models::ParcSnapshot> lecture = MrrRepository::lireMorceaux(std::move(tete), lire);
            snapshot = co_await std::move(lecture);
        } catch (...) {
            erreur = std::current_exception();
        }
        // The listener may have cancelled during the read; the result is then dropped, be it a
        // snapshot or an error. A new listen makes a new queue, so an old loop cannot post into
        // it.
        auto core = faible.lock();
        if (!core || fileFaible.expired())
            co_return;
        if (snapshot)
            core->post(zerya::detail::dataVisit<models::ParcSnapshot>(std::move(*snapshot)));
        else
            core->postError(std::move(erreur));
    }
}

std::optional<QVariantMap> mrrDonnees(const cloud::DocumentSnapshot& snap)
{
    if (!snap.exists)
        return std::nullopt;
    return snap.data;
}

} // namespace

// An operatorTenantId that is given wins even when empty. Without one the process setting is used,
// or an empty text when there is no cloud app, and an empty text turns off both rights.
MrrRepository::MrrRepository(QString tenantId, std::optional<models::AppUser> user,
                             std::optional<QString> operatorTenantId, std::shared_ptr<cloud::DocumentStore> documents,
                             CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_user(std::move(user))
    , m_operatorTenantId(operatorTenantId ? *operatorTenantId
                                          : (cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString()))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

cloud::DocumentReference MrrRepository::doc(const QString& name) const
{
    return m_documents->doc(QStringLiteral("tenants/%1/analytics/%2").arg(m_tenantId, name));
}

// The reader captures the path and a weak store, not the repository, so a stream may go on using
// it after the repository is gone. For tenant "t1", piece 2 is tenants/t1/analytics/parc_2.
MrrRepository::LecteurMorceau MrrRepository::lecteur() const
{
    std::weak_ptr<cloud::DocumentStore> faible = m_documents;
    const QString chemin = QStringLiteral("tenants/%1/analytics/parc_").arg(m_tenantId);
    return [faible, chemin](int i) -> QCoro::Task<std::optional<QVariantMap>> {
        auto documents = faible.lock();
        if (!documents)
            throw MrrException(QStringLiteral("Lecture interrompue."));
        return mrrLireDoc(documents->doc(chemin + QString::number(i)));
    };
}

// The account and the repository must both be in the operator's workspace: an operator's user is
// refused on another tenant. The emptiness test is needed because empty identifiers would compare
// equal.
bool MrrRepository::peutMarquer() const
{
    return m_user && m_user->mayParcUsage() && !m_operatorTenantId.isEmpty() && m_user->tenantId == m_operatorTenantId &&
           m_tenantId == m_operatorTenantId;
}

bool MrrRepository::peutRafraichir() const
{
    return m_user && m_user->isAdmin() && !m_operatorTenantId.isEmpty() && m_user->tenantId == m_operatorTenantId &&
           m_tenantId == m_operatorTenantId;
}

// A failed piece does not cut the wait short: the lot finishes once every read has ended, carrying
// the first error.
QCoro::Task<models::ParcSnapshot> MrrRepository::lireMorceaux(std::optional<QVariantMap> tete, LecteurMorceau lire)
{
    if (!tete)
        co_return models::ParcSnapshot::vide();
    const int n = models::ParcSnapshot::morceauxAnnonces(*tete);
    auto lot = std::make_shared<MrrLot>();
    if (n > 0) {
        // Slots and count are set before the loop because a read can end without suspending.
        // Counting up inside the loop would let the first piece reach 0 and finish the lot early.
        lot->morceaux.resize(n);
        lot->restants = n;
        for (int i = 0; i < n; ++i) {
            // Runs to its end on its own; the lot holds what it finds.
            QCoro::Task<void> lecture = mrrLireUn(lot, lire, i);
            Q_UNUSED(lecture);
        }
        co_await Completion::wait(lot->fini);
    }
    // A reading may hold thousands of files: made on the thread pool.
    auto fabrique = [tete = std::move(*tete), morceaux = std::move(lot->morceaux)] {
        // Works on values moved out of the lot, so the pool thread shares nothing with the caller.
        // A piece that does not exist is a none at its index.
        return models::ParcSnapshot::depuisMorceaux(tete, morceaux);
    };
    QCoro::Task<models::ParcSnapshot> fabrication = inBackground(std::move(fabrique));
    co_return co_await std::move(fabrication);
}

// A plain map, as in watchMrr, is not enough here: a head needs further reads before it gives a
// snapshot.
Stream<models::ParcSnapshot> MrrRepository::watchParc() const
{
    Stream<cloud::DocumentSnapshot> tetes = services::SafeDocSnapshots::safeSnapshots(doc(QStringLiteral("parc")));
    const LecteurMorceau lire = lecteur();
    auto core = std::make_shared<zerya::detail::StreamCore>();
    // The core stores onListen, so a strong pointer captured there would form a cycle and the core
    // would never be freed.
    std::weak_ptr<zerya::detail::StreamCore> faible = core;
    // A box shared by onListen, which fills it, and onCancel, which empties it. It is the queue's
    // lasting owner, so emptying it expires the weak pointers held by the loop and the callbacks.
    auto file = std::make_shared<std::shared_ptr<MrrFileParc>>();
    core->onListen = [faible, file, tetes, lire] {
        auto f = std::make_shared<MrrFileParc>();
        *file = f;
        std::weak_ptr<MrrFileParc> fileFaible = f;
        f->source = tetes.listen(
            [faible, fileFaible, lire](const cloud::DocumentSnapshot& snap) {
                auto fl = fileFaible.lock();
                if (!fl)
                    return;
                fl->attente.push_back(mrrDonnees(snap));
                // If B and C arrive while A is being read, they wait in the queue and the loop
                // started for A takes them in turn.
                if (fl->enCours)
                    return;
                // Set before the loop starts: mrrVider runs at once up to its first wait and could
                // even clear the flag before returning. Set afterwards, it could stay true with no
                // loop running.
                fl->enCours = true;
                QCoro::Task<void> vidage = mrrVider(faible, fileFaible, lire);
                Q_UNUSED(vidage);
            },
            [faible](std::exception_ptr e) {
                // An error of the head stream skips the queue, so it may reach the listener before
                // the snapshots of heads that came earlier.
                if (auto c = faible.lock())
                    c->postError(std::move(e));
            });
    };
    // A reading under way is dropped with its queue.
    core->onCancel = [file] { file->reset(); };
    return Stream<models::ParcSnapshot>(core);
}

// All that is needed from the repository is taken before the first wait; nothing after it touches
// a member.
QCoro::Task<models::ParcSnapshot> MrrRepository::parc() const
{
    const LecteurMorceau lire = lecteur();
    QCoro::Task<cloud::DocumentSnapshot> lectureTete = services::safeGetDoc(doc(QStringLiteral("parc")));
    cloud::DocumentSnapshot tete = co_await std::move(lectureTete);
    QCoro::Task<models::ParcSnapshot> lecture = lireMorceaux(mrrDonnees(tete), lire);
    co_return co_await std::move(lecture);
}

Stream<QMap<QString, models::ParcAction>> MrrRepository::watchOutreach() const
{
    return services::SafeDocSnapshots::safeSnapshots(doc(QStringLiteral("parc_outreach")))
        .map([](const cloud::DocumentSnapshot& snap) { return models::parcActions(mrrDonnees(snap)); });
}

Stream<models::MrrReport> MrrRepository::watchMrr() const
{
    return services::SafeDocSnapshots::safeSnapshots(doc(QStringLiteral("mrr")))
        .map([](const cloud::DocumentSnapshot& snap) { return models::MrrReport::fromMap(mrrDonnees(snap)); });
}

// A CallableException passes its own message on; any other failure takes the caller's `failure`
// text.
QCoro::Task<QVariantMap> MrrRepository::call(QString function, QVariantMap args, QString failure) const
{
    QString message;
    try {
        QCoro::Task<QVariantMap> appel = m_client.call(std::move(function), std::move(args));
        co_return co_await std::move(appel);
    } catch (const CallableException& e) {
        message = e.message();
    } catch (...) {
        message = std::move(failure);
    }
    throw MrrException(message);
}

// The right is tested inside the coroutine, so a refusal reaches the caller when it awaits the
// task.
QCoro::Task<void> MrrRepository::marquerAction(QString conversationId, QString note, QString type) const
{
    if (!peutMarquer())
        throw MrrException(QStringLiteral("Réservé aux utilisateurs qui suivent l'utilisation du parc."));
    QVariantMap args;
    args.insert(QStringLiteral("conversationId"), conversationId);
    args.insert(QStringLiteral("type"), type);
    args.insert(QStringLiteral("note"), note);
    QCoro::Task<QVariantMap> appel =
        call(QStringLiteral("markParcOutreach"), std::move(args), kMrrEnregistrementImpossible);
    co_await std::move(appel);
}

// Counts that are absent read as 0. With 12 payments, 40 files and no error the text is "Relevé à
// jour : 12 paiement(s), 40 fiche(s)."; an error text takes over and leaves the file count out.
QString MrrRepository::resume(const QVariantMap& reply)
{
    const qint64 fiches = models::reading::truncatedNumber(reply, QStringLiteral("fiches")).value_or(0);
    const qint64 paiements = models::reading::truncatedNumber(reply, QStringLiteral("paiements")).value_or(0);
    const QString erreur = models::parcTexte(reply.value(QStringLiteral("erreurDosra")));
    if (!erreur.isEmpty())
        return QStringLiteral("Relevé partiel : %1 paiement(s), Dosra indisponible (%2).").arg(paiements).arg(erreur);
    return QStringLiteral("Relevé à jour : %1 paiement(s), %2 fiche(s).").arg(paiements).arg(fiches);
}

QCoro::Task<QString> MrrRepository::rafraichir() const
{
    if (!peutRafraichir())
        throw MrrException(QStringLiteral("Réservé aux administrateurs de l'espace de l'opérateur."));
    QCoro::Task<QVariantMap> appel =
        call(QStringLiteral("refreshParcSnapshot"), QVariantMap(), kMrrRafraichissementImpossible);
    const QVariantMap reply = co_await std::move(appel);
    // The server has answered by now. A count of the wrong kind makes `resume` throw, and the user
    // then gets the general refresh message.
    try {
        co_return resume(reply);
    } catch (...) {
    }
    throw MrrException(kMrrRafraichissementImpossible);
}

} // namespace zerya::data
