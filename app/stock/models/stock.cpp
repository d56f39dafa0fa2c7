/*
 * Converts between the maps exchanged with the cloud and the stock records used by the
 * application. Documents and replies come in through the fromMap functions, which share the small
 * readers below so that a missing field gives the same result everywhere: a fallback text, 0 or no
 * date. Settings and move lines also go the other way, through toMap, under keys that must stay in
 * step with what is read or expected at the other end. A few methods derive display or search text
 * from a record already read.
 */
#include "stock/models/stock.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

using namespace reading;

QString stockText(const QVariantMap& data, const char* key, const QString& fallback = {})
{
    return text(data, QString::fromLatin1(key)).value_or(fallback);
}

// A missing number reads as 0, so a record cannot tell an absent quantity from a stored zero.
double stockNumber(const QVariantMap& data, const char* key)
{
    return number(data, QString::fromLatin1(key)).value_or(0);
}

std::optional<QDateTime> stockDate(const QVariantMap& data, const char* key)
{
    return cloudTimestamp(data.value(QString::fromLatin1(key)));
}

// A stored list; missing gives none, anything but a list cannot be read.
QVariantList stockList(const QVariantMap& data, const QString& key)
{
    const QVariant v = data.value(key);
    // This test must come before the type check, otherwise a missing list would throw instead of
    // reading as empty.
    if (isNull(v))
        return {};
    // Qt keeps a list of strings under a type of its own, so both types are accepted. The explicit
    // check matters because toList() on an unsuitable value silently returns an empty list.
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        throw FormatError(key, QStringLiteral("une liste"));
    return v.toList();
}

// The audit's texts: whatever the server sent, in its text form.
QString stockLooseText(const QVariantMap& data, const char* key)
{
    const QVariant v = data.value(QString::fromLatin1(key));
    return isNull(v) ? QString() : v.toString();
}

} // namespace

StockLevel StockLevel::fromMap(const QVariantMap& data)
{
    StockLevel l;
    l.productId = stockText(data, "productId");
    l.productName = stockText(data, "productName");
    // A level stored without a currency is taken to be in USD.
    l.devise = stockText(data, "devise", QStringLiteral("USD"));
    l.qteInit = stockNumber(data, "qteInit");
    l.entrees = stockNumber(data, "entrees");
    l.sorties = stockNumber(data, "sorties");
    // The quantity is read as stored and not worked out from the opening quantity, entries and
    // exits, so a disagreement between them is carried into the record unchanged.
    l.qte = stockNumber(data, "qte");
    return l;
}

StockMove StockMove::fromMap(const QString& id, const QVariantMap& data)
{
    StockMove m;
    m.id = id;
    m.type = stockText(data, "type");
    m.cityName = stockText(data, "cityName");
    m.productId = stockText(data, "productId");
    m.productName = stockText(data, "productName");
    m.qte = stockNumber(data, "qte");
    m.newQte = stockNumber(data, "newQte");
    m.motif = stockText(data, "motif");
    m.invoiceNumber = stockText(data, "invoiceNumber");
    m.agentName = stockText(data, "agentName");
    m.byName = stockText(data, "byName");
    m.approvedByName = stockText(data, "approvedByName");
    m.operationId = stockText(data, "operationId");
    m.crmSynced = isTrue(data.value(QStringLiteral("crmSynced")));
    m.crmError = stockText(data, "crmError");
    m.at = stockDate(data, "at");
    m.allocatedAt = stockDate(data, "allocatedAt");
    m.receivedAt = stockDate(data, "receivedAt");
    return m;
}

QString StockMove::typeLabel() const
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("entree"), QStringLiteral("Entrée")},
        {QStringLiteral("sortie"), QStringLiteral("Sortie")},
        {QStringLiteral("inventaire"), QStringLiteral("Inventaire")},
        {QStringLiteral("vente"), QStringLiteral("Vente")},
        {QStringLiteral("annulation"), QStringLiteral("Annulation de vente")},
        {QStringLiteral("affectation"), QStringLiteral("Affectation")},
        {QStringLiteral("retour_affectation"), QStringLiteral("Retour d'affectation")},
    };
    // The second argument is the default: a type absent from the table is shown as its stored
    // text, and an empty type gives an empty label.
    return labels.value(type, type);
}

AgentStock AgentStock::fromMap(const QVariantMap& data)
{
    AgentStock a;
    a.uid = stockText(data, "uid");
    a.userName = stockText(data, "userName");
    a.cityName = stockText(data, "cityName");
    a.productId = stockText(data, "productId");
    a.productName = stockText(data, "productName");
    a.qte = stockNumber(data, "qte");
    a.entrees = stockNumber(data, "entrees");
    a.sorties = stockNumber(data, "sorties");
    return a;
}

StockHandover StockHandover::fromMap(const QString& id, const QVariantMap& data)
{
    StockHandover h;
    h.id = id;
    // A hand-over without a status counts as still waiting.
    h.status = stockText(data, "status", QStringLiteral("pending"));
    h.cityName = stockText(data, "cityName");
    h.productName = stockText(data, "productName");
    h.qte = stockNumber(data, "qte");
    h.agentName = stockText(data, "agentName");
    h.motif = stockText(data, "motif");
    h.byName = stockText(data, "byName");
    h.at = stockDate(data, "at");
    return h;
}

QString StockHandover::searchIndex() const
{
    // The text is lower-cased here, so whoever searches it must lower-case the query too. The
    // spaces keep the end of one field from running into the start of the next.
    return QStringList{productName, agentName, byName, cityName, motif}.join(u' ').toLower();
}

