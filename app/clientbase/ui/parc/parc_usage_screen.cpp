/*
 * Turns readings of the client base into a scrolling page of usage rate, worrying states, filters
 * and tier cards. The controller announces a reading, recevoir() builds an index from it off the
 * UI thread, construire() computes m_vue and the list rows from that index, and afficher() copies
 * m_vue into the widgets. Filters, tier taps and the timer enter at construire(), while a plain
 * change of the controller's state enters at afficher(). Rows hold positions into m_index, so
 * index, view and model have to change together. Rights are tested again before listening,
 * marking, launching a campaign or refreshing.
 */
#include "clientbase/ui/parc/parc_usage_screen.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "clientbase/ui/parc/parc_marque_sheet.h"
#include "clientbase/ui/parc/parc_usage_rows.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

using models::ParcAction;
using models::ParcFiche;
using models::ParcPalier;
using models::UsageEtat;

namespace {

// Thirty seconds between two beats. A beat runs the whole of construire() on the UI thread, index
// computation included, so a shorter period has a real cost.
constexpr qint64 kPusBattementMs = 30'000;

// Shown to a user whose tenant is not the operator's; pusRefusDroit() is for one in the right
// tenant who lacks the right itself. afficher() picks between them.
const QString& pusRefusOperateur()
{
    static const QString s = QStringLiteral("Accès refusé : réservé à l'opérateur de la plateforme.");
    return s;
}

const QString& pusRefusDroit()
{
    static const QString s =
        QStringLiteral("Accès refusé : réservé aux personnes autorisées à suivre l'utilisation du parc.");
    return s;
}

// Takes the colour by value, so the caller's copy keeps its own alpha. The alpha runs from 0 to 1
// and replaces the one in the colour instead of multiplying it.
QString pusCss(QColor c, qreal alpha)
{
    c.setAlphaF(float(alpha));
    return theme::css(c);
}

// A box tinted with `couleur`, its border a little stronger.
void pusTeinter(QFrame* boite, const QColor& couleur, bool bordure)
{
    // The rule is tied to the object name, so the box must be named before this call. Without the
    // name the tint would spread to the texts inside, because QLabel is itself a QFrame.
    boite->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:%3;border-radius:%4px;}")
                             .arg(boite->objectName(), pusCss(couleur, 0.08),
                                  bordure ? QStringLiteral("1px solid ") + pusCss(couleur, 0.6) : QStringLiteral("none"))
                             .arg(theme::radius::l));
}

QLabel* pusTexte(const QString& texte, QWidget* parent, const QString& nom, theme::TextRole role)
{
    QLabel* label = plainText(texte, parent, nom);
    theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

// Sets the colour in the palette and in a style sheet, because a style sheet wins over the palette
// when both apply. Returns the same label so that calls can be chained.
QLabel* pusCouleur(QLabel* label, const QColor& couleur)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, couleur);
    label->setPalette(p);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(couleur)));
    return label;
}

} // namespace

// ---- ParcUsageScreen ---------------------------------------------------------

