#pragma once

// The gateway to the template and WhatsApp-account cloud functions, and to
// the per-template documents "tenants/{tenantId}/templateMeta/{name}" ("/"
// shortcut, creation date). Built per screen; holds only its two handles.
// Calls carry the signed-in user's token, never the workspace.

#include "base/stream.h"
#include "base/errors.h"
#include "common/cloud/callable_client.h"
#include "common/models/whatsapp_template.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// A template operation's failure, its message ready for the user.
class TemplateException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

// One recipient of an audience preview.
struct AudienceRow {
    QString id;
    QString entreprise;
    QString contactName;
    QString phone;
    QString email;
    std::optional<int> days;

    // Throws FormatError on a value of the wrong kind.
    static AudienceRow fromMap(const QVariantMap& map);
    // The company, else the contact's name, else the identifier.
    QString label() const;
};

struct AudienceCount {
    int filtered = 0;
    int lost = 0;
    int net = 0; // never below 0
    int noDate = 0;
    int total = 0;
    int workers = 0;
};

struct AudiencePage {
    bool capped = false;
    int lost = 0;
    int noDate = 0;
    int page = 0;
    int pageSize = 10;
    int pages = 1;
    QList<AudienceRow> rows;
    int total = 0;
    int workers = 0;
};

struct BroadcastBatch {
    std::optional<QString> campaignId;
    int queued = 0;
    int remaining = 0; // above 0: send the next batch with campaignId
};

// The optional arguments of a broadcast.
struct BroadcastOptions {
    int batchSize = 300;
    QStringList buttons;
    std::optional<QString> campaignId;
    QString city;
    bool followUpDue = false;
    QString footer;
    QString header;
    QString headerImageUrl;
    std::optional<int> maxDaysOld;
    std::optional<int> minDaysOld;
    QStringList params;
    QStringList phones;
    std::optional<QString> stage;
    QStringList stages;
    std::optional<QString> tagWithStage;
};

class TemplateRepository {
public:
    // Null documents: the process's cloud connection.
    explicit TemplateRepository(CallableClient client = CallableClient(),
                                std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Every cloud-function failure below is a TemplateException; a reply
    // holding a value of the wrong kind fails with FormatError.
    QCoro::Task<QList<models::WhatsAppTemplate>> list() const;
    // Ticks on each change of the workspace's templates as the platform
    // holds them (a review's answer, a new one), the first snapshot included.
    Stream<int> watchChanges(const QString& tenantId) const;
    // The raw statistics reply; start and end go as whole epoch seconds.
    QCoro::Task<QVariantMap> analytics(QString templateId, QString category, QDateTime start,
                                       QDateTime end) const;
    QCoro::Task<QVariantMap> enableInsights() const;
    QCoro::Task<AudienceCount> counts(QString city, std::optional<int> minDaysOld, std::optional<int> maxDaysOld,
                                      std::optional<QString> stage = std::nullopt, QStringList stages = {}) const;
    QCoro::Task<AudiencePage> previewAudience(bool all, QString channel, QString city,
                                              std::optional<int> minDaysOld, std::optional<int> maxDaysOld,
                                              int page, QStringList stages = {}) const;
    QCoro::Task<BroadcastBatch> broadcast(QString createdByName, QString renderedBody, QString templateLang,
                                          QString templateName, BroadcastOptions options = {}) const;
    QCoro::Task<QVariantMap> wabaInfo() const;
    QCoro::Task<QVariantMap> billing() const;
    QCoro::Task<QVariantMap> setCalling(bool enabled) const;
    QCoro::Task<QVariantMap> create(QString name, QString category, QString language, QList<QVariantMap> components,
                                    bool allowCategoryChange,
                                    std::optional<QVariantMap> mediaHeader = std::nullopt) const;
    QCoro::Task<QVariantMap> edit(QString id, QString category, QList<QVariantMap> components) const;
    QCoro::Task<QVariantMap> remove(QString name, std::optional<QString> id = std::nullopt) const;
    QCoro::Task<QVariantMap> setWabaId(QString wabaId) const;
    QCoro::Task<QVariantMap> setMetaAppId(QString appId) const;
    QCoro::Task<QString> metaAppId() const; // "" when the reply has none

    // Template name -> shortcut, for the documents holding a non-empty one.
    QCoro::Task<QMap<QString, QString>> shortcuts(QString tenantId) const;
    // Template name -> creation date (local time), for the dated documents.
    QCoro::Task<QMap<QString, QDateTime>> creations(QString tenantId) const;
    // The workspace's WhatsApp Business account; none when unset or blank.
    QCoro::Task<std::optional<QString>> currentWabaId(QString tenantId) const;
    // Stores the shortcut trimmed and lower-cased (merge). A blank one
    // removes only the shortcut, keeping the creation date; that removal
    // never fails. A name outside the template naming rule throws
    // TemplateException before anything is written.
    QCoro::Task<void> setShortcut(QString tenantId, QString templateName, QString shortcut) const;

    // Offset of the device from UTC now, in minutes east.
    static int tzOffsetMinutes();

private:
    QCoro::Task<QVariantMap> call(QString function, QVariantMap args) const;
    cloud::DocumentStore& documents() const;

    CallableClient m_client;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
