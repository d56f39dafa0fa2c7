/*
 * Turns the composed lines of a conversation into list rows, then measures, paints and handles
 * clicks on them. The model keeps the rows behind a header at row 0 and raises a generation number
 * when rows or header change. The delegate computes where the parts of a row stand and caches this
 * for one generation, width and set of fonts; sizing, painting and clicking read the same places,
 * so they agree. Pictures are requested while painting and arrive through a callback that
 * repaints, or lays out again on failure. The view restores the user's distance from the bottom at
 * each layout.
 */
#include "mail/ui/social/social_thread_rows.h"

#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "mail/services/adresse_sure.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/time_format.h"
#include "widgets/controls/progress_ring.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace zerya::ui {

namespace {

constexpr int kStfRayon = 14;
constexpr int kStfRayonDansSouffle = 6;
constexpr int kStfRayonFinDeSouffle = 4;
constexpr int kStfIconeLien = 18;
constexpr int kStfAnneau = 20;
constexpr double kStfTeinteSortante = 0.14;
constexpr double kStfTeinteEntrante = 0.55;
constexpr double kStfTeintePilule = 0.12;
constexpr double kStfLigneNouveaux = 0.45;

QFont stfPetite(const QFont& base, int weight = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(theme::text::caption);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QFont stfCorps(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(theme::text::body);
    return f;
}

QFont stfLien(const QFont& base)
{
    QFont f = stfCorps(base);
    f.setWeight(QFont::DemiBold);
    f.setUnderline(true);
    return f;
}

// The colour comes in by value, so the theme's own colour keeps its opacity.
QColor stfAvec(QColor c, qreal opacity)
{
    c.setAlphaF(opacity);
    return c;
}

// A rectangle with its own radius at each corner.
QPainterPath stfChemin(const QRectF& r, const CoinsBulle& c)
{
    // Runs clockwise from just after the top left corner. Qt counts angles counterclockwise from
    // three o'clock, hence the sweeps of -90. An arc's box is twice its radius wide: radius 14
    // needs a 28 by 28 square.
    QPainterPath path;
    path.moveTo(r.left() + c.hautGauche, r.top());
    path.lineTo(r.right() - c.hautDroit, r.top());
    path.arcTo(QRectF(r.right() - 2 * c.hautDroit, r.top(), 2 * c.hautDroit, 2 * c.hautDroit), 90, -90);
    path.lineTo(r.right(), r.bottom() - c.basDroit);
    path.arcTo(QRectF(r.right() - 2 * c.basDroit, r.bottom() - 2 * c.basDroit, 2 * c.basDroit, 2 * c.basDroit), 0,
               -90);
    path.lineTo(r.left() + c.basGauche, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * c.basGauche, 2 * c.basGauche, 2 * c.basGauche), 270, -90);
    path.lineTo(r.left(), r.top() + c.hautGauche);
    path.arcTo(QRectF(r.left(), r.top(), 2 * c.hautGauche, 2 * c.hautGauche), 180, -90);
    path.closeSubpath();
    return path;
}

// The text's box at most `largeur` wide; a word longer than that breaks anywhere.
QRect stfBoiteTexte(const QFontMetrics& fm, const QString& texte, int largeur, int* drapeaux)
{
    *drapeaux = Qt::TextWordWrap;
    // The height is left practically unbounded so that only the width forces line breaks. A result
    // wider than `largeur` means that a single word did not fit.
    QRect r = fm.boundingRect(QRect(0, 0, largeur, INT_MAX / 2), *drapeaux, texte);
    if (r.width() > largeur) {
        *drapeaux = Qt::TextWrapAnywhere;
        r = fm.boundingRect(QRect(0, 0, largeur, INT_MAX / 2), *drapeaux, texte);
    }
    // One spare pixel keeps the widest line from wrapping again when drawn in this box, but the
    // box does not pass the limit: at a limit of 200, a width of 150 gives 151 and a width of 200
    // stays 200.
    return QRect(0, 0, std::min(r.width() + 1, largeur), r.height());
}

// A block of content put at the sender's side of the bubble.
QRect stfCote(const QRect& bulle, int pad, bool entrant, int y, const QSize& taille)
{
    // QRect::right() is the last pixel inside, so the outer edge is right() + 1. For an outgoing
    // bubble at left 100, 200 wide, with a pad of 12 and content 50 wide, x is 299 + 1 - 12 - 50 =
    // 238.
    const int x = entrant ? bulle.left() + pad : bulle.right() + 1 - pad - taille.width();
    return QRect(QPoint(x, y), taille);
}

} // namespace

