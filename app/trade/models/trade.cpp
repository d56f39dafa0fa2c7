/*
 * Converts purchase orders, proformas and suppliers between stored maps and plain values, and
 * holds the rules they share: names per document kind, defaults and rounding. Reading is lenient:
 * a missing number, currency or creation date gets a default instead of failing the document.
 * Amounts flow one way: price and quantity give a line's total, the lines give the document's
 * totals, and toMap writes both while fromMap ignores the stored ones. The keys are spelled out
 * separately for reading and writing, so renaming one means changing both sides.
 */
#include "trade/models/trade.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/record_reading.h"
#include "common/models/tax_totals.h"

namespace zerya::models {

namespace {

QString tradeText(const QVariantMap& m, const char* key)
{
    return values::text(m, QString::fromLatin1(key));
}

// A stored number of any kind; anything else gives the fallback.
double tradeNumberOf(const QVariantMap& m, const char* key, double fallback)
{
    const QVariant v = m.value(QString::fromLatin1(key));
    // Nothing is parsed: a quantity stored as the text "12" counts as absent and gives the
    // fallback.
    if (!v.isValid() || v.isNull() || !values::isNumberType(v.typeId()))
        return fallback;
    return v.toDouble();
}

std::optional<QDateTime> tradeDate(const QVariantMap& m, const char* key)
{
    return reading::cloudTimestamp(m.value(QString::fromLatin1(key)));
}

// An absent date is written as an explicit null rather than left out. Saving merges into the
// stored document, so a missing key would keep the old date after the user cleared it.
QVariant tradeOptionalDate(const std::optional<QDateTime>& at)
{
    return at ? QVariant(at->toUTC()) : QVariant::fromValue(nullptr);
}

} // namespace

const TradeDocKind& tradeKind(TradeDocType type)
{
    // Both kinds are built once and live until the program ends, so callers may keep the returned
    // reference.
    static const TradeDocKind po{QStringLiteral("Bon de commande"), QStringLiteral("purchaseOrders"),
                                 QStringLiteral("BC"), QStringLiteral("purchase_orders"), QStringLiteral("po")};
    static const TradeDocKind proforma{QStringLiteral("Facture proforma"), QStringLiteral("proformas"),
                                       QStringLiteral("PF"), QStringLiteral("proformas"), QStringLiteral("proforma")};
    return type == TradeDocType::po ? po : proforma;
}

// The comparison is exact, case included. An unknown or empty kind gives none, which leaves the
// default to the caller.
std::optional<TradeDocType> tradeTypeFromParam(const QString& kind)
{
    if (kind == u"purchase_order" || kind == u"po")
        return TradeDocType::po;
    if (kind == u"proforma")
        return TradeDocType::proforma;
    return std::nullopt;
}

TradeLine TradeLine::fromMap(const QVariantMap& map)
{
    TradeLine line;
    line.productId = tradeText(map, "productId");
    line.name = tradeText(map, "name");
    line.barcode = tradeText(map, "barcode");
    const QVariant devise = map.value(QStringLiteral("devise"));
    // Only a missing or null currency becomes USD; any other stored value is kept as its text.
    line.devise = devise.isValid() && !devise.isNull() ? values::asText(devise) : QStringLiteral("USD");
    line.price = tradeNumberOf(map, "price", 0);
    // A line without a quantity counts as one article, whereas one without a price counts as free.
    line.qte = tradeNumberOf(map, "qte", 1);
    return line;
}

QVariantMap TradeLine::toMap() const
{
    return {{QStringLiteral("productId"), productId}, {QStringLiteral("name"), name},
            {QStringLiteral("barcode"), barcode},     {QStringLiteral("devise"), devise},
            {QStringLiteral("price"), price},         {QStringLiteral("qte"), qte},
            {QStringLiteral("total"), total()}};
}

double TradeLine::total() const
{
    // Rounding here, before any sum, makes the document's totals add up amounts in whole cents:
    // 0.333 × 10 gives 3.33.
    return models::arrondiCentimes(price * qte);
}

TradeDoc TradeDoc::fromMap(const QString& id, const QVariantMap& map, TradeDocType type)
{
    TradeDoc doc;
    doc.id = id;
    doc.type = type;
    doc.number = tradeText(map, "number");
    doc.iu = tradeText(map, "iu");
    doc.partyName = tradeText(map, "partyName");
    doc.partyPhone = tradeText(map, "partyPhone");
    doc.partyEmail = tradeText(map, "partyEmail");
    doc.partyAddress = tradeText(map, "partyAddress");
    doc.supplierId = tradeText(map, "supplierId");
    doc.conversationId = tradeText(map, "conversationId");
    const QVariant lines = map.value(QStringLiteral("lines"));
    if (lines.typeId() == QMetaType::QVariantList || lines.typeId() == QMetaType::QStringList) {
        // Elements that are not maps are skipped, so one malformed line does not lose the others.
        // Saving the document afterwards writes the list without them.
        for (const QVariant& element : lines.toList())
            if (reading::isMap(element))
                doc.lines << TradeLine::fromMap(element.toMap());
    }
    doc.note = tradeText(map, "note");
    doc.validUntil = tradeDate(map, "validUntil");
    doc.byUid = tradeText(map, "byUid");
    doc.byName = tradeText(map, "byName");
    doc.pdfUrl = tradeText(map, "pdfUrl");
    doc.sentChannel = tradeText(map, "sentChannel");
    doc.sentAt = tradeDate(map, "sentAt");
    doc.createdAt = tradeDate(map, "createdAt").value_or(zerya::now().toLocalTime());
    return doc;
}

TradeTotals TradeDoc::totals() const
{
    TradeTotals out;
    for (const TradeLine& line : lines) {
        // A linear search instead of a map keeps the currencies in order of first appearance.
        // Lines of 10.10 USD, 5000 CDF and 0.20 USD give USD 10.30, then CDF 5000. Rounding after
        // each addition stops binary fractions from piling up.
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == line.devise; });
        if (it == out.end())
            out.append({line.devise, line.total()});
        else
            it->second = models::arrondiCentimes(it->second + line.total());
    }
    return out;
}

