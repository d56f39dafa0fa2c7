/*
 * Builds the letterhead, footer, rule and page format shared by human resources documents. A
 * caller can fill in the company name with nommerEntreprise and decode the logo with imageRh, then
 * pass both to enteteRh, which lays them out and closes with filetRh. Blank settings are skipped,
 * so they leave no empty line or stray separator.
 */
#include "common/documents/entete_rh_pdf.h"

#include "common/documents/texte_pdf.h"

#include <QStringList>

namespace zerya::documents {

QString pdfTexte(const QString& texte)
{
    return nettoyerPourPdf(texte);
}

// Bytes that cannot be decoded also give a null image, which enteteRh takes as having no logo.
QImage imageRh(const std::optional<QByteArray>& octets)
{
    if (!octets || octets->isEmpty())
        return {};
    return QImage::fromData(*octets);
}

TextStyle styleRh(double taille, bool gras, const QColor& couleur, Qt::Alignment alignement)
{
    return TextStyle{taille, gras, false, alignement, couleur};
}

QString joindreRenseignes(const QStringList& parts, const QString& separateur)
{
    QStringList gardees;
    for (const QString& p : parts) {
        if (!p.trimmed().isEmpty())
            gardees << p.trimmed();
    }
    return gardees.join(separateur);
}

// The settings are taken by value, so the caller's own copy keeps its name.
models::InvoiceSettings nommerEntreprise(models::InvoiceSettings settings, const std::optional<models::Tenant>& espace)
{
    if (!settings.companyName.trimmed().isEmpty() || !espace)
        return settings;
    settings.companyName = espace->businessName();
    return settings;
}

PdfBlock enteteRh(const models::InvoiceSettings& settings, const QImage& logo, const QColor& encre,
                  const QColor& gris)
{
    PdfBlock identite;
    const QString nom = settings.companyName.trimmed().isEmpty() ? QStringLiteral("Entreprise") : settings.companyName;
    identite.text(pdfTexte(nom), TextStyle{11.5, true, false, Qt::AlignLeft, encre});
    const TextStyle petit{7.5, false, false, Qt::AlignLeft, gris};
    QStringList legal;
    if (!settings.rccm.trimmed().isEmpty())
        legal << QStringLiteral("RCCM ") + settings.rccm.trimmed();
    if (!settings.idNational.trimmed().isEmpty())
        legal << QStringLiteral("ID Nat. ") + settings.idNational.trimmed();
    const QString contacts = joindreRenseignes({settings.phone, settings.email}, QStringLiteral(" · "));
    // Each entry is one printed line, empty when all its parts are blank; the loop below then
    // drops it.
    const QStringList lignes{settings.address.trimmed(), contacts, joindreRenseignes(legal, QStringLiteral(" · "))};
    for (const QString& ligne : lignes) {
        if (!ligne.isEmpty())
            identite.text(pdfTexte(ligne), petit);
    }

    PdfBlock entete;
    if (logo.isNull()) {
        entete.keepTogether(std::move(identite));
    } else {
        PdfBlock carre;
        carre.image(logo, QSizeF(32, 32), Qt::AlignHCenter);
        std::vector<PdfBlock> colonnes;
        colonnes.push_back(std::move(carre));
        // An empty middle column serves as the gap between logo and text. The first column's 32
        // points match the width of the image box.
        colonnes.emplace_back();
        colonnes.push_back(std::move(identite));
        entete.columns({0, 0, 1}, std::move(colonnes), {32, 9, 0});
    }
    filetRh(entete, 7, 0.9, encre, 16);
    return entete;
}

void piedRh(PdfDocument& doc, const models::InvoiceSettings& settings, const QColor& gris,
            const QColor& filet)
{
    doc.setPageNumbers(true, TextStyle{7, false, false, Qt::AlignRight, gris}, true);
    doc.setPageNumberFormat(QStringLiteral("%1 / %2"));
    doc.setFooterNote(pdfTexte(settings.footer.trimmed()), filet, 6);
}

PdfBlock& filetRh(PdfBlock& bloc, double avant, double epaisseur, const QColor& couleur,
                             double apres)
{
    constexpr double marge = 2; // PdfBlock::rule's own space on each side
    // For 7 before and 16 after, spaces of 5 and 14 are added around the rule. A request of 2 or
    // less adds nothing, as the rule's own space already covers it.
    if (avant > marge)
        bloc.space(avant - marge);
    bloc.rule(epaisseur, couleur);
    if (apres > marge)
        bloc.space(apres - marge);
    return bloc;
}

PageFormat formatRh()
{
    // Margins go left, top, right, bottom. A4 is about 595.3 points wide, which leaves some 491.3
    // for content.
    return PageFormat::a4(QMarginsF(52, 40, 52, 40));
}

} // namespace zerya::documents
