// The recurring revenue chart's view on Qt Charts (libzerya_charts.so).

#include "clientbase/ui/parc/mrr_graphique.h"

#include "clientbase/ui/parc/courbe_monotone.h"
#include "clientbase/ui/parc/mrr_colors.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/chart_scale.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QEasingCurve>
#include <QGraphicsLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QToolTip>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr double kMgLargeurBarre = 11;
constexpr double kMgEpaisseur = 2.6;
constexpr double kMgPoint = 7;
// The ring: 62 thick around a hole of 42.
constexpr double kMgRayon = 62;
constexpr double kMgTrou = 42;
constexpr int kMgAnimationMs = 150;

// Sizes in pixels, as the rest of the screen counts them.
QFont mgPolice(double pixels, bool gras = false)
{
    QFont f;
    // Converts pixels to points at 96 dpi (72 / 96): 9 px becomes 6.75 pt.
    f.setPointSizeF(pixels * 0.75);
    f.setBold(gras);
    return f;
}

// The axis is a category axis because its labels are texts of our own, set at the grid values. It
// is returned without an owner; the caller's addAxis() gives it to the chart.
QCategoryAxis* mgAxeValeurs(double maximum)
{
    const qint64 top = niceAxisMax(maximum);
    auto* axe = new QCategoryAxis;
    axe->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axe->setStartValue(0);
    for (const qint64 v : axisGridValues(top, 4))
        axe->append(models::montantCourt(double(v)), double(v));
    // The scale runs to the rounded maximum, not to the highest figure itself, so that the last
    // grid value falls on the top edge.
    axe->setRange(0, double(top));
    axe->setLabelsFont(mgPolice(9));
    axe->setLabelsColor(theme::ZeryaTheme::current().hint);
    axe->setLineVisible(false);
    axe->setGridLineColor(theme::ZeryaTheme::current().divider);
    return axe;
}

} // namespace

// The chart of one MrrGraphique, which holds the figures; the curves are
// drawn under the chart's own dots.
class MrrGraphiqueQt final : public QChartView {
public:
    MrrGraphiqueQt(const MrrGraphique& g, QWidget* parent);

    // The graphique is both the source of the figures and the Qt parent, so the view is deleted
    // with the widget it refers to.
    static QWidget* creer(MrrGraphique& g) { return new MrrGraphiqueQt(g, &g); }

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    void barres();
    void lignes();
    void secteur();
    void adapterAuTrace();
    void survol(bool dessus, int mois);

    const MrrGraphique& m_g;
    // The last series added. drawBackground() maps values to positions against it, and
    // adapterAuTrace() reads its type to tell ring, bars and curves apart.
    QAbstractSeries* m_ancre = nullptr;
};

MrrGraphiqueQt::MrrGraphiqueQt(const MrrGraphique& g, QWidget* parent)
    // Built with its chart: a view made without one makes its own, which a
    // later setChart() releases without deleting.
    : QChartView(new QChart, parent), m_g(g)
{
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
    setStyleSheet(QStringLiteral("background: transparent;"));
    QChart* graphique = chart();
    graphique->legend()->hide();
    graphique->setBackgroundVisible(false);
    graphique->setPlotAreaBackgroundVisible(false);
    graphique->setBackgroundRoundness(0);
    // Room for the top tick's label and the last dot.
    graphique->setMargins(QMargins(0, theme::space::s, theme::space::s, 0));
    graphique->layout()->setContentsMargins(0, 0, 0, 0);
    graphique->setAnimationDuration(kMgAnimationMs);
    graphique->setAnimationEasingCurve(QEasingCurve::Linear);
    // Each branch adds its series to the chart and leaves m_ancre on one of them, which the
    // resizing and the painting below rely on.
    switch (m_g.m_forme) {
    case MrrForme::barres:
        barres();
        break;
    case MrrForme::courbe:
    case MrrForme::aire:
        lignes();
        break;
    case MrrForme::secteur:
        secteur();
        break;
    }
    // Bar width and ring size are fractions of the plot while the constants are pixels, so they
    // are worked out again whenever the plot changes. Connected after the series are made, as the
    // slot works on m_ancre.
    connect(graphique, &QChart::plotAreaChanged, this, [this] { adapterAuTrace(); });
}

// Shared by the hover signals of bars and dots. The text is asked for at that moment; an empty
// one, for a month out of range, makes Qt hide the tip.
void MrrGraphiqueQt::survol(bool dessus, int mois)
{
    if (dessus)
        QToolTip::showText(QCursor::pos(), m_g.bulle(mois), this);
    else
        QToolTip::hideText();
}

