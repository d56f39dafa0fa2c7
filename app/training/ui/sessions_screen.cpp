/*
 * Shows a workspace's training sessions as a searchable, paged list of painted cards under a money
 * summary per currency. Listening starts at the first show; the first delivery of sessions then
 * opens the subscriptions to enrolments and expenses. These are counted in the background into one
 * total and one balance per session, and both kinds of delivery end in construire(), which
 * refreshes the summary and then filters the list. Redraws compare what is shown with what is
 * wanted, so that new figures go into existing widgets and the reader's scroll position survives.
 */
#include "training/ui/sessions_screen.h"

#include "base/background.h"
#include "base/errors.h"
#include "base/log.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/icon_button.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/paged_rows.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/styled_label.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

using models::DepenseFormation;
using models::Inscription;
using models::ModeFormation;
using models::SessionFormation;
using models::StatutSession;

constexpr char kSessionsTag[] = "[FORMATION]";
constexpr int kSessionsIconeBarre = 22;
constexpr int kSessionsIconePastille = 14;
constexpr int kSessionsCartesParPage = kRowsPerPage;

// A card's surface with its thin border.
void sessionsSurface(QPainter& p, const QRect& rect)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.divider, 1));
    p.setBrush(t.surface);
    // The half pixel inset centres the one pixel pen inside the widget, so the border is neither
    // blurred nor clipped at the edges.
    p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::l, theme::radius::l);
}

// The summary, on the surface of the sessions' cards.
class SessionsSurface : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        sessionsSurface(p, rect());
    }
};

QColor sessionsRouge()
{
    return theme::brandRed();
}

QColor sessionsGris()
{
    return theme::ZeryaTheme::current().hint;
}

// Dark teal for a margin of 0 or more, red below.
QColor sessionsCouleurMarge(double marge)
{
    return marge < 0 ? sessionsRouge() : theme::surplusTeal();
}

QLabel* sessionsTexte(const QString& texte, const QString& nom, QWidget* parent,
                      theme::TextRole role = theme::TextRole::body)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    // Several of these labels show text that comes from data or from an error; plain text keeps Qt
    // from reading markup in it.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (role != theme::TextRole::body)
        theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

// One column of a currency's block: its small label above its amount,
// which `montant` gets.
QWidget* sessionsColonne(const QString& libelle, const QString& valeur, const QColor& couleur, bool forte,
                         const QString& nom, QWidget* parent, QLabel*& montant)
{
    auto* colonne = new QWidget(parent);
    auto* v = new QVBoxLayout(colonne);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::xxs);
    v->addWidget(sessionsTexte(libelle, nom + QStringLiteral("Libelle"), colonne, theme::TextRole::hint));
    // The amount's label goes back through the reference, so that montrerResume() can later change
    // its text without building the column again.
    montant = styledLabel(valeur, nom, colonne, forte ? theme::text::title : theme::text::body, forte ? 700 : 600,
                          couleur);
    v->addWidget(montant);
    return colonne;
}

// The result of one background count, moved as a whole into the screen by compter().
struct SessionsComptes {
    models::BilanSession total;
    QHash<QString, models::BilanSession> parSession;
};

// Every enrolment and expense counted once, in the whole and in its session.
SessionsComptes sessionsCompter(const QList<Inscription>& inscriptions, const QList<DepenseFormation>& depenses)
{
    SessionsComptes c;
    for (const Inscription& i : inscriptions) {
        data::FormationRepository::ajouter(c.total, i);
        // The index operator creates a session's balance at its first entry. A session with no
        // enrolment and no expense has no key here, which contenuCarte() handles.
        data::FormationRepository::ajouter(c.parSession[i.sessionId], i);
    }
    for (const DepenseFormation& d : depenses) {
        data::FormationRepository::ajouter(c.total, d);
        data::FormationRepository::ajouter(c.parSession[d.sessionId], d);
    }
    return c;
}

QString sessionsTexteReste(double reste, const QString& devise)
{
    // Both the building and the updating of the summary take the sentence from here, so an
    // unchanged amount gives an identical text and no label is touched.
    return QStringLiteral("Reste à encaisser : ") + models::montantTexte(reste, devise) +
           QStringLiteral(" — non compté dans la marge tant que l’argent n’est pas entré.");
}

// The summary's widgets per currency: whether it shows what is still due
// and the colour of its margin.
QStringList sessionsFormeResume(const models::BilanSession& total)
{
    QStringList forme;
    // One entry per currency, its code followed by two signs: USD with money still due and a
    // negative margin gives "USD+-", EUR with nothing due and a margin of 0 gives "EUR=+". A
    // changed entry means that widgets or colours must be built again, not just texts.
    for (auto it = total.parDevise.cbegin(); it != total.parDevise.cend(); ++it)
        forme << it.key() + (it.value().resteAEncaisser > 0 ? u'+' : u'=') + (it.value().marge() < 0 ? u'-' : u'+');
    return forme;
}

} // namespace

// ---- texts ----

