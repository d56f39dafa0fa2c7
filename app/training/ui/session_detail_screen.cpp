/*
 * Shows one training session: a bar with its title and two actions, and three tabs for enrolments,
 * attendance and finances. The screen holds the live reads of the session and its enrolments and
 * passes each value on through two replaying streams, so the tabs share them. The tabs are built
 * when the first existing session arrives; until then a loading page shows. When the session
 * disappears the tabs are hidden, not destroyed, and they show again if it returns.
 */
#include "training/ui/session_detail_screen.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "training/ui/formation_saisie.h"
#include "training/ui/onglet_finances.h"
#include "training/ui/onglet_inscrits.h"
#include "training/ui/onglet_presences.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QClipboard>
#include <QDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

using models::Inscription;
using models::SessionFormation;

constexpr int kSessionDetailIcone = 22;
constexpr int kSessionDetailLargeurLien = 420;

// The icon is drawn inside follow() because its colour is read from the current theme: an icon
// made once would keep the old colour after a change of theme.
QToolButton* sessionDetailAction(const QString& nom, char16_t const* icone, const QString& infobulle, QWidget* parent)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(nom);
    bouton->setAutoRaise(true);
    bouton->setToolTip(infobulle);
    bouton->setAccessibleName(infobulle);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setIconSize(QSize(kSessionDetailIcone, kSessionDetailIcone));
    const QString glyphe = QString::fromUtf16(icone);
    theme::ZeryaTheme::follow(bouton, [bouton, glyphe] {
        bouton->setIcon(icons::icon(glyphe, theme::ZeryaTheme::current().appBarForeground, kSessionDetailIcone));
    });
    return bouton;
}

QLabel* sessionDetailTexte(const QString& texte, const QString& nom, QWidget* parent,
                           theme::TextRole role = theme::TextRole::hint)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

} // namespace

// The session and its enrolments as the tabs receive them: one live value
// each, the last one given again to whoever starts listening later.
struct SessionDetailScreen::Flux {
    // A stream that remembers. post() reaches those already listening, and the hook set in the
    // constructor serves those who come later. The tabs need the second way, as they are created
    // after the first session has been posted.
    template<class T>
    class Rejoue {
    public:
        Rejoue()
        {
            // The hook captures the shared value and not this, because a Stream handed out by
            // flux() shares the core and may outlive this object.
            m_core->onEachListen =
                [dernier = m_dernier](const std::function<void(zerya::detail::StreamCore::Visit)>& envoyer) {
                    // The outer optional tells whether a value was ever added. For the session,
                    // whose type is itself optional, a deleted session is therefore replayed as
                    // "none", while nothing is sent before the first read.
                    if (*dernier)
                        envoyer(zerya::detail::dataVisit<T>(**dernier));
                };
        }
        // The screen's members go before its child widgets, so the streams are closed while the
        // tabs that listen to them still exist.
        ~Rejoue() { m_core->close(); }
        Rejoue(const Rejoue&) = delete;
        Rejoue& operator=(const Rejoue&) = delete;

        // The value is stored before it is posted, so a listener that starts during the delivery
        // is given this one and not the one before.
        void ajouter(const T& valeur)
        {
            *m_dernier = valeur;
            m_core->post(zerya::detail::dataVisit<T>(valeur));
        }
        Stream<T> flux() const { return Stream<T>(m_core); }

    private:
        std::shared_ptr<zerya::detail::StreamCore> m_core = std::make_shared<zerya::detail::StreamCore>();
        std::shared_ptr<std::optional<T>> m_dernier = std::make_shared<std::optional<T>>();
    };

    Rejoue<std::optional<SessionFormation>> session;
    Rejoue<QList<Inscription>> inscriptions;
};

