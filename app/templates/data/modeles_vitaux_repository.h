#pragma once

// Reads and writes the template declarations of the vital messages in the
// settings documents of their features, touching only the listed keys.

#include "templates/models/modeles_vitaux.h"

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// The template a feature's document declares for one line.
struct DeclarationModele {
    QString langue = QStringLiteral("fr");
    QString modele;

    bool operator==(const DeclarationModele&) const = default;
};

class ModelesVitauxRepository {
public:
    // Null documents: the process's cloud connection.
    explicit ModelesVitauxRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // By line key. Each document is read once, one after the other; one that
    // cannot be read counts as empty.
    QCoro::Task<QMap<QString, DeclarationModele>> lire(QList<models::ModeleVital> lignes) const;
    // Merges the line's keys into its document (name trimmed; the language,
    // "fr" when blank, only for a line that stores one).
    QCoro::Task<void> ecrire(models::ModeleVital ligne, QString nom, QString langue) const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
