#pragma once

// One expense of a session (`formationDepenses`).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct CategorieDepenseFormation {
    const char* code;
    QString libelle;
};

// The categories in the pickers' order.
const QList<CategorieDepenseFormation>& categoriesDepenseFormation();
// The label of a category code; "Autre" for an unknown one.
QString libelleCategorieDepense(const QString& code);

struct DepenseFormation {
    QString id;
    QString sessionId;
    QString libelle;
    double montant = 0;
    QString devise = QStringLiteral("USD");
    QString categorie = QStringLiteral("autre");
    QString date;
    QString par;
    std::optional<QDateTime> at; // local time

    // Throws FormatError on a value of the wrong kind.
    static DepenseFormation fromMap(const QString& id, const QVariantMap& data);
    QVariantMap toMap() const;

    bool operator==(const DepenseFormation&) const = default;
};

} // namespace zerya::models
