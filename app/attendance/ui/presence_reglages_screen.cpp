/*
 * Shows and edits the workspace's attendance and pay rules as one long form over a draft reached
 * through brouillon(). An edit writes to the draft, then rafraichir redraws what depends on it:
 * example sentences, warnings, visible blocks and buttons. The typed fields and the holiday rows
 * stay out of that redraw; remplirChamps fills them after a successful read, and dessinerFeries
 * rebuilds the rows when the list changes. Reading, saving and renewing the secret are coroutines
 * that wait for the controller, then report through dire or the failure page. Without the HR right
 * the constructor stops at a refusal message and the form is never built.
 */
#include "attendance/ui/presence_reglages_screen.h"

#include "attendance/models/horaire_service.h"
#include "attendance/state/presence_reglages_controller.h"
#include "attendance/ui/nom_ferie_dialog.h"
#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/models/minutes_du_jour.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/time_picker.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/load_failure.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

using models::JourFerie;
using models::JourHoraire;
using models::ReglagesPresence;

constexpr int kReglagesPresenceIcone = 18;
constexpr int kReglagesPresenceChampCourt = 86;
constexpr double kReglagesPresenceOpaciteFerme = 0.35;
// The amount used by exempleChange, whose sentence also spells it out as "5 000": change both
// together.
constexpr double kReglagesPresenceExemple = 5000;

// The values are indexes into m_pages, so they must follow the order in which the constructor adds
// the pages.
enum ReglagesPresencePage { kReglagesPresenceChargement, kReglagesPresenceEchec, kReglagesPresenceFormulaire };

QString reglagesPresenceCleDuJour(const QDate& jour)
{
    // Gives a fixed-width key with the year first: 9 March 2025 becomes "2025-03-09".
    return jour.toString(QStringLiteral("yyyy-MM-dd"));
}

// Text that is no whole number counts as 0.
int reglagesPresenceEntier(const QString& texte)
{
    bool ok = false;
    // " 15 " gives 15, while "", "12,5" and a number too large for an int give 0. A minus sign is
    // accepted, so callers can receive a negative value.
    const int valeur = texte.trimmed().toInt(&ok);
    return ok ? valeur : 0;
}

// "2,5" reads as 2.5; text that is no number gives `sinon`.
double reglagesPresenceDecimal(const QString& texte, double sinon)
{
    bool ok = false;
    const double valeur = QString(texte).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    return ok ? valeur : sinon;
}

// The plain decimal form of a coefficient: "1.0", "1.5".
QString reglagesPresenceDecimalSimple(double valeur)
{
    // The shortest form drops a useless fraction, so 1.0 comes out as "1" and needs its ".0" back,
    // while 1.5 is left alone. The tests for "e" and "n" keep the suffix off exponents such as
    // "1e+20" and off "inf" and "nan".
    QString texte = QString::number(valeur, 'g', QLocale::FloatingPointShortest);
    if (!texte.contains(QLatin1Char('.')) && !texte.contains(QLatin1Char('e')) && !texte.contains(QLatin1Char('n')))
        texte += QStringLiteral(".0");
    return texte;
}

QLabel* reglagesPresenceTexte(const QString& texte, QWidget* parent, theme::TextRole role = theme::TextRole::body)
{
    // The body role is the default look, so no role is set for it.
    auto* label = new QLabel(texte, parent);
    label->setWordWrap(true);
    if (role != theme::TextRole::body)
        theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

QLabel* reglagesPresenceNote(const QString& texte, QWidget* parent)
{
    return reglagesPresenceTexte(texte, parent, theme::TextRole::hint);
}

// A tinted box with its icon and its text.
QFrame* reglagesPresenceBoite(const QString& nom, QLabel*& icone, QLabel*& texte, QWidget* parent)
{
    // The icon and text labels are handed back through the two references for the caller to fill;
    // the box owns them as their parent.
    auto* boite = new QFrame(parent);
    boite->setObjectName(nom);
    auto* h = new QHBoxLayout(boite);
    h->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    h->setSpacing(theme::space::m);
    icone = new QLabel(boite);
    // Two pixels more than the glyph on each side of the square, 20 for an 18-pixel icon, and
    // fixed so that the text beside it does not shift when the glyph changes.
    icone->setFixedSize(kReglagesPresenceIcone + 2, kReglagesPresenceIcone + 2);
    h->addWidget(icone, 0, Qt::AlignTop);
    texte = reglagesPresenceTexte(QString(), boite);
    texte->setObjectName(nom + QStringLiteral("Texte"));
    h->addWidget(texte, 1);
    return boite;
}

void reglagesPresenceTeinter(QFrame* boite, const QColor& teinte)
{
    // The style is written for "#name", so the border and background stay on the box and do not
    // reach the labels inside it. The box must therefore have its object name before it is tinted.
    const QString nom = boite->objectName();
    // The name and the tint are captured by value, so the style function does not depend on this
    // call's arguments staying alive.
    theme::ZeryaTheme::styleWith(boite, [nom, teinte](const theme::ThemeData&) {
        QColor fond = teinte;
        fond.setAlphaF(0.08);
        QColor bord = teinte;
        bord.setAlphaF(0.3);
        return QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:%4px;}")
            .arg(nom, theme::css(fond), theme::css(bord))
            .arg(theme::radius::l);
    });
}

// A switch with its title and subtitle.
QWidget* reglagesPresenceInterrupteur(const QString& titre, const QString& sousTitre, const QString& nom,
                                      ToggleSwitch*& bouton, QWidget* parent)
{
    auto* ligne = new QWidget(parent);
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    textes->addWidget(reglagesPresenceTexte(titre, ligne));
    textes->addWidget(reglagesPresenceNote(sousTitre, ligne));
    h->addLayout(textes, 1);
    // The switch is handed back through the reference for the caller to connect. Its title is a
    // separate label, so the switch needs the title again as its accessible name.
    bouton = new ToggleSwitch(ligne);
    bouton->setObjectName(nom);
    bouton->setAccessibleName(titre);
    h->addWidget(bouton, 0, Qt::AlignVCenter);
    return ligne;
}