ParcUsageScreen::ParcUsageScreen(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_index(std::make_shared<ParcUsageIndex>())
{
    setObjectName(QStringLiteral("parcUsageScreen"));
    // An id given in the dependencies wins over the cloud settings. With neither, the id stays
    // empty and autorise() refuses. This has to be settled before the controller is built and
    // before the first autorise() below.
    if (m_deps.operatorTenantId)
        m_operatorTenantId = *m_deps.operatorTenantId;
    else if (cloud::hasCloudApp())
        m_operatorTenantId = cloud::cloudSettings().operatorTenantId;
    // administrateur() reads m_admin, not the user, so this copy must be made before the refresh
    // button is decided further down.
    if (m_deps.user) {
        m_tenantId = m_deps.user->tenantId;
        m_admin = m_deps.user->isAdmin();
    }
    m_controleur = new state::ParcUsageController(m_deps.user.value_or(models::AppUser()), m_operatorTenantId,
                                                  m_deps.repository, this);
    // recevoir() takes its snapshot by value: it is a coroutine that outlasts the signal, so a
    // reference to the signal's argument would dangle after the first suspension.
    connect(m_controleur, &state::ParcUsageController::releve, this,
            [this](const models::ParcSnapshot& snapshot) { QCoro::connect(recevoir(snapshot), this, [] {}); });
    connect(m_controleur, &state::ParcUsageController::releveEchoue, this, [this] {
        ++m_receptions; // a reading still being prepared is older
        construire();
    });
    // Marks are part of the list rows, so a change to them needs the model rebuilt. The plain
    // change signal below only redraws what has already been computed.
    connect(m_controleur, &state::ParcUsageController::marquesChanged, this, &ParcUsageScreen::construire);
    connect(m_controleur, &state::ParcUsageController::changed, this, &ParcUsageScreen::afficher);

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    QList<QWidget*> actions;
    // Decided once, when the screen is built. rafraichir() tests the same two conditions again on
    // its own, so a call from elsewhere obeys the same rule.
    if (autorise() && administrateur()) {
        m_releve = boutonReleve(this, QStringLiteral("parcReleve"));
        connect(m_releve.bouton, &QToolButton::clicked, this, [this] { QCoro::connect(rafraichir(), this, [] {}); });
        actions << m_releve.bouton << m_releve.anneau;
    }
    m_barre = new ZeryaAppBar(QStringLiteral("Utilisation du parc"), actions, nullptr, true, this);
    m_barre->setObjectName(QStringLiteral("parcAppBar"));
    m_barre->followWorkspace(m_deps.args.context.tenant);
    connect(m_barre, &ZeryaAppBar::backRequested, this, [this] { fermerPage(); });
    racine->addWidget(m_barre);

    // afficher() shows the stack's index 0 while loading, which is the page that pageBody() puts
    // there. The message and content pages must therefore be added after it, not inserted before.
    const PageBody corps = pageBody(this, QStringLiteral("parcChargement"));
    m_pile = corps.stack;
    m_pageMessage = new QWidget(m_pile);
    m_pageMessage->setObjectName(QStringLiteral("parcPageMessage"));
    auto* message = new QVBoxLayout(m_pageMessage);
    message->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    message->addStretch(1);
    m_messageIcone = icons::glyphLabel(u"query_stats", theme::ZeryaTheme::current().hint, 64, m_pageMessage);
    m_messageIcone->setAlignment(Qt::AlignCenter);
    message->addWidget(m_messageIcone, 0, Qt::AlignHCenter);
    m_messageTexte = pusTexte(QString(), m_pageMessage, QStringLiteral("parcMessage"), theme::TextRole::muted);
    m_messageTexte->setAlignment(Qt::AlignCenter);
    message->addWidget(m_messageTexte);
    message->addStretch(2);
    m_pile->addWidget(m_pageMessage);

    m_defilement = new QScrollArea(m_pile);
    m_defilement->setObjectName(QStringLiteral("parcDefilement"));
    m_defilement->setWidgetResizable(true);
    m_defilement->setFrameShape(QFrame::NoFrame);
    m_defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Builds every widget that afficher() writes to, so it must come before the first afficher(),
    // which for a refused user happens at the end of this constructor.
    m_defilement->setWidget(readableColumn(construireContenu(m_defilement), m_defilement));
    m_pile->addWidget(m_defilement);
    racine->addWidget(corps.widget, 1);

    // The ages in words move on while the screen is shown.
    m_minuterie = Clock::current().periodic(kPusBattementMs, [this] {
        if (isVisible())
            reconstruire();
    });

    // A refused user gets the message at once and no listening starts. A screen without a user
    // goes on to the queued call, where ecouter() returns early and leaves the progress showing.
    if (m_deps.user && !autorise()) {
        afficher();
        return;
    }
    // Once the first frame is drawn.
    QMetaObject::invokeMethod(this, [this] { ecouter(); }, Qt::QueuedConnection);
}

ParcUsageScreen::~ParcUsageScreen()
{
    // The timer goes first, since its beat works on the index given away just below. After that
    // the index is moved from and nothing may read it.
    m_minuterie = {};
    if (m_index)
        releaseInBackground(std::move(m_index));
}

// Four conditions must hold: a user, the right, a configured operator tenant and the same tenant.
// The test for an empty id matters: without it, a user with an empty tenant id would match an
// operator id that was not configured, "" being equal to "".
bool ParcUsageScreen::autorise() const
{
    const std::optional<models::AppUser>& u = m_deps.user;
    return u && u->mayParcUsage() && !m_operatorTenantId.isEmpty() && u->tenantId == m_operatorTenantId;
}

bool ParcUsageScreen::administrateur() const
{
    return m_admin;
}

void ParcUsageScreen::fermerPage()
{
    if (m_deps.args.onBack)
        m_deps.args.onBack();
}

// Builds the content once, with empty texts. Later passes of afficher() change texts and
// visibility and move one shared body between cards, so no widget is created again when a reading
// or a filter changes.
QWidget* ParcUsageScreen::construireContenu(QWidget* parent)
{
    auto* contenu = new QWidget(parent);
    contenu->setObjectName(QStringLiteral("parcContenu"));
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    v->setSpacing(theme::space::m);

    m_banniere = new QFrame(contenu);
    m_banniere->setObjectName(QStringLiteral("parcBanniere"));
    pusTeinter(m_banniere, theme::warningOrange(), true);
    auto* b = new QVBoxLayout(m_banniere);
    b->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    m_banniereTexte = plainText(QString(), m_banniere, QStringLiteral("parcBanniereTexte"));
    b->addWidget(m_banniereTexte);
    v->addWidget(m_banniere);

    // The usage rate.
    auto* taux = new QFrame(contenu);
    taux->setObjectName(QStringLiteral("parcTauxBoite"));
    const QColor vert = parcCouleur(UsageEtat::actif);
    pusTeinter(taux, vert, false);
    auto* t = new QVBoxLayout(taux);
    t->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    t->setSpacing(theme::space::xs);
    t->addWidget(pusTexte(QStringLiteral("Taux d'utilisation du parc"), taux, QStringLiteral("parcTauxLegende"),
                          theme::TextRole::caption));
    auto* ligneTaux = new QHBoxLayout;
    ligneTaux->setSpacing(theme::space::m);
    m_taux = boldText(QString(), taux, QStringLiteral("parcTaux"), 30);
    pusCouleur(m_taux, theme::successGreen());
    ligneTaux->addWidget(m_taux);
    m_actifsSur = plainText(QString(), taux, QStringLiteral("parcActifsSur"));
    ligneTaux->addWidget(m_actifsSur, 1, Qt::AlignBottom);
    t->addLayout(ligneTaux);
    m_tauxNote = pusTexte(QString(), taux, QStringLiteral("parcTauxNote"), theme::TextRole::hint);
    t->addWidget(m_tauxNote);
    v->addWidget(taux);

    // The worrying states, each shown when it counts someone.
    const std::array<UsageEtat, 3> etats{UsageEtat::decrochage, UsageEtat::abandonne, UsageEtat::jamais};
    for (int k = 0; k < 3; ++k) {
        const UsageEtat etat = etats[k];
        const QColor couleur = parcCouleur(etat);
        // The place k is the only link between a box and its state. afficher() walks the same
        // three states in the same order, so a change to one list must be made in the other.
        BoiteEtat& e = m_boites[k];
        e.boite = new QFrame(contenu);
        e.boite->setObjectName(QStringLiteral("parcEtat_%1").arg(int(etat.valeur())));
        pusTeinter(e.boite, couleur, false);
        auto* h = new QHBoxLayout(e.boite);
        h->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
        h->setSpacing(theme::space::m);
        auto* pastille = new QLabel(etat.pastille(), e.boite);
        QFont f = pastille->font();
        f.setPixelSize(theme::text::title);
        pastille->setFont(f);
        h->addWidget(pastille);
        auto* colonne = new QVBoxLayout;
        colonne->setSpacing(0);
        e.titre = boldText(QString(), e.boite, e.boite->objectName() + QStringLiteral("Titre"), theme::text::body);
        pusCouleur(e.titre, couleur);
        colonne->addWidget(e.titre);
        colonne->addWidget(
            pusTexte(etat.consigne(), e.boite, e.boite->objectName() + QStringLiteral("Consigne"), theme::TextRole::hint));
        h->addLayout(colonne, 1);
        e.pourcent = boldText(QString(), e.boite, e.boite->objectName() + QStringLiteral("Pourcent"), theme::text::subtitle);
        pusCouleur(e.pourcent, couleur);
        h->addWidget(e.pourcent);
        v->addWidget(e.boite);
    }

    v->addWidget(construireFiltres(contenu));

    // The open tier's body moves into its card.
    m_corpsOuvert = new QWidget(contenu);
    m_corpsOuvert->setObjectName(QStringLiteral("parcCorpsOuvert"));
    auto* co = new QVBoxLayout(m_corpsOuvert);
    co->setContentsMargins(0, 0, 0, theme::space::s);
    co->setSpacing(theme::space::xs);
    m_boutonCampagne = new QPushButton(m_corpsOuvert);
    m_boutonCampagne->setObjectName(QStringLiteral("parcCampagne"));
    m_boutonCampagne->setCursor(Qt::PointingHandCursor);
    // m_palierOuvert is read at the moment of the click, not when the button is built, because
    // this one button serves whichever tier is open. The coroutine receives its own copy of the
    // key.
    connect(m_boutonCampagne, &QPushButton::clicked, this,
            [this] { QCoro::connect(campagne(m_palierOuvert), this, [] {}); });
    auto* ligneCampagne = new QHBoxLayout;
    ligneCampagne->setContentsMargins(theme::space::l, 0, theme::space::l, 0);
    ligneCampagne->addWidget(m_boutonCampagne);
    ligneCampagne->addStretch(1);
    co->addLayout(ligneCampagne);
    m_modele = new ParcLignesModel(this);
    m_liste = new QListView(m_corpsOuvert);
    m_liste->setObjectName(QStringLiteral("parcLignes"));
    m_liste->setModel(m_modele);
    m_delegue = new ParcLigneDelegate(m_liste);
    m_liste->setItemDelegate(m_delegue);
    m_liste->setFrameShape(QFrame::NoFrame);
    // The list does not scroll by itself: ajusterListe() gives it the summed height of its rows
    // and the page's scroll area does the scrolling.
    m_liste->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_liste->setSelectionMode(QAbstractItemView::NoSelection);
    m_liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_liste->setMouseTracking(true);
    m_liste->setFocusPolicy(Qt::NoFocus);
    m_liste->viewport()->setAutoFillBackground(false);
    m_liste->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    // The row buttons are painted, not widgets, so clicks and tooltips arrive at the viewport and
    // are resolved in eventFilter().
    m_liste->viewport()->installEventFilter(this);
    co->addWidget(m_liste);
    m_autres = pusTexte(QString(), m_corpsOuvert, QStringLiteral("parcAutres"), theme::TextRole::hint);
    m_autres->setContentsMargins(theme::space::l, 0, theme::space::l, 0);
    co->addWidget(m_autres);
    m_personne = pusTexte(QStringLiteral("Personne dans ce palier."), m_corpsOuvert, QStringLiteral("parcPersonne"),
                          theme::TextRole::muted);
    m_personne->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
    co->addWidget(m_personne);
    m_corpsOuvert->hide();

    for (int k = 0; k < kParcPaliers; ++k)
        v->addWidget(construireCarte(k, contenu));

    m_pied = pusTexte(QString(), contenu, QStringLiteral("parcPied"), theme::TextRole::hint);
    v->addWidget(m_pied);
    v->addStretch(1);
    return contenu;
}

QWidget* ParcUsageScreen::construireFiltres(QWidget* parent)
{
    auto* filtres = new QWidget(parent);
    filtres->setObjectName(QStringLiteral("parcFiltres"));
    auto* v = new QVBoxLayout(filtres);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::s);
    // Builds one row of three chips and wires them to the setter passed as a member pointer. The
    // key is copied into the click handler because the array ends with this call. The order "",
    // "oui", "non" is repeated in afficher(), which sets texts and checks by index. An empty key
    // is named "tous", giving for instance parcCompte_tous.
    const auto rangee = [&](std::array<QPushButton*, 3>& puces, const QString& prefixe, auto choisir) {
        auto* h = new QHBoxLayout;
        h->setSpacing(theme::space::s);
        const std::array<QString, 3> cles{QString(), QStringLiteral("oui"), QStringLiteral("non")};
        for (int k = 0; k < 3; ++k) {
            auto* puce = new QPushButton(filtres);
            puce->setObjectName(prefixe + (cles[k].isEmpty() ? QStringLiteral("tous") : cles[k]));
            // Qt flips a checkable button on a click, even the chip already in force. The setter
            // leads to afficher(), which checks the chips again from the filter: a click on "oui"
            // while "oui" is active unchecks it, then it is checked again.
            puce->setCheckable(true);
            puce->setCursor(Qt::PointingHandCursor);
            theme::ZeryaTheme::styleWith(puce, choiceChipStyle);
            connect(puce, &QPushButton::clicked, this, [this, choisir, cle = cles[k]] { (this->*choisir)(cle); });
            puces[k] = puce;
            h->addWidget(puce);
        }
        h->addStretch(1);
        v->addLayout(h);
    };
    rangee(m_puceAbonnement, QStringLiteral("parcAbonnement_"), &ParcUsageScreen::setFiltreAbonnement);
    m_indiceAbonnement = pusTexte(
        QStringLiteral("Les clients qui PAIENT aujourd'hui. Un abandonné dans cette liste est une résiliation en "
                       "préparation : c'est là que la visite rapporte."),
        filtres, QStringLiteral("parcIndiceAbonnement"), theme::TextRole::hint);
    v->addWidget(m_indiceAbonnement);
    rangee(m_puceCompte, QStringLiteral("parcCompte_"), &ParcUsageScreen::setFiltreCompte);

    m_recherche = new ZeryaSearchField([this](const QString& texte) { setRecherche(texte); },
                                       QStringLiteral("Entreprise, numéro, e-mail…"), QMargins(), QString(), filtres);
    m_recherche->setObjectName(QStringLiteral("parcRecherche"));
    v->addWidget(m_recherche);
    return filtres;
}

