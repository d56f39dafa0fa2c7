/*
 * Decides which operations and queued entries the collections screen lists, counts and totals. The
 * tests are layered: dansLePerimetre() applies the scope and the branch, dansLaBase() adds the
 * search, and garde() applies the chosen kind. fileRetenue() rebuilds a queued sale as an
 * operation to put it through the same tests, and totaux() adds the entries it is given to the
 * money received. No state is kept here: the filters, and the current time where it matters, come
 * from the caller.
 */
#include "operations/ui/collections/operations_filters.h"
#include "common/models/date_texte.h"
#include "widgets/basics/shared_texts.h"

#include "operations/models/tva_report.h"
#include "widgets/basics/formatters.h"
#include "widgets/controls/zerya_search_field.h"

#include <QSet>

#include <algorithm>

namespace zerya::operations {

namespace {

const QString kOpsFiltTout = QStringLiteral("tout");

bool opsFiltMemeVille(const QString& a, const QString& b)
{
    return data::CityScope::key(a) == data::CityScope::key(b);
}

// Both texteRecherche() and dansLaBase() take their fields from here, so a field added is searched
// by both.
QStringList opsFiltChamps(const models::FieldOperation& op)
{
    QStringList fields{op.contactName,   op.client.entreprise, op.phone,    op.client.telAppel,
                       op.invoiceNumber, op.iu,                op.userName, op.city,
                       op.paymentModeLabel};
    for (const models::OperationLine& line : op.lines)
        fields << line.name;
    return fields;
}

// A queued sale as the list would show it once the server has it.
std::optional<models::FieldOperation> opsFiltVenteEnFile(const models::ArgentEnFile& row, const QString& userUid,
                                                         const QString& userName)
{
    // A copy: the removals below leave the queue's own entry as it was.
    QVariantMap payload = row.payload;
    payload.remove(QStringLiteral("dueDate")); // milliseconds on the wire, not a stored date
    payload.remove(QStringLiteral("note"));
    try {
        models::FieldOperation op = models::FieldOperation::fromMap(QString(), payload);
        // The time comes from the queue entry and the user from the caller, whatever the payload
        // said.
        op.createdAt = row.at;
        op.userUid = userUid;
        op.userName = userName;
        op.city.clear();
        if (op.phone.isEmpty())
            op.phone = op.conversationId;
        return op;
    } catch (...) {
        // A payload that cannot be read costs only its own entry, which fileRetenue() then skips.
        return std::nullopt;
    }
}

} // namespace

// Names are told apart by case, after trimming: " Paris ", "Paris", "paris" and "" give "Paris"
// and "paris".
QStringList nomsSuccursales(const QStringList& names)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& name : names) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty() || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        out << trimmed;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// For a walled user, a name is kept when its key is among their own branches. An own branch that
// no name matches is added as its bare key, so it can still be chosen: with keys k1 and k2 and a
// list that names only the first, the result holds that name and k2.
QStringList villesProposees(const QStringList& allNames, const data::CityScope& scope, bool seesAll)
{
    if (seesAll || !scope.isWalled())
        return allNames;
    QStringList out;
    QSet<QString> found;
    for (const QString& name : allNames) {
        const QString key = data::CityScope::key(name);
        if (scope.ownCities().contains(key)) {
            out << name;
            found.insert(key);
        }
    }
    // A branch of the scope the list of branches does not name (yet).
    for (const QString& key : scope.ownCities())
        if (!found.contains(key))
            out << key;
    std::sort(out.begin(), out.end());
    return out;
}

// A given id decides alone, so a line with the same name but another id does not match. The name,
// trimmed and without regard to case, is compared only when the id is empty. With both empty no
// line matches, instead of every line.
bool ligneEst(const models::OperationLine& line, const QString& id, const QString& name)
{
    const QString wantedId = id.trimmed();
    if (!wantedId.isEmpty())
        return wantedId == line.productId.trimmed();
    const QString wantedName = name.trimmed().toLower();
    return !wantedName.isEmpty() && wantedName == line.name.trimmed().toLower();
}

