#pragma once

// The head of the payroll documents (the pay slip, the payroll statement):
// the logo, the company, the document's title over its month, then a black
// rule across the page.

#include "common/documents/pdf_block.h"
#include "common/models/invoice_settings.h"
#include "common/models/palette.h"

#include <QColor>
#include <QImage>
#include <QString>

namespace zerya::services {

// The mid grey of the payroll documents' secondary texts.
inline const QColor kPaieGris = QColor::fromRgba(palette::paper::kGreyText);

// "mars 2025": the month's name in lower case, a space and the year.
QString periodePaie(int annee, int mois);

// How a document draws the head; sizes in points.
struct EntetePaie {
    QString titre; // "BULLETIN DE PAIE"
    QString periode; // periodePaie
    double logo = 46; // the square the logo is fitted in, 10 points before the company
    double nom = 14; // the company name, bold
    double titreTaille = 13; // the title, bold
    double periodeTaille = 10; // the period, grey
    double colonneTitre = 170; // the right-aligned column of the title and period
    bool coordonnees = true; // the address (grey 8.5) and the legal numbers (grey 8) under the name
    double avantFilet = 6; // the gap above the rule's band of 16
    double apresFilet = 10; // the gap below it
};

// Without a logo when `logo` is null; "Entreprise" for a blank company name.
documents::PdfBlock entetePaie(const models::InvoiceSettings& settings, const QImage& logo, const EntetePaie& look);

} // namespace zerya::services
