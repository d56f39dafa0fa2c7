/*
 * Lays out a purchase order or a proforma as an A4 document and turns it into PDF bytes. build
 * fetches the logo, has compose describe the whole document, then hands that description to a
 * background builder. compose adds blocks to one body in print order: letterhead, party box,
 * lines, totals, note, issuer and the workspace's footer. The two kinds share this layout; they
 * differ in the fixed texts chosen by type, in the validity date and in how the phone is shown.
 */
#include "trade/services/trade_pdf.h"

#include "common/models/palette.h"
#include "common/models/client_phone.h"
#include "common/documents/document_text.h"
#include "common/documents/logo_cache.h"
#include "common/documents/page_format.h"
#include "common/models/montant_texte.h"
#include "operations/services/invoice_pdf.h"

#include <QStringList>

#include <cmath>

namespace zerya::services {

using documents::PdfBlock;
using documents::PdfTable;
using documents::TextStyle;
using models::TradeDocType;

namespace {

const QColor kTradeRed = QColor::fromRgba(palette::kBrandRed);
const QColor kTradeGrey = QColor::fromRgba(palette::paper::kGreyTextPlain);
const QColor kTradeLightGrey = QColor::fromRgba(palette::paper::kGridTrade);

TextStyle tradeStyle(double size, bool bold = false, QColor color = QColor(Qt::black),
                     Qt::Alignment alignment = Qt::AlignLeft)
{
    TextStyle s;
    s.size = size;
    s.bold = bold;
    s.color = color;
    s.alignment = alignment;
    return s;
}

struct TradePdfTexts {
    QString title;
    QString watermark;
    QString partyCaption;
    QString unitPrice;
    QString footer;
};

TradePdfTexts tradePdfTexts(TradeDocType type)
{
    if (type == TradeDocType::po)
        return {QStringLiteral("BON DE COMMANDE"), QStringLiteral("COMMANDE"), QStringLiteral("FOURNISSEUR"),
                QStringLiteral("PU achat"),
                QStringLiteral("Document émis électroniquement, valable sans signature.")};
    return {QStringLiteral("FACTURE PROFORMA"), QStringLiteral("PROFORMA"), QStringLiteral("CLIENT"),
            QStringLiteral("PU"),
            QStringLiteral("Proforma sans valeur comptable : elle ne vaut ni facture ni preuve de paiement.")};
}

// Empty parts are dropped before joining, so no separator is left dangling: "A", "" and "B" give
// "A · B". When nothing remains the result is empty, which callers test to leave the line out.
QString tradeJoined(const QStringList& parts)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(QStringLiteral(" · "));
}

void tradeLetterhead(PdfBlock& body, const models::TradeDoc& doc, const models::InvoiceSettings& settings,
                     const QImage& logo, const TradePdfTexts& texts)
{
    PdfBlock company;
    // The company's name is the one line with a substitute; the address, contact and RCCM lines
    // disappear when empty, leaving no blank line behind.
    company.text(settings.companyName.isEmpty() ? QStringLiteral("Votre entreprise") : settings.companyName,
                 tradeStyle(14, true));
    if (!settings.address.isEmpty())
        company.text(settings.address, tradeStyle(8, false, kTradeGrey));
    const QString contact = tradeJoined({settings.phone, settings.email});
    if (!contact.isEmpty())
        company.text(contact, tradeStyle(8, false, kTradeGrey));
    if (!settings.rccm.isEmpty())
        company.text(QStringLiteral("RCCM ") + settings.rccm, tradeStyle(8, false, kTradeGrey));

    PdfBlock title;
    title.text(texts.title, tradeStyle(13, true, kTradeRed, Qt::AlignRight));
    title.text(QStringLiteral("N° ") + doc.number, tradeStyle(10, true, QColor(Qt::black), Qt::AlignRight));
    title.text(documents::dateFr(doc.createdAt), tradeStyle(9, false, kTradeGrey, Qt::AlignRight));
    // The validity is printed for proformas only, even if a purchase order holds a date.
    if (doc.type == TradeDocType::proforma && doc.validUntil)
        title.text(QStringLiteral("Valable jusqu'au ") + documents::dateFr(*doc.validUntil),
                   tradeStyle(9, false, kTradeGrey, Qt::AlignRight));

    // The three lists run in parallel: the same index describes one column, so an entry added to
    // one must be added to all. With a logo the widths are 0, 1, 0 and the points 58, 0, 190;
    // without it they are 1, 0 and 0, 190. A column has either a share or a size in points, never
    // both.
    QList<double> widths;
    QList<double> points;
    std::vector<PdfBlock> columns;
    if (!logo.isNull()) {
        PdfBlock picture;
        picture.image(logo, QSizeF(46, 46), Qt::AlignCenter);
        columns.push_back(std::move(picture));
        widths << 0;
        points << 58; // the box and 12 points of space
    }
    // The blocks are moved into the list, so company and title must be complete by now.
    columns.push_back(std::move(company));
    widths << 1;
    points << 0;
    columns.push_back(std::move(title));
    widths << 0;
    points << 190;
    body.columns(std::move(widths), std::move(columns), std::move(points));
}

void tradePartyBox(PdfBlock& body, const models::TradeDoc& doc, const TradePdfTexts& texts)
{
    PdfBlock party;
    party.text(texts.partyCaption, tradeStyle(7.5, true, kTradeGrey));
    party.space(2);
    // The dash keeps the name's line in the box when the document names nobody.
    party.text(doc.partyName.isEmpty() ? QStringLiteral("-") : doc.partyName, tradeStyle(11, true));
    // A proforma's client reads his number as every other document shows it.
    const QString phone =
        doc.type == models::TradeDocType::proforma ? models::telephoneAffiche(doc.partyPhone) : doc.partyPhone;
    const QString contact = tradeJoined({phone, doc.partyEmail});
    if (!contact.isEmpty())
        party.text(contact, tradeStyle(9, false, kTradeGrey));
    if (!doc.partyAddress.isEmpty())
        party.text(doc.partyAddress, tradeStyle(9, false, kTradeGrey));
    body.box(std::move(party), {}, kTradeLightGrey, QMarginsF(10, 10, 10, 10));
}

void tradeLinesTable(PdfBlock& body, const models::TradeDoc& doc, const TradePdfTexts& texts)
{
    PdfTable table;
    // The shares add up to 1: 0.46 + 0.12 + 0.21 + 0.21. Widths, alignments, heading and each row
    // follow the same order of four columns, so a new column has to be added to all of them.
    table.widths = {0.46, 0.12, 0.21, 0.21};
    table.alignments = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight};
    table.heading = {QStringLiteral("Article"), QStringLiteral("Qté"), texts.unitPrice, QStringLiteral("Total")};
    table.headingStyle = tradeStyle(9, true, QColor(Qt::white));
    table.headingBackground = kTradeRed;
    table.style = tradeStyle(9);
    table.gridColor = kTradeLightGrey;
    // Price and total carry the line's own currency, since one document may mix several. A
    // document without lines still gets the table with its heading.
    for (const models::TradeLine& line : doc.lines)
        table.addRow({line.name, models::montantTexte(line.qte),
                      models::prixUnitaireTexte(line.price, line.devise),
                      models::montantTexte(line.price * line.qte, line.devise)});
    body.table(std::move(table));
}

} // namespace