namespace {

bool opsFiltContient(const models::FieldOperation& op, const QString& id, const QString& name)
{
    return std::any_of(op.lines.begin(), op.lines.end(),
                       [&](const models::OperationLine& line) { return ligneEst(line, id, name); });
}

} // namespace

bool estProduitChoisi(const models::FieldOperation& op, const OperationsFiltres& f)
{
    // With no product chosen this is false for every operation, so garde() keeps none under
    // "produit".
    return f.produit && opsFiltContient(op, f.produit->id, f.produit->name);
}

bool estPromo(const models::FieldOperation& op, const OperationsFiltres& f)
{
    return f.campagne.isSet() && opsFiltContient(op, f.campagne.productId, f.campagne.productName);
}

// A sale or a demo fee qualifies at once, an invoice only when it is settled or some money has
// come in: with 0 paid out of 100 it waits, with 20 paid it qualifies. An entered cash time or a
// CRM sync rules out every kind.
bool aValider(const models::FieldOperation& op)
{
    if (op.cashEnteredAt || op.crmSynced)
        return false;
    if (op.kind != models::OperationKind::invoice)
        return true;
    return op.isSettled() || op.paid > 0;
}

// Under "promo" with no campaign set the answer is none, as for the kinds that aim at no product;
// totaux() then counts all lines.
std::optional<ProduitFiltre> produitVise(const OperationsFiltres& f)
{
    if (f.kind == QLatin1String("promo") && f.campagne.isSet())
        return ProduitFiltre{f.campagne.productId, f.campagne.productName};
    if (f.kind == QLatin1String("produit"))
        return f.produit;
    return std::nullopt;
}

bool dansLePerimetre(const models::FieldOperation& op, const OperationsFiltres& f)
{
    if (!f.scope.allows(op.city, op.userUid))
        return false;
    if (!f.succursale.isEmpty()) {
        // The plain text is compared first, then the keys, so two spellings with the same key are
        // the same branch.
        if (op.city.trimmed() != f.succursale && !opsFiltMemeVille(op.city, f.succursale))
            return false;
    } else if (!f.seesAll && f.scope.isWalled()) {
        // Comes on top of allows(): an operation that passed it but lies outside the user's own
        // branches is still left out while no branch is chosen.
        if (!f.scope.ownCities().contains(data::CityScope::key(op.city)))
            return false;
    }
    return true;
}

QString texteRecherche(const models::FieldOperation& op)
{
    QString out;
    // A flag, and not a test for empty text, because the first field may itself be empty. The line
    // break keeps fields apart: "ab" and "cd" do not together answer a search for "bc".
    bool first = true;
    for (const QString& field : opsFiltChamps(op)) {
        if (!first)
            out += QLatin1Char('\n');
        first = false;
        out += ui::ZeryaSearchField::normalise(field);
    }
    return out;
}

bool dansLaBase(const models::FieldOperation& op, const OperationsFiltres& f)
{
    if (!dansLePerimetre(op, f))
        return false;
    const QString query = f.recherche.trimmed();
    // A search made of spaces alone counts as none.
    return query.isEmpty() || ui::ZeryaSearchField::correspond(query, opsFiltChamps(op));
}

bool garde(const models::FieldOperation& op, const OperationsFiltres& f, const QDateTime& now)
{
    const QString& k = f.kind;
    if (k == QLatin1String("demo"))
        return op.kind == models::OperationKind::demo;
    if (k == QLatin1String("sale"))
        return op.kind == models::OperationKind::sale;
    if (k == QLatin1String("promo"))
        return estPromo(op, f);
    if (k == QLatin1String("produit"))
        return estProduitChoisi(op, f);
    if (k == QLatin1String("impaye"))
        return op.kind == models::OperationKind::invoice && !op.isSettled();
    if (k == QLatin1String("expire"))
        return op.expiredAt(now);
    if (k == QLatin1String("crm"))
        return aValider(op);
    // Any other kind, "tout" included, filters nothing out.
    return true;
}

