#pragma once

// The month's payroll statement of the whole workspace ("rhEtatDePaie"), on
// A4 landscape pages: one row per active worker with the base, the gross
// pay, each pay item, the net, the advances and what remains to be paid,
// then the totals per currency and three signature places. The statement's
// readers (rows in order, totals, amounts) are shared with its screen.

#include "common/documents/pdf_document.h"
#include "common/models/invoice_settings.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

namespace zerya::services {

class EtatPaiePdf {
public:
    EtatPaiePdf() = delete;

    // "Etat-de-paie-2025-03.pdf".
    static QString nomFichier(int annee, int mois);

    // Fetches the logo (none when it cannot be fetched or read), then reads,
    // lays out and paints the statement on the thread pool. A malformed
    // statement fails the task.
    static QCoro::Task<QByteArray> build(int annee, QVariantMap etat, int mois, models::InvoiceSettings settings);
    // The document laid out, not yet built (any thread); `logo` may be null.
    // Throws UserFacingError on a malformed statement.
    static documents::PdfDocument compose(int annee, const QVariantMap& etat, int mois,
                                          const models::InvoiceSettings& settings, const QImage& logo);

    // The statement's readers; each throws UserFacingError on a malformed
    // statement. The worker rows sorted by name, lower-cased and compared by
    // character code (accented initials after z).
    static QList<QVariantMap> lignes(const QVariantMap& etat);
    static QList<QVariantMap> colonnes(const QVariantMap& etat);
    // Currency code -> its totals; every entry checked to be a map.
    static QVariantMap totaux(const QVariantMap& etat);
    // An amount: absent or null reads as 0; anything but a number is malformed.
    static double montant(const QVariant& valeur);
    // The document's form of an amount: empty for 0, else models::montantTexte.
    static QString n(const QVariant& valeur);
};

} // namespace zerya::services
