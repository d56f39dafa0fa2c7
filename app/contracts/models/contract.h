#pragma once

// The contracts feature's records: a contract generated for a client, the
// rich-text templates contracts are made from, and the feature's settings.

#include "base/errors.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct Contract {
    static inline const QString kSigned = QStringLiteral("signed");
    static inline const QString kSent = QStringLiteral("sent");
    // The signing token's letters: no I, O, l, 0 or 1, which read alike.
    static inline const QString kTokenAlphabet =
        QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    static constexpr int kTokenLength = 28;

    QString id; // the document's, never stored inside it
    QString number;
    QString templateName;
    QString conversationId;
    QString clientName;
    QString clientPhone;
    QString clientEmail;
    QString city;
    QString status = kSent;
    QString signToken;
    QString pdfUrl;
    QString signedPdfUrl;
    QString byName;
    QString byUid;
    std::optional<QDateTime> signedAt;
    QDateTime createdAt;

    bool isSigned() const { return status == kSigned; }

    // A text key holding another kind of value throws FormatError.
    static Contract fromMap(const QString& id, const QVariantMap& data);
    // The thirteen stored keys; never the id nor the two dates.
    QVariantMap toMap() const;
    // Drawn by the system's secure generator.
    static QString newToken();
};

struct ContractTemplate {
    QString id; // empty for a template not stored yet
    QString name;
    QString deltaJson;
    bool withHeader = true; // only a stored false turns it off

    static ContractTemplate fromMap(const QString& id, const QVariantMap& data);
    QVariantMap toMap() const; // the name trimmed
};

struct ContractSettings {
    QString stampUrl;
    QString signatoryName;
    QString templateName;
    QString templateLang = QStringLiteral("fr");

    static ContractSettings fromMap(const std::optional<QVariantMap>& data);
    QVariantMap toMap() const; // every text trimmed
};

// The feature's failure, its message shown as it is.
class ContractException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

// The signing page's link: the page, "?t=", then the workspace, the contract
// and its token joined by dots. `site` is the maker's web host.
QString contractSignUrl(const QString& site, const QString& tenantId, const Contract& contract);

// Where the signing page is served: the maker's web host when the settings
// name one (a real deployment's site), else the functions host, which on
// this computer is the workspace's own server and knows the contract.
QString contractSignSite(const QString& makerWebsite, const QString& functionsHost);

} // namespace zerya::models
