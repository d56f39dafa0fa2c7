/*
 * Reads operation documents into typed records and works out from them what was paid, what is owed
 * and whether the operation is settled, expired or awaiting delivery. Each fromMap walks its map
 * once through an OpReader bound to a key table, then takes the values by index; nested lines and
 * payments use the same reader with tables of their own. The balance is built in layers:
 * remainingByCurrency subtracts paidByCurrency from totalsByCurrency, isSettled asks whether
 * nothing remains, and expiredAt relies on isSettled for invoices. Amounts stay separate per
 * currency and are not converted.
 */
#include "common/models/field_operation.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/record_reading.h"

#include <algorithm>

namespace zerya::models {

namespace {

constexpr values::EnumName<OperationKind> kOperationKindNames[] = {
    {OperationKind::demo, "demo"},
    {OperationKind::sale, "sale"},
    {OperationKind::invoice, "invoice"},
};

// A key read in FieldOperation::fromMap has to be listed here, since the reader looks values up by
// their place in this table.
constexpr std::u16string_view kOperationKeys[] = {
    u"kind",        u"conversationId", u"phone",        u"contactName",      u"city",          u"client",
    u"lines",       u"devise",         u"paid",         u"due",              u"dueDate",       u"invoiceNumber",
    u"iu",          u"userUid",        u"userName",     u"idSuc",            u"note",          u"createdAt",
    u"invoiceUrl",  u"crmSynced",      u"crmSyncedAt",  u"crmError",         u"payments",      u"paymentMode",
    u"paymentModeLabel", u"settledAt", u"source",       u"delivered",        u"deliveredAt",   u"cashEnteredAt",
    u"cashEnteredByName", u"remiseType", u"remiseValeur", u"totalsDetail",
};
// The "total" that OperationLine::toMap writes is not listed: reading ignores it, and a later
// toMap works it out again from pv and qte.
constexpr std::u16string_view kLineKeys[] = {
    u"productId", u"name", u"nature", u"idProduit", u"idCategorie", u"barcode",
    u"devise",    u"pa",   u"pv",     u"qte",       u"tvaPercent",
};
constexpr std::u16string_view kPaymentKeys[] = {
    u"amount", u"devise", u"at", u"byUid", u"byName", u"note", u"mode", u"modeLabel",
};

// An operation's document and its lines are read by the thousand (the
// server's books, the reports): each is walked once, its values then taken
// by their key's place.
template<const auto& Keys>
class OpReader {
public:
    using Key = reading::KeyOf<Keys>;

    explicit OpReader(const QVariantMap& data) : m_values(data, keySet()) {}