QList<RangeeFil> rangeesDuFil(const QList<models::LigneConversation>& lignes,
                              const std::optional<QDateTime>& luParLuiA)
{
    QList<RangeeFil> out;
    out.reserve(lignes.size());
    for (const models::LigneConversation& l : lignes)
        out.append(RangeeFil{l, false});
    // Walks back from the newest row, past day pills, the new messages line and incoming bubbles,
    // and stops at the first outgoing message. The signed index lets an empty list end the loop at
    // once.
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        const std::optional<models::MessageSocial>& m = out[i].ligne.message;
        if (out[i].ligne.genre != models::GenreLigne::message || !m || m->entrant)
            continue;
        // A missing time on either side leaves the mark off. With outgoing messages at 10:00 and
        // 10:05 and a read time of 10:02, no row is marked: the search ends at 10:05 and does not
        // fall back to 10:00.
        out[i].vu = luParLuiA && m->at && *luParLuiA > *m->at;
        break;
    }
    return out;
}

CoinsBulle coinsDeBulle(bool entrant, bool debutDeSouffle, bool finDeSouffle)
{
    const int haut = debutDeSouffle ? kStfRayon : kStfRayonDansSouffle;
    const int bas = finDeSouffle ? kStfRayonFinDeSouffle : kStfRayon;
    // The values follow the field order of CoinsBulle: top left, top right, bottom right, bottom
    // left. The sender's side is the left for incoming: the last bubble of a breath that began
    // earlier gets {6, 14, 14, 4}, and {14, 6, 4, 14} when outgoing.
    if (entrant)
        return {haut, kStfRayon, kStfRayon, bas};
    return {kStfRayon, haut, bas, kStfRayon};
}

LienPiece lienDePiece(const QString& pieceType)
{
    // The tests look for a part of the type, so "VIDEO" and "video/mp4" both match, and the first
    // match wins. An empty or unknown type ends as a plain attachment.
    const QString t = pieceType.toLower();
    if (t.contains(u"video"))
        return {QStringLiteral("videocam"), QStringLiteral("Vidéo")};
    if (t.contains(u"audio"))
        return {QStringLiteral("mic"), QStringLiteral("Message vocal")};
    if (t.contains(u"image") || t.contains(u"photo"))
        return {QStringLiteral("image"), QStringLiteral("Photo")};
    return {QStringLiteral("attach_file"), QStringLiteral("Pièce jointe")};
}

// ---- model

int RangeesFilModel::rowCount(const QModelIndex& parent) const
{
    // The header counts as a row even when there are no messages, so the model has at least one
    // row. Rows have no children, as in any flat list.
    return parent.isValid() ? 0 : int(m_rangees.size()) + 1;
}

QVariant RangeesFilModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const RangeeFil* r = rangeeDe(index);
    // A null row means the header or an invalid index. The test on row 0 tells them apart, since
    // an invalid index has row -1.
    if (!r)
        return m_entete == EnteteFil::debut && index.row() == 0 ? QStringLiteral("Début de la conversation") : QVariant();
    if (r->ligne.genre == models::GenreLigne::message && r->ligne.message)
        return r->ligne.message->texte;
    return r->ligne.libelle;
}

void RangeesFilModel::remplacer(QList<RangeeFil> rangees)
{
    beginResetModel();
    m_rangees = std::move(rangees);
    // Raised before endResetModel, because that call notifies the views, and a size asked for from
    // there must already see the new generation and not a cached place of the old rows.
    ++m_generation;
    endResetModel();
}

void RangeesFilModel::setEntete(EnteteFil entete)
{
    if (m_entete == entete)
        return;
    m_entete = entete;
    // The header's height depends on its state, so the delegate has to drop its cached place. The
    // early return above spares this work when nothing changed.
    ++m_generation;
    const QModelIndex i = index(0);
    emit dataChanged(i, i);
}

