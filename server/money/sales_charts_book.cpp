// The sales charts' figures worked out where the operations are: every
// operation kept by its moment of creation as it is written, reduced to
// its lines' part in the charts, and each calendar month's cells (the sums
// of the lines that share a branch, currency, product, name and category)
// kept once worked out, until an operation of that month changes. A year
// then reads twelve months of cells rather than a year of documents. The
// cells come in the order of their first line, operations by creation then
// identifier, as the device's whole-year read lists them.

#include "common/models/centimes.h"
#include "common/models/field_operation.h"
#include "platform/cloud/cloud_value.h"
#include "server/by_moment.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/kept_book.h"
#include "server/numbered_texts.h"

#include <QHash>
#include <QTimeZone>

#include <map>
#include <memory>
#include <vector>

namespace zerya::server {

namespace {

const QString kVcBookName = QStringLiteral("ventesGraphiques");

// A year in local time is at most 366 days and a change of offset.
constexpr qint64 kVcMaxSpanMs = qint64(367) * 24 * 3600 * 1000;

// What a cell sums by, as numbered texts.
struct VcCle {
    int city = 0, devise = 0, produit = 0, nom = 0, categorie = 0;
    bool operator==(const VcCle&) const = default;
};

size_t qHash(const VcCle& k, size_t seed = 0)
{
    return qHashMulti(seed, k.city, k.devise, k.produit, k.nom, k.categorie);
}

struct VcLigne {
    VcCle cle;
    qint64 centimes = 0; // pv × qte, as the device rounds it
};

using VcOperation = std::vector<VcLigne>;
using VcCellules = std::vector<std::pair<VcCle, qint64>>; // first met first

// A moment's calendar month in a time zone (none: the server's), as its first day.
QDate vcMoisDe(qint64 ms, const std::optional<QTimeZone>& fuseau)
{
    const QDate d = fuseau ? QDateTime::fromMSecsSinceEpoch(ms, *fuseau).date()
                           : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime().date();
    return QDate(d.year(), d.month(), 1);
}

qint64 vcDebut(const QDate& jour, const std::optional<QTimeZone>& fuseau)
{
    return (fuseau ? jour.startOfDay(*fuseau) : jour.startOfDay()).toMSecsSinceEpoch();
}

struct VentesGraphiquesState {
    ByMoment<VcOperation> parMoment;
    NumberedTexts textes;

    // Per time zone asked, per month, the cells between two moments of it.
    struct Zone {
        std::optional<QTimeZone> fuseau;
        std::map<QDate, QHash<QString, std::shared_ptr<const VcCellules>>> mois;
    };
    mutable QHash<QString, std::shared_ptr<Zone>> zones; // by the zone's name, "" the server's

    void oublier(qint64 at) const
    {
        for (const std::shared_ptr<Zone>& z : std::as_const(zones))
            z->mois.erase(vcMoisDe(at, z->fuseau));
    }

    // The operation read, with its moment; none when it counts in no chart.
    using Prepared = std::optional<std::pair<qint64, models::FieldOperation>>;

    static Prepared prepare(const QString& path, const std::optional<QVariantMap>& now)
    {
        if (!now)
            return std::nullopt;
        // The year's read selects on a stored timestamp.
        const std::optional<qint64> at = storedMoment(*now, QStringLiteral("createdAt"));
        if (!at)
            return std::nullopt;
        models::FieldOperation op = models::FieldOperation::fromMap(cloud::lastSegment(path), *now);
        if (op.kind == models::OperationKind::demo)
            return std::nullopt;
        return std::make_pair(*at, std::move(op));
    }

    void place(const QString& path, Prepared prepared)
    {
        const QString id = cloud::lastSegment(path);
        if (const auto was = parMoment.take(id))
            oublier(was->first);
        if (!prepared)
            return;
        const qint64 at = prepared->first;
        const models::FieldOperation& op = prepared->second;
        VcOperation record;
        record.reserve(size_t(op.lines.size()));
        const int city = textes.of(op.city);
        for (const models::OperationLine& l : op.lines) {
            const QString nom = l.productId.isEmpty() ? l.name.trimmed().toLower() : QString();
            record.push_back(VcLigne{VcCle{city, textes.of(l.devise), textes.of(l.productId), textes.of(nom),
                                           textes.of(l.idCategorie)},
                                     models::Centimes::de(l.pv * double(l.qte)).nombre()});
        }
        oublier(at);
        parMoment.put(id, at, std::move(record));
    }

    Zone& zone(const QString& nom, const std::optional<QTimeZone>& fuseau) const
    {
        std::shared_ptr<Zone>& z = zones[nom];
        if (!z)
            z = std::make_shared<Zone>(Zone{fuseau, {}});
        return *z;
    }

