/*
 * Builds the page of a clock-in station: a block drawing a time-based code and its QR, set beside
 * or above the day's attendance list. The controller holds the secret, the rows and the loading
 * and failure states; its changed signal hands the secret to the block and lets montrer() choose
 * between the waiting, failure and content pages, while journeeLue refills the list. One timer
 * moves the displayed moment forward and another reads the list again. The menu starts coroutines
 * that clock a worker in or out by hand, refresh the list or sign the station out.
 */
#include "attendance/ui/presence_station_screen.h"

#include "attendance/data/confirmation_rh.h"
#include "attendance/state/presence_station_controller.h"
#include "attendance/ui/bloc_code_poste.h"
#include "attendance/ui/choisir_travailleur_sheet.h"
#include "attendance/ui/confirmation_rh_dialog.h"
#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/cloud/network_service.h"
#include "common/models/code_pointage.h"
#include "common/models/date_texte.h"
#include "common/models/minutes_du_jour.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "session/workspace_session.h"
#include "sync/file_argent.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

// Below this part of the slice the bar turns orange: the last 7.5 s.
constexpr double kPosteFinDeTranche = 0.25;

// A row of the result dialog: its label at the left, its value in bold at
// the right, dark orange for an alert.
QWidget* posteLigneInfo(QWidget* parent, const QString& libelle, const QString& valeur, bool alerte)
{
    auto* ligne = new QWidget(parent);
    ligne->setObjectName(QStringLiteral("stationResultatLigne"));
    auto* lay = new QHBoxLayout(ligne);
    lay->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    auto* gauche = new QLabel(libelle, ligne);
    gauche->setObjectName(QStringLiteral("stationResultatLibelle"));
    lay->addWidget(gauche, 1);
    auto* droite = new QLabel(valeur, ligne);
    droite->setObjectName(QStringLiteral("stationResultatValeur"));
    QFont f = droite->font();
    f.setBold(true);
    droite->setFont(f);
    if (alerte)
        droite->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::warningOrange())));
    lay->addWidget(droite);
    return ligne;
}

} // namespace

