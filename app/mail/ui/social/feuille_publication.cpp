/*
 * Shows the live comment threads of one publication under a header that is built once. The store's
 * stream is filtered to the publication's key and grouped into m_fils; rebuild() then clears the
 * body and draws it again from m_fils and the folding state. Taps on someone else's comment or on
 * a thread's composer bar meet in ouvrirReponse, which marks the comment read and opens the reply
 * sheet. Neither tap edits m_fils: a change shows when the stream next delivers. Widgets in the
 * body therefore live only until the next rebuild, and their handlers hold copies.
 */
#include "mail/ui/social/feuille_publication.h"

#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "mail/data/social_comments_repository.h"
#include "mail/services/adresse_sure.h"
#include "mail/ui/social/feuille_reponse.h"
#include "widgets/basics/texte_borne.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

using models::CommentaireSocial;
using models::FilCommentaire;

namespace {

constexpr int kPublicationAvatar = 30; // radius 15
// Replies and the composer stand under the root's bubble, past its avatar.
constexpr int kPublicationRetrait = kPublicationAvatar + theme::space::s;

QColor publicationTinted(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// The author's initial on a light tint of the page's red or of the hint colour.
class PublicationAvatar : public QWidget {
public:
    PublicationAvatar(QString initiale, bool deNous, QWidget* parent)
        : QWidget(parent), m_initiale(std::move(initiale)), m_deNous(deNous)
    {
        setObjectName(QStringLiteral("ligneAvatar"));
        setProperty("initiale", m_initiale);
        setFixedSize(kPublicationAvatar, kPublicationAvatar);
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(theme::text::label);
        setFont(f);
    }

protected:
    // The theme is read at each paint, so a repaint is enough after a theme change. Our own avatar
    // uses the brand red for disc and letter; the others take a tint of the hint colour with a
    // letter in onSurface.
    void paintEvent(QPaintEvent*) override
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        const QColor base = m_deNous ? theme::brandRed() : t.hint;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(publicationTinted(base, 0.16));
        p.drawEllipse(rect());
        p.setPen(m_deNous ? theme::brandRed() : t.onSurface);
        p.drawText(rect(), Qt::AlignCenter, m_initiale);
    }

private:
    QString m_initiale;
    bool m_deNous;
};

// The default colour is an invalid QColor and selects the hint text role. A valid one is written
// into the palette as it stands when the label is built.
QLabel* publicationPetit(const QString& text, const QString& name, QWidget* parent, const QColor& colour = {})
{
    QLabel* label = plainText(text, parent, name);
    label->setWordWrap(false);
    QFont f = label->font();
    f.setPixelSize(theme::text::hint);
    label->setFont(f);
    if (colour.isValid()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, colour);
        label->setPalette(pal);
    } else {
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    }
    return label;
}

// The middle dot between the small items under a bubble.
QLabel* publicationPoint(QWidget* parent)
{
    // The gap around the dot comes from these margins, because the row that holds it has a spacing
    // of 0.
    QLabel* dot = publicationPetit(QStringLiteral("·"), QStringLiteral("lignePoint"), parent);
    dot->setContentsMargins(theme::space::xs, 0, theme::space::xs, 0);
    return dot;
}

// Declared here because ouvrirReponse uses it before its definition at the end. Both parameters
// are taken by value, so the write keeps its own store pointer and comment even if the sheet
// closes meanwhile.
QCoro::Task<void> publicationMarquerLu(std::shared_ptr<const data::SocialCommentsRepository> store,
                                 CommentaireSocial commentaire);

} // namespace

// The French plural starts at two: 0 gives "0 réponse", 1 gives "1 réponse", 2 gives "2 réponses".
// The second arg() fills %2, the lowest marker left after the first.
QString nombreDeReponses(int reponses)
{
    return QStringLiteral("%1 réponse%2").arg(reponses).arg(reponses >= 2 ? QStringLiteral("s") : QString());
}

