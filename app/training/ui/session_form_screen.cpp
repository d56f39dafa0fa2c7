/*
 * Builds the form that creates or edits a training session, holds the edits and writes them
 * through a repository. The constructor lays out the frame, then calls construire at once with a
 * given or blank session, or after the first value read by id. From there the members are the
 * truth for dates, slots, branch, currency, mode, status and the public-link switch, while free
 * text, places and price stay in their fields until saisie collects both. Handlers change a member
 * and then call a redraw method, which works from the members. enregistrer checks the input, takes
 * the saisie snapshot, writes it and leaves the page on success.
 */
#include "training/ui/session_form_screen.h"

#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "training/ui/formation_saisie.h"

#include "base/clock.h"
#include "base/errors.h"
#include "common/models/currency.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/time_picker.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

using models::Horaire;
using models::ModeFormation;
using models::SessionFormation;
using models::StatutSession;

// Side of the form's icons, in pixels; the saving ring drawn in rafraichir uses it too, so the
// button's content keeps its size when the two swap.
constexpr int kSessionFormIcone = 18;
// Room under the content for the floating button.
constexpr int kSessionFormPlaceBouton = 88;
// Fixed width of the currency block; the places and price fields share the rest of the row
// equally, each with a stretch of 1.
constexpr int kSessionFormDeviseLargeur = 110;

// Day names in week order, built on the first call and kept for the life of the process. Day 1
// sits at index 0 and day 7 at index 6; sessionFormRangJour uses these positions for sorting.
const QStringList& sessionFormJours()
{
    static const QStringList jours = [] {
        QStringList out;
        for (int j = 1; j <= 7; ++j)
            out << models::nomDuJour(j);
        return out;
    }();
    return jours;
}

// Sort rank of a day, by exact text: 0 to 6 for a known name, 7 for an unknown one, so slots with
// an unreadable day land after the others instead of before them, as a raw -1 would put them.
int sessionFormRangJour(const QString& jour)
{
    const int rang = sessionFormJours().indexOf(jour);
    return rang < 0 ? int(sessionFormJours().size()) : rang;
}

// Writes year first with padded month and day, so that comparing two such texts compares the days.
// An invalid date gives an empty text, which the form treats as "no date".
QString sessionFormJourTexte(const QDate& jour)
{
    return jour.toString(QStringLiteral("yyyy-MM-dd"));
}

// A wrapped label; the role is applied just when it differs from body, so plain text keeps the
// default look.
QLabel* sessionFormTexte(const QString& texte, QWidget* parent, theme::TextRole role = theme::TextRole::body)
{
    auto* label = new QLabel(texte, parent);
    label->setWordWrap(true);
    if (role != theme::TextRole::body)
        theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

// The small grey paragraph under a block.
QLabel* sessionFormNote(const QString& texte, QWidget* parent)
{
    return sessionFormTexte(texte, parent, theme::TextRole::hint);
}

// The small bold title of a block.
QLabel* sessionFormSection(const QString& titre, QWidget* parent)
{
    // The space above a section comes from the label's own top margin, on top of the column's
    // spacing, so a title stands closer to its block than to the previous one.
    auto* label = new QLabel(titre, parent);
    label->setContentsMargins(0, theme::space::l, 0, theme::space::xxs);
    theme::ZeryaTheme::styleWith(label, [](const theme::ThemeData&) {
        return QStringLiteral("font-size:%1px;font-weight:bold;").arg(theme::text::label);
    });
    return label;
}

// A drop-down with its label above it.
QWidget* sessionFormEtiquete(const QString& libelle, const QString& nom, QComboBox* choix, QWidget* parent)
{
    // The drop-down arrives without a parent and is handed to the block here, which then owns it.
    // The visible label is a separate widget, so its text is repeated as the accessible name for
    // screen readers.
    auto* bloc = new QWidget(parent);
    auto* v = new QVBoxLayout(bloc);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::xxs);
    v->addWidget(sessionFormTexte(libelle, bloc, theme::TextRole::hint));
    choix->setParent(bloc);
    choix->setObjectName(nom);
    choix->setAccessibleName(libelle);
    v->addWidget(choix);
    return bloc;
}

// A labelled field of the form, with its hint and its number of lines.
QWidget* sessionFormChamp(const QString& libelle, const QString& indication, const QString& nom, QLineEdit*& ligne,
                          QWidget* parent, ClavierFormation clavier = ClavierFormation::texte)
{
    // The line edit is handed back through `ligne` so the form can fill and read it later; the
    // returned widget is the whole labelled block, and that is what goes into the layout.
    OptionsChampFormation options;
    options.hint = indication;
    options.clavier = clavier;
    const ChampFormation champ = champFormation(libelle, QString(), nom, parent, options);
    ligne = champ.ligne;
    return champ.widget;
}

// Multi-line counterpart of sessionFormChamp: the number of lines is set in the options and the
// editor comes back through `zone` instead of `ligne`.
QWidget* sessionFormZone(const QString& libelle, const QString& indication, const QString& nom, int lignes,
                         QPlainTextEdit*& zone, QWidget* parent)
{
    OptionsChampFormation options;
    options.hint = indication;
    options.lignes = lignes;
    const ChampFormation champ = champFormation(libelle, QString(), nom, parent, options);
    zone = champ.zone;
    return champ.widget;
}

