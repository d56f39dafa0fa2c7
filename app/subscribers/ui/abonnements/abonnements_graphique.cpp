/*
 * Draws a card with a chart and the controls that choose its measure, currency and shape. The data
 * arrives through setDonnees; that call and the setters behind the controls store their value and
 * then run redessiner, which brings the controls in line with the state, works out the points
 * again and replaces the drawing widget. dessin picks what goes in the chart area: a short text
 * when there are no points, otherwise a widget that paints its own copy of the figures. That
 * widget never reads the card back, so a change shows only once a new one has been built.
 */
#include "subscribers/ui/abonnements/abonnements_graphique.h"

#include "common/theme/zerya_theme.h"
#include "widgets/material_icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

namespace {

// Shared by the chart and the empty-period text, so the card keeps its height when one replaces
// the other.
constexpr int kAboGraphiqueHauteur = 190;

// The colours wrap after six, so index 6 gives the first one again; the index must not be
// negative.
QColor aboGraphiquePalette(int i)
{
    const QColor couleurs[] = {theme::brandRed(),     theme::successGreen(), theme::warningOrange(),
                               theme::infoBlue(),     theme::accentPurple(), theme::investmentTeal()};
    return couleurs[i % 6];
}

// Shortens from 1000 up so that the text fits the narrow left margin: 999 stays "999", 12400
// becomes "12k".
QString aboGraphiqueAxe(double v)
{
    if (v >= 1000)
        return QString::number(v / 1000, 'f', 0) + QLatin1Char('k');
    return QString::number(v, 'f', 0);
}

} // namespace

AbonnementsGraphique::AbonnementsGraphique(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("abonnementsGraphique"));
    setFrameShape(QFrame::StyledPanel);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 8, 12, 12);
    auto* haut = new QHBoxLayout;
    m_mesures = new QComboBox(this);
    m_mesures->setObjectName(QStringLiteral("abonnementsGraphiqueMesure"));
    // Each entry carries its measure as an int, which the handler below and redessiner's findData
    // rely on, so the order of the entries is free.
    for (abo::MesureAbo m : {abo::MesureAbo::encaisse, abo::MesureAbo::abonnes, abo::MesureAbo::prestations})
        m_mesures->addItem(abo::libelle(m), int(m));
    QFont gras = m_mesures->font();
    gras.setBold(true);
    m_mesures->setFont(gras);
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
    const struct {
        abo::FormeAbo forme;
        const char16_t* icone;
        const char* nom;
    } formes[] = {{abo::FormeAbo::barres, u"bar_chart", "abonnementsFormeBarres"},
                  {abo::FormeAbo::courbe, u"show_chart", "abonnementsFormeCourbe"},
                  {abo::FormeAbo::aires, u"area_chart", "abonnementsFormeAires"},
                  {abo::FormeAbo::secteurs, u"pie_chart_outline", "abonnementsFormeSecteurs"}};
    // The order of these buttons matters: redessiner highlights the one whose position equals the
    // integer value of the current shape.
    for (const auto& f : formes) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(f.nom));
        b->setAutoRaise(true);
        // The icon name stays on the button because redessiner builds the icon again in another
        // colour when the selection changes.
        b->setProperty("icone", QString::fromUtf16(f.icone));
        // Captured by value, since the array of shapes is gone once the constructor returns.
        const abo::FormeAbo forme = f.forme;
        connect(b, &QToolButton::clicked, this, [this, forme] { setForme(forme); });
        haut->addWidget(b);
        m_formes << b;
    }
    lay->addLayout(haut);
    m_zone = new QVBoxLayout;
    lay->addLayout(m_zone);
    // Must come last: it uses both combo boxes, the shape buttons and the chart area created
    // above.
    redessiner();
}

