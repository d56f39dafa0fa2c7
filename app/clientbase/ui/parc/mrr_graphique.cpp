#include "clientbase/ui/parc/mrr_graphique.h"

#include "clientbase/ui/parc/courbe_monotone.h"
#include "clientbase/ui/parc/mrr_colors.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/chart_scale.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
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

constexpr int kMgHauteur = 235;
constexpr int kMgHauteurSecteur = 250;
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
    f.setPointSizeF(pixels * 0.75);
    f.setBold(gras);
    return f;
}

QCategoryAxis* mgAxeValeurs(double maximum)
{
    const qint64 top = niceAxisMax(maximum);
    auto* axe = new QCategoryAxis;
    axe->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axe->setStartValue(0);
    for (const qint64 v : axisGridValues(top, 4))
        axe->append(MrrScreen::compact(double(v)), double(v));
    axe->setRange(0, double(top));
    axe->setLabelsFont(mgPolice(9));
    axe->setLabelsColor(theme::ZeryaTheme::current().hint);
    axe->setLineVisible(false);
    axe->setGridLineColor(theme::ZeryaTheme::current().divider);
    return axe;
}

QString mgLigneBulle(int mois, double v, MrrMesure mesure, bool aVenir)
{
    QString t = MrrScreen::moisCourt(mois + 1) + QStringLiteral(" · ") + MrrScreen::valeurLue(v, mesure);
    if (aVenir)
        t += QStringLiteral("\n(déjà couvert)");
    return t;
}

} // namespace

bool MrrGraphique::s_animations = true;

void MrrGraphique::setAnimations(bool animer)
{
    s_animations = animer;
}

