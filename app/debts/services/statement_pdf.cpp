/*
 * Turns a debtor into a PDF account statement, either on A4 or as a narrow counter ticket. A build
 * method makes sure it has looked for a logo, decodes it, lets the matching compose method lay out
 * the document, then awaits the background builder for the bytes. The compose methods work from
 * what they are given, the current moment included, and do not derive balances themselves: amounts
 * come from the debtor and its invoices.
 */
#include "debts/services/statement_pdf.h"

#include "common/models/palette.h"
#include "base/clock.h"
#include "base/log.h"
#include "common/documents/document_text.h"
#include "common/documents/logo_cache.h"
#include "common/models/montant_texte.h"
#include "common/models/nombre_texte.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

namespace zerya::debts {

using documents::PdfBlock;
using documents::TextStyle;
using models::Debtor;
using models::DebtInvoice;

namespace {

// Grey is for labels and side notes, the lighter tone for rules and invoice frames, red for the
// title, what is still owed and the frame of the totals.
const QColor kStmtGrey = QColor::fromRgba(palette::paper::kGreyText);
const QColor kStmtLight = QColor::fromRgba(palette::paper::kRule);
const QColor kStmtRed = QColor::fromRgba(palette::kBrandRed);

// Colour comes before alignment here, so a colour can be given alone; TextStyle itself takes them
// the other way round.
TextStyle stmtStyle(double size, bool bold = false, QColor color = QColor(Qt::black),
                    Qt::Alignment alignment = Qt::AlignLeft)
{
    return TextStyle{size, bold, false, alignment, color};
}

// A label above its amount.
PdfBlock stmtColumn(const QString& label, const QString& amount, const TextStyle& amountStyle)
{
    PdfBlock block;
    block.text(label, stmtStyle(7.5, false, kStmtGrey));
    block.text(amount, amountStyle);
    return block;
}

// A null image stands both for no bytes and for bytes that cannot be decoded. The compose methods
// then leave the picture out, so an unreadable logo does not stop the statement. Only a decoding
// failure is logged, and only when `log` is set.
QImage stmtLogo(const std::optional<QByteArray>& bytes, bool log)
{
    if (!bytes)
        return {};
    // QBuffer works on a non-const array that must outlive it, hence a local copy declared before
    // the buffer. The reader opens the buffer itself.
    QByteArray data = *bytes;
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull() && log)
        zlog("", QStringLiteral("Logo relevé illisible : ") + reader.errorString());
    return image;
}

// Both sides share size and weight. An empty `right` serves for a heading without an amount, as
// the invoice lines of the ticket do.
void stmtTicketLine(PdfBlock& block, const QString& left, const QString& right, double size = 8, bool bold = false)
{
    block.pair(left, right, stmtStyle(size, bold), stmtStyle(size, bold, QColor(Qt::black), Qt::AlignRight), 4);
}

void stmtTicketRule(PdfBlock& block)
{
    block.space(3);
    // The separator is text, not a drawn rule: 42 dashes at size 6.5 have to fit the ticket's
    // width, so change the count and the size together.
    block.text(QString(42, QLatin1Char('-')), stmtStyle(6.5, false, QColor(Qt::black), Qt::AlignHCenter));
    block.space(3);
}

void stmtCentre(PdfBlock& block, const QString& text, double size, bool bold = false)
{
    block.text(text, stmtStyle(size, bold, QColor(Qt::black), Qt::AlignHCenter));
}

} // namespace

QString StatementPdf::fileName(const Debtor& debtor)
{
    QString name = debtor.nom();
    for (QChar& c : name) {
        // Each QChar is one UTF-16 unit, so a character outside the basic plane gives two
        // underscores. "Élodie K.", with its É held as one unit, becomes "_lodie_K_" and the file
        // "situation-_lodie_K_.pdf". Different names can give the same result, so it does not
        // identify a debtor.
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        if (!keep)
            c = QLatin1Char('_');
    }
    return QStringLiteral("situation-") + name + QStringLiteral(".pdf");
}

QString StatementPdf::quantite(double qte)
{
    return models::n(qte);
}