QString SessionsScreen::periode(const SessionFormation& session)
{
    // A continuous session shows at most its start; an end date is ignored in this mode.
    if (session.mode == ModeFormation::continu)
        return session.debut.isEmpty() ? QStringLiteral("Au fil de l’eau")
                                       : QStringLiteral("Au fil de l’eau — depuis le ") + session.debut;
    // Without a start, an end date alone is not shown either. Every branch returns some text,
    // which the card relies on when it reserves a line for the period.
    if (session.debut.isEmpty())
        return QStringLiteral("Dates à définir");
    if (!session.fin.isEmpty())
        return QStringLiteral("Du ") + session.debut + QStringLiteral(" au ") + session.fin;
    return QStringLiteral("À partir du ") + session.debut;
}

QString SessionsScreen::horairesTexte(const QList<models::Horaire>& horaires)
{
    QStringList parts;
    parts.reserve(horaires.size());
    for (const models::Horaire& h : horaires)
        parts << h.libelle();
    return parts.join(QStringLiteral(" · "));
}

QString SessionsScreen::placesTexte(const SessionFormation& session, int inscritsActifs)
{
    // A capacity below 1 means that no limit is shown, only the count. French keeps the singular
    // for 0 and 1: "0 inscrit", "1 inscrit", "2 inscrits". With a capacity of 12 and 9 enrolled
    // the text is "9/12 places".
    if (session.capacite < 1)
        return QString::number(inscritsActifs) +
               (inscritsActifs >= 2 ? QStringLiteral(" inscrits") : QStringLiteral(" inscrit"));
    return QStringLiteral("%1/%2 places").arg(inscritsActifs).arg(session.capacite);
}

QColor SessionsScreen::couleurStatut(StatutSession statut)
{
    switch (statut) {
    case StatutSession::brouillon: return theme::warningOrange();
    case StatutSession::ouverte: return theme::investmentTeal();
    case StatutSession::enCours: return theme::infoBlue();
    case StatutSession::terminee: return sessionsGris();
    case StatutSession::annulee: return sessionsRouge();
    }
    // Reached only by a value outside the enumeration; the switch has no default, so that a
    // compiler can warn about a status added later and left out.
    return sessionsGris();
}

QList<SessionFormation> SessionsScreen::aMontrer(const QList<SessionFormation>& sessions, const QString& recherche,
                                                  bool terminees)
{
    // Keeps the order of the delivered list, which refiltrer() relies on to recognise an unchanged
    // selection.
    QList<SessionFormation> out;
    const QString q = ZeryaSearchField::normalise(recherche);
    for (const SessionFormation& s : sessions) {
        // Finished and cancelled sessions are both left out unless asked for, and a search does
        // not bring them back by itself.
        const bool enCours = s.statut == StatutSession::brouillon || s.statut == StatutSession::ouverte ||
                             s.statut == StatutSession::enCours;
        if (!terminees && !enCours)
            continue;
        // An empty search lets everything through; otherwise the title, the trainer and the town
        // are what is searched.
        if (!q.isEmpty() && !ZeryaSearchField::correspond(q, {s.titre, s.formateur, s.ville}))
            continue;
        out << s;
    }
    return out;
}

QString SessionsScreen::texteVide(bool aucuneSession)
{
    return aucuneSession ? QStringLiteral("Aucune promotion pour l’instant. Créez-en une : c’est elle qui porte les "
                                          "dates, l’horaire, le prix et le lien d’inscription à mettre dans vos "
                                          "publicités.")
                         : QStringLiteral("Aucune promotion ne correspond.");
}

// ---- the screen ----