// Waits for nothing and fetches nothing: the result depends on the arguments, so the layout can be
// examined without building the PDF.
documents::PdfDocument TradePdf::compose(const models::TradeDoc& doc, const models::InvoiceSettings& settings,
                                         const QImage& logo)
{
    const TradePdfTexts texts = tradePdfTexts(doc.type);
    documents::PdfDocument pdf(documents::PageFormat::a4(QMarginsF(36, 36, 36, 30)));
    pdf.setTitle(texts.title + QLatin1Char(' ') + doc.number);
    pdf.setAuthor(settings.companyName);
    pdf.setWatermark({texts.watermark, tradeStyle(86, true, kTradeRed, Qt::AlignCenter), 0.07, 0.6});
    pdf.setPageNumbers(true, tradeStyle(7.5, true, kTradeGrey, Qt::AlignRight), true);
    pdf.setFooterNote(texts.footer, kTradeLightGrey, 8);

    // The reference matters: the blocks must land in the document returned below, and a copy would
    // leave it empty.
    PdfBlock& body = pdf.body();
    tradeLetterhead(body, doc, settings, logo, texts);
    body.space(16);
    tradePartyBox(body, doc, texts);
    body.space(14);
    tradeLinesTable(body, doc, texts);
    body.space(12);
    // One total is printed per currency, as amounts in different currencies cannot be added. Lines
    // in USD and CDF give two totals, in the order of the lines; a document without lines gives
    // none.
    for (const auto& [currency, total] : doc.totals())
        body.text(QStringLiteral("TOTAL ") + currency + QStringLiteral(" : ") + models::montantTexte(total),
                  tradeStyle(11, true, QColor(Qt::black), Qt::AlignRight));
    if (!doc.note.isEmpty()) {
        body.space(12);
        body.text(QStringLiteral("Note : ") + doc.note, tradeStyle(9, false, kTradeGrey));
    }
    body.space(20);
    PdfBlock issuer;
    issuer.text(QStringLiteral("Émis par"), tradeStyle(8, false, QColor(Qt::black), Qt::AlignHCenter));
    issuer.space(24);
    issuer.text(doc.byName, tradeStyle(9, false, kTradeGrey, Qt::AlignHCenter));
    PdfBlock signature;
    // The empty first column takes the remaining width and pushes the issuer into a 160-point
    // column on the right. The caption, the gap and the name go in as a single block.
    signature.columns({1, 0}, {PdfBlock(), std::move(issuer)}, {0, 160});
    body.keepTogether(std::move(signature));
    if (!settings.footer.isEmpty()) {
        body.space(14);
        body.text(settings.footer, tradeStyle(8, false, kTradeGrey));
    }
    return pdf;
}

// The document and settings are taken by value because the coroutine suspends before using them
// again: references could outlive the caller's objects.
QCoro::Task<QByteArray> TradePdf::build(models::TradeDoc doc, models::InvoiceSettings settings)
{
    const std::optional<QByteArray> bytes = co_await documents::fetchLogo(settings.logoUrl);
    // The logo may be absent. Whatever image results is passed on, and compose leaves out the
    // picture and its column when it is null.
    const QImage logo = operations::InvoicePdf::logoImage(bytes, QStringLiteral("Logo du document commercial illisible : "));
    QByteArray pdf = co_await documents::buildInBackground(compose(doc, settings, logo));
    co_return pdf;
}

} // namespace zerya::services
