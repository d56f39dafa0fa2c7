/*
 * Lays out an operation's A4 document, whether invoice, sale receipt or advance receipt, and
 * renders it to PDF bytes. The build step obtains and decodes the logo, has compose assemble the
 * document from small block builders, then awaits the rendering. The builders either append to a
 * block they are given or return a new one, which is moved into its parent, so the order of calls
 * in compose is the order on the page. Totals, payments and balances are handled per currency and
 * never added across currencies. The kind of operation and whether it is settled decide the title,
 * the watermark, the notices and the wording of the totals.
 */
#include "operations/services/invoice_pdf.h"

#include "common/models/palette.h"
#include "common/models/client_phone.h"
#include "base/log.h"
#include "common/documents/document_text.h"
#include "common/documents/logo_cache.h"
#include "common/documents/qr_code.h"
#include "common/models/montant_texte.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace zerya::operations {

using documents::PdfBlock;
using documents::TextStyle;
using models::FieldOperation;
using models::OperationKind;

namespace {

// fromRgba keeps the alpha byte that QColor's own QRgb constructor would ignore, so a palette
// value without alpha would come out transparent here.
const QColor kInvRouge = QColor::fromRgba(palette::kBrandRed);
const QColor kInvAmbre = QColor::fromRgba(palette::paper::kAmber);
const QColor kInvFonce = QColor::fromRgba(palette::paper::kInkNeutral);
const QColor kInvGris = QColor::fromRgba(palette::paper::kGreyTextNeutral);
const QColor kInvFilet = QColor::fromRgba(palette::paper::kRuleInvoice);
const QColor kInvBlanc = QColor(Qt::white);
const QColor kInvTeinteRouge = QColor::fromRgba(palette::paper::kRedTint);
const QColor kInvTeinteAmbre = QColor::fromRgba(palette::paper::kAmberTint);
// In points, like the page margins. compose turns it into a left inset that pushes the totals to
// the right edge.
constexpr double kInvTotalsWidth = 260;

// Every text of the document goes through the printable mapping.
TextStyle invStyle(double size, bool bold = false, QColor color = kInvFonce, Qt::Alignment alignment = Qt::AlignLeft)
{
    // Filled by position: changing the order of TextStyle's fields would silently shift these
    // values or stop the build.
    return TextStyle{size, bold, false, alignment, std::move(color)};
}

// Pair rows and table cells don't pass through here, so their free text has to be mapped at the
// call, as invRow and invTable do.
void invPt(PdfBlock& block, const QString& text, const TextStyle& style)
{
    block.text(documents::printable(text), style);
}

QString invLocalDate(const QDateTime& at)
{
    // The printed day is the local one: an operation stored at 23:30 UTC shows the next day's date
    // on a machine one hour ahead.
    return documents::dateFr(at.toLocalTime());
}

QString invJoined(const QStringList& parts, const QString& separator)
{
    // Blank parts are dropped before joining, so no separator is left dangling: an empty phone and
    // an email give the email alone. Kept parts are not trimmed themselves.
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept << part;
    return kept.join(separator);
}

void invHeader(PdfBlock& body, const FieldOperation& op, const models::InvoiceSettings& settings, const QImage& logo)
{
    const QString company = settings.companyName.isEmpty() ? QStringLiteral("Votre entreprise") : settings.companyName;
    PdfBlock middle;
    invPt(middle, company, invStyle(17, true));
    if (!settings.mention.isEmpty())
        invPt(middle, settings.mention, invStyle(9, false, kInvGris));
    // The prefix is added only to a value that exists. "Tél. " alone would not be blank, and
    // invJoined would keep it.
    const QString contact = invJoined(
        {settings.phone.isEmpty() ? QString() : QStringLiteral("Tél. ") + settings.phone, settings.email},
        QStringLiteral("  ·  "));
    const QString legal = invJoined({settings.rccm.isEmpty() ? QString() : QStringLiteral("RCCM : ") + settings.rccm,
                                     settings.idNational.isEmpty() ? QString()
                                                                   : QStringLiteral("Id. Nat. : ") + settings.idNational},
                                    QStringLiteral("  ·  "));
    // Each entry can be empty as a whole, for instance when neither RCCM nor national id is set.
    // Skipping it avoids a blank line in the header.
    for (const QString& line : {settings.address, contact, legal})
        if (!line.trimmed().isEmpty())
            invPt(middle, line, invStyle(8.5, false, kInvGris));

    PdfBlock label;
    invPt(label, InvoicePdf::docLabel(op), invStyle(12, true, kInvBlanc, Qt::AlignRight));
    invPt(label, QStringLiteral("N° ") + op.invoiceNumber, invStyle(10, true, kInvBlanc, Qt::AlignRight));
    // Converted once, so the date and the time printed below belong to the same local moment.
    const QDateTime created = op.createdAt.toLocalTime();
    invPt(label, documents::dateFr(created) + QStringLiteral(" à ") + documents::timeText(created),
          invStyle(9, false, kInvBlanc, Qt::AlignRight));
    PdfBlock right;
    right.box(std::move(label), kInvRouge, {}, QMarginsF(10, 8, 10, 8));

    // widths, points and columns run in parallel: each column pushes one entry to each, in the
    // same order. A fixed column has width 0 and a size in points, a flexible one width 1 and 0
    // points.
    QList<double> widths;
    QList<double> points;
    std::vector<PdfBlock> columns;
    // Without a logo the column is left out altogether, so the company's text starts at the left
    // margin. With one, the 46-point picture sits in a 56-point column, which leaves 10 points
    // before the text.
    if (!logo.isNull()) {
        PdfBlock picture;
        picture.image(logo, QSizeF(46, 46));
        columns.push_back(std::move(picture));
        widths << 0;
        points << 56;
    }
    columns.push_back(std::move(middle));
    widths << 1;
    points << 0;
    columns.push_back(std::move(right));
    widths << 0;
    points << 190;
    body.columns(std::move(widths), std::move(columns), std::move(points));
}

// The reduced header for the pages after the first. It repeats the document's label and number, so
// a loose page can still be matched to its document.
PdfBlock invLaterHeader(const FieldOperation& op, const models::InvoiceSettings& settings, const QImage& logo)
{
    const QString company = settings.companyName.isEmpty() ? QStringLiteral("Votre entreprise") : settings.companyName;
    PdfBlock name;
    invPt(name, company, invStyle(10, true));
    PdfBlock mark;
    invPt(mark, InvoicePdf::docLabel(op) + QStringLiteral(" n° ") + op.invoiceNumber + QStringLiteral(" (suite)"),
          invStyle(9, true, kInvRouge, Qt::AlignRight));
    QList<double> widths;
    QList<double> points;
    std::vector<PdfBlock> columns;
    // Same parallel lists as in invHeader, with a 20-point logo in a 26-point column. The two text
    // columns both have width 1 and share what is left equally.
    if (!logo.isNull()) {
        PdfBlock picture;
        picture.image(logo, QSizeF(20, 20));
        columns.push_back(std::move(picture));
        widths << 0;
        points << 26;
    }
    columns.push_back(std::move(name));
    widths << 1;
    points << 0;
    columns.push_back(std::move(mark));
    widths << 1;
    points << 0;
    PdfBlock header;
    header.columns(std::move(widths), std::move(columns), std::move(points));
    // The rule and the space belong to the header block, so they come with it on each later page.
    header.rule(0.5, kInvFilet);
    header.space(10);
    return header;
}

void invParties(PdfBlock& body, const FieldOperation& op)
{
    PdfBlock left;
    invPt(left, QStringLiteral("CLIENT"), invStyle(8, true, kInvGris));
    // The first non-empty of company, contact name and displayed phone number, so a client without
    // a name is still identified.
    QString name = op.client.entreprise;
    if (name.isEmpty())
        name = op.contactName;
    if (name.isEmpty())
        name = models::telephoneAffiche(op.phone);
    invPt(left, name, invStyle(11, true));
    if (!op.client.adresse.isEmpty())
        invPt(left, op.client.adresse, invStyle(9));
    if (!op.client.telAppel.isEmpty())
        invPt(left, QStringLiteral("Tél. ") + op.client.telAppel, invStyle(9));
    // Printed in every case, unlike the address and the call number: without a WhatsApp number of
    // its own, the client gets the operation's phone.
    invPt(left,
          QStringLiteral("WhatsApp ") +
              models::telephoneAffiche(op.client.telWhatsapp.isEmpty() ? op.phone : op.client.telWhatsapp),
          invStyle(9));

    PdfBlock right;
    const Qt::Alignment r = Qt::AlignRight;
    // An invoice is issued, while a sale or an advance is money received, hence the two headings
    // over the same agent's name.
    invPt(right, op.kind == OperationKind::invoice ? QStringLiteral("ÉMISE PAR") : QStringLiteral("ENCAISSÉ PAR"),
          invStyle(8, true, kInvGris, r));
    invPt(right, op.userName, invStyle(11, true, kInvFonce, r));
    if (!op.idSuc.isEmpty())
        invPt(right, QStringLiteral("Point de vente ") + op.idSuc, invStyle(9, false, kInvFonce, r));
    // A payment mode may be set on an operation with nothing paid yet; the test on the amount
    // keeps an unpaid invoice from saying it was paid by that mode.
    if (!op.paymentModeLabel.isEmpty() && op.paid > 0)
        invPt(right, QStringLiteral("Payé par ") + op.paymentModeLabel, invStyle(9, true, kInvRouge, r));
    invPt(right, QStringLiteral("Réf. ") + op.iu, invStyle(8, false, kInvGris, r));

    PdfBlock inner;
    std::vector<PdfBlock> columns;
    // Pushed one by one because a braced list would copy the blocks: the elements of an
    // initializer list are const and can't be moved from.
    columns.push_back(std::move(left));
    columns.push_back(std::move(right));
    inner.columns({1, 1}, std::move(columns));
    body.box(std::move(inner), {}, kInvFilet, QMarginsF(12, 10, 12, 10));
}

void invTable(PdfBlock& body, const FieldOperation& op)
{
    documents::PdfTable table;
    // Widths, alignments, headings and the cells of addRow share one column order. Adding a column
    // means changing all four.
    table.widths = {5, 1.2, 2, 2};
    table.alignments = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight};
    table.heading = {QStringLiteral("DÉSIGNATION"), QStringLiteral("QTÉ"), QStringLiteral("P.U."),
                     QStringLiteral("TOTAL")};
    table.headingStyle = invStyle(9, true, kInvBlanc);
    table.headingBackground = kInvFonce;
    table.gridColor = kInvFilet;
    table.outerFrame = false;
    table.padding = 8;
    table.verticalPadding = 7;
    table.style = invStyle(9.5);
    for (const auto& line : op.lines) {
        // The row total is price times quantity, before any discount: 4 at 12.50 shows 50. Each
        // row uses its own line's currency, so rows of different currencies may follow one
        // another; discount and VAT appear only in invTotals.
        table.addRow({documents::printable(line.name), QString::number(line.qte), models::prixUnitaireTexte(line.pv, line.devise),
                      models::montantTexte(line.pv * static_cast<double>(line.qte), line.devise)});
    }
    body.table(std::move(table));
}

