/*
 * Builds the head that the pay slip and the payroll statement share, with the company on the left,
 * the title over the period on the right and a rule below. The sizes and options come from an
 * EntetePaie, so each document changes the look without a layout of its own. The result is a
 * single block, which the caller can keep on one page.
 */
#include "attendance/services/entete_paie.h"

#include "common/documents/entete_rh_pdf.h"
#include "common/models/date_texte.h"

#include <QStringList>

#include <vector>

namespace zerya::services {

namespace {

constexpr double kEntetePaieEcartLogo = 10;
constexpr double kEntetePaieBande = 16; // the rule stands in the middle of this band
constexpr double kEntetePaieFilet = 0.8;

} // namespace

QString periodePaie(int annee, int mois)
{
    return models::nomDuMois(mois) + QLatin1Char(' ') + QString::number(annee);
}

documents::PdfBlock entetePaie(const models::InvoiceSettings& settings, const QImage& logo, const EntetePaie& look)
{
    const QColor noir = QColor(Qt::black);
    documents::PdfBlock societe;
    const QString nom =
        settings.companyName.trimmed().isEmpty() ? QStringLiteral("Entreprise") : settings.companyName.trimmed();
    societe.text(documents::pdfTexte(nom), documents::styleRh(look.nom, true, noir));
    if (look.coordonnees) {
        if (!settings.address.trimmed().isEmpty())
            societe.text(documents::pdfTexte(settings.address.trimmed()), documents::styleRh(8.5, false, kPaieGris));
        // The numbers are gathered first so that the dot appears only between two of them: with
        // the RCCM alone there is no separator, and with neither there is no line at all.
        QStringList legal;
        if (!settings.rccm.trimmed().isEmpty())
            legal << QStringLiteral("RCCM ") + settings.rccm.trimmed();
        if (!settings.idNational.trimmed().isEmpty())
            legal << QStringLiteral("Id. Nat. ") + settings.idNational.trimmed();
        if (!legal.isEmpty())
            societe.text(documents::pdfTexte(legal.join(QStringLiteral(" · "))), documents::styleRh(8, false, kPaieGris));
    }

    documents::PdfBlock titre;
    titre.text(documents::pdfTexte(look.titre), documents::styleRh(look.titreTaille, true, noir, Qt::AlignRight))
        .text(documents::pdfTexte(look.periode), documents::styleRh(look.periodeTaille, false, kPaieGris, Qt::AlignRight));

    std::vector<documents::PdfBlock> colonnes;
    documents::PdfBlock entete;
    // The weights and the widths need one entry per block pushed: two without a logo, four with
    // one.
    if (logo.isNull()) {
        colonnes.push_back(std::move(societe));
        colonnes.push_back(std::move(titre));
        entete.columns({1, 0}, std::move(colonnes), {0, look.colonneTitre});
    } else {
        documents::PdfBlock carre;
        carre.image(logo, QSizeF(look.logo, look.logo));
        colonnes.push_back(std::move(carre));
        // An empty column stands for the gap between the logo and the company.
        colonnes.emplace_back();
        colonnes.push_back(std::move(societe));
        colonnes.push_back(std::move(titre));
        entete.columns({0, 0, 1, 0}, std::move(colonnes), {look.logo, kEntetePaieEcartLogo, 0, look.colonneTitre});
    }
    // Half of what the rule leaves free in its band: (16 - 0.8) / 2 = 7.6. With the default gaps
    // the rule gets 6 + 7.6 = 13.6 points above it and 7.6 + 10 = 17.6 below.
    const double demiBande = (kEntetePaieBande - kEntetePaieFilet) / 2;
    documents::filetRh(entete, look.avantFilet + demiBande, kEntetePaieFilet, noir, demiBande + look.apresFilet);
    return entete;
}

} // namespace zerya::services
