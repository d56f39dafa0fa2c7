#pragma once

// The subscribers module's records: subscribers, plans, billable services,
// services rendered, payments and the module settings, with their stored
// forms; the period calendar every period computation uses; and the state
// rule that tells, at each display, whether a subscriber is up to date,
// soon due or expired. Nothing about a subscriber's standing is stored.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

enum class StatutAbo { aJour, bientot, expire };
enum class ModeAbo { fixe, prestation };
enum class Periodicite { jour, semaine, mois, trimestre };

inline constexpr StatutAbo kStatutsAbo[] = {StatutAbo::aJour, StatutAbo::bientot, StatutAbo::expire};
inline constexpr ModeAbo kModesAbo[] = {ModeAbo::fixe, ModeAbo::prestation};
inline constexpr Periodicite kPeriodicites[] = {Periodicite::jour, Periodicite::semaine, Periodicite::mois,
                                                Periodicite::trimestre};

QString cle(StatutAbo s);
QString libelle(StatutAbo s);
StatutAbo statutDepuis(const QString& key); // aJour for anything unknown

QString cle(ModeAbo m);
QString libelle(ModeAbo m);
ModeAbo modeDepuis(const QString& key); // prestation for "prestation", else fixe

QString cle(Periodicite p);
QString libelle(Periodicite p);
QString phrase(Periodicite p);
Periodicite periodiciteDepuis(const QString& key); // mois for anything unknown

// Any stored value as a date: nothing stays nothing, a date-time is kept,
// an integer is epoch milliseconds (local time), anything else must be a
// cloud timestamp or reads as nothing.
std::optional<QDateTime> dateAbo(const QVariant& v);

// The period calendar, on local calendar dates (Monday first).
QDate debutPeriode(const QDate& date, Periodicite p);
QDate periodeSuivante(const QDate& date, Periodicite p);
QDate avancerPeriodes(const QDate& date, Periodicite p, int n);
// Periods from the one holding `debut` to the one holding `date`, both
// counted; 0 when `date` lies in an earlier period.
int nbPeriodes(const QDate& debut, const QDate& date, Periodicite p);
// "2025-03-07", "2025-S09", "2025-03", "2025-T1". Weeks are keyed by their
// ISO week-year, so the week of Monday 30 December 2024 is "2025-S01".
QString clePeriode(const QDate& date, Periodicite p);

struct Abonne {
    QString id;
    QString nom;
    QString telephone;
    QString email;
    QString formuleId;
    QString ville;
    QString note;
    QDateTime debut;
    bool actif = true;
    double totalPresta = 0;
    double totalPaye = 0;
    QString devise = QStringLiteral("USD");
    std::optional<QDateTime> dernierPaiementAt;
    double reportInitial = 0;

    static Abonne fromMap(const QString& id, const QVariantMap& m);
    // Never the running totals nor the last payment date: only the
    // repository's increments change those.
    QVariantMap toMap() const;

    struct Changes {
        std::optional<bool> actif = {};
        std::optional<QDateTime> debut = {};
        std::optional<QString> devise = {};
        std::optional<QString> email = {};
        std::optional<QString> formuleId = {};
        std::optional<QString> nom = {};
        std::optional<QString> note = {};
        std::optional<QString> telephone = {};
        std::optional<QString> ville = {};
        std::optional<double> reportInitial = {};
    };
    Abonne copyWith(const Changes& c) const;

    QString titre() const;
    QString initiales() const;

    bool operator==(const Abonne&) const = default;
};

struct FormuleAbo {
    QString id;
    QString nom;
    QString description;
    ModeAbo mode = ModeAbo::fixe;
    Periodicite periodicite = Periodicite::mois;
    double montantFixe = 0;
    QString devise = QStringLiteral("USD");
    QStringList services; // empty: every active service
    std::optional<int> seuilAlerte;
    bool actif = true;

    static FormuleAbo fromMap(const QString& id, const QVariantMap& m);
    QVariantMap toMap() const;