void invRow(PdfBlock& block, const QString& label, double amount, const QString& currency, bool emphasised = false)
{
    // The emphasised form is for the figure that closes a currency's totals: larger, bold and with
    // a red amount.
    if (emphasised)
        block.pair(documents::printable(label), models::montantTexte(amount, currency), invStyle(12, true),
                   invStyle(12, true, kInvRouge));
    else
        block.pair(documents::printable(label), models::montantTexte(amount, currency), invStyle(9.5, false, kInvGris),
                   invStyle(9.5, false, kInvFonce));
}

// Goes through the currencies of `totals` and looks up the payment for each, so a currency found
// only in `paid` gets no section.
PdfBlock invTotals(const FieldOperation& op, const models::MontantsParDevise& totals,
                   const models::MontantsParDevise& paid)
{
    PdfBlock block;
    const bool several = totals.size() > 1;
    for (const QString& currency : totals.keys()) {
        const double t = totals.value(currency);
        const double p = paid.value(currency, 0.0);
        // Asks contains() first so that a currency without stored detail stays empty. It then
        // prints its total and payment rows without a breakdown.
        const std::optional<models::TotauxDevise> detail =
            op.totalsDetail.contains(currency) ? std::optional(op.totalsDetail.value(currency)) : std::nullopt;
        // The currency heading helps only when sections follow one another; with a single currency
        // the amounts already carry it.
        if (several) {
            block.space(4);
            invPt(block, QStringLiteral("EN ") + currency, invStyle(8, true, kInvGris));
        }
        // The 0.009 used through this function lies just under one cent, so a residue of
        // floating-point arithmetic counts as zero while a real cent still counts.
        const bool taxed = detail && detail->tva > 0.009;
        // With stored figures of 200 gross, 20 discount, 180 before tax and 28.80 VAT, the rows
        // read Sous-total 200, Remise -20, Total hors taxes 180, TVA 28.80, then Total TTC 208.80
        // if that is the currency's total. With neither discount nor VAT, the subtotal would only
        // repeat the total, so the whole breakdown is left out.
        if (detail && (detail->remise > 0.009 || taxed)) {
            invRow(block, QStringLiteral("Sous-total"), detail->brut, currency);
            if (detail->remise > 0.009) {
                const QString value = InvoicePdf::remiseText(op, currency);
                block.pair(documents::printable(QStringLiteral("Remise ") + value),
                           QStringLiteral("-") + models::montantTexte(detail->remise, currency),
                           invStyle(9.5, false, kInvGris), invStyle(9.5, false, kInvFonce));
            }
            if (taxed) {
                invRow(block, QStringLiteral("Total hors taxes"), detail->ht, currency);
                invRow(block, QStringLiteral("TVA"), detail->tva, currency);
            }
        }
        invRow(block, taxed ? QStringLiteral("Total TTC") : QStringLiteral("Total"), t, currency);
        // An advance stresses what was paid, the other kinds what is still owed. For a total of
        // 500 with 50 paid, this branch emphasises 50 and adds a plain row of 450 remaining.
        if (op.kind == OperationKind::demo) {
            block.rule(0.5, kInvFilet);
            invRow(block, QStringLiteral("AVANCE PAYÉE"), p, currency, true);
            if (t - p > 0.009)
                invRow(block, QStringLiteral("Reste à payer"), t - p, currency);
        } else {
            // Shown only for a part payment. With 100 due and 40 paid, it prints 40 here and 60 as
            // the emphasised remainder; with nothing paid, the remainder equals the total and this
            // row would say nothing.
            if (p > 0 && t - p > 0.009)
                invRow(block, QStringLiteral("Déjà versé"), p, currency);
            block.rule(0.5, kInvFilet);
            // A remainder below a cent counts as paid: 100 due and 99.995 received leaves 0.005,
            // so the closing row is TOTAL PAYÉ with the total, 100, not the sum received.
            if (t - p > 0.009)
                invRow(block, QStringLiteral("RESTE À PAYER"), t - p, currency, true);
            else
                invRow(block, QStringLiteral("TOTAL PAYÉ"), t, currency, true);
        }
    }
    return block;
}

