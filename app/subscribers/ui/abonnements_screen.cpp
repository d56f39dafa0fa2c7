/*
 * Builds the subscribers dashboard, with its period bar, six tiles, chart and per-plan table, and
 * keeps it up to date. Two flows feed it: chargerArgent reads the payments and services of the
 * period, while lignesChangees brings the subscribers' states, either from the server or worked
 * out here from every subscriber once the server has failed to give first figures. Both store
 * their results in members and end in redessiner, which draws from those members and picks the
 * page of the stack. Heavy work runs in the background on copies, and its results are stored on
 * return. Since several requests may overlap, counters such as m_chargements, m_lignesDemandees,
 * m_lignesNo and m_paiementsNo tell whether a result still fits the present data.
 */
#include "subscribers/ui/abonnements_screen.h"

#include "base/background.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "subscribers/ui/abonne_form_sheet.h"
#include "subscribers/ui/abonnements_graphique.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/date_range_dialog.h"

#include <optional>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace zerya::ui {

namespace {

QLabel* abonnementsEcranTexte(const QString& t, QWidget* parent, const QString& name)
{
    auto* l = new QLabel(t, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

} // namespace

// The widgets are all built before the first watch is opened, because the watches' callbacks call
// redessiner, which touches them. `repo` is moved from in the initialisers, so the money flag is
// asked of m_repo, which must stay declared before it.
AbonnementsScreen::AbonnementsScreen(data::AbonnementRepository repo, state::AppContext context, bool showBack,
                                     std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_repo(std::move(repo)), m_context(context), m_argentVisible(abo::voitArgent(m_repo.user()))
{
    setObjectName(QStringLiteral("abonnementsScreen"));
    const std::optional<models::AppUser>& user = m_repo.user();
    // Dereferenced without a test, so "mois" must remain a key that periodePour knows.
    m_periode = *abo::periodePour(QStringLiteral("mois"), QDateTime::currentDateTime());
    // Icons in the colours of the theme of the moment.
    const auto iconeSuivie = [](QToolButton* b, QStringView glyphe, QColor theme::ThemeData::*couleur, int taille) {
        theme::ZeryaTheme::follow(b, [b, glyphe = glyphe.toString(), couleur, taille] {
            b->setIcon(icons::icon(glyphe, theme::ZeryaTheme::current().*couleur, taille));
        });
    };
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* nouvel = new QToolButton(this);
    nouvel->setObjectName(QStringLiteral("abonnementsNouvel"));
    iconeSuivie(nouvel, u"person_add", &theme::ThemeData::appBarForeground, 24);
    nouvel->setToolTip(QStringLiteral("Nouvel abonné"));
    nouvel->setAutoRaise(true);
    connect(nouvel, &QToolButton::clicked, this, [this] {
        QCoro::connect(AbonneFormSheet::nouvelAbonne(this, m_repo, m_context), this, [] {});
    });
    // As on a subscriber's page: no entry offered that would be refused.
    nouvel->setVisible(m_repo.peutGerer());
    auto* menu = new QToolButton(this);
    menu->setObjectName(QStringLiteral("abonnementsMenu"));
    iconeSuivie(menu, u"more_vert", &theme::ThemeData::appBarForeground, 24);
    menu->setAutoRaise(true);
    menu->setPopupMode(QToolButton::InstantPopup);
    auto* m = new QMenu(menu);
    // The plans carry the prices and the settings are the administrator's:
    // neither is offered to someone who may not change them.
    if (user && user->maySubscription())
        m->addAction(QStringLiteral("Formules et services"), this, [this] {
            AbonneFormSheet::ouvrirPage(this, m_context, QStringLiteral("OffreAboScreen"));
        });
    if (user && user->isAdmin())
        m->addAction(QStringLiteral("Réglages et modèles"), this, [this] {
            ScreenArgs args;
            args.context = m_context;
            openSheet(QStringLiteral("ReglagesAboSheet"), args, this);
        });
    menu->setMenu(m);
    // Decided once the entries are in: with neither right the menu is empty, and its button is
    // hidden.
    menu->setVisible(!m->isEmpty());
    auto* bar = new ZeryaAppBar(QStringLiteral("Abonnements"), {nouvel, menu}, nullptr, showBack, this);
    // An empty std::function throws when called, so nothing is connected without one.
    if (onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, [onBack] { onBack(); });
    root->addWidget(bar);

    // redessiner picks the pages by number, so the order in which they are added counts: 0 is the
    // wait, 1 the first steps, 2 the dashboard.
    m_pile = new QStackedWidget(this);
    m_pile->addWidget(loadingPage(m_pile, {}, 32, QStringLiteral("abonnementsAttente")));

    // First steps: no plan and nobody yet.
    auto* premier = new QWidget(m_pile);
    premier->setObjectName(QStringLiteral("abonnementsPremierPas"));
    auto* pl = new QVBoxLayout(premier);
    pl->addStretch(1);
    auto* carte = new QLabel(premier);
    icons::setGlyph(carte, u"card_membership", theme::brandRed(), 48);
    pl->addWidget(carte, 0, Qt::AlignHCenter);
    auto* pt = abonnementsEcranTexte(QStringLiteral("Faire payer ce qui revient"), premier,
                                     QStringLiteral("abonnementsPremierPasTitre"));
    pt->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(pt, theme::TextRole::title);
    pl->addWidget(pt);
    auto* px = abonnementsEcranTexte(
        QStringLiteral("Commencez par UNE formule : elle dit ce qu'un abonné paie et à quel rythme.\n\nAu forfait — un "
                       "montant fixe par mois, par semaine ou par jour.\n\nOu selon les prestations — chaque acte a son "
                       "prix, et ce que doit l'abonné se constitue tout seul à mesure qu'on enregistre."),
        premier, QStringLiteral("abonnementsPremierPasTexte"));
    px->setAlignment(Qt::AlignCenter);
    pl->addWidget(px);
    auto* creer = new QPushButton(icons::icon(u"add", theme::onBrandRed(), 18),
                                  QStringLiteral("Créer ma première formule"), premier);
    creer->setObjectName(QStringLiteral("abonnementsCreerFormule"));
    theme::ZeryaTheme::makeFilled(creer);
    connect(creer, &QPushButton::clicked, this,
            [this] { AbonneFormSheet::ouvrirPage(this, m_context, QStringLiteral("OffreAboScreen")); });
    pl->addWidget(creer, 0, Qt::AlignHCenter);
    pl->addStretch(1);
    m_pile->addWidget(premier);

    auto* scroll = new QScrollArea(m_pile);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* corps = new QWidget(scroll);
    corps->setObjectName(QStringLiteral("abonnementsCorps"));
    auto* col = new QVBoxLayout(corps);
    col->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::xl);
    col->setSpacing(theme::space::m);

    // The period bar.
    auto* pb = new QHBoxLayout;
    auto* pc = new QVBoxLayout;
    m_periodeTitre = abonnementsEcranTexte({}, corps, QStringLiteral("abonnementsPeriodeLibelle"));
    m_periodeTitre->setStyleSheet(QStringLiteral("font-weight: bold;"));
    pc->addWidget(m_periodeTitre);
    m_periodeDates = abonnementsEcranTexte({}, corps, QStringLiteral("abonnementsPeriodeDates"));
    pc->addWidget(m_periodeDates);
    pb->addLayout(pc, 1);
    m_periodeAttente = new ProgressRing(16, 2, corps);
    m_periodeAttente->setObjectName(QStringLiteral("abonnementsPeriodeCharge"));
    pb->addWidget(m_periodeAttente);
    auto* periode = new QToolButton(corps);
    periode->setObjectName(QStringLiteral("abonnementsPeriode"));
    iconeSuivie(periode, u"calendar_month", &theme::ThemeData::hint, 22);
    periode->setToolTip(QStringLiteral("Période"));
    periode->setPopupMode(QToolButton::InstantPopup);
    auto* pm = new QMenu(periode);
    // Each pair is the text shown and the key given to periodePour. The texts have accents and are
    // read as UTF-8; the keys are plain ASCII.
    const std::pair<const char*, const char*> choix[] = {{"Ce mois", "mois"},
                                                         {"Mois dernier", "precedent"},
                                                         {"30 derniers jours", "30j"},
                                                         {"Cette année", "annee"},
                                                         {"Depuis le début", "tout"}};
    for (const auto& c : choix) {
        const QString valeur = QString::fromLatin1(c.second);
        pm->addAction(QString::fromUtf8(c.first), this, [this, valeur] { choisirPeriode(valeur); });
    }
    pm->addSeparator();
    // "perso" is not looked up like the others: choisirPeriode catches it first and opens the date
    // dialog.
    pm->addAction(QStringLiteral("Deux dates…"), this, [this] { choisirPeriode(QStringLiteral("perso")); });
    periode->setMenu(pm);
    pb->addWidget(periode);
    // The period only frames the money.
    auto* barrePeriode = new QWidget(corps);
    barrePeriode->setObjectName(QStringLiteral("abonnementsBarrePeriode"));
    pb->setContentsMargins(0, 0, 0, 0);
    barrePeriode->setLayout(pb);
    barrePeriode->setVisible(m_argentVisible);
    col->addWidget(barrePeriode);

    // The six tiles.
    m_grille = new QGridLayout;
    const QColor vert = QColor::fromRgba(models::couleurStatut(models::StatutAbo::aJour));
    // The order is a contract: redessiner fills the labels by position, 0 to 3 for the counts, 4
    // for the money received and 5 for the money due. A tile without a filter opens no list.
    const struct {
        const char* nom;
        QColor couleur;
        QString titre;
        std::optional<abo::FiltreAbonnes> filtre;
    } defs[] = {{"abonnementsTuileAbonnes", theme::brandRed(), QStringLiteral("Abonnés"), abo::FiltreAbonnes::tous},
                {"abonnementsTuileAJour", vert, QStringLiteral("À jour"), abo::FiltreAbonnes::aJour},
                {"abonnementsTuileBientot", theme::warningOrange(), QStringLiteral("Expire bientôt"),
                 abo::FiltreAbonnes::bientot},
                {"abonnementsTuileExpire", theme::brandRed(), QStringLiteral("Expiré"), abo::FiltreAbonnes::expire},
                {"abonnementsTuileEncaisse", vert, QStringLiteral("Encaissé"), std::nullopt},
                {"abonnementsTuileAttente", theme::warningOrange(), QStringLiteral("En attente"), std::nullopt}};
    for (int i = 0; i < 6; ++i)
        m_tuiles << tuile(QString::fromLatin1(defs[i].nom), defs[i].couleur, defs[i].titre, &m_valeurs[i], &m_sous[i],
                          defs[i].filtre);
    m_tuiles[4]->setVisible(m_argentVisible);
    m_tuiles[5]->setVisible(m_argentVisible);
    placerTuiles();
    col->addLayout(m_grille);

    m_graphique = new AbonnementsGraphique(corps);
    m_graphique->setVisible(m_argentVisible);
    col->addWidget(m_graphique);

    // The per-plan table.
    auto* carteTableau = new QFrame(corps);
    carteTableau->setFrameShape(QFrame::StyledPanel);
    auto* tl = new QVBoxLayout(carteTableau);
    auto* th = new QHBoxLayout;
    auto* tt = abonnementsEcranTexte(QStringLiteral("Détail par formule"), carteTableau,
                                     QStringLiteral("abonnementsTableauTitre"));
    theme::ZeryaTheme::styleWith(tt, [](const theme::ThemeData& t) {
        return QStringLiteral("font-weight: bold; color: %1;").arg(theme::css(t.hint));
    });
    th->addWidget(tt, 1);
    // Typing only filters rows already held: the text is kept in m_recherche, and the redraw
    // passes it to remplirTableau.
    m_rechercheFormule = new ZeryaSearchField(
        [this](const QString& t) {
            m_recherche = t;
            redessiner();
        },
        QStringLiteral("Formule…"), {}, {}, carteTableau);
    m_rechercheFormule->setObjectName(QStringLiteral("abonnementsTableauRecherche"));
    m_rechercheFormule->setFixedWidth(160);
    th->addWidget(m_rechercheFormule);
    tl->addLayout(th);
    m_tableauVide = abonnementsEcranTexte(QStringLiteral("Rien à afficher."), carteTableau,
                                          QStringLiteral("abonnementsTableauVide"));
    tl->addWidget(m_tableauVide);
    auto* ts = new QScrollArea(carteTableau);
    ts->setFrameShape(QFrame::NoFrame);
    ts->setWidgetResizable(true);
    auto* tw = new QWidget(ts);
    tw->setObjectName(QStringLiteral("abonnementsTableau"));
    m_tableau = new QGridLayout(tw);
    ts->setWidget(tw);
    tl->addWidget(ts);
    col->addWidget(carteTableau);
    col->addStretch(1);
    scroll->setWidget(readableColumn(corps, scroll));
    m_pile->addWidget(scroll);
    root->addWidget(m_pile, 1);

    // This message becomes page 3, after the numbered ones. No watch is opened, and redessiner
    // returns at once without a workspace, so the page stays in place.
    if (m_repo.tenantId().isEmpty()) {
        // Nobody signed in to a workspace: nothing to read.
        auto* aucune = abonnementsEcranTexte(ui::texts::aucuneEntreprise(), m_pile,
                                             QStringLiteral("abonnementsSansEntreprise"));
        aucune->setAlignment(Qt::AlignCenter);
        m_pile->addWidget(aucune);
        m_pile->setCurrentWidget(aucune);
        m_chargement = false;
        return;
    }
    // The pointer turns null when the screen is destroyed, so a snapshot delivered late does
    // nothing.
    QPointer<AbonnementsScreen> self(this);
    // The server reads the plans and the settings at each question: their
    // first snapshots, which it read already, ask nothing again.
    m_subs.push_back(m_repo.watchFormules().listen([self](const QList<models::FormuleAbo>& f) {
        if (self) {
            self->m_formules = f;
            if (std::exchange(self->m_formulesVues, true) || !self->m_serveur)
                self->lignesChangees();
            self->redessiner();
        }
    }));
    // Same rule as for the plans. The settings also carry the alert threshold, which the local
    // calculation uses and the third tile displays.
    m_subs.push_back(m_repo.watchReglages().listen([self](const models::ReglagesAbo& r) {
        if (self) {
            self->m_reglages = r;
            if (std::exchange(self->m_reglagesVus, true) || !self->m_serveur)
                self->lignesChangees();
            self->redessiner();
        }
    }));
    // Any subscriber written: the server's figures are asked again.
    m_subs.push_back(m_repo.watchChangements().listen([self](int) {
        if (self && self->m_serveur && self->m_lignesDu.isValid())
            self->lignesChangees();
    }));
    // With the money shown, its load asks the figures of its period.
    if (!m_argentVisible)
        lignesChangees();
    if (m_argentVisible)
        QCoro::connect(chargerArgent(), this, [] {});
    else
        m_chargement = false;
}

// The long lists are moved out to be released in the background instead of being freed with the
// members on the UI thread.
AbonnementsScreen::~AbonnementsScreen()
{
    releaseInBackground(std::move(m_abonnes));
    releaseInBackground(std::move(m_lignes));
    releaseInBackground(std::move(m_paiements));
    releaseInBackground(std::move(m_prestations));
}

// Makes one tile and hands its two labels back through `valeur` and `sous`, for redessiner to
// fill. The filter decides the rest: with one, the title gets an arrow and a tap opens the list of
// subscribers on that filter; without one, the tile only shows its figure. The tile has no parent
// here and gets one from the layout it is put in.
QWidget* AbonnementsScreen::tuile(const QString& nom, const QColor& couleur, const QString& titre, QLabel** valeur,
                                  QLabel** sous, std::optional<abo::FiltreAbonnes> filtre)
{
    auto* t = new TapFrame;
    t->setObjectName(nom);
    t->setFrameShape(QFrame::StyledPanel);
    auto* l = new QVBoxLayout(t);
    auto* haut = new QLabel(titre + (filtre ? QStringLiteral("  ›") : QString()), t);
    theme::ZeryaTheme::setTextRole(haut, theme::TextRole::muted);
    l->addWidget(haut);
    *valeur = new QLabel(t);
    (*valeur)->setObjectName(nom + QStringLiteral("Valeur"));
    (*valeur)->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: bold;")
                                 .arg(theme::css(couleur))
                                 .arg(theme::text::headline));
    l->addWidget(*valeur);
    *sous = new QLabel(t);
    (*sous)->setObjectName(nom + QStringLiteral("Sous"));
    (*sous)->setWordWrap(true);
    theme::ZeryaTheme::styleWith(*sous, [](const theme::ThemeData& th) {
        return QStringLiteral("color: %1; font-size: %2px;").arg(theme::css(th.hint)).arg(theme::text::caption);
    });
    l->addWidget(*sous);
    if (filtre) {
        const abo::FiltreAbonnes f = *filtre;
        t->setCursor(Qt::PointingHandCursor);
        t->onTap = [this, f] {
            AbonneFormSheet::ouvrirPage(this, m_context, QStringLiteral("AbonnesListScreen"),
                                        {{QStringLiteral("filtre"), abo::cle(f)}});
        };
    }
    return t;
}

// Called at each resize, but moves the tiles only when the number of columns changes.
void AbonnementsScreen::placerTuiles()
{
    // Three columns on a wide screen, two otherwise.
    const int colonnes = width() > 620 ? 3 : 2;
    if (colonnes == m_colonnes)
        return;
    m_colonnes = colonnes;
    // This takes the tiles out of the layout without deleting them. Left in, they would be held in
    // two cells after the loop below.
    for (QWidget* t : m_tuiles)
        m_grille->removeWidget(t);
    // Tile 4 lands on row 1, column 1 with three columns, and on row 2, column 0 with two.
    for (int i = 0; i < m_tuiles.size(); ++i)
        m_grille->addWidget(m_tuiles[i], i / colonnes, i % colonnes);
}

void AbonnementsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placerTuiles();
}

void AbonnementsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored;
    // the page was not left, so nothing is read again. The very first show reads nothing either,
    // because the constructor has already started the load.
    if (event->spontaneous())
        return;
    // Back from a page pushed over it (a payment taken on a subscriber's
    // page): the period's money is read again, the figures shown meanwhile.
    if (std::exchange(m_dejaMontre, true) && m_argentVisible)
        QCoro::connect(chargerArgent(), this, [] {});
}

// Turns a menu key into a period. An unknown key changes nothing, and neither does the dialog when
// it gives no dates.
void AbonnementsScreen::choisirPeriode(const QString& valeur)
{
    if (valeur == QLatin1String("perso")) {
        QPointer<AbonnementsScreen> self(this);
        // The dialog is given the day before m_periode.fin: a period whose end is 1 February is
        // offered as ending on 31 January.
        const DateRange actuelle{m_periode.debut, m_periode.fin.addDays(-1)};
        QCoro::Task<std::optional<DateRange>> choix =
            DateRangeDialog::pick(this, QStringLiteral("Période"), QDate(2015, 1, 1),
                                  QDate(QDate::currentDate().year() + 1, 12, 31), actuelle);
        QCoro::connect(std::move(choix), this, [self](const std::optional<DateRange>& r) {
            if (self && r)
                self->setPeriode(abo::periodeEntre(r->start.date(), r->end.date()));
        });
        return;
    }
    if (const std::optional<abo::PeriodeAbo> p = abo::periodePour(valeur, QDateTime::currentDateTime()))
        setPeriode(*p);
}

