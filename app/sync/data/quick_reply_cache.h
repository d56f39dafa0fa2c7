#pragma once

// What the composer's "/" menu offers, kept in memory for the current
// workspace so no keystroke reads the cloud: the quick replies, followed
// live, and the approved WhatsApp templates, reloaded at most every 15 min.

#include "base/stream.h"
#include "base/subscription.h"
#include "common/models/quick_reply.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::data {

// One approved template as the "/" menu shows it.
struct SlashTemplate {
    QString name;
    QString language;
    int variableCount = 0; // distinct placeholder spellings of the body
    QString body;          // "" without a BODY component
    std::optional<QString> shortcut;
    std::optional<QString> header;
    std::optional<QString> footer;
    QStringList buttons;

    // From one record of the server's template list.
    static SlashTemplate fromTemplate(const QVariantMap& record, std::optional<QString> shortcut);
    bool operator==(const SlashTemplate&) const = default;
};

class QuickReplyCache : public QObject {
    Q_OBJECT

public:
    // The least time between two template loads of one workspace.
    static constexpr qint64 kTemplateReloadMs = 15 * 60 * 1000;

    // Where the lists come from; replaceable by tests.
    struct Sources {
        // The workspace's quick replies ordered by shortcut, again on each change.
        std::function<Stream<QList<models::QuickReply>>(const QString& tenantId)> watchReplies;
        // The records of the workspace's templates ("listTemplates").
        std::function<QCoro::Task<QVariantList>(QString tenantId)> listTemplates;
        // Template name → its "/" shortcut.
        std::function<QCoro::Task<QMap<QString, QString>>(QString tenantId)> templateShortcuts;
        // Ticks on each change of the workspace's templates (a review's
        // answer, a new template): the list is loaded again then.
        std::function<Stream<int>(const QString& tenantId)> watchTemplates = {};
    };
    static Sources defaultSources();

    // One per workspace session.
    explicit QuickReplyCache(Sources sources = defaultSources(), QObject* parent = nullptr);

    // Binds the workspace (an absent or empty one changes nothing) and
    // refreshes the templates when due; returns at once.
    void warm(const std::optional<QString>& tenantId);

    const QList<models::QuickReply>& replies() const { return m_replies; }
    const QList<SlashTemplate>& templates() const { return m_templates; }
    const std::optional<QString>& boundTenant() const { return m_tenantId; }
    bool isLoading() const { return m_loading; }
    // The last template load failed: the list above is not the workspace's.
    bool templatesFailed() const { return m_templatesFailed; }
    // Loads the templates again now, due or not ("Réessayer").
    void reloadTemplates();

    // Whether a template list loaded at `loadedAt` is to be loaded again.
    static bool templatesDue(const std::optional<QDateTime>& loadedAt, const QDateTime& now);

    // Tests: other sources, and back to nothing bound.
    void setSources(Sources sources);
    void reset();

signals:
    // Either list changed.
    void changed();

private:
    QCoro::Task<void> chargerModeles();
    void bind(const QString& tenantId);

    Sources m_sources;
    std::optional<QString> m_tenantId;
    Subscription m_subscription;
    Subscription m_templatesSubscription;
    std::optional<QDateTime> m_templatesLoadedAt;
    bool m_loading = false;
    bool m_reloadAfterLoad = false; // the templates changed during a load
    bool m_templatesFailed = false;
    quint64 m_generation = 0; // changes with the bound workspace
    quint64 m_loadToken = 0;  // the running load
    QList<models::QuickReply> m_replies;
    QList<SlashTemplate> m_templates;
};


} // namespace zerya::data
