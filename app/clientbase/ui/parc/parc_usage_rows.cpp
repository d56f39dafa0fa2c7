/*
 * Turns client files into list rows and paints them by hand. ParcLignesModel::montrer formats the
 * texts of the shown files up front, and data hands the delegate a pointer to a prepared row.
 * ParcLigneDelegate measures a row for its height and again when painting, through the same
 * helper, so both must follow the same sequence of gaps and blocks. Buttons are painted shapes,
 * not widgets, so drawing and hit-testing share one rectangle function. Some of the text and
 * colour helpers also serve the mark sheet.
 */
#include "clientbase/ui/parc/parc_usage_rows.h"

#include "clientbase/ui/client_card_colors.h"
#include "clientbase/ui/parc/parc_usage_index.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace zerya::ui {

using models::ParcAction;
using models::ParcFiche;
using models::UsageEtat;

namespace {

// The painted circles match the client cards' round buttons: 17 px of icon
// and 7 of space around it.
constexpr int kPurIcone = 17;
// The icon plus the space on both sides: 17 + 2 * 7.
constexpr int kPurRond = 31;
constexpr int kPurPlus = 28;
constexpr int kPurPuce = 6; // inner margin of the mark's chip

// Starts from the application font, so measuring and painting share one family. Sizes are in
// pixels, not points.
QFont purPolice(int pixels, bool gras)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixels);
    f.setBold(gras);
    return f;
}

// Height of a text wrapped at `largeur`, at most `lignes` lines.
int purHauteurTexte(const QString& texte, const QFont& police, int largeur, int lignes)
{
    // An empty text takes no height, which the callers read as a block to leave out together with
    // its gap.
    if (texte.isEmpty())
        return 0;
    const QFontMetrics fm(police);
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, largeur), 10000), Qt::TextWordWrap, texte);
    // The full wrapped height is measured first and then capped. With 2 lines allowed, a text that
    // wraps to 5 gets the height of 2, and drawText clips the rest without an ellipsis.
    return std::min(r.height(), fm.lineSpacing() * lignes);
}

struct PurBouton {
    QString icone;
    QColor couleur;
};

// marquee matters for noter alone, which turns teal once the row has a mark. numeros has an
// invalid colour because paint takes that button's colour from the theme.
PurBouton purBouton(ParcBouton bouton, bool marquee)
{
    switch (bouton) {
    case ParcBouton::whatsapp:
        return {QStringLiteral("chat"), clientcard::whatsappGreen()};
    case ParcBouton::appeler:
        return {QStringLiteral("call"), parcBleuGris()};
    case ParcBouton::email:
        return {QStringLiteral("mail"), theme::indigo()};
    case ParcBouton::echanges:
        return {QStringLiteral("history"), parcBleuGris()};
    case ParcBouton::noter:
        return {QStringLiteral("task_alt"), marquee ? parcSarcelle() : parcBleuGris()};
    case ParcBouton::numeros:
        return {QStringLiteral("more_vert"), QColor()};
    }
    return {};
}

// Block heights in pixels, without the gaps between blocks. A 0 for the details or the mark means
// that the block is absent.
struct PurTextes {
    int hautGauche = 0; // the title line
    int hautDroite = 0; // the age column
    int hautDetails = 0;
    int hautMarque = 0;
};

// hauteur and paint both call this. Texts wrap by width, so the height given to the view suits the
// painted row when both calls use the same width.
PurTextes purMesurer(const ParcLigne& l, int largeur)
{
    const int utile = largeur - 2 * theme::space::l;
    PurTextes t;
    t.hautGauche = QFontMetrics(purPolice(theme::text::body, true)).height();
    // The activity line adds height when it has text. The taller of this column and the title sets
    // the height of the first block.
    t.hautDroite = QFontMetrics(purPolice(theme::text::label, true)).height() +
                   (l.activite.isEmpty() ? 0 : QFontMetrics(purPolice(theme::text::caption, false)).height());
    t.hautDetails = purHauteurTexte(l.details, purPolice(theme::text::hint, false), utile, 2);
    // The chip's text wraps inside its padding, so the width loses 2 * 6 = 12 px and the height
    // gains 12 px.
    if (!l.marque.isEmpty())
        t.hautMarque = purHauteurTexte(l.marque, purPolice(theme::text::hint, false), utile - 2 * kPurPuce, 2) +
                       2 * kPurPuce;
    return t;
}

} // namespace