// The order matters: the block and the list are built first, then the controller whose signals
// fill them, then the timers and montrer(), which use the controller without testing the pointer.
// Read m_deps rather than deps in the body, since the parameter has been moved from.
PresenceStationScreen::PresenceStationScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("presenceStationScreen"));
    // With nobody signed in the tenant id stays empty, and the controller's demarrer() is then not
    // called at the end of the constructor.
    m_tenantId = m_deps.user ? m_deps.user->tenantId : QString();
    m_moment = zerya::now().toLocalTime();

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    m_menuBouton = new QToolButton(this);
    m_menuBouton->setObjectName(QStringLiteral("stationMenu"));
    m_menuBouton->setAutoRaise(true);
    m_menuBouton->setToolTip(QStringLiteral("Enregistrer à la main"));
    m_menuBouton->setPopupMode(QToolButton::InstantPopup);
    m_menuBouton->setIconSize(QSize(22, 22));
    theme::ZeryaTheme::follow(m_menuBouton, [b = m_menuBouton] {
        b->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    m_menu = new QMenu(m_menuBouton);
    m_menu->setObjectName(QStringLiteral("stationMenuListe"));
    struct Entree {
        const char16_t* valeur;
        const char16_t* icone;
        const char* titre;
        const char* sousTitre;
    };
    // The closure connected to each action holds its own copy of valeur, because the Entree and
    // this helper are gone by the time the action is triggered.
    const auto ajouter = [this](const Entree& e) {
        const QString valeur = QString::fromUtf16(e.valeur);
        IconMenuItem* item = IconMenuItem::add(m_menu, valeur, QStringView(e.icone), QString::fromUtf8(e.titre),
                                               QString::fromUtf8(e.sousTitre));
        // An entry with an empty subtitle hides the label meant for it, found by its object name:
        // the entry's value followed by "Subtitle". The test on the pointer covers an item without
        // such a label.
        if (QByteArrayView(e.sousTitre).isEmpty())
            if (auto* sous = item->findChild<QLabel*>(valeur + QStringLiteral("Subtitle")))
                sous->hide();
        connect(item->action(), &QAction::triggered, this, [this, valeur] { actionMenu(valeur); });
    };
    ajouter({u"arrivee", u"login", "Enregistrer une arrivée", "Pour qui n'a pas de téléphone"});
    ajouter({u"sortie", u"logout", "Enregistrer une sortie", ""});
    m_menu->addSeparator();
    ajouter({u"relire", u"refresh", "Rafraîchir la liste", ""});
    m_menu->addSeparator();
    ajouter({u"sortir", u"power_settings_new", "Se déconnecter", "Libère la tablette"});
    m_menuBouton->setMenu(m_menu);
    // Hidden until montrer() finds a secret, since actionMenu() refuses every entry without one.
    m_menuBouton->hide();

    auto* barre = new ZeryaAppBar(QStringLiteral("Pointage"), {m_menuBouton}, nullptr, m_deps.avecRetour, this);
    barre->setObjectName(QStringLiteral("stationAppBar"));
    if (m_deps.context.tenant)
        barre->followWorkspace(m_deps.context.tenant);
    connect(barre, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    racine->addWidget(barre);

    m_corps = new QStackedWidget(this);
    m_corps->setObjectName(QStringLiteral("stationCorps"));
    racine->addWidget(m_corps, 1);

    m_attente = new QWidget(m_corps);
    m_attente->setObjectName(QStringLiteral("stationChargement"));
    auto* attente = new QVBoxLayout(m_attente);
    attente->addStretch(1);
    attente->addWidget(new ProgressRing(theme::space::xxl, 3, m_attente), 0, Qt::AlignCenter);
    attente->addStretch(1);
    m_corps->addWidget(m_attente);

    m_contenu = new QWidget(m_corps);
    m_contenu->setObjectName(QStringLiteral("stationContenu"));
    auto* contenu = new QVBoxLayout(m_contenu);
    contenu->setContentsMargins(0, 0, 0, 0);
    contenu->setSpacing(0);
    m_corps->addWidget(m_contenu);

    // The block and the list get a parent here but no place in a layout. disposer() puts both in
    // position the first time the content is shown.
    m_bloc = new BlocCodePoste(m_contenu);
    m_bloc->tenantId = m_tenantId;
    m_bloc->moment = m_moment;

    // The list of the day: header, offline mark and note, then the rows.
    m_liste = new QWidget(m_contenu);
    m_liste->setObjectName(QStringLiteral("stationListe"));
    auto* liste = new QVBoxLayout(m_liste);
    liste->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    liste->setSpacing(theme::space::s);
    auto* tete = new QHBoxLayout;
    m_entete = new QLabel(m_liste);
    m_entete->setObjectName(QStringLiteral("stationEntete"));
    QFont gras = m_entete->font();
    gras.setBold(true);
    m_entete->setFont(gras);
    tete->addWidget(m_entete, 1);
    m_horsLigne = new QWidget(m_liste);
    m_horsLigne->setObjectName(QStringLiteral("stationHorsLigne"));
    auto* horsLigne = new QHBoxLayout(m_horsLigne);
    horsLigne->setContentsMargins(0, 0, 0, 0);
    horsLigne->setSpacing(theme::space::xs);
    auto* nuage = new QLabel(m_horsLigne);
    theme::ZeryaTheme::follow(nuage, [nuage] {
        icons::setGlyph(nuage, u"cloud_off", theme::ZeryaTheme::current().hint, theme::text::subtitle);
    });
    horsLigne->addWidget(nuage);
    auto* horsLigneTexte = new QLabel(QStringLiteral("hors ligne"), m_horsLigne);
    theme::ZeryaTheme::setTextRole(horsLigneTexte, theme::TextRole::hint);
    horsLigne->addWidget(horsLigneTexte);
    tete->addWidget(m_horsLigne);
    liste->addLayout(tete);
    m_note = new QLabel(QStringLiteral("Le code fonctionne quand même : il se calcule sur cet appareil. Seule cette "
                                       "liste attend le réseau."),
                        m_liste);
    m_note->setObjectName(QStringLiteral("stationNote"));
    m_note->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_note, theme::TextRole::hint);
    liste->addWidget(m_note);
    liste->addWidget(theme::ZeryaTheme::divider(m_liste));
    m_rangees = new QVBoxLayout;
    m_rangees->setSpacing(0);
    liste->addLayout(m_rangees);
    liste->addStretch(1);
    remplirListe();

    state::PresenceStationController::Deps flux;
    flux.tenantId = m_tenantId;
    flux.documents = m_deps.documents;
    flux.client = m_deps.client;
    // The session may be absent, so the coordinator may be null. A queue supplied through Deps
    // takes precedence over the one obtained from the session.
    sync::SyncCoordinator* file = m_deps.context.session ? &m_deps.context.session->sync() : nullptr;
    flux.file = m_deps.file ? m_deps.file : sync::fileArgentDe(file);
    flux.secrets = m_deps.secrets;
    flux.auth = m_deps.auth;
    flux.oublierJetonPush = m_deps.oublierJetonPush;
    flux.deconnecter = m_deps.deconnecter;
    flux.session = m_deps.context.auth;
    m_controleur = new state::PresenceStationController(std::move(flux), this);
    // The secret goes to the block before montrer() can bring the content page forward, so the
    // block is not revealed with an outdated secret.
    connect(m_controleur, &state::PresenceStationController::changed, this, [this] {
        m_bloc->secret = m_controleur->secret();
        montrer();
    });
    connect(m_controleur, &state::PresenceStationController::journeeLue, this, &PresenceStationScreen::remplirListe);

    m_battement = Clock::current().periodic(kBattementMs, [this] { battement(); });
    m_relecture = Clock::current().periodic(kRelectureMs, [this] { lancer(m_controleur->relire()); });
    if (!m_tenantId.isEmpty())
        lancer(m_controleur->demarrer());
    // Chooses the first page at once from the controller's present state, without waiting for a
    // changed signal.
    montrer();
}

PresenceStationScreen::~PresenceStationScreen() = default;

// The smaller of two factors wins, so the block fits both ways. Width can only enlarge (1.0 to
// 2.2), while height may also shrink (0.8 to 2.2). For 760 by 960: 760 / 380 = 2.0 and 960 / 640 =
// 1.5, giving 1.5. A width that is not finite counts as 360, which clamps to 1.0.
double PresenceStationScreen::echelle(double largeur, double hauteur)
{
    const double w = std::isfinite(largeur) ? largeur : 360.0;
    const double parLargeur = std::clamp(w / 380.0, 1.0, 2.2);
    const double parHauteur = std::clamp(hauteur / 640.0, 0.8, 2.2);
    return std::min(parLargeur, parHauteur);
}

// The limits apply before the scale reaches its own ends: 0.8 would give 176 and is raised to 180,
// and from 2.0 upwards the side stays at 440.
double PresenceStationScreen::coteQr(double echelle)
{
    return std::clamp(220.0 * echelle, 180.0, 440.0);
}

QString PresenceStationScreen::heureDuJour(const QDateTime& moment)
{
    return moment.time().toString(QStringLiteral("HH:mm:ss"));
}

// dayOfWeek() counts from 1 for Monday to 7 for Sunday, and the day number is written without a
// leading zero.
QString PresenceStationScreen::dateEnMots(const QDate& jour)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(models::nomDuJour(jour.dayOfWeek()))
        .arg(jour.day())
        .arg(models::nomDuMois(jour.month()))
        .arg(jour.year());
}

