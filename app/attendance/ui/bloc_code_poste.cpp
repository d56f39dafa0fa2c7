/*
 * Paints the station's clock, date, QR card, code, time bar and caption from top to bottom, with
 * one scale applied to the proportions below. hauteurContenu() adds up the same heights that
 * paintEvent() walks through, and both the centring and heightForWidth() depend on that sum. A
 * change to a gap, a font or a row must therefore be made in both methods. The public fields are
 * plain data: setting them does not redraw the widget, the owner has to ask for it.
 */
#include "attendance/ui/bloc_code_poste.h"

#include "attendance/services/qr_image.h"
#include "attendance/ui/presence_station_screen.h"
#include "common/models/code_pointage.h"
#include "common/theme/zerya_theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

// The code block's proportions, in units of its scale.
constexpr double kPosteTailleHeure = 46;
constexpr double kPosteTailleDate = 12.5;
constexpr double kPosteTailleCode = 44;
constexpr double kPosteEspacementCode = 6;
constexpr double kPosteTailleLegende = 11.5;
constexpr double kPosteMargeCarte = 14;
constexpr double kPosteHauteurBarre = 6;
constexpr double kPosteMarge = 20;       // above and below the block
constexpr double kPosteEcartDate = 2;    // clock to date
constexpr double kPosteEcartCarte = 16;  // date to QR card, card to code
constexpr double kPosteEcartBarre = 10;  // code to bar, bar to caption
constexpr int kPosteBarreEnPlus = 20;    // the bar runs past the QR by this much

// The QR carries the code shown under it; the server also takes the slice
// after a code's own, so a picture of the screen is good for 30 s at least.
const QString kPosteLegende =
    QStringLiteral("Le QR porte le code écrit dessous, qui change toutes les 30 secondes\u00A0: "
                   "scannez l'un ou tapez l'autre.\nSur un ordinateur sans caméra\u00A0: «\u00A0Taper le code\u00A0» "
                   "dans Pointer, ou «\u00A0Scanner\u00A0» puis «\u00A0Choisir une image\u00A0» avec une capture de "
                   "cet écran de moins de 30 secondes.");

// Rounds to whole pixels and never goes below 1, since Qt refuses a pixel size of 0. A size of
// 12.5 at scale 1 becomes 13. Painting and measuring both come through here, so they agree on the
// rounding.
QFont posteFont(const QFont& base, double pixels, QFont::Weight poids)
{
    QFont f = base;
    f.setPixelSize(std::max(1, int(std::lround(pixels))));
    f.setWeight(poids);
    return f;
}

} // namespace

