/*
 * Turns the agents' pay statements for a period into a printable PDF. The entry point fetches the
 * logo, then composes and builds the document on a worker pool; composing relies only on its
 * arguments and the constants below. One list of currencies drives the summary table's headings,
 * agent rows and total row, so these must all be filled in the same order. The pay items are first
 * worked out as plain texts, separate from their drawing, and then laid out in one box per agent.
 * Amounts in different currencies are never added together.
 */
#include "pay/services/decompte_pdf.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/values.h"
#include "common/documents/entete_rh_pdf.h"
#include "common/documents/logo_cache.h"
#include "common/models/centimes.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/models/palette.h"
#include "pay/models/schema_commercial.h"

#include <QPainter>

#include <algorithm>
#include <map>
#include <vector>

namespace zerya::services {

namespace {

// These shared values are only read after start-up, which matters because composing and painting
// run on pool threads.
const QColor kDecompteRouge = QColor::fromRgba(palette::kBrandRed);
const QColor kDecompteEncre = QColor::fromRgba(palette::paper::kInk);
const QColor kDecompteGris = QColor::fromRgba(palette::paper::kGreyText);
const QColor kDecompteFilet = QColor::fromRgba(palette::paper::kRule);
const QColor kDecompteAvertissement = QColor::fromRgba(palette::paper::kWarningTint);

const QString kDecompteTitre = QStringLiteral("Traitement des commerciaux");

QString decompteN(double montant)
{
    return models::montantTexte(montant);
}

// Writes the amounts side by side, each followed by its currency and joined by " + ", in the order
// the map gives its keys. An empty map gives an empty text, so callers that print a label in front
// check for emptiness first.
QString decompteEntrees(const models::MontantsParDevise& montants)
{
    QStringList parts;
    for (const QString& devise : montants.keys())
        parts << decompteN(montants.value(devise)) + QLatin1Char(' ') + devise;
    return parts.join(QStringLiteral(" + "));
}

QString decompteDate(const QDate& jour)
{
    return models::dateTexte(jour);
}

// Letterhead of the first page: the company on the left, the title, period and edition day on the
// right, closed by a red rule. A blank address adds no line.
documents::PdfBlock decompteEntete(const models::InvoiceSettings& settings, const QImage& logo, const QDate& du,
                                   const QDate& au, const QDate& edition)
{
    documents::PdfBlock identite;
    identite.text(documents::pdfTexte(settings.companyName), documents::styleRh(13, true, kDecompteEncre));
    if (!settings.address.trimmed().isEmpty())
        identite.text(documents::pdfTexte(settings.address.trimmed()), documents::styleRh(8, false, kDecompteGris));

    documents::PdfBlock titre;
    titre.text(QStringLiteral("TRAITEMENT DES COMMERCIAUX"), documents::styleRh(12, true, kDecompteRouge, Qt::AlignRight))
        .text(documents::pdfTexte(QStringLiteral("Du ") + decompteDate(du) + QStringLiteral(" au ") + decompteDate(au)),
              documents::styleRh(9, false, kDecompteEncre, Qt::AlignRight))
        .text(documents::pdfTexte(QStringLiteral("Édité le ") + decompteDate(edition)),
              documents::styleRh(8, false, kDecompteGris, Qt::AlignRight));

    documents::PdfBlock entete;
    std::vector<documents::PdfBlock> colonnes;
    // Without a logo the two text blocks share the width equally, so no empty square is left where
    // the image would be.
    if (logo.isNull()) {
        colonnes.push_back(std::move(identite));
        colonnes.push_back(std::move(titre));
        entete.columns({1, 1}, std::move(colonnes));
    } else {
        documents::PdfBlock carre;
        carre.image(logo, QSizeF(40, 40), Qt::AlignHCenter);
        colonnes.push_back(std::move(carre));
        // An empty block serves as the gap between logo and company name. The column lists below
        // count it: four blocks, four weights and four widths, where 40 and 10 are fixed and the
        // two texts share the rest equally.
        colonnes.emplace_back();
        colonnes.push_back(std::move(identite));
        colonnes.push_back(std::move(titre));
        entete.columns({0, 0, 1, 1}, std::move(colonnes), {40, 10, 0, 0});
    }
    documents::filetRh(entete, 8, 1.4, kDecompteRouge, 12);
    return entete;
}

// Slim reminder of the company and the title, handed to the document as the header of the pages
// after the first, which has the full letterhead instead.
documents::PdfBlock decompteBandeau(const models::InvoiceSettings& settings)
{
    documents::PdfBlock bandeau;
    bandeau.pair(documents::pdfTexte(settings.companyName), kDecompteTitre, documents::styleRh(8, false, kDecompteGris),
                 documents::styleRh(8, false, kDecompteGris, Qt::AlignRight));
    documents::filetRh(bandeau, 3, 0.6, kDecompteFilet, 10);
    return bandeau;
}

// Printed only for a partial calculation. It changes none of the figures, so this box is the only
// thing on paper that tells the reader they are incomplete.
documents::PdfBlock decompteAvertissement()
{
    documents::PdfBlock texte;
    texte.text(documents::pdfTexte(QStringLiteral("PÉRIODE TROP LARGE : le calcul a été borné et ces chiffres sont incomplets. "
                                       "Ne payez rien sur cette base — resserrez la période.")),
               documents::styleRh(8.5, false, kDecompteEncre));
    documents::PdfBlock bloc;
    bloc.box(std::move(texte), kDecompteAvertissement, {}, QMarginsF(7, 7, 7, 7), 0);
    bloc.space(10);
    return bloc;
}

QString decompteEntier(qint64 valeur)
{
    return QString::number(valeur);
}

// Summary table with one row per agent and a closing total row. The agent rows show what is due,
// while `totaux` is supplied by the caller and printed as given. With no statements, the five
// fixed headings and the total row remain.
documents::PdfTable decompteTableau(const QList<models::DecompteCommercial>& decomptes, const QStringList& devises,
                                    const models::MontantsParDevise& totaux)
{
    documents::PdfTable table;
    // Headings, widths and alignments are parallel lists: a column added to one must be added to
    // the others, to each agent row and to the total row. With two currencies, each list ends up
    // with 5 + 2 = 7 entries.
    table.heading = {QStringLiteral("Agent"), QStringLiteral("Jours"), QStringLiteral("Visites"),
                     documents::pdfTexte(QStringLiteral("Démos")), QStringLiteral("Ventes")};
    table.widths = {2.6, 0.8, 1.1, 0.8, 1.1};
    table.alignments = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight};
    for (const QString& devise : devises) {
        table.heading << documents::pdfTexte(QStringLiteral("Dû (") + devise + QLatin1Char(')'));
        table.widths << 1.4;
        table.alignments << Qt::AlignRight;
    }
    table.style = documents::styleRh(8.5, false, kDecompteEncre);
    table.headingStyle = documents::styleRh(8.5, true, Qt::white);
    table.headingBackground = kDecompteRouge;
    table.gridColor = kDecompteFilet;

