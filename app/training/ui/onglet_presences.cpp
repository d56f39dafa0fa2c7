/*
 * Lists the classes of one session around today, latest first, and runs the roll call of the class
 * that is tapped. Three live reads feed it: the session, the enrolments and the attendance sheets.
 * The sheets are followed once a session with weekly slots has come, since the classes are worked
 * out at that moment. Each delivery updates a member and redraws the whole list from the members,
 * so the reads may arrive in any order. The roll call writes through the repository and leaves the
 * list alone; the sheets' live read brings the result back.
 */
#include "training/ui/onglet_presences.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "training/ui/formation_saisie.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/alert_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace zerya::ui {

namespace {

using models::Inscription;
using models::Presence;
using models::Seance;
using models::SessionFormation;

constexpr int kPresencesIcone = 24;
// Shared by the empty message and the scrolling list, so the dialog's content is equally wide with
// or without trainees to tick.
constexpr int kPresencesLargeurAppel = 380;

// The parent owns the label. The object name identifies it within the tab, and the role leaves its
// looks to the theme.
QLabel* presencesTexte(const QString& texte, const QString& nom, QWidget* parent, theme::TextRole role)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

} // namespace

// Page 0 is the list and page 1 the message about the missing timetable; dessiner() picks them by
// index, so the order of the two addWidget calls on m_pages counts. The subscriptions come last
// because the streams give their latest value to a new listener, and drawing needs m_pages and
// m_lignes to exist.
OngletPresences::OngletPresences(DetailSession deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("ongletPresences"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    lay->addWidget(m_pages);

    auto* scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QStringLiteral("presencesListe"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* contenu = new QWidget(scroll);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    colonne->setSpacing(theme::space::xs);
    // The rows have a layout of their own inside the column, so emptying it at each redraw leaves
    // the margins and the stretch below in place.
    m_lignes = new QVBoxLayout;
    m_lignes->setSpacing(0);
    colonne->addLayout(m_lignes);
    colonne->addStretch(1);
    scroll->setWidget(readableColumn(contenu, scroll));
    m_pages->addWidget(scroll);

    QLabel* sansHoraire = presencesTexte(
        QStringLiteral("Cette promotion n’a pas d’horaire hebdomadaire : Zerya ne peut donc déduire aucune séance. "
                       "Ajoutez un créneau dans la fiche — les feuilles de présence et les rappels avant le cours en "
                       "découlent."),
        QStringLiteral("presencesSansHoraire"), m_pages, theme::TextRole::muted);
    sansHoraire->setAlignment(Qt::AlignCenter);
    sansHoraire->setMargin(theme::space::xl);
    m_pages->addWidget(sansHoraire);

    // Enrolments that arrive before a session are kept in m_inscriptions without being drawn, as
    // dessiner() returns early until m_session is set.
    m_abonnementSession = m_deps.session.listen(
        [this](const std::optional<SessionFormation>& session) { recevoirSession(session); });
    m_abonnementInscriptions = m_deps.inscriptions.listen([this](const QList<Inscription>& liste) {
        m_inscriptions = liste;
        dessiner();
    });
}

OngletPresences::~OngletPresences() = default;

QList<Seance> OngletPresences::fenetre(const SessionFormation& session, const QDateTime& maintenant)
{
    // Calendar days, not 24-hour steps: a change of clock must not move the
    // window's first or last day.
    const QDateTime local = maintenant.toLocalTime();
    // At noon on the 30th of a 30-day month, the bounds passed are noon on the 2nd and noon on the
    // 7th of the next month.
    QList<Seance> seances =
        data::FormationRepository::seances(session, local.addDays(-kJoursAvant), local.addDays(kJoursApres));
    // Turning the list round puts the latest class on top, which relies on the repository giving
    // them in rising date order.
    std::reverse(seances.begin(), seances.end());
    return seances;
}

// Filtered anew at each call, so the count on the rows and the names in the dialog follow the last
// enrolments received.
QList<Inscription> OngletPresences::actifs() const
{
    QList<Inscription> out;
    for (const Inscription& i : m_inscriptions)
        if (models::estActif(i.statut))
            out << i;
    return out;
}

void OngletPresences::recevoirSession(const std::optional<SessionFormation>& session)
{
    // A deleted session leaves the tab as it was; the detail screen hides it.
    if (!session)
        return;
    m_session = session;
    // The flag is raised by the first session that has slots. One without slots leaves it down, so
    // a timetable added while the tab is open still gets its classes; sessions received afterwards
    // redraw with the list computed here.
    if (!m_session->horaires.isEmpty() && !m_seancesCalculees) {
        m_seancesCalculees = true;
        // The classes once, from the clock of this moment; then the sheets.
        const QDateTime maintenant = zerya::now();
        // Kept as text because ligne() compares it with the class's date as a string. It comes
        // from the same clock reading as the window, so the two agree even around midnight.
        m_aujourdhui = maintenant.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        m_seances = fenetre(*m_session, maintenant);
        // Holding the subscription in a member keeps the read going as long as the tab. The empty
        // error handler leaves the sheets last received on screen.
        m_abonnementFeuilles = m_deps.repository->presences(m_deps.sessionId)
                                   .listen(
                                       [this](const QList<Presence>& feuilles) {
                                           // Each delivery is the full list, so the table is
                                           // emptied first; otherwise a deleted sheet would go on
                                           // marking its class as called.
                                           m_feuilles.clear();
                                           for (const Presence& p : feuilles)
                                               m_feuilles.insert(p.id, p);
                                           // Raised for an empty list too, which tells "no roll
                                           // called yet" from "nothing received yet".
                                           m_feuillesRecues = true;
                                           dessiner();
                                       },
                                       [](std::exception_ptr) {});
    }
    // Draws with the sheets held so far; their first delivery draws again.
    dessiner();
}

// Rebuilds the rows from scratch, so no row widget may be kept across a call. The signal goes out
// on both pages, but not while there is no session to show.
void OngletPresences::dessiner()
{
    if (!m_session)
        return;
    if (m_session->horaires.isEmpty()) {
        m_pages->setCurrentIndex(1);
        emit redessine();
        return;
    }
    m_pages->setCurrentIndex(0);
    clearLayout(m_lignes);
    QWidget* parent = m_lignes->parentWidget();
    QLabel* explication = presencesTexte(
        QStringLiteral("Les séances se déduisent des dates et de l’horaire. On note les PRÉSENTS, jamais les absents : "
                       "un élève inscrit la semaine prochaine ne doit pas devenir absent des séances qu’il ne pouvait "
                       "pas suivre."),
        QStringLiteral("presencesExplication"), parent, theme::TextRole::hint);
    explication->setContentsMargins(0, 0, 0, theme::space::s);
    m_lignes->addWidget(explication);
    if (m_seances.isEmpty()) {
        QLabel* aucune = presencesTexte(
            QStringLiteral("Aucune séance dans les quatre dernières semaines ni la semaine à venir."),
            QStringLiteral("presencesAucune"), parent, theme::TextRole::muted);
        aucune->setAlignment(Qt::AlignCenter);
        aucune->setContentsMargins(0, theme::space::xl, 0, theme::space::xl);
        m_lignes->addWidget(aucune);
    }
    // Counted once for all the rows. It is the number active now, not on the day of the class: a
    // sheet with 9 ticks among 12 active trainees reads "9/12 présents".
    const int nbActifs = int(actifs().size());
    for (const Seance& seance : m_seances)
        m_lignes->addWidget(ligne(seance, m_aujourdhui, nbActifs, parent));
    emit redessine();
}

QWidget* OngletPresences::ligne(const Seance& seance, const QString& aujourdhui, int nbActifs, QWidget* parent)
{
    // The session, the date and the start time make the sheet's identifier. pointer() builds it
    // the same way, so both find the same sheet.
    const QString cle = Presence::identifiant(m_deps.sessionId, seance.date, seance.de);
    const auto feuille = m_feuilles.constFind(cle);
    // The sheet's existence decides, not its content: a roll saved with nobody ticked shows "0/12
    // présents" and the filled icon, while a class without a sheet shows "appel non fait".
    const bool appele = feuille != m_feuilles.cend();
    const bool duJour = seance.date == aujourdhui;

    auto* cadre = new TapFrame(parent);
    cadre->setObjectName(QStringLiteral("presencesSeance"));
    cadre->setProperty("cle", cle);
    cadre->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(cadre);
    h->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    h->setSpacing(theme::space::m);
    h->addWidget(appele ? icons::glyphLabel(u"check_circle", theme::surplusTeal(), kPresencesIcone, cadre)
                        : icons::glyphLabel(u"radio_button_unchecked", theme::ZeryaTheme::current().hint,
                                            kPresencesIcone, cadre));
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    auto* titre = new QLabel(models::initialeMajuscule(seance.jour) + QLatin1Char(' ') + seance.date, cadre);
    titre->setObjectName(QStringLiteral("presencesSeanceTitre"));
    theme::ZeryaTheme::styleWith(titre, [duJour](const theme::ThemeData&) {
        return QStringLiteral("font-size:%1px;font-weight:%2;").arg(theme::text::label).arg(duJour ? 800 : 600);
    });
    textes->addWidget(titre);
    QString sousTitre = seance.de + QStringLiteral(" – ") + seance.a;
    if (appele)
        sousTitre += QStringLiteral(" · ") + QString::number(feuille->presents.size()) + QLatin1Char('/') +
                     QString::number(nbActifs) + QStringLiteral(" présents");
    else
        sousTitre += QStringLiteral(" · appel non fait");
    textes->addWidget(presencesTexte(sousTitre, QStringLiteral("presencesSeanceSousTitre"), cadre,
                                     theme::TextRole::hint));
    h->addLayout(textes, 1);
    if (duJour) {
        auto* puce = new QLabel(QStringLiteral("Aujourd'hui"), cadre);
        puce->setObjectName(QStringLiteral("presencesAujourdhui"));
        theme::ZeryaTheme::styleWith(puce, [](const theme::ThemeData& t) {
            return QStringLiteral("QLabel{font-size:%1px;border:1px solid %2;border-radius:%3px;padding:%4px %5px;}")
                .arg(theme::text::caption)
                .arg(theme::css(t.divider))
                .arg(theme::radius::pill)
                .arg(theme::space::xxs)
                .arg(theme::space::s);
        });
        h->addWidget(puce, 0, Qt::AlignVCenter);
    }
    // The class is captured by copy and the task is tied to the tab, not to the row: a redraw may
    // delete this frame while the dialog is open without disturbing the roll call.
    cadre->onTap = [this, seance] { QCoro::connect(pointer(seance), this, [] {}); };
    return cadre;
}

// The class is taken by value because the coroutine outlives the tap that started it. The trainees
// and the ticks are read before the dialog opens, so deliveries that come meanwhile do not change
// its boxes.
QCoro::Task<void> OngletPresences::pointer(Seance seance)
{
    const QString cle = Presence::identifiant(m_deps.sessionId, seance.date, seance.de);
    const QList<Inscription> offerts = actifs();
    // Ticks of trainees no longer offered are kept and written back.
    auto coches = std::make_shared<QSet<QString>>(m_feuilles.value(cle).presents);

    QDialog* dialog = alertDialog(this, QStringLiteral("appelDialog"), seance.jour + QLatin1Char(' ') + seance.date);
    // Unchecked cast: it relies on alertDialog() giving the dialog a vertical layout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    if (offerts.isEmpty()) {
        QLabel* vide = presencesTexte(QStringLiteral("Aucun inscrit actif à pointer."), QStringLiteral("appelVide"),
                                      dialog, theme::TextRole::body);
        vide->setFixedWidth(kPresencesLargeurAppel);
        lay->addWidget(vide);
    } else {
        auto* defile = new QScrollArea(dialog);
        defile->setObjectName(QStringLiteral("appelListe"));
        defile->setFrameShape(QFrame::NoFrame);
        defile->setWidgetResizable(true);
        defile->setFixedWidth(kPresencesLargeurAppel);
        auto* liste = new QWidget(defile);
        auto* v = new QVBoxLayout(liste);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        for (const Inscription& inscrit : offerts) {
            auto* caseACocher = new QCheckBox(inscrit.nom, liste);
            caseACocher->setObjectName(QStringLiteral("appelCase"));
            caseACocher->setProperty("inscriptionId", inscrit.id);
            caseACocher->setChecked(coches->contains(inscrit.id));
            theme::ZeryaTheme::styleWith(caseACocher, [](const theme::ThemeData&) {
                return QStringLiteral("font-size:%1px;").arg(theme::text::label);
            });
            const QString id = inscrit.id;
            // The handlers share the set with the coroutine, so it lives as long as either needs
            // it. Only the boxes shown can change it: with A, B and C on the sheet and C no longer
            // active, unticking A and ticking D leaves B, C and D.
            connect(caseACocher, &QCheckBox::toggled, dialog, [coches, id](bool coche) {
                if (coche)
                    coches->insert(id);
                else
                    coches->remove(id);
            });
            v->addWidget(caseACocher);
        }
        v->addStretch(1);
        defile->setWidget(liste);
        lay->addWidget(defile);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* annuler = addDialogAction(actions, dialog, QStringLiteral("appelAnnuler"), QStringLiteral("Annuler"));
    auto* enregistrer = boutonRougeFormation(QStringLiteral("Enregistrer"), QStringLiteral("appelEnregistrer"), dialog);
    actions->addWidget(enregistrer);
    connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(enregistrer, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);

    // The wait is tied to the tab, since the lines below read its members.
    const int resultat = co_await guarded(this, runAlertDialog(dialog));
    // Cancelling drops the edited set, which is a copy; m_feuilles was never touched.
    if (resultat != QDialog::Accepted)
        co_return;
    const QString par = m_deps.user ? m_deps.user->displayName : QString();
    // The line changes when the live sheets bring the new one; a failure
    // shows in the red bar.
    QCoro::Task<void> ecriture =
        m_deps.repository->pointer(m_deps.sessionId, seance.date, seance.de, *coches, par);
    // The whole set was handed over, not the changes made to it, along with the name of whoever
    // called the roll, empty when no user is known.
    co_await runOrReport(this, std::move(ecriture));
}

} // namespace zerya::ui