// A session's end on or after its start (days as "yyyy-MM-dd" sort as text).
QString sessionFormRefusDates(const QString& debut, const QString& fin)
{
    // With either day missing there is nothing to compare, so no refusal is given; verifier asks
    // for the start separately. Equal days pass, which allows a one-day session.
    if (debut.isEmpty() || fin.isEmpty() || fin >= debut)
        return {};
    return QStringLiteral("La fin de la promotion (") + fin + QStringLiteral(") ne peut pas précéder son début (") +
           debut + QStringLiteral(").");
}

// A class ends after it begins; a time that cannot be read is not judged.
bool sessionFormAvance(const Horaire& h)
{
    // The end must be strictly later on the same day: 09:00 to 12:00 passes, 09:00 to 09:00 is
    // refused, and so is 22:00 to 00:30 because midnight is not crossed. A time such as "9h" does
    // not parse and lets the slot through.
    const QTime de = QTime::fromString(h.de, QStringLiteral("HH:mm"));
    const QTime a = QTime::fromString(h.a, QStringLiteral("HH:mm"));
    return !de.isValid() || !a.isValid() || a > de;
}

QString sessionFormRefusCreneau()
{
    return QStringLiteral("L’heure de fin doit venir après l’heure de début.");
}

std::optional<QDate> sessionFormChoisirDate(QWidget* parent, const QString& titre, QDate initial, QDate premier,
                                            QDate dernier)
{
    return pickDate(parent, titre, initial, premier, dernier);
}

} // namespace

SessionFormScreen::SessionFormScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("sessionFormScreen"));
    // The pickers can be supplied by the caller. Filling in the defaults here lets choisirDebut,
    // choisirFin and the slot dialog call them without testing for an empty function.
    if (!m_deps.pickDate)
        m_deps.pickDate = sessionFormChoisirDate;
    if (!m_deps.pickTime)
        m_deps.pickTime = pickTime;

    // With nobody signed in the workspace identifier is empty. The repository is held by shared
    // pointer so that a running write can keep its own share of it, as enregistrer does.
    const QString tenantId = m_deps.user ? m_deps.user->tenantId : QString();
    m_repo = std::make_shared<const data::FormationRepository>(tenantId, m_deps.documents);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // A session handed over wins over an id, and one whose own id is empty counts as new.
    // construire and sessionFormEcrire use the same test on the id, so the title agrees with what
    // saving will do.
    const bool existante = m_deps.session ? !m_deps.session->id.isEmpty() : !m_deps.sessionId.isEmpty();
    auto* barre = new ZeryaAppBar(existante ? QStringLiteral("Modifier la promotion")
                                            : QStringLiteral("Nouvelle promotion"),
                                  {}, nullptr, m_deps.showBack, this);
    barre->setObjectName(QStringLiteral("sessionFormBarre"));
    if (m_deps.context.tenant)
        barre->followWorkspace(m_deps.context.tenant);
    connect(barre, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(barre);

    // The stack starts on its loading page; construire adds the form as another page and switches
    // to it.
    const PageBody corps = pageBody(this, QStringLiteral("sessionFormChargement"));
    m_pages = corps.stack;
    lay->addWidget(corps.widget, 1);

    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer"), this);
    m_enregistrer->setObjectName(QStringLiteral("sessionFormEnregistrer"));
    theme::ZeryaTheme::makeRaised(m_enregistrer);
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    placeFloatingButton(corps.grid, m_enregistrer);
    // Hidden until construire has run, because before that there are no fields to save.
    m_enregistrer->hide();

    // Three ways in: a session already at hand, a blank one for a creation, or a read by id. The
    // first two build the form before the constructor returns; the third leaves the loading page
    // up until a value comes.
    if (m_deps.session) {
        construire(*m_deps.session);
    } else if (m_deps.sessionId.isEmpty()) {
        construire(SessionFormation{});
    } else {
        // The session shown by the detail screen, read once.
        m_lecture = m_repo->session(m_deps.sessionId).listen([this](const std::optional<SessionFormation>& lue) {
            // An empty value is passed over and the listening goes on. Once the form is ready,
            // later values are ignored too: rebuilding would wipe what the user has typed and add
            // a second set of widgets.
            if (!lue || m_pret)
                return;
            construire(*lue);
            // Cancelled from the event loop rather than here, since this code is running inside
            // the very callback that the subscription holds.
            QMetaObject::invokeMethod(this, [this] { m_lecture.cancel(); }, Qt::QueuedConnection);
        });
    }
}

SessionFormScreen::~SessionFormScreen() = default;

// ---- the form ----