QWidget* ParcUsageScreen::construireCarte(int k, QWidget* parent)
{
    // k indexes ParcPalier::tous(), m_cartes and the view's counts by tier alike, so the list of
    // tiers must hold at least kParcPaliers entries, in one stable order.
    const ParcPalier& palier = ParcPalier::tous()[k];
    const QColor couleur = parcCouleur(palier.etat);
    CartePalier& c = m_cartes[k];
    c.carte = new QFrame(parent);
    c.carte->setObjectName(QStringLiteral("parcPalier_") + palier.cle);
    c.corps = new QVBoxLayout(c.carte);
    c.corps->setContentsMargins(0, 0, 0, 0);
    c.corps->setSpacing(0);
    auto* tete = new TapFrame(c.carte);
    tete->setObjectName(QStringLiteral("parcPalierTete_") + palier.cle);
    tete->setCursor(Qt::PointingHandCursor);
    tete->onTap = [this, cle = palier.cle] { basculerPalier(cle); };
    auto* h = new QHBoxLayout(tete);
    h->setContentsMargins(theme::space::l, theme::space::m, theme::space::m, theme::space::m);
    h->setSpacing(theme::space::m);
    auto* pastille = new QLabel(palier.etat.pastille(), tete);
    QFont f = pastille->font();
    f.setPixelSize(theme::text::title);
    pastille->setFont(f);
    h->addWidget(pastille);
    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(0);
    colonne->addWidget(boldText(palier.libelle, tete, QStringLiteral("parcPalierLibelle"), theme::text::body));
    colonne->addWidget(pusTexte(palier.detail, tete, QStringLiteral("parcPalierDetail"), theme::TextRole::hint));
    h->addLayout(colonne, 1);
    c.compte = boldText(QString(), tete, QStringLiteral("parcPalierCompte_") + palier.cle, theme::text::subtitle);
    pusCouleur(c.compte, couleur);
    h->addWidget(c.compte);
    c.fleche = new QLabel(tete);
    h->addWidget(c.fleche);
    c.corps->addWidget(tete);
    // styleCarte() writes to both the card and its arrow, so the two must exist before the
    // function is handed to the theme. It looks the tier up by k again at each call and so picks
    // up the current colours.
    theme::ZeryaTheme::follow(c.carte, [this, k] { styleCarte(k); });
    return c.carte;
}

