/*
 * Shows one worker's attendance for one month: the totals, a prompt when they are high, and one
 * row per day. The worker list is read first and its first followed worker chosen, then the month
 * is read for that choice; choosing another worker or moving by a month reads again. Both reads
 * store their result in members and call afficher(), which rebuilds the whole page from them, so a
 * change to those members shows only after that call. Decisions on overtime and notes for the file
 * go through a dialog, then to the repository; an accepted overtime decision ends with a new read
 * of the month.
 */
#include "attendance/ui/mois_view.h"

#include "attendance/models/message_presence.h"
#include "attendance/ui/journee_view.h"
#include "base/clock.h"
#include "base/guarded_await.h"
#include "base/values.h"
#include "common/models/date_texte.h"
#include "common/models/journee_presence.h"
#include "common/models/minutes_du_jour.h"
#include "common/theme/zerya_theme.h"
#include "hr/data/rh_repository.h"
#include "session/section_registry.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/load_failure.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kMoisIcone = 20;
// Pixel size of the figures in the row of totals.
constexpr int kMoisBloc = 18;
// From these the month is worth a look.
constexpr int kMoisRetardAregarder = 120;
// Both limits are inclusive, and either one is enough: 120 minutes with no absence counts, and so
// do 3 absences with no lateness.
constexpr int kMoisAbsencesAregarder = 3;
// The note field's height, in lines.
constexpr int kMoisNoteLignesMin = 3;
// The note field starts at the lower height and may grow to the upper one; beyond that its text
// scrolls.
constexpr int kMoisNoteLignesMax = 6;

// Reads a count of minutes that may not be there. A missing key or a value that is not a number
// gives nothing rather than 0, because 0 is a real time of day (midnight) and would otherwise pass
// for a clock-in or an exit.
std::optional<int> moisMinutes(const QVariantMap& m, const QString& cle)
{
    if (!values::isNumberType(m.value(cle).typeId()))
        return std::nullopt;
    return int(values::asInteger(m.value(cle)));
}

QString moisEnMots(const QDate& mois)
{
    return models::nomDuMois(mois.month()) + u' ' + QString::number(mois.year());
}

// Height that lets `lignes` lines show whole: the text lines plus the frame and a margin at top
// and bottom. With a line spacing of 16, a frame of 1 and a margin of 8, 3 lines need 48 + 2 * 9 =
// 66 pixels.
int moisLignesEnPixels(const QPlainTextEdit* champ, int lignes)
{
    return champ->fontMetrics().lineSpacing() * lignes + 2 * (champ->frameWidth() + theme::space::s);
}

} // namespace

MoisView::MoisView(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("moisView"));
    const QDate aujourdhui = zerya::now().toLocalTime().date();
    // The month is held as its first day. QDate::addMonths shortens a day the target month lacks,
    // so a 31st would drift to the 28th or 30th; the 1st exists in every month.
    m_mois = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    m_racine = new QVBoxLayout(this);
    m_racine->setContentsMargins(0, 0, 0, 0);
    m_racine->setSpacing(0);
    // m_mois and m_racine must be set by now: the page prints the month's name and is added to
    // that layout.
    afficher();
    QCoro::connect(lireGens(), this, [] {});
}

MoisView::~MoisView() = default;

// The sentence that prompts a look at the month, or an empty string when neither limit is reached.
// The two parts are independent: 150 minutes and 2 absences mention the lateness alone, 150 and 3
// join both with " et ", 119 and 2 give nothing. afficher() relies on the empty result to leave
// the prompt out.
QString MoisView::resume(int retardMin, int joursAbsents)
{
    QStringList parts;
    if (retardMin >= kMoisRetardAregarder)
        parts << models::dureeEnMots(retardMin) + QStringLiteral(" de retard cumulé");
    if (joursAbsents >= kMoisAbsencesAregarder)
        parts << QString::number(joursAbsents) + QStringLiteral(" absences");
    if (parts.isEmpty())
        return {};
    return parts.join(QStringLiteral(" et ")) +
           QStringLiteral(" ce mois-ci. À vous de juger s'il faut en parler, poser une observation, ou rédiger "
                          "un blâme.");
}

// Takes the worker from the list already read, as a copy, so m_choisi does not depend on m_gens
// staying as it is. An id that is not in the list leaves the choice alone, and the month is simply
// read again.
void MoisView::choisir(const QString& travailleurId)
{
    for (const models::Travailleur& t : m_gens)
        if (t.id == travailleurId) {
            m_choisi = t;
            break;
        }
    QCoro::connect(lire(), this, [] {});
}

// Moves by whole months, across years too: -1 from January 2025 gives December 2024. The month bar
// shows the new name at once, since lire() redraws before it waits for the answer.
void MoisView::decaler(int mois)
{
    m_mois = m_mois.addMonths(mois);
    QCoro::connect(lire(), this, [] {});
}