void MrrGraphiqueQt::barres()
{
    QChart* g = chart();
    const MrrAnnee& annee = m_g.m_annee;
    auto* pleines = new QBarSet(QString());
    auto* pales = new QBarSet(QString());
    pleines->setColor(MrrScreen::couleurPleine(m_g.m_mesure));
    pleines->setBorderColor(Qt::transparent);
    pales->setColor(mrrcolors::aVenir(0.30));
    pales->setBorderColor(Qt::transparent);
    // Two stacked sets stand in for one colour per bar: a month has its value in one set and 0 in
    // the other, so the stack is as high as the value. A month to come worth 300 gives 0 in
    // pleines and 300 in pales.
    for (size_t i = 0; i < 12; ++i) {
        const bool aVenir = annee.aVenir[i];
        *pleines << (aVenir ? 0.0 : annee.valeurs[i]);
        *pales << (aVenir ? annee.valeurs[i] : 0.0);
    }
    auto* serie = new QStackedBarSeries;
    serie->append(pleines);
    serie->append(pales);
    g->addSeries(serie);
    g->setAnimationOptions(MrrGraphique::s_animations ? QChart::SeriesAnimations : QChart::NoAnimation);

    auto* mois = new QBarCategoryAxis;
    for (int m = 1; m <= 12; ++m)
        mois->append(MrrScreen::moisCourt(m));
    mois->setLabelsFont(mgPolice(8.5));
    mois->setLabelsColor(theme::ZeryaTheme::current().hint);
    mois->setGridLineVisible(false);
    mois->setLineVisible(false);
    g->addAxis(mois, Qt::AlignBottom);
    serie->attachAxis(mois);
    QCategoryAxis* valeurs = mgAxeValeurs(annee.maximum);
    g->addAxis(valeurs, Qt::AlignLeft);
    serie->attachAxis(valeurs);
    m_ancre = serie;

    // Both sets hold twelve entries, so the index in the set is the month index that bulle()
    // expects.
    connect(pleines, &QBarSet::hovered, this, [this](bool dessus, int index) { survol(dessus, index); });
    connect(pales, &QBarSet::hovered, this, [this](bool dessus, int index) { survol(dessus, index); });
}

void MrrGraphiqueQt::lignes()
{
    QChart* g = chart();
    auto* mois = new QCategoryAxis;
    mois->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Months sit on whole numbers 0 to 11; the half unit at either end keeps the January and
    // December dots off the edges.
    mois->setStartValue(-0.5);
    for (int m = 0; m < 12; ++m)
        mois->append(MrrScreen::moisCourt(m + 1), m);
    mois->setRange(-0.5, 11.5);
    mois->setLabelsFont(mgPolice(8.5));
    mois->setLabelsColor(theme::ZeryaTheme::current().hint);
    mois->setGridLineVisible(false);
    mois->setLineVisible(false);
    g->addAxis(mois, Qt::AlignBottom);
    QCategoryAxis* valeurs = mgAxeValeurs(m_g.m_annee.maximum);
    g->addAxis(valeurs, Qt::AlignLeft);

    // The dots are the chart's own; the curves go under them.
    const auto points = [&](const QList<QPointF>& pts, const QColor& couleur) {
        auto* serie = new QScatterSeries;
        serie->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        serie->setMarkerSize(kMgPoint);
        serie->setColor(couleur);
        serie->setBorderColor(couleur);
        serie->append(pts);
        // The series has to be in the chart before its axes can be attached.
        g->addSeries(serie);
        serie->attachAxis(mois);
        serie->attachAxis(valeurs);
        // The x of a point is its month index, held as a real number; rounding gives the index
        // back.
        connect(serie, &QScatterSeries::hovered, this,
                [this](const QPointF& p, bool dessus) { survol(dessus, qRound(p.x())); });
        m_ancre = serie;
    };
    // The order matters: the solid dots come second, so in the month both curves share they lie
    // over the pale one. m_ancre ends on the solid series, even when that one is empty.
    points(m_g.m_aVenir, mrrcolors::aVenir(0.45));
    points(m_g.m_solides, MrrScreen::couleurPleine(m_g.m_mesure));
}