// A labelled short field with its suffix ("min", "×").
QWidget* reglagesPresenceChampCourt(const QString& libelle, const QString& suffixe, const QString& nom,
                                    QLineEdit*& champ, QWidget* parent)
{
    auto* ligne = new QWidget(parent);
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(theme::space::s);
    h->addWidget(reglagesPresenceTexte(libelle, ligne), 1);
    // The field is returned through the reference, empty and unconnected; the caller connects it
    // and remplirChamps gives it its text.
    champ = new QLineEdit(ligne);
    champ->setObjectName(nom);
    champ->setAccessibleName(libelle);
    champ->setAlignment(Qt::AlignCenter);
    champ->setFixedWidth(kReglagesPresenceChampCourt);
    // The hint only steers on-screen keyboards and checks nothing, so the functions that parse the
    // text must cope with whatever is typed.
    champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    h->addWidget(champ);
    h->addWidget(reglagesPresenceTexte(suffixe, ligne, theme::TextRole::muted));
    return ligne;
}

std::optional<QDate> reglagesPresenceChoisirDate(QWidget* parent, const QString& titre, QDate initial, QDate premier,
                                                 QDate dernier)
{
    // The default for Deps::pickDate, with the five parameters that choisirDepuis and ajouterFerie
    // pass.
    return pickDate(parent, titre, initial, premier, dernier);
}

} // namespace

PresenceReglagesScreen::PresenceReglagesScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("presenceReglagesScreen"));
    // A caller may supply its own pickers. The gaps are filled here once, so the methods that open
    // a picker call it without testing for an empty function.
    if (!m_deps.pickDate)
        m_deps.pickDate = reglagesPresenceChoisirDate;
    if (!m_deps.pickTime)
        m_deps.pickTime = pickTime;

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* barre = new ZeryaAppBar(QStringLiteral("Présence et horaires"), {}, nullptr, m_deps.showBack, this);
    barre->setObjectName(QStringLiteral("presenceReglagesBarre"));
    if (m_deps.context.tenant)
        barre->followWorkspace(m_deps.context.tenant);
    connect(barre, &ZeryaAppBar::backRequested, this, [this] { fermer(); });
    lay->addWidget(barre);

    // The rules set what is deducted from pay and paid as overtime: the
    // hub offers the screen to the HR right alone, a name opened otherwise
    // says so (and the server refuses the write too).
    m_autorise = m_deps.user && m_deps.user->mayHr();
    // The tenant id is passed on only with the HR right; otherwise the controller gets an empty
    // id. It is created in both cases, before the early return below, and belongs to this widget.
    m_controleur = new state::PresenceReglagesController(m_autorise ? m_deps.user->tenantId : QString(),
                                                         m_deps.documents, m_deps.client, this);
    connect(m_controleur, &state::PresenceReglagesController::changed, this, &PresenceReglagesScreen::rafraichir);
    // Returning here leaves the pages and the fields unbuilt, which is why rafraichir tests
    // m_pages before touching anything.
    if (!m_autorise) {
        auto* message =
            new QLabel(QStringLiteral("Réservé aux administrateurs et aux responsables des ressources humaines."), this);
        message->setObjectName(QStringLiteral("presenceReglagesRefus"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        message->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
        theme::ZeryaTheme::setTextRole(message, theme::TextRole::muted);
        lay->addWidget(message, 1);
        return;
    }

    // The three pages go in as loading, failure, form, the order of the ReglagesPresencePage
    // values.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(loadingPage(m_pages, QStringLiteral("presenceReglagesChargement")));
    auto* pageEchec = new QWidget(m_pages);
    auto* v = new QVBoxLayout(pageEchec);
    v->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    // Retrying runs the same charger as the first reading. The empty callback is enough because
    // charger redraws the screen itself when it ends.
    QWidget* echec = loadFailure(QString(), [this] { QCoro::connect(charger(), this, [] {}); },
                                 QStringLiteral("presenceReglagesEchec"), pageEchec);
    // The label is found by the name given to loadFailure followed by "Text". If either name
    // changes alone, this pointer is null and charger would write through it after a failed
    // reading.
    m_texteEchec = echec->findChild<QLabel*>(QStringLiteral("presenceReglagesEchecText"));
    v->addWidget(echec);
    v->addStretch(1);
    m_pages->addWidget(readableColumn(pageEchec, m_pages));

    auto* scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QStringLiteral("presenceReglagesFormulaire"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::xl);
    colonne->setSpacing(theme::space::s);
    // The form is built once and completely here, before the calls to remplirChamps and rafraichir
    // below, which use its widgets without testing them.
    construireFormulaire(page, colonne);
    scroll->setWidget(readableColumn(page, scroll));
    m_pages->addWidget(scroll);
    lay->addWidget(m_pages, 1);

    if (!m_controleur->aEntreprise()) {
        // No workspace: nothing to read; the built-in rules are shown and
        // saving says why it cannot.
        remplirChamps();
        rafraichir();
        return;
    }
    // The page is chosen once before the reading starts; charger then suspends while it waits, the
    // constructor returns, and the final page is set when the coroutine resumes.
    rafraichir();
    QCoro::connect(charger(), this, [] {});
}

PresenceReglagesScreen::~PresenceReglagesScreen() = default;

// ---- the form ----

QWidget* PresenceReglagesScreen::section(const QString& titre, QWidget* parent)
{
    auto* label = new QLabel(titre.toUpper(), parent);
    label->setContentsMargins(0, theme::space::m, 0, theme::space::xs);
    // The colour comes from the theme passed to the function and not from a value read once here.
    theme::ZeryaTheme::styleWith(label, [](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;font-size:%2px;font-weight:bold;letter-spacing:1px;")
            .arg(theme::css(t.hint))
            .arg(theme::text::hint);
    });
    return label;
}

QWidget* PresenceReglagesScreen::ligneJour(int index, QWidget* parent)
{
    // The index must be valid in both joursSemaineCles and joursSemaineNoms, which are read as
    // parallel lists. The key identifies the day in the draft and in the object names.
    const QString cle = models::joursSemaineCles().at(index);
    auto* bloc = new QWidget(parent);
    bloc->setObjectName(QStringLiteral("presenceReglagesLigne_") + cle);
    auto* v = new QVBoxLayout(bloc);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::xxs);
    auto* ligne = new QWidget(bloc);
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(theme::space::m);
    v->addWidget(ligne);

    // Gathers the widgets of the row that rafraichir updates later; the rest of the row is left to
    // its parent.
    LigneJour ui;
    ui.ouvre = new QCheckBox(models::joursSemaineNoms().at(index), ligne);
    ui.ouvre->setObjectName(QStringLiteral("presenceReglagesOuvre_") + cle);
    ui.ouvre->setMinimumWidth(110);
    // The day is read from the draft at the moment of the click, not when the row is built, so
    // times chosen since then are kept. majJour then stores the whole day and redraws.
    connect(ui.ouvre, &QCheckBox::toggled, this, [this, cle](bool ouvre) {
        // Closing a day keeps its times for a later opening.
        JourHoraire jour = brouillon().horaire.value(cle);
        jour.ouvre = ouvre;
        majJour(cle, jour);
    });
    h->addWidget(ui.ouvre, 2);

    ui.heures = new QWidget(ligne);
    auto* heures = new QHBoxLayout(ui.heures);
    heures->setContentsMargins(0, 0, 0, 0);
    heures->setSpacing(theme::space::s);
    // Builds one time button under its label. The outer lambda may capture by reference because it
    // is used only within this method; the click handler outlives it and so copies the key and the
    // side.
    const auto boite = [&](const QString& libelle, bool debut) {
        auto* colonne = new QVBoxLayout;
        colonne->setSpacing(theme::space::xxs);
        colonne->addWidget(reglagesPresenceTexte(libelle, ui.heures, theme::TextRole::hint));
        auto* bouton = new QPushButton(ui.heures);
        bouton->setObjectName((debut ? QStringLiteral("presenceReglagesDebut_") : QStringLiteral("presenceReglagesFin_")) +
                              cle);
        // "Début" and "Fin" come back on the other rows, so the accessible name adds the day.
        bouton->setAccessibleName(libelle + QLatin1Char(' ') + models::joursSemaineNoms().at(index));
        bouton->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::makeOutlined(bouton);
        connect(bouton, &QPushButton::clicked, this, [this, cle, debut] { choisirHeure(cle, debut); });
        colonne->addWidget(bouton);
        heures->addLayout(colonne, 1);
        return bouton;
    };
    ui.debut = boite(QStringLiteral("Début"), true);
    ui.fin = boite(QStringLiteral("Fin"), false);
    // The widget takes ownership of the effect. rafraichir casts it back to QGraphicsOpacityEffect
    // without a check, so no other kind of effect may be installed on this widget.
    auto* opacite = new QGraphicsOpacityEffect(ui.heures);
    ui.heures->setGraphicsEffect(opacite);
    h->addWidget(ui.heures, 3);
    // Sits under the row and takes no room while the day's times are accepted; rafraichir shows it
    // with the text from refusHoraireJour.
    ui.refus = reglagesPresenceTexte(QString(), bloc, theme::TextRole::error);
    ui.refus->setObjectName(QStringLiteral("presenceReglagesHoraireRefus_") + cle);
    ui.refus->hide();
    v->addWidget(ui.refus);
    // Appended in the order of the calls, so position i in m_jours is day i, which rafraichir
    // relies on to find the key again.
    m_jours << ui;
    return bloc;
}

