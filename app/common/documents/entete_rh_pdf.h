#pragma once

// What the documents of human resources share: the letterhead of the first
// page, the footer of every page and the pictures fetched for them. Every
// text goes through nettoyerPourPdf.

#include "common/documents/pdf_document.h"
#include "common/models/invoice_settings.h"
#include "common/models/tenant.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace zerya::documents {

// The text as the documents' standard fonts can show it.
QString pdfTexte(const QString& texte);

// Upright text of this size, weight and colour.
TextStyle styleRh(double taille, bool gras, const QColor& couleur, Qt::Alignment alignement = Qt::AlignLeft);

// The non-blank parts, trimmed, joined by `separateur` ("Tél · e-mail").
QString joindreRenseignes(const QStringList& parts, const QString& separateur);

// The picture of fetched bytes; null when there are none or they are no image.
QImage imageRh(const std::optional<QByteArray>& octets);

// The settings with the business's name: their own, else the workspace's
// (its name, else its WhatsApp verified name); left empty when neither is
// known, for the documents' placeholder.
models::InvoiceSettings nommerEntreprise(models::InvoiceSettings settings, const std::optional<models::Tenant>& espace);

// The logo square (when there is one), then the company name ("Entreprise"
// when empty) over the address, the contacts and the legal line; a strong
// rule in `encre` below.
PdfBlock enteteRh(const models::InvoiceSettings& settings, const QImage& logo, const QColor& encre,
                  const QColor& gris);

// A light rule, then the settings' footer text at the left and "x / y" at
// the right when there are several pages.
void piedRh(PdfDocument& doc, const models::InvoiceSettings& settings, const QColor& gris,
            const QColor& filet);

// `avant` points of space, a rule, `apres` points: the layer's rule brings
// 2 points of its own on each side, taken from those spaces.
PdfBlock& filetRh(PdfBlock& bloc, double avant, double epaisseur, const QColor& couleur,
                             double apres);

// A4 upright, 52 points left and right, 40 top and bottom.
PageFormat formatRh();

} // namespace zerya::documents