PdfBlock invPaymentHistory(const FieldOperation& op)
{
    PdfBlock inner;
    invPt(inner, QStringLiteral("VERSEMENTS"), invStyle(8, true, kInvGris));
    // Payments are printed in their stored order, each in its own currency and without a sum. The
    // mode and the name are added only when present, each with its own separator, so a bare
    // payment shows just its date.
    for (const auto& payment : op.payments) {
        QString label = invLocalDate(payment.at);
        if (!payment.modeLabel.isEmpty())
            label += QStringLiteral(" · ") + payment.modeLabel;
        if (!payment.byName.isEmpty())
            label += QStringLiteral(" — ") + payment.byName;
        inner.pair(documents::printable(label), models::montantTexte(payment.amount, payment.devise), invStyle(9),
                   invStyle(9, true));
    }
    PdfBlock block;
    block.box(std::move(inner), {}, kInvFilet, QMarginsF(10, 8, 10, 8));
    return block;
}

// The accent colours the title and the tint fills the box, which has no border colour. Shared by
// the advance and due notices.
PdfBlock invNotice(const QString& title, const QString& text, const QColor& accent, const QColor& tint)
{
    PdfBlock inner;
    invPt(inner, title, invStyle(9, true, accent));
    inner.space(2);
    invPt(inner, text, invStyle(9));
    PdfBlock block;
    block.box(std::move(inner), tint, {}, QMarginsF(10, 8, 10, 8));
    return block;
}