// Adds the operation without checking dansLaBase(), so the caller decides what gets counted. The
// tests repeat those of garde() and must stay in step with them, or a counter would disagree with
// its list. Counters overlap: an unsettled invoice for the campaign's product, partly paid and not
// yet sent, raises base, promo, impaye and crm.
void compter(ComptesFiltres& comptes, const models::FieldOperation& op, const OperationsFiltres& f,
             const QDateTime& now)
{
    ++comptes.base;
    if (estPromo(op, f))
        ++comptes.promo;
    if (estProduitChoisi(op, f))
        ++comptes.produit;
    if (op.kind == models::OperationKind::invoice && !op.isSettled())
        ++comptes.impaye;
    if (op.expiredAt(now))
        ++comptes.expire;
    if (aValider(op))
        ++comptes.crm;
}

bool borne(const OperationsFiltres& f)
{
    return !f.seesAll && f.scope.isWalled();
}

QString libellePerimetre(const OperationsFiltres& f)
{
    if (!f.succursale.isEmpty())
        return f.succursale;
    if (!borne(f))
        return ui::texts::toutesLesSuccursales();
    return f.proposees.join(QStringLiteral(", "));
}

QString libelleFiltre(const OperationsFiltres& f)
{
    const QString& k = f.kind;
    if (k == QLatin1String("demo"))
        return QStringLiteral("Frais de démo");
    if (k == QLatin1String("sale"))
        return QStringLiteral("Ventes");
    if (k == QLatin1String("promo"))
        return f.campagne.productName.isEmpty() ? QStringLiteral("Produit phare") : f.campagne.productName;
    if (k == QLatin1String("produit"))
        return f.produit && !f.produit->name.isEmpty() ? f.produit->name : QStringLiteral("Produit");
    if (k == QLatin1String("impaye"))
        return QStringLiteral("Factures impayées");
    if (k == QLatin1String("expire"))
        return QStringLiteral("Échues");
    if (k == QLatin1String("crm"))
        return QStringLiteral("À envoyer à Dosra");
    return QStringLiteral("Tous les encaissements");
}

bool filtresActifs(const OperationsFiltres& f)
{
    // A search of spaces alone is not an active filter, in line with dansLaBase().
    return f.kind != kOpsFiltTout || !f.succursale.isEmpty() || !f.recherche.trimmed().isEmpty();
}

QString court(const QString& name)
{
    const QString trimmed = name.trimmed();
    // 22 characters stay whole; 23 become the first 21 and the ellipsis, so the result is never
    // longer than 22.
    if (trimmed.size() <= 22)
        return trimmed;
    return trimmed.left(21) + QStringLiteral("…");
}

QList<models::ArgentEnFile> fileRetenue(const QList<models::ArgentEnFile>& queued, const QDateTime& from,
                                        const QDateTime& to, const OperationsFiltres& f,
                                        const QList<models::FieldOperation>& shown, const QString& userUid,
                                        const QString& userName, const QDateTime& now)
{
    QSet<QString> shownIds;
    for (const models::FieldOperation& op : shown)
        shownIds.insert(op.id);
    // The set is captured by reference, which holds because the other overload calls the function
    // only before it returns.
    return fileRetenue(queued, from, to, f, [&shownIds](const QString& id) { return shownIds.contains(id); },
                       userUid, userName, now);
}

