#pragma once

// The chart of one year of the recurring revenue: bars, a curve, an area
// or a ring of sectors over the twelve months. Months still to come are
// pale (bars) or dashed (curves). The curves never overshoot their points.

#include "clientbase/ui/parc/mrr_screen.h"

#include <QPointF>
#include <QWidget>

namespace zerya::ui {

class MrrGraphique;

// The chart's view on Qt Charts, made by libzerya_charts.so
// (mrr_graphique_qt.cpp) as a child of the graphique, whose figures it draws.
struct MrrGraphiqueDrawing {
    QWidget* (*view)(MrrGraphique& graphique);
};
const MrrGraphiqueDrawing& mrrGraphiqueQt();

class MrrGraphique : public QWidget {
public:
    MrrGraphique(MrrForme forme, MrrMesure mesure, const MrrAnnee& annee, QWidget* parent = nullptr);

    // Charts grow into place (150 ms) unless turned off, for pictures.
    static void setAnimations(bool animer);

    MrrForme forme() const { return m_forme; }
    // The points of the solid and dashed curves, in values (x the month
    // index); empty for bars and sectors.
    const QList<QPointF>& pointsSolides() const { return m_solides; }
    const QList<QPointF>& pointsAVenir() const { return m_aVenir; }
    // The text shown over month i (0 for January) of a bar or a curve.
    QString bulle(int mois) const;

private:
    friend class MrrGraphiqueQt;

    static bool s_animations;

    MrrForme m_forme;
    MrrMesure m_mesure;
    MrrAnnee m_annee;
    QList<QPointF> m_solides;
    QList<QPointF> m_aVenir;
};

} // namespace zerya::ui
