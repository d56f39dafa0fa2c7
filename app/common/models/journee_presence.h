#pragma once

// A worker's day as the cloud functions send it (the day view's lines, the
// outings, the day summed up), and the same summing up on the device for a
// clock-in still waiting in the outbox: shown, never sent.

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// An outing during the working day; minutes since local midnight.
struct Deplacement {
    QString id;
    QString motif;
    std::optional<int> debutMin;
    std::optional<int> finMin; // none while still out
    bool paye = false;         // counts as paid working time
    QString statut = QStringLiteral("attente"); // "attente" until a manager decides

    // Numbers of any kind truncated; `paye` only for a stored true.
    static Deplacement fromMap(const QVariantMap& data);
    // 0 … 1440; 0 without a return or for a return before the leaving.
    int dureeMin() const;

    bool operator==(const Deplacement&) const = default;
};

struct SituationJour {
    bool pointe = false; // an arrival is recorded
    int retardMin = 0;   // after the grace
    int avanceMin = 0;
    int heuresSupMin = 0; // stayed after the planned end, before validation
    int partiTotMin = 0;
    int travailMin = 0; // unpaid outings deducted
    int absenceMin = 0;
    std::optional<int> retenueMin; // arrival less the grace; none without an arrival

    static SituationJour fromMap(const QVariantMap& data);

    bool operator==(const SituationJour&) const = default;
};

// A clock-in sent with a code long after it was read: it counts once a
// manager records it by hand, at the moment claimed.
struct PointageAConfirmer {
    QString sens; // "arrivee" or "sortie"
    std::optional<int> minute;
    qint64 atMs = 0;
    int decalageMin = 0;

    static PointageAConfirmer fromMap(const QVariantMap& data);
};

// One worker's line of the day view ("lignes" of "presenceJournee").
struct LigneJournee {
    QString travailleurId;
    QString nom;
    QString posteNom;
    std::optional<int> arriveeMin; // none: not clocked in
    std::optional<int> arriveeReelleMin;
    std::optional<int> sortieMin; // none: not yet out
    int graceMin = 0;
    SituationJour situation; // read from the line's own map
    QList<Deplacement> deplacements;
    QList<PointageAConfirmer> aConfirmer; // the HR desk's view only

    static LigneJournee fromMap(const QVariantMap& data);
};

// The day of an arrival against the planned start and end (both given, or
// the day is not planned), the grace (negative counts as 0), the exit and
// the outings; every minute of day or duration limited to 0 … 1440 but the
// sums of absence and unpaid outings.
SituationJour situationDuJour(std::optional<int> arrivee, std::optional<int> debut, std::optional<int> fin,
                              int graceMin, std::optional<int> sortie, const QList<Deplacement>& deplacements = {});

} // namespace zerya::models