FeuillePublication::FeuillePublication(std::shared_ptr<const data::SocialCommentsRepository> store, QString cle,
                                       std::optional<models::PublicationSociale> publication, QWidget* parent)
    : QWidget(parent), m_store(std::move(store)), m_cle(std::move(cle)), m_publication(std::move(publication))
{
    setObjectName(QStringLiteral("feuillePublication"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, theme::space::l);
    v->setSpacing(0);

    auto* entete = new QWidget(this);
    auto* eh = new QHBoxLayout(entete);
    eh->setContentsMargins(theme::space::l, theme::space::s, theme::space::xl, theme::space::m);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    auto* titre = new TexteBorne(m_publication ? m_publication->titre() : QStringLiteral("Publication"), 2, entete);
    titre->setObjectName(QStringLiteral("publicationTitre"));
    QFont tf = titre->font();
    tf.setBold(true);
    tf.setPixelSize(theme::text::subtitle);
    titre->setFont(tf);
    textes->addWidget(titre);
    if (m_publication && !m_publication->mediaType.isEmpty())
        textes->addWidget(publicationPetit(m_publication->mediaType, QStringLiteral("publicationMedia"), entete));
    eh->addLayout(textes, 1);
    // A link from outside opens only when it is a web address.
    const QUrl lien = m_publication ? services::adresseSure(m_publication->permalink) : QUrl();
    // An empty link stands for two cases, no publication at all and an address that was refused;
    // both leave the header without the button.
    if (!lien.isEmpty()) {
        auto* facebook = new QPushButton(QStringLiteral("Facebook"), entete);
        facebook->setObjectName(QStringLiteral("publicationFacebook"));
        theme::ZeryaTheme::makeTextButton(facebook);
        facebook->setIcon(icons::icon(u"facebook", theme::facebookBlue(), 18));
        connect(facebook, &QPushButton::clicked, this, [lien] { InAppBrowser::openExternally(lien); });
        eh->addWidget(facebook, 0, Qt::AlignTop);
    }
    v->addWidget(entete);
    v->addWidget(theme::ZeryaTheme::divider(this));

    auto* corps = new QWidget(this);
    corps->setObjectName(QStringLiteral("publicationFils"));
    // Kept as a member because rebuild() empties this layout alone; the header and the divider
    // stay outside it and survive each redraw.
    m_corps = new QVBoxLayout(corps);
    m_corps->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, 0);
    m_corps->setSpacing(theme::space::l);
    v->addWidget(corps);
    v->addStretch(1);

    // The callbacks hold a weak pointer, so a delivery that comes after this widget is gone does
    // nothing.
    QPointer<FeuillePublication> self(this);
    const QString cleFiltre = m_cle;
    // m_corps must exist before this call, since a delivery runs rebuild(), which writes into that
    // layout. The returned subscription is held in m_flux for as long as the widget lives.
    m_flux = m_store->watch().listen(
        [self, cleFiltre](const QList<CommentaireSocial>& commentaires) {
            if (!self)
                return;
            // The stream carries comments of other publications and deleted ones too. They are
            // dropped before the grouping, so no thread is built from them.
            QList<CommentaireSocial> gardes;
            for (const CommentaireSocial& c : commentaires)
                if (!c.supprime && c.postCle == cleFiltre)
                    gardes << c;
            self->m_fils = models::filDesCommentaires(gardes);
            self->rebuild();
        },
        [self](std::exception_ptr) {
            if (!self)
                return;
            // An error discards the threads already shown and returns to the waiting state, the
            // same as before the first delivery.
            self->m_fils.reset();
            self->rebuild();
        });
    // Draws the waiting state when nothing has come yet; if listen() has already delivered, this
    // draws the same threads once more.
    rebuild();
}

FeuillePublication::~FeuillePublication() = default;

QCoro::Task<void> FeuillePublication::ouvrir(QWidget* from,
                                             std::shared_ptr<const data::SocialCommentsRepository> store, QString cle,
                                             std::optional<models::PublicationSociale> publication)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.showDragHandle = true;
    options.heightRange = std::make_pair(0.4, 0.95);
    QPointer<QWidget> over(from);
    SheetBuilder builder = [store, cle, publication, over](ZeryaSheet& sheet) -> QWidget* {
        sheet.setObjectName(QStringLiteral("feuillePublicationSheet"));
        // The opening height is taken from the window of the calling widget: a window 800 high
        // gives 680. If that widget is gone, the height is left to the sheet.
        if (QWidget* window = over ? over->window() : nullptr)
            sheet.setInitialHeight(int(window->height() * 0.85));
        return new FeuillePublication(store, cle, publication);
    };
    co_await showZeryaSheet(from, builder, options);
}

