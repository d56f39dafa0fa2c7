#pragma once

// The state of the ad profitability analysis: the period and its loads, the
// chosen currency, ad, measure and chart form, the investment switch and
// the table's filter, and what they give once a report is in: the shown
// lines, their summary and reading, the chart's entries and the table's rows.
// Loads are numbered: only the latest one's outcome is kept.

#include "ads/data/ad_campaign_repository.h"
#include "ads/models/ad_chart.h"
#include "ads/models/ad_measures.h"
#include "ads/models/ad_reading.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::state {

class AdsAnalysisController : public QObject {
    Q_OBJECT
public:
    // The report of a period, with or without the investment spends.
    using Loader = std::function<QCoro::Task<data::AdPerformance>(QDateTime du, QDateTime au, bool inclure)>;
    // Over the workspace's repository; `tenantId` is sent when not empty.
    static Loader loaderOf(data::AdCampaignRepository repo, QString tenantId);

    // The period keys of the chips, in their order.
    static const QStringList& clesPeriode();
    static QString libellePeriode(const QString& cle);
    // Where a period chosen at `now` starts; none for a key that keeps it.
    static std::optional<QDateTime> debutPeriode(const QString& cle, const QDateTime& now);
    // A picked range: from the first day's midnight to the last day's 23:59:59.
    static std::pair<QDateTime, QDateTime> periodeLibre(QDate premier, QDate dernier);

    // The period runs from the first of this month to now; nothing loads yet.
    explicit AdsAnalysisController(Loader loader, QObject* parent = nullptr);

    // Loads the period again; a load overtaken by a newer one changes nothing.
    QCoro::Task<void> recharger();
    void charger(); // the same, not awaited
    void choisirPeriode(const QString& cle);
    void choisirPeriodeLibre(QDate premier, QDate dernier);
    void setInclureInvestissement(bool inclure);

    // Only redraw.
    void setMesure(models::Mesure m);
    void setForme(models::Forme f);
    void setDevise(const QString& devise);
    void setAnnonce(const QString& sourceId);
    // Only the table.
    void setFiltre(const QString& saisie);

    models::Mesure mesure() const { return m_mesure; }
    models::Forme forme() const { return m_forme; }
    // The currency the figures are in: the chosen one, else the report's first, else "USD".
    QString devise() const { return m_deviseRetenue; }
    QString annonce() const { return m_annonce; }
    QString cleperiode() const { return m_cle; }
    QDateTime debut() const { return m_debut; }
    QDateTime fin() const { return m_fin; }
    bool inclureInvestissement() const { return m_inclure; }
    QString filtre() const { return m_filtre; }
    bool chargement() const { return m_chargement; }
    QString erreur() const { return m_erreur; }
    bool partiel() const { return m_partiel; }
    const QList<models::AdPerf>& lignes() const { return m_lignes; }

    // Worked out again at each change of the report or of a choice.
    const QStringList& devises() const { return m_devises; }
    const QList<models::AdPerf>& affichees() const { return m_affichees; }
    double totalInvestissement() const { return m_totalInvestissement; }
    const models::SyntheseAnnonces& synthese() const { return m_synthese; }
    const QStringList& lecture() const { return m_lecture; }
    const QList<models::EntreeGraphique>& entrees() const { return m_entrees; }
    // The positions among the shown lines of the table's rows.
    const QList<qsizetype>& rangees() const { return m_rangees; }
    QString noteFiltre() const;

signals:
    // Loading began or ended, the report or a choice changed: redraw.
    void changed();
    // Only the table's rows changed.
    void tableChanged();
    // A load ended and its outcome was kept.
    void loaded();

private:
    void recalculer();
    void refiltrer();

    Loader m_loader;
    models::Mesure m_mesure = models::Mesure::profit;
    models::Forme m_forme = models::Forme::barres;
    QString m_devise; // chosen, or the first of the last report that had currencies
    QString m_deviseRetenue;
    QString m_annonce;
    QString m_cle = QStringLiteral("mois");
    QDateTime m_debut;
    QDateTime m_fin;
    bool m_inclure = false;
    QString m_filtre;
    QList<models::AdPerf> m_lignes;
    bool m_partiel = false;
    bool m_chargement = true;
    QString m_erreur;
    int m_chargements = 0; // the number of the load whose outcome still counts

    QStringList m_devises;
    QList<models::AdPerf> m_affichees;
    QStringList m_textes; // what the filter looks for in, per shown line
    double m_totalInvestissement = 0;
    models::SyntheseAnnonces m_synthese;
    QStringList m_lecture;
    QList<models::EntreeGraphique> m_entrees;
    QList<qsizetype> m_rangees;
};

} // namespace zerya::state