    struct Changes {
        std::optional<QString> nom = {};
        std::optional<QString> description = {};
        std::optional<QString> devise = {};
        std::optional<ModeAbo> mode = {};
        std::optional<Periodicite> periodicite = {};
        std::optional<double> montantFixe = {};
        std::optional<QStringList> services = {};
        std::optional<int> seuilAlerte = {};
        std::optional<bool> actif = {};
        bool effacerSeuil = false;
    };
    FormuleAbo copyWith(const Changes& c) const;

    // "25 $ par mois", "Selon les prestations, facturé par mois".
    QString resume() const;

    bool operator==(const FormuleAbo&) const = default;
};

struct ServiceAbo {
    QString id;
    QString nom;
    QString description;
    double prixUnitaire = 0;
    QString devise = QStringLiteral("USD");
    QString unite;
    bool actif = true;
    QString catalogId;

    static ServiceAbo fromMap(const QString& id, const QVariantMap& m);
    QVariantMap toMap() const;

    struct Changes {
        std::optional<bool> actif = {};
        std::optional<QString> devise = {};
        std::optional<QString> nom = {};
        std::optional<QString> unite = {};
        std::optional<double> prixUnitaire = {};
    };
    ServiceAbo copyWith(const Changes& c) const;

    bool operator==(const ServiceAbo&) const = default;
};

struct Prestation {
    QString id;
    QString abonneId;
    QString abonneNom;
    QString serviceId;
    QString nom;
    double qte = 1;
    double prixUnitaire = 0;
    QString devise = QStringLiteral("USD");
    QDateTime at;
    QString periodeCle;
    QString agentId;
    QString agentNom;
    QString ville;
    QString note;

    double montant() const { return qte * prixUnitaire; }

    static Prestation fromMap(const QString& id, const QVariantMap& m);
    // With "montant" for the server and the reports.
    QVariantMap toMap() const;

    bool operator==(const Prestation&) const = default;
};

struct PaiementAbo {
    QString id;
    QString abonneId;
    QString abonneNom;
    double montant = 0;
    QString devise = QStringLiteral("USD");
    QDateTime at;
    QString mode;
    QString reference;
    QString agentId;
    QString agentNom;
    QString ville;
    QString periodeCle;

    static PaiementAbo fromMap(const QString& id, const QVariantMap& m);
    QVariantMap toMap() const;

    bool operator==(const PaiementAbo&) const = default;
};

struct ReglagesAbo {
    static constexpr int kSeuilParDefaut = 7;

    int seuilAlerte = kSeuilParDefaut;
    QString rappelTemplate;
    QString rappelTemplateLang = QStringLiteral("fr");
    QString expireTemplate;
    QString expireTemplateLang = QStringLiteral("fr");
    QString preuveTemplate;
    QString preuveTemplateLang = QStringLiteral("fr");

    static ReglagesAbo fromMap(const QVariantMap& m);
    QVariantMap toMap() const;

    bool operator==(const ReglagesAbo&) const = default;
};

struct EtatAbonne {
    double du = 0;
    double paye = 0;
    double solde = 0; // positive: owed; negative: paid ahead
    QDate echeance;   // the first day not covered
    int joursRestants = 0;
    StatutAbo statut = StatutAbo::aJour;
    QString devise;

    bool operator==(const EtatAbonne&) const = default;
};

// One row of the dashboard's per-plan table: its active subscribers by
// state, what they paid over the period and what they owe, by currency.
struct LigneFormuleAbo {
    QString nom;
    int abonnes = 0;
    int aJour = 0;
    int bientot = 0;
    int expire = 0;
    QMap<QString, double> encaisse;
    QMap<QString, double> attente;

    bool operator==(const LigneFormuleAbo&) const = default;
};

// The currency of a subscriber's account: the plan's when it names one,
// else the subscriber's.
QString deviseCompte(const Abonne& a, const std::optional<FormuleAbo>& formule);

EtatAbonne etatAbonne(const Abonne& a, const std::optional<FormuleAbo>& formule, const QDateTime& now,
                      int seuilDefaut);

// "1 234 567,50 $", "15 000 CDF", "20 $".
QString montantAbo(const QString& devise, double montant);

// "Expire aujourd'hui", "Expire dans 5 jours", "Couvert jusqu'au 30/04"…
QString phraseEcheance(const EtatAbonne& e);

// The colour every screen gives a status.
QRgb couleurStatut(StatutAbo s);

} // namespace zerya::models