// The new period must be in place before chargerArgent, which copies its dates. Figures prepared
// for the chart belong to the previous period and are dropped.
void AbonnementsScreen::setPeriode(const abo::PeriodeAbo& periode)
{
    m_periode = periode;
    m_graphiqueAJour = false;
    m_graphiquePret.reset();
    // Drawn as loading at once: the chart keeps its figures rather than
    // spread the previous period's payments over the new one.
    QCoro::connect(chargerArgent(), this, [] {});
}

// Reads the money of the period, works out its figures in the background, then stores and draws
// them. It may be started again while a load is running: each call takes a ticket, and only the
// holder of the latest one stores anything. Nothing is read without a workspace or the right to
// see money.
QCoro::Task<void> AbonnementsScreen::chargerArgent()
{
    if (m_repo.tenantId().isEmpty() || !m_argentVisible)
        co_return;
    // If a second period is chosen while the first loads, the tickets are 1 and 2. When load 1
    // lands it finds 2 in m_chargements and stops there.
    const int ticket = ++m_chargements;
    m_chargement = true;
    // The per-plan money of the period comes with the server's figures,
    // asked beside the payments.
    if (m_serveur)
        demanderChiffres();
    // Drawn with m_chargement set: the ring appears, and the figures already there stay until the
    // new ones come.
    redessiner();
    QPointer<AbonnementsScreen> self(this);
    // The repository and the dates are copied into the coroutine, since the screen may be gone
    // when an await resumes.
    const data::AbonnementRepository repo = m_repo;
    const QDateTime de = m_periode.debut;
    const QDateTime a = m_periode.fin;
    QList<models::PaiementAbo> paiements;
    QList<models::Prestation> prestations;
    bool ok = false;
    try {
        // Both asked at once; the payments from the server's kept ones
        // when it answers, the year's thousands of documents unread.
        auto lirePrestations = repo.prestationsEntre(de, a);
        // Stays empty without the server or when its call throws; the documents are then read
        // below.
        std::optional<QList<models::PaiementAbo>> duServeur;
        if (m_serveur) {
            try {
                duServeur = co_await repo.paiementsDuServeur(de, a);
            } catch (...) {
            }
        }
        // Not a conditional expression: GCC miscompiles a co_await inside one
        // (the heap is corrupted).
        if (duServeur)
            paiements = std::move(*duServeur);
        else
            paiements = co_await repo.paiementsEntre(de, a);
        prestations = co_await std::move(lirePrestations);
        // Only set when both reads have succeeded. Otherwise the stored payments and services are
        // left as they were.
        ok = true;
    } catch (...) {
    }
    // Only the latest period's load counts: an older one landing last
    // would show another period's money.
    endIfGone(self);
    // An outdated load leaves m_chargement alone: the newer one is still running and will clear
    // it.
    if (ticket != m_chargements)
        co_return;
    if (ok) {
        // The period's money is worked out off the UI thread, for the
        // subscribers' lines and the chart's measure of the moment.
        const int lignesNo = m_lignesNo;
        const abo::PeriodeAbo periode = m_periode;
        const abo::MesureAbo mesure = m_graphique->mesure();
        const QString devise = m_graphique->devise();
        QFuture<ArgentCalcule> travail =
            calculerArgent(m_lignes, paiements, prestations, periode, mesure, devise);
        ArgentCalcule argent = co_await travail;
        // Another wait has passed, so both tests are made again: the screen may have been closed,
        // or another period chosen.
        endIfGone(self);
        if (ticket != m_chargements)
            co_return;
        releaseInBackground(std::exchange(m_paiements, std::move(paiements)));
        releaseInBackground(std::exchange(m_prestations, std::move(prestations)));
        // Tells a table still being worked out from the former payments that it no longer fits.
        ++m_paiementsNo;
        m_encaisse = std::move(argent.encaisse);
        if (m_serveur) {
            // The table is the server's.
        } else if (lignesNo == m_lignesNo) {
            // The lines are still those the table was made from, so it can be taken as it is.
            releaseInBackground(std::exchange(m_formulesTableau, std::move(argent.tableau)));
        } else {
            // The lines changed during the wait, say from number 3 to number 4: the table joins
            // old lines to new payments and is made again from both current lists.
            recalculerTableau();
        }
        m_graphiqueAJour = false;
        // Kept for the next redraw, which hands these figures to the chart so that it need not
        // work them out on the UI thread.
        if (periode.debut == m_periode.debut && periode.fin == m_periode.fin)
            m_graphiquePret = std::move(argent.graphique);
    }
    // Reached after a failure too, so that the ring stops in either case.
    m_chargement = false;
    redessiner();
    emit argentCharge();
}

