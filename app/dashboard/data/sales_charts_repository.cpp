/*
 * Supplies the sales charts with a year's cells, the first year on record and the catalogue.
 * fetchYear asks the server for monthly cells and has cellulesDe unpack them; with no answer it
 * walks the year's operations page by page, turns them into records with scrLireVentes, and lets
 * scrJoindre merge them and reduce them to the same kind of cells. Callers thus get cells on both
 * ways, but operations only from the device's own read. oldestYear and fetchCatalogue go straight
 * to the document store.
 */
#include "dashboard/data/sales_charts_repository.h"

#include "base/background.h"
#include "catalogue/data/catalogue_paths.h"
#include "common/cloud/safe_reads.h"
#include "operations/data/operation_paths.h"
#include "operations/data/operation_repository.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

namespace zerya::data {


namespace {

using ScrPage = std::shared_ptr<QList<models::FieldOperation>>;

// A page of operations as records, demos left out; a document that cannot
// be read fails the page.
ScrPage scrLireVentes(const cloud::QuerySnapshot& snap)
{
    auto out = std::make_shared<QList<models::FieldOperation>>();
    out->reserve(snap.size());
    for (const cloud::DocumentSnapshot& doc : snap.docs) {
        models::FieldOperation op = models::FieldOperation::fromMap(doc.id, doc.data);
        if (op.kind != models::OperationKind::demo)
            out->append(std::move(op));
    }
    return out;
}

// Moves the records out of the pages, which are spent afterwards. The cells are made last, from
// the joined list, because one month's operations can lie on several pages.
std::shared_ptr<VentesAnnee> scrJoindre(const QList<ScrPage>& pages)
{
    auto out = std::make_shared<VentesAnnee>();
    qsizetype total = 0;
    for (const ScrPage& page : pages)
        total += page->size();
    out->operations.reserve(total);
    for (const ScrPage& page : pages)
        for (models::FieldOperation& op : *page)
            out->operations.append(std::move(op));
    out->cellules = models::cellulesDe(out->operations);
    return out;
}

QList<models::CatalogItem> scrLireCatalogue(const QList<cloud::DocumentSnapshot>& docs)
{
    QList<models::CatalogItem> out;
    out.reserve(docs.size());
    for (const cloud::DocumentSnapshot& doc : docs)
        out.append(models::CatalogItem::fromMap(doc.id, doc.data));
    return out;
}

} // namespace

// The store is settled here once for all three reads; the client serves fetchYear alone.
SalesChartsRepository::SalesChartsRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                             CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

models::CellulesVentes SalesChartsRepository::cellulesDe(const QVariantMap& reponse)
{
    // The cells name their texts by place in this table, so a text used by many cells need be sent
    // only once. With textes ["Goma", "USD"], a cell that begins 3, 0, 1 has month 3, branch Goma
    // and currency USD.
    const QVariantList textes = reponse.value(QStringLiteral("textes")).toList();
    QStringList t;
    t.reserve(textes.size());
    for (const QVariant& v : textes)
        t << v.toString();
    // A place outside the table, -1 for instance, gives an empty text and keeps the cell.
    const auto texte = [&t](const QVariant& v) {
        const qsizetype i = v.toLongLong();
        return i >= 0 && i < t.size() ? t.at(i) : QString();
    };
    // Seven numbers a cell: month, branch, currency, product, name, category, cents.
    const QVariantList plat = reponse.value(QStringLiteral("cellules")).toList();
    models::CellulesVentes out;
    out.reserve(plat.size() / 7);
    // Whole cells only: of 15 numbers, the first 14 make two cells and the last is left out.
    for (qsizetype i = 0; i + 6 < plat.size(); i += 7)
        out.append(models::CelluleVentes{plat.at(i).toInt(), texte(plat.at(i + 1)), texte(plat.at(i + 2)),
                                         texte(plat.at(i + 3)), texte(plat.at(i + 4)), texte(plat.at(i + 5)),
                                         plat.at(i + 6).toLongLong()});
    return out;
}

QCoro::Task<VentesAnnee> SalesChartsRepository::fetchYear(int year) const
{
    const QDateTime from(QDate(year, 1, 1), QTime(0, 0, 0));
    const QDateTime to(QDate(year, 12, 31), QTime(23, 59, 59));
    // The months are the device's calendar months.
    const QVariantMap args{{QStringLiteral("debut"), from.toMSecsSinceEpoch()},
                           {QStringLiteral("fin"), to.toMSecsSinceEpoch()},
                           {QStringLiteral("fuseau"), QString::fromUtf8(QTimeZone::systemTimeZoneId())}};
    // A refusal of the server stands; a server out of reach, or one that
    // does not know the function yet, leaves the device to read.
    QCoro::Task<std::optional<QVariantMap>> appel = m_client.callIfKnown(QStringLiteral("ventesGraphiques"), args);
    std::optional<QVariantMap> reponse = co_await std::move(appel);
    if (reponse) {
        auto decode = [reponse = std::move(*reponse)] {
            return std::make_shared<VentesAnnee>(VentesAnnee{cellulesDe(reponse), {}});
        };
        QCoro::Task<std::shared_ptr<VentesAnnee>> decodage = inBackground(std::move(decode));
        // The pointer is const but not what it points to, so the year can be moved out of it
        // without copying its lists on this thread.
        const std::shared_ptr<VentesAnnee> lue = co_await std::move(decodage);
        co_return std::move(*lue);
    }
    // Page after page in the order of creation, as the operations' period
    // read goes. A year is thousands of records: each page is made on the
    // thread pool and held by pointer, and the pages are joined there, so
    // that the UI thread neither copies nor frees them.
    const cloud::Query base =
        OperationRepository::periodPages(m_documents->collection(cloudpath::operations(m_tenantId)), from, to);
    QList<ScrPage> pages;
    std::optional<cloud::DocumentSnapshot> last;
    for (;;) {
        // After the first page, each one starts behind the last document of the page before, so
        // the pages have to be read in turn.
        const cloud::Query page = last ? base.startAfterDocument(*last) : base;
        cloud::QuerySnapshot snap = co_await services::safeGet(page);
        // Counted, and the cursor kept, before `snap` is moved into the job. The count is of
        // documents, not of records: a full page of demos yields no record, yet must not end the
        // loop.
        const qsizetype got = snap.size();
        if (got > 0)
            last = snap.docs.last();
        auto work = [snap = std::move(snap)] { return scrLireVentes(snap); };
        QCoro::Task<ScrPage> reading = inBackground(std::move(work));
        pages << co_await std::move(reading);
        // A page that is not full is the last. A year of exactly two full pages takes a third
        // read, which comes back empty and ends the loop.
        if (got < OperationRepository::kPeriodPage)
            break;
    }
    auto join = [pages = std::move(pages)] { return scrJoindre(pages); };
    QCoro::Task<std::shared_ptr<VentesAnnee>> joining = inBackground(std::move(join));
    const std::shared_ptr<VentesAnnee> lue = co_await std::move(joining);
    co_return std::move(*lue);
}

QCoro::Task<std::optional<int>> SalesChartsRepository::oldestYear() const
{
    const cloud::Query q = m_documents->collection(cloudpath::operations(m_tenantId))
                               .orderBy(QStringLiteral("createdAt"))
                               .limit(1);
    const cloud::QuerySnapshot snap = co_await services::safeGet(q);
    if (snap.isEmpty())
        co_return std::nullopt;
    const QVariant created = snap.docs.first().data.value(QStringLiteral("createdAt"));
    // A missing value, or one of another type such as text, gives no year instead of a converted
    // guess.
    if (created.typeId() != QMetaType::QDateTime)
        co_return std::nullopt;
    // The year is taken after the change to local time: 2023-12-31 23:30 UTC falls in 2024 on a
    // device one hour ahead.
    co_return created.toDateTime().toLocalTime().date().year();
}

QCoro::Task<QList<models::CatalogItem>> SalesChartsRepository::fetchCatalogue() const
{
    const cloud::Query q = m_documents->collection(cloudpath::catalog(m_tenantId));
    cloud::QuerySnapshot snap = co_await services::safeGet(q);
    // Only the documents go into the job; scrLireCatalogue keeps their order and makes one item
    // from each, with no filter.
    auto work = [docs = std::move(snap.docs)] { return scrLireCatalogue(docs); };
    auto reading = inBackground(std::move(work));
    co_return co_await std::move(reading);
}

} // namespace zerya::data
