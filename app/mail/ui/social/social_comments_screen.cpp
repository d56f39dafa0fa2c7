/*
 * Shows the comments grouped by publication, one card per post, in two views: threads that wait
 * and threads already dealt with. Two streams, comments and publications, fill two optional
 * members, and each delivery calls rebuild(), which recreates the cards from what liste()
 * computes. Switching views goes through the same rebuild without asking for data again. A tap on
 * a card opens the publication's sheet with the shared store. Without the right to comments the
 * constructor builds an access notice instead, and without a usable store it shows the failure
 * text.
 */
#include "mail/ui/social/social_comments_screen.h"

#include "base/errors.h"
#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "mail/data/social_comments_repository.h"
#include "mail/services/adresse_sure.h"
#include "mail/ui/social/feuille_publication.h"
#include "widgets/basics/texte_borne.h"
#include "session/auth_controller.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zerya::ui {

using models::CommentaireSocial;
using models::FilCommentaire;
using models::PublicationSociale;

namespace {

// Side of the square in logical pixels.
constexpr int kCommentsVignette = 54;

// The post's picture, cropped to fill a rounded square; a tinted square
// with an icon when there is none or it cannot be had.
class CommentsVignette : public QWidget {
public:
    // Settles on one of four states: "article" without a picture, "brisee" when the address is
    // refused or the image is null, "attente" while it loads, "image" once it is there.
    CommentsVignette(const std::optional<PublicationSociale>& publication, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("carteVignette"));
        setFixedSize(kCommentsVignette, kCommentsVignette);
        m_video = publication && publication->estVideo();
        if (!publication || publication->vignette.isEmpty()) {
            setEtat(QStringLiteral("article"));
            return;
        }
        const QUrl url = services::adresseSure(publication->vignette);
        if (url.isEmpty()) {
            setEtat(QStringLiteral("brisee"));
            return;
        }
        // Twice the displayed side, 108 for 54, so the picture stays sharp on high-density
        // screens. The lookup and the fetch must use the same width to speak of the same image.
        const int largeur = kCommentsVignette * 2;
        // An image already in the cache is used at once. Since rebuild() recreates every
        // thumbnail, this spares known pictures a pass through the waiting state.
        if (const std::optional<QImage> deja = services::ImageCache::instance().cached(url, largeur)) {
            recevoir(*deja);
            return;
        }
        setEtat(QStringLiteral("attente"));
        // The reply may come after a rebuild has deleted this thumbnail; the QPointer is then null
        // and the image is dropped.
        QPointer<CommentsVignette> self(this);
        services::ImageCache::instance().fetch(url, largeur, this, [self](const QImage& image) {
            if (self)
                self->recevoir(image);
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath forme;
        forme.addRoundedRect(QRectF(rect()), theme::radius::m, theme::radius::m);
        // Everything drawn after this is cut to the rounded shape, the overflow of an enlarged
        // picture included.
        p.setClipPath(forme);
        if (m_image.isNull()) {
            QColor teinte = t.hint;
            teinte.setAlphaF(0.16);
            p.fillRect(rect(), teinte);
            const QString nom = m_etat == u"brisee" ? QStringLiteral("broken_image") : QStringLiteral("article");
            // While waiting, only the tinted square shows; an icon here would look like a final
            // answer.
            if (m_etat != u"attente")
                p.drawPixmap((width() - 26) / 2, (height() - 26) / 2, icons::pixmap(nom, t.hint, 26));
        } else {
            // Expanding makes the picture cover the square and the offsets centre it. A 200 by 100
            // image becomes 108 by 54 and is drawn from x = -27, so 27 pixels are clipped on each
            // side.
            const QSizeF taille = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRectF cible((width() - taille.width()) / 2, (height() - taille.height()) / 2, taille.width(),
                               taille.height());
            p.drawImage(cible, m_image);
        }
        // The play mark does not depend on the picture, so a video shows it over the tinted square
        // too. The disc is 24 wide and the inset of 3 leaves 18 for the icon.
        if (m_video) {
            const QRectF rond(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24);
            p.setPen(Qt::NoPen);
            p.setBrush(theme::black(140));
            p.drawEllipse(rond);
            p.drawPixmap(rond.toRect().adjusted(3, 3, -3, -3), icons::pixmap(u"play_arrow", theme::onMediaViewer(), 18));
        }
    }

private:
    // Also publishes the state as a dynamic property, which makes it readable from outside the
    // class, and asks for a repaint.
    void setEtat(const QString& etat)
    {
        m_etat = etat;
        setProperty("etat", etat);
        update();
    }
    // A null image stands for a failed load and gives the broken state, so both the cached and the
    // fetched path end here.
    void recevoir(const QImage& image)
    {
        m_image = image;
        setEtat(image.isNull() ? QStringLiteral("brisee") : QStringLiteral("image"));
    }

    QImage m_image;
    QString m_etat;
    bool m_video = false;
};

// A card drawn with its own rounded outline: a list holds dozens.
class CommentsCarte : public TapFrame {
public:
    using TapFrame::TapFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const qreal r = theme::radius::l;
        // The outline is made of two fills: the whole shape in the divider colour, then the
        // surface one pixel further in. The inner radius is one less so that both curves keep the
        // same centre and the line an even width.
        p.setBrush(t.divider);
        p.drawRoundedRect(QRectF(rect()), r, r);
        p.setBrush(t.surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r - 1, r - 1);
    }
};

// The plural starts at two, as in French: 1 gives "1 fil", 3 gives "3 fils". The replies part is
// left out when there are none.
QString commentsComptes(int fils, int reponses)
{
    QString texte = QStringLiteral("%1 fil%2").arg(fils).arg(fils >= 2 ? QStringLiteral("s") : QString());
    if (reponses > 0)
        texte += QStringLiteral(" · ") + nombreDeReponses(reponses);
    return texte;
}

QLabel* commentsCentre(const QString& text, const QString& name, QWidget* parent)
{
    QLabel* label = plainText(text, parent, name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Takes the user from the session and delegates. With no auth controller the user is empty, which
// leads to the access notice.
SocialCommentsScreen::SocialCommentsScreen(const ScreenArgs& args, QWidget* parent)
    : SocialCommentsScreen(args, args.context.auth ? args.context.auth->user() : std::optional<models::AppUser>(),
                           parent)
{
}

// Has three outcomes: the access notice, a page with the failure text, or the live list. m_store
// is non-null only in the last one, and the other methods use that as their test.
SocialCommentsScreen::SocialCommentsScreen(const ScreenArgs& args, const std::optional<models::AppUser>& user,
                                           QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("socialCommentsScreen"));
    QString panne;
    if (user && !user->tenantId.isEmpty() && user->mayComments()) {
        try {
            m_store = std::make_shared<const data::SocialCommentsRepository>(user->tenantId);
        } catch (...) {
            panne = failureText(std::current_exception()); // no cloud connection
        }
    }
    // An empty panne separates a user who may not see comments from one who may but whose store
    // could not be created; the latter goes on to the normal layout and reads the reason there.
    if (!m_store && panne.isEmpty()) {
        acces(args);
        return;
    }

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* haut = new QHBoxLayout;
    haut->setContentsMargins(theme::space::l, theme::space::xs, theme::space::s, 0);
    haut->addStretch(1);
    m_vue = new QPushButton(this);
    m_vue->setObjectName(QStringLiteral("commentairesVue"));
    theme::ZeryaTheme::makeTextButton(m_vue);
    haut->addWidget(m_vue);
    v->addLayout(haut);
    connect(m_vue, &QPushButton::clicked, this, [this] { setVueTraites(!m_traites); });

    // The order of the pages matters: 0 is loading, 1 the empty page, 2 the list. rebuild()
    // selects the first and the last by number.
    m_etats = new QStackedWidget(this);
    m_etats->addWidget(loadingPage(m_etats, QStringLiteral("commentairesAttente")));
    m_videHote = new QWidget(m_etats);
    m_videHote->setObjectName(QStringLiteral("commentairesVide"));
    new QVBoxLayout(m_videHote);
    m_etats->addWidget(m_videHote);
    auto* scroll = new QScrollArea(m_etats);
    scroll->setObjectName(QStringLiteral("commentairesListe"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::xl);
    colonne->setSpacing(theme::space::s);
    auto* cartes = new QWidget(page);
    m_cartes = new QVBoxLayout(cartes);
    m_cartes->setContentsMargins(0, 0, 0, 0);
    m_cartes->setSpacing(theme::space::s);
    colonne->addWidget(cartes);
    colonne->addStretch(1);
    scroll->setWidget(readableColumn(page, scroll));
    m_etats->addWidget(scroll);
    v->addWidget(m_etats, 1);

    // The empty page doubles as the failure page. The view button is hidden, as there is nothing
    // to switch between.
    if (!m_store) {
        m_vue->hide();
        auto* lay = static_cast<QVBoxLayout*>(m_videHote->layout());
        lay->addWidget(commentsCentre(panne, QStringLiteral("commentairesPanne"), m_videHote), 1);
        m_etats->setCurrentWidget(m_videHote);
        return;
    }

    // Both streams are made once: a rebuild never subscribes again.
    Stream<QList<CommentaireSocial>> commentaires;
    Stream<QList<PublicationSociale>> publications;
    try {
        commentaires = m_store->watch();
        publications = m_store->watchPublications();
    } catch (...) {
        // Dropping the store turns setVueTraites() and ouvrirLaPublication() into no-ops, so
        // nothing can rebuild over the failure text.
        m_store.reset();
        m_vue->hide();
        auto* lay = static_cast<QVBoxLayout*>(m_videHote->layout());
        lay->addWidget(commentsCentre(failureText(std::current_exception()), QStringLiteral("commentairesPanne"),
                                      m_videHote),
                       1);
        m_etats->setCurrentWidget(m_videHote);
        return;
    }
    // The stream callbacks hold a QPointer rather than this, so a delivery that comes after the
    // screen is gone does nothing.
    QPointer<SocialCommentsScreen> self(this);
    m_watch = commentaires.listen(
        [self](const QList<CommentaireSocial>& commentaires) {
            if (!self)
                return;
            self->m_commentaires = commentaires;
            self->rebuild();
        },
        [self](std::exception_ptr) {
            if (!self)
                return;
            self->m_commentaires.reset();
            self->rebuild();
        });
    // The publications only add titles and pictures. The two streams may deliver in either order;
    // comments without their post are shown as "Publication inconnue" until a later rebuild finds
    // it.
    m_watchPublications = publications.listen(
        [self](const QList<PublicationSociale>& publications) {
            if (!self)
                return;
            self->m_publications = publications;
            self->rebuild();
        },
        [self](std::exception_ptr) {
            if (!self)
                return;
            self->m_publications.reset();
            self->rebuild();
        });
    // Gives the view button its caption and shows the loading page if no comments have been
    // delivered yet.
    rebuild();
}

SocialCommentsScreen::~SocialCommentsScreen() = default;

void SocialCommentsScreen::acces(const ScreenArgs& args)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Commentaires"), {}, nullptr, args.showBack, this);
    if (args.context.tenant)
        bar->followWorkspace(args.context.tenant);
    // The function is copied because args is only a reference and the signal fires long after the
    // constructor has returned. It may be empty, and calling an empty std::function throws, hence
    // the test.
    const std::function<void()> onBack = args.onBack;
    connect(bar, &ZeryaAppBar::backRequested, this, [onBack] {
        if (onBack)
            onBack();
    });
    v->addWidget(bar);
    QLabel* texte = commentsCentre(QStringLiteral("Vous n'avez pas accès aux commentaires.\nUn administrateur peut "
                                                  "vous l'accorder dans les utilisateurs."),
                                   QStringLiteral("commentairesAcces"), this);
    texte->setMargin(theme::space::xl);
    theme::ZeryaTheme::setTextRole(texte, theme::TextRole::muted);
    v->addWidget(texte, 1);
}

// Asking for the view already shown changes nothing, which avoids recreating all the cards.
void SocialCommentsScreen::setVueTraites(bool traites)
{
    if (!m_store || traites == m_traites)
        return;
    m_traites = traites;
    rebuild();
}

// The publication may be absent; the key alone then tells the sheet which post is meant.
void SocialCommentsScreen::ouvrirLaPublication(const QString& cle,
                                               const std::optional<PublicationSociale>& publication)
{
    if (!m_store)
        return;
    QCoro::connect(FeuillePublication::ouvrir(this, m_store, cle, publication), this, [] {});
}

// Computes the cards of the current view without touching any widget. Replies and unread counts
// cover only the threads kept for this view, so a post with two waiting threads and one handled
// gives "2 fils" here and "1 fil" there.
QList<SocialCommentsScreen::Carte> SocialCommentsScreen::liste() const
{
    QList<Carte> cartes;
    if (!m_commentaires)
        return cartes;
    // Groups in the order of their newest comment: the list comes newest first.
    QStringList ordre;
    // QHash keeps no order, so the list of keys beside it remembers which post came first.
    // Comments on posts B, A, B give the order B, A, with two comments under B.
    QHash<QString, QList<CommentaireSocial>> groupes;
    for (const CommentaireSocial& c : *m_commentaires) {
        // Deleted comments are skipped before the key is recorded, so they neither create a card
        // nor decide its place.
        if (c.supprime)
            continue;
        // The iterator is looked up again for each comment, since an insertion may rehash the
        // table and invalidate older ones.
        auto it = groupes.find(c.postCle);
        if (it == groupes.end()) {
            ordre << c.postCle;
            it = groupes.insert(c.postCle, {});
        }
        it->append(c);
    }
    for (const QString& cle : ordre) {
        Carte carte;
        carte.cle = cle;
        for (const FilCommentaire& f : models::filDesCommentaires(groupes.value(cle))) {
            // Equal values mean the wrong view: with m_traites false the threads that do not wait
            // are skipped, with m_traites true those that do.
            if (f.enAttente() == m_traites)
                continue;
            carte.fils << f;
            carte.reponses += int(f.reponses.size());
            carte.nonLus += f.nonLus();
        }
        // A post whose threads all belong to the other view gets no card.
        if (carte.fils.isEmpty())
            continue;
        // Comments without a post key share one group, and no publication is looked up for it.
        if (m_publications && !cle.isEmpty())
            for (const PublicationSociale& p : *m_publications)
                if (p.id == cle) {
                    carte.publication = p;
                    break;
                }
        cartes << carte;
    }
    return cartes;
}

// Recreates the content from the current state. Each of its three ways out emits changed(), so a
// listener hears of every rebuild, whichever page it ends on.
void SocialCommentsScreen::rebuild()
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    m_vue->setText(m_traites ? QStringLiteral("Ce qui attend") : QStringLiteral("Traités"));
    m_vue->setIcon(icons::icon(m_traites ? u"inbox" : u"history", t.onSurface, 18));
    clearLayout(m_cartes);
    // Holds the keys of the displayed cards in their order; it is emptied with the layout so that
    // the two stay in step.
    m_cles.clear();
    // No value is not the same as an empty list: the first shows the loading page, the second the
    // empty page.
    if (!m_commentaires) {
        m_etats->setCurrentIndex(0);
        emit changed();
        return;
    }
    const QList<Carte> cartes = liste();
    if (cartes.isEmpty()) {
        // The empty page is refilled each time because its icon and texts depend on the view.
        QLayout* lay = m_videHote->layout();
        clearLayout(lay);
        lay->addWidget(vide(m_videHote));
        m_etats->setCurrentWidget(m_videHote);
        emit changed();
        return;
    }
    QWidget* hote = m_cartes->parentWidget();
    for (const Carte& c : cartes) {
        m_cartes->addWidget(carte(c, hote));
        m_cles << c.cle;
    }
    m_etats->setCurrentIndex(2);
    emit changed();
}

// Builds one card: thumbnail, title with counts, the unread badge if there is something unread,
// and a chevron.
QWidget* SocialCommentsScreen::carte(const Carte& c, QWidget* parent)
{
    auto* carte = new CommentsCarte(parent);
    carte->setObjectName(QStringLiteral("commentairesCarte"));
    carte->setProperty("cle", c.cle);
    carte->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(carte);
    h->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    h->setSpacing(theme::space::m);
    h->addWidget(new CommentsVignette(c.publication, carte), 0, Qt::AlignVCenter);

    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    // This stretch and the one after the counts keep the two lines centred vertically beside the
    // thumbnail.
    textes->addStretch(1);
    auto* titre = new TexteBorne(c.publication ? c.publication->titre() : QStringLiteral("Publication inconnue"), 2,
                                 carte);
    titre->setObjectName(QStringLiteral("carteTitre"));
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    textes->addWidget(titre);
    QLabel* comptes = plainText(commentsComptes(int(c.fils.size()), c.reponses), carte,
                                QStringLiteral("carteComptes"));
    theme::ZeryaTheme::setTextRole(comptes, theme::TextRole::hint);
    textes->addWidget(comptes);
    textes->addStretch(1);
    h->addLayout(textes, 1);

    if (c.nonLus > 0) {
        auto* pastille = new QLabel(QString::number(c.nonLus), carte);
        pastille->setObjectName(QStringLiteral("cartePastille"));
        pastille->setAlignment(Qt::AlignCenter);
        // Keeps a one-digit badge from becoming too narrow for its rounded corners.
        pastille->setMinimumWidth(22);
        pastille->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:%3px;padding:%4px %5px;"
                                               "font-weight:bold;font-size:%6px;")
                                    .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                                    .arg(theme::radius::m + 2)
                                    .arg(theme::space::xxs)
                                    .arg(theme::space::s)
                                    .arg(theme::text::hint));
        h->addWidget(pastille, 0, Qt::AlignVCenter);
    }
    h->addWidget(icons::glyphLabel(u"chevron_right", QColor(), 22, carte), 0, Qt::AlignVCenter);

    // The tap handler outlives c, which refers to an element of a list local to rebuild(), so it
    // captures copies of the key and the publication.
    const QString cle = c.cle;
    const std::optional<PublicationSociale> publication = c.publication;
    carte->onTap = [this, cle, publication] { ouvrirLaPublication(cle, publication); };
    return carte;
}

