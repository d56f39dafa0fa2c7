#pragma once

// The contract document: its text flowing over A4 pages (the company header
// on the first one when asked), "Contrat … - page n sur N" at the foot of
// every page, then the signature page. The text is laid out once, before
// any page is painted, so that every label knows the page total.

#include "common/models/invoice_settings.h"
#include "contracts/models/contract.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::services {

struct ContractPdfInput {
    models::Contract contract;
    QString deltaJson;
    models::InvoiceSettings invoice;
    models::ContractSettings settings;
    bool withHeader = true;
    std::optional<QByteArray> stamp; // picture bytes, none when absent
    std::optional<QByteArray> logo;
};

class ContractPdf {
public:
    // Fetches the stamp and (with the header) the logo, then lays the
    // document out off the UI thread. Fails when the base font is missing.
    static QCoro::Task<QByteArray> build(models::Contract contract, QString deltaJson,
                                         models::InvoiceSettings invoice, models::ContractSettings settings,
                                         bool withHeader);

    // The same once the pictures are at hand; any thread.
    static QByteArray compose(const ContractPdfInput& input);

    // The operations of a body: an array, or the "ops" member of an object;
    // only those whose "insert" is text. Anything unreadable gives none.
    static QList<QJsonObject> parse(const QString& json);

    // "Contrat <number> - page <n>", then " sur <total>" when known.
    static QString pageLabel(const QString& number, int page, std::optional<int> total);

    // Point size of a run's `size` attribute (11 without one).
    static double sizeFor(const QJsonValue& size);
};

} // namespace zerya::services