void AbonnementsGraphique::setDonnees(const abo::PeriodeAbo& periode, const QList<models::PaiementAbo>& paiements,
                                      const QList<models::Prestation>& prestations)
{
    m_periode = periode;
    m_paiements = paiements;
    m_prestations = prestations;
    redessiner();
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

// An unknown currency does no harm here: redessiner replaces it with one the current measure
// offers.
void AbonnementsGraphique::setDevise(const QString& devise)
{
    m_devise = devise;
    redessiner();
}

// The order counts: the currency is settled first, because the selector and the points both depend
// on it, and the old drawing goes before the new one takes its place.
void AbonnementsGraphique::redessiner()
{
    m_devises = abo::devisesMesure(m_mesure, m_paiements, m_prestations);
    // Counting subscribers needs no currency, so the earlier choice is forgotten. For the other
    // measures a currency absent from the data gives way to the first one listed, or to USD when
    // the list is empty.
    if (m_mesure == abo::MesureAbo::abonnes)
        m_devise.clear();
    else if (!m_devises.contains(m_devise))
        m_devise = m_devises.value(0, QStringLiteral("USD"));
    // Refilling the box from code does not emit activated, which answers only to the user, so
    // setDevise is not called again from here.
    m_choixDevise->clear();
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
    m_points = abo::points(m_mesure, m_devise, m_periode.debut, m_periode.fin, m_paiements, m_prestations);
    if (m_courant) {
        m_zone->removeWidget(m_courant);
        delete m_courant; // never the sender: the card's own controls redraw

    }
    m_courant = dessin();
    m_courant->setFixedHeight(kAboGraphiqueHauteur);
    m_zone->addWidget(m_courant);
}

namespace {

// The drawing: bars, a line, an area or a donut with its legend.
class AboGraphiqueDessin final : public QWidget {
public:
    AboGraphiqueDessin(QList<abo::PointAbo> pts, QList<abo::PointAbo> groupes, abo::FormeAbo forme,
                       abo::MesureAbo mesure, QString devise, QWidget* parent)
        : QWidget(parent), m_pts(std::move(pts)), m_groupes(std::move(groupes)), m_forme(forme), m_mesure(mesure),
          m_devise(std::move(devise))
    {
        // Without tracking, move events would arrive only while a button is held, and hovering
        // would show no tooltip.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor rouge = theme::brandRed();
        const QColor hint = theme::ZeryaTheme::current().hint;
        if (m_forme == abo::FormeAbo::secteurs) {
            double total = 0;
            for (const abo::PointAbo& g : m_groupes)
                total += g.valeur;
            const int largeur = width() * 3 / 5;
            const QPointF centre(largeur / 2.0, height() / 2.0);
            const QRectF disque(centre.x() - 46, centre.y() - 46, 92, 92);
            // drawPie counts in sixteenths of a degree, from three o'clock and counterclockwise.
            // Starting at 90 * 16 puts the first slice at the top, and negative spans run
            // clockwise. With values 30 and 10, the first part is 0.75 and its span -4320, so the
            // angle goes from 1440 to -2880, where the second slice takes the remaining -1440.
            double angle = 90 * 16;
            QList<std::pair<QPointF, QString>> titres;
            for (int i = 0; i < m_groupes.size() && i < 6; ++i) {
                const double part = total > 0 ? m_groupes[i].valeur / total : 0;
                const double span = -part * 360 * 16;
                p.setPen(QPen(theme::ZeryaTheme::current().surface, 2));
                p.setBrush(aboGraphiquePalette(i));
                p.drawPie(disque, int(angle), int(span));
                if (total > 0) {
                    // The middle of the slice in radians. The label sits at radius 39, halfway
                    // between the hole (32) and the edge (46); the sine is subtracted because y
                    // grows downwards. For a first slice of 75% the middle is -45 degrees, so its
                    // label lands to the lower right.
                    const double milieu = (angle + span / 2) / 16 * M_PI / 180;
                    titres.append({QPointF(centre.x() + 39 * std::cos(milieu), centre.y() - 39 * std::sin(milieu)),
                                   QString::number(std::lround(part * 100)) + QLatin1Char('%')});
                }
                // The running angle stays a double and is cut to an int only for drawing, so
                // rounding does not build up from slice to slice.
                angle += span;
                // The legend.
                p.setPen(Qt::NoPen);
                p.setBrush(aboGraphiquePalette(i));
                const int y = 20 + i * 22;
                p.drawRoundedRect(QRectF(largeur, y, 9, 9), 2, 2);
                p.setPen(theme::ZeryaTheme::current().onSurface);
                p.setFont(font());
                p.drawText(QRectF(largeur + 15, y - 4, width() - largeur - 15, 18), Qt::AlignVCenter,
                           p.fontMetrics().elidedText(m_groupes[i].nom, Qt::ElideRight, width() - largeur - 15));
            }
            p.setPen(Qt::NoPen);
            // A disc in the window colour over the slices makes the hole of the donut.
            p.setBrush(palette().window());
            p.drawEllipse(centre, 32, 32);
            QFont petit = font();
            petit.setBold(true);
            petit.setPixelSize(9);
            p.setFont(petit);
            p.setPen(theme::onBrandRed());
            // The percentages wait until now because their boxes reach over the hole, which would
            // otherwise cover part of them.
            for (const auto& [pos, texte] : titres)
                p.drawText(QRectF(pos.x() - 16, pos.y() - 7, 32, 14), Qt::AlignCenter, texte);
            return;
        }
        const QRectF zone = cadre();
        double max = 0;
        for (const abo::PointAbo& pt : m_pts)
            max = std::max(max, pt.valeur);
        // Leaves a tenth of headroom above the highest point: a maximum of 100 gives a scale up to
        // 110. When no value is above zero the scale is 1, which keeps yDe from dividing by zero.
        const double haut = max > 0 ? max * 1.1 : 1;
        p.setFont(font());
        for (int k = 0; k <= 4; ++k) {
            const double y = zone.bottom() - zone.height() * k / 4;
            p.setPen(QPen(theme::ZeryaTheme::current().divider, 1));
            p.drawLine(QPointF(zone.left(), y), QPointF(zone.right(), y));
            p.setPen(hint);
            p.drawText(QRectF(0, y - 8, 36, 16), Qt::AlignRight | Qt::AlignVCenter, aboGraphiqueAxe(haut * k / 4));
        }
        const int n = int(m_pts.size());
        for (int i = 0; i < n; ++i) {
            const QString t = abo::etiquetteAxe(m_pts, i);
            if (!t.isEmpty())
                p.drawText(QRectF(x(i) - 30, zone.bottom() + 4, 60, 20), Qt::AlignHCenter | Qt::AlignTop, t);
        }
        const auto yDe = [&](double v) { return zone.bottom() - zone.height() * v / haut; };
        if (m_forme == abo::FormeAbo::barres) {
            // Bars get thinner from 21 points on; the line shapes drop their dots at the same
            // count.
            const double largeur = n < 21 ? 13 : 6;
            p.setPen(Qt::NoPen);
            p.setBrush(rouge);
            for (int i = 0; i < n; ++i) {
                const QRectF barre(x(i) - largeur / 2, yDe(m_pts[i].valeur), largeur,
                                   zone.bottom() - yDe(m_pts[i].valeur));
                p.drawRoundedRect(barre, 3, 3);
            }
            return;
        }
        QPolygonF ligne;
        for (int i = 0; i < n; ++i)
            ligne << QPointF(x(i), yDe(m_pts[i].valeur));
        if (m_forme == abo::FormeAbo::aires && n > 0) {
            QPolygonF aire = ligne;
            // Closes the shape along the baseline, bottom right then bottom left. It is filled
            // before the line is drawn, so the line stays on top.
            aire << QPointF(x(n - 1), zone.bottom()) << QPointF(x(0), zone.bottom());
            p.setPen(Qt::NoPen);
            p.setBrush(theme::brandRed(0.15));
            p.drawPolygon(aire);
        }
        p.setPen(QPen(rouge, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(ligne);
        if (n < 21) {
            p.setBrush(rouge);
            for (const QPointF& pt : ligne)
                p.drawEllipse(pt, 3, 3);
        }
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (m_forme == abo::FormeAbo::secteurs || m_pts.isEmpty())
            return;
        const int n = int(m_pts.size());
        // Inverts x(): the distance from the first point divided by the step, rounded to the
        // nearest point. With points at 90, 190, 290 and 390, a cursor at 230 gives 1.4 and picks
        // point 1, while one at 30 gives -0.6, rounds to -1 and hides the tooltip. A lone point
        // answers anywhere in the widget.
        const double pasX = n > 1 ? (x(n - 1) - x(0)) / (n - 1) : 1;
        const int i = n > 1 ? int(std::lround((e->position().x() - x(0)) / pasX)) : 0;
        if (i < 0 || i >= n) {
            QToolTip::hideText();
            return;
        }
        QToolTip::showText(e->globalPosition().toPoint(),
                           m_pts[i].nom + QLatin1Char('\n') + abo::texteValeur(m_mesure, m_devise, m_pts[i].valeur),
                           this);
    }

private:
    // 40 pixels for the left titles, 26 for the bottom ones.
    QRectF cadre() const { return QRectF(40, 6, width() - 48, height() - 32); }
    // The centre of slot i, with the frame split into equal slots. In a widget 448 wide the frame
    // is 400, so four points sit at 90, 190, 290 and 390. Bars, axis titles and the mouse lookup
    // share this, so they stay aligned.
    double x(int i) const
    {
        const QRectF z = cadre();
        const int n = int(m_pts.size());
        return z.left() + z.width() * (i + 0.5) / std::max(1, n);
    }

    QList<abo::PointAbo> m_pts;
    QList<abo::PointAbo> m_groupes;
    abo::FormeAbo m_forme;
    abo::MesureAbo m_mesure;
    QString m_devise;
};

} // namespace

// The caller sets the height, adds the result to the layout and later deletes it. An empty period
// gives the text whatever the shape, and the groups are worked out only for the donut, the one
// shape that reads them.
QWidget* AbonnementsGraphique::dessin()
{
    if (m_points.isEmpty()) {
        auto* vide = new QLabel(QStringLiteral("Rien sur cette période."), this);
        vide->setObjectName(QStringLiteral("abonnementsGraphiqueVide"));
        vide->setAlignment(Qt::AlignCenter);
        return vide;
    }
    const QList<abo::PointAbo> groupes = m_forme == abo::FormeAbo::secteurs
                                             ? abo::secteurs(m_mesure, m_devise, m_paiements, m_prestations)
                                             : QList<abo::PointAbo>{};
    auto* d = new AboGraphiqueDessin(m_points, groupes, m_forme, m_mesure, m_devise, this);
    d->setObjectName(QStringLiteral("abonnementsGraphiqueVue"));
    return d;
}

} // namespace zerya::ui
