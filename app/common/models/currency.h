#pragma once

// A currency a workspace offers wherever an amount is typed. Its code is
// also the key of every per-currency amount. The session's list is
// process-wide: pickers read `all()` (its first currency is the default one)
// through `choix`; the workspace's own list replaces the built-in one once
// loaded, and sign-out puts the built-in one back.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zerya::models {

// Amounts per currency code.
using Montants = QMap<QString, double>;

struct Currency {
    QString code; // in capitals, "USD"
    QString name;
    bool active = true; // false: withdrawn from the lists of choice
    qint64 order = 0;

    // code trimmed and in capitals, name trimmed (both "" when absent);
    // active false only for the boolean false; order truncated, 0 when absent.
    static Currency fromMap(const QVariantMap& data);
    // "code", "name" (trimmed), "active", "order".
    QVariantMap toMap() const;

    // USD then CDF.
    static QList<Currency> builtIn();
    // The session's list (the built-in one until replaced). UI thread only.
    static const QList<Currency>& all();
    static void setAll(QList<Currency> currencies);
    // The codes a picker offers: those of all() in order, then each of
    // `carried` (trimmed, in capitals) not already there, blanks skipped, so
    // a record keeps the codes it already holds.
    static QStringList choix(const QStringList& carried = {});

    bool operator==(const Currency&) const = default;
};

} // namespace zerya::models