void SessionFormScreen::construire(const SessionFormation& base)
{
    // Must run once per screen: it appends to m_statuts and adds a page to the stack. The order
    // inside matters: members first, then widgets that read them, then the texts, then m_pret, and
    // last the redraws that need all of it. m_base keeps the session as received, and saisie
    // starts from it.
    m_base = base;
    // For a new session the mode comes from the caller and the status is forced to open, whatever
    // `base` carries. An existing one keeps its own mode and status, and no control here changes
    // the mode.
    const bool nouvelle = base.id.isEmpty();
    m_mode = nouvelle ? m_deps.mode : base.mode;
    m_debut = base.debut;
    m_fin = base.fin;
    m_ville = base.ville;
    m_devise = base.devise;
    m_statut = nouvelle ? StatutSession::ouverte : base.statut;
    m_inscriptionOuverte = base.inscriptionOuverte;
    m_horaires.clear();
    for (Horaire h : base.horaires) {
        // Days are compared by exact text when slots are ranked or replaced, so "Lundi" must
        // become "lundi" or adding a Monday slot at the same hour would leave two.
        h.jour = h.jour.toLower();
        m_horaires << h;
    }

    auto* scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QStringLiteral("sessionFormDefilement"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* v = new QVBoxLayout(page);
    // The bottom margin keeps the last field clear of the floating save button when the page is
    // scrolled to its end.
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, kSessionFormPlaceBouton);
    v->setSpacing(theme::space::m);

    v->addWidget(sessionFormChamp(QStringLiteral("Intitulé"), QStringLiteral("Excel débutants — janvier"),
                                  QStringLiteral("sessionFormTitre"), m_titre, page));
    v->addWidget(sessionFormZone(QStringLiteral("Description"), QStringLiteral("Ce que la formation couvre"),
                                 QStringLiteral("sessionFormDescription"), 3, m_description, page));

    // The calendar.
    v->addWidget(sessionFormSection(QStringLiteral("Calendrier"), page));
    if (m_mode == ModeFormation::continu) {
        QLabel* note = sessionFormNote(
            QStringLiteral("Mode « au fil de l’eau » : chacun commence le jour où il s’inscrit. La promotion n’a pas "
                           "de fin — l’horaire ci-dessous sert quand même aux rappels."),
            page);
        note->setObjectName(QStringLiteral("sessionFormNoteContinu"));
        v->addWidget(note);
    }
    auto* dates = new QHBoxLayout;
    dates->setSpacing(theme::space::s);
    const auto boutonDate = [&](const QString& nom) {
        auto* b = new QPushButton(page);
        b->setObjectName(nom);
        b->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::makeOutlined(b);
        theme::ZeryaTheme::follow(b, [b] { b->setIcon(icons::icon(u"event", theme::ZeryaTheme::current().primary, kSessionFormIcone)); });
        dates->addWidget(b);
        return b;
    };
    m_boutonDebut = boutonDate(QStringLiteral("sessionFormDebut"));
    connect(m_boutonDebut, &QPushButton::clicked, this, [this] { choisirDebut(); });
    // Only a session with fixed dates gets an end button. In the other mode m_boutonFin is not
    // created here, which is why rafraichir tests it before use.
    if (m_mode == ModeFormation::session) {
        m_boutonFin = boutonDate(QStringLiteral("sessionFormFin"));
        connect(m_boutonFin, &QPushButton::clicked, this, [this] { choisirFin(); });
    }
    dates->addStretch(1);
    v->addLayout(dates);

    auto* enTeteHoraire = new QHBoxLayout;
    QLabel* horaireTitre = sessionFormTexte(QStringLiteral("Horaire hebdomadaire"), page);
    theme::ZeryaTheme::styleWith(horaireTitre, [](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;font-size:%2px;font-weight:bold;").arg(theme::css(t.hint)).arg(theme::text::hint);
    });
    enTeteHoraire->addWidget(horaireTitre, 1);
    auto* ajouter = new QPushButton(QStringLiteral("Ajouter"), page);
    ajouter->setObjectName(QStringLiteral("sessionFormAjouterHoraire"));
    theme::ZeryaTheme::makeTextButton(ajouter);
    theme::ZeryaTheme::follow(ajouter, [ajouter] {
        ajouter->setIcon(icons::icon(u"add", theme::ZeryaTheme::current().primary, kSessionFormIcone));
    });
    connect(ajouter, &QPushButton::clicked, this, [this] { QCoro::connect(ajouterHoraire(), this, [] {}); });
    enTeteHoraire->addWidget(ajouter);
    v->addLayout(enTeteHoraire);
    m_horairesLay = new QVBoxLayout;
    m_horairesLay->setContentsMargins(0, 0, 0, 0);
    v->addLayout(m_horairesLay);

    // Where, with whom, for how much.
    v->addWidget(sessionFormSection(QStringLiteral("Où, avec qui, combien"), page));
    v->addWidget(sessionFormChamp(QStringLiteral("Salle / adresse"), QStringLiteral("Salle 2, avenue…"),
                                  QStringLiteral("sessionFormLieu"), m_lieu, page));
    m_villeChoix = new DropDown;
    m_blocVille = sessionFormEtiquete(QStringLiteral("Ville"), QStringLiteral("sessionFormVille"), m_villeChoix, page);
    m_blocVille->hide();
    // `activated` fires for a choice made by the user, not for changes made in code, so the redraw
    // cannot call itself. Index 0 is the dash and means no branch. Redrawing after the choice also
    // drops a stored branch that is no longer listed once another has been picked.
    connect(m_villeChoix, &QComboBox::activated, this, [this](int index) {
        m_ville = index <= 0 ? QString() : m_villeChoix->itemText(index);
        dessinerVilles();
    });
    v->addWidget(m_blocVille);
    v->addWidget(sessionFormChamp(QStringLiteral("Formateur"), QStringLiteral("Qui anime"),
                                  QStringLiteral("sessionFormFormateur"), m_formateur, page));
    auto* prix = new QHBoxLayout;
    prix->setSpacing(theme::space::s);
    prix->addWidget(sessionFormChamp(QStringLiteral("Places"), QStringLiteral("vide = illimité"),
                                     QStringLiteral("sessionFormPlaces"), m_places, page),
                    1);
    m_places->setInputMethodHints(Qt::ImhDigitsOnly);
    // Digits or nothing can be typed, so a minus sign or a decimal point never reaches lirePlaces
    // from the keyboard.
    m_places->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_places));
    prix->addWidget(sessionFormChamp(QStringLiteral("Prix"), QStringLiteral("0"), QStringLiteral("sessionFormPrix"),
                                     m_prix, page, ClavierFormation::decimal),
                    1);
    m_deviseChoix = new DropDown;
    QWidget* blocDevise = sessionFormEtiquete(QStringLiteral("Devise"), QStringLiteral("sessionFormDevise"),
                                              m_deviseChoix, page);
    blocDevise->setFixedWidth(kSessionFormDeviseLargeur);
    // The stored code stays offered when the workspace no longer lists it.
    m_deviseChoix->addItems(models::Currency::choix({m_devise}));
    // Selecting the stored code in code does not emit `activated`, so m_devise changes only when
    // the user picks an entry.
    m_deviseChoix->setCurrentText(m_devise);
    connect(m_deviseChoix, &QComboBox::activated, this,
            [this](int index) { m_devise = m_deviseChoix->itemText(index); });
    prix->addWidget(blocDevise, 0, Qt::AlignBottom);
    v->addLayout(prix);
    v->addWidget(sessionFormNote(
        QStringLiteral("Le prix devient le montant convenu de chaque nouvelle inscription. Il reste modifiable élève "
                       "par élève : une bourse ou un tarif de groupe ne doit pas obliger à créer une seconde "
                       "promotion."),
        page));

    // The status.
    v->addWidget(sessionFormSection(QStringLiteral("État"), page));
    auto* puces = new QWidget(page);
    auto* flux = new FlowLayout(puces, theme::space::s);
    flux->setContentsMargins(0, 0, 0, 0);
    auto* groupe = new QButtonGroup(puces);
    // Makes the chips behave like radio buttons: checking one unchecks the previous one, and
    // clicking the checked one leaves it checked.
    groupe->setExclusive(true);
    for (const StatutSession statut : models::kStatutsSession) {
        auto* puce = new QPushButton(models::libelle(statut), puces);
        puce->setObjectName(QStringLiteral("sessionFormStatut_") + models::code(statut));
        puce->setCheckable(true);
        puce->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(puce, choiceChipStyle);
        groupe->addButton(puce);
        connect(puce, &QPushButton::clicked, this, [this, statut] {
            m_statut = statut;
            rafraichir();
        });
        flux->addWidget(puce);
        // Stored in the order of kStatutsSession; rafraichir pairs button i with status i, so both
        // loops must walk the same list.
        m_statuts << puce;
    }
    v->addWidget(puces);

    auto* ligneOuverte = new QWidget(page);
    auto* h = new QHBoxLayout(ligneOuverte);
    h->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    textes->addWidget(sessionFormTexte(QStringLiteral("Accepter les inscriptions par le lien public"), ligneOuverte));
    m_ouverteSousTitre = sessionFormNote(QString(), ligneOuverte);
    m_ouverteSousTitre->setObjectName(QStringLiteral("sessionFormOuverteSousTitre"));
    textes->addWidget(m_ouverteSousTitre);
    h->addLayout(textes, 1);
    m_ouverte = new ToggleSwitch(ligneOuverte);
    m_ouverte->setObjectName(QStringLiteral("sessionFormOuverte"));
    m_ouverte->setAccessibleName(QStringLiteral("Accepter les inscriptions par le lien public"));
    // Unlike `clicked`, `toggled` also fires when code sets the switch, hence the signal blocker
    // around the initial value further down.
    connect(m_ouverte, &QCheckBox::toggled, this, [this](bool on) {
        m_inscriptionOuverte = on;
        rafraichir();
    });
    h->addWidget(m_ouverte, 0, Qt::AlignVCenter);
    v->addWidget(ligneOuverte);

    // The public page.
    v->addWidget(sessionFormSection(QStringLiteral("Page publique d’inscription"), page));
    v->addWidget(sessionFormNote(
        QStringLiteral("Ce que verront les gens qui cliquent sur votre publicité. Laissé vide, on reprend l’intitulé "
                       "et la description ci-dessus. La page prend automatiquement votre logo et votre couleur, et "
                       "s’adapte au téléphone."),
        page));
    v->addWidget(sessionFormChamp(QStringLiteral("Titre de la page"), QStringLiteral("Formation Excel — janvier"),
                                  QStringLiteral("sessionFormPageTitre"), m_pageTitre, page));
    v->addWidget(sessionFormZone(QStringLiteral("Texte d’accroche"),
                                 QStringLiteral("Quatre semaines, deux soirs par semaine, attestation à la fin."),
                                 QStringLiteral("sessionFormPageTexte"), 4, m_pageTexte, page));

    // The reminder.
    v->addWidget(sessionFormSection(QStringLiteral("Message de rappel"), page));
    v->addWidget(sessionFormNote(
        QStringLiteral("Sur WhatsApp, le rappel part par un modèle approuvé par Meta — c’est la seule façon "
                       "d’atteindre un élève qui ne vous a pas écrit depuis 24 heures, et c’est le cas de presque "
                       "tous. Son texte est fixe ; seuls le nom, le cours, l’horaire et le lieu y changent. Ce que "
                       "vous écrivez ici sert donc à l’e-mail et à l’aperçu dans la discussion."),
        page));
    v->addWidget(sessionFormZone(QStringLiteral("Texte du rappel (e-mail)"),
                                 QStringLiteral("Laissé vide : une phrase avec la date, l’heure et le lieu."),
                                 QStringLiteral("sessionFormRappelTexte"), 3, m_rappelTexte, page));
    v->addStretch(1);

    // The texts go in once all the fields exist. Nothing listens to them: what is typed stays in
    // the widgets until saisie reads it, so a redraw of dates or chips cannot disturb it.
    m_titre->setText(base.titre);
    m_description->setPlainText(base.description);
    m_lieu->setText(base.lieu);
    m_formateur->setText(base.formateur);
    m_pageTitre->setText(base.pageTitre);
    m_pageTexte->setPlainText(base.pageTexte);
    m_rappelTexte->setPlainText(base.rappelTexte);
    // A capacity below 1 shows as an empty field, which the hint presents as unlimited: 25 gives
    // "25", 0 gives nothing, and lirePlaces turns that nothing back into 0.
    m_places->setText(base.capacite >= 1 ? QString::number(base.capacite) : QString());
    // Always written with a dot and two decimals, whatever the system's language: 150 shows as
    // "150.00". A price of zero leaves the field empty so that the hint shows.
    m_prix->setText(base.prix > 0 ? QString::number(base.prix, 'f', 2) : QString());
    {
        const QSignalBlocker bloque(m_ouverte);
        m_ouverte->setChecked(m_inscriptionOuverte);
    }

    scroll->setWidget(readableColumn(page, scroll));
    m_pages->addWidget(scroll);
    m_pages->setCurrentWidget(scroll);
    m_enregistrer->show();
    // Set before the redraws because rafraichir returns at once without it; from here on
    // enregistrer accepts a click and the listener ignores new values.
    m_pret = true;
    dessinerHoraires();
    dessinerVilles();
    rafraichir();
    // Started last and not waited for: the form can be used while the branches load, and
    // dessinerVilles runs again when they arrive.
    QCoro::connect(chargerVilles(), this, [] {});
}