    for (const models::DecompteCommercial& d : decomptes) {
        QStringList cells{documents::pdfTexte(d.nom), decompteEntier(d.jours)};
        QString visites = decompteEntier(d.visites);
        // The visits expected over the period are the days times the daily target: 5 days at 8
        // visits give 40, so 32 visits read "32 / 40". With no target the product is 0 and the
        // count stands alone.
        const qint64 attendues = d.jours * d.visitesJour;
        if (attendues >= 1)
            visites += QStringLiteral(" / ") + decompteEntier(attendues);
        QString ventes = decompteEntier(d.ventes);
        if (d.ventesMois >= 1)
            ventes += QStringLiteral(" / ") + decompteEntier(d.ventesMois);
        cells << visites << decompteEntier(d.demos) << ventes;
        // Goes through the shared currency list, not the agent's own keys: an agent with nothing
        // due in a currency gets a 0 there, and the later cells stay under their headings.
        for (const QString& devise : devises)
            cells << decompteN(d.du.value(devise, 0));
        table.addRow(std::move(cells));
    }
    // The four empty cells cover days, visits, demos and sales, so that the first amount falls
    // under the first currency column.
    QStringList total{QStringLiteral("TOTAL"), {}, {}, {}, {}};
    for (const QString& devise : devises)
        total << decompteN(totaux.value(devise, 0));
    table.addRow(std::move(total), {}, true);
    return table;
}

// Lays out one pay item as label, amount and note. The fixed widths of 70 and 96 line up the items
// of a box, and the note takes the remaining width.
void decompteLigne(documents::PdfBlock& boite, const DecomptePdf::Poste& poste)
{
    documents::PdfBlock libelle;
    libelle.text(documents::pdfTexte(poste.libelle), documents::styleRh(8.5, false, kDecompteEncre));
    documents::PdfBlock montant;
    montant.text(documents::pdfTexte(poste.montant), documents::styleRh(8.5, true, kDecompteEncre));
    documents::PdfBlock note;
    note.text(documents::pdfTexte(poste.note), documents::styleRh(8, false, kDecompteGris));
    std::vector<documents::PdfBlock> colonnes;
    colonnes.push_back(std::move(libelle));
    colonnes.push_back(std::move(montant));
    colonnes.push_back(std::move(note));
    boite.columns({0, 0, 1}, std::move(colonnes), {70, 96, 0});
    boite.space(2);
}

// One agent's framed box: name, pay items, payments already made, then the money collected through
// his sales. The last two parts appear only when there is something to report.
documents::PdfBlock decompteBoite(const models::DecompteCommercial& d)
{
    documents::PdfBlock contenu;
    contenu.text(documents::pdfTexte(d.nom), documents::styleRh(10, true, kDecompteEncre)).space(3);
    for (const DecomptePdf::Poste& poste : DecomptePdf::postes(d))
        decompteLigne(contenu, poste);
    // Three outcomes: no payment prints nothing, a payment with nothing left prints the settled
    // line in grey, and a payment with a remainder prints both amounts in red. With 100 due and 60
    // paid in one currency, the line gives 60 as paid and 40 as left.
    if (!d.paye.isEmpty()) {
        const models::MontantsParDevise reste = d.reste();
        contenu.space(3);
        if (reste.isEmpty())
            contenu.text(documents::pdfTexte(QStringLiteral("Déjà soldé : ") + decompteEntrees(d.payeParDevise())),
                         documents::styleRh(8.5, true, kDecompteGris));
        else
            contenu.text(documents::pdfTexte(QStringLiteral("Déjà versé ") + decompteEntrees(d.payeParDevise())
                                  + QStringLiteral(" - reste ") + decompteEntrees(reste)),
                         documents::styleRh(8.5, true, kDecompteRouge));
    }
    if (!d.encaisse.isEmpty())
        contenu.space(3).text(documents::pdfTexte(QStringLiteral("Encaissé par ses ventes : ") + decompteEntrees(d.encaisse)),
                              documents::styleRh(8, false, kDecompteGris));
    documents::PdfBlock boite;
    boite.box(std::move(contenu), {}, kDecompteFilet, QMarginsF(7, 7, 7, 7), 1);
    boite.space(8);
    return boite;
}

documents::PdfBlock decompteSignature(const QString& libelle)
{
    documents::PdfBlock bloc;
    bloc.text(documents::pdfTexte(libelle), documents::styleRh(8, false, kDecompteGris)).space(26);
    // The line to sign on is a filled rectangle. The lambda captures nothing and reads only a
    // file-level constant, so it can still run after this function has returned, when the document
    // is painted.
    bloc.drawing(QSizeF(130, 0.8), [](QPainter& p) { p.fillRect(QRectF(0, 0, 130, 0.8), kDecompteFilet); });
    return bloc;
}

} // namespace

