// The sessions analysis chart card's drawings on Qt Charts (libzerya_charts.so).

#include "training/ui/sessions_analyse_screen.h"

#include "ads/models/ad_chart.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/chart_items_qt.h"

#include <QAreaSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QEasingCurve>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

constexpr int kAnalyseAnimationMs = 150;
// The bar's width and the ring's two radii are in pixels, while the series take fractions of their
// slot or of the plot area. They are therefore converted again at each plotAreaChanged.
constexpr double kAnalyseBarre = 14;
constexpr double kAnalyseRayon = 62;
constexpr double kAnalyseTrou = 34;
constexpr int kAnalyseCarre = 10;
// Small type of the charts: axis titles and the slices' shares.
constexpr int kAnalyseAxeX = 9;
constexpr int kAnalyseAxeY = 10;
constexpr int kAnalysePart = 11;

QChart* analyseChartNouveau()
{
    QChart* chart = charts::newBareChart(kAnalyseAnimationMs, true);
    chart->setMargins(QMargins(0, theme::space::s, theme::space::s, 0));
    return chart;
}

// Round ticks over [bas, haut], about four steps, 0 among them.
QList<double> analyseGraduations(double bas, double haut)
{
    // The step is the smallest of 1, 2, 2.5, 5 or 10 times a power of ten that is not below a
    // quarter of the range. From 0 to 1000 the quarter is 250, the power 100 and the step 250. The
    // 1e-9 floor keeps the logarithm defined when both ends are equal.
    const double cible = std::max(haut - bas, 1e-9) / 4;
    const double ordre = std::pow(10.0, std::floor(std::log10(cible)));
    double pas = ordre * 10;
    for (const double m : {1.0, 2.0, 2.5, 5.0}) {
        if (ordre * m >= cible) {
            pas = ordre * m;
            break;
        }
    }
    QList<double> out;
    // Starting at a multiple of the step puts 0 on a tick when the range holds it. For -300 to
    // 1000 the step is 500 and the ticks are -500, 0, 500 and 1000, so they can reach past both
    // ends.
    const double premier = std::floor(bas / pas) * pas;
    for (int i = 0;; ++i) {
        const double v = premier + i * pas;
        // Sums of floating steps can land a hair away from zero; such a value becomes exactly 0
        // before it is turned into a label.
        out << (std::abs(v) < pas * 1e-9 ? 0.0 : v);
        // The same tolerance stops the loop on a tick that equals the top but for rounding,
        // instead of adding one more step above it.
        if (v >= haut - pas * 1e-9)
            break;
    }
    return out;
}

// An axis keeps one title per text: equal titles are told apart by invisible characters.
QString analyseUnique(const QString& titre, int i)
{
    // Index 0 keeps the plain text and index 3 gets three zero-width spaces, so two sessions with
    // the same short name still get a label each.
    return titre + QString(i, QChar(0x200B));
}

QPixmap analyseCarre(const QColor& couleur, qreal dpr)
{
    // The pixmap is allocated in device pixels and then told its ratio, so the drawing below stays
    // in logical units: at a ratio of 2, a 20 by 20 pixmap is painted as a 10 by 10 square and
    // stays sharp.
    QPixmap pix(QSize(kAnalyseCarre, kAnalyseCarre) * dpr);
    pix.setDevicePixelRatio(dpr);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(couleur);
    p.drawRoundedRect(QRectF(0, 0, kAnalyseCarre, kAnalyseCarre), 2, 2);
    return pix;
}

} // namespace

// Builds the two drawings from outside the card's own code. As the card's friend it reads the
// points, measure and currency there and writes back the chart, pie and legend that the card's
// accessors return.
class SessionsAnalyseGraphiqueQt {
public:
    static QWidget* dessinAxes(SessionsAnalyseGraphique& g, models::FormeAnalyse forme);
    static QWidget* dessinSecteurs(SessionsAnalyseGraphique& g, const QList<models::SecteurAnalyse>& secteurs);

private:
    static QWidget* axes(SessionsAnalyseGraphique& g);
};