SessionsScreen::SessionsScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    // The constructor only builds widgets and the repository. No subscription is opened before
    // showEvent(), so a screen that is created but not shown reads nothing.
    setObjectName(QStringLiteral("sessionsScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    QToolButton* analyser = iconToolButton(QStringLiteral("insights"), QStringLiteral("Analyser les promotions"),
                                           QStringLiteral("sessionsAnalyser"), kSessionsIconeBarre, this, true);
    connect(analyser, &QToolButton::clicked, this, [this] { ouvrirAnalyse(); });
    QToolButton* reglages = iconToolButton(QStringLiteral("tune"), QStringLiteral("Réglages du centre"),
                                           QStringLiteral("sessionsReglages"), kSessionsIconeBarre, this, true);
    connect(reglages, &QToolButton::clicked, this, [this] { ouvrirReglages(); });
    auto* barre = new ZeryaAppBar(QStringLiteral("Promotions"), {analyser, reglages}, nullptr, m_deps.showBack, this);
    barre->setObjectName(QStringLiteral("sessionsBarre"));
    if (m_deps.context.tenant)
        barre->followWorkspace(m_deps.context.tenant);
    connect(barre, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(barre);

    PageBody corps = pageBody(this, QStringLiteral("sessionsChargement"));
    m_pile = corps.stack;
    m_echec = sessionsTexte(QString(), QStringLiteral("sessionsEchec"), m_pile, theme::TextRole::muted);
    m_echec->setAlignment(Qt::AlignCenter);
    m_echec->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    m_pile->addWidget(m_echec);

    // The scroll area is one page of the stack, beside the failure text and the loading page;
    // montrerCorps() picks between them.
    m_defilement = new QScrollArea(m_pile);
    m_defilement->setObjectName(QStringLiteral("sessionsListe"));
    m_defilement->setFrameShape(QFrame::NoFrame);
    m_defilement->setWidgetResizable(true);
    auto* page = new QWidget(m_defilement);
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, 0);
    colonne->setSpacing(theme::space::m);

    m_resume = new QVBoxLayout;
    m_resume->setContentsMargins(0, 0, 0, 0);
    colonne->addLayout(m_resume);

    m_champRecherche = new ZeryaSearchField([this](const QString& texte) { rechercher(texte); },
                                            QStringLiteral("Rechercher une promotion…"), QMargins(), QString(), page);
    m_champRecherche->setObjectName(QStringLiteral("sessionsRecherche"));
    // Hidden until construire() knows how many sessions there are.
    m_champRecherche->hide();
    colonne->addWidget(m_champRecherche);

    auto* ligne = new QHBoxLayout;
    ligne->setContentsMargins(0, 0, 0, 0);
    m_compte = sessionsTexte(QString(), QStringLiteral("sessionsCompte"), page, theme::TextRole::muted);
    m_compte->setWordWrap(false);
    ligne->addWidget(m_compte, 1);
    m_basculer = new QPushButton(page);
    m_basculer->setObjectName(QStringLiteral("sessionsBasculer"));
    m_basculer->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::makeTextButton(m_basculer);
    connect(m_basculer, &QPushButton::clicked, this, [this] { basculerTerminees(); });
    ligne->addWidget(m_basculer);
    colonne->addLayout(ligne);

    m_vide = sessionsTexte(QString(), QStringLiteral("sessionsVide"), page, theme::TextRole::muted);
    m_vide->setAlignment(Qt::AlignCenter);
    m_vide->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    m_vide->hide();
    colonne->addWidget(m_vide);

    m_cartes = new QVBoxLayout;
    m_cartes->setContentsMargins(0, 0, 0, 0);
    m_cartes->setSpacing(theme::space::m);
    colonne->addLayout(m_cartes);
    colonne->addStretch(1);
    colonne->addSpacing(kMargeBasse);
    m_defilement->setWidget(readableColumn(page, m_defilement));
    // Adds the next page of cards when the reader nears the end. It does nothing while another
    // page of the stack is shown, since the scroll bar then says nothing about the list.
    const auto suite = [this] {
        if (m_pile->currentWidget() != m_defilement || !nearScrollEnd(m_defilement))
            return;
        // A range that comes before the layout of the page just added is not
        // the list's end: the range changes again once the page is in.
        const QWidget* colonne = m_cartes->parentWidget();
        // The height the column wants at its present width, which depends on the width because the
        // cards wrap their badges. While it exceeds the actual height, the layout has not caught
        // up with the cards.
        const int voulue =
            colonne->hasHeightForWidth() ? colonne->heightForWidth(colonne->width()) : colonne->sizeHint().height();
        if (voulue > colonne->height())
            return;
        ajouterPage();
    };
    connect(m_defilement->verticalScrollBar(), &QScrollBar::valueChanged, this, suite);
    // Short cards may not fill a tall window: the next page follows the layout.
    connect(m_defilement->verticalScrollBar(), &QScrollBar::rangeChanged, this, suite);
    m_pile->addWidget(m_defilement);

    auto* nouvelle = new QPushButton(icons::icon(u"add", theme::onBrandRed(), 20), QStringLiteral("Nouvelle promotion"),
                                     this);
    nouvelle->setObjectName(QStringLiteral("sessionsNouvelle"));
    nouvelle->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::makeRaised(nouvelle);
    // The form runs as a coroutine; tying it to this screen leaves nothing to call back once the
    // screen is gone.
    connect(nouvelle, &QPushButton::clicked, this, [this] { QCoro::connect(nouvellePromotion(), this, [] {}); });
    placeFloatingButton(corps.grid, nouvelle);
    lay->addWidget(corps.widget, 1);

    // The repository exists only for a user with a workspace. The code below tests m_repo for this
    // instead of looking at the user again.
    if (m_deps.user && !m_deps.user->tenantId.isEmpty())
        m_repo.emplace(m_deps.user->tenantId, m_deps.documents);
}

SessionsScreen::~SessionsScreen() = default;

void SessionsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the screen comes back into view; the flag keeps later ones
    // from subscribing a second time.
    if (!m_ecoute)
        ecouter();
}

void SessionsScreen::ecouter()
{
    // Set before the early return as well, so a screen without a workspace does not try again at
    // its next show.
    m_ecoute = true;
    if (!m_repo) {
        // Nothing to follow without a workspace.
        m_erreur = texts::aucuneEntreprise();
        m_echec->setText(m_erreur);
        m_pile->setCurrentWidget(m_echec);
        return;
    }
    // A settings failure is not shown: the defaults take over, because the settings only prefill
    // the mode of a new session.
    m_abonnementConfig = m_repo->config().listen(
        [this](const models::ConfigFormation& config) { recevoirConfig(config); },
        [this](std::exception_ptr) { recevoirConfig(models::ConfigFormation{}); });
    // Failed session reads go to the log and replace the list with the error text, unlike those of
    // enrolments and expenses, which are only logged.
    m_abonnementSessions = m_repo->sessions().listen(
        [this](const QList<SessionFormation>& sessions) { recevoirSessions(sessions); },
        [this](std::exception_ptr echec) {
            zlog(kSessionsTag, QStringLiteral("promotions illisibles : ") + errorText(echec));
            recevoirEchecSessions(errorText(echec));
        });
}