void ParcUsageScreen::ecouter()
{
    if (!m_deps.user || !autorise())
        return; // the progress stays without a user
    m_tenantId = m_deps.user->tenantId;
    m_admin = m_deps.user->isAdmin();
    m_controleur->ecouter();
}

// A refused user does not count as loading, whatever the controller says. This agrees with
// afficher(), which tests the refusal before the loading state.
bool ParcUsageScreen::chargement() const
{
    return m_controleur->chargement() && !(m_deps.user && !autorise());
}

QCoro::Task<void> ParcUsageScreen::recevoir(models::ParcSnapshot snapshot)
{
    // Numbers this reading so that only the latest is kept. If readings 1 and 2 are being prepared
    // and 2 ends first, 1 resumes, finds m_receptions at 2 and is dropped. A failed reading raises
    // the counter too, with the same effect.
    const int numero = ++m_receptions;
    auto partage = std::make_shared<const models::ParcSnapshot>(std::move(snapshot));
    // The time is read here, on the UI thread, and handed over by value. The background work owns
    // its time and a share of the snapshot and touches no member of the screen.
    const QDateTime now = zerya::now().toLocalTime();
    auto preparer = [partage, now] { return std::make_shared<ParcUsageIndex>(partage, now); };
    const QPointer<ParcUsageScreen> self(this);
    QCoro::Task<std::shared_ptr<ParcUsageIndex>> tache = inBackground(std::move(preparer));
    std::shared_ptr<ParcUsageIndex> index = co_await std::move(tache);
    // Gone or outdated, the index is let go off the UI thread all the same.
    const auto lacher = qScopeGuard([&index] {
        if (index)
            releaseInBackground(std::move(index));
    });
    // The screen may have been destroyed during the wait, so this must come before any member is
    // read, the counter on the next line included.
    endIfGone(self);
    if (numero != m_receptions)
        co_return;
    // The move leaves the local pointer null, so the scope guard above has nothing to release on
    // this path. The replaced index goes to the background as well, and construire() comes last
    // because it reads the new one.
    std::shared_ptr<ParcUsageIndex> ancien = std::exchange(m_index, std::move(index));
    releaseInBackground(std::move(ancien));
    m_avecSnapshot = true;
    m_controleur->releveMontre();
    construire();
}