QString PresenceStationScreen::legende()
{
    return BlocCodePoste::legende();
}

// Cuts after the third character, so "482913" reads "482 913". A code of three characters or fewer
// keeps a trailing space, and an empty one becomes a single space; codeAffiche() therefore tests
// the secret before calling this.
QString PresenceStationScreen::codeEnDeux(const QString& code)
{
    return code.left(3) + u' ' + code.mid(3);
}

// The limit itself still counts as red: 0.25 gives red, 0.24 gives orange.
QColor PresenceStationScreen::couleurBarre(double fraction)
{
    return fraction >= kPosteFinDeTranche ? theme::brandRed() : theme::warningOrange();
}

// A row counts as present once it has an arrival time, whether or not an exit follows. Eight rows
// with five arrivals and two late give "5 sur 8 présents · 2 en retard"; with nobody late the
// second part is dropped. An empty list gets a plain title rather than "0 sur 0".
QString PresenceStationScreen::entete(const QList<models::LigneJournee>& lignes)
{
    if (lignes.isEmpty())
        return QStringLiteral("La journée");
    const auto presents = std::count_if(lignes.begin(), lignes.end(), [](const auto& l) { return l.arriveeMin.has_value(); });
    const auto retards = std::count_if(lignes.begin(), lignes.end(), [](const auto& l) { return l.situation.retardMin > 0; });
    QString texte = QStringLiteral("%1 sur %2 présents").arg(presents).arg(lignes.size());
    if (retards >= 1)
        texte += QStringLiteral(" · %1 en retard").arg(retards);
    return texte;
}

