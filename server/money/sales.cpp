// Sales, invoices and advances recorded on the workspace: the operation, its
// payments in the branch's cash book and the goods out of the branch's
// stock, all in one transaction and once per key; their validation into the
// cash book; their categories brought back in line with the catalogue.

#include "server/call_context.h"
#include "server/client_record.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/money/money.h"
#include "server/money/sales_books.h"
#include "server/money/stock_ledger.h"

#include "base/clock.h"
#include "base/ids.h"
#include "base/values.h"
#include "common/models/catalog_item.h"
#include "common/models/client_details.h"
#include "common/models/currency.h"
#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"
#include "common/models/payment_mode.h"
#include "common/models/tax_totals.h"
#include "platform/cloud/cloud_value.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace zerya::server {

using cloud::FieldValue;
using namespace zerya::values;

namespace {

const QString kSalesRegister = QStringLiteral("registerOperation");
// One constant serves two readers: addSalesFunctions hands it to the table, which recognises a
// repeated call by it, and salesRegister takes the key of the sale from it with keyOf. Both
// therefore look at the same field, "iu", which also names the cash entries.
const Replay kSalesKey{QStringLiteral("iu"), QStringLiteral("La clé de l'opération"), false, 64};
constexpr int kSalesMaxLines = 500;
constexpr int kSalesMaxPayments = 20;
// Bounds one price, discount or payment as sent, not the totals worked out from them.
constexpr double kSalesMaxAmount = 1e12;
constexpr qint64 kSalesMaxQty = 1000000;

QString salesAmountText(double v, const QString& devise)
{
    return (v == std::trunc(v) ? QString::number(v, 'f', 0) : QString::number(v, 'f', 2)) + u' ' + devise;
}

// Common gate for prices, discounts and payments. The label opens the error message, so callers
// pass a full French subject such as "Le versement". With positive set, zero is refused too, as
// for a payment; without it zero passes, as for an article given away.
double salesAmount(const QVariant& v, const QString& label, bool positive)
{
    if (!isNumberType(v.typeId()))
        throw HttpsError::invalidArgument(QStringLiteral("%1 doit être un nombre.").arg(label));
    const double x = v.toDouble();
    // The finite test has to be there: NaN is neither above the ceiling nor below zero, so it
    // would slip through the comparisons here and below.
    if (!std::isfinite(x) || std::abs(x) > kSalesMaxAmount)
        throw HttpsError::invalidArgument(QStringLiteral("%1 est invalide.").arg(label));
    if (x < 0 || (positive && x <= 0))
        throw HttpsError::invalidArgument(
            positive ? QStringLiteral("%1 doit être supérieur à zéro.").arg(label)
                     : QStringLiteral("%1 ne peut pas être négatif.").arg(label));
    return x;
}

// The currencies of the workspace (the built-in ones until it lists its own),
// its invoices' currency, and those of its catalogue articles.
class SalesCurrencies {
public:
    // Reads the workspace's list once, so that the later checks of lines and payments stay in
    // memory.
    explicit SalesCurrencies(CallContext& ctx, const models::InvoiceSettings& settings)
    {
        // A currency document without a code of its own is known by its identifier: a document
        // "cdf" with an empty code gives "CDF".
        for (const cloud::local::StoredDoc& doc : ctx.tx().list(ctx.tenantPath(QStringLiteral("/currencies"))))
            m_codes.insert(models::Currency::fromMap(doc.data).code.isEmpty()
                               ? doc.id.trimmed().toUpper()
                               : models::Currency::fromMap(doc.data).code);
        // This test must stay ahead of the insert below, which fills the set and would keep the
        // built-in currencies out of a workspace that lists none.
        if (m_codes.isEmpty())
            for (const models::Currency& c : models::Currency::builtIn())
                m_codes.insert(c.code);
        // The invoice currency is accepted even when the workspace's list leaves it out.
        m_codes.insert(settings.devise.trimmed().toUpper());
    }

    // Widens the set for the rest of the call. An article's currency becomes valid for its own
    // line, for the lines after it, and for the operation's currency and payments, which are
    // checked later.
    void allow(const QString& code) { m_codes.insert(code); }