// Reads the workers and keeps those followed for attendance. It runs at construction and again
// from the retry button, and each success puts the choice back on the first worker.
QCoro::Task<void> MoisView::lireGens()
{
    m_chargement = true;
    // Cleared before the redraw because afficher() looks at this message first; left in place, it
    // would keep the failure on screen instead of the spinner during a retry.
    m_echecGens.clear();
    afficher();
    QList<models::Travailleur> tous;
    std::exception_ptr echec;
    // Having no repository takes the same path as a failed read, so it ends in the same message
    // and retry button.
    if (!m_deps.rh) {
        echec = std::make_exception_ptr(std::runtime_error("Entreprise inconnue."));
    } else {
        QCoro::Task<QList<models::Travailleur>> lecture = m_deps.rh->fetchTravailleurs();
        auto lus = co_await attempt(this, std::move(lecture));
        if (lus)
            tous = std::move(*lus);
        else
            echec = lus.error();
    }
    if (echec) {
        // Said, with a way to try again, rather than a spinner for ever.
        m_echecGens = models::echecPresence(echec);
        m_chargement = false;
        afficher();
        emit lu();
        co_return;
    }
    // Replaced only once the read has worked. A worker must be both active and followed for
    // attendance to be offered in the list.
    m_gens.clear();
    for (const models::Travailleur& t : tous)
        if (t.actif && t.suiviPresence)
            m_gens << t;
    // An empty list must clear the choice: lire(), the note and the two page openings all test
    // m_choisi before they use it.
    m_choisi = m_gens.isEmpty() ? std::nullopt : std::optional<models::Travailleur>(m_gens.first());
    m_chargement = false;
    afficher();
    // lire() emits lu() itself when its read ends, so it is emitted here only when there is nobody
    // to read a month for.
    if (m_choisi)
        co_await lire();
    else
        emit lu();
}

// Reads the displayed month of the chosen worker. Without a choice or a repository it returns
// before touching anything, so no spinner is left turning.
QCoro::Task<void> MoisView::lire()
{
    if (!m_choisi || !m_deps.repo)
        co_return;
    // Numbers this load so that a late answer can be recognised. If load 4 is still waiting when
    // the user changes month, load 5 raises m_lecture to 5; when 4 answers, 4 differs from 5 and
    // its reply is dropped.
    const int lecture = ++m_lecture;
    m_chargement = true;
    afficher();
    QCoro::Task<QVariantMap> appel = m_deps.repo->mois(m_mois.year(), m_mois.month(), m_choisi->id);
    auto reponse = co_await attempt(this, std::move(appel));
    // Has to come before any member is changed. The newer load still owns m_chargement and will
    // redraw and emit lu() itself; clearing the flag here would remove its spinner too early.
    if (lecture != m_lecture)
        co_return;
    // A month that cannot be read is told in a passing message, whereas a failed worker list takes
    // over the page. The month bar stays, so another month or worker can be tried.
    if (!reponse) {
        m_chargement = false;
        afficher();
        SnackBar::showMessage(this, models::echecPresence(reponse.error()));
        emit lu();
        co_return;
    }
    // Kept whole: afficher() takes both the totals ("situation") and the days ("jours") from it at
    // every redraw.
    m_reponse = std::move(*reponse);
    m_chargement = false;
    afficher();
    emit lu();
}