QCoro::Task<void> SessionFormScreen::chargerVilles()
{
    // The repository is a local of the coroutine, so it lives in the coroutine's frame and
    // outlasts the wait for its own read.
    const data::CityRepository villes(m_deps.user ? m_deps.user->tenantId : QString(), m_deps.documents);
    QCoro::Task<QList<models::City>> lecture = villes.fetch();
    auto lues = co_await attempt(this, std::move(lecture));
    // Without branches the drop-down stays hidden; nothing to say.
    m_villes = lues ? std::move(*lues) : QList<models::City>();
    dessinerVilles();
    // Sent after a failed read as well, once the drop-down has been redrawn.
    emit villesChargees();
}

void SessionFormScreen::dessinerVilles()
{
    if (!m_villeChoix)
        return;
    // Hiding the block loses nothing: saisie takes the branch from m_ville and not from the
    // drop-down, so a stored branch survives even when the list is empty or could not be read.
    m_blocVille->setVisible(!m_villes.isEmpty());
    // Emptying and refilling moves the current index several times; the blocker keeps these
    // passing states from being announced.
    const QSignalBlocker bloque(m_villeChoix);
    m_villeChoix->clear();
    m_villeChoix->addItem(QStringLiteral("—"));
    QStringList noms;
    for (const models::City& ville : m_villes)
        noms << ville.name;
    m_villeChoix->addItems(noms);
    // A stored branch that is no longer listed stays offered, so saving keeps it.
    if (!m_ville.isEmpty() && !noms.contains(m_ville))
        m_villeChoix->addItem(m_ville);
    // With no branch, nothing is selected (-1) rather than the dash at index 0. With one, the
    // search succeeds because the name was listed or has just been added.
    m_villeChoix->setCurrentIndex(m_ville.isEmpty() ? -1 : m_villeChoix->findText(m_ville));
}