    const QVariant& value(Key k) const { return m_values.value(k.index); }
    const QString& name(Key k) const { return m_values.key(k.index); }
    QString text(Key k, const QString& fallback = {}) const
    {
        return reading::text(value(k), name(k)).value_or(fallback);
    }
    std::optional<QString> optionalText(Key k) const { return reading::text(value(k), name(k)); }
    double number(Key k) const { return reading::number(value(k), name(k)).value_or(0); }
    std::optional<double> optionalNumber(Key k) const { return reading::number(value(k), name(k)); }
    std::optional<qint64> truncated(Key k) const { return reading::truncatedNumber(value(k), name(k)); }
    std::optional<QDateTime> date(Key k) const { return reading::timestamp(value(k), name(k)); }
    // The clock is read only when the time is missing.
    QDateTime dateOrNow(Key k) const
    {
        const std::optional<QDateTime> at = date(k);
        return at ? *at : zerya::now().toLocalTime();
    }
    std::optional<int> code(Key k) const
    {
        const std::optional<qint64> c = truncated(k);
        return c ? std::optional<int>(static_cast<int>(*c)) : std::nullopt;
    }
    std::optional<QVariantMap> map(Key k) const { return reading::map(value(k), name(k)); }
    // The entries of a list that are maps, each read by `read`.
    template<class T, class Read>
    QList<T> list(Key k, Read read) const
    {
        QList<T> out;
        // Skipped entries leave no gap, so positions in the result may differ from those in the
        // stored list: map, text, map gives two elements.
        for (const QVariant& entry : reading::list(value(k), name(k))) {
            if (reading::isMap(entry))
                out.append(read(values::asMap(entry)));
        }
        return out;
    }

private:
    static const reading::KeySet& keySet()
    {
        // Built on first use and then shared by the readers of this key table; each table has its
        // own set because it instantiates its own OpReader class.
        static const reading::KeySet keys(Keys);
        return keys;
    }
    reading::Keyed m_values;
};

} // namespace

OperationKind fromText(QStringView text, OperationKind fallback)
{
    return values::enumFromText(kOperationKindNames, text, fallback);
}

QString toText(OperationKind kind)
{
    return values::enumToText(kOperationKindNames, kind);
}

OperationLine OperationLine::fromMap(const QVariantMap& data)
{
    const OpReader<kLineKeys> r(data);
    OperationLine l;
    l.productId = r.text(u"productId");
    l.name = r.text(u"name");
    l.nature = r.text(u"nature", l.nature);
    l.idProduit = r.text(u"idProduit");
    l.idCategorie = r.text(u"idCategorie");
    l.barcode = r.text(u"barcode");
    l.devise = r.text(u"devise", l.devise);
    l.pa = r.number(u"pa");
    l.pv = r.number(u"pv");
    // A stored 2.9 becomes 2 and a missing quantity 1, while a stored 0 stays 0.
    l.qte = r.truncated(u"qte").value_or(1);
    // Kept optional so that a recorded rate of 0 stays distinct from no rate; toMap then writes
    // the key only for the former.
    l.tvaPercent = r.optionalNumber(u"tvaPercent");
    return l;
}

OperationLine OperationLine::vendue(const CatalogItem& item, double pv, qint64 qte, const InvoiceSettings& settings)
{
    OperationLine line;
    line.productId = item.id;
    line.name = item.name;
    line.nature = item.nature;
    line.idProduit = item.idProduit;
    line.idCategorie = item.idCategorie;
    line.barcode = item.barcode;
    line.devise = item.devise;
    line.pa = item.pa;
    line.pv = pv;
    line.qte = qte;
    // The rate charged, whatever the mode, so that the VAT report finds it.
    line.tvaPercent = tauxTvaFacture(settings, item.tvaPercent);
    return line;
}

QVariantMap OperationLine::toMap() const
{
    // The total is derived at each call, so it cannot drift from its factors: pv 12.5 with qte 3
    // gives 37.5.
    QVariantMap m{
        {QStringLiteral("productId"), productId.trimmed()},
        {QStringLiteral("name"), name.trimmed()},
        {QStringLiteral("nature"), nature.trimmed()},
        {QStringLiteral("idProduit"), idProduit.trimmed()},
        {QStringLiteral("idCategorie"), idCategorie.trimmed()},
        {QStringLiteral("barcode"), barcode.trimmed()},
        {QStringLiteral("devise"), devise.trimmed()},
        {QStringLiteral("pa"), pa},
        {QStringLiteral("pv"), pv},
        {QStringLiteral("qte"), qte},
        {QStringLiteral("total"), pv * double(qte)},
    };
    if (tvaPercent)
        m.insert(QStringLiteral("tvaPercent"), *tvaPercent);
    return m;
}

OperationPayment OperationPayment::fromMap(const QVariantMap& data)
{
    const OpReader<kPaymentKeys> r(data);
    OperationPayment p;
    p.amount = r.number(u"amount");
    p.devise = r.text(u"devise", p.devise);
    // Without a stored time, two readings of the same document can get different times and so
    // compare unequal.
    p.at = r.dateOrNow(u"at");
    p.byUid = r.text(u"byUid");
    p.byName = r.text(u"byName");
    p.note = r.text(u"note");
    p.mode = r.code(u"mode");
    p.modeLabel = r.text(u"modeLabel");
    return p;
}

FieldOperation FieldOperation::fromMap(const QString& id, const QVariantMap& data)
{
    const OpReader<kOperationKeys> r(data);
    FieldOperation o;
    o.id = id;
    // Any other value, capitalised names and non-texts included, is a demo.
    o.kind = fromText(values::asText(r.value(u"kind")), OperationKind::demo);
    o.conversationId = r.text(u"conversationId");
    o.phone = r.text(u"phone");
    o.contactName = r.text(u"contactName");
    o.city = r.text(u"city");
    o.client = ClientDetails::fromMap(r.map(u"client").value_or(QVariantMap()));
    o.lines = r.list<OperationLine>(u"lines", &OperationLine::fromMap);
    o.devise = r.text(u"devise", o.devise);
    o.paid = r.number(u"paid");
    o.due = r.number(u"due");
    o.dueDate = r.date(u"dueDate");
    o.invoiceNumber = r.text(u"invoiceNumber");
    o.iu = r.text(u"iu");
    o.userUid = r.text(u"userUid");
    o.userName = r.text(u"userName");
    o.idSuc = r.text(u"idSuc");
    o.note = r.optionalText(u"note");
    o.createdAt = r.dateOrNow(u"createdAt");
    o.invoiceUrl = r.optionalText(u"invoiceUrl");
    o.crmSynced = reading::isTrue(r.value(u"crmSynced"));
    o.crmSyncedAt = r.date(u"crmSyncedAt");
    o.crmError = r.optionalText(u"crmError");
    o.payments = r.list<OperationPayment>(u"payments", &OperationPayment::fromMap);
    o.paymentMode = r.code(u"paymentMode");
    o.paymentModeLabel = r.text(u"paymentModeLabel");
    o.settledAt = r.date(u"settledAt");
    o.source = r.text(u"source");
    // Older documents have no flag: they were delivered on the spot.
    const QVariant& delivered = r.value(u"delivered");
    // Only a stored boolean false means undelivered; a missing value, a text or the number 0 count
    // as delivered, and none of them throws here.
    o.delivered = !(delivered.typeId() == QMetaType::Bool && !delivered.toBool());
    o.deliveredAt = r.date(u"deliveredAt");
    o.cashEnteredAt = r.date(u"cashEnteredAt");
    o.cashEnteredByName = r.text(u"cashEnteredByName");
    o.remiseType = fromText(values::asText(r.value(u"remiseType")), RemiseType::aucune);
    o.remiseValeur = r.number(u"remiseValeur");
    const QVariantMap totals = r.map(u"totalsDetail").value_or(QVariantMap());
    // QVariantMap iterates in key order, so CDF is inserted before USD however the document listed
    // them.
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        if (reading::isMap(it.value()))
            o.totalsDetail.insert(it.key(), TotauxDevise::fromMap(values::asMap(it.value())));
    }
    return o;
}

