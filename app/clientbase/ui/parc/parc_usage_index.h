#pragma once

// What the usage screen computes at each build over a whole reading: the
// files kept by its filters and search, their counts by state and by tier,
// the members of the open tier and the median age of the base. A reading
// of 20 000 files is prepared once, off the UI thread (the lowered search
// texts, the instants as milliseconds, each file's states and tiers); a
// build then only re-tests the files whose day counts moved since, so a
// search keystroke stays within a frame.

#include "clientbase/models/parc.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <memory>
#include <optional>

namespace zerya::ui {

// An open tier shows this many rows; its campaign takes all its members.
inline constexpr int kParcLignesMax = 60;
inline constexpr int kParcPaliers = 8;

struct ParcFiltres {
    QString compte;     // "": all; "oui": with a Dosra account; "non": without
    QString abonnement; // "": all; "oui": paid up; "non": not paid up
    QString recherche;  // trimmed and lowered
};

struct ParcVue {
    // Over all the files, whatever the filters.
    int total = 0;
    int aJour = 0;
    int avecCompte = 0;
    // Over the kept files.
    int gardees = 0;
    std::array<int, 4> parEtat{}; // by UsageEtat::Valeur
    std::array<int, kParcPaliers> parPalier{};
    QList<int> membresOuverts; // positions of the open tier's members, in order
    std::optional<qint64> medianeJours; // of the creation dates

    int compte(models::UsageEtat etat) const { return parEtat[etat.valeur()]; }
};

// A paid-up subscription: `fin` not before today (both "YYYY-MM-DD").
bool parcAJour(const QString& fin, const QString& aujourdhui);
// The local date of `now` as "YYYY-MM-DD".
QString parcJour(const QDateTime& now);
// "04/03 à 09h15" in local time; "jamais" without a date.
QString parcQuand(const std::optional<QDateTime>& at);
// "50.0" for one active file out of two; "0.0" without files.
QString parcTaux(int actifs, int total);
// A share rounded to a whole percent, halves away from zero.
int parcPourcent(int part, int total);
// The median in months, rounded the same way.
qint64 parcMois(qint64 jours);
// "Parc Dosra · <tier> · sans compte Dosra · « sarl »".
QString parcLibelleCampagne(const QString& palier, const ParcFiltres& filtres);

class ParcUsageIndex {
public:
    ParcUsageIndex() = default;
    // Prepares the files of `snapshot` at `now`; meant for a worker thread.
    ParcUsageIndex(std::shared_ptr<const models::ParcSnapshot> snapshot, const QDateTime& now);

    const models::ParcSnapshot& snapshot() const;
    bool vide() const { return !m_snapshot || m_snapshot->fiches.isEmpty(); }
    int taille() const { return int(m_fiches.size()); }
    const models::ParcFiche& fiche(int i) const { return m_snapshot->fiches[i]; }
    // The state of a file at the last build.
    models::UsageEtat etat(int i) const;

    // One build at `now` (local). `palierOuvert`: a tier's key, or "".
    ParcVue calculer(const ParcFiltres& filtres, const QString& palierOuvert, const QDateTime& now);

private:
    struct Prepare {
        QString recherche; // nom, phone, email and idm, lowered, joined by spaces
        qint64 vente = 0, activite = 0, creation = 0; // ms since the epoch
        bool aVente = false, aActivite = false, aCreation = false;
        bool avecCompte = false;
    };
    // The states and tiers of file i at now, and when they may next change.
    void classer(int i, const QDateTime& now, qint64 nowMs);
    void suivreJour(const QString& jour);

    std::shared_ptr<const models::ParcSnapshot> m_snapshot;
    QVector<Prepare> m_fiches;
    QVector<quint16> m_bits;       // tiers in bits 0-7, the state above
    QVector<qint64> m_prochain;    // ms from which the bits may be stale
    qint64 m_prochainMin = 0;      // the smallest of them
    QString m_jour;
    QVector<bool> m_aJour;
    int m_nbAJour = 0;
    int m_nbCompte = 0;
};

} // namespace zerya::ui
