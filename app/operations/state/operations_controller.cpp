/*
 * Holds what the collections screen reads from several live streams, and signals the screen as
 * values arrive. start() sets up the branch, product, scope and queue reads; watchPeriod() does
 * nothing until the scope is known, so a period asked for too early must be asked for again after
 * scopeChanged(). When the period's list arrives capped, readWhole() fetches the same period in
 * full and keeps it in m_whole. The stream key, the capped flag and m_wholeAgain together decide
 * whether a finished read still applies. The exports work only on the rows they are given and hold
 * the busy state while they run.
 */
#include "operations/state/operations_controller.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "catalogue/data/catalog_repository.h"
#include "common/services/file_export.h"
#include "contacts/city_repository.h"
#include "sync/argent_en_file.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <utility>

namespace zerya::operations {

// Operations that are only in `avant` are not reported. Example: from [A, B, C] to [N, A, B
// changed], N is not at position 0 nor in the hash, so it is reported and the position stays at 0;
// A then matches at 0 and is equal; B matches at 1 but differs. The result is {N, B}, and C's
// removal does not show in it.
QSet<QString> operationsChangees(const QList<models::FieldOperation>& avant,
                                 const QList<models::FieldOperation>& apres)
{
    // The keys are views onto the ids held by `avant`, not copies, so the list must stay alive and
    // unchanged as long as the hash is used.
    QHash<QStringView, qsizetype> parId;
    parId.reserve(avant.size());
    for (qsizetype i = 0; i < avant.size(); ++i)
        parId.insert(QStringView(avant.at(i).id), i);
    QSet<QString> changees;
    // Both lists mostly in the same order: each looked for after the last found first.
    qsizetype suite = 0;
    for (const models::FieldOperation& op : apres) {
        qsizetype o = -1;
        if (suite < avant.size() && avant.at(suite).id == op.id)
            o = suite;
        else
            o = parId.value(QStringView(op.id), -1);
        if (o < 0 || !(avant.at(o) == op))
            changees.insert(op.id);
        if (o >= 0)
            suite = o + 1;
    }
    return changees;
}

OperationsController::OperationsController(Deps deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)),
      m_repository(std::make_shared<const data::OperationRepository>(m_deps.user.tenantId, m_deps.documents))
{
}

OperationsController::~OperationsController() = default;

Stream<QList<models::CatalogItem>> OperationsController::watchCatalogue() const
{
    return data::CatalogRepository(m_deps.user.tenantId, m_deps.documents).watch();
}

void OperationsController::start()
{
    const models::AppUser& user = m_deps.user;
    followCities();
    const data::CatalogRepository catalog(user.tenantId, m_deps.documents);
    m_campaignSub = catalog.watchAdProduct().listen([this](const models::AdProduct& product) {
        m_adProduct = product;
        emit adProductChanged();
    });
    if (user.isAdmin()) {
        // No scopeChanged() is sent on this path: for an admin, watchPeriod() works as soon as
        // start() returns.
        m_scopeKnown = true;
    } else {
        m_scopeSub = data::CityScope::watch(user.tenantId, user.uid, m_deps.documents)
                         .listen(
                             [this](const data::CityScope& scope) {
                                 m_scope = scope;
                                 m_scopeKnown = true;
                                 emit scopeChanged();
                             },
                             [this](std::exception_ptr e) {
                                 // Once a scope has been received, a later failure keeps it in
                                 // force and is not shown.
                                 if (m_scopeKnown)
                                     return;
                                 // Without the scope nothing is read: its query names the branches.
                                 m_error = zerya::errorText(e);
                                 emit errorChanged();
                             });
    }
    followQueue();
}

void OperationsController::followCities()
{
    // The lambda captures nothing and takes its values as parameters: a coroutine keeps its
    // parameters in its own frame, whereas captures would be destroyed with `read` when
    // followCities() returns, while the fetch may still be pending.
    auto read = [](OperationsController* self, QString tenantId,
                   std::shared_ptr<cloud::DocumentStore> documents) -> QCoro::Task<void> {
        const data::CityRepository repository(std::move(tenantId), std::move(documents));
        Attempt<QList<models::City>> cities = co_await attempt(self, repository.fetch());
        if (!cities)
            co_return; // no chips
        QStringList names;
        for (const models::City& c : *cities)
            names << c.name;
        self->m_cityNames = names;
        emit self->citiesChanged();
    };
    QCoro::connect(read(this, m_deps.user.tenantId, m_deps.documents), this, [] {});
}