const RangeeFil* RangeesFilModel::rangeeDe(const QModelIndex& index) const
{
    // Model row n is m_rangees[n - 1], so the last valid row equals the size: with 3 messages,
    // rows 1 to 3 are accepted. The pointer leads into m_rangees and must not be kept across a
    // call to remplacer.
    if (!index.isValid() || index.model() != this || index.row() < 1 || index.row() > m_rangees.size())
        return nullptr;
    return &m_rangees[index.row() - 1];
}

// ---- list

ListeDuFil::ListeDuFil(QWidget* parent) : QListView(parent)
{
    // The distance to the bottom is kept in pixels, which needs a scroll bar that counts pixels
    // and not rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(false);
    setStyleSheet(QStringLiteral("QListView{background:transparent;border:none;}"));
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(theme::space::xl);
    // Records the position only when the user moves the bar. Moves made during updateGeometries
    // would otherwise overwrite the distance that it is about to restore.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) {
        if (!m_programme)
            m_distance = distanceDuBas();
    });
}

int ListeDuFil::distanceDuBas() const
{
    const QScrollBar* b = verticalScrollBar();
    return b->maximum() - b->value();
}

void ListeDuFil::remplacer(RangeesFilModel* modele, QList<RangeeFil> rangees)
{
    modele->remplacer(std::move(rangees));
    // Lays out at once instead of waiting for the view's delayed layout; this ends in
    // updateGeometries, which puts the scroll bar back at the remembered distance.
    doItemsLayout();
}

void ListeDuFil::replacer()
{
    // The sizes come from the delegate's cached places, so whoever changes a height must clear
    // that cache before calling this.
    doItemsLayout();
}

void ListeDuFil::updateGeometries()
{
    // Every layout ends here: the rows keep their distance to the bottom
    // (new rows above push nothing down), and a short list sits at the bottom.
    const bool avant = m_programme;
    // Set before the base call, which may change the bar's range and so clamp its value and emit
    // valueChanged.
    m_programme = true;
    QListView::updateGeometries();
    // Measured from the widget's height, because the viewport's own height already lacks the
    // margin set by an earlier pass. A list 600 high with 200 of content gets a top margin of 400;
    // with 900 of content it gets 0.
    const int libre = std::max(0, height() - 2 * frameWidth() - contentsSize().height());
    // Changing the margins resizes the viewport, which can lead back into this method; the
    // comparison stops that once the margin is right.
    if (viewportMargins().top() != libre)
        setViewportMargins(0, libre, 0, 0);
    QScrollBar* b = verticalScrollBar();
    // With a maximum of 1000 and a distance of 300 the value is 700; if older rows add 500 pixels
    // it becomes 1200 and the same rows stay in view. When the range is shorter than the distance
    // the value is 0, but m_distance is kept for the next layout.
    b->setValue(std::max(0, b->maximum() - m_distance));
    // Restores the former value rather than false, so that a nested call does not clear the flag
    // for the outer one.
    m_programme = avant;
}

// ---- delegate

BulleFilDelegate::BulleFilDelegate(ListeDuFil* liste, Deps deps)
    : QStyledItemDelegate(liste), m_liste(liste), m_deps(std::move(deps))
{
}

bool BulleFilDelegate::imageEnEchec(const QString& adresse) const
{
    // An address for which adresseSure returns nothing counts as failed from the start, so its
    // attachment takes the link form without a request.
    return m_echecs.contains(adresse) || services::adresseSure(adresse).isEmpty();
}

// Looks in m_images, then in the shared cache, then starts a fetch and returns null until it ends.
// The pointer leads into m_images, where a later insert may move the entries, so it must be used
// before another picture is asked for.
const QImage* BulleFilDelegate::image(const QString& adresse) const
{
    const auto trouvee = m_images.constFind(adresse);
    if (trouvee != m_images.constEnd())
        return &*trouvee;
    const QUrl url = services::adresseSure(adresse);
    if (url.isEmpty() || m_demandes.contains(adresse))
        return nullptr;
    // Twice the box's width, 200 * 2 = 400. The lookup and the fetch below are given the same
    // figure.
    const int largeur = kImageLargeur * 2;
    if (std::optional<QImage> deja = services::ImageCache::instance().cached(url, largeur)) {
        m_images.insert(adresse, *deja);
        return &m_images[adresse];
    }
    // Marked before the fetch, since the row may be painted many times before the answer comes.
    // The mark is not removed, so a failed address is not requested again by this delegate.
    m_demandes.insert(adresse);
    auto* self = const_cast<BulleFilDelegate*>(this);
    services::ImageCache::instance().fetch(url, largeur, self, [self, adresse](const QImage& img) {
        if (img.isNull()) {
            self->m_echecs.insert(adresse);
            // The cached places still reserve the picture's box. They have to go before replacer
            // asks for the sizes again; calculer then finds the address in m_echecs and chooses
            // the link.
            self->m_places.clear();
            if (self->m_liste)
                self->m_liste->replacer(); // the link form is shorter than the picture
            return;
        }
        self->m_images.insert(adresse, img);
        // A repaint is enough here: the box had its fixed size before the picture came, so no row
        // changes height.
        if (self->m_liste)
            self->m_liste->viewport()->update();
    });
    return nullptr;
}