void ParcUsageScreen::recevoirMarques(QMap<QString, ParcAction> marques)
{
    m_controleur->setMarques(std::move(marques));
}

void ParcUsageScreen::setFiltreCompte(const QString& cle)
{
    m_filtres.compte = cle;
    construire();
}

void ParcUsageScreen::setFiltreAbonnement(const QString& cle)
{
    m_filtres.abonnement = cle;
    construire();
}

void ParcUsageScreen::setRecherche(const QString& texte)
{
    // The filter keeps a trimmed lower-case form while the field keeps what was typed: " Awa "
    // filters on "awa".
    m_filtres.recherche = texte.trimmed().toLower();
    // Applies when the text comes from code and not from the field. Should writing to the field
    // call back here, the two texts are then equal and the branch is skipped, so there is no loop.
    if (m_recherche && m_recherche->text() != texte) {
        m_recherche->lineEdit()->setText(texte);
        m_recherche->setTrailing(false, !texte.isEmpty());
    }
    construire();
}

void ParcUsageScreen::basculerPalier(const QString& cle)
{
    // At most one tier is open, and an empty key means none. With "a" open, a tap on "a" closes
    // it, and a tap on "b" opens "b" and closes "a" in the same step.
    m_palierOuvert = m_palierOuvert == cle ? QString() : cle;
    construire();
}

void ParcUsageScreen::reconstruire()
{
    construire();
}

void ParcUsageScreen::charger()
{
    // Starts listening only if the controller is not doing so already, which makes a repeated call
    // harmless to the subscription; the page is rebuilt either way.
    if (!m_controleur->ecoute())
        ecouter();
    construire();
}

void ParcUsageScreen::construire()
{
    ++m_constructions;
    // While loading, after an error or with an empty index, m_vue and the rows keep their previous
    // content. That content does not show, because afficher() returns in those same cases before
    // it reads m_vue.
    if (m_index && !m_index->vide() && !m_controleur->chargement() && m_controleur->erreur().isEmpty()) {
        const QDateTime now = zerya::now().toLocalTime();
        m_vue = m_index->calculer(m_filtres, m_palierOuvert, now);
        const ParcPalier* ouvert = nullptr;
        for (const ParcPalier& p : ParcPalier::tous())
            if (p.cle == m_palierOuvert)
                ouvert = &p;
        // With no open tier, or a key that matches none, the model gets an empty list and so drops
        // its rows. It is fed in the same pass as m_vue because its rows hold positions that make
        // sense only in the current index.
        m_modele->montrer(*m_index, ouvert ? m_vue.membresOuverts : QList<int>(), m_controleur->marques(),
                          ouvert ? parcCouleur(ouvert->etat) : QColor(), now);
    }
    afficher();
    emit construit();
}

void ParcUsageScreen::afficherMessage(const QString& texte, bool icone)
{
    m_messageIcone->setVisible(icone);
    m_messageTexte->setText(texte);
    m_pile->setCurrentWidget(m_pageMessage);
}

