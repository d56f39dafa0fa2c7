/*
 * Asks the server for the finance figures and decodes the answer into a KeptFinance in the
 * background. The answer has a debtor part, decoded first, and the yearly totals, tables and
 * series, which are left at their defaults when only debtors were asked for. KeptFinance holds
 * every series of one answer, and with() picks the one to show without another call. Separately,
 * watchOutsideWrites streams a counter from the document store.
 */
#include "dashboard/data/finance_figures_repository.h"

#include "base/background.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <QVariantList>

namespace zerya::data {

namespace finance = dashboard::finance;

namespace {

// [[code, amount], …] in the order the server met them.
models::MontantsParDevise ffrAmounts(const QVariant& v)
{
    // Entries that are not exactly a pair are skipped, and an amount that cannot be read as a
    // number counts as 0.
    models::MontantsParDevise out;
    for (const QVariant& pair : v.toList()) {
        const QVariantList p = pair.toList();
        if (p.size() == 2)
            out.insert(p.at(0).toString(), p.at(1).toDouble());
    }
    return out;
}

// The stored value back from the wire: {"__date": epoch ms} is the timestamp.
QVariant ffrStored(const QVariant& v)
{
    // Walks maps and lists recursively, since a timestamp may sit at any depth. Only a map whose
    // single key is the date marker becomes a UTC time; with a second key beside it, it stays an
    // ordinary map.
    switch (v.typeId()) {
    case QMetaType::QVariantMap: {
        QVariantMap m = v.toMap();
        if (m.size() == 1 && m.contains(QStringLiteral("__date")))
            return QDateTime::fromMSecsSinceEpoch(m.value(QStringLiteral("__date")).toLongLong(), Qt::UTC);
        for (auto it = m.begin(); it != m.end(); ++it)
            it.value() = ffrStored(it.value());
        return m;
    }
    case QMetaType::QVariantList: {
        QVariantList l = v.toList();
        for (QVariant& e : l)
            e = ffrStored(e);
        return l;
    }
    default:
        return v;
    }
}

// [[currency, amount, …]] as the server wrote them.
QList<std::pair<QString, double>> ffrPairs(const QVariant& v)
{
    QList<std::pair<QString, double>> out;
    const QVariantList l = v.toList();
    // The list is flat, not nested: ["USD", 10, "EUR", 5] gives two pairs. Stopping at i + 1 drops
    // a trailing currency that has no amount.
    for (qsizetype i = 0; i + 1 < l.size(); i += 2)
        out.append({l.at(i).toString(), l.at(i + 1).toDouble()});
    return out;
}

// The compact debtors: each operation with what its row and statement read.
// Its sums paid and due are given as one payment and one total per
// currency, so that it works out the same paid and remaining as the
// operation itself.
QList<models::FieldOperation> ffrCompactDebtors(const QVariant& v)
{
    QList<models::FieldOperation> out;
    const QVariantList list = v.toList();
    out.reserve(list.size());
    for (const QVariant& entry : list) {
        const QVariantList e = entry.toList();
        // Fields are read by position, so the order of these nine entries is a contract with the
        // server: id, creation, due date, contact, phone, company, WhatsApp number, paid pairs,
        // total pairs. Shorter rows are skipped, and extra entries at the end are ignored.
        if (e.size() < 9)
            continue;
        models::FieldOperation op;
        op.id = e.at(0).toString();
        op.createdAt = QDateTime::fromMSecsSinceEpoch(e.at(1).toLongLong(), Qt::UTC);
        // Null has to be tested first, because it would convert to 0 and give the operation a due
        // date in 1970.
        if (!e.at(2).isNull())
            op.dueDate = QDateTime::fromMSecsSinceEpoch(e.at(2).toLongLong(), Qt::UTC);
        op.contactName = e.at(3).toString();
        op.phone = e.at(4).toString();
        op.client.entreprise = e.at(5).toString();
        op.client.telWhatsapp = e.at(6).toString();
        for (const auto& [devise, amount] : ffrPairs(e.at(7))) {
            models::OperationPayment pay;
            pay.devise = devise;
            pay.amount = amount;
            op.payments << pay;
        }
        // Only the total including tax is filled in; the other fields of the totals keep their
        // defaults.
        for (const auto& [devise, total] : ffrPairs(e.at(8))) {
            models::TotauxDevise t;
            t.ttc = total;
            op.totalsDetail.insert(devise, t);
        }
        out << std::move(op);
    }
    return out;
}

// Handles the full form, where each entry holds an id and the stored document. The dates are
// restored before fromMap so that it receives timestamps rather than marker maps.
QList<models::FieldOperation> ffrDebtors(const QVariant& v)
{
    QList<models::FieldOperation> out;
    const QVariantList list = v.toList();
    out.reserve(list.size());
    for (const QVariant& entry : list) {
        const QVariantMap m = entry.toMap();
        out << models::FieldOperation::fromMap(m.value(QStringLiteral("id")).toString(),
                                               ffrStored(m.value(QStringLiteral("data"))).toMap());
    }
    return out;
}

// Decodes in two stages, the debtors first because both kinds of request need them. The product
// and period are copied from the request, so the result records what it answers.
KeptFinance ffrDecode(QVariantMap& answer, const FinanceAsk& ask)
{
    KeptFinance k;
    k.product = ask.product;
    k.periodStart = ask.periodStart;
    k.periodEnd = ask.periodEnd;
    k.debtorCount = answer.value(QStringLiteral("nombreDebiteurs")).toLongLong();
    k.debtorsVersion = answer.value(QStringLiteral("versionDebiteurs")).toLongLong();
    k.debtorsUnchanged = answer.value(QStringLiteral("debiteursInchanges")).toBool();
    finance::FinanceFigures& f = k.figures;
    // The key's presence selects the format, so an empty compact list still counts as compact. If
    // neither key is there, the debtor list is simply empty.
    f.debtors = answer.contains(QStringLiteral("debiteursCompacts"))
                    ? ffrCompactDebtors(answer.value(QStringLiteral("debiteursCompacts")))
                    : ffrDebtors(answer.value(QStringLiteral("debiteurs")));
    // The rows are worked out against the current time at decoding, so they reflect that moment
    // and not the requested period.
    f.debtorTable = finance::debtorRows(f.debtors, QDateTime::currentDateTime());
    // From here on, the totals, tables and series are left untouched; a caller that asked for
    // debtors only must not read them as real zeros.
    if (ask.debtorsOnly)
        return k;
    f.yearCount = answer.value(QStringLiteral("operations")).toLongLong();
    f.dominant = answer.value(QStringLiteral("dominante")).toString();
    f.productNames = answer.value(QStringLiteral("produits")).toStringList();
    f.totals.collected = ffrAmounts(answer.value(QStringLiteral("encaisse")));
    f.totals.outstanding = ffrAmounts(answer.value(QStringLiteral("reste")));
    f.totals.demos = answer.value(QStringLiteral("demos")).toInt();
    f.totals.sales = answer.value(QStringLiteral("ventes")).toInt();
    for (const QVariant& v : answer.value(QStringLiteral("parProduit")).toList()) {
        const QVariantMap m = v.toMap();
        f.products.append({m.value(QStringLiteral("nom")).toString(), m.value(QStringLiteral("qte")).toLongLong(),
                           ffrAmounts(m.value(QStringLiteral("total")))});
    }
    for (const QVariant& v : answer.value(QStringLiteral("parSuccursale")).toList()) {
        const QVariantMap m = v.toMap();
        f.branches.append({m.value(QStringLiteral("libelle")).toString(), m.value(QStringLiteral("nombre")).toInt(),
                           ffrAmounts(m.value(QStringLiteral("encaisse")))});
    }
    // The tables derive from the lists filled just above, so they have to come after both loops.
    f.productTable = finance::productRows(f.products);
    f.branchTable = finance::branchRows(f.branches);
    // Links each series to its key in the answer. A series added to the enum needs an entry here
    // too, or its values will not be found.
    static const QHash<finance::Serie, QString> kNames{
        {finance::Serie::encaisse, QStringLiteral("encaisse")}, {finance::Serie::demoMontant, QStringLiteral("demoMontant")},
        {finance::Serie::demoNombre, QStringLiteral("demoNombre")}, {finance::Serie::ventes, QStringLiteral("ventes")},
        {finance::Serie::creances, QStringLiteral("creances")},   {finance::Serie::produit, QStringLiteral("produit")}};
    const QVariantMap series = answer.value(QStringLiteral("series")).toMap();
    for (finance::Serie s : finance::allSeries()) {
        const QVariantList values = series.value(kNames.value(s)).toList();
        // Starts at zero so that short or missing lists are padded: three values fill slots 0 to 2
        // and leave 3 to 11 at 0. Values past the twelfth are ignored.
        std::array<double, 12> out{};
        for (qsizetype m = 0; m < 12 && m < values.size(); ++m)
            out[size_t(m)] = values.at(m).toDouble();
        // Stored under the enum's integer value, the same key with() looks up.
        k.series.insert(int(s), out);
    }
    return k;
}

} // namespace

finance::FinanceFigures KeptFinance::with(finance::Serie serie) const
{
    // Works on a copy, so the kept figures can serve one series after another.
    finance::FinanceFigures f = figures;
    // The product series without a product is nothing, as on the device.
    if (serie != finance::Serie::produit || !product.isEmpty())
        f.values = series.value(int(serie));
    else
        f.values = {};
    return f;
}

FinanceFiguresRepository::FinanceFiguresRepository(CallableClient client, std::shared_ptr<cloud::DocumentStore> documents)
    : m_client(std::move(client)), m_documents(std::move(documents))
{
}

// Emits the value of the write counter, not the figures; a missing or unreadable field gives 0.
// Without a store of its own, the repository uses the process-wide one.
Stream<qint64> FinanceFiguresRepository::watchOutsideWrites(const QString& tenantId) const
{
    cloud::DocumentStore& documents = m_documents ? *m_documents : *cloud::cloudServices().documents;
    return services::SafeDocSnapshots::safeSnapshots(
               documents.doc(QStringLiteral("tenants/") + tenantId + QStringLiteral("/counters/finance")))
        .map([](const cloud::DocumentSnapshot& snap) {
            return snap.data.value(QStringLiteral("operationsEcrites")).toLongLong();
        });
}

QCoro::Task<KeptFinance> FinanceFiguresRepository::figures(FinanceAsk ask) const
{
    // Times travel as epoch milliseconds. The debtors version goes along with the request, and the
    // answer's own version and unchanged flag are handed back in KeptFinance. The compact form is
    // requested here, although the decoder accepts both.
    QVariantMap args{{QStringLiteral("de"), ask.yearStart.toMSecsSinceEpoch()},
                     {QStringLiteral("a"), ask.yearEnd.toMSecsSinceEpoch()},
                     {QStringLiteral("periodeDebut"), ask.periodStart.toMSecsSinceEpoch()},
                     {QStringLiteral("periodeFin"), ask.periodEnd.toMSecsSinceEpoch()},
                     {QStringLiteral("produit"), ask.product},
                     {QStringLiteral("debiteursDebut"), qint64(ask.debtorsFrom)},
                     {QStringLiteral("debiteursLimite"), qint64(ask.debtorsLimit)},
                     {QStringLiteral("debiteursSeuls"), ask.debtorsOnly},
                     {QStringLiteral("versionDebiteurs"), ask.debtorsVersion},
                     {QStringLiteral("debiteursCompacts"), true}};
    // Continues a debtor list after the last one held. Without a due date the creation time stands
    // in for it, so an operation created at 1000 sends 1000 in both fields; the id tells apart
    // operations with equal dates.
    if (ask.debtorsAfter) {
        const models::FieldOperation& last = *ask.debtorsAfter;
        args.insert(QStringLiteral("debiteursApresEcheance"),
                    (last.dueDate ? *last.dueDate : last.createdAt).toMSecsSinceEpoch());
        args.insert(QStringLiteral("debiteursApresCreation"), last.createdAt.toMSecsSinceEpoch());
        args.insert(QStringLiteral("debiteursApresId"), last.id);
    }
    // The arguments are complete by now, so the request can be moved into the decoding step below
    // once the call returns.
    QVariantMap answer = co_await m_client.call(QStringLiteral("chiffresFinance"), std::move(args));
    // The answer is let go with the work, off the UI thread.
    auto decode = [answer = std::move(answer), ask = std::move(ask)]() mutable {
        // The lambda owns both the answer and the request, so the decoding does not depend on this
        // coroutine's locals. It is mutable because the answer is emptied after use.
        KeptFinance k = ffrDecode(answer, ask);
        answer = QVariantMap();
        return k;
    };
    co_return co_await inBackground(std::move(decode));
}

} // namespace zerya::data
