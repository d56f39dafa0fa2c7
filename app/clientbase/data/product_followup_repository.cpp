/*
 * Lists a product's buyers, records the marks left on them and counts those marks for a report.
 * Buyer lists and changes go through server calls: exigerDroit refuses first, then `call` sends
 * the request and turns a failure into a FollowupException. Marks are read straight from the
 * collection, live for one product or once for the whole workspace. Both reads stop at
 * kMaxSuivisLus documents, and the report says when it reached that cap.
 */
#include "clientbase/data/product_followup_repository.h"

#include "base/values.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

const QString kPfListeIndisponible = QStringLiteral("Liste indisponible. Vérifiez votre réseau.");
const QString kPfEnregistrementImpossible = QStringLiteral("Enregistrement impossible. Réessayez.");
const QString kPfRattachementImpossible = QStringLiteral("Rattachement impossible. Réessayez.");

// A document for which fromMap gives none is left out without losing the others. The keys are
// document identifiers, the same form that AcheteurProduit::cleSuivi builds, so a buyer's mark can
// be looked up directly.
QMap<QString, models::SuiviProduit> pfSuivisOfSnapshot(const cloud::QuerySnapshot& snapshot)
{
    QMap<QString, models::SuiviProduit> out;
    for (const cloud::DocumentSnapshot& doc : snapshot.docs) {
        if (auto suivi = models::SuiviProduit::fromMap(doc.data))
            out.insert(doc.id, std::move(*suivi));
    }
    return out;
}

// A cloud timestamp, a date-time or ISO 8601 text; anything else is none.
std::optional<QDateTime> pfMomentRapport(const QVariant& value)
{
    // Text that does not parse ends here as none; it is not handed on to cloudTimestamp.
    if (value.typeId() == QMetaType::QString) {
        const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
    }
    return models::reading::cloudTimestamp(value);
}

} // namespace

