#pragma once

// The chart card of the subscribers dashboard: one measure of the period,
// drawn as bars, a line, an area or a donut, in one currency at a time
// (a currency selector shows when the period holds several).

#include "subscribers/ui/abonnements_calculs.h"

#include <QFrame>
#include <QList>

#include <optional>

class QComboBox;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::ui {

class AbonnementsGraphique;

// The card's drawings on Qt Charts, made by libzerya_charts.so
// (abonnements_graphique_qt.cpp) as children of the card, of the points
// and records it holds.
struct AbonnementsGraphiqueDrawing {
    QWidget* (*axes)(AbonnementsGraphique& graphique);
    QWidget* (*secteurs)(AbonnementsGraphique& graphique);
};
const AbonnementsGraphiqueDrawing& abonnementsGraphiqueQt();

class AbonnementsGraphique : public QFrame {
    Q_OBJECT
public:
    explicit AbonnementsGraphique(QWidget* parent = nullptr);
    ~AbonnementsGraphique() override;

    // `calcul`: the figures worked out beforehand (off the UI thread), used
    // when they are those of the measure and currency shown.
    void setDonnees(const abo::PeriodeAbo& periode, const QList<models::PaiementAbo>& paiements,
                    const QList<models::Prestation>& prestations,
                    std::optional<abo::CalculGraphique> calcul = std::nullopt);
    void setMesure(abo::MesureAbo m);
    void setForme(abo::FormeAbo f);
    void setDevise(const QString& devise);

    abo::MesureAbo mesure() const { return m_mesure; }
    abo::FormeAbo forme() const { return m_forme; }
    QString devise() const { return m_devise; }
    QStringList devises() const { return m_devises; }
    const QList<abo::PointAbo>& pointsAffiches() const { return m_points; }

private:
    friend class AbonnementsGraphiqueQt;

    void redessiner(std::optional<abo::CalculGraphique> calcul = std::nullopt);
    QWidget* dessin();

    abo::PeriodeAbo m_periode;
    QList<models::PaiementAbo> m_paiements;
    QList<models::Prestation> m_prestations;
    abo::MesureAbo m_mesure = abo::MesureAbo::encaisse;
    abo::FormeAbo m_forme = abo::FormeAbo::barres;
    QString m_devise;
    QStringList m_devises;
    QList<abo::PointAbo> m_points;
    std::optional<abo::CalculGraphique> m_calcul; // the figures drawn, for the data of the moment

    QComboBox* m_mesures = nullptr;
    QComboBox* m_choixDevise = nullptr;
    QList<QToolButton*> m_formes;
    QVBoxLayout* m_zone = nullptr;
    QWidget* m_courant = nullptr;
};

} // namespace zerya::ui