void SessionsScreen::recevoirSessions(QList<SessionFormation> sessions)
{
    // Must be read before the assignment below, which makes m_sessions hold a value. Only the
    // first delivery opens the two other subscriptions; later ones would otherwise open them
    // again.
    const bool premieres = !m_sessions;
    m_sessions = std::move(sessions);
    // A delivery ends an earlier failure: with the text left in place, montrerCorps() would keep
    // showing the error over a good list.
    m_erreur.clear();
    if (premieres && m_repo) {
        // The enrolments and expenses follow once the sessions are there;
        // their failures keep the last lists.
        m_abonnementInscriptions = m_repo->toutesInscriptions().listen(
            [this](const QList<Inscription>& inscriptions) { recevoirInscriptions(inscriptions); },
            [](std::exception_ptr echec) {
                zlog(kSessionsTag, QStringLiteral("inscriptions illisibles : ") + errorText(echec));
            });
        m_abonnementDepenses = m_repo->toutesDepenses().listen(
            [this](const QList<DepenseFormation>& depenses) { recevoirDepenses(depenses); },
            [](std::exception_ptr echec) {
                zlog(kSessionsTag, QStringLiteral("dépenses illisibles : ") + errorText(echec));
            });
    }
    construire();
}

void SessionsScreen::recevoirEchecSessions(const QString& erreur)
{
    // The last sessions are kept. The error hides them until the next delivery clears it.
    m_erreur = erreur;
    m_echec->setText(QStringLiteral("Promotions illisibles : ") + erreur);
    montrerCorps();
}

void SessionsScreen::recevoirInscriptions(QList<Inscription> inscriptions)
{
    // The replaced list is handed to releaseInBackground() rather than destroyed on the spot,
    // since it can be long and this runs on the interface's thread.
    releaseInBackground(std::exchange(m_inscriptions, std::move(inscriptions)));
    compter();
}

void SessionsScreen::recevoirDepenses(QList<DepenseFormation> depenses)
{
    releaseInBackground(std::exchange(m_depenses, std::move(depenses)));
    compter();
}

void SessionsScreen::compter()
{
    // Numbers each count so that only the latest is used. If enrolments start count 1 and expenses
    // start count 2 before the first returns, result 1 is dropped whenever it arrives, and result
    // 2 covers both lists.
    const quint64 numero = ++m_comptesDemandes;
    // The work holds its own copies of both lists. Qt's lists share their data until one is
    // changed, so the copies are cheap and a later delivery does not alter what is being counted.
    auto work = [inscriptions = m_inscriptions, depenses = m_depenses] {
        return sessionsCompter(inscriptions, depenses);
    };
    deliverTo(this, startInBackground(std::move(work)), [this, numero](SessionsComptes comptes) {
        if (numero != m_comptesDemandes)
            return;
        // The total and the balances per session are replaced together, so the summary and the
        // cards come from the same count.
        releaseInBackground(std::exchange(m_bilanTotal, std::move(comptes.total)),
                            std::exchange(m_bilanPar, std::move(comptes.parSession)));
        if (m_sessions)
            construire();
    });
}

void SessionsScreen::recevoirConfig(const models::ConfigFormation& config)
{
    // No redraw follows, because nothing on this screen shows the settings; nouvellePromotion()
    // reads the mode from them.
    m_config = config;
}

void SessionsScreen::rechercher(const QString& texte)
{
    if (texte == m_recherche)
        return;
    m_recherche = texte;
    // A search typed before the first delivery is only stored; construire() filters with it when
    // the sessions arrive.
    if (m_sessions)
        refiltrer();
}

void SessionsScreen::basculerTerminees()
{
    m_voirTerminees = !m_voirTerminees;
    if (m_sessions)
        refiltrer();
}

void SessionsScreen::construire()
{
    // Callers make sure that m_sessions holds a value, as it is dereferenced from here on. The
    // summary comes first and does not depend on the search or the filter.
    montrerResume();
    const bool avecRecherche = m_sessions->size() > kRechercheAuDela;
    if (!avecRecherche && !m_recherche.isEmpty()) {
        // A search nobody can see or clear filters nothing.
        m_champRecherche->clearQuietly();
        // The stored text is emptied as well as the field, and before refiltrer(), which would
        // otherwise filter the short list with the old search.
        m_recherche.clear();
    }
    m_champRecherche->setVisible(avecRecherche);
    refiltrer();
}

