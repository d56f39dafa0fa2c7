/*
 * Shows a page's private message threads and its comments under two tabs, each tab with a count
 * pill. The constructor checks access first; without it, it builds a short notice and subscribes
 * to nothing. Otherwise two streams feed the screen: the threads land in m_fils, the comments are
 * reduced to one number. Every change of threads, filter or search text goes back through
 * rafraichirListe, which rebuilds the rows from m_fils, while rafraichirCompteurs rewrites the
 * pills and the filter chips. A tap on a row leads to ouvrir, and the menu entry runs a coroutine
 * that looks up missing names.
 */
#include "mail/ui/social/social_inbox_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "mail/data/social_comments_repository.h"
#include "mail/data/social_repository.h"
#include "mail/data/social_threads_repository.h"
#include "mail/models/bilan_import_social.h"
#include "mail/models/commentaire_social.h"
#include "mail/services/adresse_sure.h"
#include "session/auth_controller.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Side of the round picture. The divider between rows adds it to its left margin, so a new size
// moves the divider too.
constexpr int kSiAvatar = 46;
constexpr int kSiBadge = 18;
// Display times in milliseconds: this one for the note that a name lookup has begun, the next for
// a result that carries a reason and takes longer to read.
constexpr int kSiRecherchePatience = 2000;
constexpr int kSiAvecRaison = 10000;

// Page numbers of m_etat. They must follow the order in which the constructor adds the three
// pages, because the code switches by number.
enum SiEtat { siChargement = 0, siVide = 1, siListe = 2 };

// Height and least width of a count pill; half of it, 9, is the corner radius, which makes the
// ends round.
constexpr int kSiPastille = 18;

// A count in white bold on the brand red; hidden at 0. On the red bar the
// pill keeps a white outline so that it stays visible.
QLabel* siPastille(const QString& nom, QWidget* parent, bool surLaBarre = false)
{
    auto* pastille = new QLabel(parent);
    pastille->setObjectName(nom);
    pastille->setAlignment(Qt::AlignCenter);
    pastille->setFixedHeight(kSiPastille);
    pastille->setMinimumWidth(kSiPastille);
    // The first arg call takes both colours at once and fills %2 in its two places, text and
    // border. Each later call fills the lowest number still open, so the calls must stay in the
    // order %3 to %6.
    pastille->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;font-weight:700;font-size:%3px;"
                                           "border-radius:%4px;padding:0 %5px;border:%6px solid %2;}")
                                .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                                .arg(theme::text::caption)
                                .arg(kSiPastille / 2)
                                .arg(theme::space::xs + theme::space::xxs)
                                .arg(surLaBarre ? 1 : 0));
    // A pill starts hidden and without text; siCompter is what makes it appear.
    pastille->hide();
    return pastille;
}

// Sets the text even when the pill is about to be hidden, so no old number is left in it: 3 gives
// a visible "3", 0 a hidden "0".
void siCompter(QLabel* pastille, int nombre)
{
    pastille->setText(QString::number(nombre));
    pastille->setVisible(nombre > 0);
}

