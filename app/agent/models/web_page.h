#pragma once

// One public web page the AI agent may read when its knowledge does not
// answer (`tenants/{tenantId}/webPages`). The app writes the page; the cloud
// fetches it and writes back what it read (`cachedChars`, `cachedAt`,
// `fetchError`).

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct WebPage {
    // Beyond it the list offered to the agent outgrows its answers.
    static constexpr int kMaxPages = 30;

    QString id; // empty until stored
    QString label;
    QString url;
    QString description;
    bool enabled = true;
    qint64 cachedChars = 0;
    std::optional<QDateTime> cachedAt;
    QString fetchError;

    // Missing or mistyped keys take their defaults: the cloud's fields
    // included, a page always reads.
    static WebPage fromMap(const QString& id, const QVariantMap& data);
    // label, url and description trimmed, and enabled.
    QVariantMap toMap() const;
    WebPage copyWith(bool nowEnabled) const;

    // The French reason the address is refused, none when it is acceptable:
    // only http and https, and never an address inside a network.
    static std::optional<QString> valider(const QString& address);

    bool operator==(const WebPage&) const = default;
};

} // namespace zerya::models
