#pragma once

// The client account statement: what a debtor was invoiced, has paid and
// still owes per currency, with the open invoices. An A4 form with every
// invoice line, and a counter-ticket form.

#include "common/documents/pdf_document.h"
#include "common/models/invoice_settings.h"
#include "debts/models/debt.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::debts {

class StatementPdf {
public:
    // Without bytes the logo is fetched from the settings' address.
    static QCoro::Task<QByteArray> buildA4(models::Debtor debtor, std::optional<QByteArray> logo,
                                           models::InvoiceSettings settings);
    static QCoro::Task<QByteArray> buildThermal(models::Debtor debtor, std::optional<QByteArray> logo,
                                                models::InvoiceSettings settings);

    static documents::PdfDocument composeA4(const models::Debtor& debtor, const QImage& logo,
                                            const models::InvoiceSettings& settings, const QDateTime& now);
    static documents::PdfDocument composeThermal(const models::Debtor& debtor, const QImage& logo,
                                                 const models::InvoiceSettings& settings, const QDateTime& now);

    // "situation-" + the name with every character but A-Z, a-z, 0-9 as "_".
    static QString fileName(const models::Debtor& debtor);
    // Quantities: two decimals with a fraction, none otherwise.
    static QString quantite(double qte);
};

} // namespace zerya::debts