PdfBlock invAdvanceNotice(const FieldOperation& op)
{
    // Uses the operation's single paid amount and currency, not the per-currency map that the
    // totals are built from.
    QString text = QStringLiteral("Les frais de démonstration de ") + models::montantTexte(op.paid, op.devise) +
                   QStringLiteral(" sont entièrement déduits du prix de l'équipement si la commande est confirmée");
    // The full stop comes with the next piece of text, so the sentence is closed with or without a
    // due date.
    if (op.dueDate)
        text += QStringLiteral(" avant le ") + invLocalDate(*op.dueDate);
    text += QStringLiteral(". Passé ce délai, ils couvrent le déplacement et restent acquis.");
    return invNotice(QStringLiteral("AVANCE SUR COMMANDE"), text, kInvRouge, kInvTeinteRouge);
}

PdfBlock invDueNotice(const FieldOperation& op, const models::MontantsParDevise& remaining)
{
    // One text covers all the currencies, joined by a plus sign: 40 in one and 10 in another are
    // listed side by side, not summed.
    QString text = QStringLiteral("Montant restant dû : ") + models::montantsTexte(remaining, QStringLiteral("  +  ")) +
                   QStringLiteral(".");
    if (op.dueDate)
        text += QStringLiteral(" À régler au plus tard le ") + invLocalDate(*op.dueDate) + QStringLiteral(".");
    text += QStringLiteral(" Le règlement peut se faire en une ou plusieurs fois ; chaque versement donne lieu à un "
                           "reçu.");
    return invNotice(QStringLiteral("FACTURE EN ATTENTE DE RÈGLEMENT"), text, kInvAmbre, kInvTeinteAmbre);
}