// Builds the new content completely, then swaps it for the old. The order of the cases matters: a
// failed worker list comes first, then an empty one once loading is over, and otherwise the month
// page, which shows the spinner while a read is under way.
void MoisView::afficher()
{
    QWidget* contenu = nullptr;
    if (!m_echecGens.isEmpty()) {
        contenu = new QWidget(this);
        auto* lay = new QVBoxLayout(contenu);
        lay->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
        lay->addStretch(1);
        lay->addWidget(loadFailure(m_echecGens, [this] { QCoro::connect(lireGens(), this, [] {}); },
                                   QStringLiteral("moisEchecGens"), contenu),
                       0, Qt::AlignHCenter);
        lay->addStretch(1);
    } else if (m_gens.isEmpty() && !m_chargement) {
        // Said only once loading has ended. Before that the list is empty too, simply because it
        // has not arrived yet.
        QLabel* personne = presenceTexte(QStringLiteral("Personne n'est suivi en présence."),
                                         QStringLiteral("moisPersonne"), this, theme::text::body, 400, {}, true);
        personne->setAlignment(Qt::AlignCenter);
        contenu = personne;
    } else {
        auto* defile = new QScrollArea(this);
        defile->setObjectName(QStringLiteral("moisListe"));
        defile->setWidgetResizable(true);
        defile->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget(defile);
        page->setObjectName(QStringLiteral("moisPage"));
        auto* lay = new QVBoxLayout(page);
        lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
        lay->setSpacing(theme::space::m);
        lay->addWidget(barre(page));
        if (m_chargement) {
            auto* anneau = new ProgressRing(32, 3, page);
            anneau->setObjectName(QStringLiteral("moisChargement"));
            lay->addWidget(anneau, 0, Qt::AlignHCenter);
        } else if (m_reponse) {
            const QVariantMap situation = values::map(*m_reponse, QStringLiteral("situation"));
            const int retard = int(values::integer(situation, QStringLiteral("retardMin")));
            const int absents = int(values::integer(situation, QStringLiteral("joursAbsents")));
            lay->addWidget(blocs(situation, page));
            // The test goes through resume() so that the limits live in one place and the prompt
            // can never appear without its sentence.
            if (!resume(retard, absents).isEmpty())
                lay->addWidget(proposerBlame(retard, absents, page));
            auto* boutons = new QHBoxLayout;
            boutons->setSpacing(theme::space::s);
            auto* bulletin = new QPushButton(QStringLiteral("Bulletin"), page);
            bulletin->setObjectName(QStringLiteral("moisBulletin"));
            auto* dossier = new QPushButton(QStringLiteral("Dossier"), page);
            dossier->setObjectName(QStringLiteral("moisDossier"));
            // std::pair turns both icon names into plain pointers. Without that the two literals,
            // of different lengths, would be arrays of different types and could not share one
            // braced list.
            for (auto [b, icone] : {std::pair{bulletin, u"receipt"}, std::pair{dossier, u"folder_open"}}) {
                theme::ZeryaTheme::makeOutlined(b);
                theme::ZeryaTheme::follow(b, [b, icone] {
                    b->setIcon(icons::icon(icone, theme::ZeryaTheme::current().primary, kMoisIcone));
                });
                boutons->addWidget(b, 1);
            }
            connect(bulletin, &QPushButton::clicked, this, [this] { ouvrirBulletin(); });
            connect(dossier, &QPushButton::clicked, this, [this] { ouvrirDossier(); });
            lay->addLayout(boutons);
            lay->addWidget(theme::ZeryaTheme::divider(page));
            for (const QVariant& j : values::list(*m_reponse, QStringLiteral("jours")))
                lay->addWidget(jour(values::asMap(j), page));
        }
        lay->addStretch(1);
        defile->setWidget(readableColumn(page, defile));
        contenu = defile;
    }
    if (m_contenu) {
        // Deleted later: it may hold the control whose signal brought us here.
        m_contenu->hide();
        // Leaving its parent takes the old page out of the layout at once. Waiting for
        // deleteLater() alone would leave the old and new pages side by side until the event loop
        // runs again.
        m_contenu->setParent(nullptr);
        m_contenu->deleteLater();
    }
    m_contenu = contenu;
    m_racine->addWidget(contenu, 1);
}

// The worker list and the month arrows. It is built anew at every redraw, so what it shows
// selected comes from m_choisi and m_mois and not from the previous controls.
QWidget* MoisView::barre(QWidget* parent)
{
    auto* barre = new QWidget(parent);
    barre->setObjectName(QStringLiteral("moisBarre"));
    auto* lay = new QVBoxLayout(barre);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);
    lay->addWidget(presenceTexte(QStringLiteral("Travailleur"), QStringLiteral("moisTravailleurLibelle"), barre,
                                 theme::text::hint, 400, {}, true));
    auto* liste = new DropDown(barre);
    liste->setObjectName(QStringLiteral("moisTravailleur"));
    for (const models::Travailleur& t : m_gens) {
        liste->addItem(t.nom, t.id);
        // The item just added is the last one, hence count() - 1. Without this the rebuilt list
        // would fall back to its first name after each choice.
        if (m_choisi && t.id == m_choisi->id)
            liste->setCurrentIndex(liste->count() - 1);
    }
    // `activated` is sent only when the user picks an entry. The setCurrentIndex() calls above do
    // not raise it, so rebuilding the list does not start another read.
    connect(liste, &QComboBox::activated, this, [this, liste](int index) {
        // The id is read now and carried by value, because the list itself may be gone when the
        // timer fires.
        const QString id = liste->itemData(index).toString();
        // Later: the list is rebuilt by what it starts.
        QTimer::singleShot(0, this, [this, id] { choisir(id); });
    });
    lay->addWidget(liste);

    auto* mois = new QHBoxLayout;
    QToolButton* avant = presenceFleche(QStringLiteral("chevron_left"), QStringLiteral("Mois précédent"),
                                    QStringLiteral("moisPrecedent"), barre);
    QToolButton* apres = presenceFleche(QStringLiteral("chevron_right"), QStringLiteral("Mois suivant"),
                                    QStringLiteral("moisSuivant"), barre);
    const QDate aujourdhui = zerya::now().toLocalTime().date();
    // The forward arrow stops at the current month. Year and month are both compared, so the same
    // month of an earlier year leaves it enabled.
    apres->setEnabled(!(m_mois.year() == aujourdhui.year() && m_mois.month() == aujourdhui.month()));
    QLabel* nom = presenceTexte(moisEnMots(m_mois), QStringLiteral("moisNom"), barre, theme::text::subtitle, 600);
    nom->setAlignment(Qt::AlignCenter);
    mois->addWidget(avant);
    mois->addWidget(nom, 1);
    mois->addWidget(apres);
    connect(avant, &QToolButton::clicked, this, [this] { decaler(-1); });
    connect(apres, &QToolButton::clicked, this, [this] { decaler(1); });
    lay->addLayout(mois);
    return barre;
}