void OperationsController::followQueue()
{
    // A queue already being followed is kept as it is, so a second call does not subscribe again.
    if (m_fileSub.isActive())
        return;
    const QString tenantId = m_deps.user.tenantId;
    // Only this workspace's queue: another workspace's sales are not this list's money.
    Stream<QList<models::ArgentEnFile>> file =
        m_deps.file ? m_deps.file(tenantId) : sync::argentEnFile(std::optional<QString>(tenantId));
    m_fileSub = file.listen([this](const QList<models::ArgentEnFile>& rows) {
        m_queued = rows;
        emit queueChanged();
    });
}

void OperationsController::watchPeriod(const QDateTime& from, const QDateTime& to, std::optional<QStringList> branches)
{
    if (!m_scopeKnown)
        return;
    // The key holds the bounds to the second and the branches in the order given, so "A,B" and
    // "B,A" count as different and subscribe again. No branches and an empty list also differ: the
    // latter adds a final "|".
    const QString key = from.toString(Qt::ISODate) + QLatin1Char('|') + to.toString(Qt::ISODate) +
                        (branches ? QStringLiteral("|") + branches->join(QLatin1Char(',')) : QString());
    if (key == m_streamKey)
        return;
    m_streamKey = key;
    m_from = from;
    m_to = to;
    m_branches = std::move(branches);
    // Reset before listen(), so that a value delivered during that call would not be wiped
    // afterwards.
    m_loaded = false;
    m_error.reset();
    dropWhole();
    const Stream<data::OperationsLues> stream = m_branches ? m_repository->watchBetween(m_from, m_to, *m_branches)
                                                           : m_repository->watchBetweenOffThread(m_from, m_to);
    // The stream's first value may come after another stream's: its operations are compared with those kept.
    auto premier = std::make_shared<bool>(true);
    m_ops = stream.listen(
        [this, premier](const data::OperationsLues& lues) {
            m_loaded = true;
            m_error.reset();
            m_tronque = lues.tronque;
            // Each subscription has its own flag: it gives true for its first value and false from
            // then on.
            const bool first = std::exchange(*premier, false);
            emit periodRead(lues, first);
            // A capped list's figures come from the whole period, read again at each change.
            if (m_tronque) {
                QCoro::connect(readWhole(), this, [] {});
            } else if (m_wholeReady) {
                // The list is no longer capped, so the copy read separately is dropped; without
                // such a copy there is nothing to announce.
                dropWhole();
                emit wholeChanged();
            }
        },
        [this](std::exception_ptr e) {
            m_error = zerya::errorText(e);
            emit errorChanged();
        });
    // Sent even when no value has arrived, because the reset above may have cleared what listeners
    // last drew.
    emit wholeChanged();
    emit errorChanged();
}

void OperationsController::dropWhole()
{
    m_wholeReady = false;
    m_whole = {};
    m_wholeChanges.reset();
}