void SessionFormScreen::dessinerHoraires()
{
    if (!m_horairesLay)
        return;
    // The chips are rebuilt from m_horaires at every change instead of being patched, which keeps
    // the positions they carry correct.
    clearLayout(m_horairesLay);
    // This layout is nested in the page's layout, so parentWidget() yields the page, the owner of
    // the new widgets.
    QWidget* parent = m_horairesLay->parentWidget();
    if (m_horaires.isEmpty()) {
        QLabel* note = sessionFormNote(
            QStringLiteral("Sans horaire, aucune séance ne se déduit : les rappels avant le cours ne partiront pas et "
                           "la feuille de présence n’aura pas de date à proposer."),
            parent);
        note->setObjectName(QStringLiteral("sessionFormSansHoraire"));
        m_horairesLay->addWidget(note);
        return;
    }
    auto* puces = new QWidget(parent);
    auto* flux = new FlowLayout(puces, theme::space::s);
    flux->setContentsMargins(0, 0, 0, 0);
    // Each remove button captures its slot's position. That holds because every change to
    // m_horaires after the form is built is followed by this method, which replaces the chips and
    // their indices: after removing slot 0 of three, the old slot 1 gets a new button carrying 0.
    for (int i = 0; i < m_horaires.size(); ++i) {
        auto* puce = new QFrame(puces);
        puce->setObjectName(QStringLiteral("sessionFormCreneau"));
        // The rule names the chip by its object name so that the border and background stay on the
        // frame and do not spread to the label and the button inside it.
        theme::ZeryaTheme::styleWith(puce, [](const theme::ThemeData& t) {
            return QStringLiteral("#sessionFormCreneau{border:1px solid %1;border-radius:%2px;background:%3;}")
                .arg(theme::css(t.divider), QString::number(theme::radius::pill), theme::css(t.inputFill));
        });
        auto* h = new QHBoxLayout(puce);
        h->setContentsMargins(theme::space::m, theme::space::xxs, theme::space::xs, theme::space::xxs);
        h->setSpacing(theme::space::xs);
        QLabel* texte = sessionFormTexte(libelleCreneau(m_horaires.at(i)), puce);
        // Wrapping is turned off so that a slot stays on one line; the flow layout moves whole
        // chips to the next row instead.
        texte->setWordWrap(false);
        texte->setObjectName(QStringLiteral("sessionFormCreneauTexte"));
        h->addWidget(texte);
        auto* retirer = new QToolButton(puce);
        retirer->setObjectName(QStringLiteral("sessionFormCreneauRetirer"));
        retirer->setToolTip(QStringLiteral("Retirer"));
        retirer->setAccessibleName(QStringLiteral("Retirer"));
        retirer->setAutoRaise(true);
        retirer->setCursor(Qt::PointingHandCursor);
        retirer->setIcon(icons::icon(u"cancel", theme::ZeryaTheme::current().hint, kSessionFormIcone));
        // Later: the button goes with the chip.
        connect(retirer, &QToolButton::clicked, this, [this, i] {
            QMetaObject::invokeMethod(this, [this, i] { retirerHoraire(i); }, Qt::QueuedConnection);
        });
        h->addWidget(retirer);
        flux->addWidget(puce);
    }
    m_horairesLay->addWidget(puces);
}