void MrrGraphiqueQt::secteur()
{
    QChart* g = chart();
    auto* serie = new QPieSeries;
    const QColor separation = theme::ZeryaTheme::current().surface;
    for (const MrrSecteur& s : MrrScreen::secteurs(m_g.m_annee)) {
        auto* part = new QPieSlice(s.titre, s.valeur);
        part->setColor(mrrcolors::mois(s.mois));
        // A border in the surface colour looks like a gap between the slices.
        part->setBorderColor(separation);
        part->setBorderWidth(2);
        // secteurs() leaves the title of a small slice empty; such a slice is drawn without a
        // label and is named in the legend below the chart.
        if (!s.titre.isEmpty()) {
            part->setLabelVisible(true);
            part->setLabelPosition(QPieSlice::LabelInsideHorizontal);
            part->setLabelColor(theme::onBrandRed());
            part->setLabelFont(mgPolice(9.5, true));
        }
        serie->append(part);
    }
    g->addSeries(serie);
    g->setAnimationOptions(MrrGraphique::s_animations ? QChart::SeriesAnimations : QChart::NoAnimation);
    m_ancre = serie;
}

void MrrGraphiqueQt::adapterAuTrace()
{
    const QRectF zone = chart()->plotArea();
    if (auto* pie = qobject_cast<QPieSeries*>(m_ancre)) {
        // Sizes are fractions of the shorter side. With 250 px the ring takes 2 * (42 + 62) / 250
        // = 0.832 and the hole 84 / 250 = 0.336; under 208 px the ring stops at 1 and fills the
        // plot.
        const double cote = std::min(zone.width(), zone.height());
        if (cote > 0) {
            pie->setPieSize(std::min(1.0, 2 * (kMgTrou + kMgRayon) / cote));
            pie->setHoleSize(std::min(1.0, 2 * kMgTrou / cote));
        }
        return;
    }
    // The width is a share of one month's slot: on a plot of 660 px a slot is 55 px, so 11 px
    // gives 0.2. The clamp keeps the share usable on very narrow or very wide plots.
    if (auto* barres = qobject_cast<QStackedBarSeries*>(m_ancre)) {
        if (zone.width() > 0)
            barres->setBarWidth(std::clamp(kMgLargeurBarre / (zone.width() / 12), 0.05, 1.0));
        return;
    }
    // The curves are painted by hand, so they need a repaint to stay under dots that have moved.
    viewport()->update();
}

void MrrGraphiqueQt::drawBackground(QPainter* painter, const QRectF& rect)
{
    QChartView::drawBackground(painter, rect);
    const MrrForme forme = m_g.m_forme;
    if (forme != MrrForme::courbe && forme != MrrForme::aire)
        return;
    if (!m_ancre)
        return;
    QChart* g = chart();
    // mapToPosition() answers in the chart's coordinates while the background is painted in those
    // of the scene, hence the second mapping.
    const auto enPixels = [&](const QList<QPointF>& pts) {
        QList<QPointF> out;
        for (const QPointF& p : pts)
            out << g->mapToScene(g->mapToPosition(p, m_ancre));
        return out;
    };
    // The height of value 0, where the filled area is closed.
    const double base = g->mapToScene(g->mapToPosition(QPointF(0, 0), m_ancre)).y();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const auto tracer = [&](const QList<QPointF>& valeurs, const QColor& couleur, bool tirets) {
        // One point makes no line: when only January is past, its dot stands alone.
        if (valeurs.size() < 2)
            return;
        const QList<QPointF> pts = enPixels(valeurs);
        const QPainterPath chemin = cheminCourbe(pts);
        if (forme == MrrForme::aire) {
            QPainterPath aire = chemin;
            aire.lineTo(pts.last().x(), base);
            aire.lineTo(pts.first().x(), base);
            aire.closeSubpath();
            QColor fond = couleur;
            fond.setAlphaF(0.16f);
            painter->fillPath(aire, fond);
        }
        QPen stylo(couleur, kMgEpaisseur, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // Qt counts dashes in pen widths; dividing by the width gives dashes of 6 px and gaps of 4
        // px.
        if (tirets)
            stylo.setDashPattern({6 / kMgEpaisseur, 4 / kMgEpaisseur});
        painter->strokePath(chemin, stylo);
    };
    // Same order as the dots: the solid curve is painted over the dashed one.
    tracer(m_g.m_aVenir, mrrcolors::aVenir(0.45), true);
    tracer(m_g.m_solides, MrrScreen::couleurPleine(m_g.m_mesure), false);
    painter->restore();
}

const MrrGraphiqueDrawing& mrrGraphiqueQt()
{
    static const MrrGraphiqueDrawing drawing{&MrrGraphiqueQt::creer};
    return drawing;
}

} // namespace zerya::ui