QCoro::Task<void> OperationsController::readWhole()
{
    // A call made during a read only raises m_wholeAgain. The running loop then discards its
    // result and reads again, so three changes during one read cost one more read, not three.
    if (m_wholeReading) {
        m_wholeAgain = true;
        co_return;
    }
    m_wholeReading = true;
    for (;;) {
        m_wholeAgain = false;
        // Noted before the awaits: watchPeriod() may move to another period meanwhile, and the
        // comparison with m_streamKey then rejects this result.
        const QString key = m_streamKey;
        // A share of its own, so that the repository lives as long as this coroutine needs it.
        const std::shared_ptr<const data::OperationRepository> repository = m_repository;
        QCoro::Task<data::OperationsLues> reading = repository->fetchPeriod(m_from, m_to, m_branches);
        Attempt<data::OperationsLues> lues = co_await attempt(this, std::move(reading));
        if (!lues)
            // The list stays; its figures wait for the next change to be read whole.
            zlog("[ENCAISSEMENTS]", QStringLiteral("lecture de la période impossible : ") + zerya::errorText(lues.error()));
        if (lues && key == m_streamKey && m_tronque && !m_wholeAgain) {
            // Put newest first, as the list, and told from the period last
            // read on the thread pool: the list then compares thousands of
            // operations by id only.
            const QList<models::FieldOperation> avant = m_whole;
            auto ordonner = [avant, ops = std::move(lues->operations)]() mutable {
                std::reverse(ops.begin(), ops.end());
                // After another period, nothing is kept to compare with.
                QSet<QString> changees;
                if (!avant.isEmpty())
                    changees = operationsChangees(avant, ops);
                return std::make_pair(std::move(ops), std::move(changees));
            };
            auto ordonnees = co_await attempt(this, inBackground(std::move(ordonner)));
            // Tested a second time because the sorting was awaited too: the period may have
            // changed, or a newer value come in, since the first test.
            if (ordonnees && key == m_streamKey && m_tronque && !m_wholeAgain) {
                // Changes are told only against the list last handed over.
                std::optional<QSet<QString>> changees;
                // `avant` shares its storage with m_whole until m_whole is replaced. If
                // dropWhole() ran during the sorting they no longer share it, and the changes are
                // left unknown rather than told against a list that was dropped.
                if (!avant.isEmpty() && m_whole.isSharedWith(avant))
                    changees = std::move(ordonnees->second);
                releaseInBackground(std::move(m_whole), std::move(m_wholeChanges));
                m_whole = std::move(ordonnees->first);
                m_wholeChanges = std::move(changees);
                m_wholeReady = true;
                emit wholeChanged();
            }
        }
        if (!m_wholeAgain)
            break;
    }
    // Nothing is awaited between the last test of m_wholeAgain and this reset, so a request cannot
    // fall between the two and be lost.
    m_wholeReading = false;
}

void OperationsController::setBusy(bool busy)
{
    m_busy = busy;
    emit busyChanged();
}

QCoro::Task<void> OperationsController::exportSpreadsheet(QList<models::FieldOperation> rows, QString name)
{
    setBusy(true);
    // Built on the thread pool from a copy of the rows: a long period must not hold the screen.
    auto build = [make = m_deps.buildSpreadsheet, rows = std::move(rows)] { return make(rows); };
    Attempt<QByteArray> bytes = co_await attempt(this, inBackground(std::move(build)));
    // Starts as a success without a path: with empty bytes the save is skipped, and the export
    // ends with neither saved() nor failed().
    Attempt<std::optional<QString>> path = Attempt<std::optional<QString>>::success(std::nullopt);
    if (bytes && !bytes->isEmpty())
        path = co_await attempt(this, services::enregistrerSous(std::move(*bytes), std::move(name)));
    // The save is tried only when the build succeeded, so the error is taken from the step that
    // was reached last.
    const std::exception_ptr failure = bytes ? path.error() : bytes.error();
    if (failure)
        emit failed(QStringLiteral("Enregistrement impossible : ") + zerya::errorText(failure));
    else if (*path)
        emit saved(**path);
    setBusy(false);
}

QCoro::Task<void> OperationsController::exportReport(FormeRapportVente forme, QList<models::FieldOperation> rows,
                                                     QString perimetre, QString sousTitre)
{
    setBusy(true);
    const bool admin = m_deps.user.isAdmin();
    // Reading the invoice settings and making the PDF are joined in one task, so an exception from
    // either ends up as the error of `path`. As in followCities(), values come in as parameters
    // and not as captures.
    auto make = [](QString tenantId, std::shared_ptr<cloud::DocumentStore> documents, bool admin,
                   FormeRapportVente forme, QList<models::FieldOperation> rows, QString perimetre,
                   QString sousTitre) -> QCoro::Task<QString> {
        const data::CatalogRepository catalog(tenantId, documents);
        const models::InvoiceSettings settings = co_await catalog.fetchInvoice();
        QString path = co_await salesReportPdf(admin, forme, std::move(rows), std::move(perimetre),
                                               std::move(sousTitre), settings);
        co_return path;
    };
    Attempt<QString> path = co_await attempt(this, make(m_deps.user.tenantId, m_deps.documents, admin, forme,
                                                        std::move(rows), std::move(perimetre), std::move(sousTitre)));
    Attempt<bool> shown = Attempt<bool>::success(false);
    if (path)
        shown = co_await attempt(this, services::montrerPdf(parent(), *path));
    // A report that was made but could not be shown is told as a failure with the same message.
    const std::exception_ptr failure = path ? shown.error() : path.error();
    if (failure)
        emit failed(QStringLiteral("Génération impossible : ") + zerya::errorText(failure));
    setBusy(false);
}

} // namespace zerya::operations
