/*
 * Lets a worker clock in or out by scanning or typing a code, and report an outing and the return
 * from it. Both ways of getting a code end in envoyer, which hands code, direction and time to the
 * repository and keeps the reply, a locally computed result when the clocking was queued, or the
 * refusal. The cards are rebuilt from the members by dessiner, so a change to what they show must
 * be followed by that call. The steps that wait run as coroutines, and after a dialog or the scan
 * page they check that the screen still exists. Two watches, on the day's record and on the queue,
 * supply what the local result needs.
 */
#include "attendance/ui/pointer_screen.h"

#include "attendance/data/resultat_local.h"
#include "attendance/models/message_presence.h"
#include "attendance/ui/saisir_code_dialog.h"
#include "attendance/ui/scan_page.h"
#include "base/clock.h"
#include "base/completion.h"
#include "base/guarded_await.h"
#include "common/models/code_pointage.h"
#include "common/models/journee_presence.h"
#include "common/models/minutes_du_jour.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/workspace_session.h"
#include "sync/file_argent.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace zerya::ui {

namespace {

// The two direction values. They are held in m_sens, attached to the segments as a property, sent
// with the clocking and compared with the "sens" of the result, so they must stay the same in all
// these places.
const QString kPtArrivee = QStringLiteral("arrivee");
const QString kPtSortie = QStringLiteral("sortie");

// The figures of the result: large for the times that count.
constexpr int kPtValeurGrande = 20;
constexpr int kPtIcone = 20;
// Also the size of the scan button's ordinary icon, so the label does not shift when the ring
// replaces it.
constexpr int kPtAnneau = 18;
// The ring turns by 30 degrees per tick, so a full turn takes 12 ticks, or 480 ms.
constexpr int kPtAnneauPasMs = 40;

// Key of the calendar day where the device is, compared to notice that midnight has passed. The
// conversion to local time comes first: 23:30 UTC on the 4th is already the 5th at UTC+1, and the
// key must say so.
QString ptCleJour(const QDateTime& moment)
{
    return moment.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Numbers of a reply may come as any numeric type; none when absent.
std::optional<int> ptEntier(const QVariantMap& r, const char* cle)
{
    const QVariant v = r.value(QString::fromLatin1(cle));
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // Text holding a number converts too: "480" gives 480, while "abc" clears ok and counts as
    // absent.
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // The fraction is dropped, not rounded: 479.9 gives 479.
    return static_cast<int>(d);
}

// An absent key gives an invalid QVariant, which reads as false, so a missing flag and a false one
// cannot be told apart here.
bool ptVrai(const QVariantMap& r, const char* cle)
{
    return r.value(QString::fromLatin1(cle)).toBool();
}

// Wraps by default so that long sentences fit a narrow window. A caller that needs a single line
// turns wrapping off afterwards, as ptLigne does for its value.
QLabel* ptTexte(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    return l;
}

// A rounded box tinted and bordered with its colour.
QFrame* ptBoite(const QColor& couleur, const QString& nom, QWidget* parent)
{
    auto* boite = new QFrame(parent);
    boite->setObjectName(nom);
    // Fill and border share one hue and differ in opacity alone: 8 % for the fill, 45 % for the
    // border.
    QColor fond = couleur;
    fond.setAlphaF(0.08);
    QColor bord = couleur;
    bord.setAlphaF(0.45);
    // The selector carries the object name because QLabel derives from QFrame: a bare QFrame rule
    // would draw the same box around the labels inside. The name passed in must therefore be
    // usable as a style sheet id.
    boite->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:%4px;}")
                             .arg(nom, theme::css(fond), theme::css(bord))
                             .arg(theme::radius::l));
    return boite;
}

// The icon and the bold title in the box's colour.
QHBoxLayout* ptEntete(QStringView icone, const QString& titre, const QColor& couleur, const QString& nomTitre,
                      QWidget* parent)
{
    // The layout is returned without a parent; the caller has to add it to another layout, which
    // then owns it.
    auto* ligne = new QHBoxLayout();
    ligne->setSpacing(theme::space::s);
    // Aligned to the top so that the icon stays beside the first line when the title wraps.
    ligne->addWidget(icons::glyphLabel(icone, couleur, kPtIcone, parent), 0, Qt::AlignTop);
    QLabel* t = ptTexte(titre, nomTitre, parent);
    QFont f = t->font();
    f.setBold(true);
    f.setPixelSize(theme::text::body);
    t->setFont(f);
    t->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(couleur)));
    ligne->addWidget(t, 1);
    return ligne;
}