// A missing arrival decides the whole text, so lateness or an exit is mentioned only after an
// arrival. The parts keep a fixed order: arrival, lateness, exit.
QString PresenceStationScreen::detailLigne(const models::LigneJournee& ligne)
{
    if (!ligne.arriveeMin)
        return QStringLiteral("pas encore pointé");
    QStringList parts{QStringLiteral("arrivé ") + models::heureDeMinutes(ligne.arriveeMin)};
    if (ligne.situation.retardMin > 0)
        parts << QStringLiteral("retard ") + models::dureeEnMots(ligne.situation.retardMin);
    if (ligne.sortieMin)
        parts << QStringLiteral("sorti ") + models::heureDeMinutes(ligne.sortieMin);
    return parts.join(QStringLiteral(" · "));
}

// This and the next accessors read the controller directly; the screen keeps no second copy of
// that state that could fall out of step.
bool PresenceStationScreen::chargement() const
{
    return m_controleur->chargement();
}

const QString& PresenceStationScreen::messagePanne() const
{
    return m_controleur->panne();
}

bool PresenceStationScreen::listeEnLigne() const
{
    return m_controleur->enLigne();
}

const QList<models::LigneJournee>& PresenceStationScreen::lignes() const
{
    return m_controleur->lignes();
}

// The code, the QR payload and the bar's fraction are computed from m_moment, not from a fresh
// reading of the clock. All three therefore describe the same instant, the one last given to the
// block, even if a slice ends between two calls.
QString PresenceStationScreen::codeAffiche() const
{
    const QString& secret = m_controleur->secret();
    return secret.isEmpty() ? QString() : codeEnDeux(models::codePointage(secret, m_moment));
}

QString PresenceStationScreen::chargeAffichee() const
{
    const QString& secret = m_controleur->secret();
    return secret.isEmpty() ? QString() : models::chargeQr(m_tenantId, secret, m_moment);
}

double PresenceStationScreen::fractionAffichee() const
{
    return models::fractionRestante(m_moment);
}

QWidget* PresenceStationScreen::blocCode() const
{
    return m_bloc;
}

// Separators are returned as empty strings, so the positions match the menu. isHidden() tells
// whether the button itself was hidden, so the answer does not depend on the window being on
// screen.
QStringList PresenceStationScreen::valeursDuMenu() const
{
    QStringList valeurs;
    if (m_menuBouton->isHidden())
        return valeurs;
    for (QAction* a : m_menu->actions())
        valeurs << (a->isSeparator() ? QString() : a->data().toString());
    return valeurs;
}

// The secret is tested again although the button is hidden without one: a menu already open, or a
// direct call, can still arrive here after the secret is gone. An unknown value does nothing.
void PresenceStationScreen::actionMenu(const QString& valeur)
{
    if (m_controleur->secret().isEmpty())
        return;
    if (valeur == u"arrivee" || valeur == u"sortie")
        lancer(manuel(valeur));
    else if (valeur == u"relire")
        lancer(m_controleur->relire());
    else if (valeur == u"sortir")
        lancer(seDeconnecter());
}

