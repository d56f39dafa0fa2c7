#include "subscribers/services/abo_invoice_pdf.h"

#include "common/models/palette.h"
#include "common/documents/logo_cache.h"

#include <cmath>

namespace zerya::services {

using documents::PdfBlock;
using documents::PdfTable;
using documents::TextStyle;
using models::montantAbo;

namespace {

const QColor kAboPdfSombre = QColor::fromRgba(palette::paper::kInk);
const QColor kAboPdfGris = QColor::fromRgba(palette::paper::kGreyText);
const QColor kAboPdfRouge = QColor::fromRgba(palette::kBrandRed);
const QColor kAboPdfVert = QColor::fromRgba(palette::kDoneGreen);
const QColor kAboPdfFilet = QColor::fromRgba(palette::paper::kRule);
const QColor kAboPdfEntete = QColor::fromRgba(palette::paper::kShade);
const QColor kAboPdfRougePale = QColor::fromRgba(palette::paper::kPaleRed);
const QColor kAboPdfVertPale = QColor::fromRgba(palette::paper::kPaleGreen);

TextStyle aboPdfStyle(double size, const QColor& color, bool bold = false, Qt::Alignment align = Qt::AlignLeft)
{
    return TextStyle{size, bold, false, align, color};
}

QString aboPdfQuantite(double q)
{
    if (q == std::floor(q) && std::abs(q) < 1e15)
        return QString::number(qint64(q));
    return QString::number(q, 'g', 12);
}

QString aboPdfJoints(const QStringList& parts)
{
    QStringList kept;
    for (const QString& p : parts) {
        if (!p.trimmed().isEmpty())
            kept << p;
    }
    return kept.join(QStringLiteral(" - "));
}

PdfBlock aboPdfEntete(const models::FactureAbo& f, const models::InvoiceSettings& s, const QImage& logo)
{
    PdfBlock societe;
    societe.text(s.companyName.isEmpty() ? QStringLiteral("Votre entreprise") : s.companyName,
                 aboPdfStyle(15, kAboPdfSombre, true));
    const QString contact = aboPdfJoints({s.phone, s.email});
    const QString registres = aboPdfJoints({s.rccm.isEmpty() ? QString() : QStringLiteral("RCCM ") + s.rccm,
                                            s.idNational.isEmpty() ? QString() : QStringLiteral("ID Nat. ") + s.idNational});
    for (const QString& ligne : {s.address, contact, registres}) {
        if (!ligne.trimmed().isEmpty())
            societe.text(ligne, aboPdfStyle(8.5, kAboPdfGris));
    }

    PdfBlock droite;
    droite.text(QStringLiteral("FACTURE"), aboPdfStyle(17, kAboPdfRouge, true, Qt::AlignRight));
    droite.text(f.numero, aboPdfStyle(10, kAboPdfSombre, false, Qt::AlignRight));
    droite.space(3);
    droite.text(QStringLiteral("Émise le ") + models::dateFacture(f.date), aboPdfStyle(8.5, kAboPdfGris, false, Qt::AlignRight));

    PdfBlock entete;
    if (!logo.isNull()) {
        PdfBlock image;
        image.image(logo, QSizeF(46, 46));
        entete.columns({0, 1, 1}, {std::move(image), std::move(societe), std::move(droite)}, {58, 0, 170});
    } else {
        entete.columns({1, 1}, {std::move(societe), std::move(droite)}, {0, 170});
    }
    entete.space(10).rule(1.6, kAboPdfRouge).space(12);
    return entete;
}

PdfBlock aboPdfDestinataire(const models::Abonne& a, const models::FactureAbo& f,
                            const std::optional<models::FormuleAbo>& formule)
{
    PdfBlock gauche;
    gauche.text(QStringLiteral("FACTURÉ À"), aboPdfStyle(8, kAboPdfGris, true));
    gauche.space(3);
    gauche.text(a.titre(), aboPdfStyle(12, kAboPdfSombre, true));
    for (const QString& ligne : {a.telephone, a.email, a.ville}) {
        if (!ligne.trimmed().isEmpty())
            gauche.text(ligne, aboPdfStyle(9, kAboPdfGris));
    }

    PdfBlock paires;
    auto paire = [&paires](const QString& label, const QString& valeur) {
        PdfBlock l;
        l.text(label, aboPdfStyle(8.5, kAboPdfGris));
        PdfBlock v;
        v.text(valeur, aboPdfStyle(9, kAboPdfSombre, true));
        paires.columns({0, 1}, {std::move(l), std::move(v)}, {82, 0});
        paires.space(2);
    };
    paire(QStringLiteral("Objet"), f.periode);
    if (formule)
        paire(QStringLiteral("Formule"), formule->nom);
    paire(QStringLiteral("À régler avant le"), models::dateFacture(f.echeance));
    PdfBlock droite;
    droite.box(std::move(paires), QColor(), kAboPdfFilet, QMarginsF(9, 9, 9, 9));

    PdfBlock rangee;
    rangee.columns({1, 0}, {std::move(gauche), std::move(droite)}, {0, 230});
    return rangee;
}

PdfTable aboPdfLignes(const models::FactureAbo& f)
{
    PdfTable t;
    t.widths = {5, 1.1, 1.8, 1.8};
    t.alignments = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight};
    t.heading = {QStringLiteral("Désignation"), QStringLiteral("Qté"), QStringLiteral("P. U."), QStringLiteral("Montant")};
    t.headingStyle = aboPdfStyle(8.5, kAboPdfGris, true);
    t.headingBackground = kAboPdfEntete;
    t.style = aboPdfStyle(9.5, kAboPdfSombre);
    t.gridColor = kAboPdfFilet;
    t.padding = 6;
    t.verticalPadding = 5;
    t.outerFrame = false;
    for (const models::LigneFacture& l : f.lignes) {
        const QString libelle = l.detail.isEmpty() ? l.libelle : l.libelle + QLatin1Char('\n') + l.detail;
        PdfTable::Row row{{libelle, aboPdfQuantite(l.qte), montantAbo(f.devise, l.prixUnitaire),
                           montantAbo(f.devise, l.montant())},
                          QColor(),
                          false};
        row.boldCells = {3};
        t.rows << row;
    }
    return t;
}

PdfBlock aboPdfTotaux(const models::FactureAbo& f)
{
    PdfBlock totaux;
    auto ligne = [&totaux](const QString& label, const QString& valeur) {
        PdfBlock p;
        p.pair(label, valeur, aboPdfStyle(9.5, kAboPdfGris), aboPdfStyle(9.5, kAboPdfSombre, false, Qt::AlignRight));
        totaux.box(std::move(p), QColor(), QColor(), QMarginsF(8, 2, 8, 2));
    };
    ligne(QStringLiteral("Total"), montantAbo(f.devise, f.total));
    if (f.dejaRegle > 0.009)
        ligne(QStringLiteral("Déjà réglé"), QStringLiteral("- ") + montantAbo(f.devise, f.dejaRegle));
    totaux.space(4);
    const bool du = !f.estSoldee();
    const QColor couleur = du ? kAboPdfRouge : kAboPdfVert;
    PdfBlock bande;
    bande.pair(du ? QStringLiteral("NET À PAYER") : QStringLiteral("SOLDÉ"), montantAbo(f.devise, f.netAPayer),
               aboPdfStyle(10, du ? kAboPdfSombre : kAboPdfVert, true),
               aboPdfStyle(13, couleur, true, Qt::AlignRight));
    totaux.box(std::move(bande), du ? kAboPdfRougePale : kAboPdfVertPale, QColor(), QMarginsF(8, 6, 8, 6));

    PdfBlock rangee;
    rangee.columns({1, 0}, {PdfBlock(), std::move(totaux)}, {0, 230});
    return rangee;
}

PdfBlock aboPdfReglement(const models::FactureAbo& f, const models::InvoiceSettings& s)
{
    PdfBlock out;
    if (f.estSoldee()) {
        out.text(QStringLiteral("Cette facture est soldée. Aucun versement n'est attendu."), aboPdfStyle(9, kAboPdfGris));
        return out;
    }
    PdfBlock contenu;
    contenu.text(QStringLiteral("RÈGLEMENT"), aboPdfStyle(8, kAboPdfGris, true));
    contenu.space(3);
    contenu.text(QStringLiteral("À régler avant le ") + models::dateFacture(f.echeance) +
                     QStringLiteral(". Un reçu vous sera envoyé dès réception."),
                 aboPdfStyle(9, kAboPdfSombre));
    if (!s.mention.trimmed().isEmpty()) {
        contenu.space(4);
        contenu.text(s.mention, aboPdfStyle(8.5, kAboPdfGris));
    }
    out.box(std::move(contenu), QColor(), kAboPdfFilet, QMarginsF(9, 9, 9, 9));
    return out;
}

} // namespace