QFuture<AbonnementsScreen::ArgentCalcule>
AbonnementsScreen::calculerArgent(QList<abo::LigneAbonne> lignes, QList<models::PaiementAbo> paiements,
                                  QList<models::Prestation> prestations, abo::PeriodeAbo periode,
                                  abo::MesureAbo mesure, QString devise)
{
    // The lambda captures copies and no `this`, because it runs off the UI thread while the
    // members may change. Qt lists share their data until written to, so copying them is cheap.
    return startInBackground([lignes, paiements, prestations, periode, mesure, devise] {
        ArgentCalcule argent;
        // No lines are passed, as only the money received is taken from this result.
        argent.encaisse = abo::chiffres({}, paiements).encaisse;
        argent.tableau = abo::tableauFormules(lignes, paiements);
        argent.graphique = abo::calculGraphique(mesure, devise, periode, paiements, prestations);
        return argent;
    });
}

// Works the figures out again on the spot, where redessiner uses those already kept. With the
// server, the counts and the money due are its own, and the payments read here complete them.
abo::ChiffresAbo AbonnementsScreen::chiffresAffiches() const
{
    if (m_serveur) {
        abo::ChiffresAbo c = m_chiffresLignes;
        c.reglements = int(m_paiements.size());
        c.encaisse = abo::chiffres({}, m_paiements).encaisse;
        return c;
    }
    // Until the subscribers have been read the list is empty, and so are the counts.
    const QList<abo::LigneAbonne> lignes = abo::lignesActives(m_abonnes.value_or(QList<models::Abonne>{}), m_formules,
                                                              QDateTime::currentDateTime(), m_reglages.seuilAlerte);
    return abo::chiffres(lignes, m_paiements);
}