// The person's picture in a circle, else a person outline on a tint of the
// brand red; the network's mark at the lower right.
class SiAvatar : public QWidget {
public:
    SiAvatar(const models::FilSocial& fil, QWidget* parent) : QWidget(parent), m_instagram(fil.estInstagram())
    {
        setObjectName(QStringLiteral("socialFilAvatar"));
        setProperty("reseau", m_instagram ? QStringLiteral("instagram") : QStringLiteral("facebook"));
        setFixedSize(kSiAvatar, kSiAvatar);
        // A blank address skips adresseSure. If the result is empty in either case, no picture is
        // loaded and paintEvent keeps drawing the outline.
        const QUrl url = fil.photo.trimmed().isEmpty() ? QUrl() : services::adresseSure(fil.photo.trimmed());
        setProperty("photo", url.toString());
        if (!url.isEmpty()) {
            // Both calls ask for twice the side, 46 × 2 = 92, which gives one image pixel per
            // screen pixel at a display ratio of 2. A cached picture is there for the first paint;
            // a fetched one needs the update() below to replace the outline.
            if (const auto image = services::ImageCache::instance().cached(url, kSiAvatar * 2))
                m_photo = *image;
            else
                services::ImageCache::instance().fetch(url, kSiAvatar * 2, this, [this](const QImage& image) {
                    m_photo = image;
                    update();
                });
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF cercle(0, 0, kSiAvatar, kSiAvatar);
        if (!m_photo.isNull()) {
            QPainterPath chemin;
            chemin.addEllipse(cercle);
            p.setClipPath(chemin);
            p.drawImage(cercle, m_photo);
            // The clip must go before the badge is drawn. The badge reaches past the circle: its
            // centre lies about 19.8 from the centre of the picture and its radius is 9, so it
            // extends to 28.8 against a circle radius of 23.
            p.setClipping(false);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(theme::brandRed(0.14));
            p.drawEllipse(cercle);
            const int taille = kSiAvatar / 2;
            // 46 / 2 gives a glyph of 23, which leaves 11.5 on each side. Dividing by 2.0 keeps
            // that half; whole-number division would put the glyph off centre.
            p.drawPixmap(QPointF((kSiAvatar - taille) / 2.0, (kSiAvatar - taille) / 2.0),
                         icons::pixmap(u"person_outline", theme::brandRed(), taille, devicePixelRatioF()));
        }
        // The badge fills the lower right corner, from 28 to 46 on both axes. Its disc has the
        // page's background colour, which separates the mark from the picture.
        const QRectF badge(kSiAvatar - kSiBadge, kSiAvatar - kSiBadge, kSiBadge, kSiBadge);
        p.setPen(Qt::NoPen);
        p.setBrush(t.pageBackground);
        p.drawEllipse(badge);
        // 18 - 4 = 14 for the mark, drawn 2 in from the disc's edge on each side.
        const int marque = kSiBadge - 4;
        p.drawPixmap(badge.topLeft() + QPointF(2, 2),
                     m_instagram ? icons::pixmap(u"camera_alt", theme::instagramMagenta(), marque, devicePixelRatioF())
                                 : icons::pixmap(u"facebook", theme::facebookBlue(), marque, devicePixelRatioF()));
    }

private:
    bool m_instagram;
    QImage m_photo;
};

QLabel* siTexte(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMargin(theme::space::xl);
    return label;
}

// The switch has no default, so a compiler that warns about unhandled enumerators will point here
// when a filter is added. The empty string after it covers a value outside the enumeration.
QString siLibelleDuFiltre(models::FiltreFil filtre)
{
    switch (filtre) {
    case models::FiltreFil::tous:
        return QStringLiteral("Tous");
    case models::FiltreFil::nonLus:
        return QStringLiteral("Non lus");
    case models::FiltreFil::aRepondre:
        return QStringLiteral("À répondre");
    }
    return {};
}

// The chips are created in this order. A filter missing here has no chip, even if it has a label.
constexpr models::FiltreFil kSiFiltres[] = {models::FiltreFil::tous, models::FiltreFil::nonLus,
                                            models::FiltreFil::aRepondre};

} // namespace