// The moment advances even while the page is hidden, so the accessors stay current and the block
// has the right time when it is next painted. Only the repaint is spared.
void PresenceStationScreen::battement()
{
    m_moment = zerya::now().toLocalTime();
    m_bloc->moment = m_moment;
    if (isVisible())
        m_bloc->update();
}

// Timers and signal handlers cannot co_await, so the task is handed over with an empty
// continuation. Nothing is returned to the caller: results reach the screen through the
// controller's signals or the messages the task shows itself.
void PresenceStationScreen::lancer(QCoro::Task<void> tache)
{
    QCoro::connect(std::move(tache), this, [] {});
}

void PresenceStationScreen::reessayer()
{
    lancer(m_controleur->demarrer());
}

// The tests run in order of priority: loading hides an earlier failure, and a failure hides the
// content. The menu depends on the secret alone, so it is settled before any of the early returns.
void PresenceStationScreen::montrer()
{
    m_menuBouton->setVisible(!m_controleur->secret().isEmpty());
    if (m_controleur->chargement()) {
        m_corps->setCurrentWidget(m_attente);
        return;
    }
    if (!m_controleur->panne().isEmpty()) {
        // The failure page is rebuilt each time because its label takes the message when it is
        // created. The former page goes only once the new one is current, and through
        // deleteLater(), since its own "Réessayer" button may still be in the click that led here.
        QWidget* ancienne = m_vuePanne;
        m_vuePanne = panne(m_corps);
        m_corps->addWidget(m_vuePanne);
        m_corps->setCurrentWidget(m_vuePanne);
        if (ancienne)
            ancienne->deleteLater();
        return;
    }
    // The first arrangement waits until there is content to show. From then on m_disposee lets the
    // resize and show events rebuild it when the width calls for the other form.
    if (!m_disposee) {
        m_deuxColonnes = window()->width() > kLargeurUneColonne;
        disposer();
    }
    m_corps->setCurrentWidget(m_contenu);
}