// Creates the widgets and their connections, with no value from the draft: the typed fields wait
// for remplirChamps and the rest for rafraichir. The handlers share one pattern, write to the
// draft then redraw, and nothing reaches the server before the save button.
void PresenceReglagesScreen::construireFormulaire(QWidget* page, QVBoxLayout* v)
{
    // 1 · the effective date
    v->addWidget(section(QStringLiteral("À partir de quand"), page));
    auto* depuis = new TapFrame(page);
    depuis->setObjectName(QStringLiteral("presenceReglagesDepuis"));
    depuis->setCursor(Qt::PointingHandCursor);
    depuis->setAccessibleName(QStringLiteral("Compter la présence à partir du"));
    auto* ligneDepuis = new QHBoxLayout(depuis);
    ligneDepuis->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    ligneDepuis->setSpacing(theme::space::m);
    ligneDepuis->addWidget(icons::glyphLabel(u"event", QColor(), kReglagesPresenceIcone + 4, depuis));
    auto* textesDepuis = new QVBoxLayout;
    textesDepuis->setSpacing(theme::space::xxs);
    textesDepuis->addWidget(reglagesPresenceTexte(QStringLiteral("Compter la présence à partir du"), depuis));
    m_depuis = reglagesPresenceTexte(QString(), depuis);
    m_depuis->setObjectName(QStringLiteral("presenceReglagesDepuisValeur"));
    textesDepuis->addWidget(m_depuis);
    ligneDepuis->addLayout(textesDepuis, 1);
    ligneDepuis->addWidget(icons::glyphLabel(u"chevron_right", QColor(), kReglagesPresenceIcone + 4, depuis));
    // The whole row is the target, not just its chevron.
    depuis->onTap = [this] { choisirDepuis(); };
    v->addWidget(depuis);
    v->addWidget(reglagesPresenceNote(
        QStringLiteral("Sans cette date, brancher le pointage aujourd'hui compterait comme absents tous les jours déjà "
                       "écoulés du mois — pour toute l'équipe, et sur la paie."),
        page));
    v->addWidget(theme::ZeryaTheme::divider(page));

    // 2 · the weekly schedule
    v->addWidget(section(QStringLiteral("L'horaire de service"), page));
    // Rows are added from index 0 upwards without gaps, as the match between m_jours and the day
    // keys requires.
    for (int i = 0; i < models::joursSemaineCles().size(); ++i)
        v->addWidget(ligneJour(i, page));
    v->addWidget(theme::ZeryaTheme::divider(page));

    // 3 · the tolerance
    v->addWidget(section(QStringLiteral("La tolérance"), page));
    v->addWidget(reglagesPresenceChampCourt(QStringLiteral("Minutes de grâce"), QStringLiteral("min"),
                                            QStringLiteral("presenceReglagesGrace"), m_grace, page));
    // Narrows the hint set by the helper: minutes are whole, so no decimal mark is offered.
    m_grace->setInputMethodHints(Qt::ImhDigitsOnly);
    // textEdited fires for typing and not for setText, so filling the field from the draft does
    // not write back to it. Clearing the field counts as 0 minutes, and the sentence below follows
    // at each keystroke.
    connect(m_grace, &QLineEdit::textEdited, this, [this](const QString& texte) {
        brouillon().graceMin = reglagesPresenceEntier(texte);
        rafraichir();
    });
    m_phraseGrace = reglagesPresenceNote(QString(), page);
    m_phraseGrace->setObjectName(QStringLiteral("presenceReglagesGracePhrase"));
    v->addWidget(m_phraseGrace);
    m_avertissementGrace = reglagesPresenceTexte(QString(), page, theme::TextRole::warning);
    m_avertissementGrace->setObjectName(QStringLiteral("presenceReglagesGraceAvertissement"));
    v->addWidget(m_avertissementGrace);
    v->addWidget(theme::ZeryaTheme::divider(page));

    // 4 · the holidays
    v->addWidget(section(QStringLiteral("Les jours fériés payés"), page));
    // A layout of its own, so that dessinerFeries can empty and refill the rows without disturbing
    // the rest of the form or the add button under them.
    m_feries = new QVBoxLayout;
    m_feries->setSpacing(theme::space::xs);
    v->addLayout(m_feries);
    auto* ajouter = new QPushButton(icons::icon(u"add", theme::brandRed(), kReglagesPresenceIcone),
                                    QStringLiteral("Ajouter un jour férié"), page);
    ajouter->setObjectName(QStringLiteral("presenceReglagesAjouterFerie"));
    theme::ZeryaTheme::makeTextButton(ajouter);
    connect(ajouter, &QPushButton::clicked, this, [this] { QCoro::connect(ajouterFerie(), this, [] {}); });
    v->addWidget(ajouter, 0, Qt::AlignLeft);
    v->addWidget(theme::ZeryaTheme::divider(page));

    // 5 · pay
    v->addWidget(section(QStringLiteral("Ce qui se répercute sur la paie"), page));
    v->addWidget(reglagesPresenceInterrupteur(
        QStringLiteral("Déduire les retards et les absences du salaire"),
        QStringLiteral("Décoché, les retards sont comptés et affichés, mais ne coûtent rien."),
        QStringLiteral("presenceReglagesDeduire"), m_deduire, page));
    connect(m_deduire, &QCheckBox::toggled, this, [this](bool on) {
        // The draft is changed before the redraw because rafraichir reads it to decide whether the
        // note under the switch is visible.
        brouillon().deduireTemps = on;
        rafraichir();
    });
    m_noteDeduire = reglagesPresenceNote(
        QStringLiteral("Le montant retenu se calcule au taux horaire : salaire divisé par les heures que votre "
                       "horaire prévoyait ce mois-là. Il apparaîtra ligne par ligne sur le bulletin."),
        page);
    m_noteDeduire->setObjectName(QStringLiteral("presenceReglagesDeduireNote"));
    v->addWidget(m_noteDeduire);
    v->addWidget(reglagesPresenceInterrupteur(QStringLiteral("Payer les heures supplémentaires"),
                                              QStringLiteral("Seules celles qu'un responsable valide, jour par jour."),
                                              QStringLiteral("presenceReglagesHeuresSup"), m_heuresSup, page));
    connect(m_heuresSup, &QCheckBox::toggled, this, [this](bool on) {
        // Turned off, the coefficient stays as it was and is saved so.
        brouillon().payerHeuresSup = on;
        rafraichir();
    });
    // The explanation, the field and its example share one container so that they are shown and
    // hidden together.
    m_blocHeuresSup = new QWidget(page);
    m_blocHeuresSup->setObjectName(QStringLiteral("presenceReglagesBlocHeuresSup"));
    auto* bloc = new QVBoxLayout(m_blocHeuresSup);
    bloc->setContentsMargins(0, 0, 0, 0);
    bloc->setSpacing(theme::space::s);
    bloc->addWidget(reglagesPresenceNote(
        QStringLiteral("Rester vingt minutes de plus n'est pas travailler vingt minutes de plus : on finit une "
                       "conversation, on attend la pluie. Rien ne se paie sans validation."),
        m_blocHeuresSup));
    bloc->addWidget(reglagesPresenceChampCourt(QStringLiteral("Majoration"), QStringLiteral("×"),
                                               QStringLiteral("presenceReglagesMajoration"), m_majoration,
                                               m_blocHeuresSup));
    connect(m_majoration, &QLineEdit::textEdited, this, [this](const QString& texte) {
        // Text that is no number counts as 1.0, an hour of overtime paid like any other. "1,5"
        // gives 1.5, and a half-typed "1," already reads as 1.
        brouillon().coefHeuresSup = reglagesPresenceDecimal(texte, 1.0);
        rafraichir();
    });
    bloc->addWidget(
        reglagesPresenceNote(QStringLiteral("1,5 signifie une heure payée une fois et demie."), m_blocHeuresSup));
    v->addWidget(m_blocHeuresSup);
    {
        // Local pointers are enough: this box is filled and tinted once, and no redraw touches it
        // afterwards.
        QLabel* icone = nullptr;
        QLabel* texte = nullptr;
        QFrame* info = reglagesPresenceBoite(QStringLiteral("presenceReglagesRubriques"), icone, texte, page);
        icons::setGlyph(icone, u"info_outline", theme::infoBlue(), kReglagesPresenceIcone);
        texte->setText(QStringLiteral("Les rubriques de paie — CNSS, impôt, primes — se déclarent à part, dans les "
                                      "ressources humaines. Chaque fiche dit ensuite ce que la rubrique vaut pour "
                                      "cette personne."));
        reglagesPresenceTeinter(info, theme::infoBlue());
        v->addWidget(info);
    }
    v->addWidget(theme::ZeryaTheme::divider(page));

    // 6 · the exchange rate
    v->addWidget(section(QStringLiteral("Le taux de change"), page));
    v->addWidget(reglagesPresenceTexte(
        QStringLiteral("Vos salaires ne sont pas tous dans la même monnaie : un salaire de base en dollars, une prime "
                       "de transport en francs. Déclarez le taux, et tout le bulletin se lira dans une seule monnaie."),
        page));
    auto* champs = new QHBoxLayout;
    champs->setSpacing(theme::space::m);
    // Builds a labelled field with its example as placeholder. The last argument is a stretch
    // factor: with 3 and 2, the rate takes three fifths of the width shared with the currency.
    const auto champ = [&](const QString& libelle, const QString& indication, const QString& nom, int part) {
        auto* colonne = new QVBoxLayout;
        colonne->setSpacing(theme::space::xxs);
        colonne->addWidget(reglagesPresenceTexte(libelle, page, theme::TextRole::hint));
        auto* edit = new QLineEdit(page);
        edit->setObjectName(nom);
        edit->setAccessibleName(libelle);
        edit->setPlaceholderText(indication);
        colonne->addWidget(edit);
        champs->addLayout(colonne, part);
        return edit;
    };
    m_taux = champ(QStringLiteral("Taux"), QStringLiteral("2500"), QStringLiteral("presenceReglagesTaux"), 3);
    m_taux->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_monnaie = champ(QStringLiteral("Monnaie"), QStringLiteral("USD"), QStringLiteral("presenceReglagesMonnaie"), 2);
    m_monnaie->setInputMethodHints(Qt::ImhUppercaseOnly);
    v->addLayout(champs);
    connect(m_taux, &QLineEdit::textEdited, this, [this](const QString& texte) {
        // An unreadable or emptied rate becomes 0, which both exempleChange and rafraichir take to
        // mean that nothing is converted.
        brouillon().tauxChange = reglagesPresenceDecimal(texte, 0.0);
        rafraichir();
    });
    connect(m_monnaie, &QLineEdit::textEdited, this, [this](const QString& texte) {
        // Typed in capitals, wherever the cursor stands.
        if (texte != texte.toUpper()) {
            // setText sends the cursor to the end, so its place is noted and put back; otherwise a
            // letter typed in the middle would throw the next one to the end. setText does not
            // fire textEdited, so this handler is not entered again.
            const int curseur = m_monnaie->cursorPosition();
            m_monnaie->setText(texte.toUpper());
            m_monnaie->setCursorPosition(curseur);
        }
        // The draft gets the code without outer blanks, while the field keeps them: a field
        // holding only spaces counts as an empty currency.
        brouillon().deviseRestitution = texte.trimmed().toUpper();
        rafraichir();
    });
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // The first text of each pair is the value stored in the draft and also the end of the
    // button's object name, by which rafraichir recognises the button; the second is what the user
    // reads.
    const QList<std::pair<QString, QString>> formules{{QStringLiteral("diviser"), QStringLiteral("Diviser")},
                                                      {QStringLiteral("multiplier"), QStringLiteral("Multiplier")}};
    for (const auto& [valeur, libelle] : formules) {
        auto* segment = new QPushButton(libelle, page);
        segment->setObjectName(QStringLiteral("presenceReglagesFormule_") + valeur);
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::makeOutlined(segment);
        // A click flips a checkable button by itself, even the one already chosen. The redraw sets
        // both from the draft, so one stays checked whatever was clicked.
        connect(segment, &QPushButton::clicked, this, [this, valeur = valeur] {
            brouillon().formuleChange = valeur;
            rafraichir();
        });
        segments->addWidget(segment, 1);
        m_formules << segment;
    }
    v->addLayout(segments);
    // Its icon, text and tint depend on the rate and the currency, so they are kept as members and
    // set by rafraichir.
    m_boiteChange = reglagesPresenceBoite(QStringLiteral("presenceReglagesChange"), m_iconeChange, m_exempleChange, page);
    v->addWidget(m_boiteChange);
    v->addWidget(reglagesPresenceNote(QStringLiteral("Laissez la monnaie vide pour ne rien convertir : chaque ligne "
                                                     "restera alors dans la monnaie où elle a été saisie."),
                                      page));
    v->addWidget(theme::ZeryaTheme::divider(page));

    // 7 · the clock-in station
    v->addWidget(section(QStringLiteral("Le poste de pointage"), page));
    v->addWidget(reglagesPresenceTexte(
        QStringLiteral("Le poste, c'est l'appareil posé à l'entrée — une vieille tablette, un téléphone de service. Il "
                       "affiche un code à six chiffres qui change toutes les 30 secondes ; chacun le recopie ou le "
                       "scanne en arrivant et en partant. C'est tout ce qu'il fait, et c'est tout ce qu'il peut faire."),
        page));
    // No word here invites anyone to write the station's password down.
    auto* installer = reglagesPresenceTexte(
        QStringLiteral("Pour en installer un : créez un compte de rôle « Poste de pointage » dans Gérer les "
                       "utilisateurs, connectez-le sur l'appareil, et laissez l'écran ouvert. Ce compte n'ouvre rien "
                       "d'autre."),
        page);
    installer->setObjectName(QStringLiteral("presenceReglagesInstaller"));
    v->addWidget(installer);
    v->addWidget(reglagesPresenceTexte(
        QStringLiteral("Le code se calcule À PARTIR D'UN SECRET, sur l'appareil lui-même : il continue de s'afficher "
                       "pendant une coupure d'internet, ce qui arrive tous les jours. Revers de la médaille : une "
                       "tablette perdue ou volée continue, elle aussi, d'afficher des codes valables. D'où le bouton "
                       "ci-dessous."),
        page));
    m_renouveler = new QPushButton(icons::icon(u"key_off", theme::brandRed(), kReglagesPresenceIcone),
                                   QStringLiteral("Renouveler le secret"), page);
    m_renouveler->setObjectName(QStringLiteral("presenceReglagesRenouveler"));
    theme::ZeryaTheme::makeOutlined(m_renouveler);
    // The click only starts the coroutine; the confirmation is asked inside renouveler, before
    // anything is sent.
    connect(m_renouveler, &QPushButton::clicked, this, [this] { QCoro::connect(renouveler(), this, [] {}); });
    v->addWidget(m_renouveler, 0, Qt::AlignLeft);
    v->addWidget(reglagesPresenceNote(QStringLiteral("Les codes de l'ancien secret cessent aussitôt de valoir. Chaque "
                                                     "poste encore en service devra se rebrancher une fois à internet "
                                                     "pour reprendre."),
                                      page));

    // 8 · saving
    v->addSpacing(theme::space::l);
    // Created without text or icon: rafraichir sets both, since the icon changes while the
    // controller is busy.
    m_enregistrer = new QPushButton(page);
    m_enregistrer->setObjectName(QStringLiteral("presenceReglagesEnregistrer"));
    theme::ZeryaTheme::makeRaised(m_enregistrer);
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    v->addWidget(m_enregistrer);
    v->addStretch(1);
}