// Builds the message for a view without cards. The stretches at both ends centre it in the height.
QWidget* SocialCommentsScreen::vide(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    v->setSpacing(theme::space::s);
    v->addStretch(1);
    v->addWidget(icons::glyphLabel(m_traites ? u"history" : u"forum", QColor(), 48, box), 0, Qt::AlignHCenter);
    QLabel* titre = commentsCentre(m_traites ? QStringLiteral("Aucun commentaire traité pour le moment.")
                                             : QStringLiteral("Aucun commentaire en attente. 🎉"),
                                   QStringLiteral("commentairesVideTitre"), box);
    theme::ZeryaTheme::setTextRole(titre, theme::TextRole::subtitle);
    v->addWidget(titre);
    // The explanation of where comments come from only makes sense for the waiting view, so the
    // other one shows the title alone.
    if (!m_traites) {
        QLabel* texte = commentsCentre(QStringLiteral("Les commentaires de vos publications et de vos publicités "
                                                      "arrivent ici dès qu'ils sont écrits."),
                                       QStringLiteral("commentairesVideTexte"), box);
        theme::ZeryaTheme::setTextRole(texte, theme::TextRole::hint);
        v->addWidget(texte);
    }
    v->addStretch(1);
    return box;
}

QWidget* creerSocialCommentsScreen(const ScreenArgs& args, QWidget* parent)
{
    return new SocialCommentsScreen(args, parent);
}

} // namespace zerya::ui