// The totals in equal columns: days present, lateness and absences in every case, overtime only
// when there is some. A total missing from the reply cannot be told from a zero here.
QWidget* MoisView::blocs(const QVariantMap& situation, QWidget* parent) const
{
    auto* rang = new QWidget(parent);
    rang->setObjectName(QStringLiteral("moisBlocs"));
    auto* lay = new QHBoxLayout(rang);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);
    const auto bloc = [rang, lay](const QString& valeur, const QString& libelle, const QColor& couleur,
                                  const QString& nom) {
        auto* b = new QWidget(rang);
        b->setObjectName(nom);
        auto* bl = new QVBoxLayout(b);
        bl->setContentsMargins(theme::space::xs, theme::space::s, theme::space::xs, theme::space::s);
        bl->setSpacing(theme::space::xxs);
        // The hint colour is asked for each time but matters only when `couleur` is invalid, as it
        // is for the days present; the other columns pass a colour of their own.
        QLabel* v = presenceTexte(valeur, nom + QStringLiteral("Valeur"), b, kMoisBloc, 700, couleur, true);
        v->setAlignment(Qt::AlignCenter);
        QLabel* l = presenceTexte(libelle, nom + QStringLiteral("Libelle"), b, theme::text::caption, 400, couleur,
                                  true);
        l->setAlignment(Qt::AlignCenter);
        bl->addWidget(v);
        bl->addWidget(l);
        lay->addWidget(b, 1);
    };
    const auto n = [&situation](const char* cle) { return values::integer(situation, QString::fromLatin1(cle)); };
    // Reads "18 / 22" for 18 days present out of 22 worked. The label agrees with the second
    // number, so "1 / 22" still says "jours présents".
    bloc(QStringLiteral("%1 / %2").arg(n("joursPresents")).arg(n("joursOuvres")),
         n("joursOuvres") >= 2 ? QStringLiteral("jours présents") : QStringLiteral("jour présent"), QColor(),
         QStringLiteral("moisBlocPresents"));
    bloc(models::dureeEnMots(double(n("retardMin"))), QStringLiteral("de retard"), presenceOrange(),
         QStringLiteral("moisBlocRetard"));
    bloc(QString::number(n("joursAbsents")), n("joursAbsents") >= 2 ? QStringLiteral("absences")
                                                                      : QStringLiteral("absence"),
         presenceRouge(), QStringLiteral("moisBlocAbsences"));
    if (n("heuresSupMin") > 0)
        bloc(models::dureeEnMots(double(n("heuresSupMin"))), QStringLiteral("heures sup."), presenceVert(),
             QStringLiteral("moisBlocSup"));
    return rang;
}

// The framed prompt with its two ways to act. The caller has checked that resume() has something
// to say for these figures.
QWidget* MoisView::proposerBlame(int retardMin, int joursAbsents, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("moisProposition"));
    QColor fond = presenceOrange();
    fond.setAlphaF(0.08f);
    QColor trait = presenceOrange();
    trait.setAlphaF(0.35f);
    // The object name in the selector keeps the background and border on this box. QLabel derives
    // from QFrame, so a plain QFrame rule would frame each label inside as well.
    box->setStyleSheet(QStringLiteral("QFrame#moisProposition { background: %1; border: 1px solid %2;"
                                      " border-radius: %3px; }")
                           .arg(theme::css(fond), theme::css(trait))
                           .arg(theme::radius::l));
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::s);
    lay->setSpacing(theme::space::s);
    auto* tete = new QHBoxLayout;
    tete->addWidget(icons::glyphLabel(u"flag", presenceOrange(), kMoisIcone, box));
    tete->addWidget(presenceTexte(QStringLiteral("Situation à regarder"), QStringLiteral("moisPropositionTitre"), box,
                                  theme::text::body, 700),
                    1);
    lay->addLayout(tete);
    lay->addWidget(presenceTexte(resume(retardMin, joursAbsents), QStringLiteral("moisResume"), box,
                                 theme::text::label));
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* observation = new QPushButton(QStringLiteral("Observation"), box);
    observation->setObjectName(QStringLiteral("moisObservation"));
    auto* blame = new QPushButton(QStringLiteral("Blâme au dossier"), box);
    blame->setObjectName(QStringLiteral("moisBlame"));
    for (auto [b, icone] : {std::pair{observation, u"note"}, std::pair{blame, u"gavel"}}) {
        theme::ZeryaTheme::makeTextButton(b);
        theme::ZeryaTheme::follow(b, [b, icone] {
            b->setIcon(icons::icon(icone, theme::ZeryaTheme::current().primary, kMoisIcone));
        });
        boutons->addWidget(b);
    }
    // The word passed here travels through noter() to the repository and also picks the dialog's
    // title, so the spelling must match the "blame" tested in noterConduite().
    connect(observation, &QPushButton::clicked, this,
            [this] { QCoro::connect(noter(QStringLiteral("observation")), this, [] {}); });
    connect(blame, &QPushButton::clicked, this,
            [this] { QCoro::connect(noter(QStringLiteral("blame")), this, [] {}); });
    lay->addLayout(boutons);
    return box;
}