QWidget* PresenceStationScreen::panne(QWidget* parent)
{
    auto* vue = new QWidget(parent);
    vue->setObjectName(QStringLiteral("stationPanne"));
    auto* lay = new QVBoxLayout(vue);
    lay->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    lay->setSpacing(theme::space::l);
    lay->addStretch(1);
    auto* icone = new QLabel(vue);
    icone->setObjectName(QStringLiteral("stationPanneIcone"));
    theme::ZeryaTheme::follow(icone, [icone] {
        icons::setGlyph(icone, u"wifi_off", theme::ZeryaTheme::current().hint, 3 * theme::space::xl);
    });
    lay->addWidget(icone, 0, Qt::AlignHCenter);
    auto* message = new QLabel(m_controleur->panne(), vue);
    message->setObjectName(QStringLiteral("stationPanneMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    lay->addWidget(message);
    auto* bouton = new QPushButton(icons::icon(u"refresh", theme::onBrandRed(), theme::text::title),
                                   QStringLiteral("Réessayer"), vue);
    bouton->setObjectName(QStringLiteral("stationReessayer"));
    theme::ZeryaTheme::makeFilled(bouton);
    connect(bouton, &QPushButton::clicked, this, [this] { reessayer(); });
    lay->addWidget(bouton, 0, Qt::AlignHCenter);
    lay->addStretch(1);
    return vue;
}

// Rebuilds the arrangement around the same block and list, which keep their state. Both must be
// out of the old arrangement before it is deleted, because a Qt parent deletes its children.
void PresenceStationScreen::disposer()
{
    m_disposee = true;
    // The block and the list move into the new arrangement; the old one goes.
    QWidget* ancienne = m_contenu->findChild<QWidget*>(QStringLiteral("stationDisposition"), Qt::FindDirectChildrenOnly);
    // takeWidget() gives up ownership of what the area held: the list itself in two columns, or
    // the holder containing both block and list in one. These widgets are collected so that none
    // is lost and the holder can be deleted below.
    QList<QWidget*> repris;
    if (ancienne)
        for (QScrollArea* defile : ancienne->findChildren<QScrollArea*>())
            if (QWidget* w = defile->takeWidget())
                repris.append(w);
    // Must come before the deletion loop: in the single column both widgets are still children of
    // the holder, and would be destroyed with it.
    m_bloc->setParent(m_contenu);
    m_liste->setParent(m_contenu);
    // What the scroll area gave back besides the block and the list (the
    // single column's holder) has no parent any more.
    for (QWidget* w : repris)
        if (w != m_bloc && w != m_liste)
            delete w;

    // The new arrangement bears the same object name as the old one, so it is created only after
    // the lookup above. That name is how the next call finds what to replace.
    auto* disposition = new QWidget(m_contenu);
    disposition->setObjectName(QStringLiteral("stationDisposition"));
    auto* defile = new QScrollArea(disposition);
    defile->setObjectName(QStringLiteral("stationDefile"));
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    // In two columns only the list scrolls and the block stays in view, sharing the width 5 to 4.
    // In one column the block and the list scroll together inside a common holder.
    if (m_deuxColonnes) {
        auto* lay = new QHBoxLayout(disposition);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        m_bloc->setHauteurLibre(false);
        lay->addWidget(m_bloc, 5);
        auto* trait = new QFrame(disposition);
        trait->setObjectName(QStringLiteral("stationTrait"));
        trait->setFixedWidth(1);
        theme::ZeryaTheme::styleWith(trait, [](const theme::ThemeData& t) {
            return QStringLiteral("background: %1;").arg(theme::css(t.divider));
        });
        lay->addWidget(trait);
        defile->setWidget(m_liste);
        lay->addWidget(defile, 4);
    } else {
        auto* lay = new QVBoxLayout(disposition);
        lay->setContentsMargins(0, 0, 0, 0);
        auto* colonne = new QWidget(defile);
        auto* col = new QVBoxLayout(colonne);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        m_bloc->setHauteurLibre(true);
        col->addWidget(m_bloc);
        col->addWidget(theme::ZeryaTheme::divider(colonne));
        col->addWidget(m_liste);
        defile->setWidget(colonne);
        lay->addWidget(defile);
    }
    m_contenu->layout()->addWidget(disposition);
    // setParent() hides a widget even if it was visible, so both have to be shown again
    // explicitly.
    m_bloc->show();
    m_liste->show();
    delete ancienne;
}

// The window's width decides, not the page's own, and a width equal to the limit still means one
// column. The arrangement is rebuilt only when the limit is crossed, not at each step of a resize.
// The block is then told to have its size hint asked for again.
void PresenceStationScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool deux = window()->width() > kLargeurUneColonne;
    if (m_disposee && deux != m_deuxColonnes) {
        m_deuxColonnes = deux;
        disposer();
    }
    m_bloc->updateGeometry();
}

// The page may have been placed in another window since it was last arranged, without being
// resized itself, so the number of columns is checked again when it appears.
void PresenceStationScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const bool deux = window()->width() > kLargeurUneColonne;
    if (m_disposee && deux != m_deuxColonnes) {
        m_deuxColonnes = deux;
        disposer();
    }
}

void PresenceStationScreen::remplirListe()
{
    // A missing controller counts as an empty day, offline. The constructor relies on this, since
    // it fills the list once before creating the controller.
    const QList<models::LigneJournee> lignes = m_controleur ? m_controleur->lignes() : QList<models::LigneJournee>();
    const bool enLigne = m_controleur && m_controleur->enLigne();
    m_entete->setText(entete(lignes));
    m_horsLigne->setVisible(!enLigne);
    m_note->setVisible(!enLigne);
    // The rows are rebuilt from nothing at each reading, so a worker who has left the list or a
    // changed time needs no separate handling.
    clearLayout(m_rangees);
    if (lignes.isEmpty()) {
        auto* personne = new QLabel(QStringLiteral("Personne n'a encore pointé."), m_liste);
        personne->setObjectName(QStringLiteral("stationPersonne"));
        theme::ZeryaTheme::setTextRole(personne, theme::TextRole::muted);
        m_rangees->addWidget(personne);
        return;
    }
    for (const models::LigneJournee& l : lignes)
        m_rangees->addWidget(ligne(l, m_liste));
}