QString DecomptePdf::fileName(const QDate& du, const QDate& au)
{
    return QStringLiteral("Traitement-commerciaux-") + dayKey(du) + QLatin1Char('_') + dayKey(au)
           + QStringLiteral(".pdf");
}

// Collects each currency once, even when several agents share it. The final sort makes the column
// order independent of the order of the agents: CDF comes before USD whoever is listed first.
QStringList DecomptePdf::devises(const QList<models::DecompteCommercial>& decomptes)
{
    QStringList out;
    for (const models::DecompteCommercial& d : decomptes)
        for (const QString& devise : d.du.keys())
            if (!out.contains(devise))
                out << devise;
    std::sort(out.begin(), out.end());
    return out;
}

// Adds up the remainders currency by currency. Working in cents avoids the drift of binary
// fractions: 0.1 added three times as a double gives 0.30000000000000004, whereas 10 + 10 + 10
// cents give exactly 30.
models::MontantsParDevise DecomptePdf::totalReste(const QList<models::DecompteCommercial>& decomptes)
{
    std::map<QString, models::Centimes> sommes;
    for (const models::DecompteCommercial& d : decomptes) {
        const models::MontantsParDevise reste = d.reste();
        for (const QString& devise : reste.keys())
            sommes[devise] += models::Centimes::de(reste.value(devise));
    }
    models::MontantsParDevise out;
    for (const auto& [devise, somme] : sommes)
        out.insert(devise, somme.montant());
    return out;
}