void SessionsScreen::refiltrer()
{
    QList<SessionFormation> montrees = aMontrer(*m_sessions, m_recherche, m_voirTerminees);
    // Compares the ids in order, not the contents; the four-iterator form also reports lists of
    // different lengths as different. An edited title thus keeps the cards, while a session added,
    // removed or moved builds them again.
    const bool memes = std::equal(montrees.cbegin(), montrees.cend(), m_montrees.cbegin(), m_montrees.cend(),
                                  [](const SessionFormation& a, const SessionFormation& b) { return a.id == b.id; });
    // Replaced before the cards are touched, because both branches below read their contents from
    // m_montrees. The views hold the cards of its first entries, in the same order, so one index
    // serves both lists even when only some pages are drawn.
    m_montrees = std::move(montrees);
    const qsizetype n = m_montrees.size();
    m_compte->setText(QString::number(n) + (n >= 2 ? QStringLiteral(" promotions") : QStringLiteral(" promotion")));
    const QString bascule = m_voirTerminees ? QStringLiteral("Masquer les terminées") : QStringLiteral("Voir les terminées");
    if (m_basculer->text() != bascule) {
        m_basculer->setText(bascule);
        m_basculer->setIcon(icons::icon(m_voirTerminees ? u"visibility_off" : u"history", theme::brandRed(), 18));
    }
    // Tells a workspace with no session at all from a filter that leaves none.
    m_vide->setText(texteVide(m_sessions->isEmpty()));
    m_vide->setVisible(n == 0);

    if (memes) {
        // The same sessions in the same order: the cards drawn take their
        // new figures, and the pages read so far and the reader's place stay.
        for (int i = 0; i < m_vues.size(); ++i)
            m_vues.at(i)->setContenu(contenuCarte(m_montrees.at(i)));
    } else {
        // The cards, their pointers and the count of drawn rows are reset together before the
        // first page is added: a stale pointer would be updated later, and a stale count would
        // skip sessions.
        clearLayout(m_cartes);
        m_vues.clear();
        m_cartesMontrees = 0;
        ajouterPage();
        m_defilement->verticalScrollBar()->setValue(0);
    }
    montrerCorps();
    emit listeConstruite();
}

void SessionsScreen::montrerCorps()
{
    // The error wins over a list already received. With neither, the stack is left as it is, so
    // the loading page stays until something arrives.
    if (!m_erreur.isEmpty())
        m_pile->setCurrentWidget(m_echec);
    else if (m_sessions)
        m_pile->setCurrentWidget(m_defilement);
}

