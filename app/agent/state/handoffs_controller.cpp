/*
 * Keeps one live subscription to a list of handoffs and the state drawn from it. Changing the
 * view, the period or the range goes through subscribe(), which drops the old listener, works out
 * the bounds and listens again; the branch and the search only store a value and emit changed().
 * changer() writes a status without editing m_lines: the list moves when the subscription delivers
 * it. A source given at construction is preferred to the repository for the lists, but writes need
 * the repository.
 */
#include "agent/state/handoffs_controller.h"

#include "agent/models/handoff_lines.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"

namespace zerya::state {

namespace {

const QString kHandoffsIndexText = QStringLiteral(
    "La liste n'est pas encore indexée sur ce compte.\nPrévenez Morvane : un index Firestore doit être publié.");

} // namespace

HandoffsController::HandoffsController(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                       std::optional<data::CallableClient> client, Source source, QString byName,
                                       QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_byName(std::move(byName))
{
    if (tenantId.isEmpty())
        return;
    try {
        m_repository.emplace(std::move(tenantId), std::move(documents), client ? *client : data::CallableClient());
    } catch (...) {
        // Kept aside rather than shown now: subscribe() reports it, and only if there is no source
        // to read from.
        m_unavailable = failureText(std::current_exception()); // the cloud connection is not open
    }
}

HandoffsController::~HandoffsController() = default;

std::pair<QDateTime, QDateTime> HandoffsController::bornesCourantes() const
{
    // The stored last day is at 00:00, so 24 hours are added to include it: 3 to 5 March gives 3
    // March 00:00 to 6 March 00:00.
    if (m_periode == models::PeriodeHandoff::personnalisee && m_range)
        return {m_range->first, m_range->second.addMSecs(qint64(24) * 3'600'000)};
    return models::bornes(m_periode, zerya::now());
}

void HandoffsController::subscribe()
{
    m_watch.cancel();
    m_lines.reset();
    m_error.clear();
    if (!m_repository && !m_source) {
        m_error = m_unavailable;
        emit changed();
        return;
    }
    const auto [start, end] = bornesCourantes();
    Stream<QList<models::AiHandoff>> stream;
    try {
        if (m_source)
            stream = m_source(m_resolus, start, end);
        else
            stream = m_resolus ? m_repository->watchResolus(start, end) : m_repository->watchEnAttente(start, end);
    } catch (...) {
        // Opening the stream can throw; the text set here then keeps the listen below from
        // running.
        m_error = failureText(std::current_exception());
    }
    // A cancelled listener hears nothing more: the one replaced, or this
    // controller's once it is gone.
    if (m_error.isEmpty())
        m_watch = stream.listen(
            [this](const QList<models::AiHandoff>& lines) {
                m_lines = lines;
                m_error.clear();
                emit changed();
            },
            [this](std::exception_ptr error) {
                const QString text = failureText(error);
                m_lines.reset();
                // Recognised by the word "index" in the message, case included; another error
                // keeps its own text.
                m_error = text.contains(QLatin1String("index")) ? kHandoffsIndexText : text;
                emit changed();
            });
    emit changed();
}

void HandoffsController::setResolvedView(bool resolus)
{
    if (resolus == m_resolus)
        return;
    m_resolus = resolus;
    subscribe();
}

void HandoffsController::setPeriode(models::PeriodeHandoff periode)
{
    m_periode = periode;
    subscribe();
}

void HandoffsController::setRange(QDateTime firstDay, QDateTime lastDay)
{
    m_range = std::make_pair(std::move(firstDay), std::move(lastDay));
    m_periode = models::PeriodeHandoff::personnalisee;
    subscribe();
}

void HandoffsController::setVille(const QString& ville)
{
    m_ville = ville;
    emit changed();
}

bool HandoffsController::setRecherche(const QString& typed)
{
    const QString recherche = models::handoffRecherche(typed);
    if (recherche == m_recherche)
        return false;
    m_recherche = recherche;
    emit changed();
    return true;
}

QCoro::Task<std::optional<QString>> HandoffsController::changer(models::AiHandoff line, QString status)
{
    if (!m_repository)
        co_return std::nullopt;
    const QString conversationId = line.conversationId;
    // The wait is kept by conversation, so two lines of the same one share it.
    m_busy.insert(conversationId);
    emit changed();
    const data::AiHandoffRepository repository = *m_repository;
    const Attempt<void> done = co_await attempt(this, repository.setStatus(status, m_byName, conversationId, line.id));
    m_busy.remove(conversationId);
    emit changed();
    if (done)
        co_return std::nullopt;
    co_return failureText(done.error());
}

} // namespace zerya::state