BlocCodePoste::BlocCodePoste(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stationBlocCode"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString BlocCodePoste::legende()
{
    return kPosteLegende;
}

// Free height makes the layout ask heightForWidth(); otherwise the block expands and centres its
// content in whatever room it gets. updateGeometry() makes the parent layout ask again after the
// switch.
void BlocCodePoste::setHauteurLibre(bool libre)
{
    m_libre = libre;
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(libre);
    p.setVerticalPolicy(libre ? QSizePolicy::Preferred : QSizePolicy::Expanding);
    setSizePolicy(p);
    updateGeometry();
}

double BlocCodePoste::echelleIci() const
{
    return echelleIci(width());
}

int BlocCodePoste::heightForWidth(int w) const
{
    // Rounded up, as a height rounded down could clip the caption's last line.
    return int(std::ceil(hauteurContenu(echelleIci(w), w)));
}

QSize BlocCodePoste::sizeHint() const
{
    // Before the first layout the width may mean nothing yet, so the hint is worked out for at
    // least 380 pixels.
    const int w = std::max(width(), 380);
    return {w, heightForWidth(w)};
}

void BlocCodePoste::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    const double s = echelleIci();
    const int cote = int(PresenceStationScreen::coteQr(s));
    const double haut = hauteurContenu(s, width());
    // With free height the widget is already as tall as its content, so drawing starts at the top.
    // Otherwise the rest is shared: 900 high for 700 of content starts at 100. Content taller than
    // the widget starts at 0 and runs off the bottom, not off both ends.
    double y = m_libre ? 0 : std::max(0.0, (height() - haut) / 2);
    y += kPosteMarge * s;
    const double cx = width() / 2.0;

    // The clock and the date.
    const QFont fHeure = posteFont(font(), kPosteTailleHeure * s, QFont::Light);
    p.setFont(fHeure);
    p.setPen(t.onSurface);
    const int hHeure = QFontMetrics(fHeure).height();
    p.drawText(QRectF(0, y, width(), hHeure), Qt::AlignCenter, PresenceStationScreen::heureDuJour(moment));
    y += hHeure + kPosteEcartDate * s;
    const QFont fDate = posteFont(font(), kPosteTailleDate * s, QFont::Normal);
    p.setFont(fDate);
    p.setPen(t.hint);
    const int hDate = QFontMetrics(fDate).height();
    p.drawText(QRectF(0, y, width(), hDate), Qt::AlignCenter, PresenceStationScreen::dateEnMots(moment.date()));
    y += hDate + kPosteEcartCarte * s;

    // The QR on its white card (a QR reads only on white, whatever the theme).
    const double marge = kPosteMargeCarte * s;
    // The card is the QR plus its margin on both sides: a QR of 200 at scale 1 gives a square of
    // 228.
    const QRectF carte(cx - cote / 2.0 - marge, y, cote + 2 * marge, cote + 2 * marge);
    // A soft shadow from three faint shapes, each 1 pixel larger all round than the last and all
    // shifted 1 pixel down. They overlap, so the tint is strongest next to the card. The white
    // card is drawn after them and covers their middle.
    for (int i = 1; i <= 3; ++i) {
        QColor ombre = t.onSurface;
        ombre.setAlphaF(0.035);
        p.setPen(Qt::NoPen);
        p.setBrush(ombre);
        p.drawRoundedRect(carte.adjusted(-i, -i + 1, i, i + 1), marge + i, marge + i);
    }
    p.setBrush(Qt::white);
    p.drawRoundedRect(carte, marge, marge);
    const qreal dpr = devicePixelRatioF();
    // Drawn in device pixels, then tagged with the ratio: a side of 200 at ratio 1.5 is made 300
    // pixels wide and still takes 200 on screen. Drawing it at 200 and letting Qt enlarge it would
    // blur the modules. The secret and moment are those used for the digits below, so the two
    // match.
    QImage qr = services::imageQr(models::chargeQr(tenantId, secret, moment), int(std::lround(cote * dpr)));
    qr.setDevicePixelRatio(dpr);
    p.drawImage(QPointF(carte.left() + marge, carte.top() + marge), qr);
    y += carte.height() + kPosteEcartCarte * s;

    // The code, three digits and three, shrunk to the width when it must.
    QFont fCode = posteFont(font(), kPosteTailleCode * s, QFont::Bold);
    fCode.setLetterSpacing(QFont::AbsoluteSpacing, kPosteEspacementCode * s);
    const QString code = PresenceStationScreen::codeEnDeux(models::codePointage(secret, moment));
    const double large = QFontMetricsF(fCode).horizontalAdvance(code);
    const double place = width() - 2 * kPosteMarge * s;
    // Taken before any shrinking, because hauteurContenu() counts the full-size line. The rows
    // below keep their place when the digits get smaller.
    const int hCode = QFontMetrics(fCode).height();
    if (large > place && place > 0) {
        // Size and letter spacing shrink together: 360 wide for a place of 300 gives a factor of
        // 0.83, so 44 pixels become 36 and a spacing of 6 becomes 5. The size is cut down, not
        // rounded, so that it does not grow past the place.
        const double f = place / large;
        fCode.setPixelSize(std::max(1, int(fCode.pixelSize() * f)));
        fCode.setLetterSpacing(QFont::AbsoluteSpacing, kPosteEspacementCode * s * f);
    }
    p.setFont(fCode);
    p.setPen(t.onSurface);
    p.drawText(QRectF(0, y, width(), hCode), Qt::AlignCenter, code);
    y += hCode + kPosteEcartBarre * s;

    // What is left of the slice.
    const double fraction = models::fractionRestante(moment);
    p.setPen(Qt::NoPen);
    const double hBarre = kPosteHauteurBarre * s;
    // The track is centred like the card and 20 wider: 220 for a QR of 200. At half the slice the
    // coloured part is 110 wide, starting from the left edge, so it empties towards the left.
    const QRectF piste(cx - (cote + kPosteBarreEnPlus) / 2.0, y, cote + kPosteBarreEnPlus, hBarre);
    QColor fond = t.hint;
    fond.setAlphaF(0.15);
    p.setBrush(fond);
    p.drawRoundedRect(piste, hBarre / 2, hBarre / 2);
    p.setBrush(PresenceStationScreen::couleurBarre(fraction));
    p.drawRoundedRect(QRectF(piste.left(), y, piste.width() * fraction, hBarre), hBarre / 2, hBarre / 2);
    y += hBarre + kPosteEcartBarre * s;

    const QFont fLegende = posteFont(font(), kPosteTailleLegende * s, QFont::Normal);
    p.setFont(fLegende);
    p.setPen(t.hint);
    // The caption takes all the height left under the bar and wraps within the side margins, the
    // same width hauteurContenu() measures it with.
    p.drawText(QRectF(kPosteMarge * s, y, place, height() - y), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               kPosteLegende);
}

double BlocCodePoste::echelleIci(int w) const
{
    // With free height the widget's own height comes from the scale, so using it here would make
    // each depend on the other. The window's height breaks that circle.
    const double h = m_libre ? (window() ? window()->height() : height()) : height();
    return PresenceStationScreen::echelle(w, h);
}

double BlocCodePoste::hauteurContenu(double s, int w) const
{
    const double cote = PresenceStationScreen::coteQr(s);
    const QFont fLegende = posteFont(font(), kPosteTailleLegende * s, QFont::Normal);
    const double place = std::max(1.0, w - 2 * kPosteMarge * s);
    // The 10000 is a height no caption reaches: the text wraps on the width alone and the
    // rectangle returned has its true height. The width is kept at 1 or more for a very narrow
    // widget.
    const QRect legende = QFontMetrics(fLegende).boundingRect(QRect(0, 0, int(place), 10000),
                                                              Qt::TextWordWrap | Qt::AlignHCenter, kPosteLegende);
    // The terms follow the order of painting. At scale 1 the fixed gaps, margins and bar come to
    // 128, to which the QR's side and the four text heights are added.
    return 2 * kPosteMarge * s + QFontMetrics(posteFont(font(), kPosteTailleHeure * s, QFont::Light)).height() +
           kPosteEcartDate * s + QFontMetrics(posteFont(font(), kPosteTailleDate * s, QFont::Normal)).height() +
           kPosteEcartCarte * s + cote + 2 * kPosteMargeCarte * s + kPosteEcartCarte * s +
           QFontMetrics(posteFont(font(), kPosteTailleCode * s, QFont::Bold)).height() + kPosteEcartBarre * s +
           kPosteHauteurBarre * s + kPosteEcartBarre * s + legende.height();
}

} // namespace zerya::ui