QColor parcCouleur(UsageEtat etat)
{
    switch (etat.valeur()) {
    case UsageEtat::actif:
        return theme::settledGreen();
    case UsageEtat::decrochage:
        return theme::warningOrange();
    case UsageEtat::abandonne:
        return theme::brandRed();
    case UsageEtat::jamais:
        return parcBleuGris();
    }
    return parcBleuGris();
}

QColor parcBleuGris()
{
    return theme::neutralBlueGrey();
}

QColor parcSarcelle()
{
    return theme::tealAccent();
}

// A file without a name is titled by its phone number, with a leading plus.
QString parcTitreFiche(const ParcFiche& fiche)
{
    return fiche.nom.isEmpty() ? QStringLiteral("+") + fiche.phone : fiche.nom;
}

QString parcDetailsFiche(const ParcFiche& fiche, const QDateTime& now)
{
    QStringList parts;
    if (!fiche.phone.isEmpty())
        parts << QStringLiteral("+") + fiche.phone;
    if (!fiche.email.isEmpty())
        parts << fiche.email;
    // An empty idm stands for no account, the same test that ParcUsageIndex uses for avecCompte.
    if (fiche.idm.isEmpty())
        parts << QStringLiteral("sans compte Dosra");
    if (fiche.creation) {
        // The phrase "client depuis" replaces "il y a ", so "il y a 3 mois" would read "client
        // depuis 3 mois". A text without those words is kept whole.
        QString depuis = ParcFiche::depuis(fiche.creation, now);
        const QString ilYa = QStringLiteral("il y a ");
        const qsizetype at = depuis.indexOf(ilYa);
        if (at >= 0)
            depuis.remove(at, ilYa.size());
        parts << QStringLiteral("client depuis ") + depuis;
    }
    return parts.join(QStringLiteral(" · "));
}

// Covers the four keys offered by the mark sheet; another type gets a bullet.
QString parcEmojiMarque(const QString& type)
{
    if (type == QLatin1String("appel"))
        return QStringLiteral("📞");
    if (type == QLatin1String("whatsapp"))
        return QStringLiteral("💬");
    if (type == QLatin1String("visite"))
        return QStringLiteral("🚗");
    if (type == QLatin1String("email"))
        return QStringLiteral("\u2709\uFE0F");
    return QStringLiteral("•");
}

QString parcTexteMarque(const ParcAction& marque, const QDateTime& now)
{
    QString texte = parcEmojiMarque(marque.type) + QStringLiteral("  ") + marque.libelle(now);
    if (!marque.note.isEmpty())
        texte += QStringLiteral(" — ") + marque.note;
    return texte;
}

// Tells whether the file holds what the button needs: a phone, an e-mail or an id. WhatsApp is
// enabled whatever the file holds. paint greys the buttons for which this is false.
bool ParcLigne::actif(ParcBouton bouton) const
{
    switch (bouton) {
    case ParcBouton::whatsapp:
        return true;
    case ParcBouton::appeler:
        return avecPhone;
    case ParcBouton::email:
        return avecEmail;
    case ParcBouton::echanges:
    case ParcBouton::noter:
    case ParcBouton::numeros:
        return avecId;
    }
    return false;
}

// ---- ParcLignesModel ---------------------------------------------------------

ParcLignesModel::ParcLignesModel(QObject* parent) : QAbstractListModel(parent) {}

