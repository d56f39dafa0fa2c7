// The subscribers dashboard chart's drawings on Qt Charts (libzerya_charts.so).

#include "subscribers/ui/abonnements_graphique.h"

#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/chart_items_qt.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

// The index wraps after six colours, so 7 gives the same colour as 1. The array is filled again at
// each call, so it takes the theme's colours of the moment. The index must not be negative.
QColor aboGraphiquePalette(int i)
{
    const QColor couleurs[] = {theme::brandRed(),     theme::successGreen(), theme::warningOrange(),
                               theme::infoBlue(),     theme::accentPurple(), theme::investmentTeal()};
    return couleurs[i % 6];
}

// Value ticks of the left axis: a round step giving about four intervals;
// from 1000 up the step is whole thousands, so that no two "k" titles read
// the same.
QList<double> aboGraphiqueGraduations(double max)
{
    // A quarter of the maximum plus a tenth; 0.25 stands in when there is nothing to show, since
    // the logarithm below needs a value above zero.
    const double cible = max > 0 ? max * 1.1 / 4 : 0.25;
    const double ordre = std::pow(10.0, std::floor(std::log10(cible)));
    // Ten times the order is kept when even 5 is too small. For a maximum of 250 the target is
    // 68.75 and the order 10: 50 falls short, so the step is 100 and the ticks are 0, 100, 200,
    // 300.
    double pas = ordre * 10;
    for (double m : {1.0, 2.0, 5.0}) {
        if (ordre * m >= cible) {
            pas = ordre * m;
            break;
        }
    }
    // A step under 1 is raised to 1, for small counts as for an empty period.
    pas = std::max(pas, 1.0);
    if (max >= 1000)
        pas = std::max(1000.0, std::ceil(pas / 1000) * 1000);
    QList<double> ticks;
    // The last tick is the first one at or above the maximum, so the highest value stays within
    // the scale: 37 gives a step of 20 and the ticks 0, 20, 40.
    for (double v = 0;; v += pas) {
        ticks << v;
        if (v >= max)
            break;
    }
    // A maximum of zero stops the loop on its first tick. A second one is added so that the axis
    // has a height: 0 and 1.
    if (ticks.size() < 2)
        ticks << pas;
    return ticks;
}

// Starts from the widget's own font, so the family follows it; with `pixels` at 0 the size does
// too.
QFont aboGraphiquePolice(const QWidget* w, bool gras = false, int pixels = 0)
{
    QFont f = w->font();
    f.setBold(gras);
    if (pixels > 0)
        f.setPixelSize(pixels);
    return f;
}

// The bars and lines: the plot area keeps 40 pixels on the left for the
// value titles, 26 below for the bucket titles and room above for the top
// title; bars keep a width in
// pixels whatever the card's width.
class AboGraphiqueVue final : public QChartView {
public:
    // `barres` is null for lines and areas, and belongs to the chart, not to this view. `points`
    // is the number of buckets on the bottom axis, which resizeEvent needs to turn pixels into a
    // bar width.
    AboGraphiqueVue(QChart* chart, QBarSeries* barres, int points, double largeurBarre, QWidget* parent)
        : QChartView(chart, parent), m_barres(barres), m_points(points), m_largeurBarre(largeurBarre)
    {
        setFrameShape(QFrame::NoFrame);
        setRenderHint(QPainter::Antialiasing);
        setBackgroundBrush(Qt::NoBrush);
        setStyleSheet(QStringLiteral("background: transparent;"));
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

protected:
    // The base class lays the chart out first, then the plot area is set by hand. Qt Charts takes
    // a bar's width as a share of its bucket, so the pixels are converted at each resize: a view
    // 448 wide leaves 400 for the plot, and 7 bars of 13 pixels give 13 * 7 / 400 = 0.2275. The
    // clamp stops crowded bars at the full width of their bucket.
    void resizeEvent(QResizeEvent* e) override
    {
        QChartView::resizeEvent(e);
        const QRectF zone(40, 10, std::max(1, width() - 48), std::max(1, height() - 36));
        chart()->setPlotArea(zone);
        if (m_barres && m_points > 0)
            m_barres->setBarWidth(std::clamp(m_largeurBarre * m_points / zone.width(), 0.01, 1.0));
    }

private:
    QBarSeries* m_barres;
    int m_points;
    double m_largeurBarre;
};

// The pixmap is made in device pixels and drawn in logical ones: at a ratio of 2 it holds 18 by 18
// pixels and still shows as 9 by 9, with sharp corners. A new pixmap's content is undefined, hence
// the transparent fill.
QPixmap aboGraphiquePastille(const QColor& couleur, qreal dpr)
{
    QPixmap pix(QSize(9, 9) * dpr);
    pix.setDevicePixelRatio(dpr);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(couleur);
    p.drawRoundedRect(QRectF(0, 0, 9, 9), 2, 2);
    return pix;
}

void aboGraphiqueBulle(const QString& texte)
{
    QToolTip::showText(QCursor::pos(), texte);
}

} // namespace