// Expects a non-empty list, which compose checks: with none, the title and the introduction would
// stand over nothing.
PdfBlock invSituation(const QList<FieldOperation>& dettes)
{
    PdfBlock inner;
    invPt(inner, QStringLiteral("SITUATION DE VOTRE COMPTE"), invStyle(10, true, kInvRouge));
    invPt(inner, QStringLiteral("Hors la présente pièce, les factures suivantes restent ouvertes :"),
          invStyle(8.5, false, kInvGris));
    inner.space(4);
    // Grows by currency over all the listed invoices: remainders of 30 and 20 in one currency and
    // 5 in another end as two totals, 50 and 5.
    models::MontantsParDevise owed;
    for (const auto& dette : dettes) {
        const models::MontantsParDevise remaining = dette.remainingByCurrency();
        inner.pair(documents::printable(dette.invoiceNumber + QStringLiteral("   ") + invLocalDate(dette.createdAt)),
                   models::montantsTexte(remaining, QStringLiteral(" + ")), invStyle(9), invStyle(9));
        for (const QString& currency : remaining.keys()) {
            const double amount = remaining.value(currency);
            // A zero or negative remainder is not added, so an overpaid invoice can't lower what
            // the others still owe. The invoice's own row above is printed whatever its remainder.
            if (amount > 0)
                owed[currency] += amount;
        }
    }
    inner.rule(0.5, kInvFilet);
    for (const QString& currency : owed.keys())
        inner.pair(documents::printable(QStringLiteral("TOTAL DÛ, hors cette pièce")),
                   models::montantTexte(owed.value(currency), currency), invStyle(10, true),
                   invStyle(10, true, kInvRouge));
    PdfBlock block;
    block.box(std::move(inner), {}, kInvRouge, QMarginsF(10, 8, 10, 8), 1);
    return block;
}

