#pragma once

// A client's extra evening-digest numbers while they are edited: the main
// number that already receives it, the rows in order, and the rules a new
// number passes before it joins them.

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantList>
#include <QVariantMap>

namespace zerya::models {

inline constexpr int kNumerosDigestMax = 10;

// The ASCII digits of the text when there are 9 to 15 of them, else "".
QString numeroDigest(QStringView text);
// 9 digits or more: "+" and groups of three counted from the right;
// fewer are returned unchanged.
QString joliNumero(const QString& chiffres);

struct LigneDigest {
    QString chiffres; // 9 to 15 digits
    QString nom;      // trimmed, may be empty
    bool operator==(const LigneDigest&) const = default;
};

struct NumerosDigest {
    QList<LigneDigest> lignes;
    QString principal; // empty: none is valid

    // From the conversation document (empty map when it does not exist).
    static NumerosDigest depuis(const QVariantMap& conversation, const QString& conversationId);

    // Adds the typed number; the refusal's sentence, or "" when added.
    QString ajouter(const QString& saisie, const QString& nom);
    void retirer(int index);
    // The payload's `numeros`, in order.
    QVariantList numeros() const;
};

} // namespace zerya::models
