// The profit screen's figures worked out where the records are: the field
// operations and the cash book's expenses kept by their moment as they are
// written, each reduced to the amounts it adds, and each calendar day's sums
// kept once worked out, until a record of that day changes. A period's days
// are then read rather than its records. The sums run in the order the
// screen read the records in (the operations by creation, the expenses by
// moment, ties by identifier), so that they come out the same to the last
// bit.

#include "base/ordered_map.h"
#include "base/values.h"
#include "common/models/cash_entry.h"
#include "common/models/field_operation.h"
#include "platform/cloud/cloud_value.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/by_moment.h"
#include "server/kept_book.h"

#include <QHash>
#include <QTimeZone>

#include <limits>
#include <map>

namespace zerya::server {

namespace {

const QString kProfitOperationsName = QStringLiteral("profitOperations");
const QString kProfitDepensesName = QStringLiteral("profitDepenses");

using ProfitSommes = QList<std::pair<QString, double>>; // by currency, in the order they add

// What one operation adds to its day.
struct ProfitOperation {
    QString city;
    ProfitSommes ventes;
    ProfitSommes remises;
    ProfitSommes cout;
};

// The calendar day of a moment in the device's time zone, its bounds kept:
// the records come in order, so a day is worked out once.
class ProfitCalendrier {
public:
    explicit ProfitCalendrier(std::optional<QTimeZone> fuseau) : m_fuseau(std::move(fuseau)) {}

    QDate jourDe(qint64 ms)
    {
        // Mostly the next day: its bounds are kept.
        if (ms >= m_fin && m_fin > m_debut) {
            const qint64 finSuivant = debutDe(m_jour.addDays(2));
            if (ms < finSuivant) {
                m_jour = m_jour.addDays(1);
                m_debut = m_fin;
                m_fin = finSuivant;
                return m_jour;
            }
        }
        if (ms < m_debut || ms >= m_fin) {
            m_jour = m_fuseau ? QDateTime::fromMSecsSinceEpoch(ms, *m_fuseau).date()
                              : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime().date();
            m_debut = debutDe(m_jour);
            m_fin = debutDe(m_jour.addDays(1));
            // A day whose start the zone skips: worked out for each moment.
            if (ms < m_debut || ms >= m_fin)
                m_fin = m_debut;
        }
        return m_jour;
    }

    // Worked out once per day: a time-zone conversion costs more than the day's sums.
    qint64 debutDe(const QDate& jour)
    {
        auto it = m_debuts.constFind(jour);
        if (it == m_debuts.cend())
            it = m_debuts.insert(
                jour, (m_fuseau ? jour.startOfDay(*m_fuseau) : jour.startOfDay()).toMSecsSinceEpoch());
        return *it;
    }

private:
    std::optional<QTimeZone> m_fuseau;
    QHash<QDate, qint64> m_debuts;
    QDate m_jour;
    qint64 m_debut = std::numeric_limits<qint64>::max();
    qint64 m_fin = std::numeric_limits<qint64>::min();
};

// Records by (moment in ms, identifier): the order of the screen's reads.
// With them, per time zone asked and calendar day, the sums of that day's
// records between two moments and for one branch, kept until a record of
// the day is written.
template<class Record, class Sommes>
struct ProfitParMoment {
    ByMoment<Record> parMoment;

    struct Zone {
        ProfitCalendrier calendrier;
        std::map<QDate, QHash<QString, Sommes>> jours; // by day, then by bounds and branch
    };
    mutable QHash<QString, std::shared_ptr<Zone>> zones; // by the zone's name, "" the server's

    void retirer(const QString& id)
    {
        if (const auto was = parMoment.take(id))
            oublier(was->first);
    }
    void poser(const QString& id, qint64 at, Record record)
    {
        oublier(at);
        parMoment.put(id, at, std::move(record));
    }
    void oublier(qint64 at) const
    {
        for (const std::shared_ptr<Zone>& z : std::as_const(zones))
            z->jours.erase(z->calendrier.jourDe(at));
    }
    Zone& zone(const QString& nom, const std::optional<QTimeZone>& fuseau) const
    {
        std::shared_ptr<Zone>& z = zones[nom];
        if (!z)
            z = std::make_shared<Zone>(Zone{ProfitCalendrier(fuseau), {}});
        return *z;
    }