PdfBlock invSignature(const FieldOperation& op, const models::InvoiceSettings& settings)
{
    PdfBlock left;
    // If the number can't be encoded, the drawing is skipped and the number below it still prints.
    if (auto code = documents::encodeQr(op.invoiceNumber)) {
        // The code is captured by value because the painter runs later, when the document is
        // rendered and this function has long returned.
        auto paint = [code = *code](QPainter& p) {
            QPen pen(kInvFilet);
            pen.setWidthF(0.6);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // The frame is inset by half the pen's 0.6 width, so the stroke stays inside the
            // 62-point square: 0.3 + 61.4 + 0.3 = 62. The code takes 52 points with 5 of white on
            // each side, and those margins help scanners find it.
            p.drawRoundedRect(QRectF(0.3, 0.3, 61.4, 61.4), 4, 4);
            documents::paintQr(p, code, QRectF(5, 5, 52, 52), QColor(Qt::black));
        };
        left.drawing(QSizeF(62, 62), std::move(paint), Qt::AlignHCenter);
    }
    left.space(2);
    invPt(left, op.invoiceNumber, invStyle(7, true, kInvFonce, Qt::AlignHCenter));
    PdfBlock right;
    invPt(right, QStringLiteral("VÉRIFICATION"), invStyle(9, true));
    invPt(right, QStringLiteral("Scannez ce code pour retrouver la pièce n° ") + op.invoiceNumber + QStringLiteral("."),
          invStyle(8.5, false, kInvGris));
    if (!settings.footer.isEmpty()) {
        right.space(4);
        invPt(right, settings.footer, invStyle(8.5, false, kInvFonce));
    }
    PdfBlock block;
    block.rule(0.5, kInvFilet);
    block.space(6);
    std::vector<PdfBlock> columns;
    columns.push_back(std::move(left));
    columns.push_back(std::move(right));
    // The first column is fixed at 90 points, wide enough for the 62-point drawing centred in it;
    // the text takes the rest.
    block.columns({0, 1}, std::move(columns), {90, 0});
    return block;
}

documents::PdfDocument::Watermark invWatermark(const FieldOperation& op, const std::optional<QString>& text)
{
    documents::PdfDocument::Watermark mark;
    mark.opacity = 0.07;
    mark.radians = 0.6;
    // A text given by the caller wins over the operation's state. The option is tested and not its
    // content, so an empty string gives an empty mark and not the PAYÉ one.
    if (text) {
        mark.text = *text;
        mark.style = invStyle(80, true, kInvRouge);
    } else if (op.kind == OperationKind::invoice && !op.isSettled()) {
        // The longer the built-in word, the smaller its size: 110 for this one against 150 for the
        // shorter PAYÉ.
        mark.text = QStringLiteral("À PAYER");
        mark.style = invStyle(110, true, kInvAmbre);
    } else {
        mark.text = QStringLiteral("PAYÉ");
        mark.style = invStyle(150, true, kInvRouge);
    }
    return mark;
}

} // namespace

QString InvoicePdf::fileName(const FieldOperation& operation)
{
    return operation.invoiceNumber + QStringLiteral(".pdf");
}

QString InvoicePdf::docLabel(const FieldOperation& operation)
{
    switch (operation.kind) {
    case OperationKind::invoice:
        // The label follows the balance at the time of the call: the same invoice changes title
        // once settled, and so does its header on later pages.
        return operation.isSettled() ? QStringLiteral("FACTURE ACQUITTÉE") : QStringLiteral("FACTURE");
    case OperationKind::sale:
        return QStringLiteral("REÇU DE VENTE");
    case OperationKind::demo:
        // Leaves the switch for the final return, which keeps a value on every path. With no
        // default case, compilers can warn when a new kind isn't handled.
        break;
    }
    return QStringLiteral("REÇU D'AVANCE");
}

QString InvoicePdf::remiseText(const FieldOperation& operation, const QString& currency)
{
    switch (operation.remiseType) {
    case models::RemiseType::montant:
        // A fixed discount is shown in the currency asked for, a percentage without one. A value
        // of 10 reads as 10 and the currency, or as 10 %.
        return models::montantTexte(operation.remiseValeur) + QStringLiteral(" ") + currency;
    case models::RemiseType::pourcentage:
        return models::montantTexte(operation.remiseValeur) + QStringLiteral(" %");
    case models::RemiseType::aucune:
        break;
    }
    return {};
}

QImage InvoicePdf::logoImage(const std::optional<QByteArray>& bytes, const QString& debugPrefix)
{
    // No bytes is an ordinary case and returns a null image silently; bytes that can't be decoded
    // return one too, but are logged. The headers test for null and leave the logo out.
    if (!bytes)
        return {};
    // QBuffer needs a modifiable array and doesn't own it, so this copy has to outlive both the
    // buffer and the reader. The reader opens the buffer itself.
    QByteArray data = *bytes;
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull())
        zlog("", debugPrefix + reader.errorString());
    return image;
}