// Falls back to reading every subscriber and working out the states here. No method here returns
// to the server afterwards.
void AbonnementsScreen::lireSansServeur()
{
    // Cleared before listening, because lignesChangees, called for each snapshot, would otherwise
    // ask the server again.
    m_serveur = false;
    QPointer<AbonnementsScreen> self(this);
    m_subs.push_back(m_repo.watchAbonnes().listen([self](const QList<models::Abonne>& a) {
        if (self) {
            releaseInBackground(std::exchange(self->m_abonnes, a));
            self->lignesChangees();
            self->redessiner();
        }
    }));
}

// Asks the server for the counts, the money due and the table of the current period, for today's
// local day. A failed answer comes back as an empty optional, and the callback runs in the context
// of the screen, so it is dropped if the screen is gone.
void AbonnementsScreen::demanderChiffres()
{
    // One question at a time: those asked meanwhile (the plans, the
    // settings and a write arriving together) make one more, once answered.
    if (m_chiffresEnVol) {
        // Three calls during one question leave a single flag, and so lead to one more question
        // rather than three.
        m_chiffresEncore = true;
        return;
    }
    m_chiffresEnVol = true;
    // The same counter as in lignesChangees: a result from either route is outdated as soon as
    // another request is made by one or the other.
    const int demande = ++m_lignesDemandees;
    const QDate jour = QDateTime::currentDateTime().toLocalTime().date();
    // Noted when asking, not on the answer, so that the redraws in between do not ask again for
    // the new day.
    m_lignesDemandeesDu = jour;
    // Captures nothing and takes the task as a parameter: parameters live in the coroutine's
    // frame, while captures would die with this local lambda before the answer comes.
    auto reponse = [](QCoro::Task<data::ChiffresAbonnes> t) -> QCoro::Task<std::optional<data::ChiffresAbonnes>> {
        try {
            co_return co_await std::move(t);
        } catch (...) {
            co_return std::nullopt;
        }
    };
    QCoro::connect(reponse(m_repo.chiffresAbonnes(jour, m_periode.debut, m_periode.fin)), this,
                   [this, demande, jour](std::optional<data::ChiffresAbonnes> c) {
                       // Cleared first, or the call just below would only set the flag again and
                       // no question would leave.
                       m_chiffresEnVol = false;
                       // The answer in hand is dropped: something changed after it was asked,
                       // perhaps the period, and the new question covers that.
                       if (std::exchange(m_chiffresEncore, false) && m_serveur) {
                           demanderChiffres();
                           return;
                       }
                       if (demande != m_lignesDemandees)
                           return;
                       if (!c) {
                           // Never answered: every subscriber is read here instead.
                           if (!m_lignesDu.isValid())
                               lireSansServeur();
                           // After a first success, a failed answer leaves the last figures on
                           // display.
                           return;
                       }
                       // The payments' count and total are not filled here; redessiner adds them
                       // from the payments of the period.
                       abo::ChiffresAbo chiffres;
                       chiffres.abonnes = c->abonnes;
                       chiffres.aJour = c->aJour;
                       chiffres.bientot = c->bientot;
                       chiffres.expire = c->expire;
                       chiffres.attente = c->attente;
                       m_chiffresLignes = std::move(chiffres);
                       // The size is read before the list is moved away on the following line.
                       m_nombreFormules = int(c->formules.size());
                       m_formulesTableau = std::move(c->formules);
                       // A valid date also means that first figures exist, which is what takes
                       // redessiner past the waiting page. It is the day asked for, even if the
                       // answer lands after midnight.
                       m_lignesDu = jour;
                       ++m_lignesNo;
                       redessiner();
                   });
}

