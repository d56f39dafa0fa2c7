/*
 * Keeps one workspace's quick replies and approved templates in memory and announces new contents
 * with changed(). warm() binds a workspace: bind() drops the old lists and opens two
 * subscriptions, one that delivers the replies and one that only reports that templates changed.
 * The templates themselves are fetched by chargerModeles() when the list is missing, old or marked
 * for reload, with m_loading holding back a second load. Because loads are asynchronous,
 * m_generation exposes a result whose workspace is no longer bound, and m_loadToken a load that
 * reset() has abandoned.
 */
#include "sync/data/quick_reply_cache.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "base/values.h"
#include "common/cloud/callable_client.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "common/models/whatsapp_template.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "sync/data/quick_reply_repository.h"
#include "sync/data/sync_paths.h"

#include <QPointer>


namespace zerya::data {

namespace {

const char kTag[] = "[MODELES]";

Stream<QList<models::QuickReply>> watchRepliesFromCloud(const QString& tenantId)
{
    return QuickReplyRepository(tenantId, cloud::cloudServices().documents).watch();
}

QCoro::Task<QVariantList> listTemplatesFromCloud(QString)
{
    const CallableClient functions;
    const QVariantMap noArgs;
    const QVariantMap answer = co_await functions.call(QStringLiteral("listTemplates"), noArgs);
    co_return values::list(answer, QStringLiteral("templates"));
}

QCoro::Task<QMap<QString, QString>> templateShortcutsFromCloud(QString tenantId)
{
    const auto query =
        cloud::cloudServices().documents->collection(cloudpath::templateMeta(tenantId));
    const auto snap = co_await services::safeGet(query);
    QMap<QString, QString> shortcuts;
    for (const auto& doc : snap.docs) {
        const QVariant s = doc.data.value(QStringLiteral("shortcut"));
        // The document id serves as the template name, the key chargerModeles() looks up. An empty
        // or non-text shortcut is left out, so that template is listed with none.
        if (s.typeId() == QMetaType::QString && !s.toString().isEmpty())
            shortcuts.insert(doc.id, s.toString());
    }
    co_return shortcuts;
}

// Every change of the templates' documents, the first snapshot included.
Stream<int> watchTemplatesFromCloud(const QString& tenantId)
{
    const cloud::Query query = cloud::cloudServices().documents->collection(cloudpath::whatsappTemplates(tenantId));
    return services::SafeQuerySnapshots::safeSnapshots(query).map([](const cloud::QuerySnapshot& snap) {
        return int(snap.docs.size());
    });
}

} // namespace

SlashTemplate SlashTemplate::fromTemplate(const QVariantMap& record, std::optional<QString> shortcut)
{
    // Read tolerantly: one odd record must not hide the other templates.
    QList<QVariantMap> components;
    for (const QVariant& c : values::list(record, QStringLiteral("components")))
        components << values::asMap(c);
    const models::WhatsAppTemplate model(values::text(record, QStringLiteral("name")), QString(), QString(),
                                         values::text(record, QStringLiteral("language")), std::move(components));
    SlashTemplate t;
    t.name = model.name();
    t.language = model.language();
    t.body = model.bodyText();
    t.variableCount = model.variableCount();
    t.shortcut = std::move(shortcut);
    t.header = model.headerText();
    t.footer = model.footerText();
    t.buttons = model.buttonLabels();
    return t;
}

QuickReplyCache::Sources QuickReplyCache::defaultSources()
{
    return Sources{watchRepliesFromCloud, listTemplatesFromCloud, templateShortcutsFromCloud, watchTemplatesFromCloud};
}

QuickReplyCache::QuickReplyCache(Sources sources, QObject* parent) : QObject(parent), m_sources(std::move(sources)) {}

void QuickReplyCache::setSources(Sources sources)
{
    m_sources = std::move(sources);
}

void QuickReplyCache::reset()
{
    m_subscription.cancel();
    m_templatesSubscription.cancel();
    m_reloadAfterLoad = false;
    m_tenantId.reset();
    m_templatesLoadedAt.reset();
    m_replies.clear();
    m_templates.clear();
    m_loading = false;
    m_templatesFailed = false;
    ++m_generation;
    // The loading flag is lowered above although a load may still be running. The new token makes
    // that load leave before it touches the flag, which a newer load may have raised by then: a
    // load holding token 5 finds 6 and stops.
    ++m_loadToken;
}

bool QuickReplyCache::templatesDue(const std::optional<QDateTime>& loadedAt, const QDateTime& now)
{
    // A list loaded at 10:00:00 is kept at 10:14:59 and due at 10:15:00; one never loaded is due
    // at once.
    return !loadedAt || loadedAt->msecsTo(now) >= kTemplateReloadMs;
}

void QuickReplyCache::warm(const std::optional<QString>& tenantId)
{
    if (!tenantId || tenantId->isEmpty())
        return;
    // An unbound cache compares unequal to any id, so the first call binds; later calls for the
    // same workspace keep the lists and only check the templates' age.
    if (m_tenantId != *tenantId)
        bind(*tenantId);
    // A QCoro task starts at once and runs on after its handle is dropped, so this returns at the
    // load's first real wait.
    [[maybe_unused]] auto load = chargerModeles();
}

void QuickReplyCache::reloadTemplates()
{
    if (m_loading) {
        // The running load may have read the list before the change, so one more load follows it,
        // however many requests came in meanwhile.
        m_reloadAfterLoad = true;
        return;
    }
    m_templatesLoadedAt.reset();
    [[maybe_unused]] auto load = chargerModeles();
}

// The loading flag is left alone: if a load for the previous workspace is running, the
// chargerModeles() call in warm() returns at once, and that old load starts the new workspace's
// when it ends.
void QuickReplyCache::bind(const QString& tenantId)
{
    // Nothing of the previous workspace stays; the reset itself is silent.
    m_subscription.cancel();
    m_templatesSubscription.cancel();
    m_reloadAfterLoad = false;
    m_tenantId = tenantId;
    ++m_generation;
    m_replies.clear();
    m_templates.clear();
    m_templatesLoadedAt.reset();
    m_templatesFailed = false;
    if (m_sources.watchTemplates) {
        try {
            // The first snapshot is the state the first load reads; each later one is news.
            auto first = std::make_shared<bool>(true);
            m_templatesSubscription = m_sources.watchTemplates(tenantId).listen(
                [this, first](int) {
                    if (std::exchange(*first, false))
                        return;
                    reloadTemplates();
                },
                [](std::exception_ptr) {});
        } catch (const std::exception& e) {
            zlog(kTag, QStringLiteral("suivi des modèles indisponible : ") + QString::fromUtf8(e.what()));
        }
    }
    if (!m_sources.watchReplies)
        return;
    try {
        m_subscription = m_sources.watchReplies(tenantId).listen(
            [this](const QList<models::QuickReply>& replies) {
                m_replies = replies;
                emit changed();
            },
            [](std::exception_ptr) {});
    } catch (const std::exception& e) {
        zlog(kTag, QStringLiteral("réponses rapides indisponibles : ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> QuickReplyCache::chargerModeles()
{
    if (!m_tenantId || m_loading)
        co_return;
    if (!templatesDue(m_templatesLoadedAt, zerya::now()))
        co_return;
    if (!m_sources.listTemplates || !m_sources.templateShortcuts)
        co_return;
    m_loading = true;
    if (m_templatesFailed && m_templates.isEmpty())
        emit changed(); // a retry shows as loading
    const quint64 token = ++m_loadToken;
    const quint64 generation = m_generation;
    const QString tenantId = *m_tenantId;
    // Turns null if the cache is destroyed during the waits; between the first wait and the check
    // below, only locals are used.
    QPointer<QuickReplyCache> self(this);
    bool failed = false;
    QVariantList records;
    QMap<QString, QString> shortcuts;
    // Both answers are needed: if either request fails, the whole load counts as failed, and
    // templates fetched without their shortcuts are not listed.
    try {
        // Both requests run together.
        auto listing = m_sources.listTemplates(tenantId);
        auto shortcutsTask = m_sources.templateShortcuts(tenantId);
        records = co_await std::move(listing);
        shortcuts = co_await std::move(shortcutsTask);
    } catch (const std::exception& e) {
        zlog(kTag, QStringLiteral("modèles non chargés : ") + QString::fromUtf8(e.what()));
        failed = true;
    } catch (...) {
        failed = true;
    }
    endIfGone(self); // the session ended meanwhile
    if (!failed && generation == m_generation) {
        QList<SlashTemplate> approved;
        for (const QVariant& r : records) {
            const QVariantMap record = values::asMap(r);
            if (record.isEmpty())
                continue;
            // A record without a status counts as pending and is left out like any other that is
            // not approved; letter case does not matter.
            const QString status = values::text(record, QStringLiteral("status"), QStringLiteral("PENDING"));
            if (status.toUpper() != u"APPROVED")
                continue;
            const QString name = values::text(record, QStringLiteral("name"));
            // Shortcuts belong to a name, so two languages of one template share the same
            // shortcut.
            const auto found = shortcuts.constFind(name);
            approved.append(SlashTemplate::fromTemplate(
                record, found == shortcuts.constEnd() ? std::nullopt : std::optional<QString>(*found)));
        }
        m_templates = approved;
        m_templatesLoadedAt = zerya::now();
        m_templatesFailed = false;
        emit changed();
    }
    if (token != m_loadToken)
        co_return; // reset meanwhile: that load is not ours to end
    // Lowered before the follow-up loads below, which would return at once while it is set.
    m_loading = false;
    // A failure leaves m_templatesLoadedAt as it was, so the next warm() tries again instead of
    // waiting 15 minutes.
    if (failed && generation == m_generation) {
        m_templatesFailed = true;
        // Told when nothing is listed, so the composer's picker says the list
        // could not be read; a list kept from before stays as it was.
        if (m_templates.isEmpty())
            emit changed();
    }
    // A load that ended for a workspace no longer bound gave nothing: the
    // bound workspace's own load starts now; so does one the templates'
    // change asked for meanwhile.
    if (generation != m_generation && m_tenantId) {
        [[maybe_unused]] auto next = chargerModeles();
    } else if (std::exchange(m_reloadAfterLoad, false)) {
        // A successful load has just set this time, so the next one would not be due without
        // clearing it.
        m_templatesLoadedAt.reset();
        [[maybe_unused]] auto next = chargerModeles();
    }
}

} // namespace zerya::data