// One day's row. Days that call for no judgement return early as a plain line: first the days not
// worked, then those the server does not count, then a counted day without clock-in that is marked
// as no absence. What remains is a presence, a lateness or an absence, and gets the row that
// opens.
QWidget* MoisView::jour(const QVariantMap& jour, QWidget* parent)
{
    const QString cle = values::text(jour, QStringLiteral("cle"));
    // A plain line with the day and one word. It still carries the day in the "cle" property, like
    // the full rows.
    const auto compact = [&cle, parent](const QString& etat) {
        auto* rang = new QWidget(parent);
        rang->setObjectName(QStringLiteral("moisJourFerme"));
        rang->setProperty("cle", cle);
        auto* lay = new QHBoxLayout(rang);
        lay->setContentsMargins(theme::space::s, theme::space::xs, theme::space::s, theme::space::xs);
        lay->addWidget(presenceTexte(cle, QStringLiteral("moisJourCle"), rang, theme::text::label, 400, {}, true), 1);
        lay->addWidget(presenceTexte(etat, QStringLiteral("moisJourEtat"), rang, theme::text::label, 400, {}, true));
        return rang;
    };
    if (!values::flag(jour, QStringLiteral("ouvre")))
        return compact(values::flag(jour, QStringLiteral("ferie")) ? QStringLiteral("férié")
                                                                   : QStringLiteral("non travaillé"));
    // The server's count decides: a day before counting starts, or still to
    // come, is neither a presence nor an absence. A reply without the mark
    // counts every working day.
    const QVariant compte = jour.value(QStringLiteral("compte"));
    // Only an explicit false leaves the day out. Testing the type first keeps a missing mark,
    // which would convert to false, from doing the same.
    if (compte.typeId() == QMetaType::Bool && !compte.toBool()) {
        const QString aujourdhui = zerya::now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        // Comparing text works because year, month and day come in that order at fixed width:
        // "2025-03-10" sorts after "2025-03-09". It needs `cle` to be written the same way.
        return compact(cle > aujourdhui ? QStringLiteral("à venir") : QStringLiteral("non compté"));
    }

    // Without a clock-in the map below is empty, which gives no exit, no outings, no grace and no
    // accepted overtime; the code after it needs no separate case.
    const bool aPointage = jour.value(QStringLiteral("pointage")).typeId() == QMetaType::QVariantMap;
    const QVariantMap pointage = values::map(jour, QStringLiteral("pointage"));
    QList<models::Deplacement> courses;
    for (const QVariant& d : values::list(pointage, QStringLiteral("deplacements")))
        courses << models::Deplacement::fromMap(values::asMap(d));
    const int debut = int(values::integer(jour, QStringLiteral("debutMin")));
    const int fin = int(values::integer(jour, QStringLiteral("finMin")));
    const int grace = int(values::integer(pointage, QStringLiteral("graceMin")));
    const std::optional<int> arrivee = aPointage ? moisMinutes(pointage, QStringLiteral("arriveeMin")) : std::nullopt;
    const std::optional<int> sortie = moisMinutes(pointage, QStringLiteral("sortieMin"));
    // Lateness, overtime and time present all come from this one call, so the head and the details
    // of the row agree. The overtime already accepted is read apart, since it is a decision and
    // not a result of the times.
    const models::SituationJour s = models::situationDuJour(arrivee, debut, fin, grace, sortie, courses);
    const int sup = s.heuresSupMin;
    const int decidees = int(values::integer(pointage, QStringLiteral("heuresSupValideesMin")));
    // Counted, but no absence while no start is set.
    const QVariant absent = jour.value(QStringLiteral("absent"));
    // A clocked-in day goes on to the full row whatever this mark says. As above, a missing mark
    // is not taken for false.
    if (!s.pointe && absent.typeId() == QMetaType::Bool && !absent.toBool())
        return compact(QStringLiteral("non compté"));

    auto* tete = new QWidget;
    auto* teteLay = new QHBoxLayout(tete);
    teteLay->setContentsMargins(0, 0, 0, 0);
    teteLay->setSpacing(theme::space::m);
    QString icone = QStringLiteral("close");
    QColor couleur = presenceRouge();
    QString etat = QStringLiteral("absent");
    // From one minute of lateness the day is marked late rather than present. The values set just
    // before stand for the absence, so only a clocked-in day changes them.
    if (s.pointe && s.retardMin >= 1) {
        icone = QStringLiteral("schedule");
        couleur = presenceOrange();
        etat = QStringLiteral("retard");
    } else if (s.pointe) {
        icone = QStringLiteral("check");
        couleur = presenceVert();
        etat = QStringLiteral("present");
    }
    QLabel* marque = icons::glyphLabel(icone, couleur, kMoisIcone, tete);
    marque->setObjectName(QStringLiteral("moisJourIcone"));
    marque->setProperty("etat", etat);
    teteLay->addWidget(marque, 0, Qt::AlignVCenter);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(0);
    textes->addWidget(presenceTexte(cle, QStringLiteral("moisJourCle"), tete, theme::text::label, 600));
    // The arrival comes first, then the exit and the lateness when there are any, separated by
    // dots. A day without clock-in keeps the single word.
    QString sous = QStringLiteral("absent");
    if (s.pointe) {
        QStringList parts{models::heureDeMinutes(arrivee)};
        if (sortie)
            parts << QStringLiteral("→ ") + models::heureDeMinutes(sortie);
        if (s.retardMin > 0)
            parts << QStringLiteral("retard ") + models::dureeEnMots(s.retardMin);
        sous = parts.join(QStringLiteral(" · "));
    }
    textes->addWidget(presenceTexte(sous, QStringLiteral("moisJourSousTitre"), tete, theme::text::hint, 400, {}, true));
    teteLay->addLayout(textes, 1);
    // The button shows either the decision or the question. With 45 minutes of overtime and 30
    // accepted it shows "+" and the 30 minutes; with none accepted it asks whether to validate the
    // 45.
    if (sup > 0) {
        const bool decide = decidees > 0;
        auto* bouton = new QPushButton(decide ? QStringLiteral("+") + models::dureeEnMots(decidees)
                                              : QStringLiteral("valider ") + models::dureeEnMots(sup) +
                                                    QStringLiteral(" ?"),
                                       tete);
        bouton->setObjectName(QStringLiteral("moisSup"));
        bouton->setProperty("decide", decide);
        theme::ZeryaTheme::makeTextButton(bouton);
        if (decide)
            bouton->setStyleSheet(
                QStringLiteral("font-weight: 700; color: %1;").arg(theme::css(presenceVert())));
        // Overtime paid or not changes pay: only the HR right decides.
        bouton->setEnabled(peutDecider());
        // Day and minutes are captured by value, since the click comes long after this method's
        // variables are gone.
        connect(bouton, &QPushButton::clicked, this, [this, cle, sup, decidees] {
            QCoro::connect(decider(cle, sup, decidees), this, [] {});
        });
        teteLay->addWidget(bouton, 0, Qt::AlignVCenter);
    }

    auto* rang = new PresenceDepliable(tete, parent);
    rang->setObjectName(QStringLiteral("moisJour"));
    rang->setProperty("cle", cle);
    QVBoxLayout* corps = rang->corps();
    // Widgets for the open part take this one as parent and go into the `corps` layout, so they
    // show and hide with it.
    QWidget* dedans = rang->corpsWidget();
    if (s.pointe) {
        // The raw time of the scan is a separate value from "arriveeMin", the one used for the
        // calculation and the subtitle, so the two may differ.
        corps->addWidget(presenceDetail(QStringLiteral("Heure réelle du scan"),
                                        models::heureDeMinutes(moisMinutes(pointage, QStringLiteral("arriveeReelleMin"))),
                                        QStringLiteral("moisScan"), dedans));
        // The deduction and the time kept after it go together: with a grace of 10 the first line
        // reads "− 10 min". Without grace both are left out.
        if (grace > 0) {
            corps->addWidget(presenceDetail(QStringLiteral("Minutes de grâce"), QStringLiteral("− %1 min").arg(grace),
                                            QStringLiteral("moisGrace"), dedans));
            corps->addWidget(presenceDetail(QStringLiteral("Heure retenue"), models::heureDeMinutes(s.retenueMin),
                                            QStringLiteral("moisRetenue"), dedans));
        }
        corps->addWidget(presenceDetail(QStringLiteral("Début de service prévu"), models::heureDeMinutes(debut),
                                        QStringLiteral("moisDebut"), dedans));
        if (sortie)
            corps->addWidget(presenceDetail(QStringLiteral("Retour"), models::heureDeMinutes(sortie),
                                            QStringLiteral("moisRetour"), dedans));
        if (s.retardMin > 0)
            corps->addWidget(presenceDetail(QStringLiteral("Retard retenu"), models::dureeEnMots(s.retardMin),
                                            QStringLiteral("moisRetard"), dedans));
        if (s.travailMin > 0)
            corps->addWidget(presenceDetail(QStringLiteral("Temps de présence"), models::dureeEnMots(s.travailMin),
                                            QStringLiteral("moisTravail"), dedans));
    } else {
        corps->addWidget(presenceTexte(QStringLiteral("Aucun pointage ce jour-là."), QStringLiteral("moisAucun"),
                                       dedans, theme::text::label, 400, {}, true));
    }
    // Outside the test on the clock-in, so outings that came with the day are listed in either
    // case.
    if (!courses.isEmpty()) {
        corps->addWidget(presenceTexte(QStringLiteral("DÉPLACEMENTS DU JOUR"), QStringLiteral("moisCoursesTitre"),
                                       dedans, theme::text::caption, 700, {}, true));
        for (const models::Deplacement& d : courses) {
            auto* course = new QWidget(dedans);
            course->setObjectName(QStringLiteral("moisCourse"));
            auto* cl = new QHBoxLayout(course);
            cl->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
            auto* ct = new QVBoxLayout;
            ct->setSpacing(0);
            ct->addWidget(presenceTexte(d.motif, QStringLiteral("moisCourseMotif"), course, theme::text::label, 500));
            // The suffix serves an outing that was never closed, for example "parti à 10:00 —
            // jamais rentré"; a closed one shows both times and its length.
            ct->addWidget(presenceTexte(presenceCourseHoraire(d, QStringLiteral(" — jamais rentré")),
                                        QStringLiteral("moisCourseHoraire"), course, theme::text::hint, 400, {},
                                        true));
            cl->addLayout(ct, 1);
            QString decision = QStringLiteral("non payé");
            QColor teinte = presenceRouge();
            // A pending outing is tested first, so it reads "à trancher" whatever its paid mark
            // holds. The row only shows the decision and offers no control to change it.
            if (d.statut == u"attente") {
                decision = QStringLiteral("à trancher");
                teinte = presenceOrange();
            } else if (d.paye) {
                decision = QStringLiteral("payé");
                teinte = presenceVert();
            }
            cl->addWidget(presenceTexte(decision, QStringLiteral("moisCourseDecision"), course, theme::text::label, 600,
                                        teinte),
                          0, Qt::AlignVCenter);
            corps->addWidget(course);
        }
    }
    return rang;
}

