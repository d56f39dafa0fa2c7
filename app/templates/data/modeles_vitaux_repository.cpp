/*
 * Looks up, for a list of lines that each name a settings document and the keys inside it, the
 * template name and language stored there, and writes one line back. Reading takes two passes: the
 * distinct documents are loaded into a map, then each line picks its values from that map. Writing
 * goes to the same path that reading uses.
 */
#include "templates/data/modeles_vitaux_repository.h"

#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <QStringList>

namespace zerya::data {

using models::ModeleVital;

namespace {

const QString kFr = QStringLiteral("fr");

QString documentPath(const QString& tenantId, const QString& document)
{
    return cloudpath::tenant(tenantId) + QLatin1Char('/') + document;
}

// Absent and null both read as nothing.
QString texteOuVide(const QVariantMap& data, const QString& key)
{
    const QVariant v = data.value(key);
    return v.isNull() ? QString() : values::asText(v);
}

} // namespace

ModelesVitauxRepository::ModelesVitauxRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId)),
      m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QCoro::Task<QMap<QString, DeclarationModele>> ModelesVitauxRepository::lire(QList<ModeleVital> lignes) const
{
    // Three lines over two documents give two entries here, hence two reads, in order of first
    // appearance.
    QStringList documents;
    for (const ModeleVital& l : lignes)
        if (!documents.contains(l.document))
            documents << l.document;

    QMap<QString, QVariantMap> contenus;
    for (const QString& document : documents) {
        QVariantMap data;
        try {
            // Members are read again after each suspension, so the repository must outlive the
            // task.
            const cloud::DocumentReference ref = m_documents->doc(documentPath(m_tenantId, document));
            const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(ref);
            if (snap.exists)
                data = snap.data;
        } catch (...) {
            // Unreadable: its lines show as undeclared.
        }
        // Stored even when empty, so the second pass finds an entry for each line's document.
        contenus.insert(document, data);
    }

    QMap<QString, DeclarationModele> out;
    for (const ModeleVital& l : lignes) {
        const QVariantMap& data = contenus[l.document];
        DeclarationModele d;
        d.modele = texteOuVide(data, l.champModele);
        if (!l.champLangue.trimmed().isEmpty()) {
            const QVariant langue = data.value(l.champLangue);
            // Only an absent or null language falls back to "fr" here; a line without a language
            // key keeps the struct's default.
            d.langue = langue.isNull() ? kFr : values::asText(langue);
        }
        out.insert(l.cle, d);
    }
    co_return out;
}

QCoro::Task<void> ModelesVitauxRepository::ecrire(ModeleVital ligne, QString nom, QString langue) const
{
    QVariantMap valeurs{{ligne.champModele, nom.trimmed()}};
    if (!ligne.champLangue.trimmed().isEmpty()) {
        const QString l = langue.trimmed();
        valeurs.insert(ligne.champLangue, l.isEmpty() ? kFr : l);
    }
    const cloud::DocumentReference ref = m_documents->doc(documentPath(m_tenantId, ligne.document));
    // Without the merge, the feature's other settings in this document would be lost.
    co_await ref.set(valeurs, true);
}

} // namespace zerya::data
