/*
 * Reads, publishes and withdraws the entries of one root collection of shared templates.
 * Publishing and withdrawing pass the name through the same check before it becomes a document id,
 * so a refused name stops the task before the store is touched. Nothing is cached: fetch queries
 * the collection again on each call.
 */
#include "templates/data/modele_partage_repository.h"

#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "templates/data/template_repository.h"

namespace zerya::data {

namespace {

const QString kLibrary = QStringLiteral("modelesPartages");

// Entry identifiers are template names: checked before they make a path.
void checkEntryName(const QString& name)
{
    if (!models::WhatsAppTemplate::isValidName(name))
        throw TemplateException(QStringLiteral(
            "Nom de modèle invalide : seuls les minuscules, les chiffres et le tiret bas sont admis."));
}

} // namespace

ModelePartageRepository::ModelePartageRepository(std::shared_ptr<cloud::DocumentStore> documents)
    : m_documents(std::move(documents))
{
}

cloud::DocumentStore& ModelePartageRepository::documents() const
{
    // Looked up on each call, so a repository built with null uses the store the process holds at
    // that moment.
    return m_documents ? *m_documents : *cloud::cloudServices().documents;
}

QCoro::Task<QList<models::ModelePartage>> ModelePartageRepository::fetch() const
{
    const cloud::Query query = documents().collection(kLibrary).orderBy(QStringLiteral("ordre"));
    const auto snap = co_await services::safeGet(query);
    QList<models::ModelePartage> out;
    out.reserve(snap.docs.size());
    for (const auto& doc : snap.docs)
        out.append(models::ModelePartage::fromMap(doc.id, doc.data));
    co_return out;
}

QCoro::Task<void> ModelePartageRepository::proposer(models::WhatsAppTemplate modele, QString famille, QString titre,
                                                    QString description, int ordre) const
{
    checkEntryName(modele.name());
    models::ModelePartage entry;
    entry.id = modele.name();
    // A title of spaces trims to nothing, so the entry then shows the template's own name.
    entry.titre = titre.trimmed().isEmpty() ? modele.name() : titre.trimmed();
    entry.usage = description.trimmed();
    entry.categorie = modele.category();
    entry.langue = modele.language();
    entry.composants = modele.components();
    entry.famille = famille;
    entry.ordre = ordre;
    QVariantMap fields = entry.toMap();
    fields.insert(QStringLiteral("majAt"), cloud::FieldValue::serverTimestamp());
    const cloud::DocumentReference ref = documents().collection(kLibrary).doc(entry.id);
    // The true asks for a merge: publishing a name again overwrites the fields listed here and
    // keeps whatever else the document holds.
    co_await ref.set(fields, true);
}

QCoro::Task<void> ModelePartageRepository::retirer(QString id) const
{
    // An identifier that breaks the naming rule throws here, before a path is built from it.
    checkEntryName(id);
    const cloud::DocumentReference ref = documents().collection(kLibrary).doc(id);
    co_await ref.remove();
}

} // namespace zerya::data
