#pragma once

// A training session (a "promotion", `sessions`), its weekly slots, its mode
// and its status. Calendar days are "yyyy-MM-dd" texts, times "HH:mm", the
// empty text meaning not set.

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantMap>

namespace zerya::models {

enum class ModeFormation { session, continu };
inline constexpr ModeFormation kModesFormation[] = {ModeFormation::session, ModeFormation::continu};

ModeFormation fromText(QStringView code, ModeFormation fallback);
QString code(ModeFormation mode);
QString libelle(ModeFormation mode);
QString explication(ModeFormation mode);
// `continu` for exactly "continu", else `session`.
inline ModeFormation modeFormationDepuis(QStringView code) { return fromText(code, ModeFormation::session); }

// Declaration order is the index the screens use.
enum class StatutSession { brouillon, ouverte, enCours, terminee, annulee };
inline constexpr StatutSession kStatutsSession[] = {StatutSession::brouillon, StatutSession::ouverte,
                                                    StatutSession::enCours, StatutSession::terminee,
                                                    StatutSession::annulee};

StatutSession fromText(QStringView code, StatutSession fallback);
QString code(StatutSession statut);
QString libelle(StatutSession statut);
inline StatutSession statutSessionDepuis(QStringView code) { return fromText(code, StatutSession::brouillon); }

// One weekly slot; a session may hold several on the same weekday.
struct Horaire {
    QString jour; // "lundi" … "dimanche", lower case
    QString de;
    QString a;

    // Throws FormatError on a value of the wrong kind.
    static Horaire fromMap(const QVariantMap& data);
    QVariantMap toMap() const;
    // "Lundi 18:00 – 20:00".
    QString libelle() const;

    bool operator==(const Horaire&) const = default;
};

struct SessionFormation {
    QString id;
    QString titre;
    QString description;
    ModeFormation mode = ModeFormation::session;
    StatutSession statut = StatutSession::brouillon;
    QString debut;
    QString fin;
    QList<Horaire> horaires;
    QString lieu;
    QString ville;
    QString formateur;
    qint64 capacite = 0; // below 1: no limit
    double prix = 0;
    QString devise = QStringLiteral("USD");
    qint64 inscrits = 0; // changed only by the repository's increments
    bool inscriptionOuverte = true;
    QString pageTitre;
    QString pageTexte;
    QString rappelTexte;

    // Throws FormatError on a value of the wrong kind ("capacite" as a text,
    // "horaires" as a map…).
    static SessionFormation fromMap(const QString& id, const QVariantMap& data);
    // Without the identifier nor "inscrits": saving a session never
    // overwrites its running count.
    QVariantMap toMap() const;

    // The session edited as `modifiee`, still under this identifier and
    // this running count.
    SessionFormation copyWith(SessionFormation modifiee) const;

    // -1 without a limit; else the free places, between 0 and `capacite`.
    qint64 placesRestantes() const;

    bool operator==(const SessionFormation&) const = default;
};

} // namespace zerya::models
