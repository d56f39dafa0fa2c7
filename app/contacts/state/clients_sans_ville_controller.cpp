/*
 * Pages through the client records that have no branch and attaches the ticked ones, or the whole
 * set, to a chosen branch through server calls. demarrer() reads the branches, opens paging and
 * runs chargerPage(), which hands the cursor of one reply to the next request until a reply comes
 * without one. m_loading, m_finished and m_retry keep two page requests from overlapping, while
 * m_assigning freezes the ticks and the branch during an attachment. The model reads the same
 * m_ticked set through a pointer, so a change of ticks made here is followed by ticksChanged().
 */
#include "contacts/state/clients_sans_ville_controller.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/record_reading.h"
#include "contacts/city_repository.h"

#include <QPointer>
#include <QVariantList>

#include <algorithm>

namespace zerya::state {

namespace {

QString withoutExceptionPrefix(QString text)
{
    // Cuts the 11 characters of the marker at its first occurrence, wherever it stands:
    // "Exception: refus" becomes "refus". Text without the marker comes back unchanged.
    const int at = text.indexOf(QStringLiteral("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

QString failureOf(const std::exception_ptr& error)
{
    return withoutExceptionPrefix(errorText(error));
}

// A reply's fields; a field of another type fails the reply.
struct PageSansVille {
    QList<FicheSansVille> fiches;
    qint64 vues = 0;
    QString suite; // empty: the scan is over
};

QString cursorOf(const QVariantMap& reply)
{
    // A reply without "suite" gives an empty cursor, which both page loops take as the end of the
    // scan.
    return models::reading::text(reply, QStringLiteral("suite")).value_or(QString());
}

PageSansVille pageOf(const QVariantMap& reply)
{
    PageSansVille page;
    const QVariant fiches = reply.value(QStringLiteral("fiches"));
    // A null or absent list is an empty page, not an error. A value that is no list throws and so
    // fails the whole page, whereas an entry that is no map is merely skipped.
    if (!models::reading::isNull(fiches)) {
        if (fiches.typeId() != QMetaType::QVariantList)
            throw models::FormatError(QStringLiteral("fiches"), QStringLiteral("list"));
        for (const QVariant& item : fiches.toList())
            if (models::reading::isMap(item))
                page.fiches << FicheSansVille::fromMap(item.toMap());
    }
    page.vues = models::reading::truncatedNumber(reply, QStringLiteral("vues")).value_or(0);
    page.suite = cursorOf(reply);
    return page;
}

// A call whose reply is read as it comes: a reply of the wrong shape fails like the call.
template<class Read>
auto callReading(data::CallableClient client, QString name, QVariantMap args, Read read)
    -> QCoro::Task<std::invoke_result_t<Read, const QVariantMap&>>
{
    // The reply is read inside the coroutine, so an exception thrown by the reader reaches the
    // caller at its co_await, by the same path as a failed call. The client, name and reader are
    // taken by value because the coroutine outlives the call expression.
    const QVariantMap reply = co_await client.call(std::move(name), std::move(args));
    co_return read(reply);
}

} // namespace

ClientsSansVilleController::ClientsSansVilleController(QString tenantId, data::CallableClient client,
                                                       std::shared_ptr<cloud::DocumentStore> documents,
                                                       QObject* parent)
    : QObject(parent), m_tenantId(std::move(tenantId)), m_client(std::move(client)),
      m_documents(std::move(documents)), m_model(new FichesSansVilleModel(&m_ticked, this))
{
}

ClientsSansVilleController::~ClientsSansVilleController() = default;

qint64 ClientsSansVilleController::retryDelayMs(int failures)
{
    // Clamping keeps the shift between 0 and 5. One failure gives 2000 ms, two give 4000, five
    // give 32000; six would give 64000 and is capped at 60000, as is any higher count.
    const int steps = std::clamp(failures, 1, 6) - 1;
    return std::min<qint64>(qint64(2000) << steps, 60000);
}

bool ClientsSansVilleController::mayPage() const
{
    return m_pagingOpen && !m_loading && !m_finished && !m_retry.isActive();
}

QCoro::Task<void> ClientsSansVilleController::demarrer()
{
    // Without a tenant the method ends before m_pagingOpen is set, so mayPage() stays false.
    if (m_tenantId.isEmpty())
        co_return;
    const data::CityRepository repository(m_tenantId, m_documents);
    auto reading = repository.fetch();
    Attempt<QList<models::City>> cities = co_await attempt(this, std::move(reading));
    // Without branches nothing can be assigned.
    if (cities) {
        m_branches = std::move(*cities);
        // With several branches the choice stays empty, and both assignments return at once until
        // chooseBranch() is called.
        if (m_branches.size() == 1)
            m_chosen = m_branches.first().id;
        emit branchesLoaded();
    }
    emit changed();
    // Set even when the branches could not be read: the records are still listed. It precedes
    // chargerPage() so that mayPage() answers true to receivers of the signals sent when that page
    // lands.
    m_pagingOpen = true;
    auto loading = chargerPage();
    co_await guarded(this, std::move(loading));
    m_started = true;
    emit updated();
}

void ClientsSansVilleController::pageSuivante()
{
    if (m_loading || m_finished || m_retry.isActive())
        return;
    QCoro::connect(chargerPage(), this, [] {});
}

void ClientsSansVilleController::retryNow()
{
    // The cancel must come first, since pageSuivante() does nothing while m_retry is active.
    m_retry.cancel();
    pageSuivante();
}

QCoro::Task<void> ClientsSansVilleController::chargerPage()
{
    // Tested again here because demarrer() and the follow-up of an empty page call this directly,
    // without passing through pageSuivante().
    if (m_loading || m_finished)
        co_return;
    QPointer<ClientsSansVilleController> self(this);
    m_loading = true;
    m_message.clear();
    emit changed();
    QVariantMap args;
    // The first request carries no cursor. After a failure m_cursor is unchanged, so the retry
    // asks for the same page.
    if (!m_cursor.isEmpty())
        args.insert(QStringLiteral("apres"), m_cursor);
    const data::CallableClient client = m_client;
    auto calling = callReading(client, QStringLiteral("clientsSansVille"), std::move(args), pageOf);
    const Attempt<PageSansVille> read = co_await attempt(this, std::move(calling));
    if (!read) {
        // The next request waits, longer after each failure in a row.
        m_loading = false;
        m_message = failureOf(read.error());
        ++m_failures;
        m_retry = Clock::current().singleShot(retryDelayMs(m_failures), [self] {
            if (!self)
                return;
            // Makes m_retry inactive before paging resumes; a subscription still counted as active
            // would stop pageSuivante() at its guard.
            self->m_retry.cancel();
            self->pageSuivante();
        });
        emit changed();
        emit updated();
        co_return;
    }
    const PageSansVille& page = *read;
    // A success ends the row of failures, so the next one waits 2 s again.
    m_failures = 0;
    m_model->append(page.fiches);
    m_vues += page.vues;
    m_cursor = page.suite;
    m_finished = m_cursor.isEmpty();
    // Cleared before the signals, so that a receiver may ask for the next page, and before the
    // nested call below, which would otherwise return at its own guard.
    m_loading = false;
    emit changed();
    emit updated();
    endIfGone(self); // a receiver of updated() may have closed the screen
    // A page may examine a whole batch without finding any record.
    if (!m_finished && page.fiches.isEmpty())
        co_await chargerPage();
    else
        emit pageLanded();
}

void ClientsSansVilleController::setTicked(const QString& id, bool ticked)
{
    if (m_assigning)
        return;
    if (ticked)
        m_ticked.insert(id);
    else
        m_ticked.remove(id);
    m_model->ticksChanged();
    emit changed();
}

void ClientsSansVilleController::toggleAll()
{
    if (m_assigning)
        return;
    // If every row is ticked this unticks all, otherwise it ticks all: 2 of 5 becomes 5, and 5 of
    // 5 becomes 0. The emptiness test is needed because all_of() is true on an empty list.
    const QList<FicheSansVille>& rows = fiches();
    const bool all = !rows.isEmpty()
        && std::all_of(rows.begin(), rows.end(), [this](const FicheSansVille& f) { return m_ticked.contains(f.id); });
    m_ticked.clear();
    if (!all)
        for (const FicheSansVille& f : rows)
            m_ticked.insert(f.id);
    m_model->ticksChanged();
    emit changed();
}

void ClientsSansVilleController::chooseBranch(const QString& cityId)
{
    if (m_assigning)
        return;
    m_chosen = cityId;
    emit changed();
}

QString ClientsSansVilleController::nomDe(const QString& cityId) const
{
    for (const models::City& city : m_branches)
        if (city.id == cityId)
            return city.name;
    // An identifier absent from the branches read is shown as it is, so the question and the final
    // message still have something to name.
    return cityId;
}

void ClientsSansVilleController::setAssigning(bool assigning)
{
    m_assigning = assigning;
    m_model->setEnabled(!assigning);
}

QCoro::Task<bool> ClientsSansVilleController::startAssigning(QString title, QString text)
{
    // No way to ask counts as a refusal.
    if (!m_demandes.confirmer)
        co_return false;
    auto asking = m_demandes.confirmer(std::move(title), std::move(text));
    const bool yes = co_await guarded(this, std::move(asking));
    // m_assigning is tested after the answer because it is not set while the question is open, so
    // another assignment may have started meanwhile. The first to pass takes the flag; its caller
    // must release it with setAssigning(false) on every outcome.
    if (!yes || m_assigning)
        co_return false;
    setAssigning(true);
    m_attached = 0;
    m_message.clear();
    emit changed();
    co_return true;
}

QCoro::Task<void> ClientsSansVilleController::affecterCoches()
{
    if (m_chosen.isEmpty() || m_ticked.isEmpty() || m_assigning)
        co_return;
    // Branch and ticks are copied before the question, since both can still change while it is
    // open. What is sent is what the user was asked about.
    const QString city = m_chosen;
    const QString branch = nomDe(city);
    const QSet<QString> ids = m_ticked;
    auto asking = startAssigning(
        QStringLiteral("Affecter %1 fiche(s) à « %2 » ?").arg(ids.size()).arg(branch),
        QStringLiteral("Elles cesseront d'être visibles de tout le monde et rejoindront cette succursale."));
    const bool yes = co_await guarded(this, std::move(asking));
    if (!yes)
        co_return;
    // Walking the rows sends the identifiers in the order shown and leaves out a ticked one that
    // has no row.
    QVariantList list;
    for (const FicheSansVille& f : fiches())
        if (ids.contains(f.id))
            list << f.id;
    QVariantMap args{{QStringLiteral("city"), city}, {QStringLiteral("ids"), list}};
    const data::CallableClient client = m_client;
    const auto doneOf = [](const QVariantMap& reply) {
        return models::reading::truncatedNumber(reply, QStringLiteral("faits")).value_or(0);
    };
    auto calling = callReading(client, QStringLiteral("affecterVilleEnMasse"), std::move(args), doneOf);
    const Attempt<qint64> done = co_await attempt(this, std::move(calling));
    if (!done) {
        setAssigning(false);
        m_message = failureOf(done.error());
        emit changed();
        emit updated();
        co_return;
    }
    // The message tells the server's count, while the rows leave by the identifiers asked for, so
    // the two numbers may differ.
    const qint64 faits = *done;
    // On failure this point is not reached: rows and ticks stay, ready for another try.
    m_model->removeIds(ids);
    m_ticked.clear();
    setAssigning(false);
    emit changed();
    emit updated();
    emit said(QStringLiteral("%1 fiche(s) rattachée(s) à « %2 ».").arg(faits).arg(branch));
}

QCoro::Task<void> ClientsSansVilleController::affecterTout()
{
    if (m_chosen.isEmpty() || m_assigning)
        co_return;
    const QString city = m_chosen;
    const QString branch = nomDe(city);
    auto asking = startAssigning(
        QStringLiteral("Affecter TOUTES les fiches sans succursale à « %1 » ?").arg(branch),
        QStringLiteral("Cela concerne aussi celles que cet écran n'a pas encore affichées. L'opération avance par "
                       "pages et peut prendre un moment ; elle se relance sans danger si elle est interrompue."));
    const bool yes = co_await guarded(this, std::move(asking));
    if (!yes)
        co_return;
    const data::CallableClient client = m_client;
    const auto stepOf = [](const QVariantMap& reply) {
        const qint64 faits = models::reading::truncatedNumber(reply, QStringLiteral("faits")).value_or(0);
        return std::pair<qint64, QString>(faits, cursorOf(reply));
    };
    // This cursor belongs to the assignment alone and starts empty, whatever page the list has
    // reached in m_cursor.
    QString after;
    for (;;) {
        QVariantMap args{{QStringLiteral("city"), city}, {QStringLiteral("tous"), true}};
        if (!after.isEmpty())
            args.insert(QStringLiteral("apres"), after);
        auto calling = callReading(client, QStringLiteral("affecterVilleEnMasse"), std::move(args), stepOf);
        const Attempt<std::pair<qint64, QString>> step = co_await attempt(this, std::move(calling));
        if (!step) {
            setAssigning(false);
            m_message = QStringLiteral("Interrompu après %1 fiche(s) : %2")
                            .arg(m_attached)
                            .arg(failureOf(step.error()));
            emit changed();
            emit updated();
            co_return;
        }
        // Replies of 50 with cursor "k", then 20 without cursor, make two calls: the second
        // carries "apres" = "k", and m_attached ends at 70. An interruption between them reports
        // 50.
        after = step->second;
        m_attached += step->first;
        emit changed();
        emit updated();
        if (after.isEmpty())
            break;
    }
    // Nothing is left to list: a waiting retry is dropped, and m_finished stops further paging
    // although the cursor is empty, which would otherwise mean starting from the first page.
    m_retry.cancel();
    m_model->clear();
    m_ticked.clear();
    m_cursor.clear();
    m_finished = true;
    m_vues = 0;
    setAssigning(false);
    emit changed();
    emit updated();
    emit said(QStringLiteral("%1 fiche(s) rattachée(s) à « %2 ».").arg(m_attached).arg(branch));
}

} // namespace zerya::state