const BulleFilDelegate::Polices& BulleFilDelegate::polices() const
{
    const QFont base = m_liste ? m_liste->font() : QFont();
    // The fonts derive from the list's font and are rebuilt when it changes. Places measured with
    // the old fonts are dropped along with them.
    if (!m_polices || m_polices->base != base) {
        m_polices = Polices{base,
                            stfPetite(base),
                            stfPetite(base, QFont::DemiBold),
                            stfPetite(base, QFont::Bold),
                            stfCorps(base),
                            stfLien(base)};
        m_places.clear();
    }
    return *m_polices;
}

BulleFilDelegate::Place BulleFilDelegate::placer(const QModelIndex& index, int largeur) const
{
    const auto* modele = dynamic_cast<const RangeesFilModel*>(index.model());
    if (!modele)
        return {};
    // Called for its side effect: after a font change it empties m_places, which must happen
    // before the lookup below.
    polices();
    // The cache is keyed by row number alone, so another set of rows or another width makes all of
    // it stale. The initial values of m_generation and m_largeur make the first call take this
    // branch.
    if (modele->generation() != m_generation || largeur != m_largeur) {
        m_places.clear();
        m_generation = modele->generation();
        m_largeur = largeur;
    }
    const auto trouvee = m_places.constFind(index.row());
    if (trouvee != m_places.constEnd())
        return *trouvee;
    const Place p = calculer(*modele, index, largeur);
    m_places.insert(index.row(), p);
    return p;
}

