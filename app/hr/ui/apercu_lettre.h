#pragma once

// The letter composer's preview: the letter on its sheet of paper, drawn
// with the inks of its PDF, or the message in its WhatsApp bubble.

#include "common/models/invoice_settings.h"
#include "hr/models/lettre.h"

#include <QColor>
#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

namespace zerya::ui {

// A wrapped text in its colour and size, on no background.
QLabel* apercuTexte(const QString& texte, const QColor& couleur, int taille, bool gras, QWidget* parent);

// The letterhead from `settings` under the business's name `entreprise`; the
// logo and the signature when their images came.
QWidget* apercuLettre(const models::Lettre& lettre, const models::InvoiceSettings& settings,
                      const QString& entreprise, const QPixmap& logoImage, const QPixmap& signatureImage,
                      QWidget* parent);

// `texte` as WhatsApp shows it, with its count against the template's limit.
QWidget* apercuMessage(const QString& texte, QWidget* parent);

} // namespace zerya::ui