// ---- the texts ----

QString PresenceReglagesScreen::phraseGrace(int graceMin)
{
    // Zero has its own sentence, since an example that moves a scan by nothing would explain
    // nothing.
    if (graceMin == 0)
        return QStringLiteral("Aucune tolérance : l'heure du scan compte telle quelle.");
    // 08:59 is 539 minutes after midnight; with a grace of 15 the example is 524, that is 8 hours
    // 44. A negative grace counts as 0 here, so the example never falls later than the scan.
    const int exemple = models::minutesDeHeure(QStringLiteral("08:59")).value_or(0) - std::max(graceMin, 0);
    return QStringLiteral("Un scan à 8 h 59 sera retenu comme ") + models::heureDeMinutes(exemple) +
           QStringLiteral(" : la grâce couvre le temps entre l'arrivée et le scan — la file, la caméra, le collègue "
                          "qui parle.");
}

QString PresenceReglagesScreen::avertissementGrace(int graceMin)
{
    // 59 minutes give no warning and 60 give one. The empty string is the signal for rafraichir to
    // hide the label.
    if (graceMin <= 59)
        return {};
    return QStringLiteral("Attention : ") + QString::number(graceMin) + QStringLiteral(" minutes font ") +
           models::dureeEnMots(graceMin) + QStringLiteral(". Un retard de cette durée ne sera plus compté du tout.");
}