// Builds the items in a fixed order: transport, fixed salary, commission. An item that does not
// apply is left out, so the list may be empty and the agent's box then shows no item line.
// Transport and salary read "earned / ceiling", for instance 8000 out of 10000, while commission
// has no ceiling.
QList<DecomptePdf::Poste> DecomptePdf::postes(const models::DecompteCommercial& d)
{
    QList<Poste> out;
    // The ceiling alone is enough to show the line, so an agent who earned no transport still sees
    // 0 against what was possible.
    if (d.transportPlafond > 0 || d.transportTotal > 0)
        out << Poste{QStringLiteral("Transport"),
                     decompteN(d.transportTotal) + QStringLiteral(" / ") + decompteN(d.transportPlafond)
                         + QLatin1Char(' ') + d.transportDevise,
                     decompteN(d.transportMontantJour) + QLatin1Char(' ') + d.transportDevise
                         + QStringLiteral(" par jour ouvré, ")
                         + models::conditionEnClair(d.transportCondition, d.transportIndicateur, d.transportDeborde)
                         + QStringLiteral(" — ") + decompteEntier(d.jours) + QStringLiteral(" jour(s)")};
    if (d.fixePlafond > 0) {
        QString note = models::conditionEnClair(d.fixeCondition, QStringLiteral("ventes"), false);
        // The sales count is added only when there is a target to compare it with, for example 12
        // sales out of 20.
        if (d.fixeObjectif >= 1)
            note += QStringLiteral(" — ") + decompteEntier(d.fixeFait) + QStringLiteral(" vente(s) sur ")
                    + decompteEntier(d.fixeObjectif);
        out << Poste{QStringLiteral("Salaire fixe"),
                     decompteN(d.fixeMontant) + QStringLiteral(" / ") + decompteN(d.fixePlafond) + QLatin1Char(' ')
                         + d.fixeDevise,
                     note};
    }
    if (d.commissionTotal > 0 || !d.commissionDetail.isEmpty()) {
        QString note = QStringLiteral("à l'unité vendue");
        if (!d.commissionDetail.isEmpty()) {
            QStringList vendus;
            // Products with no unit sold are skipped: with 3 units of one product and 0 of
            // another, only the first is named.
            for (const models::CommissionProduit& c : d.commissionDetail)
                if (c.unites > 0)
                    vendus << c.nom + QStringLiteral(" × ") + decompteEntier(c.unites);
            note = vendus.join(QStringLiteral(" · "));
        }
        out << Poste{QStringLiteral("Commission"), decompteN(d.commissionTotal) + QLatin1Char(' ') + d.commissionDevise,
                     note};
    }
    return out;
}

