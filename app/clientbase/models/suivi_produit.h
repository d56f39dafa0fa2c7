#pragma once

// The after-sale follow-up of a catalogue product's buyers: the state of a
// mark, the mark itself, and a milestone of the calling calendar.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// Where a buyer stands. An open state means the client still needs a call.
class EtatSuivi {
public:
    enum Valeur { ok, pasDemarre, difficulte, injoignable, abandon };

    constexpr EtatSuivi(Valeur valeur) : m_valeur(valeur) {}

    Valeur valeur() const { return m_valeur; }
    QString cle() const; // the text stored under `etat`
    QString emoji() const;
    QString libelle() const;
    QString aide() const;
    bool ouvert() const;
    // `abandon` takes the theme's hint colour, given here.
    QColor couleur(const QColor& hint) const;

    // In order: ok, pasDemarre, difficulte, injoignable, abandon.
    static const QList<EtatSuivi>& valeurs();
    static std::optional<EtatSuivi> depuisCle(const QString& cle);

    friend bool operator==(EtatSuivi a, EtatSuivi b) { return a.m_valeur == b.m_valeur; }

private:
    Valeur m_valeur;
};

struct SuiviProduit {
    QString conversationId;
    EtatSuivi etat = EtatSuivi::ok;
    QString type;
    QString note;
    QString by;
    std::optional<QDateTime> at; // local time
    QString clientName;
    QString jourAchat;

    // None when `etat` holds none of the five keys.
    static std::optional<SuiviProduit> fromMap(const QVariantMap& map);

    // The emoji, the label, " — " and the author when known, ", " and depuis(at).
    QString libelle(const QDateTime& now) const;

    // How long ago `at` was, in words: "il y a 5 min", "il y a 3 h", "hier",
    // "il y a 12 jours", "il y a 4 mois", "il y a 2 an(s)"; "date inconnue"
    // without a moment. A moment in the future reads "il y a 1 min".
    static QString depuis(const std::optional<QDateTime>& at, const QDateTime& now);
};

// One step of the calling calendar, in days after the purchase.
struct JalonSuivi {
    int jours = 0;
    QString libelle;

    // "J+" and the days: sent as `jalon` with a mark.
    QString code() const;
};

} // namespace zerya::models
