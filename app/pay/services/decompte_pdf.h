#pragma once

// The pay statement of the sales agents for one period, "Traitement des
// commerciaux": a summary table with what is due per currency and what the
// cash desk still pays out, each agent's pay items, payments and
// collections, and three signature blocks, on the workspace's letterhead.
// Nothing is stored: the caller gets the bytes.

#include "common/documents/pdf_document.h"
#include "common/models/invoice_settings.h"
#include "pay/models/decompte_commercial.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace zerya::services {

class DecomptePdf {
public:
    DecomptePdf() = delete;

    // "Traitement-commerciaux-2025-03-03_2025-03-07.pdf".
    static QString fileName(const QDate& du, const QDate& au);

    // Fetches the logo (none when it cannot be fetched or read), then
    // describes, lays out and paints the statements on the thread pool.
    // Other failures reach the caller.
    static QCoro::Task<QByteArray> build(QList<models::DecompteCommercial> decomptes, QDate du, QDate au,
                                         bool partiel, models::InvoiceSettings settings);
    // The document laid out, not yet built (any thread); `logo` may be null,
    // `edition` is the day printed as "Édité le".
    static documents::PdfDocument compose(const QList<models::DecompteCommercial>& decomptes, const QDate& du,
                                          const QDate& au, bool partiel, const models::InvoiceSettings& settings,
                                          const QImage& logo, const QDate& edition);

    // The currency codes due in any statement, in ascending order.
    static QStringList devises(const QList<models::DecompteCommercial>& decomptes);
    // Per currency, what is left to pay over all statements, summed in cents:
    // what the cash desk pays out.
    static models::MontantsParDevise totalReste(const QList<models::DecompteCommercial>& decomptes);

    // One pay item of a statement's detail.
    struct Poste {
        QString libelle;
        QString montant;
        QString note;
        bool operator==(const Poste&) const = default;
    };
    static QList<Poste> postes(const models::DecompteCommercial& decompte);
};

} // namespace zerya::services