// Draws bars, a line or a filled area over the frame made by axes(), which must run first because
// it creates the chart read from the card just below.
QWidget* SessionsAnalyseGraphiqueQt::dessinAxes(SessionsAnalyseGraphique& g, models::FormeAnalyse forme)
{
    QWidget* dessin = axes(g);
    const QList<models::PointAnalyse>& points = g.m_points;
    QChart* chart = g.m_chart;
    const QColor rouge = theme::brandRed();
    QPen trait(rouge);
    trait.setWidthF(2.5);
    // A line or area reports the hovered position in chart coordinates. Points sit at whole x
    // values, so rounding finds the nearest one: 2.4 gives point 2. With the card as context, the
    // connection ends with the card.
    const auto survol = [&g](const QPointF& en, bool dessus) { g.bulle(int(std::lround(en.x())), dessus); };
    QAbstractSeries* serie = nullptr;
    if (forme == models::FormeAnalyse::barres) {
        // One set per row, each with its own colour: stacked, the others' zeros take no room.
        auto* barres = new QStackedBarSeries;
        const int n = int(points.size());
        for (int i = 0; i < n; ++i) {
            auto* jeu = new QBarSet(points[i].nom);
            QList<qreal> valeurs(n, 0.0);
            valeurs[i] = points[i].valeur;
            jeu->append(valeurs);
            const QColor c(models::couleurBarreAnalyse(i, points[i].valeur));
            jeu->setColor(c);
            jeu->setBorderColor(c);
            barres->append(jeu);
        }
        QObject::connect(barres, &QStackedBarSeries::hovered, &g,
                         [&g](bool dessus, int i, QBarSet*) { g.bulle(i, dessus); });
        // A bar's width is a share of its slot, and a slot is the plot's width divided by n.
        // Twelve bars on a 336 pixel plot have slots of 28 pixels, so 14 pixels make a share of
        // 0.5. The clamp keeps narrow plots from asking for more than a whole slot.
        const auto ajuster = [chart, barres, n] {
            const double plot = std::max(1.0, chart->plotArea().width());
            barres->setBarWidth(std::clamp(kAnalyseBarre * n / plot, 0.01, 1.0));
        };
        QObject::connect(chart, &QChart::plotAreaChanged, barres, ajuster);
        serie = barres;
    } else {
        auto* ligne = new QLineSeries;
        for (int i = 0; i < points.size(); ++i)
            ligne->append(i, points[i].valeur);
        ligne->setPen(trait);
        ligne->setPointsVisible(true);
        if (forme == models::FormeAnalyse::aires) {
            auto* aire = new QAreaSeries(ligne);
            // The area is born a child of its line: the chart takes the area,
            // the area its line, so that the chart's deletion takes both.
            aire->setParent(chart);
            ligne->setParent(aire);
            aire->setPen(trait);
            aire->setBrush(theme::brandRed(0.15));
            aire->setPointsVisible(true);
            QObject::connect(aire, &QAreaSeries::hovered, &g, survol);
            serie = aire;
        } else {
            QObject::connect(ligne, &QLineSeries::hovered, &g, survol);
            serie = ligne;
        }
    }
    // Qt Charts attaches an axis only to a series already in the chart, so the series is added
    // first. Without the attachment it would not follow the ranges set in axes().
    chart->addSeries(serie);
    for (QAbstractAxis* axe : chart->axes())
        serie->attachAxis(axe);
    return dessin;
}

QWidget* SessionsAnalyseGraphiqueQt::axes(SessionsAnalyseGraphique& g)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    const QList<models::PointAnalyse>& points = g.m_points;
    g.m_chart = analyseChartNouveau();
    QChartView* vue = charts::newBareChartView(g.m_chart, &g);
    vue->setObjectName(QStringLiteral("sessionsAnalyseAxes"));

    const int n = int(points.size());
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setStartValue(-0.5);
    // Point i stands at x = i, with half a slot free on each side: three points give a range from
    // -0.5 to 2.5, so the first and last bars are not cut.
    x->setRange(-0.5, n - 0.5);
    for (int i = 0; i < n; ++i)
        x->append(analyseUnique(models::etiquetteCourte(points[i].nom), i), i);
    // Both bounds start at 0, so the zero line stays in view even when all values lie on one side
    // of it.
    double bas = 0;
    double haut = 0;
    for (const models::PointAnalyse& p : points) {
        bas = std::min(bas, p.valeur);
        haut = std::max(haut, p.valeur);
    }
    // The bounds are equal only when there is no value other than 0; a top of 1 then gives the
    // axis a height to divide.
    if (bas == haut)
        haut = 1;
    const QList<double> graduations = analyseGraduations(bas, haut);
    auto* y = new QCategoryAxis;
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y->setStartValue(graduations.first());
    y->setRange(graduations.first(), graduations.last());
    for (int i = 0; i < graduations.size(); ++i)
        y->append(analyseUnique(models::montantCourt(graduations[i]), i), graduations[i]);
    QFont petite = g.font();
    petite.setPixelSize(kAnalyseAxeX);
    x->setLabelsFont(petite);
    petite.setPixelSize(kAnalyseAxeY);
    y->setLabelsFont(petite);
    for (QCategoryAxis* axe : {x, y}) {
        axe->setLineVisible(false);
        axe->setTitleVisible(false);
        axe->setLabelsColor(t.hint);
        axe->setGridLineColor(t.divider);
    }
    x->setGridLineVisible(false);
    g.m_chart->addAxis(x, Qt::AlignBottom);
    g.m_chart->addAxis(y, Qt::AlignLeft);
    return vue;
}