QString PresenceReglagesScreen::exempleChange(double taux, const QString& devise, const QString& formule)
{
    // Written as a negated test so that NaN is refused along with zero and negative rates, which
    // also keeps the division below away from zero.
    if (!(taux > 0) || devise.isEmpty())
        return QStringLiteral("Rien ne sera converti : chaque montant restera dans sa monnaie de saisie, et les "
                              "totaux seront donnés monnaie par monnaie.");
    // With a rate of 2500, dividing turns 5000 into 2 and multiplying turns it into 12 500 000. A
    // formula other than "multiplier" divides, the same fallback as the buttons in rafraichir.
    const double montant =
        formule == u"multiplier" ? kReglagesPresenceExemple * taux : kReglagesPresenceExemple / taux;
    // The example must start from another currency than the target, or it would convert an amount
    // into itself: a target of CDF starts from USD, any other from CDF.
    const QString source = devise == u"CDF" ? QStringLiteral("USD") : QStringLiteral("CDF");
    return QStringLiteral("Exemple : une prime de 5 000 ") + source + QStringLiteral(" deviendra ") +
           models::joli(montant) + QLatin1Char(' ') + devise + QStringLiteral(" sur le bulletin.");
}

// ---- the edits ----

void PresenceReglagesScreen::majJour(const QString& cle, const JourHoraire& jour)
{
    // The day goes through the controller as a whole and replaces its open flag and both times;
    // the redraw then shows or clears the refusal under the row.
    m_controleur->majJour(cle, jour);
    rafraichir();
}

