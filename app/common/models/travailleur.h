#pragma once

// A worker of the workspace, a document of `rhTravailleurs`: who works here,
// the WhatsApp number the AI agent recognises colleagues by, the post, the
// salary and its pay items, the linked account and the attendance settings.
// Shared: human resources writes it; attendance and the composer read it.

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

namespace zerya::models {

// What one pay item is worth for one worker.
struct AffectationRubrique {
    QString mode = QStringLiteral("pct"); // "pct": a share of the gross salary; "abs": an amount in `devise`
    double valeur = 0;
    QString devise; // empty for a percentage

    static AffectationRubrique fromMap(const QVariantMap& data);
    QVariantMap toMap() const;
    // The same value in another currency.
    AffectationRubrique copyWith(QString nouvelleDevise) const;

    bool operator==(const AffectationRubrique&) const = default;
};

// The default value is the empty worker a new record starts from.
struct Travailleur {
    // The longest name taken, in characters, by the sheet and the server.
    static constexpr int kNomMax = 120;

    QString id; // empty until saved
    QString nom;
    QString telephone; // stored normalised: the key the agent recognises colleagues by
    QString email;
    QString posteId; // empty: no post
    QString posteNom; // the post's title when saved
    QString ville;
    bool actif = true; // "En poste"
    bool recevoirExtraits = true; // receives the manual's daily extract
    QString signatureUrl;
    QString note;
    double salaire = 0; // monthly gross; 0: not given
    QString devise = QStringLiteral("USD");
    QString uid; // the linked user account; empty: none
    QString telephone2; // to reach the person; never recognises anyone
    bool signatureContrat = false; // the signature also binds the company on contracts
    bool suiviPresence = false; // clocks in and out
    QString presenceDepuis; // day key from which attendance counts; empty: the company's date
    // Pay item identifier -> its value for this worker, in insertion order.
    QList<QPair<QString, AffectationRubrique>> rubriques;

    // Texts missing or of another kind read empty (numbers keep their
    // digits); `actif` and `recevoirExtraits` fall only for a stored false,
    // `signatureContrat` and `suiviPresence` rise only for a stored true.
    static Travailleur fromMap(const QString& id, const QVariantMap& data);
    // The eighteen stored fields: neither the identifier nor `createdAt`.
    QVariantMap toMap() const;

    // The name to show: the name, else the number, else "Sans nom".
    QString titre() const;
    // The first letters of the first two words of `titre`, upper case; "?" without any.
    QString initiales() const;

    bool operator==(const Travailleur&) const = default;
};

} // namespace zerya::models