// Walks the replies backwards and picks the last one that is not ours: with visitor A, us, visitor
// B, us, it returns B. Without any such reply it returns the root, which may itself be ours. The
// reference points into fil, so a caller that outlives the thread must copy it.
const CommentaireSocial& FeuillePublication::cible(const FilCommentaire& fil)
{
    for (auto it = fil.reponses.crbegin(); it != fil.reponses.crend(); ++it)
        if (!it->deNous)
            return *it;
    return fil.racine;
}

void FeuillePublication::basculer(const QString& racineId)
{
    // remove() tells whether the id was in the set, so one call both tests and clears it; the id
    // is inserted only when it was absent. The set is keyed by the root's id, not by position, so
    // the choice holds across new deliveries.
    if (!m_replies.remove(racineId))
        m_replies.insert(racineId);
    rebuild();
}

void FeuillePublication::ouvrirReponse(const CommentaireSocial& commentaire)
{
    // An already read comment causes no write. The write is started but not waited for, so the
    // reply sheet opens at once even if the store is slow or fails.
    if (!commentaire.lu)
        QCoro::connect(publicationMarquerLu(m_store, commentaire), this, [] {});
    QCoro::connect(FeuilleReponse::ouvrir(this, m_store, commentaire, m_publication), this, [] {});
}

// m_fils has three states: unset while waiting or after an error, empty when the publication has
// no comment, filled otherwise. The unset case must be tested first, as the others look inside it.
void FeuillePublication::rebuild()
{
    clearLayout(m_corps);
    QWidget* corps = m_corps->parentWidget();
    if (!m_fils) {
        m_corps->addWidget(loadingPage(corps, QStringLiteral("publicationAttente")));
    } else if (m_fils->isEmpty()) {
        QLabel* vide = plainText(QStringLiteral("Aucun commentaire sur cette publication."), corps,
                                 QStringLiteral("publicationVide"));
        vide->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(vide, theme::TextRole::muted);
        vide->setContentsMargins(0, theme::space::xl, 0, theme::space::xl);
        m_corps->addWidget(vide);
    } else {
        for (const FilCommentaire& f : *m_fils)
            m_corps->addWidget(fil(f, corps));
    }
    // Sent after each redraw, whatever the state, so a listener must not take it as a sign that
    // comments have arrived. The one sent from the constructor comes before anyone can connect.
    emit changed();
}

// Stacks the root, the folding button, the replies and the composer. The composer is added in each
// case, even when the thread is folded or has no reply; the button needs at least one reply.
QWidget* FeuillePublication::fil(const FilCommentaire& f, QWidget* parent)
{
    auto* bloc = new QWidget(parent);
    bloc->setObjectName(QStringLiteral("publicationFil"));
    bloc->setProperty("racineId", f.racine.commentId);
    auto* v = new QVBoxLayout(bloc);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::s);
    v->addWidget(ligne(f.racine, bloc));

    const bool ouvert = deplie(f.racine.commentId);
    if (!f.reponses.isEmpty()) {
        // The label names what a click will do or reveal: an open thread offers to hide, a closed
        // one shows its count, such as "3 réponses".
        auto* bascule = new QPushButton(ouvert ? QStringLiteral("Masquer les réponses")
                                               : nombreDeReponses(int(f.reponses.size())),
                                        bloc);
        bascule->setObjectName(QStringLiteral("filBascule"));
        theme::ZeryaTheme::makeTextButton(bascule);
        bascule->setIcon(icons::icon(ouvert ? u"expand_less" : u"subdirectory_arrow_right",
                                     theme::ZeryaTheme::current().hint, 18));
        // The id is copied for the click handler, because f belongs to m_fils, which the next
        // delivery replaces.
        const QString racine = f.racine.commentId;
        connect(bascule, &QPushButton::clicked, this, [this, racine] { basculer(racine); });
        auto* rang = new QHBoxLayout;
        rang->setContentsMargins(kPublicationRetrait, 0, 0, 0);
        rang->addWidget(bascule);
        rang->addStretch(1);
        v->addLayout(rang);
    }
    // The replies of a folded thread are not created at all, rather than hidden; unfolding goes
    // through a full rebuild.
    if (ouvert && !f.reponses.isEmpty()) {
        auto* reponses = new QWidget(bloc);
        reponses->setObjectName(QStringLiteral("filReponses"));
        auto* rh = new QHBoxLayout(reponses);
        rh->setContentsMargins(kPublicationRetrait, 0, 0, 0);
        rh->setSpacing(theme::space::s);
        auto* regle = new QFrame(reponses);
        regle->setObjectName(QStringLiteral("filRegle"));
        regle->setFixedWidth(2);
        theme::ZeryaTheme::styleWith(regle, [](const theme::ThemeData& t) {
            return QStringLiteral("#filRegle{background:%1;}").arg(theme::css(t.divider));
        });
        rh->addWidget(regle);
        auto* colonne = new QVBoxLayout;
        colonne->setSpacing(theme::space::s);
        for (const CommentaireSocial& r : f.reponses)
            colonne->addWidget(ligne(r, reponses));
        rh->addLayout(colonne, 1);
        v->addWidget(reponses);
    }
    v->addWidget(composeur(f, bloc));
    return bloc;
}

