#pragma once

// One worker's pay slip of one month on A4 upright: the company's head, who
// and when, the earnings and deductions as the cloud computed them, the net
// to pay, how the percentages were taken and two places to sign. Nothing is
// stored: the caller gets the bytes.

#include "attendance/models/bulletin.h"
#include "common/documents/pdf_document.h"
#include "common/models/invoice_settings.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

namespace zerya::services {

class BulletinPdf {
public:
    BulletinPdf() = delete;

    // Fetches the logo (none when it cannot be fetched or read), then lays
    // out and paints the slip on the thread pool. `situation` is the reply's
    // attendance ("joursPresents", "joursOuvres"); other failures reach the
    // caller.
    static QCoro::Task<QByteArray> build(int annee, int mois, models::Bulletin bulletin, QString nom,
                                         QString posteNom, models::InvoiceSettings settings,
                                         QVariantMap situation);
    // The document laid out, not yet built (any thread); `logo` may be null.
    static documents::PdfDocument compose(int annee, int mois, const models::Bulletin& bulletin, const QString& nom,
                                          const QString& posteNom, const models::InvoiceSettings& settings,
                                          const QVariantMap& situation, const QImage& logo);

    // "Bulletin-Nom-Pr-nom-2025-03.pdf": every run of characters other than
    // A-Z, a-z and 0-9 in the name becomes one "-".
    static QString nomFichier(const QString& nom, int annee, int mois);

    // A line's label cell: "Transport  (5000 CDF)" when it was entered in
    // another currency.
    static QString libelle(const models::LigneBulletin& ligne);
    // The explanation under the net, its sentences joined by spaces.
    static QString explication(const models::Bulletin& bulletin);
};

} // namespace zerya::services
