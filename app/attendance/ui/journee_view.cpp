/*
 * Shows one day's attendance for a team and lets entitled users correct it. Every change of day or
 * of data goes through recharger, whose task lire shows a loading page, awaits the repository,
 * keeps the answer in members, and has afficher rebuild the whole page from them. The actions on a
 * row are coroutines that check the right again, call the repository, then start a new read
 * instead of editing the page. The free functions and the foldable row at the top are the building
 * blocks of that page. A read counter ties the displayed data to the latest request.
 */
#include "attendance/ui/journee_view.h"

#include "attendance/models/message_presence.h"
#include "base/clock.h"
#include "base/guarded_await.h"
#include "base/values.h"
#include "common/models/date_texte.h"
#include "common/models/minutes_du_jour.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/icon_button.h"
#include "widgets/basics/styled_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/alert_dialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// In pixels: the diameter of a row's badge, the ordinary icon, and the figure in a counter. The
// arrows and the chevron add a small theme space to the icon's size.
constexpr int kJourneeBadge = 36;
constexpr int kJourneeIcone = 20;
constexpr int kJourneeChiffre = 26;
// The badges' tint.
constexpr qreal kPresenceTeinte = 0.15;
// The box's background is its colour at one tenth, weak enough for text of that same colour to
// stay legible on it.
constexpr qreal kJourneeFondBandeau = 0.10;

// Turns the code sent to the repository into the words of the question and of the final message.
// Anything other than the two known codes, `tout` included, reads as the whole day, so a new code
// would need its own branch here.
QString journeeQuoiEnMots(const QString& quoi)
{
    if (quoi == u"arrivee")
        return QStringLiteral("l'arrivée");
    if (quoi == u"sortie")
        return QStringLiteral("la sortie");
    return QStringLiteral("toute la journée");
}

// A box tinted lightly with `couleur`, rounded; its layout is the caller's.
QFrame* journeeTeinte(const QColor& couleur, const QString& nom, QWidget* parent, bool bordure = false)
{
    // The style rule is tied to the object name because QLabel derives from QFrame: a bare QFrame
    // rule would also draw the background and corners around each label inside. The name must
    // therefore be set and be valid in a style sheet selector.
    auto* box = new QFrame(parent);
    box->setObjectName(nom);
    QColor fond = couleur;
    fond.setAlphaF(kJourneeFondBandeau);
    QColor trait = couleur;
    trait.setAlphaF(0.4f);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px; %4 }")
                           .arg(nom, theme::css(fond))
                           .arg(theme::radius::l)
                           .arg(bordure ? QStringLiteral("border: 1px solid %1;").arg(theme::css(trait)) : QString()));
    return box;
}

} // namespace

QToolButton* presenceFleche(const QString& icone, const QString& bulle, const QString& nom, QWidget* parent)
{
    return iconToolButton(icone, bulle, nom, kJourneeIcone + theme::space::xs, parent);
}

// The three colour functions carry the state throughout the day's page: green for present, orange
// for late or out, red for absent. Going through them keeps badges, counters and texts in step.
QColor presenceVert()
{
    return theme::settledGreen();
}

QColor presenceOrange()
{
    return theme::warningOrange();
}

QColor presenceRouge()
{
    return theme::brandRed();
}

QLabel* presenceTexte(const QString& texte, const QString& objectName, QWidget* parent, int taille, int graisse,
                      const QColor& couleur, bool discret, bool italique)
{
    return styledLabel(texte, objectName, parent, taille, graisse, couleur, discret, italique);
}

// One line of a row's details. The names of the two labels derive from that of the line:
// journeeScan gives journeeScanLibelle and journeeScanValeur.
QWidget* presenceDetail(const QString& libelle, const QString& valeur, const QString& objectName, QWidget* parent)
{
    auto* rang = new QWidget(parent);
    rang->setObjectName(objectName);
    auto* lay = new QHBoxLayout(rang);
    lay->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
    lay->setSpacing(theme::space::s);
    QLabel* gauche = presenceTexte(libelle, objectName + QStringLiteral("Libelle"), rang, theme::text::label, 400,
                                   {}, true);
    QLabel* droite = presenceTexte(valeur, objectName + QStringLiteral("Valeur"), rang, theme::text::label, 600);
    // The value stays on one line, while the label on its left gets the remaining width.
    droite->setWordWrap(false);
    lay->addWidget(gauche, 1);
    lay->addWidget(droite, 0, Qt::AlignRight);
    return rang;
}

