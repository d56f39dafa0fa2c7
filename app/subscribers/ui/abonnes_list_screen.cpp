/*
 * Shows the subscribers that one filter and a search keep, and opens a message to them all. Rows
 * come from one of two sources: pages asked of the server, or, when it fails before giving a first
 * page, every subscriber read here and filtered on the thread pool. Both end in m_visibles and
 * m_listeVisible, which redessiner and dessinerSuite turn into widgets one batch at a time as the
 * list is scrolled. m_serveur tells which source is in use, and filtrer and the listeners branch
 * on it. Counters taken when work starts let a late result be recognised and dropped on the
 * interface thread.
 */
#include "subscribers/ui/abonnes_list_screen.h"

#include "base/background.h"
#include "common/models/write_target.h"
#include "common/theme/zerya_theme.h"
#include "subscribers/ui/abonne_form_sheet.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zerya::ui {

namespace {

// A subscriber's row. From theme::kColumnsFromWidth pixels beside its avatar and its
// balance, the plan and the due date stand in columns at the same places on
// every row; below, they share one grey line under the name.
class AbonnesListLigne : public TapFrame {
public:
    // Both widths also size the widgets built in ligne, so the room computed in resizeEvent
    // matches what the avatar and the balance really take.
    static constexpr int kAvatar = 40;
    static constexpr int kSolde = 130;

    // The one grey line of the narrow layout, shown exactly when the labels in colonnes are
    // hidden. It stays null until ligne sets it, and resizeEvent does nothing before that.
    QWidget* empile = nullptr;
    QList<QWidget*> colonnes;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        TapFrame::resizeEvent(event);
        // What is left for the facts once the avatar, the balance, the two side margins and two
        // gaps are taken off: 40 + 130 + 2 l + 2 m less than the row's width.
        const int faits = width() - kAvatar - kSolde - 2 * theme::space::l - 2 * theme::space::m;
        const bool large = faits >= theme::kColumnsFromWidth;
        // Leaves when the layout already fits: wide with the line hidden, or narrow with it shown.
        // isHidden reads the label's own flag, whereas isVisible would also be false while a
        // parent is not shown yet.
        if (!empile || empile->isHidden() == large)
            return;
        empile->setVisible(!large);
        for (QWidget* w : colonnes)
            w->setVisible(large);
    }
};