BulleFilDelegate::Place BulleFilDelegate::calculer(const RangeesFilModel& modele, const QModelIndex& index,
                                                   int largeur) const
{
    using namespace theme;
    Place p;
    const Polices& f = polices();
    const QFontMetrics petite(f.petite);
    const RangeeFil* rangee = modele.rangeeDe(index);
    // The header has nothing but a height; paintEntete centres or offsets its content in the row's
    // own rectangle.
    if (!rangee) {
        switch (modele.entete()) {
        case EnteteFil::vide:
            p.hauteur = space::s;
            break;
        case EnteteFil::chargement:
            p.hauteur = kStfAnneau + 2 * space::s;
            break;
        case EnteteFil::debut:
            p.hauteur = petite.height() + 2 * space::m;
            break;
        }
        return p;
    }
    const models::LigneConversation& l = rangee->ligne;
    if (l.genre == models::GenreLigne::jour) {
        const QFontMetrics fm(f.petiteDemi);
        const QSize taille(fm.horizontalAdvance(l.libelle) + 2 * space::m, fm.height() + 2 * space::xs);
        p.pilule = QRect(QPoint((largeur - taille.width()) / 2, space::s), taille);
        p.hauteur = p.pilule.bottom() + 1 + space::s;
        return p;
    }
    // A row without a message is treated like the new messages line. Paint repeats this same
    // condition, and the code below relies on it to dereference the message.
    if (l.genre == models::GenreLigne::nouveaux || !l.message) {
        p.hauteur = QFontMetrics(f.petiteGras).height() + 2 * space::s;
        return p;
    }

    const models::MessageSocial& m = *l.message;
    const int marge = space::m;
    const int padH = space::m;
    const int padV = space::s;
    // Incoming bubbles all leave room for the avatar, though it is placed only at the end of a
    // breath, so that their left edges line up.
    const int colonne = m.entrant ? kAvatar + space::s : 0;
    // In a list 400 wide the share of 0.72 allows 288, or less if the margins and the avatar
    // column leave less. The lower bound of 28 keeps a very narrow list from giving a negative
    // width.
    const int bulleMax = std::max(kAvatar, std::min(int(largeur * kLargeurMax), largeur - 2 * marge - colonne));
    const int contenuMax = std::max(1, bulleMax - 2 * padH);

    QSize piece;
    if (!m.piece.isEmpty()) {
        // Only checks for failure and does not call image(), so measuring a long conversation
        // starts no downloads; painting a row does.
        p.image = m.pieceEstImage() && !imageEnEchec(m.piece);
        if (p.image) {
            piece = QSize(std::min(kImageLargeur, contenuMax), kImageHauteur);
        } else {
            const LienPiece lien = lienDePiece(m.pieceType);
            p.lien = lien.libelle;
            p.lienIcone = lien.icone;
            const QFontMetrics fm(f.lien);
            piece = QSize(std::min(contenuMax, kStfIconeLien + space::xs + fm.horizontalAdvance(lien.libelle) + 1),
                          std::max(kStfIconeLien, fm.height()));
        }
    }
    int drapeaux = Qt::TextWordWrap;
    QSize texte;
    if (!m.texte.isEmpty())
        texte = stfBoiteTexte(QFontMetrics(f.corps), m.texte, contenuMax, &drapeaux).size();
    if (l.finDeSouffle && m.at)
        p.heureTexte = TimeFormat::hm(*m.at);
    const QSize heure = p.heureTexte.isEmpty()
                            ? QSize()
                            : QSize(petite.horizontalAdvance(p.heureTexte) + 1, petite.height());

    const int contenuL = std::max({piece.width(), texte.width(), heure.width()});
    int contenuH = piece.height() + texte.height() + heure.height();
    if (!piece.isEmpty() && !texte.isEmpty())
        contenuH += space::s;
    if (!heure.isEmpty() && (!piece.isEmpty() || !texte.isEmpty()))
        contenuH += space::xxs;
    // A message with nothing to show still gets a bubble one caption line high between its
    // paddings.
    const QSize bulle(contenuL + 2 * padH, std::max(contenuH, petite.height()) + 2 * padV);
    const int x = m.entrant ? marge + colonne : largeur - marge - bulle.width();
    p.bulle = QRect(QPoint(x, 0), bulle);
    p.coins = coinsDeBulle(m.entrant, l.debutDeSouffle, l.finDeSouffle);

    int y = p.bulle.top() + padV;
    if (!piece.isEmpty()) {
        p.piece = stfCote(p.bulle, padH, m.entrant, y, piece);
        y = p.piece.bottom() + 1 + (texte.isEmpty() ? 0 : space::s);
    }
    if (!texte.isEmpty()) {
        p.texte = stfCote(p.bulle, padH, m.entrant, y, texte);
        y = p.texte.bottom() + 1;
    }
    // The small gap is added only when a picture, link or text stands above the time, which is
    // when y has moved past the top padding. It matches the gap counted in contenuH.
    if (!heure.isEmpty())
        p.heure = stfCote(p.bulle, padH, m.entrant, y + (y > p.bulle.top() + padV ? space::xxs : 0), heure);

    int bas = p.bulle.bottom() + 1;
    // The mark stands below the bubble, aligned with its outer edge, and moves `bas` down so that
    // the row's height includes it.
    if (rangee->vu) {
        const QFontMetrics fm(f.petiteDemi);
        const QSize vu(fm.horizontalAdvance(QStringLiteral("Vu")) + 1, fm.height());
        const int vx = m.entrant ? p.bulle.left() : p.bulle.right() + 1 - vu.width();
        p.vu = QRect(QPoint(vx, bas + space::xxs), vu);
        bas = p.vu.bottom() + 1;
    }
    if (m.entrant && l.finDeSouffle)
        p.avatar = QRect(marge, p.bulle.bottom() + 1 - kAvatar, kAvatar, kAvatar);
    p.hauteur = bas + (l.finDeSouffle ? space::s : space::xxs);
    return p;
}

QSize BulleFilDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Sizing, painting and clicking all pass the viewport's width. Different widths would empty
    // the cache at each switch and could place the parts differently from the measured row.
    const int largeur = m_liste ? m_liste->viewport()->width() : option.rect.width();
    return QSize(largeur, placer(index, largeur).hauteur);
}