void SessionFormScreen::rafraichir()
{
    // Puts the members back into the date buttons, the status chips, the switch's subtitle and the
    // save button. It may be called before the form exists, when these widgets are not there yet,
    // and then does nothing. Slots and branches have their own redraw methods.
    if (!m_pret)
        return;
    m_boutonDebut->setText(m_debut.isEmpty() ? QStringLiteral("Début…") : QStringLiteral("Début ") + m_debut);
    if (m_boutonFin)
        m_boutonFin->setText(m_fin.isEmpty() ? QStringLiteral("Fin…") : QStringLiteral("Fin ") + m_fin);
    // In an exclusive group, unchecking the checked button has no effect; it is checking the right
    // one that releases the other. The loop therefore ends in the right state whichever chip comes
    // first.
    for (int i = 0; i < m_statuts.size(); ++i)
        m_statuts.at(i)->setChecked(models::kStatutsSession[i] == m_statut);
    m_ouverteSousTitre->setText(m_inscriptionOuverte ? QStringLiteral("La page publique enregistre les candidats")
                                                     : QStringLiteral("La page reste visible mais annonce que c’est fermé"));
    // Disabling the button gives the visible half of the protection against a double save;
    // enregistrer tests the same flag itself.
    m_enregistrer->setEnabled(!m_enregistrement);
    m_enregistrer->setText(m_enregistrement ? QStringLiteral("Veuillez patienter…") : QStringLiteral("Enregistrer"));
    m_enregistrer->setIcon(m_enregistrement
                               ? QIcon(ProgressRing::frame(kSessionFormIcone, 2, theme::ZeryaTheme::current().onPrimary, 0))
                               : icons::icon(u"check", theme::ZeryaTheme::current().onPrimary, kSessionFormIcone));
}

// ---- the edits ----

void SessionFormScreen::choisirDebut()
{
    // The local day, since the user picks on a local calendar; near midnight it can differ from
    // the UTC day.
    const QDate aujourdhui = zerya::now().toLocalTime().date();
    const QDate lu = QDate::fromString(m_debut, QStringLiteral("yyyy-MM-dd"));
    // Opens on the stored day, or on today when that text is empty or unreadable. The range runs
    // from 1 January two years back to 1 January five years ahead. Closing without a choice
    // changes nothing.
    const std::optional<QDate> jour =
        m_deps.pickDate(this, QStringLiteral("Début de la promotion"), lu.isValid() ? lu : aujourdhui,
                        QDate(aujourdhui.year() - 2, 1, 1), QDate(aujourdhui.year() + 5, 1, 1));
    if (!jour)
        return;
    m_debut = sessionFormJourTexte(*jour);
    // The new start wins: an end that now falls before it is cleared, not refused. Moving the
    // start from the 3rd to the 20th with an end on the 12th leaves no end, while an end on the
    // 20th itself is kept.
    if (!m_fin.isEmpty() && m_fin < m_debut)
        m_fin.clear();
    rafraichir();
}

void SessionFormScreen::choisirFin()
{
    const QDate aujourdhui = zerya::now().toLocalTime().date();
    const QDate lu = QDate::fromString(m_fin, QStringLiteral("yyyy-MM-dd"));
    const std::optional<QDate> jour =
        m_deps.pickDate(this, QStringLiteral("Fin de la promotion"), lu.isValid() ? lu : aujourdhui,
                        QDate(aujourdhui.year() - 2, 1, 1), QDate(aujourdhui.year() + 5, 1, 1));
    if (!jour)
        return;
    const QString fin = sessionFormJourTexte(*jour);
    // Here the new end is the one refused, and the earlier m_fin stays. With no start chosen yet
    // any end is accepted, and verifier compares the two again at saving time.
    if (const QString refus = sessionFormRefusDates(m_debut, fin); !refus.isEmpty()) {
        dire(refus);
        return;
    }
    m_fin = fin;
    rafraichir();
}