    // Returns the normalised code, and callers must keep that rather than what was sent: " usd "
    // comes back as "USD", the form used to match payments with totals.
    QString check(const QString& raw) const
    {
        const QString code = raw.trimmed().toUpper();
        // Tested before the lookup because an empty invoice currency in the settings would put an
        // empty code in the set.
        if (code.isEmpty())
            throw HttpsError::invalidArgument(QStringLiteral("La devise est obligatoire."));
        if (!m_codes.contains(code))
            throw HttpsError::invalidArgument(
                QStringLiteral("Devise inconnue de l'entreprise : « %1 ».").arg(code.left(12)));
        return code;
    }

private:
    QSet<QString> m_codes;
};

// A missing settings document and an unreadable one both end in the model's defaults, so a damaged
// document does not stop sales. The invoice currency and the rule on VAT-inclusive prices then
// come from those defaults.
models::InvoiceSettings salesInvoiceSettings(CallContext& ctx)
{
    const std::optional<QVariantMap> stored = ctx.tx().get(ctx.tenantPath(QStringLiteral("/automations/invoice")));
    try {
        return models::InvoiceSettings::fromMap(stored.value_or(QVariantMap()));
    } catch (const std::exception&) {
        return models::InvoiceSettings::fromMap(QVariantMap());
    }
}

// The line is what salesRegister totals and stores. The product is the ledger's article, present
// when the line carries a productId and absent for a line typed by hand.
struct SalesLine {
    models::OperationLine line;
    std::optional<StockProduct> product;
};

// A line as sent, checked; an article must be the workspace's own.
SalesLine salesLine(const QVariant& raw, int index, StockLedger& ledger, SalesCurrencies& currencies)
{
    // The index counts from zero, the message from one: the first line reports as "Ligne 1 : ".
    const QString where = QStringLiteral("Ligne %1 : ").arg(index + 1);
    if (raw.typeId() != QMetaType::QVariantMap)
        throw HttpsError::invalidArgument(where + QStringLiteral("ligne illisible."));
    const QVariantMap m = raw.toMap();
    SalesLine out;
    out.line.productId = asText(m.value(QStringLiteral("productId"))).trimmed();
    // A line without a productId is free text and looks nothing up. For an article, allow must run
    // before the check of the line's currency below, or an article priced in a currency the
    // workspace does not list would be refused.
    if (!out.line.productId.isEmpty()) {
        out.product = ledger.product(out.line.productId);
        currencies.allow(out.product->devise);
    }
    // The name sent wins, cut to 300 characters; the article's own name fills in when it is blank.
    // The line is refused when neither gives one.
    out.line.name = asText(m.value(QStringLiteral("name"))).trimmed().left(300);
    if (out.line.name.isEmpty())
        out.line.name = out.product ? out.product->name : QString();
    if (out.line.name.isEmpty())
        throw HttpsError::invalidArgument(where + QStringLiteral("le libellé est obligatoire."));
    const QString nature = asText(m.value(QStringLiteral("nature")), QStringLiteral("produit")).trimmed();
    if (nature != u"produit" && nature != u"service")
        throw HttpsError::invalidArgument(where + QStringLiteral("nature inconnue (« produit » ou « service »)."));
    out.line.nature = nature;
    out.line.idProduit = asText(m.value(QStringLiteral("idProduit"))).trimmed().left(200);
    out.line.idCategorie = asText(m.value(QStringLiteral("idCategorie"))).trimmed().left(200);
    out.line.barcode = asText(m.value(QStringLiteral("barcode"))).trimmed().left(200);
    // USD stands in when the line names no currency, and goes through the same check as a currency
    // that was sent.
    out.line.devise = currencies.check(asText(m.value(QStringLiteral("devise")), QStringLiteral("USD")));
    // The purchase price may be left out and counts as 0. The selling price below may be 0 but
    // must be there, since a missing value is not a number and salesAmount refuses it.
    out.line.pa = m.contains(QStringLiteral("pa")) ? salesAmount(m.value(QStringLiteral("pa")), where + QStringLiteral("le prix d'achat"), false) : 0.0;
    out.line.pv = salesAmount(m.value(QStringLiteral("pv")), where + QStringLiteral("le prix de vente"), false);
    const QVariant q = m.value(QStringLiteral("qte"));
    // Anything but a number becomes -1, so one test refuses wrong types and wrong values alike: 3
    // passes; 0 and 2.5 do not. The bounds must be checked before the conversion to qint64, which
    // is undefined for a double out of its range.
    const double qte = isNumberType(q.typeId()) ? q.toDouble() : -1;
    if (!std::isfinite(qte) || qte < 1 || qte != std::trunc(qte) || qte > double(kSalesMaxQty))
        throw HttpsError::invalidArgument(where + QStringLiteral("la quantité doit être un nombre entier d'au moins 1."));
    out.line.qte = qint64(qte);
    // No rate, or a null one, leaves tvaPercent unset on the stored line. That differs from an
    // explicit 0 in the record, though salesRegister taxes both at 0 %.
    const QVariant rate = m.value(QStringLiteral("tvaPercent"));
    if (rate.isValid() && !rate.isNull()) {
        const double r = isNumberType(rate.typeId()) ? rate.toDouble() : -1;
        if (!std::isfinite(r) || r < 0 || r > 100)
            throw HttpsError::invalidArgument(where + QStringLiteral("le taux de TVA doit être entre 0 et 100 %."));
        out.line.tvaPercent = r;
    }
    return out;
}

// First word of the cash book label: an invoice numbered F12 reads "Facture — F12".
QString salesKindWords(models::OperationKind kind)
{
    switch (kind) {
    case models::OperationKind::demo:
        return QStringLiteral("Avance");
    case models::OperationKind::sale:
        return QStringLiteral("Vente");
    case models::OperationKind::invoice:
        return QStringLiteral("Facture");
    }
    // Reached by a value that matches no case, which is then worded as a sale.
    return QStringLiteral("Vente");
}

// Gives nothing for an empty identifier or a branch that does not exist, which lets salesBranch
// move on to its next candidate. A slash is refused because the identifier is pasted into a
// document path, where "a/b" would point to another level.
std::optional<StockBranch> salesBranchWithId(CallContext& ctx, const QString& cityId)
{
    if (cityId.isEmpty() || cityId.contains(QLatin1Char('/')))
        return std::nullopt;
    if (const std::optional<QVariantMap> city = ctx.tx().get(ctx.tenantPath(QStringLiteral("/cities/") + cityId)))
        return StockBranch{cityId, text(*city, QStringLiteral("name")).trimmed()};
    return std::nullopt;
}

// The branch a new operation belongs to: the seller's own; for a seller
// attached to none, the one the sale chose on the device; else the one of
// the client's conversation.
std::optional<StockBranch> salesBranch(CallContext& ctx, StockLedger& ledger, const QString& conversationId,
                                       const QString& chosenCityId)
{
    // A profile naming a branch that no longer exists counts as attached to none. When the
    // seller's branch does exist, the one chosen on the device is ignored without an error.
    if (auto own = salesBranchWithId(ctx, text(ctx.profile(), QStringLiteral("cityId")).trimmed()))
        return own;
    if (auto chosen = salesBranchWithId(ctx, chosenCityId.trimmed()))
        return chosen;
    if (!conversationId.isEmpty()) {
        // A conversation holds its city by name, not by identifier, hence the lookup through the
        // ledger.
        if (const std::optional<QVariantMap> conversation =
                ctx.tx().get(ctx.tenantPath(QStringLiteral("/conversations/") + conversationId)))
            return ledger.branchNamed(text(*conversation, QStringLiteral("city")));
    }
    // No branch is a valid outcome: salesRegister then records an empty city and no stockCityId.
    return std::nullopt;
}

// "Enregistrer dans mes clients": the client's record is the conversation of
// the number, created when the workspace has none.
void salesCreateRecord(CallContext& ctx, const QString& conversationId, const models::ClientDetails& client,
                       const QString& cityName)
{
    const QString path = ctx.tenantPath(QStringLiteral("/conversations/") + conversationId);
    // An existing record is left as it is; the details sent with the sale do not overwrite it.
    if (ctx.tx().exists(path))
        return;
    // The company name is shown when there is one, otherwise the number that identifies the
    // conversation.
    const QString shown = client.entreprise.trimmed().isEmpty() ? conversationId : client.entreprise.trimmed();
    QVariantMap business = client.toMap();
    // The number typed by the seller is kept; the conversation's identifier fills in only when the
    // field is empty.
    if (asText(business.value(QStringLiteral("telWhatsapp"))).isEmpty())
        business.insert(QStringLiteral("telWhatsapp"), conversationId);
    QVariantMap record = newClientConversation(shown, conversationId, business, QStringLiteral("vente"));
    // This is the field salesBranch reads to find a branch from the client's conversation at a
    // later sale.
    record.insert(QStringLiteral("city"), cityName);
    ctx.tx().set(path, record);
}

// Checks first, writes last. The lines come before the currencies of the operation and its
// payments, because they widen the accepted set; the totals come next, and the payments are held
// against them. Then the client's record, the operation, its cash entries, the stock and the
// receipt are written in that order.
QVariant salesRegister(CallContext& ctx)
{
    ctx.refuseOtherWorkspace(QStringLiteral("Cette opération appartient à une autre entreprise."));
    const QVariantMap& data = ctx.data();
    const QString iu = kSalesKey.keyOf(data);

    // A mobile-money payment is believed only once the gateway vouches for
    // it, and the gateway is not reachable from here.
    if (!args::optionalText(data, QStringLiteral("gatewayTransactionId")).trimmed().isEmpty())
        throw HttpsError::unavailable(
            QStringLiteral("La vérification des paiements mobiles n'est pas disponible sur ce serveur."));

    const QString kindText = args::requiredText(data, QStringLiteral("kind"), QStringLiteral("La nature de l'opération"));
    // The word is tested before fromText, which takes a fallback: an unknown kind would otherwise
    // be recorded as a demo instead of being refused.
    if (kindText != u"demo" && kindText != u"sale" && kindText != u"invoice")
        throw HttpsError::invalidArgument(QStringLiteral("Nature d'opération inconnue : « demo », « sale » ou « invoice » attendu."));
    const models::OperationKind kind = models::fromText(kindText, models::OperationKind::demo);

    const models::InvoiceSettings settings = salesInvoiceSettings(ctx);
    SalesCurrencies currencies(ctx, settings);
    StockLedger ledger(ctx);

    const QVariantList rawLines = args::list(data, QStringLiteral("lines"), kSalesMaxLines, QStringLiteral("Les lignes"));
    QList<SalesLine> lines;
    for (int i = 0; i < rawLines.size(); ++i)
        lines << salesLine(rawLines.at(i), i, ledger, currencies);
    // An advance is the one kind that may come without lines: money received before anything is
    // billed.
    if (lines.isEmpty() && kind != models::OperationKind::demo)
        throw HttpsError::invalidArgument(QStringLiteral("Une vente ou une facture a au moins une ligne."));
    // Must follow the lines, so that an operation can be kept in the currency of one of its
    // articles.
    const QString devise = currencies.check(args::requiredText(data, QStringLiteral("devise"), QStringLiteral("La devise")));

    const QString remiseText = args::optionalText(data, QStringLiteral("remiseType"), QStringLiteral("aucune")).trimmed();
    // An empty text is let through and means no discount, by the fallback given to fromText below.
    if (remiseText != u"aucune" && remiseText != u"pourcentage" && remiseText != u"montant" && !remiseText.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Type de remise inconnu."));
    const models::RemiseType remiseType = models::fromText(remiseText, models::RemiseType::aucune);
    const double remiseValeur =
        data.contains(QStringLiteral("remiseValeur"))
            ? salesAmount(data.value(QStringLiteral("remiseValeur")), QStringLiteral("La remise"), false)
            : 0.0;
    // A percentage has its own ceiling; a fixed amount meets just the general bound of salesAmount
    // at this point.
    if (remiseType == models::RemiseType::pourcentage && remiseValeur > 100)
        throw HttpsError::invalidArgument(QStringLiteral("Une remise ne dépasse pas 100 %."));

    // The totals are ours: the lines' prices, quantities, rates and the
    // discount, under the workspace's VAT rule.
    QList<models::LigneTaxable> taxables;
    // A line counts as price times quantity, so 4 articles at 12.5 give 50, and a line without a
    // rate is taxed at 0 %. Each amount goes in with its currency, so USD and CDF lines end in
    // separate totals.
    for (const SalesLine& l : lines)
        taxables << models::LigneTaxable{l.line.devise, l.line.pv * double(l.line.qte), l.line.tvaPercent.value_or(0)};
    const models::TotauxParDevise totals =
        models::calculerTotaux(taxables, remiseType, settings.tvaIncluse, remiseValeur);
    QVariantMap totalsDetail;
    for (const QString& code : totals.keys())
        totalsDetail.insert(code, totals.value(code).toMap());

    // Payments: each within what is due in its currency.
    QList<QPair<QString, qint64>> payments;
    const QVariantList rawPayments =
        args::list(data, QStringLiteral("payments"), kSalesMaxPayments, QStringLiteral("Les versements"));
    for (int i = 0; i < rawPayments.size(); ++i) {
        // An entry that is not a map has no amount to offer and is refused by salesAmount. A
        // payment without a currency takes the operation's. Amounts are held in cents from here
        // on, so that sums and comparisons are exact.
        const QVariantMap p = asMap(rawPayments.at(i));
        const double amount = salesAmount(p.value(QStringLiteral("amount")), QStringLiteral("Le versement"), true);
        payments.append({currencies.check(asText(p.value(QStringLiteral("devise")), devise)), toCents(amount)});
    }
    // "paid" is the short form, for one payment in the operation's currency. It is still checked,
    // but serves only when the list of payments is empty, and a zero adds no payment.
    const double paidSent = data.contains(QStringLiteral("paid"))
                                ? salesAmount(data.value(QStringLiteral("paid")), QStringLiteral("Le montant payé"), false)
                                : 0.0;
    if (payments.isEmpty() && toCents(paidSent) > 0)
        payments.append({devise, toCents(paidSent)});
    // Payments are added up by currency before they are compared. Two payments of 60 USD on a
    // total of 100 USD would each pass alone; together they make 12000 cents against 10000 and are
    // refused.
    QHash<QString, qint64> paidCents;
    for (const auto& [code, cents] : payments)
        paidCents[code] += cents;
    // An advance without lines has no totals, so this check would refuse whatever was paid on it.
    if (!lines.isEmpty()) {
        for (auto it = paidCents.cbegin(); it != paidCents.cend(); ++it) {
            if (!totals.contains(it.key()))
                throw HttpsError::invalidArgument(
                    QStringLiteral("L'opération n'est pas facturée en %1 : rien ne peut y être payé.").arg(it.key()));
            const qint64 owed = toCents(totals.value(it.key()).ttc);
            if (it.value() > owed)
                throw HttpsError::invalidArgument(
                    QStringLiteral("Le montant payé (%1) dépasse le total (%2).")
                        .arg(salesAmountText(fromCents(it.value()), it.key()),
                             salesAmountText(fromCents(owed), it.key())));
        }
    }
    // Both figures are in the operation's currency; payments in other currencies appear in the
    // payments list. Without lines, due equals paid: an advance of 50 is due 50 and leaves nothing
    // owing. With lines, but none in this currency, due is 0.
    const double paid = fromCents(paidCents.value(devise));
    const double due = totals.contains(devise) ? totals.value(devise).ttc : (lines.isEmpty() ? paid : 0.0);

    const QString conversationId = args::optionalText(data, QStringLiteral("conversationId")).trimmed();
    // The identifier becomes part of a document path, so a slash would change the document it
    // points to.
    if (conversationId.contains(QLatin1Char('/')) || conversationId.size() > 200)
        throw HttpsError::invalidArgument(QStringLiteral("Identifiant de client invalide."));
    models::ClientDetails client;
    try {
        client = models::ClientDetails::fromMap(asMap(data.value(QStringLiteral("client"))));
    } catch (const std::exception&) {
        throw HttpsError::invalidArgument(QStringLiteral("La fiche du client est illisible."));
    }
    QString invoiceNumber = args::optionalText(data, QStringLiteral("invoiceNumber")).trimmed();
    if (invoiceNumber.size() > 40 || invoiceNumber.contains(QLatin1Char('/')))
        throw HttpsError::invalidArgument(QStringLiteral("Numéro de facture invalide."));
    // Without a number from the device, the current time in seconds makes one, such as
    // "F1700000000".
    if (invoiceNumber.isEmpty())
        invoiceNumber = QStringLiteral("F") + QString::number(zerya::now().toSecsSinceEpoch());
    // The code and its label are taken as sent here, and the label is not checked against the
    // code. salesValidate later replaces it with a label it looks up itself.
    const qint64 mode = args::integer(data, QStringLiteral("paymentMode"), 1, 1, 99, QStringLiteral("Le mode de paiement"));
    const QString modeLabel = args::optionalText(data, QStringLiteral("paymentModeLabel"), QStringLiteral("Cash")).trimmed().left(100);
    const QString note = args::optionalText(data, QStringLiteral("note")).trimmed().left(2000);
    const std::optional<QDateTime> dueDate = args::moment(data, QStringLiteral("dueDate"));
    const QString receiptChannel = args::optionalText(data, QStringLiteral("receiptChannel"), QStringLiteral("auto")).trimmed();
    if (!receiptChannel.isEmpty() && receiptChannel != u"auto" && receiptChannel != u"email" && receiptChannel != u"whatsapp")
        throw HttpsError::invalidArgument(QStringLiteral("Canal du reçu inconnu."));
    // A call that says nothing means goods handed over now and an invoice to follow: stock is
    // booked at once and no receipt leaves from here.
    const bool delivered = args::flag(data, QStringLiteral("delivered"), true);
    const bool withInvoice = args::flag(data, QStringLiteral("withInvoice"), true);
    const bool creerFiche = args::flag(data, QStringLiteral("creerFiche"));

    // Settled before the client's record is created, because that record takes the branch's name
    // as its city.
    const std::optional<StockBranch> branch =
        salesBranch(ctx, ledger, conversationId, args::optionalText(data, QStringLiteral("stockCityId")));
    const QString cityName = branch ? branch->name : QString();
    std::optional<QVariantMap> conversation;
    if (!conversationId.isEmpty())
        conversation = ctx.tx().get(ctx.tenantPath(QStringLiteral("/conversations/") + conversationId));
    // The identifier doubles as the client's number in the new record, hence the minimum length.
    // The conversation is read again afterwards so that the operation takes its name and phone
    // from what was just written.
    if (creerFiche && conversationId.size() >= 8 && !conversation) {
        salesCreateRecord(ctx, conversationId, client, cityName);
        conversation = ctx.tx().get(ctx.tenantPath(QStringLiteral("/conversations/") + conversationId));
    }

    // Drawn afresh whenever this body runs, so it cannot serve to recognise a repeated request;
    // the key does that.
    const QString operationId = newUuid();
    const QString path = ctx.tenantPath(QStringLiteral("/operations/") + operationId);
    const QString byName = ctx.callerName();
    // One moment is shared by the operation, its payments, the delivery and the settlement, so
    // these dates agree exactly.
    const QDateTime at = zerya::now().toUTC();
    const QString label = salesKindWords(kind) + QStringLiteral(" — ") + invoiceNumber;

    QVariantList lineMaps;
    for (const SalesLine& l : lines)
        lineMaps << l.line.toMap();
    QVariantList paymentMaps;
    QList<PaymentEntry> entries;
    for (int i = 0; i < payments.size(); ++i) {
        // One entry feeds both the payment kept inside the operation and the document in the cash
        // book, so amount, currency, mode and author are the same on both sides.
        PaymentEntry entry;
        // The cash book and the device's queue know a sale by its key.
        entry.payId = iu;
        entry.operationId = operationId;
        entry.city = cityName;
        entry.label = label;
        entry.cents = payments.at(i).second;
        entry.devise = payments.at(i).first;
        entry.mode = int(mode);
        entry.modeLabel = modeLabel;
        entry.byUid = ctx.caller().uid;
        entry.byName = byName;
        entry.at = at;
        paymentMaps << paymentOf(entry);
        entries << entry;
    }

    // A stored conversation has priority over the details typed with the sale, even for the name.
    const QString contactName =
        conversation ? text(*conversation, QStringLiteral("contactName")) : client.entreprise.trimmed();
    // The conversation's phone comes first, with its identifier as a fallback, then the client's
    // WhatsApp number.
    QString phone = conversation ? text(*conversation, QStringLiteral("phone"), conversationId) : QString();
    if (phone.isEmpty())
        phone = client.telWhatsapp.trimmed();
    // The money fields come from the figures computed above: paid and due in the operation's
    // currency, totalsDetail with the totals of each currency.
    QVariantMap operation{{QStringLiteral("kind"), models::toText(kind)},
                          {QStringLiteral("conversationId"), conversationId},
                          {QStringLiteral("phone"), phone},
                          {QStringLiteral("contactName"), contactName},
                          {QStringLiteral("city"), cityName},
                          {QStringLiteral("client"), client.toMap()},
                          {QStringLiteral("lines"), lineMaps},
                          {QStringLiteral("devise"), devise},
                          {QStringLiteral("paid"), paid},
                          {QStringLiteral("due"), due},
                          {QStringLiteral("dueDate"), dueDate ? QVariant(dueDate->toUTC()) : QVariant()},
                          {QStringLiteral("invoiceNumber"), invoiceNumber},
                          {QStringLiteral("iu"), iu},
                          {QStringLiteral("userUid"), ctx.caller().uid},
                          {QStringLiteral("userName"), byName},
                          {QStringLiteral("idSuc"), text(ctx.profile(), QStringLiteral("idSuc"))},
                          {QStringLiteral("note"), note},
                          {QStringLiteral("createdAt"), at},
                          {QStringLiteral("invoiceUrl"), QString()},
                          {QStringLiteral("crmSynced"), false},
                          {QStringLiteral("payments"), paymentMaps},
                          {QStringLiteral("paymentMode"), mode},
                          {QStringLiteral("paymentModeLabel"), modeLabel},
                          {QStringLiteral("source"), QString()},
                          {QStringLiteral("delivered"), delivered},
                          {QStringLiteral("remiseType"), models::toText(remiseType)},
                          {QStringLiteral("remiseValeur"), remiseValeur},
                          {QStringLiteral("totalsDetail"), totalsDetail},
                          {QStringLiteral("receiptChannel"), receiptChannel},
                          {QStringLiteral("withInvoice"), withInvoice}};
    // The city field holds the branch's name, this one its identifier; it is absent when no branch
    // was found.
    if (branch)
        operation.insert(QStringLiteral("stockCityId"), branch->id);
    if (delivered)
        operation.insert(QStringLiteral("deliveredAt"), at);
    // Sales and advances count as settled whatever was paid. An invoice needs full payment in each
    // of its currencies: with totals of 100 USD and 50000 CDF, a payment of 100 USD alone leaves
    // it open. A currency whose total is 0 needs no payment.
    bool settled = kind != models::OperationKind::invoice;
    if (!settled) {
        settled = true;
        for (const QString& code : totals.keys())
            if (paidCents.value(code) < toCents(totals.value(code).ttc))
                settled = false;
    }
    // Dated here only for an invoice paid in full at registration.
    if (kind == models::OperationKind::invoice && settled)
        operation.insert(QStringLiteral("settledAt"), at);
    // Must come before the receipt, which reads the operation back from this path.
    ctx.tx().set(path, operation);

    // The first entry is named by the key itself, the next ones by the key and their rank: key
    // "abc" with three payments gives "abc", "abc-1" and "abc-2". An operation without payments
    // writes nothing in the cash book.
    for (int i = 0; i < entries.size(); ++i)
        ctx.tx().set(ctx.tenantPath(QStringLiteral("/cashEntries/") + (i == 0 ? iu : iu + u'-' + QString::number(i))),
                     cashEntryOf(entries.at(i)));

    // Goods handed over now leave the branch now; the others at delivery.
    if (delivered)
        bookOperationStock(ctx, operationId, operation);

    // Without an invoice to come, the receipt leaves with the registration.
    QString receiptSent;
    // Only the automatic channel sends from here, by WhatsApp, and only when the client has a
    // number. A call that asked for "email" or "whatsapp" records that choice and sends nothing at
    // this step.
    if (!withInvoice && receiptChannel == u"auto" && !client.telWhatsapp.trimmed().isEmpty()) {
        // A receipt that fails with an HttpsError does not undo the sale: the reason is kept in
        // receiptError and the answer carries an empty channel.
        try {
            receiptSent = sendOperationReceiptTo(ctx, path, *ctx.tx().get(path), QStringLiteral("whatsapp")).channel;
        } catch (const HttpsError& e) {
            ctx.tx().merge(path, {{QStringLiteral("receiptError"), e.message()}});
        }
    }

    // The receiptChannel returned is the one actually used, whereas the field of that name on the
    // operation holds what was asked for.
    const QVariantMap answer{{QStringLiteral("id"), operationId},
                             {QStringLiteral("invoiceNumber"), invoiceNumber},
                             {QStringLiteral("iu"), iu},
                             {QStringLiteral("due"), due},
                             {QStringLiteral("paid"), paid},
                             {QStringLiteral("settled"), settled},
                             {QStringLiteral("receiptChannel"), receiptSent}};
    return answer;
}

// Validation: the money of a recorded operation is declared in the books,
// with how it really arrived and, for an administrator, the drawer it went
// into. The accounting product is not reachable from here: nothing is sent
// there, as for a workspace without an account.
QVariant salesValidate(CallContext& ctx)
{
    ctx.refuseOtherWorkspace(QStringLiteral("Cette opération appartient à une autre entreprise."));
    const QVariantMap& data = ctx.data();
    const QString operationId = args::documentId(data, QStringLiteral("operationId"), QStringLiteral("L'encaissement"));
    // An administrator passes, and so does a holder of either right; both are not needed.
    if (!ctx.caller().isAdmin() && !ctx.holds(QStringLiteral("canViewOperations")) &&
        !ctx.holds(QStringLiteral("canRegisterSale")))
        throw HttpsError::permissionDenied(QStringLiteral("Vous n'avez pas le droit de valider un encaissement."));
    const QString path = ctx.tenantPath(QStringLiteral("/operations/") + operationId);
    const std::optional<QVariantMap> stored = ctx.tx().get(path);
    if (!stored)
        throw HttpsError::notFound(QStringLiteral("Cet encaissement n'existe plus."));
    models::FieldOperation op;
    try {
        op = models::FieldOperation::fromMap(operationId, *stored);
    } catch (const std::exception&) {
        throw HttpsError::failedPrecondition(QStringLiteral("Cet encaissement est illisible."));
    }
    if (op.isImported())
        throw HttpsError::failedPrecondition(QStringLiteral("Une vente reprise de Dosra n'entre pas en caisse."));
    // An operation not fully paid enters the books only when the caller says so with allowPartial.
    if (!op.isSettled() && !args::flag(data, QStringLiteral("allowPartial")))
        throw HttpsError::failedPrecondition(QStringLiteral("Cette facture n'est pas réglée : encaissez d'abord le reste."));
    const qint64 mode = args::integer(data, QStringLiteral("paymentMode"), 1, 1, 99, QStringLiteral("Le mode de paiement"));
    QString modeLabel;
    // The workspace's own document for the code comes first, so mode 1 reads paymentModes/1; the
    // built-in labels serve when it is missing or has a blank label. Inside this if, stored means
    // the payment mode and hides the operation's map of the same name.
    if (const std::optional<QVariantMap> stored =
            ctx.tx().get(ctx.tenantPath(QStringLiteral("/paymentModes/") + QString::number(mode))))
        modeLabel = text(*stored, QStringLiteral("label")).trimmed();
    for (const models::PaymentMode& builtIn : models::PaymentMode::builtIn())
        if (modeLabel.isEmpty() && builtIn.code == mode)
            modeLabel = builtIn.label;
    // A code known neither to the workspace nor to the built-in list is refused, even though it
    // lies between 1 and 99.
    if (modeLabel.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Mode de paiement inconnu."));

    // Only an administrator chooses the drawer; it must be a branch of the workspace.
    QString drawer = op.city;
    // The drawer is given by branch name, as in the cash entries, not by identifier. Without it
    // the money stays in the drawer of the operation's own city.
    if (const QString cashCity = args::optionalText(data, QStringLiteral("cashCity")).trimmed(); !cashCity.isEmpty()) {
        if (!ctx.caller().isAdmin())
            throw HttpsError::permissionDenied(QStringLiteral("Seul un administrateur choisit la caisse."));
        StockLedger ledger(ctx);
        if (!ledger.branchNamed(cashCity))
            throw HttpsError::invalidArgument(QStringLiteral("Caisse inconnue : « %1 ».").arg(cashCity.left(80)));
        drawer = cashCity;
    }

    // Entries are found by the operation they carry rather than by rebuilding their names from the
    // key, so the number of payments need not be known.
    cloud::QuerySpec spec;
    spec.collectionPath = ctx.tenantPath(QStringLiteral("/cashEntries"));
    spec.filters.append(cloud::Filter{QStringLiteral("operationId"), cloud::FilterOp::Equal, operationId});
    for (const cloud::local::StoredDoc& entry : ctx.tx().query(spec)) {
        // Entries of another kind on the same operation keep their mode and drawer.
        if (text(entry.data, QStringLiteral("kind")) != u"vente")
            continue;
        // The mode and drawer apply to all the sale entries found, even where payments were
        // recorded separately. Their amounts are not touched.
        ctx.tx().update(ctx.tenantPath(QStringLiteral("/cashEntries/") + entry.id),
                        {{QStringLiteral("mode"), mode},
                         {QStringLiteral("modeLabel"), modeLabel},
                         {QStringLiteral("city"), drawer}});
    }
    QVariantMap fields{{QStringLiteral("paymentMode"), mode}, {QStringLiteral("paymentModeLabel"), modeLabel}};
    // The first validation fixes the time and the author. A later one may still correct the mode
    // or the drawer, but leaves these three fields as they were.
    if (!op.cashEnteredAt) {
        fields.insert(QStringLiteral("cashEnteredAt"), FieldValue::serverTimestamp());
        fields.insert(QStringLiteral("cashEnteredByName"), ctx.callerName());
        fields.insert(QStringLiteral("cashEnteredByUid"), ctx.caller().uid);
    }
    // Written only when the money went elsewhere than the operation's own city, whose field is
    // left unchanged.
    if (drawer != op.city)
        fields.insert(QStringLiteral("cashCity"), drawer);
    ctx.tx().update(path, fields);
    return QVariantMap{{QStringLiteral("cash"), true}, {QStringLiteral("crm"), false}};
}

// One page of the workspace's operations, by identifier: each line of an
// article takes the category the catalogue gives it now. No amount changes.
QVariant salesRecategorize(CallContext& ctx)
{
    // Callers walk the operations by sending back the "after" of the last answer until "fini" is
    // true. The work is thus spread over several calls of at most 500 operations.
    const QVariantMap& data = ctx.data();
    const QString after = args::optionalText(data, QStringLiteral("after")).trimmed();
    const qint64 per = args::integer(data, QStringLiteral("per"), 300, 1, 500, QStringLiteral("La taille de page"));
    cloud::QuerySpec spec;
    spec.collectionPath = ctx.tenantPath(QStringLiteral("/operations"));
    // The order by identifier gives "after" its meaning: the last identifier of one page marks
    // where the next begins.
    spec.orders.append(cloud::Ordering{cloud::kDocumentIdField, false});
    if (!after.isEmpty())
        spec.start = cloud::Bound{QVariantList{after}, false};
    spec.limit = int(per);
    const QList<cloud::local::StoredDoc> page = ctx.tx().query(spec);

    // Remembers the answers for this call, including those for articles that were not found, so an
    // article present on many lines is read once.
    QHash<QString, std::optional<QString>> categories;
    const auto categoryOf = [&ctx, &categories](const QString& productId) -> std::optional<QString> {
        if (const auto found = categories.constFind(productId); found != categories.cend())
            return *found;
        // Two outcomes must stay distinct. No value means the article was not found, and its lines
        // keep their category; an empty text means the article exists without a category, and its
        // lines lose theirs.
        std::optional<QString> category;
        // The identifier comes from a stored line and is pasted into a path; one with a slash is
        // treated as an article not found.
        if (!productId.contains(QLatin1Char('/'))) {
            if (const std::optional<QVariantMap> item = ctx.tx().get(ctx.tenantPath(QStringLiteral("/catalog/") + productId)))
                category = text(*item, QStringLiteral("idCategorie")).trimmed();
        }
        categories.insert(productId, category);
        return category;
    };
    qint64 corrected = 0;
    for (const cloud::local::StoredDoc& doc : page) {
        QVariantList lines = list(doc.data, QStringLiteral("lines"));
        bool changed = false;
        // raw refers to the element inside the list, while line is a separate map: the correction
        // reaches the list only when line is assigned back to raw.
        for (QVariant& raw : lines) {
            QVariantMap line = asMap(raw);
            const QString productId = text(line, QStringLiteral("productId")).trimmed();
            if (productId.isEmpty())
                continue;
            const std::optional<QString> category = categoryOf(productId);
            // Lines already in agreement are skipped, so a second run over an unchanged catalogue
            // writes nothing.
            if (!category || *category == text(line, QStringLiteral("idCategorie")))
                continue;
            line.insert(QStringLiteral("idCategorie"), *category);
            raw = line;
            changed = true;
        }
        // The lines are stored as one field, so one corrected line means writing the whole list
        // again. The count is of operations, not lines.
        if (changed) {
            ctx.tx().update(ctx.tenantPath(QStringLiteral("/operations/") + doc.id), {{QStringLiteral("lines"), lines}});
            ++corrected;
        }
    }
    // A short page is the last one. With 600 operations and pages of 300, both pages are full, and
    // a third, empty one answers "fini".
    const bool done = page.size() < per;
    return QVariantMap{{QStringLiteral("fini"), done},
                       {QStringLiteral("after"), page.isEmpty() ? QString() : page.last().id},
                       {QStringLiteral("corrigees"), corrected},
                       {QStringLiteral("lues"), qint64(page.size())}};
}

} // namespace

// The handlers are private to this source, and this is how they become callable, under the names
// clients use.
void addSalesFunctions(FunctionTable& table)
{
    // The same rights as a payment on an operation: a sale books money too.
    // The same request again (a queued copy of a call that timed out) gets
    // the first answer, nothing recorded twice.
    table.add(kSalesRegister, salesRegister,
              Access::anyRight(kOperationMoneyRights, QStringLiteral("Vous n'avez pas le droit d'enregistrer une vente.")),
              kSalesKey);
    // No access rule is given on this line; salesValidate tests the rights itself, since any one
    // of three conditions is enough.
    table.add(QStringLiteral("syncOperationToCrm"), salesValidate);
    table.add(QStringLiteral("recategorizeOperations"), salesRecategorize, Access::admin());
}

} // namespace zerya::server
