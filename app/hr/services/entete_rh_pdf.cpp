/*
 * Supplies the common look of the human resources PDFs: cleaned text, styles, the company header,
 * the footer, the ruled line and the page format. `nommerEntreprise` and `imageRh` prepare the
 * name and the logo that `enteteRh` takes; it stacks the identity lines, sets the logo beside them
 * and closes with a rule. Nothing is kept between calls, and a missing detail shortens the header
 * instead of leaving a gap.
 */
#include "hr/services/entete_rh_pdf.h"

#include "hr/models/texte_pdf.h"

#include <QStringList>

namespace zerya::hr {

QString pdfTexte(const QString& texte)
{
    return models::nettoyerPourPdf(texte);
}

QImage imageRh(const std::optional<QByteArray>& octets)
{
    if (!octets || octets->isEmpty())
        return {};
    // Bytes that cannot be decoded also give a null image, which `enteteRh` treats as no logo.
    return QImage::fromData(*octets);
}

documents::TextStyle styleRh(double taille, bool gras, const QColor& couleur, Qt::Alignment alignement)
{
    // Alignment comes before colour in this list, the reverse of the function's own parameters.
    return documents::TextStyle{taille, gras, false, alignement, couleur};
}

QString joindreRenseignes(const QStringList& parts, const QString& separateur)
{
    QStringList gardees;
    // Blank parts are dropped before joining, so no separator is left dangling: " 12 ", "" and
    // "34" with " · " give "12 · 34".
    for (const QString& p : parts) {
        if (!p.trimmed().isEmpty())
            gardees << p.trimmed();
    }
    return gardees.join(separateur);
}

models::InvoiceSettings nommerEntreprise(models::InvoiceSettings settings, const std::optional<models::Tenant>& espace)
{
    // The name in the settings wins; the workspace's serves only when that one is blank.
    if (!settings.companyName.trimmed().isEmpty() || !espace)
        return settings;
    settings.companyName = espace->businessName();
    return settings;
}

documents::PdfBlock enteteRh(const models::InvoiceSettings& settings, const QImage& logo, const QColor& encre,
                             const QColor& gris)
{
    using documents::TextStyle;
    documents::PdfBlock identite;
    const QString nom = settings.companyName.trimmed().isEmpty() ? QStringLiteral("Entreprise") : settings.companyName;
    identite.text(pdfTexte(nom), TextStyle{11.5, true, false, Qt::AlignLeft, encre});
    const TextStyle petit{7.5, false, false, Qt::AlignLeft, gris};
    QStringList legal;
    if (!settings.rccm.trimmed().isEmpty())
        legal << QStringLiteral("RCCM ") + settings.rccm.trimmed();
    if (!settings.idNational.trimmed().isEmpty())
        legal << QStringLiteral("ID Nat. ") + settings.idNational.trimmed();
    const QString contacts = joindreRenseignes({settings.phone, settings.email}, QStringLiteral(" · "));
    const QStringList lignes{settings.address.trimmed(), contacts, joindreRenseignes(legal, QStringLiteral(" · "))};
    for (const QString& ligne : lignes) {
        if (!ligne.isEmpty())
            identite.text(pdfTexte(ligne), petit);
    }

    documents::PdfBlock entete;
    if (logo.isNull()) {
        entete.keepTogether(std::move(identite));
    } else {
        documents::PdfBlock carre;
        carre.image(logo, QSizeF(32, 32), Qt::AlignHCenter);
        std::vector<documents::PdfBlock> colonnes;
        colonnes.push_back(std::move(carre));
        colonnes.emplace_back();
        colonnes.push_back(std::move(identite));
        // The logo takes 32, the empty middle column makes a gap of 9, and the identity, with
        // weight 1, gets what is left. The three lists describe the same columns in the same
        // order.
        entete.columns({0, 0, 1}, std::move(colonnes), {32, 9, 0});
    }
    filetRh(entete, 7, 0.9, encre, 16);
    return entete;
}

void piedRh(documents::PdfDocument& doc, const models::InvoiceSettings& settings, const QColor& gris,
            const QColor& filet)
{
    doc.setPageNumbers(true, documents::TextStyle{7, false, false, Qt::AlignRight, gris}, true);
    doc.setPageNumberFormat(QStringLiteral("%1 / %2"));
    doc.setFooterNote(pdfTexte(settings.footer.trimmed()), filet, 6);
}

documents::PdfBlock& filetRh(documents::PdfBlock& bloc, double avant, double epaisseur, const QColor& couleur,
                             double apres)
{
    constexpr double marge = 2; // PdfBlock::rule's own space on each side
    // The rule brings 2 of its own, so a request for 7 adds 5; at 2 or less nothing is added and
    // the gap stays at 2.
    if (avant > marge)
        bloc.space(avant - marge);
    bloc.rule(epaisseur, couleur);
    if (apres > marge)
        bloc.space(apres - marge);
    return bloc;
}

documents::PageFormat formatRh()
{
    // QMarginsF goes left, top, right, bottom: 52 at the sides, 40 above and below.
    return documents::PageFormat::a4(QMarginsF(52, 40, 52, 40));
}

} // namespace zerya::hr