// To be called when the subscribers, the plans or the settings change. It asks the server, or
// works out the lines, the counts and the table in the background from the subscribers read here.
void AbonnementsScreen::lignesChangees()
{
    if (m_serveur) {
        demanderChiffres();
        return;
    }
    // The subscribers have not been read yet; their first snapshot will call this method again.
    if (!m_abonnes)
        return;
    const int demande = ++m_lignesDemandees;
    const QDateTime now = QDateTime::currentDateTime();
    m_lignesDemandeesDu = now.toLocalTime().date();
    // The table below uses the present payments. This number shows on return whether a load has
    // replaced them.
    const int paiementsNo = m_paiementsNo;
    // Everything the calculation needs is captured by value, with a single `now` for all the
    // states, so it never touches the members from its thread.
    auto calcul = [abonnes = *m_abonnes, formules = m_formules, seuil = m_reglages.seuilAlerte, now,
                   paiements = m_paiements] {
        LignesCalculees c;
        c.lignes = abo::lignesActives(abonnes, formules, now, seuil);
        c.chiffres = abo::chiffres(c.lignes, {});
        c.nombreFormules = abo::nombreLignesFormules(c.lignes);
        c.tableau = abo::tableauFormules(c.lignes, paiements);
        return c;
    };
    deliverTo(this, startInBackground(std::move(calcul)), [this, demande, now, paiementsNo](LignesCalculees c) {
        // A later request has been made: its result will count, and this one is released unused.
        if (demande != m_lignesDemandees) {
            releaseInBackground(std::move(c));
            return;
        }
        releaseInBackground(std::exchange(m_lignes, std::move(c.lignes)));
        // The states are those of a local day.
        m_lignesDu = now.toLocalTime().date();
        // Raised before recalculerTableau may be called, since that method notes the number to
        // recognise its own result.
        ++m_lignesNo;
        m_chiffresLignes = std::move(c.chiffres);
        m_nombreFormules = c.nombreFormules;
        if (paiementsNo == m_paiementsNo) {
            releaseInBackground(std::exchange(m_formulesTableau, std::move(c.tableau)));
        } else {
            // The payments changed during the calculation, so the table counts the old ones and is
            // made again.
            recalculerTableau();
        }
        redessiner();
    });
}