void PresenceReglagesScreen::choisirDepuis()
{
    const QDate aujourdhui = zerya::now().date();
    // The picker opens on today, even when a date is already set. In 2025 the range runs from 1
    // January 2023 to 1 January 2027.
    const std::optional<QDate> jour =
        m_deps.pickDate(this, QStringLiteral("Compter la présence à partir du"), aujourdhui,
                        QDate(aujourdhui.year() - 2, 1, 1), QDate(aujourdhui.year() + 2, 1, 1));
    // Closing the picker without a choice leaves the draft as it was, so a date already set is not
    // cleared.
    if (!jour)
        return;
    brouillon().depuis = reglagesPresenceCleDuJour(*jour);
    rafraichir();
}

void PresenceReglagesScreen::choisirHeure(const QString& cle, bool debut)
{
    const JourHoraire jour = brouillon().horaire.value(cle);
    const std::optional<int> minutes = models::minutesDeHeure(debut ? jour.debut : jour.fin);
    // 510 minutes split into 8 hours and 30 minutes. A time that cannot be read opens the picker
    // at 8:00, for the end of the day as well as for its start.
    const QTime initial = minutes ? QTime(*minutes / 60, *minutes % 60) : QTime(8, 0);
    const std::optional<QTime> choisie = m_deps.pickTime(this, initial);
    if (!choisie)
        return;
    // Only one side of the copy is changed. Whether the two times fit together is not tested here:
    // the day is stored, and refusHoraireJour is asked during the redraw.
    JourHoraire nouveau = jour;
    (debut ? nouveau.debut : nouveau.fin) = choisie->toString(QStringLiteral("HH:mm"));
    majJour(cle, nouveau);
}

QCoro::Task<void> PresenceReglagesScreen::ajouterFerie()
{
    // The date picker returns only once it is closed, and the screen may be destroyed meanwhile.
    // The QPointer then reads null and endIfGone stops the coroutine before it touches a member.
    const QPointer<PresenceReglagesScreen> self(this);
    const QDate aujourdhui = zerya::now().date();
    // Unlike the effective date, a holiday can go back only to 1 January of last year.
    const std::optional<QDate> jour =
        m_deps.pickDate(this, QStringLiteral("Ajouter un jour férié"), aujourdhui, QDate(aujourdhui.year() - 1, 1, 1),
                        QDate(aujourdhui.year() + 2, 1, 1));
    endIfGone(self);
    if (!jour)
        co_return;
    // guarded ties the wait to this screen in the same way as the check above. No name returned
    // means the dialog was given up, and the chosen date is dropped with it.
    const std::optional<QString> nom = co_await guarded(this, demanderNomFerie(this));
    if (!nom)
        co_return;
    m_controleur->ajouterFerie(*jour, *nom);
    // rafraichir does not redraw the holidays, so the rows are rebuilt separately after the list
    // changes.
    dessinerFeries();
    rafraichir();
}