// Asks how many overtime minutes to pay. Nothing is returned when the dialog is cancelled, which
// differs from 0, a decision to pay none.
QCoro::Task<std::optional<int>> MoisView::validerSup(QWidget* from, int heuresSupMin, int decideesMin)
{
    QDialog* dialog = alertDialog(from, QStringLiteral("validerSupDialog"), QStringLiteral("Heures supplémentaires"));
    // The cast is not checked at run time: it relies on alertDialog() giving the dialog a vertical
    // layout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* texte = new QLabel(QStringLiteral("Cette personne est restée ") + models::dureeEnMots(heuresSupMin) +
                                 QStringLiteral(" après la fin de service."),
                             dialog);
    texte->setObjectName(QStringLiteral("validerSupTexte"));
    texte->setWordWrap(true);
    lay->addWidget(texte);
    lay->addWidget(presenceTexte(QStringLiteral("Minutes à payer"), QStringLiteral("validerSupLibelle"), dialog,
                                 theme::text::hint, 400, {}, true));
    auto* ligne = new QHBoxLayout;
    // Proposes the earlier decision if there is one, else the whole overtime: 30 when 30 of 45
    // minutes were accepted, 45 when none were.
    auto* champ = new QLineEdit(QString::number(decideesMin >= 1 ? decideesMin : heuresSupMin), dialog);
    champ->setObjectName(QStringLiteral("validerSupMinutes"));
    // This only guides an on-screen keyboard. Other characters can still be typed, which is why
    // the conversion at the end is checked.
    champ->setInputMethodHints(Qt::ImhDigitsOnly);
    ligne->addWidget(champ, 1);
    ligne->addWidget(presenceTexte(QStringLiteral("min"), QStringLiteral("validerSupSuffixe"), dialog,
                                   theme::text::body, 400, {}, true));
    lay->addLayout(ligne);
    lay->addWidget(presenceTexte(QStringLiteral("Mettez 0 si ce temps ne doit rien coûter."),
                                 QStringLiteral("validerSupAide"), dialog, theme::text::hint, 400, {}, true));
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* annuler = addDialogAction(actions, dialog, QStringLiteral("validerSupAnnuler"),
                                           QStringLiteral("Annuler"));
    QPushButton* valider = addDialogAction(actions, dialog, QStringLiteral("validerSupValider"),
                                           QStringLiteral("Valider"));
    QObject::connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(valider, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    // Left to the next turn of the event loop, once the dialog has been started. Selecting the
    // proposed figure lets the first key typed replace it.
    QTimer::singleShot(0, champ, [champ] {
        champ->setFocus(Qt::OtherFocusReason);
        champ->selectAll();
    });
    // The text is copied into a string of its own, shared with the callback, so that the field is
    // not touched again once the dialog has ended.
    auto lu = std::make_shared<QString>();
    const std::function<void(int)> lire = [champ, lu](int) { *lu = champ->text(); };
    const int fin = co_await runAlertDialog(dialog, lire);
    if (fin != QDialog::Accepted)
        co_return std::nullopt;
    bool ok = false;
    const int minutes = lu->trimmed().toInt(&ok);
    // An empty field or text that is not a whole number counts as 0, in line with the hint shown
    // under the field.
    co_return ok ? minutes : 0;
}