// `now` serves for both the closing date and the ages in days, so one statement cannot mix two
// moments. Totals come before the invoice details, the reverse of the ticket.
documents::PdfDocument StatementPdf::composeA4(const Debtor& debtor, const QImage& logo,
                                               const models::InvoiceSettings& settings, const QDateTime& now)
{
    documents::PdfDocument doc(documents::PageFormat::a4(QMarginsF(36, 36, 36, 30)));
    doc.setTitle(QStringLiteral("Situation ") + debtor.nom());
    doc.setAuthor(settings.companyName);
    PdfBlock& body = doc.body();

    PdfBlock company;
    company.text(settings.companyName, stmtStyle(14, true));
    // A value made only of spaces counts as missing and leaves no blank line; otherwise it is
    // printed untrimmed.
    if (!settings.address.trimmed().isEmpty())
        company.text(settings.address, stmtStyle(8, false, kStmtGrey));
    if (!settings.phone.trimmed().isEmpty())
        company.text(QStringLiteral("Tél. ") + settings.phone, stmtStyle(8, false, kStmtGrey));
    if (logo.isNull()) {
        body.keepTogether(company);
    } else {
        PdfBlock picture;
        picture.image(logo, QSizeF(56, 56), Qt::AlignRight);
        std::vector<PdfBlock> cols;
        cols.push_back(company);
        cols.push_back(picture);
        // The 56 given for the second column matches the width of the picture's box above; change
        // them together.
        body.columns({1, 0}, std::move(cols), {0, 56});
    }
    body.space(16);
    body.text(QStringLiteral("SITUATION DE COMPTE"), stmtStyle(16, true, kStmtRed));
    body.space(3);
    body.text(debtor.nom(), stmtStyle(11, true));
    QStringList infos;
    // The plus sign is added here, so the phone is expected without one. Phone and city are
    // collected in a list so that a missing one leaves no stray separator; the date is there in
    // every case, so the line is never empty.
    if (!debtor.phone.isEmpty())
        infos.append(QStringLiteral("+") + debtor.phone);
    if (!debtor.city.isEmpty())
        infos.append(debtor.city);
    infos.append(QStringLiteral("arrêté au ") + documents::dateFr(now));
    body.text(infos.join(QStringLiteral("  ·  ")), stmtStyle(8.5, false, kStmtGrey));
    // The rule sits in the middle of a 16-point gap: 7.75 + 0.5 + 7.75. The invoice cards do the
    // same over 8 points with 3.75 on each side.
    body.space(7.75);
    body.rule(0.5, kStmtLight);
    body.space(7.75);

    body.space(14);
    PdfBlock totals;
    // Amounts in different currencies are not added together, so each currency gets its own row of
    // three columns. A currency absent from one of the maps shows as zero there.
    for (const QString& devise : debtor.devises()) {
        totals.text(devise, stmtStyle(8, true, kStmtGrey));
        totals.space(2);
        std::vector<PdfBlock> cols;
        cols.push_back(stmtColumn(QStringLiteral("Total facturé"), models::montantTexte(debtor.du.value(devise), devise), stmtStyle(11, true)));
        cols.push_back(stmtColumn(QStringLiteral("Déjà payé"), models::montantTexte(debtor.paye.value(devise), devise), stmtStyle(11, true)));
        cols.push_back(stmtColumn(QStringLiteral("Reste à payer"), models::montantTexte(debtor.reste.value(devise), devise),
                                  stmtStyle(13, true, kStmtRed)));
        totals.columns({1, 1, 1}, std::move(cols));
        totals.space(6);
    }
    // Placed after the loop because the invoice count and the oldest age cover all currencies at
    // once.
    totals.text(QString::number(debtor.factures.size())
                    + QStringLiteral(" facture(s) ouverte(s) · la plus ancienne remonte à ")
                    + QString::number(debtor.joursPlusAncienne(now)) + QStringLiteral(" jours"),
                stmtStyle(8, false, kStmtGrey));
    body.box(totals, QColor(), kStmtRed, QMarginsF(10, 10, 10, 10), 0.8);

    body.space(16);
    body.text(QStringLiteral("DÉTAIL DES FACTURES OUVERTES"), stmtStyle(10, true));
    body.space(6);
    for (const DebtInvoice& invoice : debtor.factures) {
        PdfBlock card;
        // An invoice 15 days old gets "(15 j)" after its date. Without a creation date the right
        // side stays empty and the number still prints.
        const QString date = invoice.createdAt ? documents::dateFr(*invoice.createdAt) + QStringLiteral("  (")
                                                     + QString::number(invoice.jours(now)) + QStringLiteral(" j)")
                                               : QString();
        card.pair(invoice.invoiceNumber, date, stmtStyle(10, true),
                  stmtStyle(8, false, kStmtGrey, Qt::AlignRight));
        card.space(4);
        for (const models::DebtLine& line : invoice.lines) {
            // A quantity of 3 of "Riz" reads "Riz   x3", with the line's amount in the line's own
            // currency on the right.
            card.pair(line.name + QStringLiteral("   x") + quantite(line.qte),
                      models::montantTexte(line.montant(), line.devise), stmtStyle(8.5),
                      stmtStyle(8.5, false, QColor(Qt::black), Qt::AlignRight));
            card.space(1.5);
        }
        card.space(3.75);
        card.rule(0.5, kStmtLight);
        card.space(3.75);
        // The currencies listed are the keys of the remainder map: one found only in the totals or
        // the payments gets no line here.
        for (auto it = invoice.reste.cbegin(); it != invoice.reste.cend(); ++it) {
            const QString& devise = it.key();
            card.pair(QStringLiteral("Facturé ") + models::montantTexte(invoice.totals.value(devise), devise) + QStringLiteral("   ·   Payé ")
                          + models::montantTexte(invoice.paid.value(devise), devise),
                      QStringLiteral("Reste ") + models::montantTexte(invoice.reste.value(devise), devise), stmtStyle(8.5),
                      stmtStyle(9.5, true, kStmtRed, Qt::AlignRight));
        }
        body.box(card, QColor(), kStmtLight, QMarginsF(8, 8, 8, 8), 0.7);
        body.space(8);
    }
    body.space(18);
    body.text(QStringLiteral("Ce relevé n'est pas une facture : il récapitule des pièces déjà émises. Si l'une d'elles "
                             "vous paraît inexacte, signalez-le-nous avant tout règlement."),
              stmtStyle(8, false, kStmtGrey));
    return doc;
}