// Makes only the table again, from the lines and payments of the moment. With the server the table
// comes along with the counts, so the whole question is asked.
void AbonnementsScreen::recalculerTableau()
{
    if (m_serveur) {
        demanderChiffres();
        return;
    }
    const int tableau = ++m_tableaux;
    // The versions of both lists at the start, to be compared when the rows come back.
    const std::pair<int, int> de{m_lignesNo, m_paiementsNo};
    auto calcul = [lignes = m_lignes, paiements = m_paiements] { return abo::tableauFormules(lignes, paiements); };
    deliverTo(this, startInBackground(std::move(calcul)), [this, tableau, de](QList<abo::LigneFormule> rows) {
        // Dropped if a later calculation was started, or if either list was replaced; whoever
        // replaced it has brought a matching table or asked for one.
        if (tableau != m_tableaux || de != std::pair<int, int>{m_lignesNo, m_paiementsNo})
            return;
        m_formulesTableau = std::move(rows);
        remplirTableau();
    });
}

// Compares today with the day last asked for, not with that of the figures shown. After midnight
// the first redraw starts one request, and the following ones find the day already noted.
void AbonnementsScreen::preparerLignes()
{
    // A new day turns the states: worked out again, the last ones shown
    // meanwhile.
    if (m_lignesDu.isValid() && m_lignesDemandeesDu != QDateTime::currentDateTime().toLocalTime().date())
        lignesChangees();
}

// Draws everything from the members, so it may be called after any change and in any order. It
// also starts a new calculation of the states when the day has turned.
void AbonnementsScreen::redessiner()
{
    if (m_repo.tenantId().isEmpty())
        return;
    preparerLignes();
    const QList<abo::LigneAbonne>& lignes = m_lignes;
    // No figures yet: the waiting page stays, rather than zeros that would look like an empty
    // workspace.
    if (!m_lignesDu.isValid()) {
        m_pile->setCurrentIndex(0);
        return;
    }
    // With the server m_lignes is not filled, so its count of subscribers is tested instead. The
    // first steps are shown only when there is neither a subscriber nor a plan; a single plan is
    // enough to open the dashboard.
    if ((m_serveur ? m_chiffresLignes.abonnes == 0 : lignes.isEmpty()) && m_formules.isEmpty()) {
        m_pile->setCurrentIndex(1);
        return;
    }
    m_pile->setCurrentIndex(2);
    m_periodeTitre->setText(m_periode.libelle);
    m_periodeDates->setText(abo::lignePeriode(m_periode));
    m_periodeAttente->setVisible(m_chargement);
    // Normally supplied by chargerArgent. Worked out here only while no load has finished, then
    // kept for the next redraws.
    if (!m_encaisse)
        m_encaisse = abo::chiffres({}, m_paiements).encaisse;
    // A copy, completed with the payments: the stored counts come from the other flow and stay as
    // received.
    abo::ChiffresAbo c = m_chiffresLignes;
    c.reglements = int(m_paiements.size());
    c.encaisse = *m_encaisse;
    m_valeurs[0]->setText(QString::number(c.abonnes));
    m_valeurs[1]->setText(QString::number(c.aJour));
    m_valeurs[2]->setText(QString::number(c.bientot));
    m_sous[2]->setText(QStringLiteral("dans %1 jours ou moins").arg(m_reglages.seuilAlerte));
    m_valeurs[3]->setText(QString::number(c.expire));
    m_valeurs[4]->setText(abo::texteParDevise(c.encaisse));
    m_sous[4]->setText(QStringLiteral("%1 règlement(s) · %2").arg(c.reglements).arg(m_periode.libelle));
    m_valeurs[5]->setText(abo::texteParDevise(c.attente));
    m_sous[5]->setText(QStringLiteral("ce que les abonnés doivent aujourd'hui"));
    // While a period loads, the chart drawn once keeps the last figures
    // rather than spread the previous period's payments over the new one.
    if (!m_graphiqueAJour && (!m_chargement || !m_graphiqueDessine)) {
        // The prepared figures are handed over once and emptied, so that a later redraw cannot
        // pass them with other data.
        m_graphique->setDonnees(m_periode, m_paiements, m_prestations, std::exchange(m_graphiquePret, std::nullopt));
        // Drawn during a load, the chart still counts as outdated, so it is drawn again with the
        // real payments when the load ends.
        m_graphiqueAJour = !m_chargement;
        m_graphiqueDessine = true;
    }
    remplirTableau();
}