MrrGraphique::MrrGraphique(MrrForme forme, MrrMesure mesure, const MrrAnnee& annee, QWidget* parent)
    // Built with its chart: a view made without one makes its own, which a
    // later setChart() releases without deleting.
    : QChartView(new QChart, parent), m_forme(forme), m_mesure(mesure), m_annee(annee)
{
    setObjectName(QStringLiteral("mrrGraphique"));
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
    setFixedHeight(forme == MrrForme::secteur ? kMgHauteurSecteur : kMgHauteur);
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
    switch (forme) {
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
    connect(graphique, &QChart::plotAreaChanged, this, [this] { adapterAuTrace(); });
}

QString MrrGraphique::bulle(int mois) const
{
    if (mois < 0 || mois > 11)
        return {};
    const double v = m_annee.valeurs[size_t(mois)];
    const bool aVenir = m_annee.aVenir[size_t(mois)];
    if (m_forme == MrrForme::barres) {
        QString t = MrrScreen::valeurLue(v, m_mesure);
        if (aVenir)
            t += QStringLiteral("\n(déjà couvert)");
        return t;
    }
    // One line per curve through the point: the month where the solid
    // curve hands over to the dashed one has two.
    QStringList lignes;
    const int s = m_annee.finSolide();
    if (mois <= s)
        lignes << mgLigneBulle(mois, v, m_mesure, aVenir);
    if (m_annee.aDesMoisAVenir() && mois >= std::max(s, 0))
        lignes << mgLigneBulle(mois, v, m_mesure, aVenir);
    return lignes.join(QLatin1Char('\n'));
}

void MrrGraphique::barres()
{
    QChart* g = chart();
    auto* pleines = new QBarSet(QString());
    auto* pales = new QBarSet(QString());
    pleines->setColor(MrrScreen::couleurPleine(m_mesure));
    pleines->setBorderColor(Qt::transparent);
    pales->setColor(mrrcolors::aVenir(0.30));
    pales->setBorderColor(Qt::transparent);
    for (size_t i = 0; i < 12; ++i) {
        const bool aVenir = m_annee.aVenir[i];
        *pleines << (aVenir ? 0.0 : m_annee.valeurs[i]);
        *pales << (aVenir ? m_annee.valeurs[i] : 0.0);
    }
    auto* serie = new QStackedBarSeries;
    serie->append(pleines);
    serie->append(pales);
    g->addSeries(serie);
    g->setAnimationOptions(s_animations ? QChart::SeriesAnimations : QChart::NoAnimation);

    auto* mois = new QBarCategoryAxis;
    for (int m = 1; m <= 12; ++m)
        mois->append(MrrScreen::moisCourt(m));
    mois->setLabelsFont(mgPolice(8.5));
    mois->setLabelsColor(theme::ZeryaTheme::current().hint);
    mois->setGridLineVisible(false);
    mois->setLineVisible(false);
    g->addAxis(mois, Qt::AlignBottom);
    serie->attachAxis(mois);
    QCategoryAxis* valeurs = mgAxeValeurs(m_annee.maximum);
    g->addAxis(valeurs, Qt::AlignLeft);
    serie->attachAxis(valeurs);
    m_ancre = serie;

    const auto survol = [this](bool dessus, int index) {
        if (dessus)
            QToolTip::showText(QCursor::pos(), bulle(index), this);
        else
            QToolTip::hideText();
    };
    connect(pleines, &QBarSet::hovered, this, survol);
    connect(pales, &QBarSet::hovered, this, survol);
}

void MrrGraphique::lignes()
{
    QChart* g = chart();
    const int s = m_annee.finSolide();
    for (int i = 0; i <= s; ++i)
        m_solides << QPointF(i, m_annee.valeurs[size_t(i)]);
    if (m_annee.aDesMoisAVenir()) {
        for (int i = std::max(s, 0); i < 12; ++i)
            m_aVenir << QPointF(i, m_annee.valeurs[size_t(i)]);
    }

    auto* mois = new QCategoryAxis;
    mois->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    mois->setStartValue(-0.5);
    for (int m = 0; m < 12; ++m)
        mois->append(MrrScreen::moisCourt(m + 1), m);
    mois->setRange(-0.5, 11.5);
    mois->setLabelsFont(mgPolice(8.5));
    mois->setLabelsColor(theme::ZeryaTheme::current().hint);
    mois->setGridLineVisible(false);
    mois->setLineVisible(false);
    g->addAxis(mois, Qt::AlignBottom);
    QCategoryAxis* valeurs = mgAxeValeurs(m_annee.maximum);
    g->addAxis(valeurs, Qt::AlignLeft);

    // The dots are the chart's own; the curves go under them.
    const auto points = [&](const QList<QPointF>& pts, const QColor& couleur) {
        auto* serie = new QScatterSeries;
        serie->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        serie->setMarkerSize(kMgPoint);
        serie->setColor(couleur);
        serie->setBorderColor(couleur);
        serie->append(pts);
        g->addSeries(serie);
        serie->attachAxis(mois);
        serie->attachAxis(valeurs);
        connect(serie, &QScatterSeries::hovered, this, [this](const QPointF& p, bool dessus) {
            if (dessus)
                QToolTip::showText(QCursor::pos(), bulle(qRound(p.x())), this);
            else
                QToolTip::hideText();
        });
        m_ancre = serie;
    };
    points(m_aVenir, mrrcolors::aVenir(0.45));
    points(m_solides, MrrScreen::couleurPleine(m_mesure));
}

void MrrGraphique::secteur()
{
    QChart* g = chart();
    auto* serie = new QPieSeries;
    const QColor separation = theme::ZeryaTheme::current().surface;
    for (const MrrSecteur& s : MrrScreen::secteurs(m_annee)) {
        auto* part = new QPieSlice(s.titre, s.valeur);
        part->setColor(mrrcolors::mois(s.mois));
        part->setBorderColor(separation);
        part->setBorderWidth(2);
        if (!s.titre.isEmpty()) {
            part->setLabelVisible(true);
            part->setLabelPosition(QPieSlice::LabelInsideHorizontal);
            part->setLabelColor(theme::onBrandRed());
            part->setLabelFont(mgPolice(9.5, true));
        }
        serie->append(part);
    }
    g->addSeries(serie);
    g->setAnimationOptions(s_animations ? QChart::SeriesAnimations : QChart::NoAnimation);
    m_ancre = serie;
}

void MrrGraphique::adapterAuTrace()
{
    const QRectF zone = chart()->plotArea();
    if (auto* pie = qobject_cast<QPieSeries*>(m_ancre)) {
        const double cote = std::min(zone.width(), zone.height());
        if (cote > 0) {
            pie->setPieSize(std::min(1.0, 2 * (kMgTrou + kMgRayon) / cote));
            pie->setHoleSize(std::min(1.0, 2 * kMgTrou / cote));
        }
        return;
    }
    if (auto* barres = qobject_cast<QStackedBarSeries*>(m_ancre)) {
        if (zone.width() > 0)
            barres->setBarWidth(std::clamp(kMgLargeurBarre / (zone.width() / 12), 0.05, 1.0));
        return;
    }
    viewport()->update();
}

void MrrGraphique::drawBackground(QPainter* painter, const QRectF& rect)
{
    QChartView::drawBackground(painter, rect);
    if (m_forme != MrrForme::courbe && m_forme != MrrForme::aire)
        return;
    if (!m_ancre)
        return;
    QChart* g = chart();
    const auto enPixels = [&](const QList<QPointF>& pts) {
        QList<QPointF> out;
        for (const QPointF& p : pts)
            out << g->mapToScene(g->mapToPosition(p, m_ancre));
        return out;
    };
    const double base = g->mapToScene(g->mapToPosition(QPointF(0, 0), m_ancre)).y();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const auto tracer = [&](const QList<QPointF>& valeurs, const QColor& couleur, bool tirets) {
        if (valeurs.size() < 2)
            return;
        const QList<QPointF> pts = enPixels(valeurs);
        const QPainterPath chemin = cheminCourbe(pts);
        if (m_forme == MrrForme::aire) {
            QPainterPath aire = chemin;
            aire.lineTo(pts.last().x(), base);
            aire.lineTo(pts.first().x(), base);
            aire.closeSubpath();
            QColor fond = couleur;
            fond.setAlphaF(0.16f);
            painter->fillPath(aire, fond);
        }
        QPen stylo(couleur, kMgEpaisseur, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        if (tirets)
            stylo.setDashPattern({6 / kMgEpaisseur, 4 / kMgEpaisseur});
        painter->strokePath(chemin, stylo);
    };
    tracer(m_aVenir, mrrcolors::aVenir(0.45), true);
    tracer(m_solides, MrrScreen::couleurPleine(m_mesure), false);
    painter->restore();
}

} // namespace zerya::ui