    // The operations of [bas, haut] summed into cells.
    std::shared_ptr<const VcCellules> cellules(qint64 bas, qint64 haut) const
    {
        auto out = std::make_shared<VcCellules>();
        QHash<VcCle, size_t> place;
        for (auto it = parMoment.from(bas); it != parMoment.items.cend() && it->first.first <= haut; ++it)
            for (const VcLigne& l : it->second) {
                auto p = place.constFind(l.cle);
                if (p == place.cend()) {
                    p = place.insert(l.cle, out->size());
                    out->emplace_back(l.cle, 0);
                }
                qint64& c = (*out)[*p].second;
                c = models::Centimes::brut(c + l.centimes).nombre();
            }
        return out;
    }

    // Each month of [de, a] holding an operation, in order, with its cells.
    template<class Rendre>
    void parMois(Zone& z, qint64 de, qint64 a, Rendre rendre) const
    {
        QDate mois = vcMoisDe(de, z.fuseau);
        for (;;) {
            const qint64 debut = vcDebut(mois, z.fuseau);
            const qint64 fin = vcDebut(mois.addMonths(1), z.fuseau); // excluded
            const qint64 bas = std::max(de, debut);
            const qint64 haut = std::min(a, fin - 1);
            const auto first = parMoment.from(bas);
            if (first == parMoment.items.cend() || first->first.first > a)
                return;
            if (first->first.first > haut) {
                // Months without operations skipped at once.
                mois = vcMoisDe(first->first.first, z.fuseau);
                continue;
            }
            const QString cle = QString::number(bas - debut) + u':' + QString::number(haut - debut);
            QHash<QString, std::shared_ptr<const VcCellules>>& duMois = z.mois[mois];
            auto kept = duMois.constFind(cle);
            if (kept == duMois.cend()) {
                // Bounds of every kind asked of one month: kept a few at a time.
                if (duMois.size() >= 8)
                    duMois.clear();
                kept = duMois.insert(cle, cellules(bas, haut));
            }
            rendre(mois.month(), **kept);
            if (haut >= a)
                return;
            mois = mois.addMonths(1);
        }
    }
};

using VentesGraphiquesBook = KeptBook<VentesGraphiquesState>;

// The sales charts' cells of the operations created in [debut, fin] (epoch
// ms, both included, a year at most), months of the time zone `fuseau` (the
// server's when empty): {"textes": [...], "cellules": [month, branch,
// currency, product id, name, category id, cents, ...]}, seven numbers a
// cell, the texts by their place in "textes". Demos left out.
QVariant ventesGraphiques(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const std::optional<QDateTime> de = args::moment(data, QStringLiteral("debut"));
    const std::optional<QDateTime> a = args::moment(data, QStringLiteral("fin"));
    if (!de || !a)
        throw HttpsError::invalidArgument(QStringLiteral("La période est obligatoire."));
    const qint64 deMs = de->toMSecsSinceEpoch();
    const qint64 aMs = a->toMSecsSinceEpoch();
    if (aMs < deMs || aMs - deMs > kVcMaxSpanMs)
        throw HttpsError::invalidArgument(QStringLiteral("La période doit tenir dans une année."));
    const QString fuseauNom = args::optionalText(data, QStringLiteral("fuseau"));
    std::optional<QTimeZone> fuseau;
    if (!fuseauNom.isEmpty() && fuseauNom.toUtf8() != QTimeZone::systemTimeZoneId()) {
        fuseau.emplace(fuseauNom.toUtf8());
        if (!fuseau->isValid())
            throw HttpsError::invalidArgument(QStringLiteral("Le fuseau horaire est inconnu."));
    }

    const auto book = VentesGraphiquesBook::find(ctx.env(), kVcBookName);
    if (!book)
        throw HttpsError::unavailable(QStringLiteral("Les opérations ne sont pas encore lues."));
    const VentesGraphiquesState& state = book->of(ctx.tenant(), ctx.tx().store());

    // Only the texts the answer uses, numbered anew.
    QHash<int, int> places;
    QVariantList textes;
    const auto place = [&](int id) -> qint64 {
        const auto it = places.constFind(id);
        if (it != places.cend())
            return *it;
        textes << state.textes.text(id);
        return *places.insert(id, int(textes.size() - 1));
    };
    QVariantList cellules;
    state.parMois(state.zone(fuseau ? fuseauNom : QString(), fuseau), deMs, aMs,
                  [&](int mois, const VcCellules& cells) {
                      for (const auto& [cle, centimes] : cells)
                          cellules << mois << place(cle.city) << place(cle.devise) << place(cle.produit)
                                   << place(cle.nom) << place(cle.categorie) << centimes;
                  });
    return QVariantMap{{QStringLiteral("textes"), textes}, {QStringLiteral("cellules"), cellules}};
}

} // namespace

void startSalesChartsBook(ServerEnvironment& env, std::vector<Subscription>& out)
{
    VentesGraphiquesBook::start(env, kVcBookName, QStringLiteral("operations"), out);
}

void addSalesChartsFunctions(FunctionTable& table)
{
    // Those whose screens show the charts: administrators and the sales trend's right.
    table.add(QStringLiteral("ventesGraphiques"), ventesGraphiques, Access::right(QStringLiteral("canSalesTrend")));
}

} // namespace zerya::server