// Chooses one page by a fixed order of tests: refusal, loading, error, no data, content. The order
// counts, since a refused user must not see a progress or an error, and the code after the last
// return relies on a filled index and a computed view.
void ParcUsageScreen::afficher()
{
    m_releve.setOccupe(m_controleur->rafraichissement());
    if (m_deps.user && !autorise()) {
        const bool operateur = !m_operatorTenantId.isEmpty() && m_deps.user->tenantId == m_operatorTenantId;
        afficherMessage(operateur ? pusRefusDroit() : pusRefusOperateur(), false);
        return;
    }
    if (m_controleur->chargement()) {
        m_pile->setCurrentIndex(0);
        return;
    }
    if (!m_controleur->erreur().isEmpty()) {
        afficherMessage(QStringLiteral("Relevé illisible : ") + m_controleur->erreur(), false);
        return;
    }
    // The index exists from the constructor on, empty at first, so this reference is valid before
    // any reading has arrived. Emptiness is tested just below, through the flag and vide().
    const models::ParcSnapshot& s = m_index->snapshot();
    if (!m_avecSnapshot || m_index->vide()) {
        afficherMessage(m_avecSnapshot && !s.erreurDosra.isEmpty()
                            ? QStringLiteral("Dosra n'a pas répondu au dernier relevé :\n") + s.erreurDosra
                            : QStringLiteral("Aucun relevé pour l'instant.\nIl est posé chaque nuit — ou tout de suite, "
                                             "avec le bouton ↻."),
                        true);
        return;
    }
    m_pile->setCurrentWidget(m_defilement);
    const ParcVue& v = m_vue;

    m_banniere->setVisible(!s.erreurDosra.isEmpty());
    m_banniereTexte->setText(QStringLiteral("⚠ Dosra n'a pas répondu au dernier relevé (") + s.erreurDosra +
                             QStringLiteral("). Les dates affichées sont celles du relevé précédent."));

    const int actifs = v.compte(UsageEtat::actif);
    // The rate and the percentages of the state boxes are taken over v.gardees, whereas the filter
    // chips further down count from v.total.
    m_taux->setText(parcTaux(actifs, v.gardees) + QStringLiteral(" %"));
    m_actifsSur->setText(QString::number(actifs) + QStringLiteral(" actifs sur ") + QString::number(v.gardees));
    QString note = QStringLiteral("Actif = une vente enregistrée dans les 7 derniers jours.");
    if (v.medianeJours)
        note += QStringLiteral(" Ancienneté médiane du parc : ") + QString::number(parcMois(*v.medianeJours)) +
                QStringLiteral(" mois.");
    m_tauxNote->setText(note);
    const std::array<UsageEtat, 3> etats{UsageEtat::decrochage, UsageEtat::abandonne, UsageEtat::jamais};
    for (int k = 0; k < 3; ++k) {
        const int c = v.compte(etats[k]);
        m_boites[k].boite->setVisible(c > 0);
        m_boites[k].titre->setText(QString::number(c) + QStringLiteral(" — ") + etats[k].libelle());
        m_boites[k].pourcent->setText(QString::number(parcPourcent(c, v.gardees)) + QStringLiteral(" %"));
    }

    const std::array<QString, 3> cles{QString(), QStringLiteral("oui"), QStringLiteral("non")};
    // The third count is the total less the second, so the two always add up to the first: with
    // 100 in total and 37 paying, the chips read 100, 37 and 63. The account chips work the same
    // way.
    const std::array<QString, 3> textesAbonnement{
        QStringLiteral("Tous (") + QString::number(v.total) + QStringLiteral(")"),
        QStringLiteral("💳 Abonnement en cours (") + QString::number(v.aJour) + QStringLiteral(")"),
        QStringLiteral("Abonnement expiré (") + QString::number(v.total - v.aJour) + QStringLiteral(")")};
    const std::array<QString, 3> textesCompte{
        QStringLiteral("Tout le parc (") + QString::number(v.total) + QStringLiteral(")"),
        QStringLiteral("Avec compte Dosra (") + QString::number(v.avecCompte) + QStringLiteral(")"),
        QStringLiteral("Sans compte Dosra (") + QString::number(v.total - v.avecCompte) + QStringLiteral(")")};
    for (int k = 0; k < 3; ++k) {
        m_puceAbonnement[k]->setText(textesAbonnement[k]);
        m_puceAbonnement[k]->setChecked(m_filtres.abonnement == cles[k]);
        m_puceCompte[k]->setText(textesCompte[k]);
        m_puceCompte[k]->setChecked(m_filtres.compte == cles[k]);
    }
    m_indiceAbonnement->setVisible(m_filtres.abonnement == QLatin1String("oui"));

    const QList<ParcPalier>& paliers = ParcPalier::tous();
    bool ouvertTrouve = false;
    for (int k = 0; k < kParcPaliers && k < paliers.size(); ++k) {
        const ParcPalier& p = paliers[k];
        const bool ouvert = p.cle == m_palierOuvert;
        CartePalier& c = m_cartes[k];
        c.compte->setText(QString::number(v.parPalier[k]));
        if (c.carte->property("ouvert") != QVariant(ouvert))
            styleCarte(k); // a style sheet costs: only when the card opens or closes
        if (!ouvert)
            continue;
        ouvertTrouve = true;
        // One body, with its list and campaign button, serves all the cards. Adding it to a card's
        // layout gives it a new parent, so this is done only when it stands in another card.
        if (m_corpsOuvert->parentWidget() != c.carte)
            c.corps->addWidget(m_corpsOuvert);
        const int membres = int(v.membresOuverts.size());
        const QColor couleur = parcCouleur(p.etat);
        m_boutonCampagne->setVisible(membres > 0);
        m_boutonCampagne->setText(QStringLiteral("Campagne (") + QString::number(membres) + QStringLiteral(")"));
        // The property remembers the colour last applied, so the icon and the style sheet are
        // rebuilt only when a tier of another colour opens. On the first pass it is unset, which
        // differs from any colour.
        if (m_boutonCampagne->property("couleur") != QVariant(couleur)) {
            m_boutonCampagne->setProperty("couleur", couleur);
            m_boutonCampagne->setIcon(icons::icon(u"campaign", couleur, 18));
            m_boutonCampagne->setStyleSheet(
                QStringLiteral("QPushButton{color:%1;background:%2;border:1px solid %3;border-radius:%4px;"
                               "padding:6px 12px;font-weight:600;}")
                    .arg(theme::css(couleur), pusCss(couleur, 0.08), pusCss(couleur, 0.5))
                    .arg(theme::radius::l));
        }
        m_liste->setVisible(membres > 0);
        m_autres->setVisible(membres > kParcLignesMax);
        // With the limit at 60, 75 members read "et 15 autres". Below the limit the difference is
        // negative, as with 40 members and -20, but the line above has hidden the label.
        m_autres->setText(QStringLiteral("… et ") + QString::number(membres - kParcLignesMax) +
                          QStringLiteral(" autres. La campagne les inclut tous ; affinez la recherche pour les voir."));
        m_personne->setVisible(membres == 0);
        // The body was hidden when built and is hidden again whenever no tier is open, so it has
        // to be shown explicitly. The list is sized after that, since its width depends on the
        // card it now stands in.
        m_corpsOuvert->show();
        ajusterListe();
    }
    if (!ouvertTrouve)
        m_corpsOuvert->hide();

    QString pied = QStringLiteral("Relevé du ") + parcQuand(s.releveA) + QStringLiteral(" · ") +
                   QString::number(s.fiches.size()) + QStringLiteral(" fiche(s) rapprochées sur ") +
                   QString::number(s.dosraClients) + QStringLiteral(" compte(s) connus de Dosra.");
    // The gap is explained only when there are fewer files than accounts: 180 files for 200
    // accounts add the sentence, equal numbers do not.
    if (s.fiches.size() < s.dosraClients)
        pied += QStringLiteral(" L'écart : des comptes Dosra sans fiche Zerya portant leur identifiant.");
    m_pied->setText(pied);
}