// A server's answer, or none when it could not give one.
template<class T>
QCoro::Task<std::optional<T>> abonnesListReponse(QCoro::Task<T> tache)
{
    // The task is taken by value so that it lives in this coroutine's frame while awaited. Any
    // exception becomes an empty optional, so callers test one value instead of handling errors in
    // their callbacks.
    try {
        co_return co_await std::move(tache);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

AbonnesListScreen::AbonnesListScreen(data::AbonnementRepository repo, abo::FiltreAbonnes filtre,
                                     state::AppContext context, bool showBack, std::function<void()> onBack,
                                     QWidget* parent)
    : QWidget(parent), m_repo(std::move(repo)), m_filtre(filtre), m_context(context)
{
    setObjectName(QStringLiteral("abonnesListScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* nouvel = new QToolButton(this);
    nouvel->setObjectName(QStringLiteral("abonnesListNouvel"));
    theme::ZeryaTheme::follow(nouvel, [nouvel] {
        nouvel->setIcon(icons::icon(u"person_add", theme::ZeryaTheme::current().appBarForeground, 24));
    });
    nouvel->setToolTip(QStringLiteral("Nouvel abonné"));
    nouvel->setAutoRaise(true);
    connect(nouvel, &QToolButton::clicked, this, [this] {
        QCoro::connect(AbonneFormSheet::nouvelAbonne(this, m_repo, m_context), this, [] {});
    });
    // Creating a subscriber needs the subscription right, as on the dashboard.
    nouvel->setVisible(m_repo.peutGerer());
    auto* bar = new ZeryaAppBar(abo::libelle(filtre), {nouvel}, nullptr, showBack, this);
    if (onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, [onBack] { onBack(); });
    root->addWidget(bar);

    // The order of the pages matters: loading is added first, at index 0, and the list second, at
    // index 1, which is the index redessiner switches to.
    m_pile = new QStackedWidget(this);
    m_pile->addWidget(loadingPage(m_pile, {}, 32, QStringLiteral("abonnesListChargement")));
    auto* page = new QWidget(m_pile);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    auto* recherche = new ZeryaSearchField([this](const QString& t) { setRecherche(t); },
                                           QStringLiteral("Nom, numéro, e-mail, ville…"),
                                           ZeryaSearchField::standardInsets(), {}, page);
    recherche->setObjectName(QStringLiteral("abonnesListRecherche"));
    col->addWidget(recherche);

    // The chips and the summary line up with the list, in its readable column.
    auto* tete = new QWidget(page);
    auto* tl = new QVBoxLayout(tete);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    m_puces = new QWidget(tete);
    auto* pl = new QHBoxLayout(m_puces);
    m_groupe = new QButtonGroup(m_puces);
    m_groupe->setExclusive(true);
    // The last entry, with no text, stands for the whole alert threshold: it gives no limit, and
    // its label is written later, once the number of days is known from the settings.
    const struct {
        const char* texte;
        int limite;
    } puces[] = {{"Demain", 1}, {"Dans 2 jours", 2}, {"Dans 3 jours", 3}, {nullptr, 0}};
    for (const auto& p : puces) {
        auto* b = new QPushButton(p.texte ? QString::fromUtf8(p.texte) : QString(), m_puces);
        b->setCheckable(true);
        // The limit is part of the name because setUrgence finds the chip to check by it:
        // "abonnesListPuce2" for two days, "abonnesListPuce0" for the whole threshold.
        b->setObjectName(QStringLiteral("abonnesListPuce%1").arg(p.texte ? p.limite : 0));
        const std::optional<int> limite = p.texte ? std::optional<int>(p.limite) : std::nullopt;
        connect(b, &QPushButton::clicked, this, [this, limite] { setUrgence(limite); });
        m_groupe->addButton(b);
        pl->addWidget(b);
        if (!p.texte)
            m_seuilPuce = b;
    }
    m_seuilPuce->setChecked(true);
    pl->addStretch(1);
    // The day limit has a meaning only for the subscriptions soon due; demanderPages and
    // ecrireATous likewise send m_urgence for that filter alone.
    m_puces->setVisible(filtre == abo::FiltreAbonnes::bientot);
    tl->addWidget(m_puces);

    auto* barre = new QHBoxLayout;
    barre->setContentsMargins(theme::space::l, theme::space::xs, theme::space::s, theme::space::xs);
    m_barre = new QLabel(tete);
    m_barre->setObjectName(QStringLiteral("abonnesListResume"));
    theme::ZeryaTheme::setTextRole(m_barre, theme::TextRole::muted);
    barre->addWidget(m_barre, 1);
    m_ecrire = new QPushButton(tete);
    m_ecrire->setObjectName(QStringLiteral("abonnesListEcrire"));
    theme::ZeryaTheme::follow(m_ecrire, [ecrire = m_ecrire] {
        ecrire->setIcon(icons::icon(u"send", theme::ZeryaTheme::current().primary, 18));
    });
    theme::ZeryaTheme::makeTextButton(m_ecrire);
    connect(m_ecrire, &QPushButton::clicked, this, [this] { ecrireATous(); });
    barre->addWidget(m_ecrire);
    tl->addLayout(barre);
    col->addWidget(readableColumn(tete, page));

    auto* scroll = new QScrollArea(page);
    m_defilement = scroll;
    scroll->setObjectName(QStringLiteral("abonnesListDefilement"));
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { peutEtreLaSuite(); });
    // The range changes when a batch of rows is laid out or the window is resized. Checking then
    // as well lets the list go on filling without waiting for the user to scroll.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { peutEtreLaSuite(); });
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* il = new QVBoxLayout(inner);
    m_lignes = new QVBoxLayout;
    m_lignes->setSpacing(0);
    il->addLayout(m_lignes);
    m_videIcone = new QLabel(inner);
    theme::ZeryaTheme::follow(m_videIcone, [icone = m_videIcone] {
        icons::setGlyph(icone, u"groups", theme::ZeryaTheme::current().hint, 56);
    });
    m_videIcone->setAlignment(Qt::AlignCenter);
    il->addWidget(m_videIcone);
    m_vide = new QLabel(inner);
    m_vide->setObjectName(QStringLiteral("abonnesListVide"));
    m_vide->setAlignment(Qt::AlignCenter);
    m_vide->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_vide, theme::TextRole::muted);
    il->addWidget(m_vide);
    il->addStretch(1);
    scroll->setWidget(readableColumn(inner, scroll));
    col->addWidget(scroll, 1);
    m_pile->addWidget(page);
    root->addWidget(m_pile, 1);

    // Returning here leaves the screen without listeners or questions to the server. redessiner
    // makes the same test, so a later call cannot replace this notice with the list.
    if (m_repo.tenantId().isEmpty()) {
        // Nobody signed in to a workspace: nothing to read.
        auto* aucune = new QLabel(ui::texts::aucuneEntreprise(), m_pile);
        aucune->setObjectName(QStringLiteral("abonnesListSansEntreprise"));
        aucune->setAlignment(Qt::AlignCenter);
        m_pile->addWidget(aucune);
        m_pile->setCurrentWidget(aucune);
        return;
    }
    // The listeners hold a guarded pointer, which turns null when the screen is destroyed, so a
    // snapshot delivered late is ignored.
    QPointer<AbonnesListScreen> self(this);
    m_subs.push_back(m_repo.watchFormules().listen([self](const QList<models::FormuleAbo>& f) {
        if (!self)
            return;
        self->m_formules = f;
        // The server reads the plans at each question: the first snapshot,
        // which it read already, only names the rows.
        if (!self->m_serveur)
            self->relireLignes();
        else if (std::exchange(self->m_formulesLues, true))
            self->demanderPages(false);
        else
            self->afficherChargees();
    }));
    // Same scheme as for the plans: the threshold decides the states, so a later change of
    // settings asks the server again, while the first snapshot only completes what
    // afficherChargees waits for.
    m_subs.push_back(m_repo.watchReglages().listen([self](const models::ReglagesAbo& r) {
        if (!self)
            return;
        self->m_reglages = r;
        if (!self->m_serveur)
            self->relireLignes();
        else if (std::exchange(self->m_reglagesLus, true))
            self->demanderPages(false);
        else
            self->afficherChargees();
    }));
    // Any subscriber written: the server's pages are asked again.
    m_subs.push_back(m_repo.watchChangements().listen([self](int) {
        // Ignored in local mode, where watchAbonnes brings the written subscribers itself, and
        // until a first page has been read.
        if (self && self->m_serveur && self->m_pageLue)
            self->demanderPages(false);
    }));
    // Asked without waiting for the plans and the settings. Whichever of the three comes last
    // triggers the first drawing, through the test in afficherChargees.
    demanderPages(false);
}

// Switches the screen to local reading. The flag is lowered first, so from then on filtrer and the
// plan and settings listeners take the local path; nothing here raises it again.
void AbonnesListScreen::lireSansServeur()
{
    m_serveur = false;
    QPointer<AbonnesListScreen> self(this);
    m_subs.push_back(m_repo.watchAbonnes().listen([self](const QList<models::Abonne>& a) {
        if (self) {
            // The previous list can be long, so its destruction is handed to a background thread
            // rather than done on the interface thread.
            releaseInBackground(std::exchange(self->m_abonnes, a));
            self->relireLignes();
        }
    }));
}

// Builds a row from a subscriber sent by the server. The state is worked out here from the plan,
// the given time and the alert threshold; when no known plan has the subscriber's plan id, the
// row's plan keeps its initial value.
abo::LigneAbonne AbonnesListScreen::ligneDe(const models::Abonne& a, const QDateTime& maintenant) const
{
    abo::LigneAbonne l;
    l.abonne = a;
    for (const models::FormuleAbo& f : m_formules)
        if (f.id == a.formuleId) {
            l.formule = f;
            break;
        }
    l.etat = models::etatAbonne(a, l.formule, maintenant, m_reglages.seuilAlerte);
    return l;
}

void AbonnesListScreen::demanderPages(bool suite)
{
    if (!m_serveur)
        return;
    // Nothing more to fetch when a next page is already on its way or the rows read reach the
    // server's total.
    if (suite && (m_suiteDemandee || m_chargees.size() >= m_total))
        return;
    // One question at a time: those asked meanwhile (keystrokes, the plans,
    // a write) make one more, with the latest search, once answered.
    if (m_enVol) {
        // Only a full reload is remembered. A next page asked during another question is dropped,
        // and peutEtreLaSuite can ask for it again at a later scroll.
        m_encore = m_encore || !suite;
        return;
    }
    m_enVol = true;
    const int demande = ++m_demandes;
    m_suiteDemandee = suite;
    // The local day goes with the question and is kept as m_jourDemande once answered, so
    // ecrireATous can ask about the same day as the rows shown.
    const QDate jour = QDateTime::currentDateTime().toLocalTime().date();
    // After a change the rows already read are read again, so the list
    // stays where it was scrolled to.
    const int debut = suite ? int(m_chargees.size()) : 0;
    // After three pages have been read, a reload asks for rows 0 to 3 × kPage in one go; with
    // fewer than kPage rows read it still asks for a full page.
    const int limite = suite ? kPage : std::max(kPage, int(m_chargees.size()));
    auto tache = m_repo.pageAbonnes(jour, abo::cle(m_filtre),
                                    m_filtre == abo::FiltreAbonnes::bientot ? m_urgence : std::nullopt, m_recherche,
                                    debut, limite);
    QCoro::connect(
        abonnesListReponse(std::move(tache)), this, [this, demande, suite, jour](std::optional<data::PageAbonnes> page) {
            // Lowered before anything else: demanderPages called below would otherwise take this
            // question for one still under way and only set m_encore.
            m_enVol = false;
            m_suiteDemandee = false;
            // This answer is dropped, even a failed one, since the search may have changed. Typing
            // "d", "du", "dup" while "d" is being answered therefore makes two questions, for "d"
            // and for "dup".
            if (std::exchange(m_encore, false) && m_serveur) {
                demanderPages(false);
                return;
            }
            if (demande != m_demandes)
                return;
            // A failure after a first page leaves the rows already shown in place. Only a failure
            // before any page switches to local reading.
            if (!page) {
                // Never answered: every subscriber is read here instead.
                if (!m_pageLue)
                    lireSansServeur();
                return;
            }
            m_total = page->total;
            m_attente = page->attente;
            m_jourDemande = jour;
            if (suite)
                m_chargees << page->lignes;
            else
                m_chargees = std::move(page->lignes);
            m_pageLue = true;
            // A further page only adds widgets below the existing ones. A reload may have changed
            // any row, so everything is drawn again.
            if (suite)
                recalculerChargees(), dessinerSuite();
            else
                afficherChargees();
        });
}

// Rebuilds the rows from the subscribers read from the server. Their order is the server's, so the
// indices are simply 0, 1, 2 and so on. m_visibles and m_listeVisible are replaced together
// because the indices count into that list.
void AbonnesListScreen::recalculerChargees()
{
    const QDateTime maintenant = QDateTime::currentDateTime();
    auto liste = std::make_shared<abo::ListeAbonnes>();
    liste->lignes.reserve(m_chargees.size());
    for (const models::Abonne& a : std::as_const(m_chargees)) {
        liste->ordre << int(liste->lignes.size());
        liste->lignes << ligneDe(a, maintenant);
    }
    m_visibles = liste->ordre;
    releaseInBackground(std::exchange(m_listeVisible, std::move(liste)));
}

void AbonnesListScreen::afficherChargees()
{
    // The plans and the threshold name the rows: shown once both are in.
    if (!m_pageLue || !m_formulesLues || !m_reglagesLus)
        return;
    recalculerChargees();
    // redessiner starts again from one batch. The number of rows drawn before is kept, and batches
    // are added until it is reached or the rows run out, so the scroll position still has rows
    // under it.
    const int dessinees = m_dessinees;
    redessiner();
    while (m_dessinees < std::min(dessinees, int(m_visibles.size())))
        dessinerSuite();
}

// The lists may hold a great many subscribers; freeing them in the background keeps the closing of
// the screen from blocking the interface.
AbonnesListScreen::~AbonnesListScreen()
{
    releaseInBackground(std::move(m_abonnes));
    releaseInBackground(std::move(m_toutes));
    releaseInBackground(std::move(m_listeVisible));
}

QList<abo::LigneAbonne> AbonnesListScreen::lignes() const
{
    QList<abo::LigneAbonne> out;
    out.reserve(m_visibles.size());
    for (qsizetype i = 0; i < m_visibles.size(); ++i)
        out << visible(i);
    return out;
}

// Chooses the rows to show and what they owe in total. It runs on the thread pool and works only
// on its arguments, not on the screen's members.
AbonnesListScreen::Visibles AbonnesListScreen::visiblesDe(std::shared_ptr<const abo::ListeAbonnes> toutes,
                                                         abo::FiltreAbonnes filtre, std::optional<int> urgence,
                                                         const QString& recherche)
{
    Visibles v;
    if (!recherche.trimmed().isEmpty() && !abo::textesLus(*toutes)) {
        // Read once, for this search and the next ones.
        auto lue = std::make_shared<abo::ListeAbonnes>(*toutes);
        abo::lireTextes(*lue);
        v.avecTextes = lue;
        toutes = std::move(lue);
    }
    v.rangs = abo::rangsVisibles(*toutes, filtre, urgence, recherche);
    v.attente = abo::enAttente(*toutes, v.rangs);
    return v;
}

void AbonnesListScreen::relireLignes()
{
    m_seuilPuce->setText(QStringLiteral("Tout le seuil (%1 j)").arg(m_reglages.seuilAlerte));
    if (!m_abonnes)
        return;
    // The states of a year's subscribers and the rows kept are worked out on
    // the thread pool; the list keeps the last ones until they are in.
    const int lecture = ++m_lectures;
    const int filtrage = ++m_filtrages;
    const QDateTime maintenant = QDateTime::currentDateTime();
    // Everything is captured by value, so the calculation sees one consistent state even if the
    // plans, the settings or the search change while it runs.
    auto calcul = [abonnes = *m_abonnes, formules = m_formules, seuil = m_reglages.seuilAlerte, maintenant,
                   filtre = m_filtre, urgence = m_urgence, recherche = m_recherche] {
        auto liste = std::make_shared<abo::ListeAbonnes>(
            abo::listeAbonnes(abo::lignesActives(abonnes, formules, maintenant, seuil)));
        // Done while the list still belongs to this calculation alone, which spares visiblesDe the
        // copy it makes of a shared one.
        if (!recherche.trimmed().isEmpty())
            abo::lireTextes(*liste);
        std::shared_ptr<const abo::ListeAbonnes> toutes = std::move(liste);
        Visibles v = visiblesDe(toutes, filtre, urgence, recherche);
        return std::make_pair(std::move(toutes), std::move(v));
    };
    using Lu = std::pair<std::shared_ptr<const abo::ListeAbonnes>, Visibles>;
    deliverTo(this, startInBackground(std::move(calcul)), [this, lecture, filtrage, maintenant](Lu lu) {
        if (lecture != m_lectures) {
            releaseInBackground(std::move(lu));
            return;
        }
        releaseInBackground(std::exchange(m_toutes, std::move(lu.first)));
        // The day is that of the start, not of the delivery. If the work starts at 23:59 and
        // arrives after midnight, the next filtrer sees another day and works the states out
        // again.
        m_jourDesLignes = maintenant.toLocalTime().date();
        // The search or the filter changed meanwhile: the rows are chosen again.
        if (filtrage != m_filtrages) {
            releaseInBackground(std::move(lu.second));
            filtrer();
            return;
        }
        afficher(std::move(lu.second), m_toutes);
    });
}

void AbonnesListScreen::filtrer()
{
    if (m_serveur) {
        demanderPages(false);
        return;
    }
    // Counted even when there is no list yet: the reading under way then finds that its number has
    // changed and filters again with the new search.
    const int filtrage = ++m_filtrages;
    if (!m_toutes)
        return; // the reading under way chooses them
    // The states hang on the day alone: a new day works them out again.
    if (m_jourDesLignes != QDateTime::currentDateTime().toLocalTime().date()) {
        relireLignes();
        return;
    }
    auto calcul = [toutes = m_toutes, filtre = m_filtre, urgence = m_urgence, recherche = m_recherche] {
        return visiblesDe(toutes, filtre, urgence, recherche);
    };
    deliverTo(this, startInBackground(std::move(calcul)), [this, filtrage, toutes = m_toutes](Visibles v) mutable {
        // The indices in v point into the list they were chosen from. They are used only if no
        // newer filtering was asked for and that same list is still the current one.
        const bool vieux = filtrage != m_filtrages || toutes != m_toutes;
        releaseInBackground(std::move(toutes));
        if (vieux) {
            releaseInBackground(std::move(v));
            return;
        }
        // The copy has the same rows in the same order, so the indices hold for it too. Keeping it
        // means the next keystroke finds the texts already read.
        if (v.avecTextes)
            releaseInBackground(std::exchange(m_toutes, v.avecTextes));
        v.avecTextes.reset();
        afficher(std::move(v), m_toutes);
    });
}

void AbonnesListScreen::setRecherche(const QString& texte)
{
    m_recherche = texte;
    filtrer();
}

// A limit in days, or none for the whole threshold. The chip is set by name as well as by the
// click, so a call from code shows the right one; checking it unchecks the others, the group being
// exclusive.
void AbonnesListScreen::setUrgence(std::optional<int> limite)
{
    m_urgence = limite;
    for (QAbstractButton* b : m_groupe->buttons())
        b->setChecked(false);
    const QString nom = QStringLiteral("abonnesListPuce%1").arg(limite.value_or(0));
    for (QAbstractButton* b : m_groupe->buttons())
        if (b->objectName() == nom)
            b->setChecked(true);
    filtrer();
}

// The end of the local path, reached from relireLignes and filtrer; server pages go through
// recalculerChargees instead.
void AbonnesListScreen::afficher(Visibles visibles, std::shared_ptr<const abo::ListeAbonnes> liste)
{
    // The indices and the rows they point at are replaced together.
    m_visibles = std::move(visibles.rangs);
    releaseInBackground(std::exchange(m_listeVisible, std::move(liste)));
    m_attente = std::move(visibles.attente);
    redessiner();
}

void AbonnesListScreen::redessiner()
{
    if (m_repo.tenantId().isEmpty())
        return;
    m_seuilPuce->setText(QStringLiteral("Tout le seuil (%1 j)").arg(m_reglages.seuilAlerte));
    // Each source has its own condition for being ready. Until it is met, the loading page stays
    // in front instead of an empty list that would wrongly say there is no subscriber.
    if (m_serveur ? !m_pageLue : (!m_abonnes || !m_toutes))
        return;
    m_pile->setCurrentIndex(1);
    // Taking an item out of a layout deletes neither it nor its widget, so both are deleted by
    // hand, the row or divider first.
    while (QLayoutItem* item = m_lignes->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int n = nombreLignes();
    QString resume = QStringLiteral("%1 abonné(s)").arg(n);
    if (!m_attente.isEmpty() && abo::voitArgent(m_repo.user()))
        resume += QStringLiteral(" · ") + abo::texteParDevise(m_attente) + QStringLiteral(" en attente");
    m_barre->setText(resume);
    m_ecrire->setVisible(n > 0);
    m_ecrire->setText(QStringLiteral("Écrire aux %1").arg(n));
    // Its widgets are gone, so the count restarts from zero before dessinerSuite, which goes on
    // from m_dessinees.
    m_dessinees = 0;
    dessinerSuite();
    m_vide->setVisible(n == 0);
    m_videIcone->setVisible(n == 0);
    if (n == 0) {
        QString texte;
        // The search comes before the filter: with a text typed, an empty list says nothing about
        // whether the filter alone would keep someone.
        if (!m_recherche.trimmed().isEmpty())
            texte = QStringLiteral("Aucun abonné ne correspond à cette recherche.");
        else if (m_filtre == abo::FiltreAbonnes::tous)
            texte = QStringLiteral("Aucun abonné. Le bouton en haut à droite en ouvre un.");
        else if (m_filtre == abo::FiltreAbonnes::aJour)
            texte = QStringLiteral("Aucun abonnement à jour pour l'instant.");
        else if (m_filtre == abo::FiltreAbonnes::bientot)
            texte = QStringLiteral("Aucune échéance dans les jours qui viennent.");
        else
            texte = QStringLiteral("Aucun abonnement expiré. C'est la bonne nouvelle.");
        m_vide->setText(texte);
    }
}

// Adds at most kPage rows after those already drawn. With kPage + 5 rows, the first call draws
// kPage, the second 5, and a third does nothing.
void AbonnesListScreen::dessinerSuite()
{
    const int fin = std::min(int(m_visibles.size()), m_dessinees + kPage);
    for (; m_dessinees < fin; ++m_dessinees) {
        m_lignes->addWidget(ligne(visible(m_dessinees)));
        m_lignes->addWidget(theme::ZeryaTheme::divider(m_lignes->parentWidget()));
    }
}

void AbonnesListScreen::peutEtreLaSuite()
{
    if (!nearScrollEnd(m_defilement))
        return;
    // Rows already in memory are drawn before any are asked for; the server is questioned only
    // once they are all on screen and its total announces more.
    if (m_dessinees < m_visibles.size())
        dessinerSuite();
    else if (m_serveur && m_pageLue && m_chargees.size() < m_total)
        demanderPages(true);
}

QWidget* AbonnesListScreen::ligne(const abo::LigneAbonne& l)
{
    auto* row = new AbonnesListLigne;
    row->setObjectName(QStringLiteral("abonneLigne_") + l.abonne.id);
    row->setCursor(Qt::PointingHandCursor);
    const state::AppContext ctx = m_context;
    // The id is copied because the tap comes long after this call, when the row's data passed by
    // reference may have been replaced.
    const QString id = l.abonne.id;
    row->onTap = [this, ctx, id] {
        AbonneFormSheet::ouvrirPage(this, ctx, QStringLiteral("AbonneDetailScreen"), {{QStringLiteral("abonneId"), id}});
    };
    auto* h = new QHBoxLayout(row);
    // The columns' widths never hold the row wide: narrower, it stacks them.
    h->setSizeConstraint(QLayout::SetNoConstraint);
    row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
    h->setSpacing(theme::space::m);
    const QColor couleur = QColor::fromRgba(models::couleurStatut(l.etat.statut));
    QColor pale = couleur;
    pale.setAlphaF(0.14);
    auto* avatar = new QLabel(l.abonne.initiales(), row);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(AbonnesListLigne::kAvatar, AbonnesListLigne::kAvatar);
    // A radius of half the side, 20 for 40 pixels, makes the square label a disc.
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; font-weight: bold;")
                              .arg(theme::css(pale), theme::css(couleur))
                              .arg(AbonnesListLigne::kAvatar / 2));
    h->addWidget(avatar);
    auto* textes = new QVBoxLayout;
    auto* titre = new ElidedLabel(l.abonne.titre(), row);
    titre->setObjectName(QStringLiteral("abonneLigneTitre"));
    textes->addWidget(titre);
    auto* sous = new ElidedLabel(l.nomFormule() + QStringLiteral(" · ") + models::phraseEcheance(l.etat), row);
    sous->setObjectName(QStringLiteral("abonneLigneSousTitre"));
    theme::ZeryaTheme::setTextRole(sous, theme::TextRole::muted);
    textes->addWidget(sous);
    row->empile = sous;
    h->addLayout(textes, 1);
    // The same facts one by one, for the columns of a wide list.
    const struct {
        const char* nom;
        QString texte;
        int largeur;
    } faits[] = {
        {"abonneLigneFormule", l.nomFormule(), 170},
        {"abonneLigneEcheance", models::phraseEcheance(l.etat), 200},
    };
    for (const auto& f : faits) {
        auto* fait = new ElidedLabel(f.texte, row);
        fait->setObjectName(QString::fromLatin1(f.nom));
        fait->setFixedWidth(f.largeur);
        theme::ZeryaTheme::setTextRole(fait, theme::TextRole::muted);
        // A row starts in its narrow form, with the columns hidden; resizeEvent swaps the two once
        // the real width is known.
        fait->hide();
        row->colonnes << fait;
        h->addWidget(fait);
    }
    auto* droite = new QVBoxLayout;
    auto* solde = new QLabel(row);
    solde->setObjectName(QStringLiteral("abonneLigneSolde"));
    const QColor vert = QColor::fromRgba(models::couleurStatut(models::StatutAbo::aJour));
    // Amounts under a cent count as zero, which absorbs rounding in the sums: 0.004 reads "À
    // jour", 0.01 is shown as owed, and -5 reads "Avance".
    if (l.etat.solde > 0.009) {
        solde->setText(models::montantAbo(l.etat.devise, l.etat.solde));
        solde->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(theme::css(theme::brandRed())));
    } else {
        solde->setText(l.etat.solde >= -0.009 ? QStringLiteral("À jour") : QStringLiteral("Avance"));
        solde->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(theme::css(vert)));
    }
    solde->setAlignment(Qt::AlignRight);
    solde->setFixedWidth(AbonnesListLigne::kSolde);
    // Without the right to the money the status alone says where they stand.
    solde->setVisible(abo::voitArgent(m_repo.user()));
    droite->addWidget(solde);
    auto* statut = new QLabel(models::libelle(l.etat.statut), row);
    statut->setAlignment(Qt::AlignRight);
    statut->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(theme::css(couleur)).arg(theme::text::caption));
    droite->addWidget(statut);
    h->addLayout(droite);
    return row;
}

