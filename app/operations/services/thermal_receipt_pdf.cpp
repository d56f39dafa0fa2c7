/*
 * Lays out one thermal receipt and turns it into PDF bytes. build settles the logo and the print
 * time, passes them to compose, then has the finished layout built in the background. compose
 * hands a PdfBlock from one ticket helper to the next; each appends to it and returns nothing, so
 * the order of the calls is the order on paper. What follows the articles goes into a second
 * block, kept in one piece. The helpers share no state beyond the block they are given.
 */
#include "operations/services/thermal_receipt_pdf.h"

#include "base/clock.h"
#include "common/models/montant_texte.h"
#include "common/models/search_folding.h"
#include "common/models/client_phone.h"
#include "common/documents/document_text.h"
#include "common/documents/logo_cache.h"
#include "common/documents/qr_code.h"
#include "operations/services/invoice_pdf.h"

#include <QPainter>

#include <algorithm>

namespace zerya::operations {

using documents::PdfBlock;
using documents::TextStyle;
using models::FieldOperation;
using models::OperationKind;

namespace {

TextStyle ticketStyle(double size, bool bold = false, Qt::Alignment alignment = Qt::AlignLeft)
{
    return TextStyle{size, bold, false, alignment, QColor(Qt::black)};
}

// A label on the left taking the free width, a value on the right.
void ticketLigne(PdfBlock& block, const QString& label, const QString& value, bool bold = false, double size = 11)
{
    // Both sides go through printable here, so callers pass raw text. ticketArticles writes an
    // article's name straight to the block and has to convert it itself.
    block.pair(documents::printable(label), documents::printable(value), ticketStyle(size, bold),
               ticketStyle(size, bold), 4);
}

void ticketCentre(PdfBlock& block, const QString& text, double size, bool bold = false)
{
    block.text(documents::printable(text), ticketStyle(size, bold, Qt::AlignHCenter));
}

// The rule is text, 42 hyphens at size 9, so its length depends on both numbers: a larger size
// makes the same hyphens take more of the roll's width.
void ticketFilet(PdfBlock& block)
{
    block.space(3);
    block.text(QString(42, QLatin1Char('-')), ticketStyle(9));
    block.space(3);
}

void ticketEntete(PdfBlock& block, const FieldOperation& op, const models::InvoiceSettings& settings,
                  bool duplicata, const QImage& logo)
{
    if (!logo.isNull()) {
        block.image(logo, QSizeF(48, 48), Qt::AlignHCenter);
        block.space(4);
    }
    ticketCentre(block, settings.companyName, 14, true);
    // The test is on the value alone, before the prefix is added, so a blank phone prints nothing
    // rather than a lone "Tél : ". The company name above does not go through this test.
    const auto optional = [&](const QString& value, const QString& prefix, double size) {
        if (!value.trimmed().isEmpty())
            ticketCentre(block, prefix + value, size);
    };
    optional(settings.mention, {}, 9);
    optional(settings.address, {}, 11);
    optional(settings.phone, QStringLiteral("Tél : "), 11);
    optional(settings.email, {}, 11);
    optional(settings.rccm, QStringLiteral("RCCM : "), 9);
    optional(settings.idNational, QStringLiteral("Id. Nat. : "), 9);
    block.space(4);
    // A duplicate loses its usual title: "DUPLICATA" stands in place of what titre would return,
    // not next to it.
    ticketCentre(block, duplicata ? QStringLiteral("DUPLICATA") : ThermalReceiptPdf::titre(op), 13, true);
}

void ticketClient(PdfBlock& block, const FieldOperation& op)
{
    ticketLigne(block, QStringLiteral("N."), op.invoiceNumber, true);
    const QDateTime created = op.createdAt.toLocalTime();
    ticketLigne(block, QStringLiteral("Date"), documents::dateFr(created) + QStringLiteral("  ") + documents::timeText(created));
    const bool hasName = !op.contactName.trimmed().isEmpty();
    const bool hasPhone = !op.phone.trimmed().isEmpty();
    // The client line shows the name, or the phone when there is no name. The separate phone line
    // needs both, so the number is not printed twice: name and phone give two lines, phone alone
    // gives one, neither gives none.
    if (hasName || hasPhone)
        ticketLigne(block, QStringLiteral("Client"), hasName ? op.contactName : models::telephoneAffiche(op.phone));
    if (hasName && hasPhone)
        ticketLigne(block, QStringLiteral("Tél"), models::telephoneAffiche(op.phone));
    if (!op.city.trimmed().isEmpty())
        ticketLigne(block, QStringLiteral("Succursale"), op.city);
    if (!op.paymentModeLabel.trimmed().isEmpty())
        ticketLigne(block, QStringLiteral("Paiement"), op.paymentModeLabel);
    // The agent is whoever is named on the last payment in the list; the payments before it are
    // not searched when that name is blank.
    if (!op.payments.isEmpty() && !op.payments.last().byName.trimmed().isEmpty())
        ticketLigne(block, QStringLiteral("Agent"), op.payments.last().byName);
}

void ticketArticles(PdfBlock& block, const FieldOperation& op)
{
    // An operation without article lines still gets one row, carrying the whole amount due in the
    // operation's own currency.
    if (op.lines.isEmpty()) {
        ticketLigne(block, QStringLiteral("Prestation"), models::montantTexte(op.due, op.devise));
        return;
    }
    for (const auto& line : op.lines) {
        block.text(documents::printable(line.name), ticketStyle(11, true));
        // The name has a line to itself, and the quantity, unit price and row amount go below it.
        // With qte 3 and pv 2.5 the row reads 3 x 2.5 on the left and 7.5 on the right, each in
        // the line's own currency, which may differ from one line to the next.
        ticketLigne(block,
                    QStringLiteral("  ") + QString::number(line.qte) + QStringLiteral(" x ") +
                        models::prixUnitaireTexte(line.pv, line.devise),
                    models::montantTexte(line.pv * static_cast<double>(line.qte), line.devise));
    }
}

void ticketTotaux(PdfBlock& block, const FieldOperation& op)
{
    const models::MontantsParDevise totals = op.totalsByCurrency();
    const models::MontantsParDevise paid = op.paidByCurrency();
    const models::MontantsParDevise remaining = op.remainingByCurrency();
    // Currencies come from the totals and from the payments, so money received in a currency that
    // has no total still shows. Totals in USD with payments in USD and CDF give CDF then USD once
    // sorted, and the missing total reads as 0.
    QStringList currencies = totals.keys();
    for (const QString& currency : paid.keys())
        if (!currencies.contains(currency))
            currencies << currency;
    std::sort(currencies.begin(), currencies.end());
    for (const QString& currency : currencies) {
        const double t = totals.value(currency, 0.0);
        const double p = paid.value(currency, 0.0);
        const double r = remaining.value(currency, 0.0);
        if (op.totalsDetail.contains(currency)) {
            const models::TotauxDevise d = op.totalsDetail.value(currency);
            // 0.009 sits just under one cent: a discount or tax of 0.01 is shown, while a rounding
            // residue such as 0.000001 is not. When neither passes, the subtotal is left out too.
            // The figures are read from totalsDetail, not worked out again here.
            if (d.remise > 0.009 || d.tva > 0.009) {
                ticketLigne(block, QStringLiteral("Sous-total"), models::montantTexte(d.brut, currency));
                if (d.remise > 0.009)
                    ticketLigne(block, QStringLiteral("Remise ") + InvoicePdf::remiseText(op, currency),
                                QStringLiteral("-") + models::montantTexte(d.remise, currency));
                if (d.tva > 0.009) {
                    ticketLigne(block, QStringLiteral("Hors taxes"), models::montantTexte(d.ht, currency));
                    ticketLigne(block, QStringLiteral("TVA"), models::montantTexte(d.tva, currency));
                }
            }
        }
        ticketLigne(block, QStringLiteral("TOTAL"), models::montantTexte(t, currency), true, 13);
        ticketLigne(block, QStringLiteral("Payé"), models::montantTexte(p, currency));
        if (r > 0)
            ticketLigne(block, QStringLiteral("RESTE À PAYER"), models::montantTexte(r, currency), true, 13);
        else
            ticketLigne(block, QStringLiteral("Solde"), QStringLiteral("PAYÉ"), true);
    }
}

// Lists the debts exactly as received, with no filtering by date or client, so the caller must
// already have left out what does not belong under "hors ce jour". Amounts are summed per currency
// and never converted: debts of 30 USD, 20 USD and 5000 CDF end in two totals, 50 USD and 5000
// CDF.
void ticketDettes(PdfBlock& block, const QList<FieldOperation>& dettes)
{
    ticketFilet(block);
    ticketCentre(block, QStringLiteral("SITUATION DE VOTRE COMPTE"), 11, true);
    block.space(2);
    models::MontantsParDevise owed;
    for (const auto& dette : dettes) {
        ticketLigne(block, dette.invoiceNumber + QStringLiteral("  ") + documents::dateFr(dette.createdAt.toLocalTime()),
                    QString(), false, 9);
        const models::MontantsParDevise remaining = dette.remainingByCurrency();
        for (const QString& currency : remaining.keys()) {
            const double amount = remaining.value(currency);
            // Settled currencies are neither printed nor added, so an overpayment on one debt does
            // not lower the total of the others.
            if (amount <= 0)
                continue;
            ticketLigne(block, QStringLiteral("  reste"), models::montantTexte(amount, currency), false, 9);
            owed[currency] += amount;
        }
    }
    block.space(2);
    for (const QString& currency : owed.keys())
        ticketLigne(block, QStringLiteral("TOTAL DÛ (hors ce jour)"), models::montantTexte(owed.value(currency), currency),
                    true, 13);
}

void ticketPied(PdfBlock& block, const FieldOperation& op, const models::InvoiceSettings& settings,
                const QDateTime& printedAt)
{
    ticketFilet(block);
    if (!op.invoiceNumber.trimmed().isEmpty()) {
        // When the number cannot be encoded, the drawing is skipped and the number is still
        // printed in clear below.
        if (auto code = documents::encodeQr(op.invoiceNumber)) {
            // The painter callback is stored in the block and may run after this function has
            // returned, so it holds its own copy of the code. Its 90 by 90 rectangle must match
            // the size given to drawing.
            auto paint = [code = *code](QPainter& p) {
                documents::paintQr(p, code, QRectF(0, 0, 90, 90), QColor(Qt::black));
            };
            block.drawing(QSizeF(90, 90), std::move(paint), Qt::AlignHCenter);
        }
        block.space(2);
        ticketCentre(block, op.invoiceNumber, 9);
        block.space(4);
    }
    const QString merci = QStringLiteral("Merci de votre confiance");
    if (!settings.footer.trimmed().isEmpty()) {
        ticketCentre(block, settings.footer, 9);
        block.space(3);
    }
    // A footer that already thanks the client in these words is not said twice.
    if (data::foldText(settings.footer).simplified() != data::foldText(merci))
        ticketCentre(block, merci, 11);
    block.space(2);
    ticketCentre(block,
                 QStringLiteral("Ticket édité le ") + documents::dateFr(printedAt) + QStringLiteral(" à ") +
                     documents::timeText(printedAt),
                 9);
    block.space(14);
}

} // namespace

QString ThermalReceiptPdf::titre(const FieldOperation& operation)
{
    switch (operation.kind) {
    case OperationKind::invoice:
        return operation.isSettled() ? QStringLiteral("FACTURE ACQUITTÉE") : QStringLiteral("FACTURE");
    case OperationKind::sale:
        return QStringLiteral("REÇU DE VENTE");
    // A demo leaves the switch and takes the title returned after it, as would a value outside the
    // three cases.
    case OperationKind::demo:
        break;
    }
    return QStringLiteral("REÇU D'AVANCE");
}

QString ThermalReceiptPdf::fileName(const FieldOperation& operation, bool duplicata)
{
    return operation.invoiceNumber + (duplicata ? QStringLiteral("-duplicata") : QString()) +
           QStringLiteral("-ticket.pdf");
}

documents::PdfDocument ThermalReceiptPdf::compose(const FieldOperation& operation,
                                                  const models::InvoiceSettings& settings,
                                                  const QList<FieldOperation>& dettes, bool duplicata,
                                                  const QImage& logo, const QDateTime& printedAt)
{
    documents::PdfDocument doc(documents::PageFormat::thermalRoll());
    doc.setTitle(QStringLiteral("Reçu ") + operation.invoiceNumber);
    doc.setAuthor(settings.companyName);
    PdfBlock& body = doc.body();
    ticketEntete(body, operation, settings, duplicata, logo);
    ticketFilet(body);
    ticketClient(body, operation);
    ticketFilet(body);
    ticketArticles(body, operation);
    ticketFilet(body);
    // Totals, debts and foot are gathered in a block of their own so that keepTogether can treat
    // them as one unit. It is moved into the body last, after the articles, and must not be used
    // afterwards.
    PdfBlock closing;
    ticketTotaux(closing, operation);
    if (!dettes.isEmpty()) {
        closing.space(6);
        ticketDettes(closing, dettes);
    }
    closing.space(8);
    ticketPied(closing, operation, settings, printedAt);
    body.keepTogether(std::move(closing));
    return doc;
}

QCoro::Task<QByteArray> ThermalReceiptPdf::build(FieldOperation operation, models::InvoiceSettings settings,
                                                 QList<FieldOperation> dettes, bool duplicata,
                                                 std::optional<QByteArray> logo)
{
    std::optional<QByteArray> bytes = logo;
    // Only an absent logo triggers the fetch. A caller passing an empty byte array has given a
    // value, so nothing is downloaded.
    if (!bytes) {
        const QString url = settings.logoUrl;
        bytes = co_await documents::fetchLogo(url);
    }
    const QImage picture = InvoicePdf::logoImage(bytes, QStringLiteral("Logo ticket illisible : "));
    // Read after the logo has arrived, so a slow download does not make the printed time older
    // than the layout.
    const QDateTime printedAt = zerya::now().toLocalTime();
    documents::PdfDocument doc = compose(operation, settings, dettes, duplicata, picture, printedAt);
    QByteArray pdf = co_await documents::buildInBackground(std::move(doc));
    co_return pdf;
}

} // namespace zerya::operations
