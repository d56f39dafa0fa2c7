/*
 * Reads a debts reply from the report down to its debtors, invoices and lines, then derives names,
 * ages and search texts from them. Absent values become empty or zero, but an amount of the wrong
 * type throws FormatError, which nothing here catches, so one bad amount fails the whole report.
 * Later pages are merged into the first by ajouter(). For the payment preview, facturesEligibles()
 * picks and sorts the invoices and cascade() spreads the amount over them.
 */
#include "debts/models/debt.h"

#include "common/models/montant_texte.h"

#include "base/clock.h"
#include "common/models/record_reading.h"
#include "common/models/montant_saisi.h"

#include <algorithm>
#include <cmath>

namespace zerya::models {

namespace {

QString debtText(const QVariantMap& m, const char* key)
{
    const QVariant v = m.value(QString::fromLatin1(key));
    return reading::isNull(v) ? QString() : v.toString();
}

// Text made of digits is not a number here, although QVariant could convert it; booleans are
// refused too.
bool debtIsNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Null or absent gives 0; a value of another type throws, so that a malformed amount is not shown
// as nothing owed.
double debtNumber(const QVariantMap& m, const char* key)
{
    const QVariant v = m.value(QString::fromLatin1(key));
    if (reading::isNull(v))
        return 0;
    if (!debtIsNumber(v))
        throw FormatError(QString::fromLatin1(key), QStringLiteral("un nombre"));
    return v.toDouble();
}

// The map elements of a list; other elements skipped.
QList<QVariantMap> debtMaps(const QVariantMap& m, const char* key)
{
    QList<QVariantMap> out;
    for (const QVariant& element : reading::list(m, QString::fromLatin1(key)))
        if (reading::isMap(element))
            out.append(element.toMap());
    return out;
}

// An undated invoice counts as 1970, so it normally sorts first among the oldest and last among
// the newest.
qint64 debtMillis(const DebtInvoice& invoice)
{
    return invoice.createdAt ? invoice.createdAt->toMSecsSinceEpoch() : 0;
}

} // namespace

Montants parDevise(const QVariant& value, const QString& key)
{
    Montants out;
    if (!reading::isMap(value))
        return out;
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        double amount = 0;
        if (!reading::isNull(it.value())) {
            if (!debtIsNumber(it.value()))
                throw FormatError(key, QStringLiteral("un nombre"));
            amount = it.value().toDouble();
        }
        // Only an exact zero is dropped; tiny remainders and negative amounts stay.
        // Debtor::devises() relies on this to list no currency with a zero balance.
        if (amount != 0)
            out.insert(it.key(), amount);
    }
    return out;
}

DebtLine DebtLine::fromMap(const QVariantMap& data)
{
    DebtLine line;
    line.name = debtText(data, "name");
    line.qte = debtNumber(data, "qte");
    line.pv = debtNumber(data, "pv");
    line.devise = debtText(data, "devise");
    return line;
}

int DebtInvoice::jours(const QDateTime& now) const
{
    if (!createdAt)
        return 0;
    // Division truncates: 47 hours give 1 day. A creation date two days ahead gives -2.
    return static_cast<int>(createdAt->msecsTo(now) / (24LL * 3600 * 1000));
}

int DebtInvoice::jours() const
{
    return jours(zerya::now());
}

DebtInvoice DebtInvoice::fromMap(const QVariantMap& data)
{
    DebtInvoice invoice;
    invoice.id = debtText(data, "id");
    invoice.invoiceNumber = debtText(data, "invoiceNumber");
    const QVariant created = data.value(QStringLiteral("createdAt"));
    if (!reading::isNull(created)) {
        if (!debtIsNumber(created))
            throw FormatError(QStringLiteral("createdAt"), QStringLiteral("un nombre"));
        // The time may arrive as a double, whose fraction is cut. Conversion to local time changes
        // the display, not the instant.
        invoice.createdAt = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::trunc(created.toDouble())))
                                .toLocalTime();
    }
    invoice.totals = parDevise(data.value(QStringLiteral("totals")), QStringLiteral("totals"));
    invoice.paid = parDevise(data.value(QStringLiteral("paid")), QStringLiteral("paid"));
    invoice.reste = parDevise(data.value(QStringLiteral("reste")), QStringLiteral("reste"));
    for (const QVariantMap& line : debtMaps(data, "lines"))
        invoice.lines.append(DebtLine::fromMap(line));
    return invoice;
}

