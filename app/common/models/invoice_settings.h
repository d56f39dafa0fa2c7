#pragma once

// The company identity printed on every document and the invoicing options
// the sales screens obey, "tenants/{tenantId}/automations/invoice". Every
// write merges: the receipt template's two keys also have another writer.

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zerya::models {

struct InvoiceSettings {
    QString companyName;
    QString address;
    QString phone;
    QString email;
    QString rccm;
    QString idNational;
    QString mention;
    QString footer;
    QString logoUrl;
    QString devise = QStringLiteral("USD");
    QString crmIdm;
    bool demoFeesEnabled = false;
    QString receiptTemplate;
    QString receiptTemplateLang = QStringLiteral("fr");
    bool tvaEnabled = false;
    QString tvaMode = QStringLiteral("global"); // "global" or "produit"
    double tvaPercent = 0;
    bool tvaIncluse = false;

    // No map (the document does not exist): the empty record. Texts are
    // taken as stored; booleans are true only for the boolean true; a
    // value of another type than its key's reads as the key's default.
    static InvoiceSettings fromMap(const QVariantMap& data);
    // The 18 keys of storedKeys(); texts trimmed except devise and tvaMode.
    QVariantMap toMap() const;
    // The stored keys in the order the record writes them.
    static QStringList storedKeys();

    bool operator==(const InvoiceSettings&) const = default;
};

} // namespace zerya::models
