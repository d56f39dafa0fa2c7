#pragma once

// A field operation as the server records it in
// "tenants/{tenantId}/operations/{operationId}": an advance (demo), a sale
// or an invoice, with its lines, payments, discount and totals per currency.
// The application only reads these documents (and sets their branch).

#include "base/ordered_map.h"
#include "common/models/catalog_item.h"
#include "common/models/client_details.h"
#include "common/models/tax_totals.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

enum class OperationKind { demo, sale, invoice };

// Stored by name; anything unknown (or missing, or capitalised) is a demo.
OperationKind fromText(QStringView text, OperationKind fallback);
QString toText(OperationKind kind);

// Currency code -> amount, in order of first appearance.
using MontantsParDevise = OrderedMap<QString, double>;

struct OperationLine {
    QString productId;
    QString name;
    QString nature = QStringLiteral("produit"); // "produit" awaits delivery; "service"
    QString idProduit;
    QString idCategorie;
    QString barcode;
    QString devise = QStringLiteral("USD");
    double pa = 0; // unit purchase price
    double pv = 0; // unit sale price
    qint64 qte = 1;
    // The VAT rate charged on the line, in percent, kept as recorded
    // whatever the workspace's VAT mode; none when no VAT was charged.
    std::optional<double> tvaPercent;

    // Missing keys take their defaults; a stored quantity is truncated. A
    // value of the wrong type throws FormatError.
    static OperationLine fromMap(const QVariantMap& data);
    // The line a sale records for a catalogue article at this price and
    // quantity, with the rate the invoice settings charge on it.
    static OperationLine vendue(const CatalogItem& item, double pv, qint64 qte, const InvoiceSettings& settings);
    // Texts trimmed, with "total" = pv × qte; "tvaPercent" only when the line
    // has a rate (0 included).
    QVariantMap toMap() const;

    bool operator==(const OperationLine&) const = default;
};

struct OperationPayment {
    double amount = 0;
    QString devise = QStringLiteral("USD");
    QDateTime at; // when absent from the document: the time of reading
    QString byUid;
    QString byName;
    QString note;
    std::optional<int> mode;
    QString modeLabel;

    static OperationPayment fromMap(const QVariantMap& data);

    bool operator==(const OperationPayment&) const = default;
};

struct FieldOperation {
    QString id;
    OperationKind kind = OperationKind::demo;
    QString conversationId;
    QString phone;
    QString contactName;
    QString city; // the branch the operation belongs to
    ClientDetails client;
    QList<OperationLine> lines;
    QString devise = QStringLiteral("USD"); // main currency
    double paid = 0;                        // in devise
    double due = 0;                         // the total, in devise
    std::optional<QDateTime> dueDate;
    QString invoiceNumber;
    QString iu; // idempotency key of the registration
    QString userUid;
    QString userName;
    QString idSuc; // the branch at the payment gateway
    std::optional<QString> note;
    QDateTime createdAt; // when absent from the document: the time of reading
    std::optional<QString> invoiceUrl;
    bool crmSynced = false;
    std::optional<QDateTime> crmSyncedAt;
    std::optional<QString> crmError;
    QList<OperationPayment> payments;
    std::optional<int> paymentMode;
    QString paymentModeLabel;
    std::optional<QDateTime> settledAt;
    QString source; // "import_dosra": imported from the accounting product
    bool delivered = true;
    std::optional<QDateTime> deliveredAt;
    std::optional<QDateTime> cashEnteredAt;
    QString cashEnteredByName;
    RemiseType remiseType = RemiseType::aucune;
    double remiseValeur = 0; // percent or amount
    TotauxParDevise totalsDetail;

    // Missing keys take their defaults; a value of the wrong type (a
    // "client" or "totalsDetail" that is not a map, "lines" or "payments"
    // that is not a list) throws FormatError. List entries that are not
    // maps, and totals that are not maps, are skipped.
    static FieldOperation fromMap(const QString& id, const QVariantMap& data);

    // Payments summed per currency; without any payment, `paid` under the
    // main currency when above 0.
    MontantsParDevise paidByCurrency() const;
    // The stored totals with tax when there are any, else the lines' pv × qte.
    MontantsParDevise totalsByCurrency() const;
    // What is left to pay, only where more than 0.009 remains.
    MontantsParDevise remainingByCurrency() const;
    // Sales and demos always; an invoice once settled or fully paid.
    bool isSettled() const;
    // Past its due date: a demo always, an invoice while not settled.
    bool expiredAt(const QDateTime& now) const;
    // Not delivered yet and holding at least one physical product.
    bool awaitingDelivery() const;
    bool isImported() const { return source == QStringLiteral("import_dosra"); }

    bool operator==(const FieldOperation&) const = default;
};

} // namespace zerya::models