// Replaces the rows inside a model reset, so views drop their old indexes. Ages are turned into
// text here for the given instant and do not move until the next call.
void ParcLignesModel::montrer(const ParcUsageIndex& index, const QList<int>& positions,
                              const QMap<QString, ParcAction>& marques, const QColor& couleur, const QDateTime& now)
{
    beginResetModel();
    m_couleur = couleur;
    m_lignes.clear();
    // Caps the list: with 200 members the first 60 get a row. The list passed in is not changed.
    const int n = std::min<int>(kParcLignesMax, int(positions.size()));
    m_lignes.reserve(n);
    for (int k = 0; k < n; ++k) {
        const ParcFiche& f = index.fiche(positions[k]);
        ParcLigne l;
        // This is the position in the index and not the row number, so a row can be traced back to
        // its file.
        l.position = positions[k];
        l.titre = parcTitreFiche(f);
        l.age = ParcFiche::depuis(f.vente, now);
        // The activity line is dropped when its instant equals the sale's, and kept when there is
        // no sale date.
        if (f.activite && f.activite != f.vente)
            l.activite = QStringLiteral("activité ") + ParcFiche::depuis(f.activite, now);
        l.details = parcDetailsFiche(f, now);
        // Files without an id skip the lookup, so they cannot pick up a mark stored under an empty
        // key. The end iterator then serves as "no mark" for the test below.
        const auto m = f.id.isEmpty() ? marques.cend() : marques.constFind(f.id);
        if (m != marques.cend() && !m->type.isEmpty()) {
            l.marque = parcTexteMarque(*m, now);
            l.marquee = true;
        }
        l.avecId = !f.id.isEmpty();
        l.avecPhone = !f.phone.isEmpty();
        l.avecEmail = !f.email.isEmpty();
        m_lignes.append(std::move(l));
    }
    endResetModel();
}

int ParcLignesModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: rows have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_lignes.size());
}

QVariant ParcLignesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lignes.size())
        return {};
    const ParcLigne& l = m_lignes[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return l.titre;
    case LigneRole:
        // Points into m_lignes instead of copying the row. The pointer holds until the next
        // montrer, so a reader should use it at once and not store it. Readers must ask for const
        // void* again, as the delegate does.
        return QVariant::fromValue(static_cast<const void*>(&l));
    default:
        return {};
    }
}

// ---- ParcLigneDelegate -------------------------------------------------------

QString ParcLigneDelegate::tooltip(ParcBouton bouton)
{
    switch (bouton) {
    case ParcBouton::whatsapp:
        return QStringLiteral("Écrire sur WhatsApp");
    case ParcBouton::appeler:
        return QStringLiteral("Appeler");
    case ParcBouton::email:
        return QStringLiteral("Envoyer un e-mail");
    case ParcBouton::echanges:
        return QStringLiteral("Les 4 derniers échanges");
    case ParcBouton::noter:
        return QStringLiteral("Noter un appel, un message");
    case ParcBouton::numeros:
        return QStringLiteral("Tous les numéros de cette entreprise");
    }
    return {};
}

// The single source of the button geometry: paint draws in these rectangles and boutonEn tests
// them. They are placed from the bottom of the row, so they do not depend on the height of the
// texts above.
QRect ParcLigneDelegate::rectBouton(const QRect& rangee, ParcBouton bouton)
{
    // QRect::bottom() is the last pixel inside, hence the + 1. In a row from 0 to 99, the 31 px
    // circle starts at 69 - s and ends at 99 - s.
    const int y = rangee.bottom() - theme::space::s - kPurRond + 1;
    // This smaller button sits at the right edge; (31 - 28) / 2 = 1 lowers it by 1 px to centre it
    // on the circles.
    if (bouton == ParcBouton::numeros)
        return QRect(rangee.right() - theme::space::l - kPurPlus + 1, y + (kPurRond - kPurPlus) / 2, kPurPlus,
                     kPurPlus);
    // The enum value is the slot counted from the left, so reordering ParcBouton moves the buttons
    // on screen.
    const int k = int(bouton);
    return QRect(rangee.left() + theme::space::l + k * (kPurRond + theme::space::s), y, kPurRond, kPurRond);
}