PendingStockLine PendingStockLine::fromMap(const QVariantMap& data)
{
    // The values fill the structure by position, so their order must follow the order in which its
    // fields are declared.
    return {stockText(data, "name"), stockNumber(data, "qte")};
}

PendingStockEntry PendingStockEntry::fromMap(const QString& id, const QVariantMap& data)
{
    PendingStockEntry e;
    e.id = id;
    e.status = stockText(data, "status", QStringLiteral("pending"));
    e.cityName = stockText(data, "cityName");
    e.motif = stockText(data, "motif");
    e.invoiceNumber = stockText(data, "invoiceNumber");
    // A value that is not a list makes the whole entry unreadable, while an element that is not a
    // map is skipped. The record can therefore hold fewer lines than the document.
    for (const QVariant& line : stockList(data, QStringLiteral("lines"))) {
        if (isMap(line))
            e.lines << PendingStockLine::fromMap(values::asMap(line));
    }
    e.byName = stockText(data, "byName");
    e.reviewedByName = stockText(data, "reviewedByName");
    e.reviewReason = stockText(data, "reviewReason");
    e.at = stockDate(data, "at");
    return e;
}

StockSettings StockSettings::fromMap(const QVariantMap& data)
{
    StockSettings s;
    s.enabled = isTrue(data.value(QStringLiteral("enabled")));
    s.blockSaleWithoutStock = isTrue(data.value(QStringLiteral("blockSaleWithoutStock")));
    for (const QVariant& id : stockList(data, QStringLiteral("agentEntryProductIds")))
        s.agentEntryProductIds << id.toString();
    s.entryNeedsApproval = isTrue(data.value(QStringLiteral("entryNeedsApproval")));
    return s;
}

bool StockSettings::allowsEntryOf(const QString& productId) const
{
    // The comparison is exact and case-sensitive, and an empty list allows no product.
    return agentEntryProductIds.contains(productId);
}

// All four keys are written each time, false flags and an empty list included. When the map is
// merged into the document, a flag turned off therefore replaces the stored true instead of
// leaving it in place.
QVariantMap StockSettings::toMap() const
{
    return {
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("blockSaleWithoutStock"), blockSaleWithoutStock},
        {QStringLiteral("agentEntryProductIds"), values::asVariantList(agentEntryProductIds)},
        {QStringLiteral("entryNeedsApproval"), entryNeedsApproval},
    };
}

StockSaleParty StockSaleParty::fromMap(const QVariantMap& data)
{
    // A sale without a client map gets an empty one, so the lookups below come back empty and fall
    // through to the sale's own fields.
    const QVariantMap client = map(data, QStringLiteral("client")).value_or(QVariantMap());
    StockSaleParty p;
    p.name = stockText(client, "entreprise");
    if (p.name.isEmpty())
        p.name = stockText(data, "contactName");
    // The order of these steps sets the preference: the client's "telWhatsapp", then the sale's
    // "phone", then the client's "telAppel". With only the last two filled, the sale's "phone" is
    // kept.
    p.phone = stockText(client, "telWhatsapp");
    if (p.phone.isEmpty())
        p.phone = stockText(data, "phone");
    if (p.phone.isEmpty())
        p.phone = stockText(client, "telAppel");
    p.userName = stockText(data, "userName");
    return p;
}

QString StockSaleParty::resume() const
{
    QStringList parts;
    // Empty parts are left out before joining, so a name without a phone shows no stray separator,
    // and a sale with neither gives an empty string.
    for (const QString& part : {name, phone}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" · "));
}

StockAuditEcart StockAuditEcart::fromMap(const QVariantMap& data)
{
    StockAuditEcart e;
    e.cityName = stockLooseText(data, "cityName");
    e.productId = stockLooseText(data, "productId");
    e.productName = stockLooseText(data, "productName");
    e.raison = stockLooseText(data, "raison");
    e.compteur = stockNumber(data, "compteur");
    e.journal = stockNumber(data, "journal");
    // The gap is the figure the server sent; it is not recomputed from the two quantities above.
    e.ecart = stockNumber(data, "ecart");
    return e;
}

StockAuditResult StockAuditResult::fromMap(const QVariantMap& reply)
{
    StockAuditResult r;
    r.controles = int(truncatedNumber(reply, QStringLiteral("controles")).value_or(0));
    r.sansJournal = int(truncatedNumber(reply, QStringLiteral("sansJournal")).value_or(0));
    const QVariant ecarts = reply.value(QStringLiteral("ecarts"));
    // Unlike stockList, a reply whose "ecarts" is missing or not a list gives an empty list here
    // and throws nothing; the two totals are still returned.
    if (ecarts.typeId() == QMetaType::QVariantList) {
        for (const QVariant& e : ecarts.toList()) {
            if (isMap(e))
                r.ecarts << StockAuditEcart::fromMap(values::asMap(e));
        }
    }
    return r;
}

QVariantMap StockMoveLine::toMap() const
{
    // Product and quantity are always sent, the two optional values only when set. Leaving a key
    // out differs from sending zero: a "pa" holding 0 still passes the test and goes out as 0.
    QVariantMap m{{QStringLiteral("productId"), productId}, {QStringLiteral("qte"), qte}};
    if (pa)
        m.insert(QStringLiteral("pa"), *pa);
    if (pv)
        m.insert(QStringLiteral("pv"), *pv);
    return m;
}

} // namespace zerya::models
