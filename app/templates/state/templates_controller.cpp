/*
 * Holds the workspace's template list, its creation dates and the shared library's entries, and
 * keeps the list current. reload() is the one path that fills the list: it reads the account id,
 * then the templates, then the dates, each step needing the one before. follow() calls it quietly
 * on outside changes, while remove() and setWabaId() call it after their own write and only then
 * announce success.
 */
#include "templates/state/templates_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "platform/cloud/cloud_app.h"

#include <memory>
#include <utility>

namespace zerya::state {

using models::WhatsAppTemplate;

namespace {

const QString kLoadFailed = QStringLiteral("Chargement impossible.");

// A template call's own words, else the plain failure.
QString loadFailure(const std::exception_ptr& error)
{
    // Rethrowing is how the stored exception's type is found. Only a template exception's message
    // is shown; other errors get the plain words, as does an empty message.
    try {
        std::rethrow_exception(error);
    } catch (const data::TemplateException& e) {
        return e.message().isEmpty() ? kLoadFailed : e.message();
    } catch (...) {
        return kLoadFailed;
    }
}

} // namespace

TemplatesController::TemplatesController(QString tenantId, data::TemplateRepository templates,
                                         data::ModelePartageRepository library, QObject* parent)
    : QObject(parent), m_tenantId(std::move(tenantId)), m_repository(std::move(templates)),
      m_library(std::move(library))
{
}

TemplatesController::~TemplatesController() = default;

QList<WhatsAppTemplate> TemplatesController::filtered() const
{
    // Blanks and case are ignored: " PROMO " finds a template named promo_ete. A search of spaces
    // alone returns the whole list.
    const QString query = m_search.trimmed().toLower();
    if (query.isEmpty())
        return m_templates;
    QList<WhatsAppTemplate> out;
    for (const WhatsAppTemplate& t : m_templates) {
        if (t.name().toLower().contains(query) || t.bodyText().toLower().contains(query))
            out << t;
    }
    return out;
}

QCoro::Task<void> TemplatesController::reload(bool quiet)
{
    // Without a workspace nothing can be asked; the mark is lowered so that the screen does not
    // wait.
    if (m_tenantId.isEmpty()) {
        m_loading = false;
        emit changed();
        co_return;
    }
    if (quiet && m_loading)
        co_return; // the load running reads it
    // A quiet reload leaves the mark down and skips the first signal, so the list on screen is
    // replaced without a loading state.
    m_loading = !quiet;
    m_error.reset();
    if (!quiet)
        emit changed();
    const QString tenantId = m_tenantId;
    const data::TemplateRepository repository = m_repository;
    const Attempt<std::optional<QString>> wabaId = co_await attempt(this, repository.currentWabaId(tenantId));
    if (!wabaId) {
        m_error = loadFailure(wabaId.error());
    } else {
        m_wabaId = *wabaId;
        // Without an account id the list is not requested.
        if (*wabaId) {
            Attempt<QList<WhatsAppTemplate>> templates = co_await attempt(this, repository.list());
            if (!templates) {
                // The earlier templates stay in place beside the error.
                m_error = loadFailure(templates.error());
            } else {
                m_templates = std::move(*templates);
                Attempt<QMap<QString, QDateTime>> creations = co_await attempt(this, repository.creations(tenantId));
                // On failure the cards show no date.
                m_creations = creations ? std::move(*creations) : QMap<QString, QDateTime>();
            }
        }
    }
    m_loading = false;
    emit changed();
}

QCoro::Task<void> TemplatesController::loadShared()
{
    const data::ModelePartageRepository library = m_library;
    const Attempt<QList<models::ModelePartage>> entries = co_await attempt(this, library.fetch());
    if (!entries)
        co_return; // the map stays as it was
    QMap<QString, models::ModelePartage> byName;
    // Keyed by id; if two entries share one, the later replaces the earlier. The map is built
    // apart and swapped in whole.
    for (const models::ModelePartage& e : *entries)
        byName.insert(e.id, e);
    m_shared = std::move(byName);
    emit changed();
}

void TemplatesController::follow()
{
    if (m_tenantId.isEmpty() || !cloud::hasCloudApp())
        return;
    // The first snapshot is the list the first load reads.
    auto first = std::make_shared<bool>(true);
    m_watch = m_repository.watchChanges(m_tenantId).listen(
        [this, first](int) {
            // Returns true once, for the first snapshot, and false afterwards. The flag is shared
            // because the callback may be copied, and each copy must see that the first has
            // passed.
            if (!std::exchange(*first, false))
                reload(true);
        },
        [](std::exception_ptr) {});
}

QCoro::Task<void> TemplatesController::remove(WhatsAppTemplate modele)
{
    const data::TemplateRepository repository = m_repository;
    const Attempt<QVariantMap> deleted = co_await attempt(this, repository.remove(modele.name(), modele.id()));
    if (!deleted) {
        emit failed(failureText(deleted.error()));
        co_return;
    }
    // Awaited before the signal, so listeners find the list already reread. On a failed delete
    // neither happens.
    co_await reload();
    emit removed();
}

QCoro::Task<void> TemplatesController::setWabaId(QString wabaId)
{
    const data::TemplateRepository repository = m_repository;
    const Attempt<QVariantMap> saved = co_await attempt(this, repository.setWabaId(wabaId));
    if (!saved) {
        emit failed(failureText(saved.error()));
        co_return;
    }
    // Reads the id back from the cloud instead of storing the argument, and fetches the templates
    // that go with it.
    co_await reload();
    emit wabaIdSaved();
}

} // namespace zerya::state