QVariantMap TradeDoc::toMap() const
{
    QVariantList storedLines;
    for (const TradeLine& line : lines)
        storedLines << line.toMap();
    // This map sorts by currency code, so the order given by totals() is not stored; it comes back
    // when the totals are recomputed from the lines.
    QVariantMap storedTotals;
    for (const auto& [currency, amount] : totals())
        storedTotals.insert(currency, amount);
    return {
        {QStringLiteral("number"), number},
        {QStringLiteral("iu"), iu},
        {QStringLiteral("partyName"), partyName.trimmed()},
        {QStringLiteral("partyPhone"), partyPhone.trimmed()},
        {QStringLiteral("partyEmail"), partyEmail.trimmed()},
        {QStringLiteral("partyAddress"), partyAddress.trimmed()},
        {QStringLiteral("supplierId"), supplierId},
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("lines"), storedLines},
        {QStringLiteral("totals"), storedTotals},
        {QStringLiteral("note"), note.trimmed()},
        {QStringLiteral("validUntil"), tradeOptionalDate(validUntil)},
        {QStringLiteral("byUid"), byUid},
        {QStringLiteral("byName"), byName},
        {QStringLiteral("pdfUrl"), pdfUrl},
        {QStringLiteral("sentChannel"), sentChannel},
    };
}

Supplier Supplier::fromMap(const QString& id, const QVariantMap& map)
{
    // The values are matched to the fields by position. All six are strings, so reordering the
    // struct's fields would still compile and silently mix them up.
    return {id,
            tradeText(map, "name"),
            tradeText(map, "phone"),
            tradeText(map, "email"),
            tradeText(map, "address"),
            tradeText(map, "note")};
}

QVariantMap Supplier::toMap() const
{
    return {{QStringLiteral("name"), name.trimmed()},       {QStringLiteral("phone"), phone.trimmed()},
            {QStringLiteral("email"), email.trimmed()},     {QStringLiteral("address"), address.trimmed()},
            {QStringLiteral("note"), note.trimmed()}};
}

QString tradeNumber(TradeDocType type, const QDateTime& now)
{
    // The time zone plays no part: at 1700000000 seconds a purchase order gets "BC1700000000".
    return tradeKind(type).prefix + QString::number(now.toSecsSinceEpoch());
}

} // namespace zerya::models