// Filters the rows and shows them with as little work as possible: nothing when they are the same,
// new texts when only the figures changed, new labels when the size differs.
void AbonnementsScreen::remplirTableau()
{
    // Counts all the plans, not the rows found, otherwise the field would vanish while one types
    // in it.
    m_rechercheFormule->setVisible(m_nombreFormules > 3);
    // The text is ignored when the field is not visible, so that no filter applies unseen.
    const QString recherche = m_rechercheFormule->isVisible() ? m_recherche : QString();
    const QList<abo::LigneFormule> rows =
        m_formulesTableau ? abo::formulesCherchees(*m_formulesTableau, recherche) : QList<abo::LigneFormule>{};
    // The same rows are not made again, as at the start of a period's load.
    if (m_tableauDessine == rows)
        return;
    m_tableauDessine = rows;
    QStringList entetes = {QStringLiteral("Formule"), QStringLiteral("Abonnés"), QStringLiteral("À jour"),
                           QStringLiteral("Bientôt"), QStringLiteral("Expirés")};
    if (m_argentVisible)
        entetes << QStringLiteral("Encaissé") << QStringLiteral("En attente");
    // The cells follow the order of the headers, with the two money columns last and under the
    // same condition. The colours below also go by column number.
    const auto cellules = [this](const abo::LigneFormule& row) {
        QStringList out = {row.nom, QString::number(row.abonnes), QString::number(row.aJour),
                           QString::number(row.bientot), QString::number(row.expire)};
        if (m_argentVisible)
            out << abo::texteParDevise(row.encaisse) << abo::texteParDevise(row.attente);
        return out;
    };
    // A new period changes the figures, seldom the rows: the labels of a
    // table of the same size are filled again, not made anew.
    const std::pair<qsizetype, qsizetype> forme{rows.size(), entetes.size()};
    // The last table built has the same rows and columns, so each position is known to hold a
    // label. The `r + 1` below skips the header: the first plan is on grid row 1.
    if (!rows.isEmpty() && forme == m_tableauForme) {
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList textes = cellules(rows[r]);
            for (int c = 0; c < textes.size(); ++c)
                static_cast<QLabel*>(m_tableau->itemAtPosition(r + 1, c)->widget())->setText(textes[c]);
        }
        return;
    }
    // An empty table is noted as 0 by 0, which matches no table with rows, so the labels are made
    // anew when rows return.
    m_tableauForme = rows.isEmpty() ? std::pair<qsizetype, qsizetype>{} : forme;
    // takeAt only detaches the item, and deleting an item does not delete its widget: both are
    // deleted, the widget first, as it is reached through the item.
    while (QLayoutItem* item = m_tableau->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_tableauVide->setVisible(rows.isEmpty());
    // Hides the headers' container too, leaving only the message that there is nothing to show.
    m_tableau->parentWidget()->setVisible(!rows.isEmpty());
    if (rows.isEmpty())
        return;
    QWidget* parent = m_tableau->parentWidget();
    const QColor vert = QColor::fromRgba(models::couleurStatut(models::StatutAbo::aJour));
    for (int c = 0; c < entetes.size(); ++c) {
        auto* h = new QLabel(entetes[c], parent);
        h->setStyleSheet(QStringLiteral("font-weight: bold;"));
        m_tableau->addWidget(h, 0, c, c == 0 ? Qt::AlignLeft : Qt::AlignRight);
    }
    // Up to date, soon to expire and expired take the same colours as their tiles; the other
    // columns keep the default one.
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList textes = cellules(rows[r]);
        for (int c = 0; c < textes.size(); ++c) {
            auto* l = new QLabel(textes[c], parent);
            // The numbers in the name start at 0 and leave the header out:
            // "abonnementsCellule_0_2" is the up-to-date count of the first plan, on grid row 1.
            l->setObjectName(QStringLiteral("abonnementsCellule_%1_%2").arg(r).arg(c));
            if (c == 2)
                l->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(vert)));
            else if (c == 3)
                l->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::warningOrange())));
            else if (c == 4)
                l->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
            m_tableau->addWidget(l, r + 1, c, c == 0 ? Qt::AlignLeft : Qt::AlignRight);
        }
    }
}

} // namespace zerya::ui