MontantsParDevise FieldOperation::paidByCurrency() const
{
    MontantsParDevise out;
    // Payments of 20 USD, 5000 CDF and 30 USD give USD 50 and CDF 5000.
    for (const OperationPayment& p : payments)
        out[p.devise] += p.amount;
    // `paid` is a fallback, not an addition: once one payment is listed it is ignored, or the same
    // money could count twice.
    if (payments.isEmpty() && paid > 0)
        out.insert(devise, paid);
    return out;
}

MontantsParDevise FieldOperation::totalsByCurrency() const
{
    MontantsParDevise out;
    // Stored totals replace the lines altogether: a currency found only in the lines is then left
    // out.
    if (!totalsDetail.isEmpty()) {
        for (const QString& code : totalsDetail.keys())
            out.insert(code, totalsDetail.value(code).ttc);
        return out;
    }
    for (const OperationLine& l : lines)
        out[l.devise] += l.pv * double(l.qte);
    return out;
}

MontantsParDevise FieldOperation::remainingByCurrency() const
{
    const MontantsParDevise totals = totalsByCurrency();
    const MontantsParDevise paidSums = paidByCurrency();
    QList<QString> codes = totals.keys();
    // Currencies that were paid but not billed come after the billed ones. Their balance is 0
    // minus the sum paid, so they show up only if that sum is negative.
    for (const QString& code : paidSums.keys()) {
        if (!codes.contains(code))
            codes.append(code);
    }
    MontantsParDevise out;
    for (const QString& code : codes) {
        // With 100 billed, 60 paid leaves 40; 110 paid gives -10 and 99.995 paid gives 0.005, both
        // dropped by the threshold, which absorbs rounding remainders of sums in double.
        const double remaining = totals.value(code, 0) - paidSums.value(code, 0);
        if (remaining > 0.009)
            out.insert(code, remaining);
    }
    return out;
}

bool FieldOperation::isSettled() const
{
    if (settledAt || kind != OperationKind::invoice)
        return true;
    // An invoice without totals or lines has nothing remaining and so counts as settled.
    return remainingByCurrency().isEmpty();
}

bool FieldOperation::expiredAt(const QDateTime& now) const
{
    // The comparison is strict: at the due moment itself the operation has not expired yet.
    if (!dueDate || !(now > *dueDate))
        return false;
    // With no default branch, a compiler can warn when a new kind is not handled; the return after
    // the switch covers values outside the enumeration.
    switch (kind) {
    case OperationKind::demo:
        return true;
    case OperationKind::invoice:
        return !isSettled();
    case OperationKind::sale:
        return false;
    }
    return false;
}

bool FieldOperation::awaitingDelivery() const
{
    if (delivered)
        return false;
    // The match is exact, and an operation without lines awaits nothing even when flagged
    // undelivered.
    return std::any_of(lines.cbegin(), lines.cend(),
                       [](const OperationLine& l) { return l.nature == QStringLiteral("produit"); });
}

} // namespace zerya::models