// The order counts: the shared bundle is filled first because the tabs copy it, then the widgets
// are made, then rafraichir() sets the state without a session, and the live reads start last
// because their handlers use all of these.
SessionDetailScreen::SessionDetailScreen(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_flux(std::make_unique<Flux>())
{
    setObjectName(QStringLiteral("sessionDetailScreen"));
    // Empty without a user, which further down leads to the page without a workspace.
    const QString tenantId = m_deps.user ? m_deps.user->tenantId : QString();
    m_partage.repository = std::make_shared<const data::FormationRepository>(tenantId, m_deps.documents);
    m_partage.sessionId = m_deps.sessionId;
    m_partage.session = m_flux->session.flux();
    m_partage.inscriptions = m_flux->inscriptions.flux();
    m_partage.user = m_deps.user;
    m_partage.context = m_deps.context;
    // Until the first list, the tabs get an empty one.
    m_flux->inscriptions.ajouter({});

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto* lien = sessionDetailAction(QStringLiteral("sessionDetailLien"), u"link", QStringLiteral("Lien d’inscription"),
                                     this);
    // The task is tied to the screen, as its dialog and its message use it.
    connect(lien, &QToolButton::clicked, this, [this] { QCoro::connect(montrerLien(), this, [] {}); });
    auto* crayon = sessionDetailAction(QStringLiteral("sessionDetailModifier"), u"edit", QStringLiteral("Modifier"), this);
    connect(crayon, &QToolButton::clicked, this, [this] { modifier(); });
    m_actionLien = lien;
    m_actionModifier = crayon;

    m_onglets = new QTabBar(this);
    m_onglets->setObjectName(QStringLiteral("sessionDetailOnglets"));
    m_onglets->setExpanding(false);
    m_onglets->setDrawBase(false);
    // The titles must keep the order in which construireOnglets() adds the views, because a tab
    // and its view are matched by index alone.
    for (const QString& titre : {QStringLiteral("Inscrits"), QStringLiteral("Présences"), QStringLiteral("Finances")})
        m_onglets->addTab(titre);

    m_barre = new ZeryaAppBar(QStringLiteral("Promotion"), {lien, crayon}, m_onglets, m_deps.showBack, this);
    m_barre->setObjectName(QStringLiteral("sessionDetailBarre"));
    if (m_deps.context.tenant)
        m_barre->followWorkspace(m_deps.context.tenant);
    connect(m_barre, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(m_barre);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("sessionDetailPages"));
    // The loading page must stay at index 0 and the views at index 1. rafraichir() goes back to
    // page 0 by its index, and takes a third page as the sign that there is no workspace.
    m_pages->addWidget(loadingPage(m_pages, QStringLiteral("sessionDetailChargement")));
    m_vues = new QStackedWidget(m_pages);
    m_vues->setObjectName(QStringLiteral("sessionDetailVues"));
    m_pages->addWidget(m_vues);
    lay->addWidget(m_pages, 1);
    // The views are still empty here, so a change of tab has no effect until construireOnglets()
    // adds them and catches up with the strip.
    connect(m_onglets, &QTabBar::currentChanged, m_vues, &QStackedWidget::setCurrentIndex);

    // Hides the actions and the tab strip before any session has come.
    rafraichir();
    if (tenantId.isEmpty()) {
        // No workspace: no path to follow.
        QLabel* message = sessionDetailTexte(texts::aucuneEntreprise(), QStringLiteral("sessionDetailSansEntreprise"),
                                             m_pages, theme::TextRole::muted);
        message->setAlignment(Qt::AlignCenter);
        message->setMargin(theme::space::xl);
        m_pages->addWidget(message);
        m_pages->setCurrentWidget(message);
        // No live read starts, so no session comes in to build the tabs.
        return;
    }
    // Failures are retried by the live reads themselves; the screen keeps
    // what it last had.
    m_abonnementSession = m_partage.repository->session(m_deps.sessionId)
                              .listen([this](const std::optional<SessionFormation>& s) { recevoirSession(s); },
                                      [](std::exception_ptr) {});
    m_abonnementInscriptions = m_partage.repository->inscriptions(m_deps.sessionId)
                                   .listen(
                                       [this](const QList<Inscription>& liste) {
                                           // Kept for the screen itself as well as passed on to
                                           // the tabs; the signal comes last, once both are up to
                                           // date.
                                           m_inscriptions = liste;
                                           m_flux->inscriptions.ajouter(liste);
                                           emit recu();
                                       },
                                       [](std::exception_ptr) {});
}

SessionDetailScreen::~SessionDetailScreen() = default;

// The value enters the stream before the tabs are built, so they find it when they start
// listening. They are built before rafraichir() turns to their page. A missing session is passed
// on too, and it is up to each tab what to do with it.
void SessionDetailScreen::recevoirSession(const std::optional<SessionFormation>& session)
{
    m_session = session;
    m_flux->session.ajouter(session);
    if (session && !m_ongletsConstruits)
        construireOnglets();
    rafraichir();
    emit recu();
}

// Runs once, as the flag is never lowered: a session that comes back finds the same tabs, with
// their state.
void SessionDetailScreen::construireOnglets()
{
    m_ongletsConstruits = true;
    auto* inscrits = new OngletInscrits(m_partage, m_vues);
    inscrits->setObjectName(QStringLiteral("sessionDetailInscrits"));
    m_vues->addWidget(inscrits);
    auto* presences = new OngletPresences(m_partage, m_vues);
    presences->setObjectName(QStringLiteral("sessionDetailPresences"));
    m_vues->addWidget(presences);
    auto* finances = new OngletFinances(m_partage, m_vues);
    finances->setObjectName(QStringLiteral("sessionDetailFinances"));
    m_vues->addWidget(finances);
    // Brings the views in line with whichever tab the strip has selected.
    m_vues->setCurrentIndex(m_onglets->currentIndex());
}

// Sets everything that depends on whether there is a session. It may be called at any time once
// the bar, the strip and the pages exist.
void SessionDetailScreen::rafraichir()
{
    const bool presente = m_session.has_value();
    // A session without a title keeps the general one, as does the time before the first read.
    m_barre->setTitle(presente && !m_session->titre.isEmpty() ? m_session->titre : QStringLiteral("Promotion"));
    m_actionLien->setVisible(presente);
    m_actionModifier->setVisible(presente);
    m_onglets->setVisible(presente);
    // The bar is as tall as its tab strip only while the strip shows; the
    // strip's size is known once it has its looks.
    m_onglets->ensurePolished();
    // A strip whose hint is 36 high with a minimum of 40 adds 40 to the bar; without a session the
    // bar keeps its plain height.
    m_barre->setFixedHeight(ZeryaAppBar::kBarHeight +
                            (presente ? m_onglets->sizeHint().expandedTo(m_onglets->minimumSize()).height() : 0));
    if (m_pages->count() > 2)
        return; // the page without a workspace
    m_pages->setCurrentWidget(presente ? static_cast<QWidget*>(m_vues) : m_pages->widget(0));
}

// ---- the link and the form ----

QUrl SessionDetailScreen::lienPublic(const QString& hote, const QString& tenantId, const QString& sessionId)
{
    // Plain joining: the host must bring its scheme and no slash at its end.
    QUrl lien(hote + QStringLiteral("/inscription"));
    // Identifiers may hold "&", "+", "#" or blanks: encoded, they come back
    // whole on the page's side.
    QUrlQuery parametres;
    // QUrlQuery leaves a "+" as it is, and many readers of a query take it for a blank. Encoding
    // first turns "a+b&c" into "a%2Bb%26c", which the query keeps. The encoded text is plain
    // ASCII, so fromLatin1 loses nothing.
    parametres.addQueryItem(QStringLiteral("t"), QString::fromLatin1(QUrl::toPercentEncoding(tenantId)));
    parametres.addQueryItem(QStringLiteral("s"), QString::fromLatin1(QUrl::toPercentEncoding(sessionId)));
    lien.setQuery(parametres);
    return lien;
}

// A host given in the dependencies wins, even an empty one. Otherwise it comes from the cloud
// settings, which are read after checking that there is a cloud app.
QUrl SessionDetailScreen::lienPublic() const
{
    const QString hote = m_deps.hoteFonctions
                             ? *m_deps.hoteFonctions
                             : (cloud::hasCloudApp() ? cloud::cloudSettings().functionsHost : QString());
    return lienPublic(hote, m_partage.repository->tenantId(), m_deps.sessionId);
}

QCoro::Task<void> SessionDetailScreen::montrerLien()
{
    // Fully encoded, so that the text shown and copied can be pasted elsewhere without a blank
    // cutting it short. It is fixed before the dialog opens.
    const QString lien = lienPublic().toString(QUrl::FullyEncoded);
    // Without a session there is nothing to warn about, so the link counts as open.
    const bool ouverte = !m_session || m_session->inscriptionOuverte;

    QDialog* dialog = alertDialog(this, QStringLiteral("lienInscriptionDialog"), QStringLiteral("Lien d’inscription"));
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    lay->addWidget(sessionDetailTexte(
        QStringLiteral("Collez ce lien dans votre publicité Facebook, sur WhatsApp ou dans une affiche. Le candidat "
                       "remplit le formulaire et arrive directement dans cette promotion — personne n’a rien à "
                       "ressaisir."),
        QStringLiteral("lienInscriptionAide"), dialog));
    auto* adresse = new QLabel(lien, dialog);
    adresse->setObjectName(QStringLiteral("lienInscriptionLien"));
    adresse->setWordWrap(true);
    adresse->setMinimumWidth(kSessionDetailLargeurLien);
    adresse->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    adresse->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    adresse->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    lay->addWidget(adresse);
    lay->addWidget(sessionDetailTexte(
        QStringLiteral("La page reprend votre logo et votre couleur, et s’adapte au téléphone. Son titre et son texte "
                       "se modifient dans la fiche de la promotion."),
        QStringLiteral("lienInscriptionPage"), dialog));
    if (!ouverte) {
        QLabel* ferme = sessionDetailTexte(
            QStringLiteral("Attention : les inscriptions par le lien sont FERMÉES pour cette promotion. La page "
                           "s’ouvre mais n’enregistre personne."),
            QStringLiteral("lienInscriptionFerme"), dialog, theme::TextRole::body);
        theme::ZeryaTheme::styleWith(ferme, [](const theme::ThemeData&) {
            return QStringLiteral("color:%1;font-weight:600;").arg(theme::css(theme::brandRed()));
        });
        lay->addWidget(ferme);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* fermer = addDialogAction(actions, dialog, QStringLiteral("lienInscriptionFermer"), QStringLiteral("Fermer"));
    auto* copier = boutonRougeFormation(QStringLiteral("Copier"), QStringLiteral("lienInscriptionCopier"), dialog);
    copier->setIcon(icons::icon(u"content_copy", theme::onBrandRed(), kSessionDetailIcone - 4));
    actions->addWidget(copier);
    connect(fermer, &QPushButton::clicked, dialog, &QDialog::reject);
    // Accepting the dialog is how the code after the wait learns that the link was copied;
    // "Fermer" rejects it and nothing more is shown.
    connect(copier, &QPushButton::clicked, dialog, [dialog, lien] {
        QGuiApplication::clipboard()->setText(lien);
        dialog->accept();
    });
    lay->addLayout(actions);

    // The wait is tied to the screen, which the message below needs.
    const int resultat = co_await guarded(this, runAlertDialog(dialog));
    if (resultat == QDialog::Accepted)
        SnackBar::failure(this, QStringLiteral("Lien copié."));
}

void SessionDetailScreen::modifier()
{
    if (!m_session)
        return;
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    // The form gets the identifier and the code of the mode, not the session held here.
    args.params = {{QStringLiteral("sessionId"), m_deps.sessionId},
                   {QStringLiteral("mode"), models::code(m_session->mode)}};
    // The session shown here follows the save through its live read.
    if (m_deps.ouvrir)
        m_deps.ouvrir(QStringLiteral("SessionFormScreen"), args, this);
    else
        openPage(QStringLiteral("SessionFormScreen"), args, this);
}

// Builds the screen from the general page arguments. The user is read once, at creation, and is
// absent without a session controller. A missing "sessionId" gives an empty identifier.
// Dependencies not set here keep the defaults of Deps.
QWidget* creerSessionDetailScreen(const ScreenArgs& args, QWidget* parent)
{
    SessionDetailScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.sessionId = args.params.value(QStringLiteral("sessionId")).toString();
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new SessionDetailScreen(std::move(deps), parent);
}

} // namespace zerya::ui