// A round badge: a square label whose corner radius is half its side, with the icon centred over a
// pale tint of its own colour.
QLabel* presenceBadge(const QString& icone, const QColor& couleur, int taille, QWidget* parent)
{
    auto* badge = new QLabel(parent);
    badge->setFixedSize(taille, taille);
    badge->setAlignment(Qt::AlignCenter);
    // The icon takes five ninths of the diameter: 36 gives 180 / 9 = 20. The multiplication must
    // come first, as 5 / 9 alone is 0 in integers.
    badge->setPixmap(icons::pixmap(icone, couleur, taille * 5 / 9));
    QColor fond = couleur;
    fond.setAlphaF(kPresenceTeinte);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(theme::css(fond)).arg(taille / 2));
    return badge;
}

// Writes an outing's times. While it is open, only the departure is known, and the caller's
// `ouverteSuite` is added to it; once closed, it gives start, end and duration.
QString presenceCourseHoraire(const models::Deplacement& course, const QString& ouverteSuite)
{
    // Tested first, because the form below reads the end and the duration, which an open outing
    // does not have.
    if (!course.finMin)
        return QStringLiteral("parti à ") + models::heureDeMinutes(course.debutMin) + ouverteSuite;
    return models::heureDeMinutes(course.debutMin) + QStringLiteral(" → ") + models::heureDeMinutes(course.finMin) +
           QStringLiteral(" (") + models::dureeEnMots(course.dureeMin()) + QStringLiteral(")");
}

// Puts a head that stays visible over a body that folds. The caller builds the head, and this
// widget takes it over; the body starts hidden and is filled afterwards through its layout.
PresenceDepliable::PresenceDepliable(QWidget* tete, QWidget* parent) : QFrame(parent)
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_tete = new TapFrame(this);
    m_tete->setObjectName(QStringLiteral("depliableTete"));
    m_tete->setCursor(Qt::PointingHandCursor);
    auto* teteLay = new QHBoxLayout(m_tete);
    teteLay->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::s);
    teteLay->setSpacing(theme::space::s);
    // The head may arrive without a parent, as it does from JourneeView::ligne. From here on the
    // tap frame owns it and deletes it.
    tete->setParent(m_tete);
    teteLay->addWidget(tete, 1);
    m_chevron = new QLabel(m_tete);
    m_chevron->setObjectName(QStringLiteral("depliableChevron"));
    teteLay->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // The flag is read at each tap, not when the handler is set, so a later setDepliable(false) is
    // enough to make taps do nothing.
    m_tete->onTap = [this] {
        if (m_depliable)
            basculer();
    };
    lay->addWidget(m_tete);
    m_corps = new QWidget(this);
    m_corps->setObjectName(QStringLiteral("depliableCorps"));
    m_corpsLayout = new QVBoxLayout(m_corps);
    // The wide left margin sets the body in from the head, so the details read as belonging to the
    // row above.
    m_corpsLayout->setContentsMargins(theme::space::xxl + theme::space::l, 0, theme::space::l, theme::space::s);
    m_corpsLayout->setSpacing(theme::space::xxs);
    m_corps->hide();
    lay->addWidget(m_corps);
    // Applying the current state again redraws the chevron in the theme's colour without opening
    // or closing the row. It comes last because setDeplie touches both the body and the chevron.
    theme::ZeryaTheme::follow(m_chevron, [this] { setDeplie(m_deplie); });
}

// The single place that applies the open or closed state, so that the flag, the body and the
// chevron cannot disagree.
void PresenceDepliable::setDeplie(bool deplie)
{
    // A row that cannot unfold is never open, whatever is asked. The request is not remembered:
    // asking for true while m_depliable is false leaves the row closed even after it becomes
    // foldable.
    m_deplie = deplie && m_depliable;
    m_corps->setVisible(m_deplie);
    m_chevron->setVisible(m_depliable);
    icons::setGlyph(m_chevron, m_deplie ? u"expand_less" : u"expand_more", theme::ZeryaTheme::current().hint,
                    kJourneeIcone + theme::space::xs);
}