documents::PdfDocument AboInvoicePdf::document(const models::Abonne& abonne, const models::FactureAbo& facture,
                                               const std::optional<models::FormuleAbo>& formule,
                                               const models::InvoiceSettings& reglages, const QImage& logo)
{
    documents::PdfDocument doc(documents::PageFormat::a4(QMarginsF(36, 36, 36, 30)));
    doc.setTitle(facture.numero + QStringLiteral(" - ") + abonne.titre());
    doc.setAuthor(reglages.companyName);
    doc.setPageNumbers(true, aboPdfStyle(7.5, kAboPdfGris, false, Qt::AlignRight), true);
    doc.setPageNumberFormat(QStringLiteral("%1 / %2"));
    doc.setFooterNote(reglages.footer, kAboPdfFilet, 4);

    PdfBlock suite;
    PdfBlock numero;
    numero.text(facture.numero, aboPdfStyle(9, kAboPdfGris, true));
    PdfBlock mot;
    mot.text(QStringLiteral("suite"), aboPdfStyle(9, kAboPdfGris, false, Qt::AlignRight));
    suite.columns({1, 1}, {std::move(numero), std::move(mot)});
    suite.space(10);
    doc.setLaterPageHeader(std::move(suite));

    PdfBlock& body = doc.body();
    body.keepTogether(aboPdfEntete(facture, reglages, logo));
    body.keepTogether(aboPdfDestinataire(abonne, facture, formule));
    body.space(14);
    body.table(aboPdfLignes(facture));
    body.space(12);
    body.keepTogether(aboPdfTotaux(facture));
    body.space(16);
    body.keepTogether(aboPdfReglement(facture, reglages));
    return doc;
}

QCoro::Task<QByteArray> AboInvoicePdf::build(models::Abonne abonne, models::FactureAbo facture,
                                             std::optional<models::FormuleAbo> formule,
                                             models::InvoiceSettings reglages)
{
    QImage logo;
    if (const std::optional<QByteArray> octets = co_await documents::fetchLogo(reglages.logoUrl))
        logo = QImage::fromData(*octets); // unreadable bytes: a null image, no logo
    co_return co_await documents::buildInBackground(document(abonne, facture, formule, reglages, logo));
}

QString AboInvoicePdf::fileName(const models::FactureAbo& facture)
{
    return facture.numero + QStringLiteral(".pdf");
}

} // namespace zerya::services