SocialInboxScreen::SocialInboxScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("socialInboxScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    // With no user the tenant id stays empty, so the test on the next line stops before it reads
    // m_deps.user.
    const QString tenantId = m_deps.user ? m_deps.user->tenantId : QString();
    // Both are needed: a workspace to read from and the user's right to comments. The same right
    // opens the messages tab, since the check covers the whole screen.
    m_acces = !tenantId.isEmpty() && m_deps.user->mayComments();
    if (!m_acces) {
        auto* barre = new ZeryaAppBar(QStringLiteral("Réseaux sociaux"), {}, nullptr, m_deps.showBack, this);
        barre->setObjectName(QStringLiteral("socialInboxAppBar"));
        connect(barre, &ZeryaAppBar::backRequested, this, [this] {
            if (m_deps.onBack)
                m_deps.onBack();
        });
        racine->addWidget(barre);
        auto* corps = new QWidget(this);
        auto* colonne = new QVBoxLayout(corps);
        colonne->addStretch(1);
        auto* titre = new QLabel(QStringLiteral("Vous n'avez pas accès à cette boîte."), corps);
        titre->setObjectName(QStringLiteral("socialInboxSansAcces"));
        titre->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(titre, theme::TextRole::subtitle);
        auto* aide = new QLabel(QStringLiteral("Un administrateur peut vous l'accorder dans les utilisateurs."), corps);
        aide->setObjectName(QStringLiteral("socialInboxSansAccesAide"));
        aide->setAlignment(Qt::AlignCenter);
        aide->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(aide, theme::TextRole::muted);
        colonne->addWidget(titre);
        colonne->addWidget(aide);
        colonne->addStretch(1);
        racine->addWidget(corps, 1);
        // Leaves before the tabs, pills, chips and list exist and before any subscription. Methods
        // that touch those widgets therefore test m_acces or the widget first.
        return;
    }

    // The two tabs, each with its count pill.
    m_onglets = new QTabBar(this);
    m_onglets->setObjectName(QStringLiteral("socialInboxOnglets"));
    m_onglets->setExpanding(false);
    m_onglets->setDrawBase(false);
    m_onglets->addTab(QStringLiteral("Messages"));
    m_onglets->addTab(QStringLiteral("Commentaires"));
    m_pastilleMessages = siPastille(QStringLiteral("socialOngletMessagesCompte"), m_onglets, true);
    m_pastilleCommentaires = siPastille(QStringLiteral("socialOngletCommentairesCompte"), m_onglets, true);
    // The pill numbers follow the order of the addTab calls: 0 is messages, 1 is comments.
    m_onglets->setTabButton(0, QTabBar::RightSide, m_pastilleMessages);
    m_onglets->setTabButton(1, QTabBar::RightSide, m_pastilleCommentaires);
    // An icon gets its colour when it is made, so the making sits in a callback handed to follow
    // and reads the current theme there.
    theme::ZeryaTheme::follow(m_onglets, [o = m_onglets] {
        const QColor couleur = theme::ZeryaTheme::current().appBarForeground;
        o->setTabIcon(0, icons::icon(u"chat_bubble_outline", couleur, 18));
        o->setTabIcon(1, icons::icon(u"comment", couleur, 18));
    });

    auto* actions = new QToolButton(this);
    actions->setObjectName(QStringLiteral("socialInboxActions"));
    actions->setAutoRaise(true);
    actions->setToolTip(QStringLiteral("Autres actions"));
    actions->setPopupMode(QToolButton::InstantPopup);
    actions->setIconSize(QSize(22, 22));
    theme::ZeryaTheme::follow(actions, [actions] {
        actions->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    auto* menu = new QMenu(actions);
    menu->setObjectName(QStringLiteral("socialInboxMenu"));
    QWidgetAction* retrouver =
        IconMenuItem::add(menu, QStringLiteral("socialRetrouverLesNoms"), u"badge",
                          QStringLiteral("Retrouver les noms"),
                          QStringLiteral("Pour les conversations affichant « Contact Messenger »"))
            ->action();
    // The coroutine shows its own outcome in the snack bar, so the continuation has nothing to do.
    connect(retrouver, &QAction::triggered, this, [this] { QCoro::connect(retrouverLesNoms(), this, [] {}); });
    actions->setMenu(menu);

    auto* barre = new ZeryaAppBar(QStringLiteral("Boîte sociale"), {actions}, m_onglets, m_deps.showBack, this);
    barre->setObjectName(QStringLiteral("socialInboxAppBar"));
    if (m_deps.args.context.tenant)
        barre->followWorkspace(m_deps.args.context.tenant);
    connect(barre, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    racine->addWidget(barre);

    auto* vues = new QStackedWidget(this);
    vues->setObjectName(QStringLiteral("socialInboxVues"));
    racine->addWidget(vues, 1);

    // The threads tab: progress, empty inbox, or the filtered list.
    m_etat = new QStackedWidget(vues);
    m_etat->setObjectName(QStringLiteral("socialFilsEtat"));
    auto* chargement = new QWidget(m_etat);
    auto* chargementColonne = new QVBoxLayout(chargement);
    auto* anneau = new ProgressRing(32, 3, chargement);
    anneau->setObjectName(QStringLiteral("socialFilsChargement"));
    chargementColonne->addStretch(1);
    chargementColonne->addWidget(anneau, 0, Qt::AlignCenter);
    chargementColonne->addStretch(1);
    m_etat->addWidget(chargement);

    auto* vide = new QWidget(m_etat);
    vide->setObjectName(QStringLiteral("socialFilsVide"));
    auto* videColonne = new QVBoxLayout(vide);
    videColonne->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    videColonne->addStretch(1);
    videColonne->addWidget(icons::glyphLabel(u"chat_bubble_outline", QColor(), 56, vide), 0, Qt::AlignCenter);
    auto* videTitre = new QLabel(QStringLiteral("Aucun message privé"), vide);
    videTitre->setObjectName(QStringLiteral("socialFilsVideTitre"));
    videTitre->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(videTitre, theme::TextRole::subtitle);
    auto* videTexte = new QLabel(QStringLiteral("Les messages envoyés à votre page arrivent ici. C'est aussi là "
                                                "qu'atterrit la réponse d'un client à qui vous avez écrit en privé "
                                                "sous un commentaire."),
                                 vide);
    videTexte->setObjectName(QStringLiteral("socialFilsVideTexte"));
    videTexte->setAlignment(Qt::AlignCenter);
    videTexte->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(videTexte, theme::TextRole::hint);
    videColonne->addWidget(videTitre);
    videColonne->addWidget(videTexte);
    videColonne->addStretch(1);
    m_etat->addWidget(vide);

    auto* liste = new QWidget(m_etat);
    auto* listeColonne = new QVBoxLayout(liste);
    listeColonne->setContentsMargins(0, 0, 0, 0);
    listeColonne->setSpacing(0);
    // The field reports its text to chercher, which stores it in m_recherche. The later filtering
    // reads that copy and not the field.
    m_champ = new ZeryaSearchField([this](const QString& texte) { chercher(texte); },
                                   QStringLiteral("Un nom, ou ce qui a été dit…"), ZeryaSearchField::standardInsets(),
                                   {}, liste);
    listeColonne->addWidget(m_champ);
    auto* puces = new QWidget(liste);
    auto* pucesLigne = new QHBoxLayout(puces);
    pucesLigne->setContentsMargins(theme::space::m, 0, theme::space::m, theme::space::s);
    pucesLigne->setSpacing(theme::space::s);
    for (const models::FiltreFil filtre : kSiFiltres) {
        auto* puce = new QPushButton(siLibelleDuFiltre(filtre), puces);
        puce->setObjectName(QStringLiteral("socialFiltre"));
        // The chip carries its filter as a number; rafraichirCompteurs reads it back to choose the
        // label, the count and the checked state.
        puce->setProperty("filtre", static_cast<int>(filtre));
        puce->setCheckable(true);
        puce->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(puce, &choiceChipStyle);
        connect(puce, &QPushButton::clicked, this, [this, filtre] { choisirFiltre(filtre); });
        pucesLigne->addWidget(puce);
        m_puces << puce;
    }
    pucesLigne->addStretch(1);
    auto* defilePuces = new QScrollArea(liste);
    defilePuces->setObjectName(QStringLiteral("socialFiltres"));
    defilePuces->setWidget(puces);
    defilePuces->setWidgetResizable(true);
    defilePuces->setFrameShape(QFrame::NoFrame);
    defilePuces->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilePuces->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    defilePuces->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Measured after the chips are in the row, since an empty row would give too small a height.
    // The fixed height keeps the strip to one line, which scrolls sideways when the window is
    // narrow.
    defilePuces->setFixedHeight(puces->sizeHint().height());
    listeColonne->addWidget(defilePuces);
    listeColonne->addWidget(theme::ZeryaTheme::divider(liste));

    m_resultat = new QStackedWidget(liste);
    auto* defile = new QScrollArea(m_resultat);
    defile->setObjectName(QStringLiteral("socialFilsDefile"));
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lignes = new QWidget(defile);
    m_lignes->setObjectName(QStringLiteral("socialFils"));
    m_colonne = new QVBoxLayout(m_lignes);
    m_colonne->setContentsMargins(0, 0, 0, 0);
    m_colonne->setSpacing(0);
    // This stretch must remain the last item of the column. It pushes the rows to the top, and
    // rafraichirListe counts on it both when clearing and when inserting.
    m_colonne->addStretch(1);
    defile->setWidget(m_lignes);
    m_resultat->addWidget(defile);
    // Created without text; rafraichirListe words it according to the search or the filter that
    // left nothing to show.
    m_aucun = siTexte({}, QStringLiteral("socialFilsAucun"), m_resultat);
    theme::ZeryaTheme::setTextRole(m_aucun, theme::TextRole::muted);
    m_resultat->addWidget(m_aucun);
    listeColonne->addWidget(m_resultat, 1);
    m_etat->addWidget(liste);
    m_etat->setCurrentIndex(siChargement);
    vues->addWidget(m_etat);

    // The comments tab, a screen of its own.
    ScreenArgs commentaires = m_deps.args;
    // The comments screen sits inside this one, whose bar already handles going back, so its copy
    // of the arguments loses the back button and its callback.
    commentaires.showBack = false;
    commentaires.onBack = {};
    vues->addWidget(createScreen(QStringLiteral("SocialCommentsScreen"), commentaires, vues));
    // The tab number is used directly as the page number, so the pages of vues must be added in
    // the order of the tabs: threads first, comments second.
    connect(m_onglets, &QTabBar::currentChanged, vues, &QStackedWidget::setCurrentIndex);
    m_onglets->setCurrentIndex(0);
    // Gives the chips their checked state and bold font before any data has arrived.
    rafraichirCompteurs();

    // Both streams once, for the life of the screen.
    const data::SocialThreadsRepository fils(tenantId, m_deps.documents, m_deps.client);
    m_abonnementFils = fils.watch().listen([this](const QList<models::FilSocial>& liste) { recevoirFils(liste); },
                                           [this](std::exception_ptr) { montrerChargement(); });
    const data::SocialCommentsRepository commentairesRepository(tenantId, m_deps.documents, m_deps.client);
    // An error on this stream changes nothing on screen: the pill keeps the last count. An error
    // on the threads stream, by contrast, clears the list.
    m_abonnementCommentaires = commentairesRepository.watch().listen(
        [this](const QList<models::CommentaireSocial>& liste) {
            // Counted afresh from each list received. A comment waits if it is not deleted, not
            // read and not written by us: of five comments, one deleted, one read and one ours, 2
            // remain.
            int attente = 0;
            for (const models::CommentaireSocial& c : liste)
                if (!c.supprime && !c.lu && !c.deNous)
                    ++attente;
            m_commentairesEnAttente = attente;
            rafraichirCompteurs();
        },
        [](std::exception_ptr) {});
}

SocialInboxScreen::~SocialInboxScreen() = default;

// Adds up unread messages, not threads. Gives 0 while no list is held.
int SocialInboxScreen::nonLusMessages() const
{
    int somme = 0;
    if (m_fils)
        for (const models::FilSocial& fil : *m_fils)
            somme += fil.nonLus;
    return somme;
}

// The list is stored before the two refreshes because both read m_fils, not the argument.
void SocialInboxScreen::recevoirFils(const QList<models::FilSocial>& fils)
{
    m_fils = fils;
    rafraichirCompteurs();
    rafraichirListe();
}

// Runs when the threads stream fails. Dropping the list, not just hiding it, brings the message
// count to 0 and makes rafraichirListe return early, so a click on a filter or a new search cannot
// show the old rows again.
void SocialInboxScreen::montrerChargement()
{
    // The stream tries again by itself; the next list brings the rows back.
    m_fils.reset();
    rafraichirCompteurs();
    if (m_etat)
        m_etat->setCurrentIndex(siChargement);
}

// The pill and the chips count different things. With two threads holding 3 and 0 unread messages,
// the tab shows 3 while the chips read "Tous · 2" and "Non lus · 1". The search text plays no part
// in these numbers.
void SocialInboxScreen::rafraichirCompteurs()
{
    if (!m_acces)
        return;
    siCompter(m_pastilleMessages, nonLusMessages());
    siCompter(m_pastilleCommentaires, m_commentairesEnAttente);
    int tous = 0;
    int nonLus = 0;
    int aRepondre = 0;
    if (m_fils)
        for (const models::FilSocial& fil : *m_fils) {
            ++tous;
            if (fil.nonLus > 0)
                ++nonLus;
            // A thread waits for an answer when its last message came in and it is not marked as
            // answered. It can be read and still wait, so one thread may count under both chips.
            if (fil.dernierEntrant && !fil.repondu)
                ++aRepondre;
        }
    for (QPushButton* puce : m_puces) {
        const auto filtre = static_cast<models::FiltreFil>(puce->property("filtre").toInt());
        const int nombre = filtre == models::FiltreFil::tous ? tous
                           : filtre == models::FiltreFil::nonLus ? nonLus
                                                                 : aRepondre;
        QString texte = siLibelleDuFiltre(filtre);
        // A count of 0 is left out: the chip then shows its bare label.
        if (nombre > 0)
            texte += QStringLiteral(" · ") + QString::number(nombre);
        puce->setText(texte);
        const bool choisie = filtre == m_filtre;
        // A click toggles a checkable button by itself, so clicking the chosen chip would uncheck
        // it. Setting the state from m_filtre restores it and unchecks the other chips.
        puce->setChecked(choisie);
        QFont police = puce->font();
        police.setBold(choisie);
        puce->setFont(police);
    }
}

void SocialInboxScreen::choisirFiltre(models::FiltreFil filtre)
{
    m_filtre = filtre;
    rafraichirCompteurs();
    rafraichirListe();
}

// The counts do not depend on the search, so only the rows are rebuilt.
void SocialInboxScreen::chercher(const QString& texte)
{
    m_recherche = texte;
    rafraichirListe();
}

void SocialInboxScreen::rafraichirListe()
{
    // Before the first list, or after a stream error, the filter and search are just remembered;
    // they apply when recevoirFils brings the next list.
    if (!m_acces || !m_fils)
        return;
    // This tests the whole inbox, before any filter. The empty page replaces the search field and
    // chips as well, whereas a filter without matches keeps them in reach.
    if (m_fils->isEmpty()) {
        m_etat->setCurrentIndex(siVide);
        return;
    }
    m_etat->setCurrentIndex(siListe);
    // Takes items from the front until the closing stretch is left. The layout item is freed at
    // once, but the widget goes through deleteLater, so a rebuild set off from a row's own tap
    // does not destroy that row while its handler runs.
    while (m_colonne->count() > 1) {
        QLayoutItem* item = m_colonne->takeAt(0);
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Always filters the full list, so clearing the search or going back to "Tous" brings threads
    // back without asking the stream again.
    const QList<models::FilSocial> gardes = models::filtrerLesFils(*m_fils, m_filtre, m_recherche);
    if (gardes.isEmpty()) {
        // The search is named first: with both a search and "Non lus" active, "Tout est lu." could
        // be untrue, since unread threads may exist that do not match the text.
        if (!m_recherche.isEmpty())
            m_aucun->setText(QStringLiteral("Aucune conversation ne correspond à « ") + m_recherche
                             + QStringLiteral(" »."));
        else if (m_filtre == models::FiltreFil::nonLus)
            m_aucun->setText(QStringLiteral("Tout est lu."));
        else
            m_aucun->setText(QStringLiteral("Rien n'attend de réponse."));
        m_resultat->setCurrentWidget(m_aucun);
        return;
    }
    // Position of the next insertion, counting rows and dividers alike. Three threads take
    // positions 0 to 4, with dividers at 1 and 3, and the stretch ends up at 5.
    int place = 0;
    for (const models::FilSocial& fil : gardes) {
        if (place > 0) {
            // The divider starts after the avatar.
            auto* trait = new QWidget(m_lignes);
            auto* traitLigne = new QHBoxLayout(trait);
            traitLigne->setContentsMargins(theme::space::l + kSiAvatar + theme::space::m, 0, 0, 0);
            traitLigne->addWidget(theme::ZeryaTheme::divider(trait));
            m_colonne->insertWidget(place++, trait);
        }
        m_colonne->insertWidget(place++, ligne(fil, m_lignes));
    }
    // Page 0 is the scroll area. The switch is needed when the previous pass ended on the "nothing
    // found" text.
    m_resultat->setCurrentIndex(0);
}

QWidget* SocialInboxScreen::ligne(const models::FilSocial& fil, QWidget* parent)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    // Read once, so the age and the state of the window are judged at the same moment. Both are
    // fixed until the row is built again.
    const QDateTime maintenant = zerya::now();
    auto* cadre = new TapFrame(parent);
    cadre->setObjectName(QStringLiteral("socialFilLigne"));
    cadre->setProperty("filId", fil.id);
    cadre->setCursor(Qt::PointingHandCursor);
    // The thread is captured by value, because m_fils may be replaced or dropped while the row is
    // still on screen.
    cadre->onTap = [this, fil] { ouvrir(fil); };
    auto* rangee = new QHBoxLayout(cadre);
    rangee->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    rangee->setSpacing(theme::space::m);
    rangee->addWidget(new SiAvatar(fil, cadre), 0, Qt::AlignTop);

    const bool nonLu = fil.nonLus > 0;
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    auto* haut = new QHBoxLayout;
    haut->setSpacing(theme::space::s);
    auto* titre = new ElidedLabel(fil.titre(), cadre);
    titre->setObjectName(QStringLiteral("socialFilTitre"));
    titre->setStyleSheet(QStringLiteral("font-size:%1px;font-weight:%2;").arg(theme::text::body).arg(nonLu ? 700 : 500));
    haut->addWidget(titre, 1);
    auto* age = new QLabel(models::ageDuCommentaire(fil.dernierA, maintenant), cadre);
    age->setObjectName(QStringLiteral("socialFilAge"));
    theme::ZeryaTheme::setTextRole(age, theme::TextRole::hint);
    haut->addWidget(age);
    textes->addLayout(haut);

    auto* apercu = new ElidedLabel(fil.apercu(), cadre);
    apercu->setObjectName(QStringLiteral("socialFilApercu"));
    apercu->setStyleSheet(nonLu ? QStringLiteral("color:%1;font-weight:500;").arg(theme::css(t.onSurface))
                                : QStringLiteral("color:%1;").arg(theme::css(t.hint)));
    textes->addWidget(apercu);

    // The third line exists only if one of its two notes applies, so other rows stay two lines
    // high. Both notes can appear together.
    const bool fermee = !fil.fenetreOuverte(maintenant);
    if (fermee || fil.reponduAilleurs) {
        auto* troisieme = new QHBoxLayout;
        troisieme->setSpacing(theme::space::xs);
        if (fermee) {
            troisieme->addWidget(icons::glyphLabel(u"lock_clock", theme::warningOrange(), 14, cadre));
            auto* texte = new QLabel(QStringLiteral("fenêtre fermée"), cadre);
            texte->setObjectName(QStringLiteral("socialFilFenetreFermee"));
            texte->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;")
                                     .arg(theme::css(theme::warningOrange()))
                                     .arg(theme::text::hint));
            troisieme->addWidget(texte);
            troisieme->addSpacing(theme::space::s);
        }
        if (fil.reponduAilleurs) {
            troisieme->addWidget(icons::glyphLabel(u"reply", QColor(), 14, cadre));
            auto* texte = new QLabel(QStringLiteral("répondu hors Zerya"), cadre);
            texte->setObjectName(QStringLiteral("socialFilReponduAilleurs"));
            theme::ZeryaTheme::setTextRole(texte, theme::TextRole::hint);
            troisieme->addWidget(texte);
        }
        troisieme->addStretch(1);
        textes->addLayout(troisieme);
    }
    rangee->addLayout(textes, 1);

    if (nonLu) {
        QLabel* pastille = siPastille(QStringLiteral("socialFilNonLus"), cadre);
        siCompter(pastille, fil.nonLus);
        rangee->addWidget(pastille, 0, Qt::AlignVCenter);
    }
    return cadre;
}

void SocialInboxScreen::ouvrir(const models::FilSocial& fil)
{
    // A callback given in the dependencies takes over completely; the page is opened only without
    // one.
    if (m_deps.ouvrirFil) {
        m_deps.ouvrirFil(fil);
        return;
    }
    ScreenArgs args = m_deps.args;
    args.showBack = true;
    args.onBack = {};
    // Replaces the whole parameter map, so parameters this screen was opened with do not reach the
    // thread page. The thread itself travels under the key "fil".
    args.params = {{QStringLiteral("fil"), QVariant::fromValue(fil)}};
    openPage(QStringLiteral("SocialThreadScreen"), args, this);
}

QCoro::Task<void> SocialInboxScreen::retrouverLesNoms()
{
    if (m_rechercheDeNoms)
        co_return;
    // Set before the first suspension. A second click during the wait finds it true and returns,
    // so one lookup runs at a time.
    m_rechercheDeNoms = true;
    SnackBar::showMessage(this, QStringLiteral("Recherche des noms chez Meta…"), SnackKind::Info,
                          kSiRecherchePatience);
    // A local of the coroutine, so it lives in the coroutine's frame and is still there while the
    // call is awaited.
    const data::SocialRepository repository(m_deps.client);
    const auto reponse = co_await attempt(this, repository.retrouverLesNoms());
    // Cleared before the result is examined, so the entry can be used again after a failure as
    // well as after a success.
    m_rechercheDeNoms = false;
    if (!reponse) {
        SnackBar::showMessage(this, models::sansCodeEntreCrochets(errorText(reponse.error())), SnackKind::Failure,
                              SnackBar::kDefaultDurationMs, true);
        co_return;
    }
    // A result with a reason stays for 10 seconds, one without for the default time.
    SnackBar::showMessage(this, reponse->message(QStringLiteral("\n\n")), SnackKind::Info,
                          reponse->raison.isEmpty() ? SnackBar::kDefaultDurationMs : kSiAvecRaison, true);
}

// Fills the dependencies from the page arguments. Without an auth controller no user is set.
// ouvrirFil is not assigned here, nor are documents and client, so they keep what Deps gives them.
QWidget* creerSocialInboxScreen(const ScreenArgs& args, QWidget* parent)
{
    SocialInboxScreen::Deps deps;
    if (args.context.auth)
        deps.user = args.context.auth->user();
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    deps.args = args;
    return new SocialInboxScreen(std::move(deps), parent);
}

} // namespace zerya::ui