// The card names this class as its friend, which lets both drawings read its private points,
// payments and services.
class AbonnementsGraphiqueQt {
public:
    static QWidget* dessinSecteurs(AbonnementsGraphique& g);
    static QWidget* dessinAxes(AbonnementsGraphique& g);
};

// Works its groups out from the payments and services, where dessinAxes takes the points the card
// already holds. The frame returned is a child of the card and holds the ring on the left and the
// legend on the right, in shares of 3 to 2.
QWidget* AbonnementsGraphiqueQt::dessinSecteurs(AbonnementsGraphique& g)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    const QList<abo::PointAbo> groupes = abo::secteurs(g.m_mesure, g.m_devise, g.m_paiements, g.m_prestations);
    double total = 0;
    for (const abo::PointAbo& p : groupes)
        total += p.valeur;
    auto* cadre = new QWidget(&g);
    cadre->setObjectName(QStringLiteral("abonnementsGraphiqueVue"));
    auto* lay = new QHBoxLayout(cadre);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);

    QChart* chart = charts::newBareChart(0);
    auto* serie = new QPieSeries;
    // A ring 46 pixels thick around a hole of radius 32, in the 190-pixel-high area.
    serie->setPieSize(156.0 / 190);
    serie->setHoleSize(64.0 / 190);
    serie->setPieStartAngle(0);
    serie->setPieEndAngle(360);
    const QFont titre = aboGraphiquePolice(&g, true, 9);
    QVBoxLayout* legende = new QVBoxLayout;
    legende->setSpacing(theme::space::s);
    legende->addStretch(1);
    const qreal dpr = g.devicePixelRatioF();
    // Stops at six, the size of the palette, so that no entry of it serves two slices.
    for (int i = 0; i < groupes.size() && i < 6; ++i) {
        // A value of 50 in a total of 200 reads "25%". Each share is rounded alone, so three equal
        // ones read 33% each. With a total of zero there is no division, and the empty text hides
        // the label.
        const QString part =
            total > 0 ? QString::number(std::lround(groupes[i].valeur / total * 100)) + QLatin1Char('%') : QString();
        QPieSlice* tranche = serie->append(part, groupes[i].valeur);
        tranche->setColor(aboGraphiquePalette(i));
        tranche->setBorderColor(t.surface);
        tranche->setBorderWidth(2);
        tranche->setLabelVisible(!part.isEmpty());
        tranche->setLabelPosition(QPieSlice::LabelInsideHorizontal);
        tranche->setLabelColor(theme::onBrandRed());
        tranche->setLabelFont(titre);
        // Made now and captured by value: the groups are local and gone by the time a slice is
        // hovered.
        const QString bulle =
            groupes[i].nom + QLatin1Char('\n') + abo::texteValeur(g.m_mesure, g.m_devise, groupes[i].valeur);
        QObject::connect(tranche, &QPieSlice::hovered, cadre, [bulle](bool dessus) {
            if (dessus)
                aboGraphiqueBulle(bulle);
            else
                QToolTip::hideText();
        });

        auto* ligne = new QHBoxLayout;
        ligne->setSpacing(theme::space::s);
        auto* pastille = new QLabel(cadre);
        pastille->setPixmap(aboGraphiquePastille(aboGraphiquePalette(i), dpr));
        pastille->setFixedSize(9, 9);
        ligne->addWidget(pastille);
        auto* nom = new QLabel(groupes[i].nom, cadre);
        nom->setObjectName(QStringLiteral("abonnementsGraphiqueLegende"));
        nom->setTextFormat(Qt::PlainText);
        nom->setWordWrap(false);
        nom->setMinimumWidth(0);
        // The name's own width is ignored, so a long one is cut short instead of widening the
        // card.
        nom->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        ligne->addWidget(nom, 1);
        legende->addLayout(ligne);
    }
    legende->addStretch(1);
    chart->addSeries(serie);
    QChartView* vue = charts::newBareChartView(chart, cadre);
    vue->setObjectName(QStringLiteral("abonnementsGraphiqueChart"));
    lay->addWidget(vue, 3);
    lay->addLayout(legende, 2);
    return cadre;
}

