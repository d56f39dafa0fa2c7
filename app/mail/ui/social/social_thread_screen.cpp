/*
 * Ties a conversation's widgets to its repository through member flags that two methods paint.
 * composer() fills the message area from the older pages and the live list, while reconstruire()
 * refreshes the banner and the reply controls from the messaging window and the field. Paging,
 * proposing and sending share one shape: a plain method checks and raises a flag, then a coroutine
 * awaits the repository, lowers the flag and shows the result or the error. The widgets must exist
 * before the live stream is listened to, because its callbacks paint them at once.
 */
#include "mail/ui/social/social_thread_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/cloud/callable_client.h"
#include "common/theme/zerya_theme.h"
#include "mail/models/conversation_sociale.h"
#include "mail/services/adresse_sure.h"
#include "mail/ui/social/social_thread_rows.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "session/tenant_controller.h"
#include "widgets/basics/growing_edit.h"
#include "widgets/basics/icon_button.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/icone_ia.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <qcoro/qcorotask.h>

namespace zerya::ui {

namespace {

// The window banner's documented greens and oranges.
constexpr double kStsOuverteOpacite = 0.10;
constexpr double kStsFermeeOpacite = 0.12;
constexpr double kStsErreurOpacite = 0.10;
constexpr int kStsIcone = 18;
constexpr int kStsBouton = 40;
// At 30 degrees per tick, 40 ms makes a full turn of the paging ring in 12 ticks, or 480 ms.
constexpr int kStsAnneauMs = 40;

// The text is built at the first call and then returned by reference, since reconstruire() asks
// for it again at each refresh of a closed window.
const QString& stsFermee()
{
    static const QString texte = QStringLiteral(
        "La fenêtre de 24 h est fermée. Messenger refuse un message libre tant que cette personne n'a pas réécrit.");
    return texte;
}

// The repository stays alive as long as the call that uses it.
template<class T>
QCoro::Task<T> stsAvec(std::shared_ptr<const data::SocialThreadsRepository> garde, QCoro::Task<T> tache)
{
    // The parameter is never read: its copy in the coroutine frame is what holds the repository
    // until the awaited task ends, even if the screen has dropped its own reference by then.
    Q_UNUSED(garde);
    co_return co_await std::move(tache);
}

// Overload resolution prefers this non-template version for tasks without a value, so callers
// write the same call in both cases.
QCoro::Task<void> stsAvec(std::shared_ptr<const data::SocialThreadsRepository> garde, QCoro::Task<void> tache)
{
    Q_UNUSED(garde);
    co_await std::move(tache);
}

// A refusal by the server reads as the exception it was; a failed call as its message.
QString stsEchecProposition(const std::exception_ptr& erreur)
{
    // The type behind an exception_ptr can only be told by rethrowing it, so the handlers below do
    // the sorting. What is not a std::exception, nor one of the two types named first, leaves the
    // try block and gets the general text of failureText().
    try {
        std::rethrow_exception(erreur);
    } catch (const data::CallableException& e) {
        return e.message();
    } catch (const UserFacingError& e) {
        return QStringLiteral("Exception: ") + e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    } catch (...) {
    }
    return failureText(erreur);
}

bool stsOuvrirDehors(const QString& adresse)
{
    // The address goes through adresseSure() first, and an empty result ends the attempt before
    // the browser is asked.
    const QUrl url = services::adresseSure(adresse);
    if (url.isEmpty())
        return false;
    try {
        // An exception here would otherwise escape into a Qt slot or an item callback, so it is
        // turned into a plain false.
        return InAppBrowser::openExternally(url);
    } catch (...) {
        return false;
    }
}

// The host of the network's business inbox, the setting's default without a cloud.
QString stsSiteAffaires()
{
    return cloud::hasCloudApp() ? cloud::cloudSettings().metaBusinessSite : settings::AppSettings().metaBusinessSite;
}

} // namespace

// The dependencies are moved into m_deps before construire() runs, because the title, the photo
// and the back button are read from there. Without a repository the screen still builds, but stays
// on its waiting page.
SocialThreadScreen::SocialThreadScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("socialThreadScreen"));
    construire();

    // In this order: the live messages, the paging listener, the read mark.
    if (m_deps.repository) {
        // The callbacks hold a guarded pointer instead of this, so a delivery that comes after the
        // screen is gone finds null and returns.
        QPointer<SocialThreadScreen> self(this);
        m_flux = m_deps.repository->watchMessages(m_deps.fil.id)
                     .listen(
                         [self](const QList<models::MessageSocial>& messages) {
                             if (!self)
                                 return;
                             // Each delivery replaces the previous live list as a whole. It also
                             // clears the failure flag, so the rows come back by themselves if the
                             // stream delivers again after an error.
                             self->m_direct = messages;
                             self->m_recu = true;
                             self->m_fluxEnEchec = false;
                             self->composer();
                             self->reconstruire();
                         },
                         [self](std::exception_ptr) {
                             if (!self)
                                 return;
                             // The messages already received stay in memory; composer() only
                             // switches the area back to the waiting page.
                             self->m_fluxEnEchec = true;
                             self->composer();
                         });
    }
    // The view exists only once construire() has run. The connection is made even without a
    // repository, in which case remonter() returns early.
    connect(m_liste->verticalScrollBar(), &QScrollBar::valueChanged, this, &SocialThreadScreen::surDefilement);
    // The count in m_deps.fil is left as it was, because composer() still needs it to place the
    // unread messages.
    if (m_deps.fil.nonLus > 0 && m_deps.repository) {
        // Not awaited; a failure leaves the thread unread on the server.
        QCoro::connect(stsAvec(m_deps.repository, m_deps.repository->marquerLu(m_deps.fil.id)), this, [] {});
    }
    // Until the first delivery this shows the waiting page; the next call fills in the banner and
    // the reply controls.
    composer();
    reconstruire();
}

