#pragma once

// One trainee's enrolment in one session (`inscriptions`, all sessions in
// one collection). Its identifier is "{sessionId}__{phone}" when the phone
// is known, so a number is enrolled once per session.

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

enum class StatutInscription { preinscrit, inscrit, abandonne, diplome };
inline constexpr StatutInscription kStatutsInscription[] = {StatutInscription::preinscrit,
                                                            StatutInscription::inscrit,
                                                            StatutInscription::abandonne,
                                                            StatutInscription::diplome};

StatutInscription fromText(QStringView code, StatutInscription fallback);
QString code(StatutInscription statut);
QString libelle(StatutInscription statut);
QString icone(StatutInscription statut);
QString aide(StatutInscription statut);
inline StatutInscription statutInscriptionDepuis(QStringView code)
{
    return fromText(code, StatutInscription::preinscrit);
}
// Still following the training: `preinscrit` or `inscrit`.
bool estActif(StatutInscription statut);
// Still owes what is left of the agreed amount: everything but `abandonne`.
bool doitEncore(StatutInscription statut);

struct Inscription {
    QString id;
    QString sessionId;
    QString sessionTitre;
    QString conversationId;
    QString nom;
    QString phone; // digits only
    QString email;
    StatutInscription statut = StatutInscription::preinscrit;
    double montantConvenu = 0;
    double montantPaye = 0; // changed by increments
    QString devise = QStringLiteral("USD");
    QString note;
    QString source; // "manuel" or "web"
    QString debut;
    QString fin;
    std::optional<QDateTime> inscritLe; // local time; written by the repository only

    // Throws FormatError on a value of the wrong kind.
    static Inscription fromMap(const QString& id, const QVariantMap& data);
    // Without the identifier nor "inscritLe".
    QVariantMap toMap() const;

    // "{sessionId}__{phone}"; empty without a phone (the store then names it).
    static QString identifiant(const QString& sessionId, const QString& phone);

    bool operator==(const Inscription&) const = default;
};

} // namespace zerya::models