QCoro::Task<void> SessionFormScreen::ajouterHoraire()
{
    // The slot being composed, Monday 09:00 to 12:00 at first. It is shared by the dialog's
    // handlers and this coroutine, so it stays alive while any of them can still use it, and
    // m_horaires is untouched until the dialog is accepted.
    auto creneau = std::make_shared<Horaire>(Horaire{QStringLiteral("lundi"), QStringLiteral("09:00"),
                                                     QStringLiteral("12:00")});
    QDialog* dialog = alertDialog(this, QStringLiteral("creneauDialog"), QStringLiteral("Créneau hebdomadaire"));
    // Relies on alertDialog giving its dialog a vertical box layout; another kind of layout there
    // would make this cast invalid.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* jours = new QWidget(dialog);
    auto* flux = new FlowLayout(jours, theme::space::xs);
    flux->setContentsMargins(0, 0, 0, 0);
    auto* groupe = new QButtonGroup(jours);
    groupe->setExclusive(true);
    for (const QString& jour : sessionFormJours()) {
        // The chip shows three letters, "lun" for "lundi", but the handler stores the full name,
        // which is what ranking and replacing compare.
        auto* puce = new QPushButton(jour.left(3), jours);
        puce->setObjectName(QStringLiteral("creneauJour_") + jour);
        puce->setCheckable(true);
        puce->setChecked(jour == creneau->jour);
        puce->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(puce, choiceChipStyle);
        groupe->addButton(puce);
        connect(puce, &QPushButton::clicked, dialog, [creneau, jour] { creneau->jour = jour; });
        flux->addWidget(puce);
    }
    lay->addWidget(jours);
    auto* heures = new QHBoxLayout;
    heures->setSpacing(theme::space::s);
    // One builder serves both ends of the slot: the pointer to member says whether the start or
    // the end is shown and edited. The click handler copies the prefix and the pointer because it
    // runs long after this call has returned.
    const auto boutonHeure = [&](const QString& nom, const QString& prefixe, QString Horaire::*champ) {
        auto* b = new QPushButton(prefixe + (*creneau).*champ, dialog);
        b->setObjectName(nom);
        b->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::makeOutlined(b);
        connect(b, &QPushButton::clicked, dialog, [this, b, creneau, prefixe, champ] {
            const QTime actuelle = QTime::fromString((*creneau).*champ, QStringLiteral("HH:mm"));
            // Opens above the dialog rather than the form, on the current time, or on 09:00 when
            // that text cannot be read.
            const std::optional<QTime> choisie = m_deps.pickTime(b->window(), actuelle.isValid() ? actuelle : QTime(9, 0));
            if (!choisie)
                return;
            (*creneau).*champ = choisie->toString(QStringLiteral("HH:mm"));
            b->setText(prefixe + (*creneau).*champ);
        });
        heures->addWidget(b, 1);
    };
    boutonHeure(QStringLiteral("creneauDe"), QStringLiteral("De "), &Horaire::de);
    boutonHeure(QStringLiteral("creneauA"), QStringLiteral("À "), &Horaire::a);
    lay->addLayout(heures);
    QLabel* erreur = erreurFormation(QStringLiteral("creneauErreur"), dialog);
    lay->addWidget(erreur);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* annuler = addDialogAction(actions, dialog, QStringLiteral("creneauAnnuler"), QStringLiteral("Annuler"));
    auto* ajouter = boutonRougeFormation(QStringLiteral("Ajouter"), QStringLiteral("creneauAjouter"), dialog);
    actions->addWidget(ajouter);

    connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    // The check runs on the shared draft as it stands when called, and an empty text means that
    // the slot is acceptable.
    validerFormation(dialog, ajouter, erreur, [creneau] {
        return sessionFormAvance(*creneau) ? QString() : sessionFormRefusCreneau();
    });
    lay->addLayout(actions);

    // The coroutine is suspended while the dialog is open. Any result other than Accepted leaves
    // the slots as they were.
    const int resultat = co_await guarded(this, runAlertDialog(dialog));
    if (resultat != QDialog::Accepted)
        co_return;
    m_horaires = avecCreneau(m_horaires, *creneau);
    dessinerHoraires();
}

void SessionFormScreen::retirerHoraire(int index)
{
    // The call comes through the event loop, after the click, so the index is checked against the
    // list as it is now.
    if (index < 0 || index >= m_horaires.size())
        return;
    m_horaires.removeAt(index);
    dessinerHoraires();
}

// ---- saving ----

SessionFormation SessionFormScreen::saisie() const
{
    // Starting from the loaded session carries over the fields this form has no control for, above
    // all the id, which decides between creating and updating.
    SessionFormation s = m_base;
    s.titre = m_titre->text().trimmed();
    s.description = m_description->toPlainText().trimmed();
    s.lieu = m_lieu->text().trimmed();
    s.formateur = m_formateur->text().trimmed();
    s.pageTitre = m_pageTitre->text().trimmed();
    s.pageTexte = m_pageTexte->toPlainText().trimmed();
    s.rappelTexte = m_rappelTexte->toPlainText().trimmed();
    s.statut = m_statut;
    s.debut = m_debut;
    // A session without fixed dates is saved with no end, even if the loaded one had an end still
    // held in m_fin.
    s.fin = m_mode == ModeFormation::continu ? QString() : m_fin;
    s.horaires = m_horaires;
    s.ville = m_ville;
    s.devise = m_devise;
    s.inscriptionOuverte = m_inscriptionOuverte;
    s.mode = m_mode;
    s.capacite = lirePlaces(m_places->text());
    s.prix = lirePrix(m_prix->text());
    return m_base.copyWith(std::move(s));
}