void ParcUsageScreen::styleCarte(int k)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    const ParcPalier& p = ParcPalier::tous()[k];
    const bool ouvert = p.cle == m_palierOuvert;
    CartePalier& c = m_cartes[k];
    // afficher() compares this property with the wanted state to decide whether to restyle. It
    // must be written together with the style, otherwise a card would keep its old look or be
    // restyled on each pass.
    c.carte->setProperty("ouvert", ouvert);
    const QString bord = ouvert ? pusCss(parcCouleur(p.etat), 0.5) : theme::css(t.divider);
    c.carte->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:%4px;}")
                               .arg(c.carte->objectName(), theme::css(t.surface), bord)
                               .arg(theme::radius::l));
    icons::setGlyph(c.fleche, ouvert ? u"keyboard_arrow_up" : u"keyboard_arrow_down", t.hint, 22);
}

void ParcUsageScreen::ajusterListe()
{
    // Before the first layout the viewport may have no width; a floor of 1 keeps the row heights
    // computed from a positive number.
    const int largeur = std::max(1, m_liste->viewport()->width());
    m_delegue->setLargeur(largeur);
    int hauteur = 0;
    for (int r = 0; r < m_modele->rowCount(); ++r)
        hauteur += ParcLigneDelegate::hauteur(m_modele->ligne(r), largeur);
    // A new height causes a resize event, which queues another call to this method. Skipping an
    // unchanged height lets that exchange end once the size is stable.
    if (m_liste->height() != hauteur)
        m_liste->setFixedHeight(hauteur);
    // setLargeur() merely stores the number and tells the view nothing, so the rows must be laid
    // out again here for the new width to take effect.
    m_liste->doItemsLayout();
}