// Assembles the document from top to bottom; the order of the calls on the body is the order on
// paper. `partiel` only decides whether the warning is inserted between the letterhead and the
// table.
documents::PdfDocument DecomptePdf::compose(const QList<models::DecompteCommercial>& decomptes, const QDate& du,
                                            const QDate& au, bool partiel, const models::InvoiceSettings& settings,
                                            const QImage& logo, const QDate& edition)
{
    documents::PdfDocument doc(documents::PageFormat::a4(QMarginsF(38, 34, 38, 30)));
    doc.setTitle(kDecompteTitre);
    doc.setAuthor(settings.companyName);
    doc.setPageNumbers(true, documents::styleRh(7.5, false, kDecompteGris, Qt::AlignRight));
    doc.setPageNumberFormat(QStringLiteral("%1 / %2"));
    doc.setFooterNote(QStringLiteral("Montants par devise."), {}, 8);
    doc.setLaterPageHeader(decompteBandeau(settings));

    documents::PdfBlock& corps = doc.body();
    corps.keepTogether(decompteEntete(settings, logo, du, au, edition));
    if (partiel)
        corps.keepTogether(decompteAvertissement());
    // The total is what the cash desk pays out: what is left once the
    // payments already made are deducted, not what was due.
    corps.table(decompteTableau(decomptes, devises(decomptes), totalReste(decomptes)));
    corps.space(14);
    corps.text(documents::pdfTexte(QStringLiteral("LE DÉTAIL, AGENT PAR AGENT")), documents::styleRh(9.5, true, kDecompteRouge)).space(6);
    // Agents follow the order of the list received, the same as in the table. Each box is added as
    // a block to keep together, so that an agent's items and payments are read in one place.
    for (const models::DecompteCommercial& d : decomptes)
        corps.keepTogether(decompteBoite(d));
    corps.space(18);
    std::vector<documents::PdfBlock> signatures;
    signatures.push_back(decompteSignature(QStringLiteral("Établi par")));
    signatures.push_back(decompteSignature(QStringLiteral("Approuvé par")));
    signatures.push_back(decompteSignature(QStringLiteral("Caisse")));
    corps.columns({1, 1, 1}, std::move(signatures));
    return doc;
}

// The arguments are taken by value because the coroutine suspends while the logo loads: references
// could outlive the caller's objects, whereas copies live in the coroutine's own frame.
QCoro::Task<QByteArray> DecomptePdf::build(QList<models::DecompteCommercial> decomptes, QDate du, QDate au,
                                           bool partiel, models::InvoiceSettings settings)
{
    // The address is read before `settings` is moved into the job below; that move has to stay
    // after the fetch.
    const QString url = settings.logoUrl;
    const std::optional<QByteArray> octets = co_await documents::fetchLogo(url);
    const QImage logo = documents::imageRh(octets);
    // The edition day is the local date, read once here and passed on, so composing never consults
    // the clock and the same arguments describe the same document.
    const QDate edition = zerya::now().toLocalTime().date();
    // Three hundred agents take a few frames to describe: that too is done
    // on the pool, not only the layout and the painting.
    auto travail = [decomptes = std::move(decomptes), du, au, partiel, settings = std::move(settings), logo,
                    edition] { return compose(decomptes, du, au, partiel, settings, logo, edition).build(); };
    QByteArray pdf = co_await inBackground(std::move(travail));
    co_return pdf;
}

} // namespace zerya::services