// Tests the full square and not the circle; a point in a gap gives none. A greyed button is
// returned as well, so check ParcLigne::actif before acting on the result.
std::optional<ParcBouton> ParcLigneDelegate::boutonEn(const QRect& rangee, const QPoint& pos)
{
    for (int k = 0; k < kParcBoutons; ++k) {
        const auto b = static_cast<ParcBouton>(k);
        if (rectBouton(rangee, b).contains(pos))
            return b;
    }
    return std::nullopt;
}

// Adds up the same gaps and blocks, in the same order, as paint walks down; a change in one must
// be made in the other. The last three terms are the gap above the buttons, their height and the
// gap below.
int ParcLigneDelegate::hauteur(const ParcLigne& ligne, int largeur)
{
    const PurTextes t = purMesurer(ligne, largeur);
    int h = theme::space::s + std::max(t.hautGauche, t.hautDroite);
    if (t.hautDetails > 0)
        h += theme::space::xxs + t.hautDetails;
    if (t.hautMarque > 0)
        h += theme::space::xs + t.hautMarque;
    return h + theme::space::s + kPurRond + theme::space::s;
}

QSize ParcLigneDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const auto* l = static_cast<const ParcLigne*>(index.data(ParcLignesModel::LigneRole).value<const void*>());
    // The height comes from m_largeur and not from the option's rectangle, so that field has to
    // follow the width of the rows. An index without a row gets no height.
    return QSize(1, l ? hauteur(*l, m_largeur) : 0);
}

void ParcLigneDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* l = static_cast<const ParcLigne*>(index.data(ParcLignesModel::LigneRole).value<const void*>());
    if (!l)
        return;
    // The row does not carry the tier's colour, so the model is asked directly. The cast is
    // unchecked: the view must use ParcLignesModel itself and not a proxy over it.
    const auto* model = static_cast<const ParcLignesModel*>(index.model());
    const QColor couleur = model->couleur();
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    const QRect r = option.rect;
    // Paired with the restore at the end, so the pen, brush, font and hint set here do not leak
    // into the next row.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, t.inputFill);

    const PurTextes mesure = purMesurer(*l, r.width());
    const int gauche = r.left() + theme::space::l;
    const int droite = r.right() - theme::space::l;
    int y = r.top() + theme::space::s;

    // The age column at the right, then the title in what is left.
    const QFont fAge = purPolice(theme::text::label, true);
    const QFont fPetit = purPolice(theme::text::caption, false);
    const QFontMetrics mAge(fAge);
    const QFontMetrics mPetit(fPetit);
    // The wider of the two lines sets the column, so both fit and end at the same right edge.
    const int largeurAge = std::max(mAge.horizontalAdvance(l->age),
                                    l->activite.isEmpty() ? 0 : mPetit.horizontalAdvance(l->activite));
    p->setFont(fAge);
    p->setPen(couleur);
    p->drawText(QRect(droite - largeurAge, y, largeurAge, mAge.height()), Qt::AlignRight | Qt::AlignVCenter, l->age);
    if (!l->activite.isEmpty()) {
        p->setFont(fPetit);
        p->setPen(t.hint);
        p->drawText(QRect(droite - largeurAge, y + mAge.height(), largeurAge, mPetit.height()),
                    Qt::AlignRight | Qt::AlignVCenter, l->activite);
    }
    const QFont fTitre = purPolice(theme::text::body, true);
    const QFontMetrics mTitre(fTitre);
    // Stays at 0 when the age column takes the whole width, so the title's rectangle does not turn
    // negative.
    const int largeurTitre = std::max(0, droite - largeurAge - theme::space::s - gauche);
    p->setFont(fTitre);
    p->setPen(t.onSurface);
    p->drawText(QRect(gauche, y, largeurTitre, mTitre.height()), Qt::AlignLeft | Qt::AlignVCenter,
                mTitre.elidedText(l->titre, Qt::ElideRight, largeurTitre));
    // Skips the taller of the two sides, so the details start below both columns.
    y += std::max(mesure.hautGauche, mesure.hautDroite);

    const int utile = droite - gauche;
    if (mesure.hautDetails > 0) {
        y += theme::space::xxs;
        p->setFont(purPolice(theme::text::hint, false));
        p->setPen(t.hint);
        p->drawText(QRect(gauche, y, utile, mesure.hautDetails), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                    l->details);
        y += mesure.hautDetails;
    }
    if (mesure.hautMarque > 0) {
        y += theme::space::xs;
        const QFont fMarque = purPolice(theme::text::hint, false);
        const QFontMetrics mMarque(fMarque);
        // Shrinks the chip to its text: if the widest wrapped line is 80 px, the background is 92
        // px. The width is held to the room inside the margins.
        const int largeurTexte =
            std::min(utile - 2 * kPurPuce,
                     mMarque.boundingRect(QRect(0, 0, utile - 2 * kPurPuce, 10000), Qt::TextWordWrap, l->marque).width());
        const QRect puce(gauche, y, largeurTexte + 2 * kPurPuce, mesure.hautMarque);
        QColor fond = parcSarcelle();
        // At 10 % opacity the hover fill still shows through the chip.
        fond.setAlphaF(0.10F);
        p->setPen(Qt::NoPen);
        p->setBrush(fond);
        p->drawRoundedRect(puce, theme::radius::s, theme::radius::s);
        p->setFont(fMarque);
        p->setPen(parcSarcelle());
        // Takes off again the margins that purMesurer added to the height and that the chip's
        // width includes.
        p->drawText(puce.adjusted(kPurPuce, kPurPuce, -kPurPuce, -kPurPuce),
                    Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, l->marque);
    }

    // Buttons that cannot act are greyed and not left out, so the others keep their slots.
    for (int k = 0; k < kParcBoutons; ++k) {
        const auto b = static_cast<ParcBouton>(k);
        const QRect zone = rectBouton(r, b);
        const bool actif = l->actif(b);
        const PurBouton look = purBouton(b, l->marquee);
        if (b == ParcBouton::numeros) {
            // Drawn without a circle. In a box from 100 to 127 the centre is 113, so the 22 px
            // glyph runs from 103 to 124, with 3 px left on each side.
            const QPixmap glyphe = icons::pixmap(look.icone, actif ? t.onSurface : t.divider, 22);
            p->drawPixmap(zone.center().x() - 11 + 1, zone.center().y() - 11 + 1, glyphe);
            continue;
        }
        // fond is a copy, so fading it leaves look.couleur opaque for the glyph.
        QColor fond = actif ? look.couleur : t.divider;
        fond.setAlphaF(actif ? 0.13F : 0.28F);
        p->setPen(Qt::NoPen);
        p->setBrush(fond);
        p->drawEllipse(zone);
        const QPixmap glyphe = icons::pixmap(look.icone, actif ? look.couleur : t.hint, kPurIcone);
        // (31 - 17) / 2 = 7 px of space around the glyph.
        p->drawPixmap(zone.left() + (kPurRond - kPurIcone) / 2, zone.top() + (kPurRond - kPurIcone) / 2, glyphe);
    }
    p->setPen(t.divider);
    // The separator takes the last pixel line of the row, below the gap that hauteur leaves under
    // the buttons.
    p->drawLine(gauche, r.bottom(), r.right() - theme::space::l, r.bottom());
    p->restore();
}

} // namespace zerya::ui