    // Each day of [de, a] holding a record, in order, with its sums for
    // `branche`, worked out by somme(sums, record) over the day's records
    // the first time.
    template<class Somme, class Rendre>
    void parJour(Zone& z, qint64 de, qint64 a, const QString& branche, Somme somme, Rendre rendre) const
    {
        auto it = parMoment.from(de);
        while (it != parMoment.items.cend() && it->first.first <= a) {
            const QDate jour = z.calendrier.jourDe(it->first.first);
            const qint64 debut = z.calendrier.debutDe(jour);
            const qint64 fin = z.calendrier.debutDe(jour.addDays(1)); // excluded
            const qint64 bas = std::max(de, debut);
            const qint64 haut = std::min(a, fin - 1);
            const QString cle = QString::number(bas - debut) + u':' + QString::number(haut - debut) + u':' + branche;
            QHash<QString, Sommes>& duJour = z.jours[jour];
            auto kept = duJour.constFind(cle);
            if (kept == duJour.cend()) {
                // Bounds of every kind asked of one day: kept a few at a time.
                if (duJour.size() >= 16)
                    duJour.clear();
                Sommes s;
                for (; it != parMoment.items.cend() && it->first.first <= haut; ++it)
                    somme(s, it->second);
                kept = duJour.insert(cle, std::move(s));
            }
            rendre(jour, *kept);
            if (haut >= a)
                break;
            it = parMoment.from(fin);
        }
    }
};

// One day's sums of the operations, per currency in the order they added.
struct ProfitVentes {
    OrderedMap<QString, double> ventes, cout, remises;
    bool tenu = false; // an operation of the day counted, even one without amounts
};

struct ProfitOperationsState : ProfitParMoment<ProfitOperation, ProfitVentes> {
    // What the operation adds, at its moment; none when it adds nothing.
    using Prepared = std::optional<std::pair<qint64, ProfitOperation>>;

    void place(const QString& path, Prepared prepared)
    {
        const QString id = cloud::lastSegment(path);
        retirer(id);
        if (prepared)
            poser(id, prepared->first, std::move(prepared->second));
    }

    static Prepared prepare(const QString& path, const std::optional<QVariantMap>& now)
    {
        if (!now)
            return std::nullopt;
        const std::optional<qint64> at = storedMoment(*now, QStringLiteral("createdAt"));
        if (!at)
            return std::nullopt;
        const models::FieldOperation op = models::FieldOperation::fromMap(cloud::lastSegment(path), *now);
        if (op.kind == models::OperationKind::demo)
            return std::nullopt;
        ProfitOperation r;
        r.city = op.city;
        if (!op.totalsDetail.isEmpty()) {
            for (const QString& d : op.totalsDetail.keys()) {
                const models::TotauxDevise t = op.totalsDetail.value(d);
                r.ventes.append({d, t.ht});
                if (t.remise > 0)
                    r.remises.append({d, t.remise});
            }
        } else {
            for (const models::OperationLine& l : op.lines)
                r.ventes.append({l.devise, l.pv * double(l.qte)});
        }
        for (const models::OperationLine& l : op.lines)
            r.cout.append({l.devise, l.pa * double(l.qte)});
        return std::make_pair(*at, std::move(r));
    }
};

struct ProfitDepense {
    std::optional<QString> city; // as stored, when a text
    QString devise;
    double montant = 0;
    QString categorie; // trimmed
};

// One day's sums of the expenses under the natures they were split by.
struct ProfitCharges {
    OrderedMap<QString, double> charges, investissements;
    bool tenu = false;
};

struct ProfitDepensesState : ProfitParMoment<ProfitDepense, ProfitCharges> {
    // The natures the kept sums were split by.
    mutable QHash<QString, QString> natures;