QList<models::ArgentEnFile> fileRetenue(const QList<models::ArgentEnFile>& queued, const QDateTime& from,
                                        const QDateTime& to, const OperationsFiltres& f,
                                        const std::function<bool(const QString& id)>& estAffichee,
                                        const QString& userUid, const QString& userName, const QDateTime& now)
{
    QList<models::ArgentEnFile> out;
    for (const models::ArgentEnFile& row : queued) {
        if (row.kind == QLatin1String("register_stock_moves") || row.isFailed() || !(row.amount > 0))
            continue;
        // Both bounds are included, and the time tested is the entry's own, for payments as for
        // sales.
        if (row.at < from || row.at > to)
            continue;
        // A queued payment follows its operation: it is kept when that operation is shown, and no
        // other filter is applied to it.
        if (row.kind == QLatin1String("register_payment")) {
            if (estAffichee(row.payload.value(QStringLiteral("operationId")).toString()))
                out << row;
            continue;
        }
        // A rebuilt sale has its city cleared, so it cannot be matched to a branch: choosing one
        // leaves queued sales out.
        if (row.kind != QLatin1String("register_operation") || !f.succursale.isEmpty())
            continue;
        const std::optional<models::FieldOperation> op = opsFiltVenteEnFile(row, userUid, userName);
        if (!op)
            continue;
        OperationsFiltres own = f;
        // Recorded by this user: their own record, whatever the branch.
        own.scope = data::CityScope();
        own.seesAll = true;
        // Only the base test needs the widened filters; garde() reads neither the scope nor
        // seesAll, so it takes `f` as it is.
        if (dansLaBase(*op, own) && garde(*op, f, now))
            out << row;
    }
    return out;
}

QString TotauxOperations::compte() const
{
    const QString ops = QString::number(operations) + QStringLiteral(" opération(s)");
    // Tests whether units are counted at all, not whether there are some: an aimed product with no
    // sale still reads "0 vendu(s) · …", while no aimed product leaves that part out.
    if (!unitesVendues)
        return ops;
    return QString::number(*unitesVendues) + QStringLiteral(" vendu(s) · ") + ops;
}

// Aiming at a product narrows the sales and the units to its lines, but money received and money
// left stay those of the whole operations. If montantHtLigne() gives 60 for A and 40 for B in an
// operation with 100 paid, aiming at A gives 60 in sales and 100 received. Sums are kept by
// currency and not converted.
TotauxOperations totaux(const QList<models::FieldOperation>& shown, const OperationsFiltres& f,
                        const QList<models::ArgentEnFile>& retenues)
{
    TotauxOperations t;
    const std::optional<ProduitFiltre> vise = produitVise(f);
    if (vise)
        t.unitesVendues = 0;
    t.operations = static_cast<int>(shown.size());
    for (const models::FieldOperation& op : shown) {
        for (const models::OperationLine& line : op.lines) {
            if (vise && !ligneEst(line, vise->id, vise->name))
                continue;
            t.ventes[line.devise] += montantHtLigne(op, line);
            if (vise)
                *t.unitesVendues += line.qte;
        }
        const models::MontantsParDevise paid = op.paidByCurrency();
        for (const QString& devise : paid.keys())
            t.encaisse[devise] += paid.value(devise);
        if (op.kind == models::OperationKind::invoice && !op.settledAt) {
            const models::MontantsParDevise left = op.remainingByCurrency();
            for (const QString& devise : left.keys())
                t.reste[devise] += left.value(devise);
        }
    }
    // Queued entries add to the money received only; the operation count, the sales and the
    // remainder come from `shown` alone.
    for (const models::ArgentEnFile& row : retenues)
        t.encaisse[row.devise] += row.amount;
    return t;
}

QString jourTexte(const QDateTime& at)
{
    return models::dateTexte(at.toLocalTime());
}

QString heureTexte(const QDateTime& at)
{
    return models::heureHTexte(at.toLocalTime());
}

QString jourFichier(const QDate& day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}

// The time given is dropped: 14:30 local on 3 March becomes 00:00 that day, and finPeriode() gives
// 23:59:59 for the same input.
QDateTime debutPeriode(const QDateTime& start)
{
    return QDateTime(start.toLocalTime().date(), QTime(0, 0));
}

QDateTime finPeriode(const QDateTime& end)
{
    return QDateTime(end.toLocalTime().date(), QTime(23, 59, 59));
}

} // namespace zerya::operations