QString Debtor::nom() const
{
    if (const QString e = entreprise.trimmed(); !e.isEmpty())
        return e;
    if (const QString c = contactName.trimmed(); !c.isEmpty())
        return c;
    return phone;
}

QString Debtor::sousTitre() const
{
    const QString e = entreprise.trimmed();
    const QString c = contactName.trimmed();
    // The contact is shown only when nom() already shows a different company name. With no
    // company, nom() shows the contact itself, and repeating it would add nothing.
    return (!e.isEmpty() && !c.isEmpty() && e != c) ? c : QString();
}

QStringList Debtor::devises() const
{
    return reste.keys(); // QMap: ascending by character code
}

int Debtor::joursPlusAncienne(const QDateTime& now) const
{
    // Starting from 0 covers a debtor without invoices and hides negative ages. All invoices
    // count, whatever they still owe.
    int most = 0;
    for (const DebtInvoice& invoice : factures)
        most = std::max(most, invoice.jours(now));
    return most;
}

int Debtor::joursPlusAncienne() const
{
    return joursPlusAncienne(zerya::now());
}

QString Debtor::searchIndex() const
{
    QStringList parts{entreprise, contactName, phone, conversationId, city};
    for (const DebtInvoice& invoice : factures)
        parts.append(invoice.invoiceNumber);
    // The text is lower case, so a query must be lowered before it is compared.
    return parts.join(QLatin1Char(' ')).toLower();
}

Debtor Debtor::fromMap(const QVariantMap& data)
{
    Debtor debtor;
    debtor.conversationId = debtText(data, "conversationId");
    debtor.contactName = debtText(data, "contactName");
    debtor.entreprise = debtText(data, "entreprise");
    debtor.phone = debtText(data, "phone");
    debtor.city = debtText(data, "city");
    for (const QVariantMap& invoice : debtMaps(data, "factures"))
        debtor.factures.append(DebtInvoice::fromMap(invoice));
    debtor.du = parDevise(data.value(QStringLiteral("du")), QStringLiteral("du"));
    debtor.paye = parDevise(data.value(QStringLiteral("paye")), QStringLiteral("paye"));
    debtor.reste = parDevise(data.value(QStringLiteral("reste")), QStringLiteral("reste"));
    return debtor;
}

DebtReport DebtReport::fromMap(const QVariantMap& data)
{
    DebtReport report;
    for (const QVariantMap& client : debtMaps(data, "clients"))
        report.clients.append(Debtor::fromMap(client));
    report.searchStarts.reserve(report.clients.size() + 1);
    for (const Debtor& debtor : std::as_const(report.clients)) {
        // Texts of 5 and 3 characters give starts 0 and 6, then a closing 10. Client 1 is then
        // read from 6 over 10 - 6 - 1 = 3 characters, without its newline.
        report.searchStarts.append(report.searchCorpus.size());
        report.searchCorpus += debtor.searchIndex();
        report.searchCorpus += QLatin1Char('\n');
    }
    // The closing offset gives the last client an end, and makes the list one longer than the
    // clients, which hasSearchTexts() tests.
    report.searchStarts.append(report.searchCorpus.size());
    // Set before the early return below, so a reply without totals still has a count.
    report.nombreClients = report.clients.size();
    const QVariant suivant = data.value(QStringLiteral("suivant"));
    if (!reading::isNull(suivant))
        report.suivant = suivant.toString();
    const QVariant totaux = data.value(QStringLiteral("totaux"));
    if (reading::isNull(totaux))
        return report;
    if (!reading::isMap(totaux))
        throw FormatError(QStringLiteral("totaux"), QStringLiteral("un objet"));
    const QVariantMap t = totaux.toMap();
    report.du = parDevise(t.value(QStringLiteral("du")), QStringLiteral("du"));
    report.paye = parDevise(t.value(QStringLiteral("paye")), QStringLiteral("paye"));
    report.reste = parDevise(t.value(QStringLiteral("reste")), QStringLiteral("reste"));
    // The count is never below the number of clients actually loaded.
    if (const std::optional<qint64> n = reading::truncatedNumber(t, QStringLiteral("clients")))
        report.nombreClients = std::max<qsizetype>(*n, report.clients.size());
    return report;
}