QWidget* PresenceStationScreen::ligne(const models::LigneJournee& l, QWidget* parent) const
{
    auto* rangee = new QWidget(parent);
    rangee->setObjectName(QStringLiteral("stationLigne"));
    auto* lay = new QHBoxLayout(rangee);
    lay->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    lay->setSpacing(theme::space::m);

    const bool arrive = l.arriveeMin.has_value();
    // Lateness colours the row only once there is an arrival. No arrival gives the hint colour and
    // a dash, an arrival with retardMin at 5 gives orange, and one with retardMin at 0 gives
    // green.
    const bool enRetard = arrive && l.situation.retardMin > 0;
    const QColor teinte = !arrive ? theme::ZeryaTheme::current().hint
                                  : (enRetard ? theme::warningOrange() : theme::successGreen());
    // A copy is made translucent for the badge's background, while teinte stays opaque for the
    // glyph. The corner radius, half of the fixed side, turns the square into a disc.
    QColor pale = teinte;
    pale.setAlphaF(0.14);
    auto* badge = new QLabel(rangee);
    badge->setObjectName(QStringLiteral("stationLigneBadge"));
    badge->setFixedSize(theme::space::xxl, theme::space::xxl);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(icons::pixmap(arrive ? u"check" : u"remove", teinte, theme::text::title));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(theme::css(pale))
                             .arg(theme::space::xxl / 2));
    lay->addWidget(badge);

    auto* textes = new QVBoxLayout;
    textes->setSpacing(0);
    auto* nom = new QLabel(l.nom, rangee);
    nom->setObjectName(QStringLiteral("stationLigneNom"));
    textes->addWidget(nom);
    auto* detail = new QLabel(detailLigne(l), rangee);
    detail->setObjectName(QStringLiteral("stationLigneDetail"));
    theme::ZeryaTheme::setTextRole(detail, theme::TextRole::hint);
    textes->addWidget(detail);
    lay->addLayout(textes, 1);
    return rangee;
}