void SessionsScreen::ajouterPage()
{
    const int total = int(m_montrees.size());
    // The scroll bar can ask again after the last page, so a fully drawn list adds nothing.
    if (m_cartesMontrees >= total)
        return;
    // The last page may be short. If a page held 20 cards, 45 sessions would be drawn up to 20,
    // then 40, then 45.
    const int fin = std::min(total, m_cartesMontrees + kSessionsCartesParPage);
    // A page of cards is filled while it is not shown and then shown at
    // once: the list is laid out once per page rather than once per card,
    // and the next layout counts the whole page before asking for another.
    auto* page = new QWidget(m_cartes->parentWidget());
    page->setObjectName(QStringLiteral("sessionsPage"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::m);
    for (int i = m_cartesMontrees; i < fin; ++i)
        v->addWidget(carte(m_montrees.at(i), page));
    m_cartes->addWidget(page);
    page->show();
    m_cartesMontrees = fin;
}

void SessionsScreen::montrerResume()
{
    // Decides between building the summary again and only changing its amounts, by comparing its
    // shape with the one last built.
    const QStringList forme = sessionsFormeResume(m_bilanTotal);
    if (forme != m_formeResume) {
        clearLayout(m_resume);
        // The stored labels were deleted with the layout's widgets, so their pointers go before
        // resume() fills the table anew.
        m_resumeDevises.clear();
        m_formeResume = forme;
        // With no currency yet there is no block at all, and the layout stays empty.
        if (QWidget* bloc = resume(m_resume->parentWidget())) {
            m_resume->addWidget(bloc);
            bloc->show();
        }
        return;
    }
    // The same blocks and colours: only their amounts change.
    for (auto it = m_bilanTotal.parDevise.cbegin(); it != m_bilanTotal.parDevise.cend(); ++it) {
        const ResumeDevise labels = m_resumeDevises.value(it.key());
        const models::MontantsBilan& m = it.value();
        // Setting a text can cause a new layout, so a label is touched only when its amount really
        // reads differently.
        const auto changer = [](QLabel* label, const QString& texte) {
            if (label && label->text() != texte)
                label->setText(texte);
        };
        changer(labels.encaisse, models::montantTexte(m.encaisse, it.key()));
        changer(labels.depense, models::montantTexte(m.depense, it.key()));
        changer(labels.marge, models::montantTexte(m.marge(), it.key()));
        // The label for what is due exists only in a block built with an amount above 0. An
        // unchanged shape guarantees that this still matches.
        if (m.resteAEncaisser > 0)
            changer(labels.reste, sessionsTexteReste(m.resteAEncaisser, it.key()));
    }
}

QWidget* SessionsScreen::resume(QWidget* parent)
{
    // Over every enrolment and expense, whatever the filter; never a sum of
    // two currencies.
    const models::BilanSession& total = m_bilanTotal;
    if (total.parDevise.isEmpty())
        return nullptr;
    auto* carte = new SessionsSurface(parent);
    carte->setObjectName(QStringLiteral("sessionsResume"));
    auto* v = new QVBoxLayout(carte);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    v->setSpacing(theme::space::s);
    v->addWidget(styledLabel(QStringLiteral("Toutes promotions confondues"), QStringLiteral("sessionsResumeTitre"),
                             carte, theme::text::label, 700));
    bool premier = true;
    for (auto it = total.parDevise.cbegin(); it != total.parDevise.cend(); ++it) {
        const QString& devise = it.key();
        const models::MontantsBilan& m = it.value();
        // Creates the currency's entry, which the calls below fill through this reference. It is
        // used only within this pass, before the next currency is inserted.
        ResumeDevise& labels = m_resumeDevises[devise];
        if (!premier)
            v->addSpacing(theme::space::xs);
        premier = false;
        auto* bloc = new QWidget(carte);
        bloc->setObjectName(QStringLiteral("sessionsResume_") + devise);
        auto* b = new QVBoxLayout(bloc);
        b->setContentsMargins(0, 0, 0, 0);
        b->setSpacing(theme::space::xs);
        auto* colonnes = new QHBoxLayout;
        colonnes->setSpacing(theme::space::m);
        colonnes->addWidget(sessionsColonne(QStringLiteral("Encaissé"), models::montantTexte(m.encaisse, devise),
                                            theme::investmentTeal(), false,
                                            QStringLiteral("sessionsEncaisse_") + devise, bloc, labels.encaisse),
                            1, Qt::AlignTop);
        colonnes->addWidget(sessionsColonne(QStringLiteral("Dépensé"), models::montantTexte(m.depense, devise), sessionsRouge(),
                                            false, QStringLiteral("sessionsDepense_") + devise, bloc, labels.depense),
                            1, Qt::AlignTop);
        const double marge = m.marge();
        colonnes->addWidget(sessionsColonne(QStringLiteral("Marge"), models::montantTexte(marge, devise),
                                            sessionsCouleurMarge(marge), true,
                                            QStringLiteral("sessionsMarge_") + devise, bloc, labels.marge),
                            1, Qt::AlignTop);
        b->addLayout(colonnes);
        // The line is left out when nothing is due. An amount that later rises above 0 changes the
        // shape, and the summary is then built again with it.
        if (m.resteAEncaisser > 0) {
            labels.reste = sessionsTexte(sessionsTexteReste(m.resteAEncaisser, devise),
                                         QStringLiteral("sessionsReste_") + devise, bloc, theme::TextRole::hint);
            b->addWidget(labels.reste);
        }
        v->addWidget(bloc);
    }
    return carte;
}

CarteSession SessionsScreen::carteSession(const SessionFormation& session, const models::BilanSession& bilan)
{
    // Turns a session and its balance into texts and colours only, so a card can compare its old
    // and new contents and paint without knowing the models.
    CarteSession c;
    c.sessionId = session.id;
    c.titre = session.titre.isEmpty() ? QStringLiteral("Sans titre") : session.titre;
    c.statut = {QString(), models::libelle(session.statut), couleurStatut(session.statut)};
    c.periode = periode(session);
    c.horaires = horairesTexte(session.horaires);
    // A session without a capacity is never marked as full; with one, the badge turns red once the
    // places are reached.
    const bool complet = session.capacite > 0 && session.inscrits >= session.capacite;
    c.pastilles << CarteSession::Pastille{QStringLiteral("group"), placesTexte(session, bilan.inscritsActifs),
                                          complet ? sessionsRouge() : sessionsGris()};
    // Two passes over the currencies, so that all margins come before all amounts still due
    // instead of alternating.
    for (auto it = bilan.parDevise.cbegin(); it != bilan.parDevise.cend(); ++it) {
        const models::MontantsBilan& m = it.value();
        // A currency in which nothing was received or spent gets no margin badge, even if it has
        // money still due.
        if (m.encaisse > 0 || m.depense > 0)
            c.pastilles << CarteSession::Pastille{QStringLiteral("trending_up"),
                                                  QStringLiteral("Marge ") + models::montantTexte(m.marge(), it.key()),
                                                  sessionsCouleurMarge(m.marge())};
    }
    for (auto it = bilan.parDevise.cbegin(); it != bilan.parDevise.cend(); ++it) {
        if (it.value().resteAEncaisser > 0)
            c.pastilles << CarteSession::Pastille{QStringLiteral("hourglass_empty"),
                                                  QStringLiteral("Reste ") + models::montantTexte(it.value().resteAEncaisser, it.key()),
                                                  theme::cautionAmber()};
    }
    return c;
}

CarteSession SessionsScreen::contenuCarte(const SessionFormation& session) const
{
    // The session's own sums, one currency at a time.
    static const models::BilanSession aucun;
    // A lookup that does not insert, as the method is const and a missing session is an ordinary
    // case.
    const auto it = m_bilanPar.constFind(session.id);
    return carteSession(session, it != m_bilanPar.cend() ? *it : aucun);
}

QWidget* SessionsScreen::carte(const SessionFormation& session, QWidget* parent)
{
    auto* carte = new CarteSessionVue(contenuCarte(session), parent);
    // The id is captured by value at creation. It stays right because refiltrer() gives a card new
    // contents only for a session with the same id.
    carte->onTap = [this, id = session.id] { ouvrirSession(id); };
    // Cards are added in the order of m_montrees; the in-place update in refiltrer() pairs them by
    // index.
    m_vues << carte;
    return carte;
}

// ---- a session's card ----

CarteSessionVue::CarteSessionVue(CarteSession contenu, QWidget* parent) : TapFrame(parent), m_contenu(std::move(contenu))
{
    setObjectName(QStringLiteral("sessionsCarte"));
    setProperty("sessionId", m_contenu.sessionId);
    setAccessibleName(m_contenu.titre);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells layouts that the height follows the width; without it the badges that wrap on a narrow
    // window would not get their extra lines.
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
}

void CarteSessionVue::setContenu(CarteSession contenu)
{
    // Most refreshes change few cards, and an equal one costs neither a measure nor a repaint.
    if (contenu == m_contenu)
        return;
    // Measured with the old contents, before they are replaced, for the comparison below.
    const int avant = heightForWidth(width());
    m_contenu = std::move(contenu);
    setProperty("sessionId", m_contenu.sessionId);
    setAccessibleName(m_contenu.titre);
    // Both caches depend on the texts. They must be dropped before the height is asked again, or
    // it would come back unchanged.
    m_mesures.reset();
    m_derniere = QSize();
    // The list is laid out again only when the card's height changed.
    if (heightForWidth(width()) != avant)
        updateGeometry();
    update();
}

QFont CarteSessionVue::police(int taille, QFont::Weight poids) const
{
    QFont f = font();
    f.setPixelSize(taille);
    f.setWeight(poids);
    return f;
}

const CarteSessionVue::Mesures& CarteSessionVue::mesures() const
{
    // Font metrics are computed once and kept until the contents, the font or the style change,
    // since layouts ask for the height far more often than any of these changes.
    if (!m_mesures) {
        Mesures m;
        m.titre = QFontMetrics(police(theme::text::subtitle, QFont::Bold)).height();
        m.ligne = QFontMetrics(police(theme::text::hint, QFont::Normal)).height();
        const QFontMetrics statut(police(theme::text::hint, QFont::DemiBold));
        m.statutLarge = statut.horizontalAdvance(m_contenu.statut.texte) + 2 * theme::space::s;
        m.statutHaut = statut.height() + 2 * theme::space::xxs;
        const QFontMetrics pastille(police(theme::text::hint, QFont::Medium));
        // A badge is as high as the taller of its icon and its text.
        m.pastille = std::max(pastille.height(), kSessionsIconePastille);
        for (const CarteSession::Pastille& p : m_contenu.pastilles)
            m.pastilles << kSessionsIconePastille + theme::space::xs + pastille.horizontalAdvance(p.texte);
        m_mesures = std::move(m);
    }
    return *m_mesures;
}

void CarteSessionVue::changeEvent(QEvent* event)
{
    // A new font or style alters every measured width and height, so both caches are dropped and
    // the layout is asked to look at the card again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_mesures.reset();
        m_derniere = QSize();
        updateGeometry();
    }
    TapFrame::changeEvent(event);
}