void PresenceReglagesScreen::dessinerFeries()
{
    // The rows are rebuilt from nothing instead of being matched with the draft, which also
    // replaces the "no holiday" line when the first entry arrives.
    clearLayout(m_feries);
    // A nested layout reports the widget of the layout that holds it, here the form's page, which
    // becomes the parent of the new rows.
    QWidget* parent = m_feries->parentWidget();
    if (brouillon().feries.isEmpty()) {
        QLabel* vide = reglagesPresenceTexte(QStringLiteral("Aucun jour férié déclaré. Un férié payé ne compte ni comme "
                                                            "travail ni comme absence."),
                                             parent, theme::TextRole::muted);
        vide->setObjectName(QStringLiteral("presenceReglagesAucunFerie"));
        m_feries->addWidget(vide);
        return;
    }
    for (const JourFerie& ferie : brouillon().feries) {
        auto* ligne = new QWidget(parent);
        ligne->setObjectName(QStringLiteral("presenceReglagesFerie"));
        // The rows share one object name, so the date kept as a property is what tells them apart.
        ligne->setProperty("date", ferie.date);
        auto* h = new QHBoxLayout(ligne);
        h->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
        h->setSpacing(theme::space::m);
        h->addWidget(ferie.paye ? icons::glyphLabel(u"beach_access", theme::successGreen(), kReglagesPresenceIcone + 4,
                                                    ligne)
                                : icons::glyphLabel(u"event_busy", QColor(), kReglagesPresenceIcone + 4, ligne));
        auto* textes = new QVBoxLayout;
        textes->setSpacing(theme::space::xxs);
        // Without a name the label of the date stands alone, so the dash is not left hanging in
        // front of it.
        QLabel* titre = reglagesPresenceTexte(
            ferie.nom.isEmpty() ? ferie.libelle() : ferie.nom + QStringLiteral(" — ") + ferie.libelle(), ligne);
        titre->setObjectName(QStringLiteral("presenceReglagesFerieTitre"));
        textes->addWidget(titre);
        // The length tells the two kinds of date apart: five characters leave no room for a year,
        // so the day returns every year, while a ten-character date such as "2025-04-21" holds for
        // that year only.
        QLabel* sousTitre = reglagesPresenceNote(
            (ferie.paye ? QStringLiteral("payé") : QStringLiteral("non payé")) + QStringLiteral(" · ") +
                (ferie.date.size() == 5 ? QStringLiteral("chaque année") : QStringLiteral("cette année seulement")),
            ligne);
        sousTitre->setObjectName(QStringLiteral("presenceReglagesFerieSousTitre"));
        textes->addWidget(sousTitre);
        h->addLayout(textes, 1);
        auto* retirer = new QToolButton(ligne);
        retirer->setObjectName(QStringLiteral("presenceReglagesFerieRetirer"));
        retirer->setAccessibleName(QStringLiteral("Retirer"));
        retirer->setToolTip(QStringLiteral("Retirer"));
        retirer->setAutoRaise(true);
        retirer->setCursor(Qt::PointingHandCursor);
        retirer->setIcon(icons::icon(u"delete_outline", theme::ZeryaTheme::current().hint, kReglagesPresenceIcone + 2));
        // A copy, because the reference points into the draft's list, which changes when the entry
        // is removed and may be gone long before the click.
        const QString date = ferie.date;
        connect(retirer, &QToolButton::clicked, this, [this, date] {
            // At once, without asking: every entry of that date goes.
            m_controleur->retirerFerie(date);
            // Later: the button is deleted with its row.
            QMetaObject::invokeMethod(this, [this] {
                // Queued with this screen as context, so the call is dropped if the screen is
                // destroyed before it runs.
                dessinerFeries();
                rafraichir();
            }, Qt::QueuedConnection);
        });
        h->addWidget(retirer, 0, Qt::AlignVCenter);
        m_feries->addWidget(ligne);
    }
}

// ---- reading, saving, renewing ----

QCoro::Task<void> PresenceReglagesScreen::charger()
{
    // A false result ends here: the fields are not refilled, nothing is redrawn and termine is not
    // emitted.
    const bool lu = co_await m_controleur->charger();
    if (!lu)
        co_return;
    // A true result does not mean success; lu() tells the two cases apart. The fields are filled
    // only from rules really read, and the failure text is set before rafraichir brings its page
    // forward.
    if (m_controleur->lu())
        remplirChamps();
    else
        m_texteEchec->setText(m_controleur->echec());
    rafraichir();
    // Emitted after a failed reading as well as a successful one, once the screen shows the
    // outcome.
    emit termine();
}

QCoro::Task<void> PresenceReglagesScreen::enregistrer()
{
    if (!m_autorise)
        co_return;
    // The draft is already up to date, since the fields write to it as they are edited; there is
    // nothing to collect from the widgets before saving.
    const state::PresenceReglagesController::Issue issue = co_await m_controleur->enregistrer();
    dire(issue);
}

QCoro::Task<void> PresenceReglagesScreen::renouveler()
{
    // Tested before the question is asked, so no confirmation opens while another operation is
    // running.
    if (!m_autorise || m_controleur->occupe())
        co_return;
    // The dialog can stay open for long, so the wait is guarded against the screen going away.
    // Anything but a clear yes ends the method with the secret untouched.
    const bool oui = co_await guarded(
        this, confirmAlert(this, QStringLiteral("presenceReglagesSecret"), QStringLiteral("Renouveler le secret ?"),
                           QStringLiteral("Tous les postes cesseront d'afficher un code valable jusqu'à ce qu'ils se "
                                          "rebranchent une fois à internet. Ne le faites qu'en cas de perte ou de vol "
                                          "d'un appareil."),
                           QStringLiteral("Renouveler")));
    if (!oui)
        co_return;
    const state::PresenceReglagesController::Issue issue = co_await m_controleur->renouveler();
    dire(issue);
}

// ---- drawing ----

void PresenceReglagesScreen::remplirChamps()
{
    // setText does not fire textEdited, so the draft keeps its exact values even where the field
    // shows a formatted text, as it does for the rate.
    m_grace->setText(QString::number(brouillon().graceMin));
    m_majoration->setText(reglagesPresenceDecimalSimple(brouillon().coefHeuresSup));
    // A rate of 0 means none declared: the field is left empty and shows its placeholder instead
    // of a zero.
    m_taux->setText(brouillon().tauxChange == 0 ? QString() : models::joli(brouillon().tauxChange));
    m_monnaie->setText(brouillon().deviseRestitution);
    dessinerFeries();
}

