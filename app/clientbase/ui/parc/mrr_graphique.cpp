/*
 * Turns the twelve figures of one year into what a chart needs: the points of a solid and a dashed
 * curve, and the text for a hovered month. The constructor fills the points, then asks the charts
 * library for a view, which reads them from this widget while it is being built. From then on the
 * view calls back to bulle() when the mouse enters a point or a bar.
 */
#include "clientbase/ui/parc/mrr_graphique.h"

#include "widgets/basics/charts_library.h"

#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr int kMgHauteur = 235;
constexpr int kMgHauteurSecteur = 250;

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
    : QWidget(parent), m_forme(forme), m_mesure(mesure), m_annee(annee)
{
    setObjectName(QStringLiteral("mrrGraphique"));
    setFixedHeight(forme == MrrForme::secteur ? kMgHauteurSecteur : kMgHauteur);
    if (forme == MrrForme::courbe || forme == MrrForme::aire) {
        // If August (index 7) is the first month to come, s is 6: the solid curve takes points 0
        // to 6 and the dashed one 6 to 11, sharing July so that no gap shows. If January is
        // already to come, s is -1: the solid curve is empty and the dashed one starts at 0.
        const int s = m_annee.finSolide();
        for (int i = 0; i <= s; ++i)
            m_solides << QPointF(i, m_annee.valeurs[size_t(i)]);
        if (m_annee.aDesMoisAVenir()) {
            for (int i = std::max(s, 0); i < 12; ++i)
                m_aVenir << QPointF(i, m_annee.valeurs[size_t(i)]);
        }
    }
    // Without libzerya_charts.so the place stays empty.
    const ChartsFunctions* charts = chartsLibrary();
    if (!charts)
        return;
    // Must come after the points are filled, since the view copies them into its series when it is
    // made.
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(charts->mrr->view(*this));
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

} // namespace zerya::ui
