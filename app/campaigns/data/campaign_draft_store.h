#pragma once

// The unfinished campaigns of a workspace as this computer left them: the
// composer's choices, the campaign id and the batch bookkeeping, kept in the
// device's preferences so a campaign can go on after the composer closed
// (or the program restarted). Written after each batch that leaves
// recipients, removed when the last batch is sent. Only this computer knows
// them: the server keeps the position, not the choices.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zerya::data {

struct CampaignDraft {
    QString campaignId;
    QString channel; // "email" or "whatsapp"
    bool all = false;
    QStringList stages;
    QString city;     // empty: every branch
    QString minDays;  // the fields as typed
    QString maxDays;
    QString templateName;
    QString subject;
    QString body;
    QString fromEmail;
    QString headerImageUrl;
    QString batchSize;
    int remaining = 0;
    int sentSoFar = 0;
    QDateTime savedAt; // UTC

    static CampaignDraft fromMap(const QVariantMap& map);
    QVariantMap toMap() const;
    bool operator==(const CampaignDraft&) const = default;
};

class CampaignDraftStore {
public:
    explicit CampaignDraftStore(QString tenantId);

    std::optional<CampaignDraft> load(const QString& campaignId) const;
    bool contains(const QString& campaignId) const { return load(campaignId).has_value(); }
    // Newest first.
    QList<CampaignDraft> list() const;
    // Replaces the draft of the same campaign; a draft without id is ignored.
    void save(const CampaignDraft& draft) const;
    void remove(const QString& campaignId) const;

private:
    QString key() const;
    QVariantMap readAll() const;
    void writeAll(const QVariantMap& drafts) const;

    QString m_tenantId;
};

} // namespace zerya::data