void DebtReport::ajouter(DebtReport page)
{
    // Must be computed before the clients are appended, as it compares sizes. A
    // default-constructed report has no closing offset and so counts as having no texts.
    const bool texts = hasSearchTexts() && page.hasSearchTexts();
    if (texts) {
        const qsizetype base = searchCorpus.size();
        // The page's first start, 0, shifted by the base replaces the old closing offset. Starts
        // 0, 6, 10 joined with 0, 4 become 0, 6, 10, 14.
        searchStarts.removeLast();
        for (const qsizetype start : std::as_const(page.searchStarts))
            searchStarts.append(base + start);
        searchCorpus += page.searchCorpus;
    } else {
        // Partial texts would pair clients with the wrong offsets, so both are dropped and
        // hasSearchTexts() turns false.
        searchCorpus.clear();
        searchStarts.clear();
    }
    // Clients are appended without looking for duplicates. The totals of this report are kept and
    // the page's are ignored.
    clients.append(std::move(page.clients));
    nombreClients = std::max(nombreClients, clients.size());
    suivant = std::move(page.suivant);
}

QString montantSaisie(double montant)
{
    // 1500 gives "1500" and 12.5 gives "12.50"; the 'f' format avoids exponents for large amounts.
    if (montant == std::trunc(montant))
        return QString::number(montant, 'f', 0);
    return QString::number(montant, 'f', 2);
}

double lireMontant(const QString& texte)
{
    return montantOuZero(texte);
}

QList<DebtInvoice> facturesEligibles(const Debtor& debtor, const QString& devise, const QString& ordre)
{
    QList<DebtInvoice> out;
    // A currency missing from the invoice reads as 0 and fails the test, as does a remainder of
    // 0.009 or less.
    for (const DebtInvoice& invoice : debtor.factures)
        if (invoice.reste.value(devise) > kToleranceDette)
            out.append(invoice);
    // Any other order, even an unknown one, means oldest first. The sort is stable, so invoices of
    // the same time keep the reply's order.
    const bool recentes = ordre == QStringLiteral("recentes");
    std::stable_sort(out.begin(), out.end(), [recentes](const DebtInvoice& a, const DebtInvoice& b) {
        return recentes ? debtMillis(a) > debtMillis(b) : debtMillis(a) < debtMillis(b);
    });
    return out;
}

QList<Imputation> cascade(const Debtor& debtor, const QString& devise, const QString& ordre, double saisi)
{
    QList<Imputation> rows;
    double reste = saisi;
    for (const DebtInvoice& invoice : facturesEligibles(debtor, devise, ordre)) {
        // A zero or negative entry stops here at once and gives no rows.
        if (reste <= kToleranceDette)
            break;
        const double du = invoice.reste.value(devise);
        // With 100 and 50 owed, 120 puts 100 on the first invoice and 20 on the second, which
        // stays open. Entering 200 fills both, and the 50 left over appears in no row.
        const double part = reste >= du ? du : reste;
        // The tolerance absorbs rounding: 99.995 paid on 100 counts as settled.
        rows.append({invoice, part, part >= du - kToleranceDette});
        reste -= part;
    }
    return rows;
}

} // namespace zerya::models