bool ParcUsageScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (m_liste && watched == m_liste->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* souris = static_cast<QMouseEvent*>(event);
            const QPoint pos = souris->position().toPoint();
            const QModelIndex i = m_liste->indexAt(pos);
            if (souris->button() == Qt::LeftButton && i.isValid()) {
                const std::optional<ParcBouton> b = ParcLigneDelegate::boutonEn(m_liste->visualRect(i), pos);
                // A left click beside the buttons still counts: it passes no button, which
                // actionner() takes as a click on the row itself. The event then goes on to the
                // view, as the case ends with a break.
                actionner(i.row(), b ? std::optional<int>(int(*b)) : std::nullopt);
            }
            break;
        }
        case QEvent::ToolTip: {
            auto* aide = static_cast<QHelpEvent*>(event);
            const QModelIndex i = m_liste->indexAt(aide->pos());
            const std::optional<ParcBouton> b =
                i.isValid() ? ParcLigneDelegate::boutonEn(m_liste->visualRect(i), aide->pos()) : std::nullopt;
            // Outside a button, any tooltip still showing is hidden and the event ends here. A
            // button without data does get its tooltip, with a suffix saying that the value is
            // missing.
            if (!b) {
                QToolTip::hideText();
                event->ignore();
                return true;
            }
            QString texte = ParcLigneDelegate::tooltip(*b);
            if (!m_modele->ligne(i.row()).actif(*b))
                texte += QStringLiteral(" — non renseigné");
            QToolTip::showText(aide->globalPos(), texte, m_liste->viewport());
            return true;
        }
        case QEvent::Resize:
            // Queued because ajusterListe() may change the list's height, which should not happen
            // inside the resize event being delivered.
            if (m_modele->rowCount() > 0 && m_delegue)
                QMetaObject::invokeMethod(this, [this] { ajusterListe(); }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

models::ClientCible ParcUsageScreen::cible(const ParcFiche& fiche) const
{
    return models::ClientCible{fiche.id, fiche.nom, fiche.phone, fiche.email};
}

void ParcUsageScreen::actionner(int row, std::optional<int> bouton)
{
    // ligne() indexes the list without a check, so the range is tested here first.
    if (row < 0 || row >= m_modele->rowCount())
        return;
    const ParcLigne& ligne = m_modele->ligne(row);
    // A row number is not an index position: row 0 of the open tier may stand for position 41. The
    // file is copied, so what follows does not depend on the index staying in place.
    const ParcFiche fiche = m_index->fiche(ligne.position);
    const models::ClientCible c = cible(fiche);
    if (!bouton) {
        if (!fiche.id.isEmpty())
            ouvrirDiscussion(c);
        return;
    }
    const auto b = static_cast<ParcBouton>(*bouton);
    // An inactive button swallows the click; it does not fall back to opening the discussion as a
    // click beside the buttons does.
    if (!ligne.actif(b))
        return;
    switch (b) {
    case ParcBouton::whatsapp:
        whatsappExterne(c);
        break;
    case ParcBouton::appeler:
        appelerNumero(fiche.phone);
        break;
    case ParcBouton::email:
        lancer(ecrireAuClient(c));
        break;
    case ParcBouton::echanges:
        lancer(derniersEchanges(c));
        break;
    case ParcBouton::noter:
        QCoro::connect(marquer(ligne.position), this, [] {});
        break;
    case ParcBouton::numeros:
        lancer(tousLesNumeros(c));
        break;
    }
}

QCoro::Task<std::optional<ParcChoixMarque>> ParcUsageScreen::ouvrirMarque(ParcFiche fiche,
                                                                         std::optional<ParcAction> marque)
{
    // A chooser given in the dependencies replaces the standard sheet. Only one branch of the
    // choice is evaluated, so the two arguments are moved once. An empty result makes marquer()
    // stop without writing.
    QCoro::Task<std::optional<ParcChoixMarque>> choix =
        m_deps.choisirMarque ? m_deps.choisirMarque(this, std::move(fiche), std::move(marque))
                             : choisirMarqueParc(this, std::move(fiche), std::move(marque));
    co_return co_await std::move(choix);
}

QCoro::Task<void> ParcUsageScreen::marquer(int position)
{
    // The rule again: a write never rests on the screen having opened.
    if (!autorise() || !m_controleur->peutEcrire() || position < 0 || position >= m_index->taille())
        co_return;
    // A copy, because a new reading may replace the index while the sheet is open. For the same
    // reason the write below goes by the file's id: after such a change the position could point
    // at another client.
    const ParcFiche fiche = m_index->fiche(position);
    if (fiche.id.isEmpty())
        co_return;
    std::optional<ParcAction> marque;
    if (const auto m = m_controleur->marques().constFind(fiche.id); m != m_controleur->marques().cend())
        marque = *m;
    QCoro::Task<std::optional<ParcChoixMarque>> feuille = ouvrirMarque(fiche, marque);
    const std::optional<ParcChoixMarque> choix = co_await guarded(this, std::move(feuille));
    // The rights are tested a second time, since the sheet may have stayed open for a long while.
    // No choice means no write.
    if (!choix || !autorise())
        co_return;
    co_await m_controleur->marquer(fiche.id, choix->cle, choix->note, messages());
}

// The messenger outlives the screen: the outcome shows even after it closed.
state::ParcUsageController::Messages ParcUsageScreen::messages()
{
    // The callbacks hold the top-level window, not the screen, and through a pointer that turns
    // null when the window goes; a late outcome is then dropped.
    const QPointer<QWidget> messager = window();
    return {[messager](const QString& texte) {
                if (messager)
                    SnackBar::success(messager, texte);
            },
            [messager](const QString& texte) {
                if (messager)
                    SnackBar::failure(messager, texte);
            }};
}

QCoro::Task<void> ParcUsageScreen::campagne(QString cle)
{
    if (!autorise())
        co_return;
    const ParcPalier* palier = nullptr;
    for (const ParcPalier& p : ParcPalier::tous())
        if (p.cle == cle)
            palier = &p;
    if (!palier)
        co_return;
    // For the open tier, the members are the ones already counted on the button; for another key
    // they are computed with the same filters. Both lists are complete, not cut to the rows shown,
    // as the note under the list promises.
    const QList<int> membres = cle == m_palierOuvert
                                   ? m_vue.membresOuverts
                                   : m_index->calculer(m_filtres, cle, zerya::now().toLocalTime()).membresOuverts;
    // The targets are copied out of the index before the first wait, so a reading that arrives
    // while the sheet is open does not change who is written to.
    QList<models::WriteTarget> cibles;
    cibles.reserve(membres.size());
    for (int i : membres) {
        const ParcFiche& f = m_index->fiche(i);
        cibles.append(models::WriteTarget{f.nom, f.phone, f.email, f.id});
    }
    const QString libelle = parcLibelleCampagne(palier->libelle, m_filtres);
    if (m_deps.campagne) {
        QCoro::Task<void> feuille = m_deps.campagne(this, libelle, std::move(cibles));
        co_await std::move(feuille);
        co_return;
    }
    // The write-to-many sheet belongs to the templates: opened by name.
    QVariantList liste;
    // Screen parameters travel as variants, so the targets are turned into maps here; an injected
    // campaign function receives them typed instead.
    liste.reserve(cibles.size());
    for (const models::WriteTarget& c : std::as_const(cibles))
        liste.append(c.toMap());
    ScreenArgs args;
    args.context = m_deps.args.context;
    args.params = {{QStringLiteral("audienceLabel"), libelle}, {QStringLiteral("targets"), liste}};
    co_await openSheet(QStringLiteral("WriteToClientCampaign"), std::move(args), this);
}

QCoro::Task<void> ParcUsageScreen::rafraichir()
{
    // Checked here too, as the button's presence is only a matter of display. Page and listening
    // are touched afterwards only if the refresh succeeded.
    if (!autorise() || !administrateur())
        co_return;
    const bool reussi = co_await m_controleur->rafraichir(messages());
    if (reussi)
        charger();
}

QWidget* creerParcUsageScreen(const ScreenArgs& args, QWidget* parent)
{
    ParcUsageScreen::Deps deps;
    // Without a session the user stays unset and the screen remains on its progress page. The
    // other dependencies keep their defaults, so the operator's tenant comes from the cloud
    // settings and the standard sheets are used.
    if (args.context.auth)
        deps.user = args.context.auth->user();
    deps.args = args;
    return new ParcUsageScreen(std::move(deps), parent);
}

} // namespace zerya::ui
