#pragma once

// The daily extract of the manual: its settings (`automations/rh`, the
// device writing only the first four fields, the cloud the rest) and what
// one send or dry run answers.

#include <QString>
#include <QVariantMap>

namespace zerya::models {

// Default value: the settings of a workspace that never saved any.
struct ReglagesRh {
    bool extraitActif = false;
    int extraitHeure = 8;                                // 6 to 20 when chosen here
    QString extraitTemplate;                             // approved WhatsApp template; empty: none
    QString extraitTemplateLang = QStringLiteral("fr");
    // Written by the cloud.
    QString dernierTitre;
    QString dernierJour; // as the cloud words it
    int tours = 0;       // complete cycles of the manual
    QString manuelOrigineUrl;
    QString manuelOrigineNom;
    QString manuelSource;

    // Missing or null values give the defaults; the flag holds only for the
    // boolean true, numbers are truncated.
    static ReglagesRh fromMap(const QVariantMap& data);
    // Exactly "extraitActif", "extraitHeure", "extraitTemplate",
    // "extraitTemplateLang": merged, it leaves the cloud's fields alone.
    QVariantMap toMap() const;

    bool operator==(const ReglagesRh&) const = default;
};

// The answer of "rhEnvoyerExtrait".
struct ResultatEnvoi {
    bool ok = false;   // something was (or would be) sent
    QString raison;    // why nothing was sent
    QString titre;
    int envoyes = 0;
    int destinataires = 0;
    QString position;  // the extract's place in the manual, as the cloud words it
    QString apercu;    // the message as it would leave

    static ResultatEnvoi fromMap(const QVariantMap& result);

    bool operator==(const ResultatEnvoi&) const = default;
};

} // namespace zerya::models