void PresenceDepliable::setDepliable(bool depliable)
{
    m_depliable = depliable;
    m_tete->setCursor(depliable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Applies the new rule to the present state: an open row made unfoldable closes and loses its
    // chevron, and a closed row made foldable shows its chevron but stays closed.
    setDeplie(m_deplie);
}

// Opens on today's local date and starts reading at once. The root layout must exist before
// recharger, because lire puts its loading page there before its first wait.
JourneeView::JourneeView(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_jour(zerya::now().toLocalTime().date())
{
    setObjectName(QStringLiteral("journeeView"));
    m_racine = new QVBoxLayout(this);
    m_racine->setContentsMargins(0, 0, 0, 0);
    m_racine->setSpacing(0);
    recharger();
}

JourneeView::~JourneeView() = default;

// Gives the weekday, the day number and the month, without the year. Qt numbers weekdays from 1
// for Monday to 7 for Sunday, and nomDuJour receives that number as it is.
QString JourneeView::dateEnMots(const QDate& jour)
{
    return models::nomDuJour(jour.dayOfWeek()) + u' ' + QString::number(jour.day()) + u' ' +
           models::nomDuMois(jour.month());
}

// Changing m_jour and reading again go together, otherwise the date bar would name one day over
// the rows of another. No limit is applied here: the stop at today is the disabled arrow in
// barreDate.
void JourneeView::setJourAffiche(const QDate& jour)
{
    m_jour = jour;
    recharger();
}

// A negative number goes back. addDays crosses the ends of months: 1 March 2025 less one day is 28
// February.
void JourneeView::decaler(int jours)
{
    setJourAffiche(m_jour.addDays(jours));
}

// Starts a read without waiting for it. The refresh button and the corrections use it too, so a
// successful change is displayed from a fresh answer.
void JourneeView::recharger()
{
    QCoro::connect(lire(), this, [] {});
}

// False when nobody is signed in. It is asked when the page is built, to leave out the controls,
// and again at the start of each correction, since the right is what allows the call.
bool JourneeView::peutCorriger() const
{
    return m_deps.user && m_deps.user->mayHr();
}

// The displayed day in the key form used for the calls that erase a clocking or settle an outing,
// and for telling whether the page is on today.
QString JourneeView::cleAffichee() const
{
    return zerya::dayKey(m_jour);
}

// Replaces the whole content: loading page, error and list all pass through here, so one of them
// at most is in the layout.
void JourneeView::montrer(QWidget* contenu)
{
    if (m_contenu) {
        // Out of the view at once; deleted later, for it may hold the
        // control whose click brought us here.
        m_contenu->hide();
        // Taking the parent away also removes the widget from the layout, which leaves the place
        // free for the new content before the old one is deleted.
        m_contenu->setParent(nullptr);
        m_contenu->deleteLater();
    }
    m_contenu = contenu;
    m_racine->addWidget(contenu, 1);
}

// Reads m_jour and ends on a list or a message. A failure is kept as an exception pointer until
// the order check has passed, so an outdated error is dropped just like an outdated answer.
QCoro::Task<void> JourneeView::lire()
{
    // The number of this read, kept in the coroutine while m_lecture moves on with later ones.
    const int lecture = ++m_lecture;
    m_chargement = true;
    m_erreur.clear();
    montrer(loadingPage(this, QStringLiteral("journeeChargement")));

    std::exception_ptr echec;
    data::JourneeEquipe jour;
    // A missing repository follows the same path as a failed call, so the view shows a message
    // instead of calling through a null pointer.
    if (!m_deps.repo) {
        echec = std::make_exception_ptr(std::runtime_error("Entreprise inconnue."));
    } else {
        QCoro::Task<data::JourneeEquipe> appel = m_deps.repo->journee(m_jour);
        // Inside this block the local `lu` hides the signal of the same name; the emission at the
        // end stands outside it.
        auto lu = co_await attempt(this, std::move(appel));
        if (lu)
            jour = std::move(*lu);
        else
            echec = lu.error();
    }
    // If read 5 starts while read 4 is waiting, read 4 finds m_lecture at 5 and stops here: it
    // shows nothing, leaves m_chargement set for read 5, and emits nothing. The rows kept thus
    // belong to the day last asked for.
    if (lecture != m_lecture)
        co_return;
    m_chargement = false;
    if (echec) {
        m_erreur = models::echecPresence(echec);
        auto* message = presenceTexte(m_erreur, QStringLiteral("journeeErreur"), this, theme::text::body, 400, {},
                                      true);
        message->setAlignment(Qt::AlignCenter);
        message->setMargin(theme::space::xl);
        montrer(message);
    } else {
        // Kept in members so that afficher can rebuild the page without a new request, which
        // decider relies on after a failure.
        m_lignes = std::move(jour.lignes);
        m_ouvre = jour.ouvre;
        m_ferie = jour.ferie;
        afficher();
    }
    // Emitted after success and failure alike, once m_chargement is cleared and the resulting page
    // is in place.
    emit lu();
}

// Builds a new page from the members alone and asks nothing of the repository. It is handed to
// montrer only when complete, so the previous content stays until then.
void JourneeView::afficher()
{
    auto* defile = new QScrollArea(this);
    defile->setObjectName(QStringLiteral("journeeListe"));
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defile);
    page->setObjectName(QStringLiteral("journeePage"));
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    lay->setSpacing(theme::space::m);

    lay->addWidget(barreDate(page));
    // An ordinary working day has no banner, and the null pointer must not reach the layout.
    if (QWidget* b = bandeau(page))
        lay->addWidget(b);

    // With nobody followed, an explanation replaces both counters and rows; three zeros would not
    // say why the list is empty.
    if (m_lignes.isEmpty()) {
        QLabel* personne = presenceTexte(
            QStringLiteral("Personne n'est suivi en présence. Cochez « suivi de présence » sur les fiches concernées, "
                           "dans les ressources humaines — tout le monde n'a pas à pointer."),
            QStringLiteral("journeePersonne"), page, theme::text::body, 400, {}, true);
        personne->setAlignment(Qt::AlignCenter);
        personne->setMargin(theme::space::xl);
        lay->addWidget(personne);
    } else {
        int presents = 0;
        int retards = 0;
        for (const models::LigneJournee& l : m_lignes) {
            // Tests that an arrival exists, not that it is non-zero: an arrival at minute 0,
            // midnight, counts as present.
            if (l.arriveeMin)
                ++presents;
            if (l.situation.retardMin > 0)
                ++retards;
        }
        auto* compteurs = new QHBoxLayout;
        compteurs->setSpacing(theme::space::s);
        compteurs->addWidget(pastille(presents, QStringLiteral("présents"), presenceVert(),
                                      QStringLiteral("journeePresents"), page),
                             1);
        compteurs->addWidget(pastille(retards, QStringLiteral("en retard"), presenceOrange(),
                                      QStringLiteral("journeeRetards"), page),
                             1);
        // Absent is whoever has no arrival. The late are not taken off the present: with 10 rows,
        // 7 arrivals and 2 of those late, the counters read 7, 2 and 3, so their sum can exceed
        // the number of rows.
        compteurs->addWidget(pastille(int(m_lignes.size()) - presents, QStringLiteral("absents"), presenceRouge(),
                                      QStringLiteral("journeeAbsents"), page),
                             1);
        lay->addLayout(compteurs);
        for (const models::LigneJournee& l : m_lignes)
            lay->addWidget(ligne(l, page));
    }
    // Takes up the free height, so a short list stays at the top instead of spreading out.
    lay->addStretch(1);

    defile->setWidget(readableColumn(page, defile));
    montrer(defile);
}

// Built again with each page, so the date and the arrow's state follow m_jour.
QWidget* JourneeView::barreDate(QWidget* parent)
{
    auto* barre = new QWidget(parent);
    barre->setObjectName(QStringLiteral("journeeBarreDate"));
    auto* lay = new QHBoxLayout(barre);
    lay->setContentsMargins(0, 0, 0, 0);
    QToolButton* avant = presenceFleche(QStringLiteral("chevron_left"), QStringLiteral("Jour précédent"),
                                       QStringLiteral("journeeJourPrecedent"), barre);
    QToolButton* apres = presenceFleche(QStringLiteral("chevron_right"), QStringLiteral("Jour suivant"),
                                       QStringLiteral("journeeJourSuivant"), barre);
    // On the desktop, a button in place of pulling the list down.
    QToolButton* relire = presenceFleche(QStringLiteral("refresh"), QStringLiteral("Actualiser"),
                                        QStringLiteral("journeeActualiser"), barre);
    // Closes the way to future days: the arrow is off when the displayed key equals today's. The
    // comparison is made when the page is built, so it is renewed at each read.
    apres->setEnabled(cleAffichee() != zerya::dayKey(zerya::now().toLocalTime().date()));
    QLabel* date = presenceTexte(dateEnMots(m_jour), QStringLiteral("journeeDate"), barre, theme::text::subtitle, 600);
    date->setAlignment(Qt::AlignCenter);
    lay->addWidget(avant);
    lay->addWidget(date, 1);
    lay->addWidget(apres);
    lay->addWidget(relire);
    connect(avant, &QToolButton::clicked, this, [this] { decaler(-1); });
    connect(apres, &QToolButton::clicked, this, [this] { decaler(1); });
    connect(relire, &QToolButton::clicked, this, [this] { recharger(); });
    return barre;
}

// Returns null on an ordinary working day. The holiday is tested first, so a holiday falling on a
// day off is announced as a holiday.
QWidget* JourneeView::bandeau(QWidget* parent) const
{
    QString icone;
    QString texte;
    QColor couleur;
    if (m_ferie) {
        icone = QStringLiteral("beach_access");
        texte = QStringLiteral("C'est un jour férié. Personne n'est attendu, et rien n'est décompté.");
        couleur = presenceVert();
    } else if (!m_ouvre) {
        icone = QStringLiteral("weekend");
        texte = QStringLiteral("Ce jour n'est pas travaillé selon l'horaire de l'entreprise.");
        couleur = theme::ZeryaTheme::current().hint;
    } else {
        return nullptr;
    }
    QFrame* box = journeeTeinte(couleur, QStringLiteral("journeeBandeau"), parent);
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    lay->setSpacing(theme::space::s);
    lay->addWidget(icons::glyphLabel(icone, couleur, kJourneeIcone, box), 0, Qt::AlignTop);
    lay->addWidget(presenceTexte(texte, QStringLiteral("journeeBandeauTexte"), box, theme::text::label, 500, couleur),
                   1);
    return box;
}

// A tinted counter. `nom` names the box, and with a suffix its two labels: journeePresents,
// journeePresentsNombre, journeePresentsLibelle.
QWidget* JourneeView::pastille(int nombre, const QString& libelle, const QColor& couleur, const QString& nom,
                               QWidget* parent) const
{
    QFrame* box = journeeTeinte(couleur, nom, parent);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(theme::space::s, theme::space::m, theme::space::s, theme::space::m);
    lay->setSpacing(theme::space::xxs);
    QLabel* chiffre = presenceTexte(QString::number(nombre), nom + QStringLiteral("Nombre"), box, kJourneeChiffre,
                                    700, couleur);
    chiffre->setAlignment(Qt::AlignCenter);
    QLabel* mot = presenceTexte(libelle, nom + QStringLiteral("Libelle"), box, theme::text::hint, 500, couleur);
    mot->setAlignment(Qt::AlignCenter);
    lay->addWidget(chiffre);
    lay->addWidget(mot);
    return box;
}

// Builds a person's row: a head with badge and summary, and a body whose sections depend on the
// data and on the user's rights. The body is filled before the row is told whether it can unfold.
QWidget* JourneeView::ligne(const models::LigneJournee& l, QWidget* parent)
{
    const bool arrive = l.arriveeMin.has_value();
    const int retard = l.situation.retardMin;
    // Points at the first outing without an end, if there is one. It refers to an element of `l`
    // and is used within this call only; the click handlers take copies instead.
    const models::Deplacement* ouverte = nullptr;
    for (const models::Deplacement& d : l.deplacements)
        if (!d.finMin && !ouverte)
            ouverte = &d;

    // Created without a parent; PresenceDepliable takes it over below.
    auto* tete = new QWidget;
    auto* teteLay = new QHBoxLayout(tete);
    teteLay->setContentsMargins(0, 0, 0, 0);
    teteLay->setSpacing(theme::space::m);
    // Absent is the starting point, replaced only when there is an arrival. Lateness is tested
    // before plain presence, or a late person would get the green badge.
    QString icone = QStringLiteral("close");
    QColor couleur = presenceRouge();
    QString etat = QStringLiteral("absent");
    if (arrive && retard >= 1) {
        icone = QStringLiteral("schedule");
        couleur = presenceOrange();
        etat = QStringLiteral("retard");
    } else if (arrive) {
        icone = QStringLiteral("check");
        couleur = presenceVert();
        etat = QStringLiteral("present");
    }
    QLabel* badge = presenceBadge(icone, couleur, kJourneeBadge, tete);
    badge->setObjectName(QStringLiteral("journeeBadge"));
    // Gives the state as a word, readable without comparing icons or colours.
    badge->setProperty("etat", etat);
    teteLay->addWidget(badge, 0, Qt::AlignVCenter);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    textes->addWidget(presenceTexte(l.nom, QStringLiteral("journeeNom"), tete, theme::text::body, 600));
    // The summary under the name. With an arrival it becomes a list joined by dots: the hour, then
    // the lateness, the exit and the open outing where they exist. A punctual arrival with nothing
    // else gives the hour alone.
    QString sous = QStringLiteral("absent");
    if (arrive) {
        QStringList parts{models::heureDeMinutes(l.arriveeMin)};
        if (retard > 0)
            parts << QStringLiteral("retard ") + models::dureeEnMots(retard);
        if (l.sortieMin)
            parts << QStringLiteral("→ ") + models::heureDeMinutes(l.sortieMin);
        if (ouverte)
            parts << QStringLiteral("SORTI (") + ouverte->motif + u')';
        sous = parts.join(QStringLiteral(" · "));
    }
    // Added to `absent` as well, because a clocking awaiting confirmation does not count as an
    // arrival yet: the line can read `absent · 1 pointage(s) à confirmer`. Users who cannot
    // confirm do not see the number.
    if (!l.aConfirmer.isEmpty() && peutCorriger())
        sous += QStringLiteral(" · %1 pointage(s) à confirmer").arg(l.aConfirmer.size());
    QLabel* sousTitre = presenceTexte(sous, QStringLiteral("journeeSousTitre"), tete, theme::text::hint, 400,
                                      ouverte ? presenceOrange() : QColor(), true);
    sousTitre->setProperty("sorti", ouverte != nullptr);
    textes->addWidget(sousTitre);
    teteLay->addLayout(textes, 1);

    auto* rang = new PresenceDepliable(tete, parent);
    rang->setObjectName(QStringLiteral("journeeLigne"));
    rang->setProperty("travailleurId", l.travailleurId);
    QVBoxLayout* corps = rang->corps();
    // The details are children of the body widget, not of the row, so they are hidden and shown
    // with it.
    QWidget* dedans = rang->corpsWidget();
    if (arrive) {
        corps->addWidget(presenceDetail(QStringLiteral("Heure réelle du scan"),
                                        models::heureDeMinutes(l.arriveeReelleMin), QStringLiteral("journeeScan"),
                                        dedans));
        // The grace minutes and the hour retained go together, since they explain each other.
        // Without grace, the scanned hour alone is shown.
        if (l.graceMin > 0) {
            corps->addWidget(presenceDetail(QStringLiteral("Minutes de grâce"),
                                            QStringLiteral("− %1 min").arg(l.graceMin), QStringLiteral("journeeGrace"),
                                            dedans));
            corps->addWidget(presenceDetail(QStringLiteral("Heure retenue"),
                                            models::heureDeMinutes(l.situation.retenueMin),
                                            QStringLiteral("journeeRetenue"), dedans));
        }
        if (l.sortieMin)
            corps->addWidget(presenceDetail(QStringLiteral("Retour"), models::heureDeMinutes(l.sortieMin),
                                            QStringLiteral("journeeRetour"), dedans));
        if (l.situation.heuresSupMin > 0)
            corps->addWidget(presenceDetail(QStringLiteral("Resté après la fin"),
                                            models::dureeEnMots(l.situation.heuresSupMin),
                                            QStringLiteral("journeeApres"), dedans));
        if (l.situation.travailMin > 0)
            corps->addWidget(presenceDetail(QStringLiteral("Temps de présence"),
                                            models::dureeEnMots(l.situation.travailMin),
                                            QStringLiteral("journeeTravail"), dedans));
    }
    // Does not depend on an arrival: a person listed as absent may have a clocking waiting here,
    // and confirming it is the way to record it.
    if (!l.aConfirmer.isEmpty() && peutCorriger()) {
        corps->addWidget(presenceTexte(QStringLiteral("À CONFIRMER"), QStringLiteral("journeeAConfirmerTitre"), dedans,
                                       theme::text::caption, 700, {}, true));
        for (const models::PointageAConfirmer& p : l.aConfirmer)
            corps->addWidget(aConfirmer(l, p, dedans));
    }
    if (!l.deplacements.isEmpty()) {
        corps->addWidget(presenceTexte(QStringLiteral("DÉPLACEMENTS"), QStringLiteral("journeeDeplacementsTitre"),
                                       dedans, theme::text::caption, 700, {}, true));
        for (const models::Deplacement& d : l.deplacements)
            corps->addWidget(deplacement(l, d, dedans));
    }
    // Offered only when there is an arrival, and only to those who may correct.
    if (arrive && peutCorriger()) {
        corps->addWidget(theme::ZeryaTheme::divider(dedans));
        auto* correction = new QHBoxLayout;
        correction->addWidget(presenceTexte(QStringLiteral("Une erreur ? Effacez le pointage : la personne pourra "
                                                           "scanner à nouveau pour ce jour."),
                                            QStringLiteral("journeeCorrigerAide"), dedans, theme::text::hint, 400, {},
                                            true),
                              1);
        auto* corriger = new QToolButton(dedans);
        corriger->setObjectName(QStringLiteral("journeeCorriger"));
        corriger->setToolTip(QStringLiteral("Corriger"));
        corriger->setAutoRaise(true);
        // A click on the button opens the menu directly, as the button has no action of its own.
        corriger->setPopupMode(QToolButton::InstantPopup);
        theme::ZeryaTheme::follow(corriger, [corriger] {
            corriger->setIcon(icons::icon(u"edit", theme::ZeryaTheme::current().onSurface, kJourneeIcone));
        });
        auto* menu = new QMenu(corriger);
        menu->setObjectName(QStringLiteral("journeeCorrigerMenu"));
        // Both lambdas copy the row. `l` refers to an element of m_lignes, which the next read
        // replaces, while a menu entry can be triggered long after this call returns.
        const auto entree = [this, menu, l](const QString& texte, const QString& quoi) {
            QAction* a = menu->addAction(texte);
            a->setData(quoi);
            connect(a, &QAction::triggered, this, [this, l, quoi] { QCoro::connect(effacer(l, quoi), this, [] {}); });
        };
        entree(QStringLiteral("Effacer l'arrivée"), QStringLiteral("arrivee"));
        // No exit, no entry to erase it.
        if (l.sortieMin)
            entree(QStringLiteral("Effacer la sortie"), QStringLiteral("sortie"));
        menu->addSeparator();
        entree(QStringLiteral("Effacer toute la journée"), QStringLiteral("tout"));
        corriger->setMenu(menu);
        correction->addWidget(corriger, 0, Qt::AlignVCenter);
        corps->addLayout(correction);
    }
    // Must come last, since it counts what was added. An absent person with no outing and nothing
    // to confirm has an empty body, so the row gets no chevron and does not react to taps.
    rang->setDepliable(corps->count() > 0);
    return rang;
}

// One clocking to confirm, with its button. A direction other than `sortie` is worded as an
// arrival, and confirmerPointage makes the same choice in its message.
QWidget* JourneeView::aConfirmer(const models::LigneJournee& l, const models::PointageAConfirmer& p, QWidget* parent)
{
    auto* rang = new QWidget(parent);
    rang->setObjectName(QStringLiteral("journeeAConfirmer"));
    auto* lay = new QHBoxLayout(rang);
    lay->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    const QString quoi = p.sens == u"sortie" ? QStringLiteral("Sortie") : QStringLiteral("Arrivée");
    lay->addWidget(presenceTexte(quoi + QStringLiteral(" à ") + models::heureDeMinutes(p.minute) +
                                     QStringLiteral(", envoyée en retard avec un code : elle ne compte qu'une fois "
                                                    "confirmée."),
                                 QStringLiteral("journeeAConfirmerTexte"), rang, theme::text::hint, 400, {}, true),
                   1);
    auto* confirmer = new QPushButton(QStringLiteral("Confirmer"), rang);
    confirmer->setObjectName(QStringLiteral("journeeConfirmer"));
    confirmer->setProperty("sens", p.sens);
    theme::ZeryaTheme::makeRaised(confirmer);
    // The row and the clocking are copied into the handler, as the list they come from may be
    // replaced before the click.
    connect(confirmer, &QPushButton::clicked, this, [this, l, p] { QCoro::connect(confirmerPointage(l, p), this, [] {}); });
    lay->addWidget(confirmer, 0, Qt::AlignVCenter);
    return rang;
}

QWidget* JourneeView::deplacement(const models::LigneJournee& l, const models::Deplacement& course, QWidget* parent)
{
    auto* rang = new QWidget(parent);
    rang->setObjectName(QStringLiteral("journeeDeplacement"));
    auto* lay = new QHBoxLayout(rang);
    lay->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(0);
    textes->addWidget(presenceTexte(course.motif, QStringLiteral("journeeDeplacementMotif"), rang, theme::text::label,
                                    500));
    textes->addWidget(presenceTexte(presenceCourseHoraire(course, QStringLiteral(" — pas encore rentré")),
                                    QStringLiteral("journeeDeplacementHoraire"), rang, theme::text::hint, 400, {},
                                    true));
    lay->addLayout(textes, 1);

    // Payé / Non payé: the decision changes pay, so only the HR right may take it.
    auto* choix = new QWidget(rang);
    choix->setObjectName(QStringLiteral("journeePaye"));
    auto* choixLay = new QHBoxLayout(choix);
    choixLay->setContentsMargins(0, 0, 0, 0);
    choixLay->setSpacing(0);
    // The exclusive group keeps one of the two buttons checked: checking one releases the other,
    // and clicking the checked one leaves it checked.
    auto* groupe = new QButtonGroup(choix);
    groupe->setExclusive(true);
    // Someone without the right still sees which choice is in force, but both buttons are
    // disabled.
    const bool permis = peutDecider();
    for (const bool paye : {true, false}) {
        auto* b = new QPushButton(paye ? QStringLiteral("Payé") : QStringLiteral("Non payé"), choix);
        b->setObjectName(paye ? QStringLiteral("journeePayeOui") : QStringLiteral("journeePayeNon"));
        b->setCheckable(true);
        // The first button stands for true and the second for false, so exactly one matches the
        // outing's flag.
        b->setChecked(course.paye == paye);
        b->setEnabled(permis);
        b->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(b, [paye](const theme::ThemeData& t) {
            QColor fond = t.primary;
            fond.setAlphaF(0.14f);
            // Each button rounds only its outer corners, left for the first and right for the
            // second, so the pair looks like a single pill. Each arg call fills the lowest marker
            // left, so the calls must follow the numbering; %6 occurs twice and is filled in both
            // places by one call.
            return QStringLiteral("QPushButton { border: 1px solid %1; padding: %2px %3px; font-size: %4px;"
                                  " border-%5-radius: %6px; border-%7-radius: %6px; background: transparent;"
                                  " color: %8; }"
                                  "QPushButton:checked { background: %9; color: %10; font-weight: 600; }"
                                  "QPushButton:disabled { color: %11; }")
                .arg(theme::css(t.divider))
                .arg(theme::space::xs)
                .arg(theme::space::m)
                .arg(theme::text::hint)
                .arg(paye ? QStringLiteral("top-left") : QStringLiteral("top-right"))
                .arg(theme::radius::pill)
                .arg(paye ? QStringLiteral("bottom-left") : QStringLiteral("bottom-right"))
                .arg(theme::css(t.onSurface))
                .arg(theme::css(fond))
                .arg(theme::css(t.primary))
                .arg(theme::css(t.hint));
        });
        groupe->addButton(b);
        choixLay->addWidget(b);
        // `course` is the copy made when the row was built. Clicking the choice already recorded
        // sends nothing, so a request leaves only for a real change.
        connect(b, &QPushButton::clicked, this, [this, l, course, paye, permis] {
            if (!permis || course.paye == paye)
                return;
            QCoro::connect(decider(l, course, paye), this, [] {});
        });
    }
    lay->addWidget(choix, 0, Qt::AlignVCenter);
    return rang;
}

// Asks first, then erases and reads the day again. The row and the code are taken by value,
// because the page they came from may be gone by the time the dialog is answered.
QCoro::Task<void> JourneeView::effacer(models::LigneJournee ligne, QString quoi)
{
    if (!peutCorriger() || !m_deps.repo)
        co_return;
    // The view can be destroyed while the dialog is open. This guarded pointer lets the check
    // after the wait notice it before any member is used.
    const QPointer<JourneeView> soi(this);
    const QString nomQuoi = journeeQuoiEnMots(quoi);
    const QString texte = ligne.nom + QStringLiteral(" pourra scanner à nouveau pour ce jour-là.\n\n"
                                                     "L'opération est tracée : qui l'a faite et quand.");
    const bool oui = co_await confirmAlert(this, QStringLiteral("journeeEffacer"),
                                           QStringLiteral("Effacer ") + nomQuoi + QStringLiteral(" ?"), texte,
                                           QStringLiteral("Effacer"));
    endIfGone(soi);
    if (!oui)
        co_return;
    const QString cle = cleAffichee();
    QCoro::Task<QVariantMap> appel = m_deps.repo->effacerPointage(cle, quoi, ligne.travailleurId);
    const auto fait = co_await attempt(this, std::move(appel));
    // On failure the page is left as it was, since nothing in it was changed ahead of the answer.
    if (!fait) {
        SnackBar::showMessage(this, models::echecPresence(fait.error()));
        co_return;
    }
    SnackBar::showMessage(this, ligne.nom + QStringLiteral(" : ") + nomQuoi + QStringLiteral(" effacée."));
    // The row is not edited in place: the counters, the badge and the times all depend on the
    // erased clocking, so the whole day is read again.
    recharger();
}

// Sends the clocking at once, without a question. The clocking itself goes with the worker's
// identifier, so the displayed day is not passed.
QCoro::Task<void> JourneeView::confirmerPointage(models::LigneJournee ligne, models::PointageAConfirmer pointage)
{
    if (!peutCorriger() || !m_deps.repo)
        co_return;
    QCoro::Task<QVariantMap> appel = m_deps.repo->confirmerPointage(ligne.travailleurId, pointage);
    const auto fait = co_await attempt(this, std::move(appel));
    if (!fait) {
        SnackBar::showMessage(this, models::echecPresence(fait.error()));
        co_return;
    }
    SnackBar::showMessage(this, ligne.nom + QStringLiteral(" : ") +
                                    (pointage.sens == u"sortie" ? QStringLiteral("sortie") : QStringLiteral("arrivée")) +
                                    QStringLiteral(" de ") + models::heureDeMinutes(pointage.minute) +
                                    QStringLiteral(" enregistrée."));
    // The clocking now counts, which can move the person from absent to present, so the day is
    // read again.
    recharger();
}

// Records whether an outing is paid. The right is tested again here, independently of the disabled
// buttons, and the outing is a copy that outlives the page.
QCoro::Task<void> JourneeView::decider(models::LigneJournee ligne, models::Deplacement course, bool paye)
{
    if (!peutDecider() || !m_deps.repo)
        co_return;
    const QString cle = cleAffichee();
    QCoro::Task<QVariantMap> appel = m_deps.repo->validerDeplacement(course.id, cle, paye, ligne.travailleurId);
    const auto fait = co_await attempt(this, std::move(appel));
    // The click has already checked the new button, though nothing was recorded. m_lignes still
    // holds the former flag, so rebuilding from it is enough, with no new read.
    if (!fait) {
        SnackBar::showMessage(this, models::echecPresence(fait.error()));
        // The selector shows the outing's flag again.
        afficher();
        co_return;
    }
    recharger();
}

} // namespace zerya::ui