int CarteSessionVue::disposer(int width, QList<QRect>* places) const
{
    // Computes the card's height and, when a list is given, the badges' rectangles.
    // heightForWidth() and paintEvent() share it, so the badges are painted within the height that
    // was reserved for them.
    const Mesures& m = mesures();
    int y = theme::space::m + std::max(m.titre, m.statutHaut);
    y += theme::space::xs + m.ligne;
    // The schedule's line takes room only when there is one; paintEvent() skips it under the same
    // condition.
    if (!m_contenu.horaires.isEmpty())
        y += theme::space::xs + m.ligne;
    y += theme::space::s;
    // The badges wrap to new lines within the card's inner width.
    const int gauche = theme::space::l;
    // Keeps the right edge beyond the left one when the card is narrower than its own margins.
    const int droite = std::max(gauche + 1, width - theme::space::l);
    int x = gauche;
    for (const int large : m.pastilles) {
        // A badge wraps only if another precedes it on the line, so one wider than the card takes
        // a line without leaving a blank one above. With edges at 16 and 284 and a gap of 12,
        // badges of 100, 120 and 90 start at 16, 128 and, as 260 + 90 passes 284, at 16 on the
        // next line.
        if (x > gauche && x + large > droite) {
            x = gauche;
            y += m.pastille + theme::space::xs;
        }
        if (places)
            places->append(QRect(x, y, large, m.pastille));
        x += large + theme::space::m;
    }
    // The height of the last line of badges is added here, since the loop only adds those it wraps
    // past.
    return y + m.pastille + theme::space::m;
}

int CarteSessionVue::heightForWidth(int width) const
{
    // Remembers the last width asked for and its height. A default QSize is invalid, which is how
    // the other methods mark the value as out of date.
    if (m_derniere.width() != width || !m_derniere.isValid())
        m_derniere = QSize(width, disposer(width, nullptr));
    return m_derniere.height();
}

QSize CarteSessionVue::sizeHint() const
{
    const int largeur = theme::kReadableWidth / 2;
    // The height is worked out for the very width that is proposed, so the two agree.
    return QSize(largeur, heightForWidth(largeur));
}

QSize CarteSessionVue::minimumSizeHint() const
{
    const int largeur = 2 * theme::space::l + 8 * theme::space::l;
    return QSize(largeur, heightForWidth(largeur));
}

