/*
 * Builds the chart card: a measure list, a currency list, four form buttons and an area holding
 * one chart widget at a time. User choices and new data go through a setter that stores the value
 * and calls redessiner, as does a theme change. redessiner gets the figures, from its cache when
 * they still fit, brings the controls in line and replaces the widget with the one dessin returns.
 * The drawing itself is left to the charts library, which receives the card.
 */
#include "subscribers/ui/abonnements_graphique.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/charts_library.h"
#include "widgets/basics/material_icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace zerya::ui {

namespace {

constexpr int kAboGraphiqueHauteur = 190;

} // namespace

AbonnementsGraphique::AbonnementsGraphique(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("abonnementsGraphique"));
    setFrameShape(QFrame::StyledPanel);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::m);
    auto* haut = new QHBoxLayout;
    m_mesures = new QComboBox(this);
    m_mesures->setObjectName(QStringLiteral("abonnementsGraphiqueMesure"));
    for (abo::MesureAbo m : {abo::MesureAbo::encaisse, abo::MesureAbo::abonnes, abo::MesureAbo::prestations})
        m_mesures->addItem(abo::libelle(m), int(m));
    QFont gras = m_mesures->font();
    gras.setBold(true);
    m_mesures->setFont(gras);
    // activated is emitted for a user's choice and not for changes made in code, so redessiner can
    // refill and reselect both lists without calling itself again.
    connect(m_mesures, &QComboBox::activated, this, [this](int i) {
        setMesure(i < 0 ? abo::MesureAbo::encaisse : abo::MesureAbo(m_mesures->itemData(i).toInt()));
    });
    haut->addWidget(m_mesures);
    m_choixDevise = new QComboBox(this);
    m_choixDevise->setObjectName(QStringLiteral("abonnementsGraphiqueDevise"));
    connect(m_choixDevise, &QComboBox::activated, this,
            [this](int i) { setDevise(m_choixDevise->itemText(i)); });
    haut->addWidget(m_choixDevise);
    haut->addStretch(1);
    // The order must follow the values of FormeAbo: redessiner finds the active button by
    // comparing its index with int(m_forme).
    const struct {
        abo::FormeAbo forme;
        const char16_t* icone;
        const char* nom;
    } formes[] = {{abo::FormeAbo::barres, u"bar_chart", "abonnementsFormeBarres"},
                  {abo::FormeAbo::courbe, u"show_chart", "abonnementsFormeCourbe"},
                  {abo::FormeAbo::aires, u"area_chart", "abonnementsFormeAires"},
                  {abo::FormeAbo::secteurs, u"pie_chart_outline", "abonnementsFormeSecteurs"}};
    for (const auto& f : formes) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(f.nom));
        b->setAutoRaise(true);
        // The icon's name stays on the button so that redessiner can build it again in another
        // colour.
        b->setProperty("icone", QString::fromUtf16(f.icone));
        // Copied because the click handler outlives the local table that f refers to.
        const abo::FormeAbo forme = f.forme;
        connect(b, &QToolButton::clicked, this, [this, forme] { setForme(forme); });
        haut->addWidget(b);
        m_formes << b;
    }
    lay->addLayout(haut);
    m_zone = new QVBoxLayout;
    lay->addLayout(m_zone);
    // The chart and its icons take the colours of the theme of the moment.
    theme::ZeryaTheme::follow(this, [this] { redessiner(); });
}

AbonnementsGraphique::~AbonnementsGraphique()
{
    releaseInBackground(std::move(m_paiements));
    releaseInBackground(std::move(m_prestations));
}

