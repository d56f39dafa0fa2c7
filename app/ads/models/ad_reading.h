#pragma once

// The words of the ad analysis: its summary card and, under it, the
// reading of the figures in at most six plain sentences.

#include "ads/models/ad_perf.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zerya::models {

struct SyntheseAnnonces {
    double depense = 0;
    double ca = 0;
    std::optional<double> profit; // none when spend and margin both sum to 0
    // "3 annonces · 12 contacts · 2 ventes · retour ×1.50"
    QString ligne;
};
SyntheseAnnonces synthese(const QList<AdPerf>& affichees, const QString& devise);

// The sentences that apply, in their order; none for no line.
QStringList lecture(const QList<AdPerf>& affichees, const QString& devise);

// The investment switch's words: included, or the period's total left out.
QString texteInvestissement(bool inclus, double total, const QString& devise);

} // namespace zerya::models