// Names the audience in the message sheet. With the filter of those soon due, a limit of 2 days
// and 14 recipients, the filter's label is followed by " (≤ 2 j) · 14".
QString AbonnesListScreen::libelleAudience(int cibles) const
{
    QString s = QStringLiteral("Abonnés · ") + abo::libelle(m_filtre);
    if (m_filtre == abo::FiltreAbonnes::bientot && m_urgence)
        s += QStringLiteral(" (≤ %1 j)").arg(*m_urgence);
    return s + QStringLiteral(" · ") + QString::number(cibles);
}

void AbonnesListScreen::ecrireATous()
{
    if (m_serveur && m_chargees.size() < m_total) {
        // Every row the filter and the search keep, not only those read yet.
        auto tache = m_repo.pageAbonnes(m_jourDemande, abo::cle(m_filtre),
                                        m_filtre == abo::FiltreAbonnes::bientot ? m_urgence : std::nullopt,
                                        m_recherche, 0, 0, true);
        QCoro::connect(abonnesListReponse(std::move(tache)), this, [this](std::optional<data::PageAbonnes> page) {
            if (page)
                ecrireA(page->cibles);
            else
                SnackBar::showMessage(this, QStringLiteral("Les abonnés n'ont pas pu être lus. Réessayez."),
                                      SnackKind::Failure, 4000, true);
        });
        return;
    }
    QList<models::Abonne> abonnes;
    for (qsizetype i = 0; i < m_visibles.size(); ++i)
        abonnes << visible(i).abonne;
    ecrireA(abonnes);
}