void CarteSessionVue::paintEvent(QPaintEvent*)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    QPainter p(this);
    sessionsSurface(p, rect());

    const Mesures& m = mesures();
    const QFont titre = police(theme::text::subtitle, QFont::Bold);
    const QFont ligne = police(theme::text::hint, QFont::Normal);
    const QFont pastille = police(theme::text::hint, QFont::Medium);
    const QFont statut = police(theme::text::hint, QFont::DemiBold);
    const QFontMetrics mTitre(titre), mLigne(ligne);
    const int gauche = theme::space::l;
    // Never negative, even when the widget is narrower than its two margins.
    const int interieur = std::max(0, width() - 2 * theme::space::l);

    // The status on the right of the title, on a tint of its colour.
    const int statutLarge = m.statutLarge;
    const int statutHaut = m.statutHaut;
    // The first row is as high as the taller of the title and the status, the same rule as in
    // disposer(). The vertical steps here have to follow that method's, or the texts and badges
    // would overlap.
    const int teteHaut = std::max(m.titre, statutHaut);
    int y = theme::space::m;
    const QRect cadreStatut(gauche + interieur - statutLarge, y, statutLarge, statutHaut);
    QColor teinte = m_contenu.statut.couleur;
    teinte.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(teinte);
    p.drawRoundedRect(QRectF(cadreStatut), theme::radius::pill, theme::radius::pill);
    p.setFont(statut);
    p.setPen(m_contenu.statut.couleur);
    p.drawText(cadreStatut, Qt::AlignCenter, m_contenu.statut.texte);

    // The title gets what the status and a gap leave, and is cut with an ellipsis; the status
    // itself is never shortened.
    const int titreLarge = std::max(0, interieur - statutLarge - theme::space::s);
    p.setFont(titre);
    p.setPen(t.onSurface);
    p.drawText(QRect(gauche, y, titreLarge, teteHaut), Qt::AlignLeft | Qt::AlignVCenter,
               mTitre.elidedText(m_contenu.titre, Qt::ElideRight, titreLarge));
    y += teteHaut;

    p.setFont(ligne);
    p.setPen(t.hint);
    for (const QString& texte : {m_contenu.periode, m_contenu.horaires}) {
        if (texte.isEmpty())
            continue;
        y += theme::space::xs;
        p.drawText(QRect(gauche, y, interieur, m.ligne), Qt::AlignLeft | Qt::AlignVCenter,
                   mLigne.elidedText(texte, Qt::ElideRight, interieur));
        y += m.ligne;
    }

    QList<QRect> places;
    // Laid out again at the painted width. The rectangles come in the badges' order, one each, so
    // the index below serves both lists.
    disposer(width(), &places);
    const QFont glyphes = icons::font(kSessionsIconePastille);
    for (int i = 0; i < places.size(); ++i) {
        const CarteSession::Pastille& b = m_contenu.pastilles.at(i);
        const QRect& r = places.at(i);
        p.setPen(b.couleur);
        p.setFont(glyphes);
        p.drawText(QRect(r.x(), r.y(), kSessionsIconePastille, r.height()), Qt::AlignCenter, icons::glyph(b.icone));
        p.setFont(pastille);
        const int x = r.x() + kSessionsIconePastille + theme::space::xs;
        // QRect::right() is the left edge plus the width minus 1, hence the + 1. For a badge at 16
        // that is 100 wide, with text starting at 34, right() is 115 and the text gets 82 pixels,
        // which ends exactly at the badge's edge.
        p.drawText(QRect(x, r.y(), r.right() - x + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, b.texte);
    }
}

// ---- what it opens ----

QCoro::Task<void> SessionsScreen::nouvellePromotion()
{
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    args.params.insert(QStringLiteral("sessionId"), QString());
    // The form starts with the mode of the last settings received, or with the default one if none
    // has come.
    args.params.insert(QStringLiteral("mode"), models::code(m_config.mode));
    // The screen can be destroyed while the form is open, so the coroutine holds a guarded
    // pointer, which Qt sets to null in that case.
    const QPointer<QWidget> soi(this);
    // The list is live: nothing to read again once the form is closed.
    co_await openSheet(QStringLiteral("SessionFormScreen"), std::move(args), soi);
}

void SessionsScreen::ouvrirSession(const QString& sessionId)
{
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    // Only the id is passed on, not the session as listed here.
    args.params.insert(QStringLiteral("sessionId"), sessionId);
    openPage(QStringLiteral("SessionDetailScreen"), args, this);
}

void SessionsScreen::ouvrirAnalyse()
{
    // The analysis gets the context but no parameter: neither the search nor the filter of this
    // list carries over.
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    openPage(QStringLiteral("SessionsAnalyseScreen"), args, this);
}

void SessionsScreen::ouvrirReglages()
{
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    openPage(QStringLiteral("FormationReglagesScreen"), args, this);
}

QWidget* creerSessionsScreen(const ScreenArgs& args, QWidget* parent)
{
    SessionsScreen::Deps deps;
    // Without an authentication controller there is no user, hence no repository, and the screen
    // shows the missing workspace text when it is first shown.
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new SessionsScreen(std::move(deps), parent);
}

} // namespace zerya::ui