void BulleFilDelegate::paintEntete(QPainter* p, const QRect& r, EnteteFil entete) const
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    if (entete == EnteteFil::chargement) {
        // The ring turns only if the owner both calls setAngle and repaints, since setAngle just
        // stores the angle.
        const QPixmap anneau = ProgressRing::frame(kStfAnneau, 2, t.progress, m_angle, p->device()->devicePixelRatioF());
        p->drawPixmap(r.center().x() - kStfAnneau / 2, r.top() + theme::space::s, anneau);
    } else if (entete == EnteteFil::debut) {
        p->setFont(polices().petite);
        p->setPen(t.hint);
        p->drawText(r, Qt::AlignCenter, QStringLiteral("Début de la conversation"));
    }
}

void BulleFilDelegate::paintBulle(QPainter* p, const QRect& r, const RangeeFil& rangee, const Place& place) const
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    // The message must be present; paint returns earlier for rows without one.
    const models::MessageSocial& m = *rangee.ligne.message;
    const Polices& f = polices();
    p->save();
    // The rectangles in Place count from the row's top left corner.
    p->translate(r.topLeft());
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(m.entrant ? stfAvec(t.surfaceHighest, kStfTeinteEntrante) : theme::brandRed(kStfTeinteSortante));
    p->drawPath(stfChemin(QRectF(place.bulle), place.coins));

    if (!place.piece.isNull()) {
        if (place.image) {
            QPainterPath clip;
            clip.addRoundedRect(QRectF(place.piece), theme::radius::m, theme::radius::m);
            // The inner save and restore confine the clip to the picture; otherwise it would also
            // cut off the text and the time.
            p->save();
            p->setClipPath(clip);
            if (const QImage* img = image(m.piece)) {
                // Cropped to cover the box.
                const QSizeF src = QSizeF(place.piece.size()).scaled(img->size(), Qt::KeepAspectRatio);
                // The box's shape is fitted inside the picture and centred. For a box of 200 by
                // 150 and a picture of 400 by 400, the part drawn is 400 by 300, starting at (0,
                // 50).
                const QRectF source(QPointF((img->width() - src.width()) / 2, (img->height() - src.height()) / 2),
                                    src);
                p->drawImage(QRectF(place.piece), *img, source);
            } else {
                p->fillRect(place.piece, stfAvec(t.hint, kStfTeintePilule));
            }
            p->restore();
        } else {
            const QPixmap icone = icons::pixmap(place.lienIcone, theme::brandRed(), kStfIconeLien,
                                                p->device()->devicePixelRatioF());
            p->drawPixmap(place.piece.left(), place.piece.center().y() - kStfIconeLien / 2, icone);
            p->setFont(f.lien);
            p->setPen(t.onSurface);
            const QRect texte = place.piece.adjusted(kStfIconeLien + theme::space::xs, 0, 0, 0);
            p->drawText(texte, Qt::AlignLeft | Qt::AlignVCenter, p->fontMetrics().elidedText(
                                                                      place.lien, Qt::ElideRight, texte.width()));
        }
    }
    if (!place.texte.isNull()) {
        int drapeaux = Qt::TextWordWrap;
        // Place does not keep the wrap flags, so they are found again at the box's width. Drawing
        // with other flags would break the lines differently from the measured height.
        stfBoiteTexte(QFontMetrics(f.corps), m.texte, place.texte.width(), &drapeaux);
        p->setFont(f.corps);
        p->setPen(t.onSurface);
        p->drawText(place.texte, drapeaux | Qt::AlignLeft | Qt::AlignTop, m.texte);
    }
    if (!place.heure.isNull()) {
        p->setFont(f.petite);
        p->setPen(t.hint);
        p->drawText(place.heure, Qt::AlignLeft | Qt::AlignVCenter, place.heureTexte);
    }
    if (!place.vu.isNull()) {
        p->setFont(f.petiteDemi);
        p->setPen(t.hint);
        p->drawText(place.vu, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vu"));
    }
    if (!place.avatar.isNull()) {
        // No photo, a failed one and one still on its way all give null and show the icon below.
        const QImage* photo = m_deps.photo.isEmpty() || imageEnEchec(m_deps.photo) ? nullptr : image(m_deps.photo);
        if (photo) {
            QPainterPath rond;
            rond.addEllipse(QRectF(place.avatar));
            p->save();
            p->setClipPath(rond);
            const QSizeF src = QSizeF(place.avatar.size()).scaled(photo->size(), Qt::KeepAspectRatio);
            p->drawImage(QRectF(place.avatar), *photo,
                         QRectF(QPointF((photo->width() - src.width()) / 2, (photo->height() - src.height()) / 2), src));
            p->restore();
        } else {
            p->setBrush(theme::brandRed(kStfTeinteSortante));
            p->drawEllipse(place.avatar);
            // In whole pixels 28 * 2 / 3 is 18. The centre of a 28 pixel box is at left + 13, so
            // the icon starts at left + 13 - 9 + 1 = left + 5, with 5 pixels on both sides.
            const int cote = kAvatar * 2 / 3;
            p->drawPixmap(place.avatar.center().x() - cote / 2 + 1, place.avatar.center().y() - cote / 2 + 1,
                          icons::pixmap(u"person_outline", theme::brandRed(), cote, p->device()->devicePixelRatioF()));
        }
    }
    p->restore();
}

void BulleFilDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* modele = dynamic_cast<const RangeesFilModel*>(index.model());
    if (!modele)
        return;
    const Place place = placer(index, m_liste ? m_liste->viewport()->width() : option.rect.width());
    const RangeeFil* rangee = modele->rangeeDe(index);
    if (!rangee) {
        paintEntete(p, option.rect, modele->entete());
        return;
    }
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    const Polices& f = polices();
    const models::LigneConversation& l = rangee->ligne;
    if (l.genre == models::GenreLigne::jour) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect pilule = place.pilule.translated(option.rect.topLeft());
        p->setPen(Qt::NoPen);
        p->setBrush(stfAvec(t.hint, kStfTeintePilule));
        p->drawRoundedRect(pilule, pilule.height() / 2.0, pilule.height() / 2.0);
        p->setFont(f.petiteDemi);
        p->setPen(t.hint);
        p->drawText(pilule, Qt::AlignCenter, l.libelle);
        p->restore();
        return;
    }
    if (l.genre == models::GenreLigne::nouveaux || !l.message) {
        p->save();
        p->setFont(f.petiteGras);
        const int texteL = QFontMetrics(f.petiteGras).horizontalAdvance(l.libelle);
        const QRect r = option.rect.adjusted(theme::space::m, 0, -theme::space::m, 0);
        const int milieu = r.center().y();
        // The rule is drawn in two pieces that stop a small gap before and after the centred
        // label.
        const int gauche = r.center().x() - texteL / 2 - theme::space::s;
        const int droite = r.center().x() + texteL / 2 + theme::space::s;
        p->setPen(QPen(theme::brandRed(kStfLigneNouveaux), 1));
        p->drawLine(r.left(), milieu, gauche, milieu);
        p->drawLine(droite, milieu, r.right(), milieu);
        p->setPen(theme::brandRed());
        p->drawText(r, Qt::AlignCenter, l.libelle);
        p->restore();
        return;
    }
    paintBulle(p, option.rect, *rangee, place);
}

bool BulleFilDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* souris = static_cast<QMouseEvent*>(event);
    const auto* modele = dynamic_cast<const RangeesFilModel*>(model);
    const RangeeFil* rangee = modele ? modele->rangeeDe(index) : nullptr;
    if (souris->button() != Qt::LeftButton || !rangee || !rangee->ligne.message)
        return false;
    const Place place = placer(index, m_liste ? m_liste->viewport()->width() : option.rect.width());
    // Brings the click into the row's own coordinates, the ones Place uses.
    const QPoint ici = souris->position().toPoint() - option.rect.topLeft();
    // Just the link form reacts: clicks on a picture, on the text or elsewhere in the bubble are
    // left unhandled.
    if (place.image || place.lien.isEmpty() || !place.piece.contains(ici))
        return false;
    // Copied before the callback runs: if the callback replaces the rows, `rangee` no longer
    // points to a live row.
    const QString piece = rangee->ligne.message->piece;
    if (!piece.isEmpty() && m_deps.ouvrir)
        m_deps.ouvrir(piece);
    return true;
}

} // namespace zerya::ui