// Draws the card's points as bars, or as a line with or without its area. The point at index i
// sits at x = i whatever the shape, which lets the titles, the bars and the bubbles share one
// index.
QWidget* AbonnementsGraphiqueQt::dessinAxes(AbonnementsGraphique& g)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    const QColor rouge = theme::brandRed();
    const QList<abo::PointAbo>& points = g.m_points;
    const int n = int(points.size());
    QChart* chart = charts::newBareChart(0);

    // Bottom: one title on each multiple of the step, on the bucket itself.
    auto* axeX = new QCategoryAxis;
    axeX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axeX->setStartValue(-0.5);
    // Half a bucket is left at each end, so that the first and last bars are whole: seven points
    // run from -0.5 to 6.5.
    axeX->setRange(-0.5, n - 0.5);
    for (int i = 0; i < n; ++i) {
        const QString titre = abo::etiquetteAxe(points, i);
        if (!titre.isEmpty())
            axeX->append(titre, i);
    }
    // Left: round values, "k" from 1000 up.
    double max = 0;
    for (const abo::PointAbo& pt : points)
        max = std::max(max, pt.valeur);
    const QList<double> graduations = aboGraphiqueGraduations(max);
    auto* axeY = new QCategoryAxis;
    axeY->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axeY->setStartValue(0);
    // A little headroom: the axis cuts a title that would stand out of the plot.
    axeY->setRange(0, graduations.last() * 1.06);
    // QCategoryAxis refuses a title it already holds, so two ticks must never read the same.
    for (double v : graduations)
        axeY->append(models::montantCourt(v), v);
    for (QAbstractAxis* axe : {static_cast<QAbstractAxis*>(axeX), static_cast<QAbstractAxis*>(axeY)}) {
        axe->setLabelsColor(t.hint);
        axe->setLabelsFont(g.font());
        axe->setLineVisible(false);
        axe->setTitleVisible(false);
        axe->setGridLineColor(t.divider);
    }
    axeX->setGridLineVisible(false);
    axeY->setGridLineVisible(true);
    // The chart takes the axes over, and a series can only be attached to an axis once both are in
    // the chart.
    chart->addAxis(axeX, Qt::AlignBottom);
    chart->addAxis(axeY, Qt::AlignLeft);

    const abo::MesureAbo mesure = g.m_mesure;
    const QString devise = g.m_devise;
    // A copy for the bubbles, which may be asked for after the card's own list has changed.
    const QList<abo::PointAbo> pts = points;
    const auto bulle = [mesure, devise, pts](int i) {
        if (i < 0 || i >= pts.size()) {
            QToolTip::hideText();
            return;
        }
        aboGraphiqueBulle(pts[i].nom + QLatin1Char('\n') + abo::texteValeur(mesure, devise, pts[i].valeur));
    };

    QBarSeries* barres = nullptr;
    if (g.m_forme == abo::FormeAbo::barres) {
        barres = new QBarSeries;
        // One set holds all the values in the order of the points, so the index given on hovering
        // is also the point's.
        auto* jeu = new QBarSet(QString());
        for (const abo::PointAbo& pt : points)
            jeu->append(pt.valeur);
        jeu->setColor(rouge);
        jeu->setBorderColor(rouge);
        barres->append(jeu);
        chart->addSeries(barres);
        barres->attachAxis(axeX);
        barres->attachAxis(axeY);
        QObject::connect(barres, &QBarSeries::hovered, chart, [bulle](bool dessus, int index, QBarSet*) {
            if (dessus)
                bulle(index);
            else
                QToolTip::hideText();
        });
    } else {
        auto* ligne = new QLineSeries;
        for (int i = 0; i < n; ++i)
            ligne->append(i, points[i].valeur);
        QPen trait(rouge, 2.5);
        trait.setCapStyle(Qt::RoundCap);
        trait.setJoinStyle(Qt::RoundJoin);
        ligne->setPen(trait);
        ligne->setColor(rouge);
        ligne->setPointsVisible(n < 21);
        ligne->setMarkerSize(6);
        // The pointer is seldom right on a point: x = 3.4 shows the bubble of point 3, x = 3.6
        // that of point 4.
        const auto survol = [bulle](const QPointF& point, bool dessus) {
            if (dessus)
                bulle(int(std::lround(point.x())));
            else
                QToolTip::hideText();
        };
        if (g.m_forme == abo::FormeAbo::aires) {
            // The area under the line: its own copy of the spots, without outline;
            // the line is drawn over it.
            auto* haut = new QLineSeries;
            haut->append(ligne->points());
            auto* aire = new QAreaSeries(haut);
            // The area starts as a child of its line: turn that around so the chart's
            // deletion takes both.
            aire->setParent(chart);
            haut->setParent(aire);
            aire->setPen(Qt::NoPen);
            aire->setBrush(theme::brandRed(0.15));
            chart->addSeries(aire);
            aire->attachAxis(axeX);
            aire->attachAxis(axeY);
            QObject::connect(aire, &QAreaSeries::hovered, chart, survol);
        }
        chart->addSeries(ligne);
        ligne->attachAxis(axeX);
        ligne->attachAxis(axeY);
        QObject::connect(ligne, &QLineSeries::hovered, chart, survol);
    }
    // From 21 points on, the bars go from 13 pixels to 6, at the same limit where the line loses
    // its markers.
    auto* vue = new AboGraphiqueVue(chart, barres, n, n < 21 ? 13 : 6, &g);
    vue->setObjectName(QStringLiteral("abonnementsGraphiqueVue"));
    return vue;
}

// The order follows the fields of the struct: axes first, then the donut.
const AbonnementsGraphiqueDrawing& abonnementsGraphiqueQt()
{
    static const AbonnementsGraphiqueDrawing drawing{&AbonnementsGraphiqueQt::dessinAxes,
                                                     &AbonnementsGraphiqueQt::dessinSecteurs};
    return drawing;
}

} // namespace zerya::ui