documents::PdfDocument InvoicePdf::compose(const FieldOperation& operation, const models::InvoiceSettings& settings,
                                           const QList<FieldOperation>& dettesAnterieures, const QImage& logo,
                                           const std::optional<QString>& watermarkText)
{
    // The bottom margin is 6 points smaller than the other three.
    documents::PdfDocument doc(documents::PageFormat::a4(QMarginsF(36, 36, 36, 30)));
    doc.setTitle(QStringLiteral("Facture ") + operation.invoiceNumber);
    doc.setAuthor(settings.companyName);
    doc.setWatermark(invWatermark(operation, watermarkText));
    // Built from the same operation, settings and decoded logo as the first page's header, so both
    // show the same label and company.
    doc.setLaterPageHeader(invLaterHeader(operation, settings, logo));
    doc.setFooterNote(QStringLiteral("Document émis électroniquement, valable sans signature."), kInvFilet, 8);
    doc.setPageNumbers(true, invStyle(8, false, kInvGris, Qt::AlignRight), true);

    const models::MontantsParDevise totals = operation.totalsByCurrency();
    const models::MontantsParDevise paid = operation.paidByCurrency();
    // A reference into `doc`: the blocks appended below land directly in the document that is
    // returned.
    PdfBlock& body = doc.body();
    invHeader(body, operation, settings, logo);
    body.space(18);
    invParties(body, operation);
    body.space(18);
    invTable(body, operation);
    body.space(14);

    // Gathers everything after the article table in one block, handed over at the end with
    // keepTogether, so the totals aren't parted from the notices and the signature.
    PdfBlock closing;
    PdfBlock totalsBlock = invTotals(operation, totals, paid);
    // Only the left side is padded: a content width of 500 gives an inset of 240 and leaves 260
    // for the totals. The max keeps the margin from going negative on a format narrower than the
    // totals.
    const double inset = std::max(0.0, doc.format().contentWidth() - kInvTotalsWidth);
    closing.box(std::move(totalsBlock), {}, {}, QMarginsF(inset, 0, 0, 0));
    // A single payment is already told by the totals and the payment mode, so the history starts
    // at two.
    if (operation.payments.size() >= 2) {
        closing.space(12);
        closing.keepTogether(invPaymentHistory(operation));
    }
    if (operation.kind == OperationKind::demo) {
        closing.space(14);
        closing.keepTogether(invAdvanceNotice(operation));
    }
    // Excludes the advance notice, since the kinds differ. A settled invoice gets neither.
    if (operation.kind == OperationKind::invoice && !operation.isSettled()) {
        closing.space(14);
        closing.keepTogether(invDueNotice(operation, operation.remainingByCurrency()));
    }
    // The caller chooses these invoices; they are printed as given, with no check that the current
    // one isn't among them.
    if (!dettesAnterieures.isEmpty()) {
        closing.space(16);
        closing.keepTogether(invSituation(dettesAnterieures));
    }
    closing.space(16);
    closing.keepTogether(invSignature(operation, settings));
    // Comes last because `closing` is moved from here; a section added after this line would not
    // reach the page.
    body.keepTogether(std::move(closing));
    return doc;
}

// Taken by value: the coroutine's frame keeps its own copies while it waits for the logo and the
// rendering, whatever the caller does with its objects.
QCoro::Task<QByteArray> InvoicePdf::build(FieldOperation operation, models::InvoiceSettings settings,
                                          InvoicePdfOptions options)
{
    std::optional<QByteArray> bytes = options.logo;
    // Logo bytes passed in the options skip the fetch. Bytes that are present but empty count as
    // passed too, and lead to a document without a logo.
    if (!bytes) {
        const QString url = settings.logoUrl;
        bytes = co_await documents::fetchLogo(url);
    }
    // An unreadable logo doesn't stop the document: the null image just removes the logo column.
    const QImage logo = logoImage(bytes, QStringLiteral("Logo facture illisible : "));
    documents::PdfDocument doc = compose(operation, settings, options.dettesAnterieures, logo, options.watermarkText);
    // The document is moved out, so `doc` must not be used after this line.
    QByteArray pdf = co_await documents::buildInBackground(std::move(doc));
    co_return pdf;
}

} // namespace zerya::operations