    void move(const QString& path, const std::optional<QVariantMap>& now)
    {
        const QString id = cloud::lastSegment(path);
        retirer(id);
        if (!now)
            return;
        const QVariant kind = now->value(QStringLiteral("kind"));
        if (kind.typeId() != QMetaType::QString || kind.toString() != models::toText(models::CashKind::depense))
            return;
        const std::optional<qint64> at = storedMoment(*now, QStringLiteral("at"));
        if (!at)
            return;
        const models::CashEntry e = models::CashEntry::fromMap(id, *now);
        if (!(e.amountOut > 0))
            return;
        ProfitDepense r;
        const QVariant city = now->value(QStringLiteral("city"));
        if (city.typeId() == QMetaType::QString)
            r.city = city.toString();
        r.devise = e.deviseOut.isEmpty() ? QStringLiteral("USD") : e.deviseOut;
        r.montant = e.amountOut;
        r.categorie = e.category.trimmed();
        poser(id, *at, std::move(r));
    }
};

using ProfitOperationsBook = KeptBook<ProfitOperationsState>;
using ProfitDepensesBook = KeptBook<ProfitDepensesState>;

struct ProfitJour {
    OrderedMap<QString, double> ventes, cout, charges, investissements, remises;
};

// ["USD", 12.5, "CDF", 3000]: the currencies in the order they were summed.
QVariantList profitListe(const OrderedMap<QString, double>& montants)
{
    QVariantList out;
    out.reserve(2 * montants.size());
    for (const QString& d : montants.keys())
        out << d << montants.value(d);
    return out;
}

template<class State>
const State& profitLivre(CallContext& ctx, const QString& name, const QString& unavailable)
{
    const auto book = KeptBook<State>::find(ctx.env(), name);
    if (!book)
        throw HttpsError::unavailable(unavailable);
    return book->of(ctx.tenant(), ctx.tx().store());
}

// The expense categories' natures by name, as the screen read them: by
// identifier, the last of a name wins.
QHash<QString, QString> profitNatures(CallContext& ctx)
{
    QHash<QString, QString> out;
    for (const cloud::local::StoredDoc& doc : ctx.tx().list(ctx.tenantPath(QStringLiteral("/expenseCategories")))) {
        const QString name = values::text(doc.data, QStringLiteral("name")).trimmed();
        if (!name.isEmpty())
            out.insert(name, models::natureDepense(values::text(doc.data, QStringLiteral("nature"))));
    }
    return out;
}

// Per calendar day of [debut, fin] (epoch ms, both included) and currency:
// the sales before tax, the cost of the goods, the charges, the investments
// and the discounts, the newest day first, each day
// [date, ventes, cout, charges, investissements, remises]. Operations of every branch, or
// of exactly `succursale`; demos left out.
QVariant profitParJour(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const std::optional<QDateTime> de = args::moment(data, QStringLiteral("debut"));
    const std::optional<QDateTime> a = args::moment(data, QStringLiteral("fin"));
    if (!de || !a)
        throw HttpsError::invalidArgument(QStringLiteral("La période est obligatoire."));
    // As typed: the screen's reads compare the stored name with it untrimmed.
    const QVariant branche = data.value(QStringLiteral("succursale"));
    const QString succursale = branche.typeId() == QMetaType::QString ? branche.toString() : QString();
    const QString fuseauNom = args::optionalText(data, QStringLiteral("fuseau"));
    std::optional<QTimeZone> fuseau;
    if (!fuseauNom.isEmpty() && fuseauNom.toUtf8() != QTimeZone::systemTimeZoneId()) {
        fuseau.emplace(fuseauNom.toUtf8());
        if (!fuseau->isValid())
            throw HttpsError::invalidArgument(QStringLiteral("Le fuseau horaire est inconnu."));
    }
    const qint64 deMs = de->toMSecsSinceEpoch();
    const qint64 aMs = a->toMSecsSinceEpoch();

    const ProfitOperationsState& operations = profitLivre<ProfitOperationsState>(
        ctx, kProfitOperationsName, QStringLiteral("Les opérations ne sont pas encore lues."));
    const ProfitDepensesState& depenses = profitLivre<ProfitDepensesState>(
        ctx, kProfitDepensesName, QStringLiteral("Les dépenses ne sont pas encore lues."));
    const QHash<QString, QString> natures = profitNatures(ctx);

    std::map<QDate, ProfitJour> parJour;
    const QString zone = fuseau ? fuseauNom : QString();
    operations.parJour(
        operations.zone(zone, fuseau), deMs, aMs, succursale,
        [&succursale](ProfitVentes& s, const ProfitOperation& op) {
            if (!succursale.isEmpty() && op.city != succursale)
                return;
            s.tenu = true;
            for (const auto& [d, v] : op.ventes)
                s.ventes[d] += v;
            for (const auto& [d, v] : op.remises)
                s.remises[d] += v;
            for (const auto& [d, v] : op.cout)
                s.cout[d] += v;
        },
        [&parJour](const QDate& jour, const ProfitVentes& s) {
            if (!s.tenu)
                return;
            ProfitJour& j = parJour[jour];
            j.ventes = s.ventes;
            j.cout = s.cout;
            j.remises = s.remises;
        });
    if (depenses.natures != natures) {
        for (const auto& z : std::as_const(depenses.zones))
            z->jours.clear();
        depenses.natures = natures;
    }
    const QString investissement = QStringLiteral("investissement");
    const bool filtre = !succursale.trimmed().isEmpty();
    depenses.parJour(
        depenses.zone(zone, fuseau), deMs, aMs, filtre ? succursale : QString(),
        [&](ProfitCharges& s, const ProfitDepense& e) {
            if (filtre && e.city != succursale)
                return;
            s.tenu = true;
            if (natures.value(e.categorie) == investissement)
                s.investissements[e.devise] += e.montant;
            else
                s.charges[e.devise] += e.montant;
        },
        [&parJour](const QDate& jour, const ProfitCharges& s) {
            if (!s.tenu)
                return;
            ProfitJour& j = parJour[jour];
            j.charges = s.charges;
            j.investissements = s.investissements;
        });

    QVariantList jours;
    jours.reserve(qsizetype(parJour.size()));
    for (auto it = parJour.crbegin(); it != parJour.crend(); ++it) {
        const ProfitJour& j = it->second;
        // A year is hundreds of days: lists, lighter to write and to read than maps.
        jours << QVariant(QVariantList{it->first.toString(Qt::ISODate), profitListe(j.ventes), profitListe(j.cout),
                                       profitListe(j.charges), profitListe(j.investissements),
                                       profitListe(j.remises)});
    }
    return QVariantMap{{QStringLiteral("jours"), jours}};
}

} // namespace

void startProfitBook(ServerEnvironment& env, std::vector<Subscription>& out)
{
    ProfitOperationsBook::start(env, kProfitOperationsName, QStringLiteral("operations"), out);
    ProfitDepensesBook::start(env, kProfitDepensesName, QStringLiteral("cashEntries"), out);
}

void addProfitFunctions(FunctionTable& table)
{
    // Cost prices and every branch's money: as the screen, administrators only.
    table.add(QStringLiteral("profitParJour"), profitParJour, Access::admin());
}

} // namespace zerya::server