QWidget* SessionsAnalyseGraphiqueQt::dessinSecteurs(SessionsAnalyseGraphique& g,
                                                    const QList<models::SecteurAnalyse>& secteurs)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    auto* cadre = new QWidget(&g);
    auto* lay = new QHBoxLayout(cadre);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);
    g.m_chart = analyseChartNouveau();
    g.m_chart->setMargins(QMargins(0, 0, 0, 0));
    // The slices below are labelled with their share, while the legend carries the names in the
    // same order and colours.
    g.m_pie = new QPieSeries;
    QFont part = g.font();
    part.setPixelSize(kAnalysePart);
    part.setBold(true);
    g.m_legende = new QListWidget(cadre);
    QListWidget* legende = g.m_legende;
    legende->setObjectName(QStringLiteral("sessionsAnalyseLegende"));
    legende->setFrameShape(QFrame::NoFrame);
    legende->setTextElideMode(Qt::ElideRight);
    legende->setIconSize(QSize(kAnalyseCarre, kAnalyseCarre));
    legende->setSelectionMode(QAbstractItemView::NoSelection);
    legende->setFocusPolicy(Qt::NoFocus);
    legende->setStyleSheet(QStringLiteral("QListWidget { background: transparent; font-size: %1px; }")
                               .arg(theme::text::caption));
    const qreal dpr = g.devicePixelRatioF();
    for (const models::SecteurAnalyse& s : secteurs) {
        QPieSlice* tranche = g.m_pie->append(s.part, s.valeur);
        const QColor c(s.couleur);
        tranche->setColor(c);
        tranche->setBorderColor(t.surface);
        tranche->setBorderWidth(2);
        tranche->setLabelVisible(true);
        tranche->setLabelPosition(QPieSlice::LabelInsideHorizontal);
        tranche->setLabelColor(theme::onBrandRed());
        tranche->setLabelFont(part);
        // The tooltip's text is built now and captured by value, so hovering needs neither the
        // list of sectors nor the card's current measure.
        const QString texte = s.nom + QLatin1Char('\n') + models::texteMesure(g.m_mesure, s.valeur, g.m_devise);
        QObject::connect(tranche, &QPieSlice::hovered, tranche, [texte](bool dessus) {
            if (dessus)
                QToolTip::showText(QCursor::pos(), texte);
            else
                QToolTip::hideText();
        });
        legende->addItem(new QListWidgetItem(QIcon(analyseCarre(c, dpr)), s.nom));
    }
    g.m_chart->addSeries(g.m_pie);
    // A ring of fixed pixels whatever the card's size.
    QObject::connect(g.m_chart, &QChart::plotAreaChanged, g.m_pie, [chart = g.m_chart, pie = g.m_pie] {
        const QRectF zone = chart->plotArea();
        const double cote = std::max(1.0, std::min(zone.width(), zone.height()));
        // Sizes are fractions of the plot's shorter side. On 200 pixels the ring takes 124/200 =
        // 0.62 and its hole 68/200 = 0.34; on a side under 124 pixels the ring stops at the full
        // size.
        pie->setPieSize(std::min(1.0, 2 * kAnalyseRayon / cote));
        pie->setHoleSize(std::min(0.9, 2 * kAnalyseTrou / cote));
    });
    QChartView* vue = charts::newBareChartView(g.m_chart, cadre);
    vue->setObjectName(QStringLiteral("sessionsAnalyseSecteurs"));
    lay->addWidget(vue, 3);
    lay->addWidget(legende, 2);
    return cadre;
}

const SessionsAnalyseDrawing& sessionsAnalyseQt()
{
    // One constant table serves all cards; it holds only function pointers, and what they build is
    // kept in the card passed to them.
    static const SessionsAnalyseDrawing drawing{&SessionsAnalyseGraphiqueQt::dessinAxes,
                                                &SessionsAnalyseGraphiqueQt::dessinSecteurs};
    return drawing;
}

} // namespace zerya::ui
