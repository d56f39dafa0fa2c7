#pragma once

// A way a client can pay (cash, card, mobile money…). Code 1 is the cash
// drawer. The session's list is process-wide: every screen that offers a
// payment mode reads `all()`; the workspace's own list replaces the
// built-in one once loaded.

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct PaymentMode {
    static constexpr int kCash = 1;

    int code = kCash;
    QString label = QStringLiteral("Cash");
    std::optional<QString> dosraLabel; // the accounting product's name for it

    // code: the stored number truncated, 1 when absent; label trimmed,
    // "Cash" when absent or blank; dosraLabel trimmed, none when absent.
    static PaymentMode fromMap(const QVariantMap& data);
    // "dosraLabel" falls back to the label when empty.
    QVariantMap toMap() const;

    // The six modes a workspace starts with.
    static QList<PaymentMode> builtIn();
    // The session's list (the built-in one until replaced). UI thread only.
    static const QList<PaymentMode>& all();
    static void setAll(QList<PaymentMode> modes);
    // The mode with this code in all(), (1, "Cash") when none has it.
    static PaymentMode byCode(int code);
    // The label of the mode with this code in all(), "Cash" when none has it.
    static QString labelOf(int code);

    // Two modes are the same mode when their codes are equal.
    bool operator==(const PaymentMode& other) const { return code == other.code; }
};

} // namespace zerya::models
