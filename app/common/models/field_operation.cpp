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

QString opText(const QVariantMap& data, const char* key, const QString& fallback = {})
{
    return reading::text(data, QString::fromLatin1(key)).value_or(fallback);
}

double opNumber(const QVariantMap& data, const char* key)
{
    return reading::number(data, QString::fromLatin1(key)).value_or(0);
}

std::optional<QDateTime> opDate(const QVariantMap& data, const char* key)
{
    return reading::timestamp(data, QString::fromLatin1(key));
}

// The clock is read only when the time is missing.
QDateTime opDateOrNow(const QVariantMap& data, const char* key)
{
    const std::optional<QDateTime> at = opDate(data, key);
    return at ? *at : zerya::now().toLocalTime();
}

std::optional<int> opCode(const QVariantMap& data, const char* key)
{
    const std::optional<qint64> code = reading::truncatedNumber(data, QString::fromLatin1(key));
    return code ? std::optional<int>(static_cast<int>(*code)) : std::nullopt;
}

// The entries of a list that are maps, each read by `read`.
template<class T, class Read>
QList<T> opList(const QVariantMap& data, const char* key, Read read)
{
    QList<T> out;
    for (const QVariant& entry : reading::list(data, QString::fromLatin1(key))) {
        if (reading::isMap(entry))
            out.append(read(values::asMap(entry)));
    }
    return out;
}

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
    OperationLine l;
    l.productId = opText(data, "productId");
    l.name = opText(data, "name");
    l.nature = opText(data, "nature", l.nature);
    l.idProduit = opText(data, "idProduit");
    l.idCategorie = opText(data, "idCategorie");
    l.barcode = opText(data, "barcode");
    l.devise = opText(data, "devise", l.devise);
    l.pa = opNumber(data, "pa");
    l.pv = opNumber(data, "pv");
    l.qte = reading::truncatedNumber(data, QStringLiteral("qte")).value_or(1);
    l.tvaPercent = reading::number(data, QStringLiteral("tvaPercent"));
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
    OperationPayment p;
    p.amount = opNumber(data, "amount");
    p.devise = opText(data, "devise", p.devise);
    p.at = opDateOrNow(data, "at");
    p.byUid = opText(data, "byUid");
    p.byName = opText(data, "byName");
    p.note = opText(data, "note");
    p.mode = opCode(data, "mode");
    p.modeLabel = opText(data, "modeLabel");
    return p;
}

FieldOperation FieldOperation::fromMap(const QString& id, const QVariantMap& data)
{
    FieldOperation o;
    o.id = id;
    // Any other value, capitalised names and non-texts included, is a demo.
    o.kind = fromText(values::text(data, QStringLiteral("kind")), OperationKind::demo);
    o.conversationId = opText(data, "conversationId");
    o.phone = opText(data, "phone");
    o.contactName = opText(data, "contactName");
    o.city = opText(data, "city");
    o.client = ClientDetails::fromMap(reading::map(data, QStringLiteral("client")).value_or(QVariantMap()));
    o.lines = opList<OperationLine>(data, "lines", &OperationLine::fromMap);
    o.devise = opText(data, "devise", o.devise);
    o.paid = opNumber(data, "paid");
    o.due = opNumber(data, "due");
    o.dueDate = opDate(data, "dueDate");
    o.invoiceNumber = opText(data, "invoiceNumber");
    o.iu = opText(data, "iu");
    o.userUid = opText(data, "userUid");
    o.userName = opText(data, "userName");
    o.idSuc = opText(data, "idSuc");
    o.note = reading::text(data, QStringLiteral("note"));
    o.createdAt = opDateOrNow(data, "createdAt");
    o.invoiceUrl = reading::text(data, QStringLiteral("invoiceUrl"));
    o.crmSynced = reading::isTrue(data.value(QStringLiteral("crmSynced")));
    o.crmSyncedAt = opDate(data, "crmSyncedAt");
    o.crmError = reading::text(data, QStringLiteral("crmError"));
    o.payments = opList<OperationPayment>(data, "payments", &OperationPayment::fromMap);
    o.paymentMode = opCode(data, "paymentMode");
    o.paymentModeLabel = opText(data, "paymentModeLabel");
    o.settledAt = opDate(data, "settledAt");
    o.source = opText(data, "source");
    // Older documents have no flag: they were delivered on the spot.
    const QVariant delivered = data.value(QStringLiteral("delivered"));
    o.delivered = !(delivered.typeId() == QMetaType::Bool && !delivered.toBool());
    o.deliveredAt = opDate(data, "deliveredAt");
    o.cashEnteredAt = opDate(data, "cashEnteredAt");
    o.cashEnteredByName = opText(data, "cashEnteredByName");
    o.remiseType = fromText(values::text(data, QStringLiteral("remiseType")), RemiseType::aucune);
    o.remiseValeur = opNumber(data, "remiseValeur");
    const QVariantMap totals = reading::map(data, QStringLiteral("totalsDetail")).value_or(QVariantMap());
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        if (reading::isMap(it.value()))
            o.totalsDetail.insert(it.key(), TotauxDevise::fromMap(values::asMap(it.value())));
    }
    return o;
}

MontantsParDevise FieldOperation::paidByCurrency() const
{
    MontantsParDevise out;
    for (const OperationPayment& p : payments)
        out[p.devise] += p.amount;
    if (payments.isEmpty() && paid > 0)
        out.insert(devise, paid);
    return out;
}

MontantsParDevise FieldOperation::totalsByCurrency() const
{
    MontantsParDevise out;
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
    for (const QString& code : paidSums.keys()) {
        if (!codes.contains(code))
            codes.append(code);
    }
    MontantsParDevise out;
    for (const QString& code : codes) {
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
    return remainingByCurrency().isEmpty();
}

bool FieldOperation::expiredAt(const QDateTime& now) const
{
    if (!dueDate || !(now > *dueDate))
        return false;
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
    return std::any_of(lines.cbegin(), lines.cend(),
                       [](const OperationLine& l) { return l.nature == QStringLiteral("produit"); });
}

} // namespace zerya::models