void PresenceStationScreen::dire(const QString& texte)
{
    SnackBar::showMessage(this, texte, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

// Nothing is recorded until a worker is chosen, the network is there and a manager has confirmed;
// leaving any of these steps ends the action. sens is taken by value because the coroutine
// outlives the call that started it, and a reference could dangle after the first wait.
QCoro::Task<void> PresenceStationScreen::manuel(QString sens)
{
    // Each wait on the controller ends here when the screen is gone with it.
    const std::optional<QList<models::Travailleur>> suivis = co_await m_controleur->suivis();
    if (!suivis)
        co_return; // the action ends without a word
    // An empty list is a real answer, unlike the missing one above, so the user is told where to
    // enable attendance tracking.
    if (suivis->isEmpty()) {
        dire(QStringLiteral("Personne n'est suivi en présence. Cochez « suivi de présence » sur les fiches "
                            "concernées, dans les ressources humaines."));
        co_return;
    }
    const std::optional<models::Travailleur> choisi =
        co_await guarded(this, ChoisirTravailleurSheet::choisir(this, *suivis, sens));
    if (!choisi)
        co_return;

    // A clock-in by hand stands for the worker's own: an HR manager vouches
    // for it first, which needs the server.
    if (!services::NetworkService::instance().online()) {
        dire(data::confirmationSansReseau());
        co_return;
    }
    const QString objet = (sens == u"sortie" ? QStringLiteral("la sortie de ") : QStringLiteral("l'arrivée de ")) +
                          choisi->nom;
    const std::optional<QString> responsable =
        co_await guarded(this, confirmerParUnResponsable(this, objet, m_controleur->verificateur()));
    if (!responsable)
        co_return;

    // There are three outcomes: no result, whose reason is shown; a result put in the queue, which
    // is possible because the connection can drop after the check above; or a server reply. Only
    // the last has figures for the dialog, so a queued entry gets a message instead.
    const state::PresenceStationController::Pointage pointage = co_await m_controleur->pointerAlaMain(sens, choisi->id);
    if (!pointage.resultat) {
        dire(pointage.echec);
        co_return;
    }
    if (pointage.resultat->enFile) {
        dire(choisi->nom + QStringLiteral(" : ") +
             (sens == u"sortie" ? QStringLiteral("sortie") : QStringLiteral("arrivée")) +
             QStringLiteral(" enregistrée hors ligne. Elle partira dès le retour de la connexion, à l'heure de "
                            "maintenant."));
        co_return;
    }
    // The list is read again only after the dialog has closed, so that the new clock-in appears in
    // it without waiting for the next periodic reading.
    co_await guarded(this, montrerResultat(pointage.resultat->resultat, choisi->nom));
    co_await m_controleur->relire();
}

// Both arguments are taken by value, since the coroutine still needs its own copies while it is
// suspended.
QCoro::Task<void> PresenceStationScreen::montrerResultat(QVariantMap resultat, QString nom)
{
    // A reply without a direction is shown as an arrival.
    QString sens = resultat.value(QStringLiteral("sens")).toString();
    if (sens.isEmpty())
        sens = QStringLiteral("arrivee");
    // The reply carries the day's keys: arrival, exit and the situation.
    const models::LigneJournee jour = models::LigneJournee::fromMap(resultat);

    QDialog* dialog = alertDialog(this, QStringLiteral("stationResultatDialog"), nom);
    // The cast is unchecked: it relies on alertDialog() giving the dialog a vertical box layout.
    // Changing that layout's type there would break this line.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    if (sens == u"sortie")
        lay->addWidget(posteLigneInfo(dialog, QStringLiteral("Sortie"), models::heureDeMinutes(jour.sortieMin), false));
    else
        lay->addWidget(
            posteLigneInfo(dialog, QStringLiteral("Arrivée"), models::heureDeMinutes(jour.arriveeMin), false));
    // Lateness and advance appear only when above zero, and whatever the direction: with retardMin
    // at 12 and avanceMin at 0, an exit shows its time and the lateness row, without an advance
    // row.
    if (jour.situation.retardMin > 0)
        lay->addWidget(
            posteLigneInfo(dialog, QStringLiteral("Retard"), models::dureeEnMots(jour.situation.retardMin), true));
    if (jour.situation.avanceMin > 0)
        lay->addWidget(
            posteLigneInfo(dialog, QStringLiteral("Avance"), models::dureeEnMots(jour.situation.avanceMin), false));
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* fermer =
        addDialogAction(actions, dialog, QStringLiteral("stationResultatFermer"), QStringLiteral("Fermer"));
    QObject::connect(fermer, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    co_await runAlertDialog(dialog);
}

// Signing out takes the code off the station until the account's password is entered again, so it
// is confirmed first. Any answer but yes leaves the controller untouched.
QCoro::Task<void> PresenceStationScreen::seDeconnecter()
{
    const bool oui = co_await guarded(
        this, confirmAlert(this, QStringLiteral("stationDeconnexion"), QStringLiteral("Se déconnecter ?"),
                           QStringLiteral("Le poste cessera d'afficher le code. Il faudra le mot de passe du compte "
                                          "de pointage pour le rouvrir."),
                           QStringLiteral("Se déconnecter")));
    if (oui)
        co_await m_controleur->seDeconnecter();
}

// Without an auth controller there is no user, hence an empty tenant id and a station that does
// not start. The Deps members not set here keep their default values.
QWidget* creerPresenceStationScreen(const ScreenArgs& args, QWidget* parent)
{
    PresenceStationScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.avecRetour = args.showBack;
    deps.onBack = args.onBack;
    return new PresenceStationScreen(std::move(deps), parent);
}

} // namespace zerya::ui