ProductFollowupRepository::ProductFollowupRepository(QString tenantId, std::optional<models::AppUser> user,
                                                     std::shared_ptr<cloud::DocumentStore> documents,
                                                     CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_user(std::move(user))
    , m_documents(std::move(documents))
    , m_client(std::move(client))
{
}

QString ProductFollowupRepository::refusDroit()
{
    return QStringLiteral("Réservé aux utilisateurs qui ont le droit du suivi produit.");
}

cloud::CollectionReference ProductFollowupRepository::col() const
{
    // The process's connection is looked up only when a read needs it.
    const std::shared_ptr<cloud::DocumentStore> documents = m_documents ? m_documents : cloud::cloudServices().documents;
    return documents->collection(QStringLiteral("tenants/%1/productFollowups").arg(m_tenantId));
}

// No account is refused just like an account without the right. The callers are coroutines, so the
// exception comes out when their task is awaited.
void ProductFollowupRepository::exigerDroit() const
{
    if (!m_user || !m_user->mayProductFollowup())
        throw FollowupException(refusDroit());
}

// A CallableException keeps its own message, while any other failure takes `failure`, which each
// caller words for its own operation. Both paths meet at the single throw below the handlers.
QCoro::Task<QVariantMap> ProductFollowupRepository::call(QString function, QVariantMap args, QString failure) const
{
    QString message;
    try {
        co_return co_await m_client.call(std::move(function), std::move(args));
    } catch (const CallableException& e) {
        message = e.message();
    } catch (...) {
        message = std::move(failure);
    }
    throw FollowupException(message);
}

QCoro::Task<QList<models::AcheteurProduit>> ProductFollowupRepository::acheteurs(QString productId, int days,
                                                                                bool sinceMode,
                                                                                QString city) const
{
    exigerDroit();
    QVariantMap args;
    args.insert(QStringLiteral("productId"), productId);
    args.insert(QStringLiteral("days"), days);
    args.insert(QStringLiteral("sinceMode"), sinceMode);
    args.insert(QStringLiteral("includeUnlinked"), true);
    args.insert(QStringLiteral("firstOnly"), true);
    // With no city the key is left out rather than sent empty.
    if (!city.isEmpty())
        args.insert(QStringLiteral("city"), city);
    const QVariantMap reply = co_await call(QStringLiteral("productBuyers"), std::move(args), kPfListeIndisponible);
    const QVariant buyers = reply.value(QStringLiteral("buyers"));
    QList<models::AcheteurProduit> out;
    // A reply with no list under `buyers` counts as no buyers, not as a failure.
    if (buyers.typeId() != QMetaType::QVariantList)
        co_return out;
    // Entries that are no map are passed over, but a map whose `qte` is text makes fromMap throw,
    // and the buyers already read go with it. With 3 entries and a bad second one, the caller gets
    // the exception, not a list of 1.
    try {
        for (const QVariant& b : buyers.toList()) {
            if (models::reading::isMap(b))
                out << models::AcheteurProduit::fromMap(values::asMap(b));
        }
    } catch (...) {
        throw FollowupException(kPfListeIndisponible);
    }
    co_return out;
}

Stream<QMap<QString, models::SuiviProduit>> ProductFollowupRepository::suivis(const QString& productId) const
{
    // The filter comes before the limit, so the cap counts this product's marks alone. No order is
    // asked for, so nothing here decides which marks are kept beyond the cap.
    const cloud::Query query =
        col().where(QStringLiteral("productId"), cloud::FilterOp::Equal, productId).limit(kMaxSuivisLus);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(&pfSuivisOfSnapshot);
}

// Every field is sent, empty ones included: an empty `etat`, `note` and `type` are how a mark is
// withdrawn, so skipping empty values would change the request.
QCoro::Task<void> ProductFollowupRepository::noter(NoteSuivi note) const
{
    exigerDroit();
    // The server takes the workspace from the token.
    QVariantMap args;
    args.insert(QStringLiteral("conversationId"), note.conversationId);
    args.insert(QStringLiteral("productId"), note.productId);
    args.insert(QStringLiteral("productName"), note.productName);
    args.insert(QStringLiteral("etat"), note.etat);
    args.insert(QStringLiteral("type"), note.type);
    args.insert(QStringLiteral("note"), note.note);
    args.insert(QStringLiteral("jalon"), note.jalon);
    args.insert(QStringLiteral("jourAchat"), note.jourAchat);
    args.insert(QStringLiteral("clientName"), note.clientName);
    co_await call(QStringLiteral("markProductFollowup"), std::move(args), kPfEnregistrementImpossible);
}

// The sale is named by `operationId`; the other fields go along as they are, empty or not.
QCoro::Task<QString> ProductFollowupRepository::completerVente(VenteACompleter vente) const
{
    exigerDroit();
    QVariantMap args;
    args.insert(QStringLiteral("operationId"), vente.operationId);
    args.insert(QStringLiteral("entreprise"), vente.entreprise);
    args.insert(QStringLiteral("telWhatsapp"), vente.telWhatsapp);
    args.insert(QStringLiteral("telAppel"), vente.telAppel);
    args.insert(QStringLiteral("email"), vente.email);
    args.insert(QStringLiteral("adresse"), vente.adresse);
    args.insert(QStringLiteral("idmClient"), vente.idmClient);
    args.insert(QStringLiteral("jourAchat"), vente.jourAchat);
    const QVariantMap reply =
        co_await call(QStringLiteral("completeImportedSale"), std::move(args), kPfRattachementImpossible);
    co_return values::text(reply, QStringLiteral("conversationId"));
}

// Counts locally over one capped read. The two counts are independent: `aRevoir` ignores the
// period and the author, and `notesSurPeriode` ignores whether the mark is still open.
QCoro::Task<ChiffresSuivi> ProductFollowupRepository::chiffresRapport(QDateTime start, QDateTime end,
                                                                      QString uid) const
{
    ChiffresSuivi chiffres;
    cloud::QuerySnapshot snapshot;
    // The query is built inside the try too, because col() may have to look up the process's
    // connection.
    try {
        const cloud::Query query = col().limit(kMaxSuivisLus);
        snapshot = co_await services::safeGet(query);
    } catch (...) {
        // Both counts are still 0 here, so a caller must test `echec` to tell a failed read from a
        // quiet period.
        chiffres.echec = true;
        co_return chiffres;
    }
    // A full read cannot tell whether more documents exist, so exactly 1000 already counts as
    // capped; 999 does not.
    chiffres.plafonne = snapshot.size() >= kMaxSuivisLus;
    for (const cloud::DocumentSnapshot& doc : std::as_const(snapshot.docs)) {
        if (doc.data.isEmpty())
            continue;
        const QVariant etat = doc.data.value(QStringLiteral("etat"));
        // A missing or null state goes on and reads as empty text. A state of another kind drops
        // the document from both counts.
        if (!models::reading::isNull(etat) && etat.typeId() != QMetaType::QString)
            continue;
        const std::optional<models::EtatSuivi> connu = models::EtatSuivi::depuisCle(etat.toString());
        // A known state decides alone; the stored `ouvert` flag matters only when the key is not
        // recognised.
        const bool ouvert = connu ? connu->ouvert() : models::reading::isTrue(doc.data.value(QStringLiteral("ouvert")));
        // Must stay ahead of the date and author tests, or open marks from outside the period
        // would be lost.
        if (ouvert)
            ++chiffres.aRevoir;
        const std::optional<QDateTime> at = pfMomentRapport(doc.data.value(QStringLiteral("at")));
        // A mark without a readable time is in no period. The range is half open: from 1 March
        // 00:00 to 2 March 00:00, a mark at exactly 2 March 00:00 belongs to the next day, so
        // adjoining periods never count it twice.
        if (!at || *at < start || *at >= end)
            continue;
        if (!uid.isEmpty() && values::text(doc.data, QStringLiteral("byUid")) != uid)
            continue;
        ++chiffres.notesSurPeriode;
    }
    co_return chiffres;
}

} // namespace zerya::data