// Redraws what follows from the draft and from the controller's state, after an edit and whenever
// the controller signals a change. It leaves the typed fields alone, since rewriting them at each
// keystroke would move the cursor and reformat a number still being typed.
void PresenceReglagesScreen::rafraichir()
{
    // Null when the user lacks the HR right: the controller is connected even then, but there is
    // no form to draw.
    if (!m_pages)
        return;
    const bool occupe = m_controleur->occupe();
    // The form is open once the rules have been read, or when there is no workspace to read from.
    // The failure page is thus left for a workspace whose rules could not be read.
    const bool modifiable = m_controleur->lu() || !m_controleur->aEntreprise();
    // Loading comes first, so a new attempt hides the failure page or the form until its result is
    // known.
    m_pages->setCurrentIndex(m_controleur->chargement()
                                 ? kReglagesPresenceChargement
                                 : (modifiable ? kReglagesPresenceFormulaire : kReglagesPresenceEchec));

    const bool depuisVide = brouillon().depuis.isEmpty();
    m_depuis->setText(depuisVide ? QStringLiteral("Non défini — rien n'est compté") : brouillon().depuis);
    // The flag is captured by value, so the style must be set again at each redraw to follow the
    // draft.
    theme::ZeryaTheme::styleWith(m_depuis, [depuisVide](const theme::ThemeData&) {
        return depuisVide ? QStringLiteral("color:%1;").arg(theme::css(theme::warningOrange()))
                          : QStringLiteral("font-weight:600;");
    });

    for (int i = 0; i < m_jours.size(); ++i) {
        const LigneJour& ligne = m_jours.at(i);
        // The same index gives the row and its key, which holds because the rows were created in
        // the order of the keys.
        const QString& cle = models::joursSemaineCles().at(i);
        const JourHoraire jour = brouillon().horaire.value(cle);
        {
            // Without the blocker, setChecked would fire toggled, store the day again through
            // majJour and come back into this method.
            const QSignalBlocker bloque(ligne.ouvre);
            ligne.ouvre->setChecked(jour.ouvre);
        }
        ligne.debut->setText(jour.debut);
        ligne.fin->setText(jour.fin);
        // A closed day keeps its times on the buttons, dimmed to 0.35 and impossible to click, so
        // they are still there to see when the day is opened again.
        ligne.heures->setEnabled(jour.ouvre);
        static_cast<QGraphicsOpacityEffect*>(ligne.heures->graphicsEffect())
            ->setOpacity(jour.ouvre ? 1.0 : kReglagesPresenceOpaciteFerme);
        // Computed for each row at each redraw, so the message disappears as soon as the times are
        // corrected.
        const QString refus = models::refusHoraireJour(cle, jour);
        ligne.refus->setText(refus);
        ligne.refus->setVisible(!refus.isEmpty());
    }

    m_phraseGrace->setText(phraseGrace(brouillon().graceMin));
    const QString attention = avertissementGrace(brouillon().graceMin);
    m_avertissementGrace->setText(attention);
    m_avertissementGrace->setVisible(!attention.isEmpty());

    {
        // Blocked for the same reason as the day boxes: the handler calls this method again.
        const QSignalBlocker bloque(m_deduire);
        m_deduire->setChecked(brouillon().deduireTemps);
    }
    m_noteDeduire->setVisible(brouillon().deduireTemps);
    {
        const QSignalBlocker bloque(m_heuresSup);
        m_heuresSup->setChecked(brouillon().payerHeuresSup);
    }
    m_blocHeuresSup->setVisible(brouillon().payerHeuresSup);

    // A value other than "multiplier", an empty one included, shows as "Diviser", in step with the
    // calculation in exempleChange. The draft itself is not corrected.
    const QString formule = brouillon().formuleChange == u"multiplier" ? QStringLiteral("multiplier")
                                                                      : QStringLiteral("diviser");
    // Each button is recognised by the end of its object name. Neither formula ends with the
    // other, so a single button matches.
    for (QPushButton* segment : m_formules)
        segment->setChecked(segment->objectName().endsWith(formule));
    // The same condition as in exempleChange, so the green tint and its tick go with a converted
    // example, and the red tint with the sentence saying that nothing is converted.
    const bool conversion = brouillon().tauxChange > 0 && !brouillon().deviseRestitution.isEmpty();
    m_boiteChange->setProperty("conversion", conversion);
    reglagesPresenceTeinter(m_boiteChange, conversion ? theme::successGreen() : theme::brandRed());
    icons::setGlyph(m_iconeChange, conversion ? u"check_circle" : u"info_outline",
                    conversion ? theme::successGreen() : theme::brandRed(), kReglagesPresenceIcone);
    m_exempleChange->setText(
        exempleChange(brouillon().tauxChange, brouillon().deviseRestitution, brouillon().formuleChange));

    m_renouveler->setEnabled(!occupe);
    // Saving also requires rules that were read, or built-in ones would replace the stored rules
    // after a failed reading. Without a workspace the button stays active, because pressing it is
    // how the user learns the reason.
    m_enregistrer->setEnabled(!occupe && modifiable);
    m_enregistrer->setText(QStringLiteral("Enregistrer"));
    // One still image of the ring, drawn at angle 0: it changes with the next redraw, not with a
    // timer.
    m_enregistrer->setIcon(occupe ? QIcon(ProgressRing::frame(kReglagesPresenceIcone, 2, theme::onBrandRed(), 0))
                                    : icons::icon(u"check", theme::onBrandRed(), kReglagesPresenceIcone));
}

void PresenceReglagesScreen::dire(const QString& texte)
{
    SnackBar::showMessage(this, texte, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

void PresenceReglagesScreen::dire(const state::PresenceReglagesController::Issue& issue)
{
    // The lack of a workspace has its own shared text and comes before the one carried by the
    // result. With neither, nothing is shown.
    if (issue.sansEntreprise)
        dire(texts::aucuneEntreprise());
    else if (!issue.texte.isEmpty())
        dire(issue.texte);
    // Emitted only when the operation was carried out, unlike after a reading, where failure emits
    // it too.
    if (issue.fait)
        emit termine();
}

void PresenceReglagesScreen::fermer()
{
    // The arrow does nothing when the opener gave no callback; the screen does not close itself.
    if (m_deps.onBack)
        m_deps.onBack();
}

QWidget* creerPresenceReglagesScreen(const ScreenArgs& args, QWidget* parent)
{
    // The pickers stay unset for the constructor to fill, and documents and client keep their
    // defaults. A null auth gives no user, which leads to the refusal message.
    PresenceReglagesScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new PresenceReglagesScreen(std::move(deps), parent);
}

} // namespace zerya::ui