// `_carte`: the icon and the bold title in the colour, the text underneath.
QWidget* ptCarte(const QColor& couleur, QStringView icone, const QString& titre, const QString& texte,
                 const QString& nom, QWidget* parent)
{
    QFrame* boite = ptBoite(couleur, nom, parent);
    auto* lay = new QVBoxLayout(boite);
    lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    lay->setSpacing(theme::space::xs);
    // The names of the inner labels derive from the box's: "pointerRefus" gives
    // "pointerRefusTitre" and "pointerRefusTexte".
    lay->addLayout(ptEntete(icone, titre, couleur, nom + QStringLiteral("Titre"), boite));
    QLabel* corps = ptTexte(texte, nom + QStringLiteral("Texte"), boite);
    QFont f = corps->font();
    f.setPixelSize(theme::text::label);
    corps->setFont(f);
    lay->addWidget(corps);
    return boite;
}

// `_l`: the label at the left, the value at the right on the same baseline,
// its note underneath. Roboto's figures are tabular already.
void ptLigne(QVBoxLayout* lay, QWidget* parent, const QString& libelle, const QString& valeur, bool grand = false,
             bool alerte = false, const QString& note = {})
{
    auto* ligne = new QHBoxLayout();
    ligne->setSpacing(theme::space::m);
    QLabel* l = ptTexte(libelle, QStringLiteral("pointerLigneLibelle"), parent);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::muted);
    QLabel* v = ptTexte(valeur, QStringLiteral("pointerLigneValeur"), parent);
    // The value must stay in one piece. The label has the stretch and keeps its wrapping, so it is
    // the one that gives way in a narrow window.
    v->setWordWrap(false);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = v->font();
    f.setPixelSize(grand ? kPtValeurGrande : theme::text::body);
    f.setWeight(grand ? QFont::Bold : QFont::DemiBold);
    v->setFont(f);
    if (alerte)
        v->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::warningOrange())));
    ligne->addWidget(l, 1, Qt::AlignBaseline);
    ligne->addWidget(v, 0, Qt::AlignBaseline);
    lay->addLayout(ligne);
    // Without a note no label is created, since even an empty one would take a line's height and
    // the layout's spacing.
    if (!note.isEmpty()) {
        QLabel* n = ptTexte(note, QStringLiteral("pointerLigneNote"), parent);
        theme::ZeryaTheme::setTextRole(n, theme::TextRole::hint);
        lay->addWidget(n);
    }
}

// `_DemanderMotif`: the reason of an outing; none when cancelled.
QCoro::Task<std::optional<QString>> ptDemanderMotif(QWidget* from)
{
    QDialog* dialog = alertDialog(from, QStringLiteral("demanderMotifDialog"), QStringLiteral("Où allez-vous ?"));
    // The cast is unchecked, so alertDialog must have installed a QVBoxLayout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* champ = new QLineEdit(dialog);
    champ->setObjectName(QStringLiteral("demanderMotifChamp"));
    champ->setPlaceholderText(QStringLiteral("Banque · pharmacie · rendez-vous client"));
    // Sentences start with a capital: the on-screen keyboards' default.
    champ->setInputMethodHints(Qt::ImhNone);
    lay->addWidget(champ);
    QLabel* note = sheetHint(QStringLiteral("Sans motif, la sortie sera décomptée de votre temps de travail. Avec, "
                                            "un responsable peut la passer en service."),
                             dialog);
    note->setObjectName(QStringLiteral("demanderMotifNote"));
    lay->addWidget(note);
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    QPushButton* annuler =
        addDialogAction(actions, dialog, QStringLiteral("demanderMotifAnnuler"), QStringLiteral("Annuler"));
    QPushButton* ok = addDialogAction(actions, dialog, QStringLiteral("demanderMotifOk"), QStringLiteral("Je sors"));
    QObject::connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(champ, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    lay->addLayout(actions);
    // Run from the event loop, after the dialog has started. The field is the context, so nothing
    // happens if it is gone by then.
    QTimer::singleShot(0, champ, [champ] { champ->setFocus(Qt::OtherFocusReason); });

    // Shared between the callback and this coroutine, because the field may no longer exist once
    // the wait is over. The callback copies the text whatever the outcome; the result code below
    // decides whether it counts.
    auto lu = std::make_shared<QString>();
    // A named local: GCC 12 mishandles a capturing lambda temporary in a co_await.
    std::function<void(int)> lire = [champ, lu](int) { *lu = champ->text(); };
    const int fin = co_await runAlertDialog(dialog, std::move(lire));
    if (fin != QDialog::Accepted)
        co_return std::nullopt;
    co_return *lu;
}

} // namespace

QString PointerScreen::message(const QString& texte)
{
    return models::messagePointage(texte);
}