namespace {

// The promotion written: created when new, updated otherwise.
QCoro::Task<void> sessionFormEcrire(std::shared_ptr<const data::FormationRepository> repo, SessionFormation session)
{
    // Both parameters are taken by value so that the coroutine owns them: a reference could dangle
    // while the write is pending. The empty id of a new session selects the creation.
    if (session.id.isEmpty())
        co_await repo->creerSession(session);
    else
        co_await repo->majSession(session);
}

} // namespace

QCoro::Task<void> SessionFormScreen::enregistrer()
{
    // Before construire the fields do not exist, and while a write is pending a second call would
    // create the same session twice.
    if (!m_pret || m_enregistrement)
        co_return;
    const QString refus = verifier(m_titre->text(), m_mode, m_debut, m_fin, m_horaires);
    if (!refus.isEmpty()) {
        dire(refus);
        co_return;
    }
    // Checked apart because verifier is not given the price; it has to pass before saisie turns
    // the text into a number.
    if (const QString prix = refusMontantFormation(m_prix->text(), false); !prix.isEmpty()) {
        dire(QStringLiteral("Prix : ") + prix);
        co_return;
    }
    // The write works on its own share of the repository and on a snapshot of the form, so edits
    // made while it is pending do not alter what is being saved.
    const std::shared_ptr<const data::FormationRepository> repo = m_repo;
    const SessionFormation session = saisie();
    // Raised before the first suspension point, so no other click can slip in between the checks
    // and the write.
    m_enregistrement = true;
    rafraichir();
    QCoro::Task<void> ecriture = sessionFormEcrire(repo, session);
    const Attempt<void> ecrite = co_await attempt(this, std::move(ecriture));
    // On failure the button comes back and the fields keep what was typed, so the user can try
    // again at once.
    if (!ecrite) {
        m_enregistrement = false;
        rafraichir();
        dire(QStringLiteral("Enregistrement impossible : ") + errorText(ecrite.error()));
        co_return;
    }
    // The saving state stays until the page is gone.
    emit enregistree();
    // Comes last because going back may close this page; nothing after it touches the screen's
    // members.
    if (m_deps.onBack)
        m_deps.onBack();
}

QString SessionFormScreen::verifier(const QString& titre, ModeFormation mode, const QString& debut,
                                    const QString& fin, const QList<Horaire>& horaires)
{
    // Returns the first refusal met, or an empty text when all is well, and works from its
    // arguments alone. The title is trimmed as in saisie, so one made of spaces counts as missing.
    if (titre.trimmed().isEmpty())
        return QStringLiteral("Donnez un titre à la promotion.");
    if (mode == ModeFormation::session && debut.isEmpty())
        return QStringLiteral("Une promotion à dates fixes a besoin d’une date de début.");
    // The end is compared just for fixed dates; in the other mode saisie drops it, so an old end
    // must not block the save.
    if (mode == ModeFormation::session)
        if (const QString refus = sessionFormRefusDates(debut, fin); !refus.isEmpty())
            return refus;
    // New slots are tested in their dialog; this loop also covers those that came with the loaded
    // session.
    for (const Horaire& h : horaires)
        if (!sessionFormAvance(h))
            return QStringLiteral("Le créneau « ") + h.libelle() + QStringLiteral(" » finit avant de commencer.");
    return {};
}

// Reads " 25 " as 25. An empty text, or a number too large for 64 bits, does not convert and gives
// 0, the same value as an empty field.
qint64 SessionFormScreen::lirePlaces(const QString& texte)
{
    bool ok = false;
    const qint64 places = texte.trimmed().toLongLong(&ok);
    return ok ? places : 0;
}

// Uses the amount reader shared by the training forms; enregistrer has the text checked by
// refusMontantFormation first.
double SessionFormScreen::lirePrix(const QString& texte)
{
    return lireMontantFormation(texte);
}

// Works on its own copy of the list and returns it sorted. A slot is identified by its day and
// start: adding Monday 09:00 to 11:00 replaces Monday 09:00 to 12:00, while Monday 14:00 is added
// beside it. Slots that overlap but start at different times are both kept.
QList<Horaire> SessionFormScreen::avecCreneau(QList<Horaire> horaires, const Horaire& creneau)
{
    horaires.removeIf([&creneau](const Horaire& h) { return h.jour == creneau.jour && h.de == creneau.de; });
    horaires << creneau;
    std::stable_sort(horaires.begin(), horaires.end(), [](const Horaire& x, const Horaire& y) {
        const int rx = sessionFormRangJour(x.jour);
        const int ry = sessionFormRangJour(y.jour);
        // By weekday, then by start. Padded "HH:mm" texts sort like the times they stand for, so
        // "09:00" comes before "14:00".
        return rx != ry ? rx < ry : x.de < y.de;
    });
    return horaires;
}

QString SessionFormScreen::libelleCreneau(const Horaire& horaire)
{
    return horaire.libelle();
}

void SessionFormScreen::dire(const QString& texte)
{
    SnackBar::failure(this, texte);
}

// Turns the navigator's arguments into the form's dependencies. A missing "sessionId" reads as an
// empty text and opens a blank form; with an id, the form reads the session itself, since none is
// passed along. "mode" counts for a new session only. The pickers are left unset, so the
// constructor supplies the standard ones.
QWidget* creerSessionFormScreen(const ScreenArgs& args, QWidget* parent)
{
    SessionFormScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.sessionId = args.params.value(QStringLiteral("sessionId")).toString();
    deps.mode = models::modeFormationDepuis(args.params.value(QStringLiteral("mode")).toString());
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new SessionFormScreen(std::move(deps), parent);
}

} // namespace zerya::ui