// Follows the same data as the A4 form but gives no product lines: each invoice is a heading
// followed by one line per currency.
documents::PdfDocument StatementPdf::composeThermal(const Debtor& debtor, const QImage& logo,
                                                    const models::InvoiceSettings& settings, const QDateTime& now)
{
    documents::PdfDocument doc(documents::PageFormat::thermal());
    doc.setTitle(QStringLiteral("Situation ") + debtor.nom());
    PdfBlock& body = doc.body();
    if (!logo.isNull()) {
        body.image(logo, QSizeF(48, 48), Qt::AlignHCenter);
        body.space(4);
    }
    stmtCentre(body, settings.companyName, 11, true);
    if (!settings.phone.trimmed().isEmpty())
        stmtCentre(body, QStringLiteral("Tel : ") + settings.phone, 7.5);
    body.space(4);
    stmtCentre(body, QStringLiteral("SITUATION DE COMPTE"), 10, true);
    stmtTicketRule(body);
    stmtTicketLine(body, QStringLiteral("Client"), debtor.nom());
    stmtTicketLine(body, QStringLiteral("Arrete au"), documents::dateFr(now));
    stmtTicketLine(body, QStringLiteral("Factures ouvertes"), QString::number(debtor.factures.size()));
    stmtTicketRule(body);
    for (const DebtInvoice& invoice : debtor.factures) {
        stmtTicketLine(body,
                       invoice.invoiceNumber + QStringLiteral("  ")
                           + (invoice.createdAt ? documents::dateFr(*invoice.createdAt) : QString()),
                       QString(), 7.5);
        // For 100 invoiced, 40 paid and 60 left, the left side carries the 100 and the 40 and the
        // right side the 60. The two leading spaces set these lines under their invoice.
        for (auto it = invoice.reste.cbegin(); it != invoice.reste.cend(); ++it)
            stmtTicketLine(body,
                           QStringLiteral("  du ") + models::montantTexte(invoice.totals.value(it.key()), it.key())
                               + QStringLiteral(" / paye ") + models::montantTexte(invoice.paid.value(it.key()), it.key()),
                           models::montantTexte(invoice.reste.value(it.key()), it.key()), 7.5);
    }
    stmtTicketRule(body);
    // Totals close the ticket, three lines per currency. Only the remainder is bold and larger,
    // 9.5 against the default 8.
    for (const QString& devise : debtor.devises()) {
        stmtTicketLine(body, QStringLiteral("TOTAL FACTURE ") + devise, models::montantTexte(debtor.du.value(devise), devise));
        stmtTicketLine(body, QStringLiteral("DEJA PAYE ") + devise, models::montantTexte(debtor.paye.value(devise), devise));
        stmtTicketLine(body, QStringLiteral("RESTE A PAYER ") + devise,
                       models::montantTexte(debtor.reste.value(devise), devise), 9.5, true);
    }
    stmtTicketRule(body);
    stmtCentre(body, QStringLiteral("Merci de votre confiance"), 8);
    body.space(14);
    return doc;
}

// Arguments are taken by value because the coroutine suspends: references could outlive what the
// caller passed. Bytes given by the caller spare the fetch.
QCoro::Task<QByteArray> StatementPdf::buildA4(Debtor debtor, std::optional<QByteArray> logo,
                                              models::InvoiceSettings settings)
{
    if (!logo)
        logo = co_await documents::fetchLogo(settings.logoUrl);
    const QImage image = stmtLogo(logo, true);
    // The document is composed before the background work is started, on the thread running this
    // coroutine. Local time makes the printed closing date the user's own day.
    QByteArray pdf = co_await documents::buildInBackground(composeA4(debtor, image, settings, zerya::now().toLocalTime()));
    co_return pdf;
}

QCoro::Task<QByteArray> StatementPdf::buildThermal(Debtor debtor, std::optional<QByteArray> logo,
                                                   models::InvoiceSettings settings)
{
    if (!logo)
        logo = co_await documents::fetchLogo(settings.logoUrl);
    // Same steps as the A4 build, except that an unreadable logo is not logged.
    const QImage image = stmtLogo(logo, false);
    QByteArray pdf =
        co_await documents::buildInBackground(composeThermal(debtor, image, settings, zerya::now().toLocalTime()));
    co_return pdf;
}

} // namespace zerya::debts