// Builds the widgets once; afterwards dessiner empties and refills only the two zones. The data
// sources start at the very end, because their callbacks redraw and need the buttons, the ring's
// timer and both zones to exist. The body reads m_deps and not deps, which has been moved from.
PointerScreen::PointerScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("pointerScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    m_pile = new QStackedWidget(this);
    m_pile->setObjectName(QStringLiteral("pointerPile"));
    racine->addWidget(m_pile);

    auto* page = new QWidget(m_pile);
    page->setObjectName(QStringLiteral("pointerPage"));
    auto* pageLay = new QVBoxLayout(page);
    pageLay->setContentsMargins(0, 0, 0, 0);
    pageLay->setSpacing(0);
    // Added first and so at index 0, the index that scanner goes back to when the scan page
    // closes.
    m_pile->addWidget(page);

    // The outings menu.
    m_deplacement = new QToolButton(page);
    m_deplacement->setObjectName(QStringLiteral("pointerDeplacement"));
    m_deplacement->setAutoRaise(true);
    m_deplacement->setToolTip(QStringLiteral("Déplacement"));
    m_deplacement->setAccessibleName(QStringLiteral("Déplacement"));
    // The button has no action of its own: a press opens the menu at once.
    m_deplacement->setPopupMode(QToolButton::InstantPopup);
    m_deplacement->setIconSize(QSize(22, 22));
    theme::ZeryaTheme::follow(m_deplacement, [b = m_deplacement] {
        b->setIcon(icons::icon(u"directions_walk", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    m_menu = new QMenu(m_deplacement);
    m_menu->setObjectName(QStringLiteral("pointerDeplacementMenu"));
    QWidgetAction* sortie = TwoLineMenuItem::add(m_menu, QStringLiteral("pointerJeSors"),
                                                 QStringLiteral("Je sors un moment"),
                                                 QStringLiteral("Course, rendez-vous — avec le motif"));
    // The coroutine starts running as soon as sortir() is called. QCoro::connect takes the task
    // with an empty continuation, since nothing here waits for its end.
    connect(sortie, &QAction::triggered, this, [this] { QCoro::connect(sortir(), this, [] {}); });
    QWidgetAction* retour =
        TwoLineMenuItem::add(m_menu, QStringLiteral("pointerRentre"), QStringLiteral("Je suis rentré"), QString());
    connect(retour, &QAction::triggered, this, [this] { QCoro::connect(rentrer(), this, [] {}); });
    m_deplacement->setMenu(m_menu);

    auto* barre = new ZeryaAppBar(QStringLiteral("Pointer"), {m_deplacement}, nullptr, m_deps.pushed, page);
    barre->setObjectName(QStringLiteral("pointerAppBar"));
    if (m_deps.context.tenant)
        barre->followWorkspace(m_deps.context.tenant);
    connect(barre, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    pageLay->addWidget(barre);

    auto* defile = new QScrollArea(page);
    defile->setObjectName(QStringLiteral("pointerDefile"));
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* colonne = new QWidget();
    colonne->setObjectName(QStringLiteral("pointerColonne"));
    auto* lay = new QVBoxLayout(colonne);
    lay->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    lay->setSpacing(theme::space::l);

    // The direction: two segments, exactly one chosen.
    auto* segments = new QWidget(colonne);
    segments->setObjectName(QStringLiteral("pointerSens"));
    auto* segLay = new QHBoxLayout(segments);
    segLay->setContentsMargins(0, 0, 0, 0);
    segLay->setSpacing(0);
    m_sensBoutons = new QButtonGroup(this);
    // Exclusive also means that a click on the checked segment cannot uncheck it, so there is a
    // direction at any time.
    m_sensBoutons->setExclusive(true);
    struct PtSegment {
        QString sens;
        QString libelle;
        QStringView icone;
        QString nom;
    };
    const PtSegment segs[] = {{kPtArrivee, QStringLiteral("Arrivée"), u"login", QStringLiteral("pointerArrivee")},
                              {kPtSortie, QStringLiteral("Sortie"), u"logout", QStringLiteral("pointerSortie")}};
    for (const PtSegment& s : segs) {
        auto* b = new QPushButton(s.libelle, segments);
        b->setObjectName(s.nom);
        b->setCheckable(true);
        b->setChecked(s.sens == m_sens);
        b->setCursor(Qt::PointingHandCursor);
        // Read back by choisirSens to find which segment matches the chosen direction.
        b->setProperty("sens", s.sens);
        const QString icone = s.icone.toString();
        theme::ZeryaTheme::follow(b, [b, icone] {
            b->setIcon(icons::icon(icone, theme::ZeryaTheme::current().onSurface, 18));
        });
        theme::ZeryaTheme::styleWith(b, [](const theme::ThemeData& t) {
            QColor fond = theme::brandRed();
            fond.setAlphaF(0.12);
            // The first arg call fills %1 to %3 together, including both uses of %3. The next ones
            // fill the lowest number left, so their order matters: vertical padding for %4,
            // horizontal for %5, tinted background for %6.
            return QStringLiteral("QPushButton{border:1px solid %1;padding:%4px %5px;color:%2;background:transparent;}"
                                  "QPushButton:checked{border-color:%3;color:%3;background:%6;font-weight:600;}")
                .arg(theme::css(t.divider), theme::css(t.onSurface), theme::css(theme::brandRed()))
                .arg(theme::space::s)
                .arg(theme::space::l)
                .arg(theme::css(fond));
        });
        m_sensBoutons->addButton(b);
        segLay->addWidget(b, 1);
        // Bound to clicked and not to toggled: choisirSens calls setChecked itself, which emits
        // toggled but not clicked, so it cannot call itself back. The direction is captured by
        // copy because segs is local to the constructor.
        connect(b, &QPushButton::clicked, this, [this, sens = s.sens] { choisirSens(sens); });
    }
    lay->addWidget(segments);

    m_zoneCarte = new QVBoxLayout();
    m_zoneCarte->setContentsMargins(0, 0, 0, 0);
    lay->addLayout(m_zoneCarte);

    m_scanner = new QPushButton(QStringLiteral("Scanner"), colonne);
    m_scanner->setObjectName(QStringLiteral("pointerScanner"));
    theme::ZeryaTheme::makeRaised(m_scanner);
    m_scanner->setIconSize(QSize(kPtAnneau, kPtAnneau));
    m_scanner->setCursor(Qt::PointingHandCursor);
    m_scanner->setMinimumWidth(theme::kColumnsFromWidth / 3);
    QFont sf = m_scanner->font();
    sf.setPixelSize(theme::text::subtitle);
    m_scanner->setFont(sf);
    connect(m_scanner, &QPushButton::clicked, this, [this] { QCoro::connect(scanner(), this, [] {}); });
    lay->addWidget(m_scanner, 0, Qt::AlignHCenter);

    m_taper = new QPushButton(QStringLiteral("Taper le code"), colonne);
    m_taper->setObjectName(QStringLiteral("pointerTaper"));
    theme::ZeryaTheme::makeTextButton(m_taper);
    m_taper->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::follow(m_taper, [b = m_taper] { b->setIcon(icons::icon(u"dialpad", theme::brandRed(), 18)); });
    connect(m_taper, &QPushButton::clicked, this, [this] { QCoro::connect(taper(), this, [] {}); });
    lay->addWidget(m_taper, 0, Qt::AlignHCenter);

    m_zoneSuite = new QVBoxLayout();
    m_zoneSuite->setContentsMargins(0, 0, 0, 0);
    m_zoneSuite->setSpacing(theme::space::l);
    lay->addLayout(m_zoneSuite);
    lay->addStretch(1);
    defile->setWidget(readableColumn(colonne));
    pageLay->addWidget(defile, 1);

    m_anneau = new QTimer(this);
    m_anneau->setInterval(kPtAnneauPasMs);
    // Runs only while a clocking is being sent; dessinerBoutons starts and stops it. The angle
    // wraps from 330 to 0 and is not reset between sendings.
    connect(m_anneau, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        m_scanner->setIcon(ProgressRing::frame(kPtAnneau, 2, theme::onBrandRed(), m_angle, devicePixelRatioF()));
    });

    // First drawing before any data, so the screen is complete even when the constructor returns
    // just below.
    dessiner();

    // Without a workspace nothing starts: the lookup stays pending (no card)
    // and nothing is sent.
    const QString tid = m_deps.user ? m_deps.user->tenantId : QString();
    // m_repo stays null in this case, which is why envoyer, sortir and rentrer each test it before
    // doing anything. Past this point m_deps.user is known to be set, since the workspace id came
    // from it.
    if (tid.isEmpty())
        return;
    m_repo = std::make_shared<const data::PresenceRepository>(tid, m_deps.documents, m_deps.client, m_deps.file,
                                                              nullptr, m_deps.database);
    QCoro::connect(chercherMaFiche(m_deps.user->uid), this, [] {});
    // The list serves twice: a refused entry becomes a card in maJournee, and envoyer passes the
    // whole list to the local result. The callback captures this, so the subscription is held by
    // the screen itself.
    m_attente = m_repo->watchPointagesEnAttente().listen([this](const QList<data::PointageEnAttente>& liste) {
        m_enAttente = liste;
        dessiner();
    });
    QCoro::connect(lireReglages(), this, [] {});
}

// No redraw follows, because the rules are read only when envoyer computes a local result; nothing
// already on screen depends on them.
QCoro::Task<void> PointerScreen::lireReglages()
{
    // The coroutine holds its own reference, so the repository outlives the read even if the
    // member goes first. The other coroutines that call it do the same.
    const std::shared_ptr<const data::PresenceRepository> repo = m_repo;
    QCoro::Task<models::ReglagesPresence> lecture = repo->fetchReglages();
    auto lu = co_await attempt(this, std::move(lecture));
    // Unread rules: the local result falls back to rules with no working day.
    if (lu)
        m_reglages = *lu;
}

PointerScreen::~PointerScreen() = default;

ScanPage* PointerScreen::scanPage() const
{
    return m_scan;
}

void PointerScreen::choisirSens(const QString& sens)
{
    // Anything other than "sortie" counts as an arrival, so the value stored here is one of the
    // two known directions.
    const QString s = sens == kPtSortie ? kPtSortie : kPtArrivee;
    for (QAbstractButton* b : m_sensBoutons->buttons())
        b->setChecked(b->property("sens").toString() == s);
    // Tested after the segments are set, so they are right in either case. Choosing the current
    // direction again keeps the result on screen.
    if (s == m_sens)
        return;
    m_sens = s;
    // The previous result or refusal belonged to the other direction and would be misread under
    // the new one.
    m_resultat.reset();
    m_echec.clear();
    dessiner();
}

// The uid is taken by value: a reference could dangle once the coroutine is suspended and the
// caller has moved on.
QCoro::Task<void> PointerScreen::chercherMaFiche(QString uid)
{
    const std::shared_ptr<const data::PresenceRepository> repo = m_repo;
    QCoro::Task<std::optional<models::Travailleur>> lecture = repo->maFiche(std::move(uid));
    auto lu = co_await attempt(this, std::move(lecture));
    // Cleared on success and on failure alike, since maJournee draws no card as long as it is set.
    m_recherche = false;
    // A failed lookup leaves no record: the "not linked" card shows.
    m_fiche = lu ? *lu : std::nullopt;
    // Remembers the day for which the record is followed; envoyer compares it with the current day
    // to notice a screen left open past midnight.
    m_cleJour = ptCleJour(zerya::now());
    suivreJournee();
    dessiner();
}

// Starts following the worker's day again from scratch. It does not reset the known arrival, so a
// caller that changes day must do so first, as envoyer does.
void PointerScreen::suivreJournee()
{
    // The old watch is dropped before the new one is made, so a late update of the former day
    // cannot overwrite the known arrival. Without a record, nothing is watched afterwards.
    m_journee = Subscription();
    if (!m_fiche || !m_repo)
        return;
    // The arrival is only remembered, without a redraw: it serves the local result of a later
    // clocking. A missing document and a document without "arriveeMin" both give none.
    m_journee = m_repo->watchMaJournee(m_fiche->id).listen([this](const std::optional<QVariantMap>& jour) {
        const std::optional<int> arrivee = jour ? ptEntier(*jour, "arriveeMin") : std::nullopt;
        if (arrivee != m_arriveeConnue)
            m_arriveeConnue = arrivee;
    });
}

QCoro::Task<void> PointerScreen::scanner()
{
    // One scan page at a time, and none while a clocking is being sent.
    if (m_scan || m_envoi)
        co_return;
    // The page's callback and this coroutine share both objects, and the callback does not capture
    // this, so it can run even after the screen has gone.
    auto fini = std::make_shared<Completion>();
    auto lu = std::make_shared<std::optional<models::ChargeQrLue>>();
    // The callback stores the charge before it finishes the wait, because the coroutine reads it
    // as soon as it resumes.
    m_scan = new ScanPage(
        [fini, lu](std::optional<models::ChargeQrLue> charge) {
            *lu = std::move(charge);
            fini->finish();
        },
        m_pile);
    m_pile->addWidget(m_scan);
    m_pile->setCurrentWidget(m_scan);
    // Taken before the wait: it turns null if the screen is destroyed meanwhile, and endIfGone
    // must come before any member is touched.
    const QPointer<PointerScreen> moi(this);
    co_await Completion::wait(fini);
    endIfGone(moi);
    m_pile->setCurrentIndex(0);
    if (m_scan) {
        m_pile->removeWidget(m_scan);
        // Deferred deletion, because the wait may have been ended from within the page's own code,
        // which still has to return.
        m_scan->deleteLater();
    }
    // No charge means that the page closed without a reading: nothing is sent and the earlier
    // result stays.
    if (!*lu)
        co_return;
    // Named locals: GCC 12 mishandles temporaries inside a co_await expression.
    const QString code = (*lu)->code.value_or(QString());
    const QString source = QStringLiteral("qr");
    co_await envoyer(code, (*lu)->quand, source);
}

QCoro::Task<void> PointerScreen::taper()
{
    if (m_envoi)
        co_return;
    const QPointer<PointerScreen> moi(this);
    const std::optional<QString> code = co_await saisirCode(this);
    endIfGone(moi);
    if (!code)
        co_return;
    // A typed code carries no time of its own, unlike a scanned one, so a queued clocking is then
    // dated by the device's clock.
    const std::optional<QString> sansMinute;
    const QString source = QStringLiteral("code");
    co_await envoyer(*code, sansMinute, source);
}

QCoro::Task<void> PointerScreen::envoyer(QString code, std::optional<QString> quand, QString source)
{
    // m_envoi is tested again although the callers did, since time has passed in the dialog or on
    // the scan page. The parameters are taken by value because they must survive the suspension.
    if (!m_repo || m_envoi)
        co_return;
    const std::shared_ptr<const data::PresenceRepository> repo = m_repo;
    // Left open past midnight: the first clock-in of the new day forgets
    // yesterday's arrival and follows today's document.
    const QString aujourdhui = ptCleJour(zerya::now());
    if (aujourdhui != m_cleJour && m_fiche) {
        m_cleJour = aujourdhui;
        // Forgotten before the new watch starts, so that an arrival the watch delivers straight
        // away is not erased.
        m_arriveeConnue.reset();
        suivreJournee();
    }
    // Set before the first suspension, so a second clocking cannot start during the wait. The
    // redraw that follows disables the buttons and removes the former card.
    m_envoi = true;
    m_echec.clear();
    m_resultat.reset();
    dessiner();

    // The segments stay usable during the sending, so m_sens may change. The copy keeps the local
    // result tied to the direction that was sent.
    const QString sens = m_sens;
    QCoro::Task<data::ResultatPointage> envoi = repo->pointer(code, quand, zerya::now(), sens, source);
    auto fait = co_await attempt(this, std::move(envoi));
    // Lowered for success and failure alike, before the final redraw; otherwise the buttons would
    // stay disabled.
    m_envoi = false;
    if (fait) {
        if (fait->enFile) {
            // A queued clocking has no reply to show, so the result is worked out here from the
            // rules, the known arrival and the queue. The time comes from the scanned code if it
            // can be read, else from the clock: a code stamped 08:02 and scanned at 08:04 counts
            // as 08:02.
            const std::optional<QDateTime> station = quand ? models::instantDuQr(*quand) : std::nullopt;
            m_resultat = data::resultatLocal(m_reglages, station.value_or(zerya::now()), sens, m_arriveeConnue,
                                             m_enAttente);
        } else {
            m_resultat = fait->resultat;
        }
        // A medium haptic pulse here on a device that has one; desktops have none.
    } else {
        m_echec = models::echecPointage(fait.error());
    }
    dessiner();
}

QCoro::Task<void> PointerScreen::sortir()
{
    if (!m_repo)
        co_return;
    const std::shared_ptr<const data::PresenceRepository> repo = m_repo;
    // The dialog may outlast the screen, so its survival is checked before dire or any member is
    // used.
    const QPointer<PointerScreen> moi(this);
    const std::optional<QString> motif = co_await ptDemanderMotif(this);
    endIfGone(moi);
    const QString texte = motif ? motif->trimmed() : QString();
    if (texte.isEmpty())
        co_return;
    // Only success or failure counts; the map in the reply is not read. m_envoi is left alone, so
    // clocking remains possible during the call.
    QCoro::Task<QVariantMap> appel = repo->sortir(texte);
    auto fait = co_await attempt(this, std::move(appel));
    if (fait)
        dire(QStringLiteral("Sortie notée. Dites « je suis rentré » à votre retour — sans quoi la journée entière "
                            "compterait comme une absence."));
    else
        dire(models::echecPointage(fait.error()));
}

// Needs no dialog, so the call starts straight from the menu. The outcome goes to the snack bar,
// not to the cards, and no redraw is needed.
QCoro::Task<void> PointerScreen::rentrer()
{
    if (!m_repo)
        co_return;
    const std::shared_ptr<const data::PresenceRepository> repo = m_repo;
    QCoro::Task<QVariantMap> appel = repo->rentrer();
    auto fait = co_await attempt(this, std::move(appel));
    dire(fait ? QStringLiteral("Retour noté.") : models::echecPointage(fait.error()));
}

void PointerScreen::dire(const QString& texte)
{
    SnackBar::showMessage(this, texte, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

void PointerScreen::dessinerBoutons()
{
    m_scanner->setEnabled(!m_envoi);
    m_taper->setEnabled(!m_envoi);
    if (m_envoi) {
        m_scanner->setText(QStringLiteral("Enregistrement…"));
        // Draws the first frame at once, since the timer's first tick comes 40 ms later.
        m_scanner->setIcon(ProgressRing::frame(kPtAnneau, 2, theme::onBrandRed(), m_angle, devicePixelRatioF()));
        m_anneau->start();
    } else {
        // Must be stopped, or the next tick would put the ring back over the ordinary icon.
        m_anneau->stop();
        m_scanner->setText(QStringLiteral("Scanner"));
        m_scanner->setIcon(icons::icon(u"qr_code_scanner", theme::onBrandRed(), kPtAnneau));
    }
}

// Safe to call as often as needed: both zones are emptied before they are refilled, so cards do
// not pile up. Widgets kept across calls must therefore stay out of these two zones.
void PointerScreen::dessiner()
{
    dessinerBoutons();
    // The column is not kept as a member; it is found again as the scan button's parent and
    // becomes the parent of the new cards.
    QWidget* colonne = m_scanner->parentWidget();
    clearLayout(m_zoneCarte);
    if (QWidget* carte = maJournee(colonne))
        m_zoneCarte->addWidget(carte);
    clearLayout(m_zoneSuite);
    // At most one of the two cards appears: envoyer clears both values before it sends and sets
    // only one afterwards.
    if (!m_echec.isEmpty())
        m_zoneSuite->addWidget(ptCarte(theme::brandRed(), u"error", QStringLiteral("Pointage refusé"), m_echec,
                                       QStringLiteral("pointerRefus"), colonne));
    if (m_resultat)
        m_zoneSuite->addWidget(leResultat(*m_resultat, colonne));
}

// Picks at most one card, the first case that applies: no linked record, a record not followed,
// then a refused queued clocking. Null means that there is nothing to report, and dessiner adds no
// card.
QWidget* PointerScreen::maJournee(QWidget* parent) const
{
    // While the lookup runs, a missing record proves nothing; without this test the "not linked"
    // card would flash at opening.
    if (m_recherche)
        return nullptr;
    const QColor gris = theme::ZeryaTheme::current().hint;
    const QString nom = QStringLiteral("pointerCarte");
    if (!m_fiche)
        return ptCarte(gris, u"person_off", QStringLiteral("Fiche non rattachée"),
                       QStringLiteral("Votre compte n'est relié à aucune fiche de personnel. Un administrateur doit "
                                      "faire le lien dans les ressources humaines — sans quoi le pointage ne saura "
                                      "pas qui vous êtes."),
                       nom, parent);
    if (!m_fiche->suiviPresence)
        return ptCarte(gris, u"info", QStringLiteral("Vous n'êtes pas suivi en présence"),
                       QStringLiteral("Votre fiche n'est pas concernée par le pointage. Rien ne vous est décompté. "
                                      "Adressez-vous aux ressources humaines si cela vous surprend."),
                       nom, parent);
    for (const data::PointageEnAttente& p : m_enAttente) {
        // An empty error marks an entry that is simply waiting. The first one with an error is
        // shown, and the following ones wait their turn.
        if (p.erreur.isEmpty())
            continue;
        return ptCarte(theme::brandRed(), u"error", QStringLiteral("Un pointage n'a pas été accepté"),
                       message(p.erreur)
                           + QStringLiteral("\n\nScannez à nouveau, ou demandez à un responsable de vous "
                                            "enregistrer à la main."),
                       nom, parent);
    }
    return nullptr;
}

// Draws the result from a map whose keys are the same for a server reply and for a local
// computation. Absent figures stay optional until they are formatted, so a missing time is not
// mistaken for zero.
QWidget* PointerScreen::leResultat(const QVariantMap& r, QWidget* parent) const
{
    const bool sortie = r.value(QStringLiteral("sens")).toString() == kPtSortie;
    const std::optional<int> arriveeReelle = ptEntier(r, "arriveeReelleMin");
    const std::optional<int> retenue = ptEntier(r, "retenueMin");
    const std::optional<int> sortieMin = ptEntier(r, "sortieMin");
    // Without a grace the value is 0, and the two rows about the grace and the retained time are
    // left out below.
    const int grace = ptEntier(r, "graceMin").value_or(0);
    const std::optional<int> debut = ptEntier(r, "horaireDebutMin");
    const std::optional<int> fin = ptEntier(r, "horaireFinMin");
    const bool ferie = ptVrai(r, "ferie");
    const bool ouvre = ptVrai(r, "ouvre");
    // Either flag is enough, and it takes precedence over the direction in the title; the rows
    // further down still follow the direction.
    const bool deja = ptVrai(r, "dejaArrive") || ptVrai(r, "rebond");
    const models::SituationJour situation = models::SituationJour::fromMap(r);

    const bool ordinaire = !ferie && ouvre;
    // The day comes before the lateness. With retardMin at 12 the box is orange on a working day
    // but grey on a holiday; with 0 on a working day it is green.
    const QColor accent = !ordinaire                  ? theme::ZeryaTheme::current().hint
                          : situation.retardMin == 0 ? theme::successGreen()
                                                     : theme::warningOrange();
    const QString nom = QStringLiteral("pointerResultat");
    QFrame* boite = ptBoite(accent, nom, parent);
    auto* lay = new QVBoxLayout(boite);
    lay->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    lay->setSpacing(theme::space::s);

    const QString titre = deja     ? QStringLiteral("Vous aviez déjà pointé")
                          : sortie ? QStringLiteral("Sortie enregistrée")
                                   : QStringLiteral("Arrivée enregistrée");
    lay->addLayout(ptEntete(situation.retardMin == 0 ? u"check_circle" : u"schedule", titre, accent,
                            QStringLiteral("pointerResultatTitre"), boite));
    const auto note = [&](const QString& texte) {
        QLabel* n = ptTexte(texte, QStringLiteral("pointerResultatNote"), boite);
        theme::ZeryaTheme::setTextRole(n, theme::TextRole::hint);
        lay->addWidget(n);
    };
    if (deja)
        note(QStringLiteral("Votre arrivée du matin reste celle qui compte : elle ne se réécrit pas. Voici ce qui "
                            "est enregistré."));
    // The holiday is tested first, so a holiday on a day that is not worked either gets one note
    // and not two.
    if (ferie)
        note(QStringLiteral("C'est un jour férié : rien ne vous est décompté."));
    else if (!ouvre)
        note(QStringLiteral("Ce jour n'est pas travaillé selon l'horaire de l'entreprise. Votre passage est noté, "
                            "sans retard ni absence."));

    if (sortie) {
        ptLigne(lay, boite, QStringLiteral("Sortie"), models::heureDeMinutes(sortieMin), true);
        if (ouvre)
            ptLigne(lay, boite, QStringLiteral("Fin de service prévue"), models::heureDeMinutes(fin));
        // The three durations are independent, and a zero hides its row: 25 minutes of overtime
        // with no early departure gives the overtime row alone.
        if (situation.heuresSupMin > 0)
            ptLigne(lay, boite, QStringLiteral("Resté après la fin"), models::dureeEnMots(situation.heuresSupMin),
                    false, false, QStringLiteral("Ces minutes ne se paient que si un responsable les valide."));
        if (situation.partiTotMin > 0)
            ptLigne(lay, boite, QStringLiteral("Parti plus tôt"), models::dureeEnMots(situation.partiTotMin), false,
                    true);
        if (situation.travailMin > 0)
            ptLigne(lay, boite, QStringLiteral("Temps de présence"), models::dureeEnMots(situation.travailMin));
    } else {
        ptLigne(lay, boite, QStringLiteral("Heure réelle du scan"), models::heureDeMinutes(arriveeReelle), true);
        // The real time is always shown above; with a grace of 5, the rows "− 5 min" and the
        // retained time follow, so the worker can see how one leads to the other.
        if (grace > 0) {
            ptLigne(lay, boite, QStringLiteral("Minutes de grâce"),
                    QStringLiteral("\u2212 %1 min").arg(grace));
            ptLigne(lay, boite, QStringLiteral("Heure retenue"), models::heureDeMinutes(retenue), true, false,
                    QStringLiteral("C'est cette heure-là qui compte. La grâce couvre le temps entre votre arrivée et "
                                   "le scan — la file, la caméra."));
        }
        if (ouvre)
            ptLigne(lay, boite, QStringLiteral("Début de service"), models::heureDeMinutes(debut));
        // Being early takes the place of the lateness row: avanceMin at 10 gives "En avance de",
        // and 0 gives "Retard : aucun" on a working day. On a day that is not worked and without
        // an advance, neither row appears.
        if (situation.retardMin == 0) {
            if (situation.avanceMin > 0)
                ptLigne(lay, boite, QStringLiteral("En avance de"), models::dureeEnMots(situation.avanceMin));
            else if (ouvre)
                ptLigne(lay, boite, QStringLiteral("Retard"), QStringLiteral("aucun"));
        } else {
            ptLigne(lay, boite, QStringLiteral("Retard retenu"), models::dureeEnMots(situation.retardMin), false,
                    true);
        }
    }
    return boite;
}

// Gathers what the screen needs from the arguments. Without auth there is no user, hence no
// workspace id, and the constructor leaves the screen idle.
QWidget* creerPointerScreen(const ScreenArgs& args, QWidget* parent)
{
    PointerScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    // The queue and the database both come from the session; without one, these fields keep their
    // default values.
    if (args.context.session) {
        deps.file = sync::fileArgentDe(&args.context.session->sync());
        deps.database = args.context.session->database();
    }
    deps.pushed = args.showBack;
    deps.onBack = args.onBack;
    return new PointerScreen(std::move(deps), parent);
}

} // namespace zerya::ui