SocialThreadScreen::~SocialThreadScreen() = default;

// Creates the widgets once, from top to bottom: app bar, window banner, message area, error,
// composer. The pages of both stacks are picked by number elsewhere, so the order in which they
// are added is part of the contract.
void SocialThreadScreen::construire()
{
    using namespace theme;
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    m_boite = iconToolButton(QStringLiteral("open_in_new"), QStringLiteral("Ouvrir la boîte Facebook"),
                             QStringLiteral("socialThreadBoite"), 22, this, true);
    connect(m_boite, &QToolButton::clicked, this, &SocialThreadScreen::ouvrirBoite);
    m_bar = new ZeryaAppBar(m_deps.fil.titre(), {m_boite}, nullptr, m_deps.showBack, this);
    if (m_deps.tenant)
        m_bar->followWorkspace(m_deps.tenant);
    // The callback is tested at the click, so a screen opened without onBack simply ignores the
    // button.
    connect(m_bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    colonne->addWidget(m_bar);

    m_banniere = new QWidget(this);
    m_banniere->setObjectName(QStringLiteral("socialThreadBanniere"));
    // Lets the background set by the style sheet be painted on this plain widget.
    m_banniere->setAttribute(Qt::WA_StyledBackground);
    auto* banniere = new QHBoxLayout(m_banniere);
    banniere->setContentsMargins(space::l, space::s, space::l, space::s);
    banniere->setSpacing(space::s);
    m_banniereIcone = new QLabel(m_banniere);
    m_banniereIcone->setFixedSize(kStsIcone, kStsIcone);
    banniere->addWidget(m_banniereIcone, 0, Qt::AlignTop);
    m_banniereTexte = new QLabel(m_banniere);
    m_banniereTexte->setObjectName(QStringLiteral("socialThreadBanniereTexte"));
    m_banniereTexte->setWordWrap(true);
    banniere->addWidget(m_banniereTexte, 1);
    colonne->addWidget(m_banniere);

    m_zone = new QStackedWidget(this);
    m_zone->setObjectName(QStringLiteral("socialThreadZone"));
    // The pages go in as 0 waiting, 1 empty and 2 list. composer() selects them and zone() names
    // them by these numbers, so a page inserted between them would shift both.
    auto* attente = new QWidget(m_zone);
    auto* attenteCol = new QVBoxLayout(attente);
    attenteCol->addWidget(new ProgressRing(32, 3, attente), 0, Qt::AlignCenter);
    m_zone->addWidget(attente);
    auto* vide = new QLabel(QStringLiteral("Aucun message."), m_zone);
    vide->setObjectName(QStringLiteral("socialThreadVide"));
    vide->setAlignment(Qt::AlignCenter);
    ZeryaTheme::setTextRole(vide, TextRole::muted);
    m_zone->addWidget(vide);
    m_liste = new ListeDuFil(m_zone);
    m_liste->setObjectName(QStringLiteral("socialThreadListe"));
    m_modele = new RangeesFilModel(m_liste);
    BulleFilDelegate::Deps bulles;
    bulles.photo = m_deps.fil.photo;
    // Attachments opened from a bubble come back to the screen, which drops empty addresses before
    // opening anything.
    bulles.ouvrir = [this](const QString& piece) { ouvrirPiece(piece); };
    m_delegue = new BulleFilDelegate(m_liste, std::move(bulles));
    m_liste->setItemDelegate(m_delegue);
    m_liste->setModel(m_modele);
    m_zone->addWidget(m_liste);
    colonne->addWidget(m_zone, 1);

    // Created stopped: remonter() starts it and remonterTache() stops it, so nothing is repainted
    // while no page is loading.
    m_anneau = new QTimer(this);
    m_anneau->setInterval(kStsAnneauMs);
    // The angle lives in the mutable lambda and survives from tick to tick, running 30, 60 and so
    // on to 330, then 0 again.
    connect(m_anneau, &QTimer::timeout, this, [this, angle = 0]() mutable {
        angle = (angle + 30) % 360;
        m_delegue->setAngle(angle);
        // Only the first row's rectangle is repainted, which spares the visible bubbles a redraw
        // 25 times a second.
        m_liste->viewport()->update(m_liste->visualRect(m_modele->index(0)));
    });

    auto* erreurCadre = new QWidget(this);
    auto* erreurMarge = new QVBoxLayout(erreurCadre);
    erreurMarge->setContentsMargins(space::m, space::s, space::m, 0);
    m_erreur = new QLabel(erreurCadre);
    m_erreur->setObjectName(QStringLiteral("socialThreadErreur"));
    m_erreur->setWordWrap(true);
    ZeryaTheme::styleWith(m_erreur, [](const ThemeData& t) {
        return QStringLiteral("QLabel#socialThreadErreur{background:%1;color:%2;border-radius:%3px;padding:%4px;}")
            .arg(css(brandRed(kStsErreurOpacite)), css(t.onSurface))
            .arg(radius::l)
            .arg(space::m);
    });
    erreurMarge->addWidget(m_erreur);
    // The frame is hidden rather than the label, so that its margins take no room when there is no
    // error. setErreur() relies on this nesting and shows or hides the label's parent.
    erreurCadre->hide();
    colonne->addWidget(erreurCadre);

    auto* composeur = new QFrame(this);
    composeur->setObjectName(QStringLiteral("socialThreadComposeur"));
    ZeryaTheme::styleWith(composeur, [](const ThemeData& t) {
        return QStringLiteral("QFrame#socialThreadComposeur{border:none;border-top:1px solid %1;}").arg(css(t.divider));
    });
    auto* composeurCol = new QVBoxLayout(composeur);
    composeurCol->setContentsMargins(space::s, space::s, space::s, space::s);
    composeurCol->setSpacing(space::s);
    m_consigne = new QLineEdit(composeur);
    m_consigne->setObjectName(QStringLiteral("socialThreadConsigne"));
    m_consigne->setPlaceholderText(QStringLiteral("plus court · parle du prix · propose la livraison"));
    m_consigne->setToolTip(QStringLiteral("Ce que la proposition doit faire"));
    auto* consigneLibelle = new QLabel(QStringLiteral("Ce que la proposition doit faire"), composeur);
    consigneLibelle->setObjectName(QStringLiteral("socialThreadConsigneLibelle"));
    ZeryaTheme::setTextRole(consigneLibelle, TextRole::hint);
    auto* consigneBloc = new QWidget(composeur);
    consigneBloc->setObjectName(QStringLiteral("socialThreadConsigneBloc"));
    auto* consigneCol = new QVBoxLayout(consigneBloc);
    consigneCol->setContentsMargins(0, 0, 0, 0);
    consigneCol->setSpacing(space::xxs);
    consigneCol->addWidget(consigneLibelle);
    consigneCol->addWidget(m_consigne);
    // Starts hidden to match m_guidage, which is false at first; the guide button flips both
    // together.
    consigneBloc->hide();
    composeurCol->addWidget(consigneBloc);

    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(space::xs);
    m_ia = new IconeIA([this] { proposer(); }, false, QStringLiteral("Proposer une réponse"),
                       QStringLiteral("auto_awesome"), 22, composeur);
    m_ia->setObjectName(QStringLiteral("socialThreadIA"));
    rangee->addWidget(m_ia, 0, Qt::AlignBottom);
    m_guider = new QToolButton(composeur);
    m_guider->setObjectName(QStringLiteral("socialThreadGuider"));
    m_guider->setToolTip(QStringLiteral("Guider la proposition"));
    m_guider->setAutoRaise(true);
    m_guider->setIconSize(QSize(22, 22));
    // The block is a local of this method, so the lambda captures it; reconstruire() then tints
    // the icon according to the new state.
    connect(m_guider, &QToolButton::clicked, this, [this, consigneBloc] {
        m_guidage = !m_guidage;
        consigneBloc->setVisible(m_guidage);
        reconstruire();
    });
    rangee->addWidget(m_guider, 0, Qt::AlignBottom);
    m_champ = new QPlainTextEdit(composeur);
    m_champ->setObjectName(QStringLiteral("socialThreadChamp"));
    m_champ->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control instead of inserting a tab character, which keeps the
    // composer usable from the keyboard.
    m_champ->setTabChangesFocus(true);
    // The fields' common padding would leave one line no room: this one is
    // counted in the height.
    ZeryaTheme::styleWith(m_champ, [](const ThemeData& t) {
        return QStringLiteral("QPlainTextEdit#socialThreadChamp{background:%1;border:none;border-radius:%2px;"
                              "padding:%3px %4px;}")
            .arg(css(t.inputFill))
            .arg(radius::xl)
            .arg(space::xs)
            .arg(space::s);
    });
    // The extra height repeats the style sheet's vertical padding, space::xs above and space::xs
    // below. The two must change together or the text no longer fits its line count.
    growWithLines(m_champ, 1, 5, 2 * space::xs);
    // Each edit, typed or set by code, refreshes the send button and the symbol of the proposal
    // button.
    connect(m_champ, &QPlainTextEdit::textChanged, this, &SocialThreadScreen::reconstruire);
    rangee->addWidget(m_champ, 1, Qt::AlignBottom);
    // Page 0 is the button and page 1 the ring. The fixed size keeps the row from moving when
    // reconstruire() swaps them.
    m_envoiPile = new QStackedWidget(composeur);
    m_envoiPile->setFixedSize(kStsBouton, kStsBouton);
    m_envoyer = new QToolButton(m_envoiPile);
    m_envoyer->setObjectName(QStringLiteral("socialThreadEnvoyer"));
    m_envoyer->setToolTip(QStringLiteral("Envoyer"));
    m_envoyer->setFixedSize(kStsBouton, kStsBouton);
    m_envoyer->setIconSize(QSize(20, 20));
    ZeryaTheme::styleWith(m_envoyer, [](const ThemeData& t) {
        // The radius is half the side, 20 pixels for a button of 40, which makes it a circle.
        return QStringLiteral("QToolButton{background:%1;border:none;border-radius:%3px;}"
                              "QToolButton:disabled{background:%2;}")
            .arg(css(brandRed()), css(t.divider))
            .arg(kStsBouton / 2);
    });
    m_envoyer->setIcon(icons::icon(u"send", onBrandRed(), 20));
    connect(m_envoyer, &QToolButton::clicked, this, &SocialThreadScreen::envoyer);
    m_envoiPile->addWidget(m_envoyer);
    auto* envoiAnneau = new QWidget(m_envoiPile);
    auto* envoiAnneauCol = new QVBoxLayout(envoiAnneau);
    envoiAnneauCol->setContentsMargins(0, 0, 0, 0);
    auto* anneau = new ProgressRing(22, 2, envoiAnneau);
    anneau->setObjectName(QStringLiteral("socialThreadEnvoiAnneau"));
    envoiAnneauCol->addWidget(anneau, 0, Qt::AlignCenter);
    m_envoiPile->addWidget(envoiAnneau);
    rangee->addWidget(m_envoiPile, 0, Qt::AlignBottom);
    composeurCol->addLayout(rangee);
    colonne->addWidget(composeur);

    // The banner colours and the guide icon are computed in reconstruire() rather than by a
    // styleWith() callback, so a change of theme has to run it again.
    ZeryaTheme::follow(this, [this] { reconstruire(); });
}

// The index is read back from the stack itself, so the name matches what is on screen; the default
// case stands for page 2.
QString SocialThreadScreen::zone() const
{
    switch (m_zone->currentIndex()) {
    case 0:
        return QStringLiteral("attente");
    case 1:
        return QStringLiteral("vide");
    default:
        return QStringLiteral("liste");
    }
}

void SocialThreadScreen::reconstruire()
{
    using namespace theme;
    // The field is created late in construire(), and there is nothing to refresh before it exists.
    if (!m_champ)
        return;
    const ThemeData& t = ZeryaTheme::current();
    const QDateTime maintenant = zerya::now();
    // The window is judged anew against the present time at each call. If it closes while the user
    // is typing, the next keystroke disables the field and turns the banner orange.
    m_ouverte = m_deps.fil.fenetreOuverte(maintenant);

    const QColor fond = m_ouverte ? theme::greenFill() : theme::orangeFill();
    QColor teinte = fond;
    teinte.setAlphaF(m_ouverte ? kStsOuverteOpacite : kStsFermeeOpacite);
    const QColor texte = m_ouverte ? successGreen() : theme::overOrange();
    // Restyled only when the window or the look changes, not at each keystroke.
    const QString style = QStringLiteral("QWidget#socialThreadBanniere{background:%1;}"
                                         "QLabel#socialThreadBanniereTexte{color:%2;}")
                              .arg(css(teinte), css(texte));
    if (style != m_styleBanniere) {
        m_styleBanniere = style;
        m_banniere->setStyleSheet(style);
    }
    // Set at each call, unlike the style, because the remaining time in the sentence moves on.
    m_banniereTexte->setText(m_ouverte ? QStringLiteral("Vous pouvez répondre librement pendant encore ") +
                                             m_deps.fil.resteFenetre(maintenant) + QLatin1Char('.')
                                       : stsFermee());
    // When the icon font has no lock_clock glyph, the closed banner falls back on the plain lock.
    // The glyph is not looked up while the window is open.
    const bool verrou = !m_ouverte && !icons::glyph(u"lock_clock").isEmpty();
    icons::setGlyph(m_banniereIcone, m_ouverte ? u"schedule" : (verrou ? u"lock_clock" : u"lock"),
                    m_ouverte ? theme::settledGreen() : warningOrange(), kStsIcone);

    // The proposal button looks at the raw text and the send button at the trimmed one: a field
    // holding two spaces already offers to regenerate, but cannot be sent.
    const QString message = m_champ->toPlainText();
    m_ia->setSymbol(message.isEmpty() ? QStringLiteral("auto_awesome") : QStringLiteral("refresh"),
                    message.isEmpty() ? QStringLiteral("Proposer une réponse") : QStringLiteral("Régénérer"));
    m_ia->setBusy(m_proposition);
    // With the window closed the button receives an empty function, so a press has nothing to
    // call.
    m_ia->setOnPressed(m_ouverte ? std::function<void()>([this] { proposer(); }) : std::function<void()>());
    m_guider->setIcon(icons::icon(u"tune", m_guidage ? brandRed() : t.hint, 22));
    m_champ->setEnabled(m_ouverte);
    m_champ->setPlaceholderText(m_ouverte ? QStringLiteral("Votre message…") : QStringLiteral("Fenêtre fermée"));
    m_envoiPile->setCurrentIndex(m_envoi ? 1 : 0);
    m_envoyer->setEnabled(m_ouverte && !message.trimmed().isEmpty());
}

// Decides between three pages in this order: waiting, empty, list. The waiting test comes first
// because an empty list means no messages only once the stream has delivered.
void SocialThreadScreen::composer()
{
    if (!m_recu || m_fluxEnEchec) {
        m_zone->setCurrentIndex(0);
        return;
    }
    if (m_anciens.isEmpty() && m_direct.isEmpty()) {
        m_zone->setCurrentIndex(1);
        return;
    }
    // Taken at the first composition that has messages and kept, so each later one works from the
    // same unread count.
    if (!m_nonLusALOuverture)
        m_nonLusALOuverture = m_deps.fil.nonLus;
    // Both lists run oldest first, so putting the older pages in front keeps the whole in order.
    const QList<models::MessageSocial> tous = m_anciens + m_direct;
    const QList<models::LigneConversation> lignes =
        models::composerLaConversation(tous, *m_nonLusALOuverture, zerya::now());
    m_zone->setCurrentIndex(2);
    m_liste->remplacer(m_modele, rangeesDuFil(lignes, m_deps.fil.luParLuiA));
}

// Runs at each movement of the scroll bar. The loading flag keeps one long drag near the top from
// asking for the same page many times.
void SocialThreadScreen::surDefilement(int valeur)
{
    // Only the user's own scrolling asks for older messages.
    if (m_liste->deplacementProgramme() || m_chargeAnciens || m_plusRienAvant)
        return;
    // Counted from the top of the bar: with the threshold at 400, a value of 380 asks for a page
    // and 500 does not.
    if (valeur <= kChargerAMoinsDe)
        remonter();
}

// The older pages are searched before the live list, and each runs oldest first, so the first
// message with a date is the oldest dated one. Messages without a date are passed over, and the
// result is empty if none has one.
std::optional<models::MessageSocial> SocialThreadScreen::plusVieuxConnu() const
{
    for (const QList<models::MessageSocial>* liste : {&m_anciens, &m_direct})
        for (const models::MessageSocial& m : *liste)
            if (m.at)
                return m;
    return std::nullopt;
}

void SocialThreadScreen::remonter()
{
    if (m_chargeAnciens || m_plusRienAvant || !m_deps.repository)
        return;
    // Paging needs a dated message to start from. Without one nothing is marked as loading, so a
    // later scroll can try again.
    const std::optional<models::MessageSocial> plusVieux = plusVieuxConnu();
    if (!plusVieux)
        return;
    // The flag goes up before the header changes and the view is repositioned, since those steps
    // may move the scroll bar and bring control back to surDefilement().
    m_chargeAnciens = true;
    m_modele->setEntete(EnteteFil::chargement);
    m_anneau->start();
    m_liste->replacer();
    QCoro::connect(remonterTache(*plusVieux), this, [] {});
}

// The message is taken by value because the coroutine outlives the local variable of remonter() it
// comes from.
QCoro::Task<void> SocialThreadScreen::remonterTache(models::MessageSocial plusVieux)
{
    const auto page = co_await attempt(
        this, stsAvec(m_deps.repository, m_deps.repository->messagesAvant(m_deps.fil.id, std::move(plusVieux))));
    // Lowered on success and on failure alike; left up, it would block paging for the rest of the
    // screen's life.
    m_chargeAnciens = false;
    m_anneau->stop();
    if (page) {
        // An empty page means the start of the conversation is reached, and the flag set here is
        // never lowered. Otherwise the page goes in front: messages 1 and 2 joined to 3 and 4 give
        // 1, 2, 3, 4.
        if (page->isEmpty())
            m_plusRienAvant = true;
        else
            m_anciens = *page + m_anciens;
    }
    // A failed page is retried at the next scroll.
    m_modele->setEntete(m_plusRienAvant ? EnteteFil::debut : EnteteFil::vide);
    // The rows are rebuilt only when messages were added; for an empty or failed page only the
    // header changed, and repositioning the view is enough.
    if (page && !page->isEmpty())
        composer();
    else
        m_liste->replacer();
}

// One proposal runs at a time. The old error is cleared first, and reconstruire() then shows the
// button as busy.
void SocialThreadScreen::proposer()
{
    if (m_proposition || !m_deps.repository)
        return;
    m_proposition = true;
    setErreur(QString());
    reconstruire();
    QCoro::connect(proposerTache(), this, [] {});
}

QCoro::Task<void> SocialThreadScreen::proposerTache()
{
    // Read once before the call, so changing the instruction during the wait affects only the next
    // proposal.
    const QString consigne = m_consigne->text();
    const auto texte =
        co_await attempt(this, stsAvec(m_deps.repository, m_deps.repository->suggerer(m_deps.fil.id, consigne)));
    // Lowered before the field is filled, because setPlainText() triggers reconstruire() through
    // textChanged and that must already see the call as finished.
    m_proposition = false;
    if (texte)
        m_champ->setPlainText(*texte);
    else
        setErreur(stsEchecProposition(texte.error()));
    // Needed for the failure path, where the field does not change and nothing else would end the
    // busy state.
    reconstruire();
}

// Sends the trimmed text, so spaces around a word are not part of the message. The window is not
// tested here: reconstruire() keeps the button disabled while it is closed.
void SocialThreadScreen::envoyer()
{
    const QString texte = m_champ->toPlainText().trimmed();
    if (texte.isEmpty() || m_envoi || !m_deps.repository)
        return;
    m_envoi = true;
    setErreur(QString());
    reconstruire();
    QCoro::connect(envoyerTache(texte), this, [] {});
}

// The text is owned by the coroutine, so what is sent stays the same if the field is edited during
// the wait.
QCoro::Task<void> SocialThreadScreen::envoyerTache(QString texte)
{
    const auto envoi =
        co_await attempt(this, stsAvec(m_deps.repository, m_deps.repository->envoyer(m_deps.fil.id, texte)));
    m_envoi = false;
    // Only success empties the field; after a failure the text stays there, ready to be sent
    // again.
    if (envoi)
        m_champ->clear(); // the message shows once the server has written it
    else
        setErreur(failureText(envoi.error()));
    reconstruire();
}

// The link is composed by the thread from the host given in Deps, then opened through the same
// check as the attachments.
void SocialThreadScreen::ouvrirBoite()
{
    stsOuvrirDehors(m_deps.fil.lienBoiteFacebook(m_deps.businessSite).toString());
}

void SocialThreadScreen::ouvrirPiece(const QString& piece)
{
    if (!piece.isEmpty())
        stsOuvrirDehors(piece);
}

// An empty text hides the whole frame, which is how proposer() and envoyer() clear the previous
// error before a new call.
void SocialThreadScreen::setErreur(const QString& texte)
{
    m_erreur->setText(texte);
    m_erreur->parentWidget()->setVisible(!texte.isEmpty());
}

// Gathers the dependencies from the navigation arguments. A repository is always created here, so
// the null checks in the screen serve those who build Deps themselves. The parent widget, when
// given, owns the result.
QWidget* creerSocialThreadScreen(const ScreenArgs& args, QWidget* parent)
{
    const std::optional<models::AppUser> user = args.context.auth ? args.context.auth->user() : std::nullopt;
    SocialThreadScreen::Deps deps;
    deps.fil = args.params.value(QStringLiteral("fil")).value<models::FilSocial>();
    deps.repository = std::make_shared<const data::SocialThreadsRepository>(user ? user->tenantId : QString());
    deps.businessSite = stsSiteAffaires();
    deps.tenant = args.context.tenant;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new SocialThreadScreen(std::move(deps), parent);
}

} // namespace zerya::ui