QWidget* FeuillePublication::ligne(const CommentaireSocial& c, QWidget* parent)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    QFrame* rang = nullptr;
    // Only other people's comments react to a tap. Ours get a plain frame, so there is no way to
    // open a reply to one from its line.
    if (c.deNous) {
        rang = new QFrame(parent);
    } else {
        auto* tap = new TapFrame(parent);
        tap->setCursor(Qt::PointingHandCursor);
        // c is captured by value: the tap may come long after the list that c refers to has been
        // replaced.
        tap->onTap = [this, c] { ouvrirReponse(c); };
        rang = tap;
    }
    rang->setObjectName(QStringLiteral("commentaireLigne"));
    rang->setProperty("commentId", c.commentId);
    auto* h = new QHBoxLayout(rang);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(theme::space::s);

    const QString auteur = c.deNous ? QStringLiteral("Vous") : c.auteurAffiche();
    const QString nom = auteur.trimmed();
    // Only the initial uses the trimmed name: " atelier" gives "A", and a blank name gives "?".
    h->addWidget(new PublicationAvatar(nom.isEmpty() ? QStringLiteral("?") : nom.left(1).toUpper(), c.deNous, rang),
                 0, Qt::AlignTop);

    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(theme::space::xxs);

    // The bubble, with the reactions' badge over its lower right corner.
    auto* enveloppe = new QWidget(rang);
    // A grid can hold two widgets in one cell, which lets the badge lie over the bubble.
    auto* grille = new QGridLayout(enveloppe);
    grille->setContentsMargins(0, 0, 0, 0);
    auto* bulle = new QFrame(enveloppe);
    bulle->setObjectName(QStringLiteral("ligneBulle"));
    // A plain bool goes into the style function, so that it holds no reference to c if it runs
    // again later.
    const bool page = c.deNous;
    theme::ZeryaTheme::styleWith(bulle, [page](const theme::ThemeData& th) {
        return QStringLiteral("#ligneBulle{background:%1;border-radius:%2px;}")
            .arg(theme::css(page ? theme::brandRed(0.10) : th.pageBackground))
            .arg(theme::radius::xl);
    });
    auto* bv = new QVBoxLayout(bulle);
    bv->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    bv->setSpacing(theme::space::xxs);
    bv->addWidget(boldText(auteur, bulle, QStringLiteral("ligneAuteur"), theme::text::label));
    // With blank text the bubble still appears, carrying the author alone.
    if (!c.message.trimmed().isEmpty())
        bv->addWidget(plainText(c.message, bulle, QStringLiteral("ligneMessage")));
    if (c.reactions > 0) {
        // The badge hangs half outside the bubble's corner.
        auto* marge = new QWidget(enveloppe);
        auto* mv = new QVBoxLayout(marge);
        // The margins make the cell larger than the bubble by l on the right and m below. The
        // badge is aligned to the cell's corner, not the bubble's, and so it straddles the
        // bubble's edge.
        mv->setContentsMargins(0, 0, theme::space::l, theme::space::m);
        // Adding the bubble to this layout also makes marge its parent in place of enveloppe.
        mv->addWidget(bulle);
        grille->addWidget(marge, 0, 0);
    } else {
        grille->addWidget(bulle, 0, 0);
    }
    if (c.reactions > 0) {
        // Created after the bubble's wrapper, because among sibling widgets the later one is
        // painted on top; built earlier, the badge would be covered.
        auto* badge = new QFrame(enveloppe);
        badge->setObjectName(QStringLiteral("ligneReactions"));
        theme::ZeryaTheme::styleWith(badge, [](const theme::ThemeData& th) {
            return QStringLiteral("#ligneReactions{background:%1;border:1px solid %2;border-radius:%3px;}")
                .arg(theme::css(th.surface), theme::css(th.divider))
                .arg(theme::radius::s + 3);
        });
        auto* bh = new QHBoxLayout(badge);
        bh->setContentsMargins(theme::space::xxs, theme::space::xxs, theme::space::xs, theme::space::xxs);
        bh->setSpacing(theme::space::xxs);
        auto* pouce = new QLabel(badge);
        // A 16 px square with a radius of 8 px is drawn as a disc, with the 10 px thumb centred in
        // it.
        pouce->setFixedSize(16, 16);
        pouce->setAlignment(Qt::AlignCenter);
        pouce->setPixmap(icons::pixmap(u"thumb_up", theme::onBrandRed(), 10));
        pouce->setStyleSheet(
            QStringLiteral("background:%1;border-radius:8px;border:none;").arg(theme::css(theme::facebookBlue())));
        bh->addWidget(pouce);
        bh->addWidget(publicationPetit(QString::number(c.reactions), QStringLiteral("ligneReactionsNombre"), badge,
                                       t.onSurface));
        grille->addWidget(badge, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    }
    auto* rangBulle = new QHBoxLayout;
    rangBulle->addWidget(enveloppe);
    // The stretch takes the spare width, so a short comment keeps a short bubble instead of
    // filling the row.
    rangBulle->addStretch(1);
    colonne->addLayout(rangBulle);

    auto* petits = new QHBoxLayout;
    petits->setContentsMargins(theme::space::s, 0, 0, 0);
    petits->setSpacing(0);
    bool premier = true;
    // Puts a dot before each item but the first, so that no dot leads or trails whichever items
    // are present. An answered comment from a visitor reads "Répondre · age · répondu"; ours has
    // the age alone.
    auto ajouter = [&](QWidget* item) {
        if (!premier)
            petits->addWidget(publicationPoint(rang));
        premier = false;
        petits->addWidget(item);
    };
    if (!c.deNous) {
        // Only a label: the tap is handled by the frame around the whole line. Red calls for an
        // answer, and the hint colour shows that one was given.
        QLabel* repondre = publicationPetit(QStringLiteral("Répondre"), QStringLiteral("ligneRepondre"), rang,
                                            c.repondu ? t.hint : theme::brandRed());
        QFont f = repondre->font();
        f.setBold(true);
        repondre->setFont(f);
        ajouter(repondre);
    }
    // The age is worked out when the line is built and moves on at the next rebuild. An empty text
    // adds neither item nor dot.
    const QString age = models::ageDuCommentaire(c.recuA, zerya::now());
    if (!age.isEmpty())
        ajouter(publicationPetit(age, QStringLiteral("ligneAge"), rang));
    if (!c.deNous && c.repondu) {
        // Only the exact value "prive" gives the lock; any other channel, an empty one included,
        // reads "répondu".
        const bool prive = c.reponseCanal == u"prive";
        auto* etat = new QWidget(rang);
        etat->setObjectName(QStringLiteral("ligneEtat"));
        auto* eh = new QHBoxLayout(etat);
        eh->setContentsMargins(0, 0, 0, 0);
        eh->setSpacing(theme::space::xxs);
        eh->addWidget(icons::glyphLabel(prive ? u"lock" : u"check", theme::successGreen(), 12, etat));
        eh->addWidget(publicationPetit(prive ? QStringLiteral("en privé") : QStringLiteral("répondu"),
                                       QStringLiteral("ligneEtatTexte"), etat, theme::successGreen()));
        ajouter(etat);
    }
    // The unread mark bypasses ajouter, so a plain gap and not a middle dot separates it from the
    // text. It goes away when the stream delivers the comment as read.
    if (!c.deNous && !c.lu) {
        auto* point = new QLabel(rang);
        point->setObjectName(QStringLiteral("ligneNonLu"));
        point->setFixedSize(8, 8);
        point->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(theme::css(theme::brandRed())));
        if (!premier)
            petits->addSpacing(theme::space::s);
        petits->addWidget(point, 0, Qt::AlignVCenter);
    }
    petits->addStretch(1);
    colonne->addLayout(petits);

    // An answer recorded without its text shows only the state above, not an empty "Vous : " line.
    if (!c.deNous && c.repondu && !c.reponse.isEmpty()) {
        auto* vous = new TexteBorne(QStringLiteral("Vous : ") + c.reponse, 2, rang);
        vous->setObjectName(QStringLiteral("ligneReponse"));
        QFont f = vous->font();
        f.setItalic(true);
        f.setPixelSize(theme::text::hint);
        vous->setFont(f);
        vous->setContentsMargins(theme::space::s, 0, 0, 0);
        theme::ZeryaTheme::setTextRole(vous, theme::TextRole::hint);
        colonne->addWidget(vous);
    }
    h->addLayout(colonne, 1);
    return rang;
}

