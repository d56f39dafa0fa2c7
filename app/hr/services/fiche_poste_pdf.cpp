/*
 * Lays out a job post as a PDF: company header, title and date, the sections cut from its text,
 * then two signature boxes. `build` is the whole path: it waits for the logo, has `compose` lay
 * out the document, then passes it to a background build and returns the bytes. `compose` waits
 * for nothing and receives the logo and the date as arguments, so it can be called with fixed
 * ones.
 */
#include "hr/services/fiche_poste_pdf.h"

#include "base/clock.h"
#include "common/documents/entete_rh_pdf.h"
#include "common/documents/logo_cache.h"
#include "common/models/palette.h"
#include "hr/models/date_en_lettres.h"
#include "hr/models/fiche_poste.h"

namespace zerya::hr {

namespace {

const QColor kFicheRouge = QColor::fromRgba(palette::kBrandRed);
const QColor kFicheEncre = QColor::fromRgba(palette::paper::kInk);
const QColor kFicheGris = QColor::fromRgba(palette::paper::kGreyText);
const QColor kFicheFilet = QColor::fromRgba(palette::paper::kRuleJob);

QString fichePdfTitreDocument(const models::Poste& poste)
{
    return QStringLiteral("Fiche de poste — ") + poste.titre;
}

// Puts 1.5 above and below the line, so two lines in a row stand 3 apart.
void fichePdfLigne(documents::PdfBlock& corps, const models::LigneFiche& ligne)
{
    documents::TextStyle style = documents::styleRh(9.5, false, kFicheEncre);
    style.leading = 2.2;
    corps.space(1.5);
    if (ligne.puce) {
        // Dash and text get separate columns so that a wrapped line starts under the text, not
        // under the dash.
        documents::PdfBlock tiret;
        tiret.text(QStringLiteral("-"), style);
        documents::PdfBlock texte;
        texte.text(documents::pdfTexte(ligne.texte), style);
        std::vector<documents::PdfBlock> colonnes;
        colonnes.emplace_back();
        colonnes.push_back(std::move(tiret));
        colonnes.push_back(std::move(texte));
        // 10 points of indent, the dash and a 6 point gap.
        corps.columns({0, 0, 1}, std::move(colonnes), {10, 9.5, 0});
    } else {
        corps.text(documents::pdfTexte(ligne.texte), style);
    }
    corps.space(1.5);
}

documents::PdfBlock fichePdfCaseSignature(const QString& legende)
{
    documents::PdfBlock boite;
    boite.text(documents::pdfTexte(legende), documents::styleRh(8, false, kFicheGris));
    // The 34 between the caption and the rule is the room left for signing.
    documents::filetRh(boite, 34, 0.6, kFicheFilet, 2);
    boite.text(QStringLiteral("Nom, date et signature"), documents::styleRh(7, false, kFicheGris));
    return boite;
}

} // namespace

QString FichePostePdf::fileName(const models::Poste& poste)
{
    return models::nomFichierFichePoste(poste);
}

documents::PdfDocument FichePostePdf::compose(const models::Poste& poste, const models::InvoiceSettings& settings,
                                              const QImage& logo, const QDateTime& date)
{
    documents::PdfDocument doc(documents::formatRh());
    doc.setTitle(fichePdfTitreDocument(poste));
    doc.setAuthor(settings.companyName);
    documents::piedRh(doc, settings, kFicheGris, kFicheFilet);

    // The full company header is part of the body and appears once, so later pages carry only this
    // reminder line.
    documents::PdfBlock rappel;
    rappel.text(documents::pdfTexte(fichePdfTitreDocument(poste)), documents::styleRh(8, false, kFicheGris, Qt::AlignHCenter));
    documents::filetRh(rappel, 3, 0.5, kFicheFilet, 12);
    doc.setLaterPageHeader(std::move(rappel));

    // A reference, not a copy: what is appended below lands in `doc` itself, in the order of the
    // calls.
    documents::PdfBlock& corps = doc.body();
    corps.keepTogether(documents::enteteRh(settings, logo, kFicheEncre, kFicheGris));
    corps.text(QStringLiteral("FICHE DE POSTE"), documents::styleRh(15, true, kFicheRouge))
        .space(3)
        .text(documents::pdfTexte(poste.titre), documents::styleRh(12.5, true, kFicheEncre))
        .space(2)
        .text(documents::pdfTexte(models::dateEnLettres(date)), documents::styleRh(8, false, kFicheGris))
        .space(14);

    for (const models::BlocFiche& bloc : models::decouper(poste.fiche)) {
        if (!bloc.titre.isEmpty()) {
            documents::PdfBlock titre;
            titre.space(10).text(documents::pdfTexte(bloc.titre), documents::styleRh(10, true, kFicheRouge));
            documents::filetRh(titre, 2, 0.6, kFicheFilet, 5);
            // A section title never ends a page alone.
            if (!bloc.lignes.isEmpty())
                fichePdfLigne(titre, bloc.lignes.front());
            corps.keepTogether(std::move(titre));
            for (qsizetype i = 1; i < bloc.lignes.size(); ++i)
                fichePdfLigne(corps, bloc.lignes.at(i));
        } else {
            for (const models::LigneFiche& ligne : bloc.lignes)
                fichePdfLigne(corps, ligne);
        }
    }

    corps.space(26);
    std::vector<documents::PdfBlock> signatures;
    signatures.push_back(fichePdfCaseSignature(QStringLiteral("Pour l'entreprise")));
    signatures.emplace_back();
    signatures.push_back(fichePdfCaseSignature(QStringLiteral("Le titulaire du poste")));
    // Both boxes are 210 wide; the empty middle column takes the remaining width and pushes the
    // second box to the right edge.
    corps.columns({0, 1, 0}, std::move(signatures), {210, 0, 210});
    return doc;
}

// The parameters are taken by value because the coroutine suspends: references could dangle while
// the logo is awaited.
QCoro::Task<QByteArray> FichePostePdf::build(models::Poste poste, models::InvoiceSettings settings)
{
    const QString url = settings.logoUrl;
    const std::optional<QByteArray> octets = co_await documents::fetchLogo(url);
    const QImage logo = documents::imageRh(octets);
    // Local time decides the day printed: 23:30 UTC is already the next day at UTC+1.
    documents::PdfDocument doc = compose(poste, settings, logo, zerya::now().toLocalTime());
    // The document is moved away here, so whatever it must contain has to be added before this
    // step.
    QByteArray pdf = co_await documents::buildInBackground(std::move(doc));
    co_return pdf;
}

} // namespace zerya::hr