// The optional calcul must come from these same records; redessiner checks only its measure and
// currency.
void AbonnementsGraphique::setDonnees(const abo::PeriodeAbo& periode, const QList<models::PaiementAbo>& paiements,
                                      const QList<models::Prestation>& prestations,
                                      std::optional<abo::CalculGraphique> calcul)
{
    m_periode = periode;
    releaseInBackground(std::exchange(m_paiements, paiements));
    releaseInBackground(std::exchange(m_prestations, prestations));
    // The cached figures are recognised by measure and currency alone, so those of the previous
    // records would pass for current if they stayed.
    m_calcul.reset();
    redessiner(std::move(calcul));
}

void AbonnementsGraphique::setMesure(abo::MesureAbo m)
{
    m_mesure = m;
    redessiner();
}

void AbonnementsGraphique::setForme(abo::FormeAbo f)
{
    m_forme = f;
    redessiner();
}

void AbonnementsGraphique::setDevise(const QString& devise)
{
    m_devise = devise;
    redessiner();
}

// Picks the figures in order of cost: those passed in, those cached, then a new calculation.
// m_devise ends up as the currency really shown, which may differ from the one asked.
void AbonnementsGraphique::redessiner(std::optional<abo::CalculGraphique> calcul)
{
    const auto vaut = [this](const abo::CalculGraphique& c) {
        // Either currency will do. If EUR was asked and CDF shown, m_devise has become CDF, and
        // the next redraw still recognises the figures through c.devise.
        return c.mesure == m_mesure && (c.demandee == m_devise || c.devise == m_devise);
    };
    // A new form or theme draws the same figures again: only new data, a new
    // measure or currency go over the period's records.
    if (!calcul || !vaut(*calcul))
        calcul = m_calcul && vaut(*m_calcul)
                     ? *m_calcul
                     : abo::calculGraphique(m_mesure, m_devise, m_periode, m_paiements, m_prestations);
    // Copied before the points are moved out further down, so the cache keeps its own.
    m_calcul = calcul;
    m_devises = calcul->devises;
    m_devise = calcul->devise;
    m_choixDevise->clear();
    // The count of payments has a single empty code for currency, which would show as a blank
    // entry; the list stays empty and, with one code at most, hidden.
    if (m_mesure != abo::MesureAbo::abonnes)
        m_choixDevise->addItems(m_devises);
    m_choixDevise->setCurrentText(m_devise);
    m_choixDevise->setVisible(m_devises.size() > 1);
    m_mesures->setCurrentIndex(m_mesures->findData(int(m_mesure)));
    const QColor hint = theme::ZeryaTheme::current().hint;
    for (int i = 0; i < m_formes.size(); ++i) {
        const QColor c = i == int(m_forme) ? theme::brandRed() : hint;
        m_formes[i]->setIcon(icons::icon(m_formes[i]->property("icone").toString(), c, 22));
    }
    // Must be in place before dessin, which tests m_points and hands the card to the library.
    m_points = std::move(calcul->points);
    if (m_courant) {
        m_zone->removeWidget(m_courant);
        delete m_courant; // never the sender: the card's own controls redraw

    }
    m_courant = dessin();
    m_courant->setFixedHeight(kAboGraphiqueHauteur);
    m_zone->addWidget(m_courant);
}

// Returns a new widget for the current state, which redessiner sizes and later deletes. The empty
// test also serves the pie, since abo::secteurs keeps the same records as abo::points: no bucket
// means no slice.
QWidget* AbonnementsGraphique::dessin()
{
    if (m_points.isEmpty()) {
        auto* vide = new QLabel(QStringLiteral("Rien sur cette période."), this);
        vide->setObjectName(QStringLiteral("abonnementsGraphiqueVide"));
        vide->setAlignment(Qt::AlignCenter);
        return vide;
    }
    // Without libzerya_charts.so the place stays empty.
    const ChartsFunctions* charts = chartsLibrary();
    if (!charts)
        return new QWidget(this);
    // Bars, curve and areas share one entry point, axes; only the pie has its own.
    return m_forme == abo::FormeAbo::secteurs ? charts->abonnements->secteurs(*this) : charts->abonnements->axes(*this);
}

} // namespace zerya::ui