// Turns subscribers into message targets and opens the sheet. The label counts the targets kept:
// out of 10 subscribers with 3 out of reach, it ends in 7.
void AbonnesListScreen::ecrireA(const QList<models::Abonne>& abonnes)
{
    QVariantList cibles;
    for (const models::Abonne& a : abonnes) {
        // Kept with either a phone number or an address containing "@"; one of the two is enough,
        // and the other may be blank.
        if (a.telephone.trimmed().isEmpty() && !a.email.trimmed().contains(QLatin1Char('@')))
            continue;
        models::WriteTarget t;
        t.name = !a.nom.trimmed().isEmpty()      ? a.nom.trimmed()
                 : !a.telephone.trimmed().isEmpty() ? a.telephone
                                                    : QStringLiteral("Sans nom");
        // The number in its identifier form also serves as the conversation's id, so both fields
        // must come from the same conversion.
        t.phone = data::AbonnementRepository::idDepuisTelephone(a.telephone);
        t.conversationId = t.phone;
        t.email = a.email;
        cibles << t.toMap();
    }
    if (cibles.isEmpty()) {
        SnackBar::showMessage(this,
                              QStringLiteral("Aucun de ces abonnés n'a de numéro WhatsApp ni d'adresse e-mail : il n'y a "
                                             "personne à qui écrire."),
                              SnackKind::Info, 4000, true);
        return;
    }
    ScreenArgs args;
    args.context = m_context;
    args.params = {{QStringLiteral("audienceLabel"), libelleAudience(int(cibles.size()))},
                   {QStringLiteral("targets"), cibles}};
    openSheet(QStringLiteral("WriteToClientCampaign"), args, this);
}

} // namespace zerya::ui