// Looks like an input field but takes no typing: the bar is one tap target that opens the reply
// sheet for the comment chosen by cible().
QWidget* FeuillePublication::composeur(const FilCommentaire& f, QWidget* parent)
{
    const CommentaireSocial& visee = cible(f);
    auto* enveloppe = new QWidget(parent);
    auto* eh = new QHBoxLayout(enveloppe);
    eh->setContentsMargins(kPublicationRetrait, 0, 0, 0);
    auto* barre = new TapFrame(enveloppe);
    barre->setObjectName(QStringLiteral("filComposeur"));
    barre->setProperty("commentId", visee.commentId);
    barre->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(barre, [](const theme::ThemeData& t) {
        return QStringLiteral("#filComposeur{background:%1;border:1px solid %2;border-radius:%3px;}")
            .arg(theme::css(t.pageBackground), theme::css(t.divider))
            .arg(theme::radius::pill + 4);
    });
    auto* bh = new QHBoxLayout(barre);
    bh->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    bh->setSpacing(theme::space::s);
    bh->addWidget(icons::glyphLabel(u"reply", QColor(), 18, barre));
    // The neutral wording appears only when the target is ours, which means that we wrote the root
    // and nobody else has replied; otherwise the bar names the person being answered.
    QLabel* texte = plainText(visee.deNous ? QStringLiteral("Écrire une réponse…")
                                           : QStringLiteral("Répondre à ") + visee.auteurAffiche() +
                                                 QStringLiteral("…"),
                              barre, QStringLiteral("filComposeurTexte"));
    texte->setWordWrap(false);
    theme::ZeryaTheme::setTextRole(texte, theme::TextRole::muted);
    bh->addWidget(texte, 1);
    bh->addWidget(icons::glyphLabel(u"send", theme::brandRed(), 18, barre));
    // visee is a reference into the thread, so the handler needs a copy that outlasts the next
    // delivery.
    const CommentaireSocial copie = visee;
    barre->onTap = [this, copie] { ouvrirReponse(copie); };
    eh->addWidget(barre, 1);
    return enveloppe;
}

namespace {

// Not awaited: a failure leaves the comment unseen until the cloud says otherwise.
QCoro::Task<void> publicationMarquerLu(std::shared_ptr<const data::SocialCommentsRepository> store,
                                 CommentaireSocial commentaire)
{
    // The await must stay inside the try: a failure of the write surfaces there, and the caller's
    // empty callback has no means to handle it.
    try {
        co_await store->marquerLu(std::move(commentaire));
    } catch (...) {
    }
}

} // namespace

} // namespace zerya::ui