// Asks for the text of a note. The strings are taken by value because the coroutine keeps its own
// copies while the dialog is open; references could outlive what they point to. The text comes
// back as typed, and the caller trims it and turns away an empty one.
QCoro::Task<std::optional<QString>> MoisView::noterConduite(QWidget* from, QString type, QString nom)
{
    // Any type other than "blame" is titled as an observation.
    const QString titre = (type == u"blame" ? QStringLiteral("Blâme — ") : QStringLiteral("Observation — ")) + nom;
    QDialog* dialog = alertDialog(from, QStringLiteral("noterConduiteDialog"), titre);
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* champ = new QPlainTextEdit(dialog);
    champ->setObjectName(QStringLiteral("noterConduiteTexte"));
    champ->setPlaceholderText(QStringLiteral("Les faits, avec leurs dates."));
    champ->setInputMethodHints(Qt::ImhPreferUppercase);
    champ->setMinimumHeight(moisLignesEnPixels(champ, kMoisNoteLignesMin));
    champ->setMaximumHeight(moisLignesEnPixels(champ, kMoisNoteLignesMax));
    lay->addWidget(champ);
    lay->addWidget(presenceTexte(QStringLiteral("Écrivez les faits et leurs dates, pas une appréciation. Cette note "
                                                "entre au dossier et peut être produite plus tard."),
                                 QStringLiteral("noterConduiteAide"), dialog, theme::text::hint, 400, {}, true));
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* annuler = addDialogAction(actions, dialog, QStringLiteral("noterConduiteAnnuler"),
                                           QStringLiteral("Annuler"));
    QPushButton* noter = addDialogAction(actions, dialog, QStringLiteral("noterConduiteNoter"),
                                         QStringLiteral("Noter"));
    QObject::connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(noter, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    QTimer::singleShot(0, champ, [champ] { champ->setFocus(Qt::OtherFocusReason); });
    auto lu = std::make_shared<QString>();
    const std::function<void(int)> lire = [champ, lu](int) { *lu = champ->toPlainText(); };
    const int fin = co_await runAlertDialog(dialog, lire);
    if (fin != QDialog::Accepted)
        co_return std::nullopt;
    co_return *lu;
}

// Asks for the minutes, sends them, then reads the month again so that the row and the totals show
// what the server now holds. A failure is told and leaves the page as it is.
QCoro::Task<void> MoisView::decider(QString cle, int heuresSupMin, int decideesMin)
{
    // The right is tested again here and not only on the button, so the rule holds for any other
    // caller too.
    if (!peutDecider() || !m_choisi || !m_deps.repo)
        co_return;
    // Kept before the dialog opens: m_choisi may change during the wait, and the decision must go
    // to the worker it was taken for.
    const QString travailleurId = m_choisi->id;
    const std::optional<int> minutes = co_await guarded(this, validerSup(this, heuresSupMin, decideesMin));
    // This tests whether there is an answer, not its value: 0 minutes goes on to the server.
    if (!minutes)
        co_return;
    QCoro::Task<QVariantMap> appel = m_deps.repo->validerHeuresSup(cle, *minutes, travailleurId);
    const auto fait = co_await attempt(this, std::move(appel));
    if (!fait) {
        SnackBar::showMessage(this, models::echecPresence(fait.error()));
        co_return;
    }
    co_await lire();
}

// Records an observation or a blame for the chosen worker. The month is not read again afterwards;
// a message confirms the note instead.
QCoro::Task<void> MoisView::noter(QString type)
{
    if (!m_choisi || !m_deps.repo)
        co_return;
    // A full copy, for the name in the title and for the id and name sent later, so that all three
    // belong to the same person even if the choice changes meanwhile.
    const models::Travailleur t = *m_choisi;
    const std::optional<QString> texte = co_await guarded(this, noterConduite(this, type, t.nom));
    // Cancelling and confirming a text made only of spaces end the same way: nothing is sent and
    // nothing is said.
    if (!texte || texte->trimmed().isEmpty())
        co_return;
    // With nobody signed in, the author's name and id are sent empty rather than the note being
    // refused.
    const QString parNom = m_deps.user ? m_deps.user->displayName : QString();
    const QString parUid = m_deps.user ? m_deps.user->uid : QString();
    const QString note = texte->trimmed();
    // Every argument is a string, so the compiler would not notice two of them swapped: worker's
    // name, author's name, note, worker's id, type, author's id.
    QCoro::Task<void> appel = m_deps.repo->noterConduite(t.nom, parNom, note, t.id, type, parUid);
    const auto fait = co_await attempt(this, std::move(appel));
    if (!fait) {
        SnackBar::showMessage(this, models::echecPresence(fait.error()));
        co_return;
    }
    SnackBar::showMessage(this, QStringLiteral("Noté au dossier."), SnackKind::Info, SnackBar::kDefaultDurationMs);
}

// Opens the payslip page on the worker and month displayed here.
void MoisView::ouvrirBulletin()
{
    if (!m_choisi)
        return;
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    QVariantMap travailleur = m_choisi->toMap();
    // The id is put into the map explicitly, next to the fields from toMap(), so the page that
    // opens can find it there whatever toMap() writes.
    travailleur.insert(QStringLiteral("id"), m_choisi->id);
    args.params = {{QStringLiteral("travailleurId"), m_choisi->id},
                   {QStringLiteral("nom"), m_choisi->nom},
                   {QStringLiteral("travailleur"), travailleur},
                   {QStringLiteral("annee"), m_mois.year()},
                   {QStringLiteral("mois"), m_mois.month()}};
    openPage(QStringLiteral("BulletinScreen"), args, this);
}

// Opens the worker's file. Unlike the payslip it is given no month, only who the worker is.
void MoisView::ouvrirDossier()
{
    if (!m_choisi)
        return;
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    args.params = {{QStringLiteral("travailleurId"), m_choisi->id}, {QStringLiteral("nom"), m_choisi->nom}};
    openPage(QStringLiteral("DossierScreen"), args, this);
}

} // namespace zerya::ui
