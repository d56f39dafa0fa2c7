/*
 * Shows the recurring revenue to the administrators of the operator's workspace. The constructor
 * checks that right, makes the repository and subscribes to the report; each report is stored and
 * leads to afficher(), which picks a page of the stack and builds the body anew from the stored
 * report. Choosing a year, a measure or a chart form changes one field and goes through afficher()
 * too. The refresh button asks for a new reading but leaves the figures alone: they come in by the
 * subscription. The static functions turn a report into figures and texts, and the chart uses
 * several of them.
 */
#include "clientbase/ui/parc/mrr_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "clientbase/ui/parc/bouton_releve.h"
#include "clientbase/ui/parc/mrr_colors.h"
#include "clientbase/ui/parc/mrr_graphique.h"
#include "common/models/montant_texte.h"
#include "common/models/nombre_texte.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "session/auth_controller.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace zerya::ui {

namespace {

// The screen's amounts are rounded to units from 100 up.
QString mrrMontant(double montant, const QString& devise = {})
{
    return models::montantArrondiTexte(montant, 100, devise);
}

const QString kMsRefus = QStringLiteral("Réservé aux administrateurs de l'espace de l'opérateur.");

qint64 msArrondi(double x)
{
    return static_cast<qint64>(std::round(x)); // halves away from zero
}

QLabel* msTexte(const QString& texte, QWidget* parent, const QString& nom, theme::TextRole role = theme::TextRole::body)
{
    QLabel* label = plainText(texte, parent, nom);
    theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

// Replaces the whole style sheet of the label, and returns the label so that calls can be chained.
QLabel* msCouleur(QLabel* label, const QColor& couleur)
{
    label->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(couleur)));
    return label;
}

QLabel* msGras(const QString& texte, QWidget* parent, const QString& nom, double pixels, const QColor& couleur)
{
    QLabel* label = plainText(texte, parent, nom);
    QFont f = label->font();
    f.setBold(true);
    // Pixels to points at 96 dpi: 30 px becomes 22.5 pt.
    f.setPointSizeF(pixels * 0.75);
    label->setFont(f);
    // An invalid colour leaves the label in its ordinary text colour.
    if (couleur.isValid())
        msCouleur(label, couleur);
    return label;
}

// A card: a tinted ground (none: the surface) and an optional border.
QFrame* msCarte(QWidget* parent, const QString& nom, const QColor& fond, const QColor& bord = {})
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(nom);
    // The selector carries the object name because a QLabel is a QFrame too: a bare QFrame rule
    // would draw the border around the labels inside the card. The lambda captures by value, so it
    // does not depend on the arguments of this call.
    theme::ZeryaTheme::styleWith(carte, [nom, fond, bord](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#%1{background:%2;border:%3;border-radius:%4px;}")
            .arg(nom, theme::css(fond.isValid() ? fond : t.surface),
                 QStringLiteral("1px solid ") + theme::css(bord.isValid() ? bord : t.divider))
            .arg(theme::radius::l);
    });
    return carte;
}

QColor msPourpre(qreal opacite)
{
    QColor c = theme::accentPurple();
    c.setAlphaF(float(opacite));
    return c;
}

// A bar that fills `part` (0 to 1) of its track from the left.
class MsBarre : public QWidget {
public:
    // Both figures are shares of the whole track, from 0 to 1, and the second is not a share of
    // the first: with a longest year of 80 accounts, 40 created and 10 converted are 0.5 and
    // 0.125. The caller clamps them; nothing is checked in this class.
    MsBarre(double cree, double converti, QWidget* parent) : QWidget(parent), m_cree(cree), m_converti(converti)
    {
        setFixedHeight(14);
        setMinimumWidth(40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF piste = rect();
        const double r = piste.height() / 2;
        // Painted from back to front: the track, the created part, then the converted part over
        // it, all starting at the left edge.
        p.setBrush(msPourpre(0.10));
        p.drawRoundedRect(piste, r, r);
        p.setBrush(msPourpre(0.35));
        p.drawRoundedRect(QRectF(0, 0, piste.width() * m_cree, piste.height()), r, r);
        if (m_converti > 0) {
            p.setBrush(theme::accentPurple());
            p.drawRoundedRect(QRectF(0, 0, piste.width() * m_converti, piste.height()), r, r);
        }
    }

private:
    double m_cree;
    double m_converti;
};

QLabel* msCarre(const QColor& couleur, int cote, QWidget* parent)
{
    auto* carre = new QLabel(parent);
    carre->setFixedSize(cote, cote);
    carre->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(theme::css(couleur)));
    return carre;
}

} // namespace

// ---- MrrAnnee -----------------------------------------------------------------

int MrrAnnee::finSolide() const
{
    // Gives the index of the last month before the first one to come: 6 when August is the first,
    // -1 when January already is, 11 when there is none. Callers must allow for the -1 before
    // using it as an index.
    for (int i = 0; i < 12; ++i) {
        if (aVenir[size_t(i)])
            return i - 1;
    }
    return 11;
}

bool MrrAnnee::aDesMoisAVenir() const
{
    return std::any_of(aVenir.begin(), aVenir.end(), [](bool b) { return b; });
}

// ---- Formats and rules ------------------------------------------------------------

QString MrrScreen::valeurLue(double v, MrrMesure mesure)
{
    if (mesure == MrrMesure::argent)
        return mrrMontant(v, QStringLiteral("USD"));
    // Client counts travel as doubles, so that both measures share one array; the cast brings back
    // the whole number for the text.
    return QString::number(static_cast<qint64>(v)) + QStringLiteral(" client(s)");
}

QString MrrScreen::texteDelta(std::optional<double> pct)
{
    // No percentage means there is nothing to compare with, which is not the same as 0 %.
    if (!pct)
        return QStringLiteral("—");
    const QString chiffre = models::fixe(*pct, 1) + QStringLiteral(" %");
    // A negative number brings its own minus sign, so the plus is added for rises and for zero.
    return *pct >= 0 ? QStringLiteral("+") + chiffre : chiffre;
}

qint64 MrrScreen::anneeAffichee(const models::MrrReport& rapport, std::optional<qint64> choisie)
{
    // The chosen year wins while the report still has it; then comes the report's own year, then
    // the last year listed. With years 2022 and 2023, a report of 2024 and no choice, the answer
    // is 2023. An empty list gives the report's year, so there is a result in every case.
    const QList<qint64> annees = rapport.annees();
    if (choisie && annees.contains(*choisie))
        return *choisie;
    if (annees.contains(rapport.year) || annees.isEmpty())
        return rapport.year;
    return annees.last();
}

MrrAnnee MrrScreen::valeurs(const models::MrrReport& rapport, qint64 annee, MrrMesure mesure)
{
    MrrAnnee out;
    std::array<bool, 12> vu{};
    for (const models::MrrMonth& m : rapport.moisDe(annee)) {
        // Months outside 1 to 12 are skipped, since month - 1 is used as an index just below.
        if (m.month < 1 || m.month > 12)
            continue;
        const auto i = size_t(m.month - 1);
        // When a month occurs twice, the first entry gives the value and later ones are ignored.
        if (!vu[i]) {
            vu[i] = true;
            out.valeurs[i] = mesure == MrrMesure::argent ? m.mrr : double(m.clients);
        }
        // Outside the test above on purpose of the result: a month counts as still to come as soon
        // as one of its entries says so, even a repeated one.
        if (m.futur)
            out.aVenir[i] = true;
    }
    // The maximum sets the height of the value axis, and courbe() draws no chart unless it is
    // above 0.
    for (const double v : out.valeurs)
        out.maximum = std::max(out.maximum, v);
    return out;
}

QList<MrrSecteur> MrrScreen::secteurs(const MrrAnnee& annee)
{
    QList<MrrSecteur> out;
    double total = 0;
    for (const double v : annee.valeurs)
        total += v;
    // Written as a negation so that a total that is not a number is refused as well; the division
    // further down needs a total above 0.
    if (!(total > 0))
        return out;
    for (int i = 0; i < 12; ++i) {
        const double v = annee.valeurs[size_t(i)];
        if (!(v > 0))
            continue;
        MrrSecteur s;
        // The month index is kept in the slice because empty months are left out: the third slice
        // need not be March, yet it must take the colour of its own month.
        s.mois = i;
        s.valeur = v;
        s.part = v / total;
        // With a total of 6000, a month of 480 is 8 % and gets its name and "8%"; one of 300 is 5
        // % and keeps an empty title, though its slice is still drawn.
        if (s.part >= 0.06)
            s.titre = moisCourt(i + 1) + QLatin1Char('\n') + QString::number(msArrondi(s.part * 100)) +
                      QLatin1Char('%');
        out << s;
    }
    return out;
}

QString MrrScreen::moisCourt(qint64 mois)
{
    static const QStringList noms{QStringLiteral("Jan"), QStringLiteral("Fév"),  QStringLiteral("Mar"),
                                  QStringLiteral("Avr"), QStringLiteral("Mai"),  QStringLiteral("Juin"),
                                  QStringLiteral("Juil"), QStringLiteral("Aoû"), QStringLiteral("Sep"),
                                  QStringLiteral("Oct"), QStringLiteral("Nov"),  QStringLiteral("Déc")};
    // Months count from 1 here, so callers holding an index from 0 add 1. Anything out of range
    // gives an empty text instead of reading outside the list.
    if (mois < 1 || mois > 12)
        return {};
    return noms[mois - 1];
}

QColor MrrScreen::couleurPleine(MrrMesure mesure)
{
    return mesure == MrrMesure::argent ? mrrcolors::argent() : mrrcolors::clients();
}

QString MrrScreen::texteReleve(const QDateTime& at)
{
    // Shown in the local time of the machine. Day and month are not padded, hours and minutes are:
    // 5 March 2024 at 7:04 reads "5/3/2024 à 07h04".
    const QDateTime local = at.toLocalTime();
    return QStringLiteral("Relevé du %1/%2/%3 à %4h%5.")
        .arg(local.date().day())
        .arg(local.date().month())
        .arg(local.date().year())
        .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

// ---- MrrScreen ---------------------------------------------------------------------

MrrScreen::MrrScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("mrrScreen"));
    // An identifier passed in has priority over the one of the cloud settings. With neither, it
    // stays empty and autorise() refuses everyone, so this has to be settled before the first call
    // to autorise() below.
    if (m_deps.operatorTenantId)
        m_operatorTenantId = *m_deps.operatorTenantId;
    else if (cloud::hasCloudApp())
        m_operatorTenantId = cloud::cloudSettings().operatorTenantId;

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    QList<QWidget*> actions;
    // Without the right there is no button at all, and m_releve keeps its default state. That is
    // harmless to rafraichir(), which stops early when there is no repository.
    if (autorise()) {
        m_releve = boutonReleve(this, QStringLiteral("mrrReleve"));
        connect(m_releve.bouton, &QToolButton::clicked, this, [this] { QCoro::connect(rafraichir(), this, [] {}); });
        actions << m_releve.bouton << m_releve.anneau;
    }
    m_barre = new ZeryaAppBar(m_deps.user ? QStringLiteral("Revenu récurrent (MRR)") : QStringLiteral("Revenu récurrent"),
                              actions, nullptr, true, this);
    m_barre->setObjectName(QStringLiteral("mrrAppBar"));
    m_barre->followWorkspace(m_deps.args.context.tenant);
    connect(m_barre, &ZeryaAppBar::backRequested, this, [this] { fermerPage(); });
    racine->addWidget(m_barre);

    const PageBody corpsPage = pageBody(this, QStringLiteral("mrrChargement"));
    // afficher() goes back to index 0 of this stack while no report has come, so the message page
    // and the scrolling page are added after what pageBody() put there.
    m_pile = corpsPage.stack;
    m_pageMessage = new QWidget(m_pile);
    m_pageMessage->setObjectName(QStringLiteral("mrrPageMessage"));
    auto* message = new QVBoxLayout(m_pageMessage);
    message->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    message->addStretch(1);
    m_messageIcone = new QLabel(m_pageMessage);
    m_messageIcone->setAlignment(Qt::AlignCenter);
    message->addWidget(m_messageIcone);
    m_messageTexte = msTexte(QString(), m_pageMessage, QStringLiteral("mrrMessage"), theme::TextRole::muted);
    m_messageTexte->setAlignment(Qt::AlignCenter);
    message->addWidget(m_messageTexte);
    message->addStretch(2);
    m_pile->addWidget(m_pageMessage);

    m_defilement = new QScrollArea(m_pile);
    m_defilement->setObjectName(QStringLiteral("mrrDefilement"));
    m_defilement->setWidgetResizable(true);
    m_defilement->setFrameShape(QFrame::NoFrame);
    m_defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pile->addWidget(m_defilement);
    racine->addWidget(corpsPage.widget, 1);

    // Tested before the right, because autorise() is also false without a user and the refusal
    // would hide the real reason. Both early returns leave the repository null and open no
    // subscription.
    if (!m_deps.user) {
        montrerMessage(QStringLiteral("Aucune entreprise."), {});
        return;
    }
    if (!autorise()) {
        montrerMessage(kMsRefus, u"lock");
        return;
    }
    const models::AppUser& user = *m_deps.user;
    // A factory passed in the dependencies takes the place of the real repository; both get the
    // same user and operator identifier.
    m_repository = m_deps.repository ? m_deps.repository(user, m_operatorTenantId)
                                     : std::make_shared<data::MrrRepository>(user.tenantId, user, m_operatorTenantId);
    // What is drawn in the theme's colours follows a change of theme.
    theme::ZeryaTheme::follow(this, [this] {
        // The cards hold colours taken when they were built, so they are built again. While an
        // error or no report is shown there is no such body on screen.
        if (m_rapport && m_erreur.isEmpty())
            afficher();
    });
    // Comes last because a report leads to afficher(), which uses the pages made above.
    ecouter();
}

MrrScreen::~MrrScreen() = default;

bool MrrScreen::autorise() const
{
    const std::optional<models::AppUser>& u = m_deps.user;
    // All four conditions are needed. The test for an empty operator identifier matters on its
    // own: without it, a user whose workspace identifier is empty would match a setting that is
    // missing.
    return u && u->isAdmin() && !m_operatorTenantId.isEmpty() && u->tenantId == m_operatorTenantId;
}

qint64 MrrScreen::anneeAffichee() const
{
    // 0 stands for "no report yet".
    return m_rapport ? anneeAffichee(*m_rapport, m_anneeChoisie) : 0;
}

void MrrScreen::fermerPage()
{
    if (m_deps.args.onBack)
        m_deps.args.onBack();
}

void MrrScreen::ecouter()
{
    // The callbacks reach the screen through a QPointer, so one that runs after the screen is gone
    // finds null and does nothing.
    QPointer<MrrScreen> self(this);
    m_abonnement = m_repository->watchMrr().listen(
        [self](const models::MrrReport& rapport) {
            if (self)
                self->recevoir(rapport);
        },
        [self](std::exception_ptr e) {
            if (!self)
                return;
            // A reading that cannot be read says so rather than spin.
            self->m_erreur = QStringLiteral("Relevé illisible : ") + errorText(e);
            self->afficher();
        });
}

void MrrScreen::recevoir(const models::MrrReport& rapport)
{
    m_rapport = rapport;
    // Must be cleared before afficher(), which would otherwise go on showing the old error in
    // place of the new report.
    m_erreur.clear();
    afficher();
}

void MrrScreen::montrerMessage(const QString& texte, QStringView icone)
{
    // The same label serves every message, so it has to be hidden for a text without an icon and
    // shown again for the next one that has one.
    if (icone.isEmpty()) {
        m_messageIcone->hide();
    } else {
        m_messageIcone->setPixmap(icons::icon(icone, theme::ZeryaTheme::current().hint, 72).pixmap(72, 72));
        m_messageIcone->show();
    }
    m_messageTexte->setText(texte);
    m_pile->setCurrentWidget(m_pageMessage);
}

void MrrScreen::afficher()
{
    // The order of the cases matters: an error hides older figures, a missing report shows the
    // waiting page, and a report with an empty series gets an explanation. The last branch can
    // therefore count on a report with at least one entry.
    if (!m_erreur.isEmpty()) {
        montrerMessage(m_erreur, u"error_outline");
    } else if (!m_rapport) {
        m_pile->setCurrentIndex(0);
    } else if (m_rapport->serie.isEmpty()) {
        montrerMessage(QStringLiteral("Aucun relevé pour l'instant.\nLe premier est posé chaque nuit — ou tout de "
                                      "suite, avec le bouton ↻."),
                       u"autorenew");
    } else {
        // Read before the old body is taken out and set again once the new one is in place, so
        // that choosing another year or form keeps the reader where they were.
        const int position = m_defilement->verticalScrollBar()->value();
        if (QWidget* ancien = m_defilement->takeWidget()) {
            // A control of it may be emitting the change: deleted later, and
            // kept under the screen so that it goes with it all the same.
            ancien->hide();
            ancien->setParent(this);
            ancien->deleteLater();
        }
        m_defilement->setWidget(readableColumn(corps(m_defilement), m_defilement));
        m_pile->setCurrentWidget(m_defilement);
        m_defilement->verticalScrollBar()->setValue(position);
    }
    // Sent for the message and waiting pages as well, not just for a new body.
    emit affiche();
}

void MrrScreen::setAnnee(qint64 annee)
{
    // The choice is kept even if a later report lacks that year: anneeAffichee() then falls back,
    // and returns to the choice if the year comes back.
    m_anneeChoisie = annee;
    afficher();
}

void MrrScreen::setMesure(MrrMesure mesure)
{
    // The whole body is rebuilt, selector buttons included; their checked state is read from this
    // field, so it must be set first.
    m_mesure = mesure;
    afficher();
}

void MrrScreen::setForme(MrrForme forme)
{
    m_forme = forme;
    afficher();
}

void MrrScreen::setOccupe(bool occupe)
{
    // The flag is what rafraichir() tests to refuse a second request; the button shows the same
    // state to the user.
    m_occupe = occupe;
    m_releve.setOccupe(occupe);
}

QCoro::Task<void> MrrScreen::rafraichir()
{
    // Nothing happens without a repository, as when access was refused, or while a request is
    // still running.
    if (!m_repository || m_occupe)
        co_return;
    QPointer<MrrScreen> self(this);
    // The snack bars show over the window even when the screen has closed meanwhile.
    QPointer<QWidget> messager(window());
    // This copy lives in the coroutine, so the repository outlasts the wait even if the screen and
    // its own pointer go away.
    const std::shared_ptr<data::MrrRepository> depot = m_repository;
    setOccupe(true);
    // Ends up set on success and empty on failure; it decides below between the two snack bars, so
    // a summary that is an empty text still counts as success.
    std::optional<QString> resume;
    QString echec;
    try {
        QCoro::Task<QString> demande = depot->rafraichir();
        resume = co_await std::move(demande);
    } catch (const data::MrrException& e) {
        // The repository's own exception carries a message meant to be shown as it is; the other
        // exceptions go through failureText().
        echec = e.message();
    } catch (...) {
        echec = failureText(std::current_exception());
    }
    // Runs before the check on the screen, so the outcome is told even to someone who has moved
    // on. The window may have gone too, hence the test.
    if (messager) {
        if (resume)
            SnackBar::success(messager, *resume);
        else
            SnackBar::failure(messager, echec);
    }
    // The screen may have closed during the wait. Up to this line the code after the wait uses
    // locals alone; setOccupe() touches members and has to stay behind this check.
    endIfGone(self);
    setOccupe(false);
}

QWidget* MrrScreen::corps(QWidget* parent)
{
    auto* contenu = new QWidget(parent);
    contenu->setObjectName(QStringLiteral("mrrContenu"));
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    v->setSpacing(theme::space::m);
    // Dereferenced without a test: afficher() calls this only when a report is there.
    const models::MrrReport& r = *m_rapport;
    v->addWidget(indicateur(r, contenu));
    v->addWidget(etatDeclare(r, contenu));
    v->addWidget(courbe(r, contenu));
    v->addWidget(conversion(r, contenu));
    v->addWidget(note(r, contenu));
    v->addStretch(1);
    return contenu;
}

QWidget* MrrScreen::delta(std::optional<double> pct, QWidget* parent, bool petit)
{
    // The arrow, its colour and the text follow the same three cases as texteDelta(): no
    // percentage gives a grey dash, zero or more the colour of a rise, less than zero that of a
    // fall. So an unchanged month shows an upward arrow with a plus sign.
    auto* badge = new QWidget(parent);
    badge->setObjectName(petit ? QStringLiteral("mrrDeltaClients") : QStringLiteral("mrrDelta"));
    auto* h = new QHBoxLayout(badge);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(theme::space::xxs);
    const QColor couleur =
        !pct ? theme::ZeryaTheme::current().hint : (*pct >= 0 ? mrrcolors::hausse() : mrrcolors::baisse());
    const QStringView icone = !pct ? u"remove" : (*pct >= 0 ? u"arrow_upward" : u"arrow_downward");
    const int taille = petit ? 13 : 17;
    h->addWidget(icons::glyphLabel(icone, couleur, taille, badge));
    QLabel* texte = msGras(texteDelta(pct), badge, badge->objectName() + QStringLiteral("Texte"), petit ? 12.5 : 17,
                           couleur);
    texte->setWordWrap(false);
    h->addWidget(texte);
    return badge;
}

QWidget* MrrScreen::indicateur(const models::MrrReport& r, QWidget* parent)
{
    QFrame* carte = msCarte(parent, QStringLiteral("mrrIndicateur"), mrrcolors::argent(0.08), mrrcolors::argent(0.25));
    auto* v = new QVBoxLayout(carte);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    v->setSpacing(theme::space::xs);
    // Either month may be absent from the report; its amount and its clients are then shown as 0.
    const std::optional<models::MrrMonth> courant = r.moisCourant();
    const std::optional<models::MrrMonth> avant = r.moisPrecedent();
    // Uses the month and year of the report itself, not the year chosen for the chart, so this
    // card stays the same when another year is picked.
    v->addWidget(msTexte(QStringLiteral("MRR — ") + moisCourt(r.month) + QLatin1Char(' ') + QString::number(r.year),
                         carte, QStringLiteral("mrrEntete"), theme::TextRole::subtitle));

    auto* ligneArgent = new QHBoxLayout;
    ligneArgent->setSpacing(theme::space::m);
    QLabel* montant = msGras(mrrMontant(courant ? courant->mrr : 0.0, QStringLiteral("USD")), carte,
                             QStringLiteral("mrrMontant"), 30, mrrcolors::argent());
    montant->setWordWrap(false);
    ligneArgent->addWidget(montant);
    ligneArgent->addWidget(delta(r.deltaPct(), carte));
    ligneArgent->addStretch(1);
    v->addLayout(ligneArgent);

    auto* ligneClients = new QHBoxLayout;
    ligneClients->setSpacing(theme::space::s);
    QLabel* clients = msTexte(QString::number(courant ? courant->clients : 0) + QStringLiteral(" client(s) abonnés"),
                              carte, QStringLiteral("mrrClients"));
    clients->setWordWrap(false);
    ligneClients->addWidget(clients);
    ligneClients->addWidget(delta(r.deltaClientsPct(), carte, true));
    ligneClients->addStretch(1);
    v->addLayout(ligneClients);

    // The average per client, guarded against a month without clients: 1200 over 40 clients gives
    // 30, and no clients gives 0 instead of a division by zero.
    const double panier = courant && courant->clients >= 1 ? courant->mrr / double(courant->clients) : 0.0;
    v->addWidget(msTexte(QStringLiteral("Mois précédent : ")
                             + mrrMontant(avant ? avant->mrr : 0.0, QStringLiteral("USD"))
                             + QStringLiteral(" · ") + QString::number(avant ? avant->clients : 0) +
                             QStringLiteral(" client(s). Panier moyen : ") + mrrMontant(panier) + QStringLiteral(" USD."),
                         carte, QStringLiteral("mrrPrecedent"), theme::TextRole::hint));
    return carte;
}

QWidget* MrrScreen::etatDeclare(const models::MrrReport& r, QWidget* parent)
{
    QFrame* carte = msCarte(parent, QStringLiteral("mrrDeclares"), QColor());
    auto* v = new QVBoxLayout(carte);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    v->setSpacing(theme::space::s);
    v->addWidget(msTexte(QStringLiteral("Abonnements en cours (fiches)"), carte, QStringLiteral("mrrDeclaresTitre"),
                         theme::TextRole::subtitle));
    auto* colonnes = new QHBoxLayout;
    // Puts a figure above its caption. Both columns are added with the same stretch, so they share
    // the width of the card equally.
    const auto colonne = [&](QLabel* chiffre, const QString& legende, const QString& nom) {
        auto* c = new QVBoxLayout;
        c->setSpacing(0);
        chiffre->setWordWrap(false);
        c->addWidget(chiffre);
        c->addWidget(msTexte(legende, carte, nom, theme::TextRole::hint));
        colonnes->addLayout(c, 1);
    };
    // The invalid colour tells msGras() to keep the ordinary text colour for this figure.
    colonne(msGras(QString::number(r.abonnements.actifs), carte, QStringLiteral("mrrActifs"), 22, QColor()),
            QStringLiteral("abonnements valides"), QStringLiteral("mrrActifsLegende"));
    colonne(msGras(mrrMontant(r.abonnements.montantDosra, QStringLiteral("USD")), carte, QStringLiteral("mrrAttendu"), 22,
                   theme::infoBlue()),
            QStringLiteral("attendu par mois"), QStringLiteral("mrrAttenduLegende"));
    v->addLayout(colonnes);
    QString texte = QStringLiteral("Le montant attendu vient des fiches ; le MRR ci-dessus vient de l'argent réellement "
                                   "encaissé. L'écart, c'est ce qui est dû et pas encore rentré.");
    // The extra sentence appears from one record without an amount, since the expected total above
    // is then too low.
    if (r.abonnements.sansMontant >= 1)
        texte += QLatin1Char(' ') + QString::number(r.abonnements.sansMontant) +
                 QStringLiteral(" fiche(s) active(s) n'ont aucun montant renseigné : elles manquent au total.");
    v->addWidget(msTexte(texte, carte, QStringLiteral("mrrDeclaresNote"), theme::TextRole::hint));
    return carte;
}

QWidget* MrrScreen::courbe(const models::MrrReport& r, QWidget* parent)
{
    QFrame* carte = msCarte(parent, QStringLiteral("mrrCourbe"), QColor());
    auto* v = new QVBoxLayout(carte);
    v->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    v->setSpacing(theme::space::s);
    // The same resolved year feeds the figures, the selector and the "no subscription" text, so
    // they agree even when the chosen year has left the report.
    const qint64 annee = anneeAffichee(r, m_anneeChoisie);
    const MrrAnnee valeursAnnee = valeurs(r, annee, m_mesure);
    const theme::ThemeData& t = theme::ZeryaTheme::current();

    auto* barreOutils = new QWidget(carte);
    auto* controles = new FlowLayout(barreOutils, theme::space::m);
    controles->setContentsMargins(0, 0, 0, 0);

    auto* choixAnnee = new QWidget(barreOutils);
    auto* ha = new QHBoxLayout(choixAnnee);
    ha->setContentsMargins(0, 0, 0, 0);
    ha->setSpacing(theme::space::s);
    ha->addWidget(msTexte(QStringLiteral("Année"), choixAnnee, QStringLiteral("mrrAnneeLibelle"),
                          theme::TextRole::caption));
    auto* annees = new DropDown(choixAnnee);
    annees->setObjectName(QStringLiteral("mrrAnnee"));
    annees->setFixedWidth(120);
    for (const qint64 a : r.annees())
        annees->addItem(QString::number(a), a);
    // Set before the connection, and the connection is to activated, which Qt sends for a choice
    // made by the user and not for this call. Building the card therefore cannot set off another
    // rebuild. A year missing from the list gives -1, which selects nothing.
    annees->setCurrentIndex(annees->findData(annee));
    connect(annees, &QComboBox::activated, this,
            [this, annees](int i) { setAnnee(annees->itemData(i).toLongLong()); });
    ha->addWidget(annees);
    controles->addWidget(choixAnnee);

    // Exclusive segments of icons; the chosen one is tinted.
    const auto segments = [&](const QString& nom) {
        auto* boite = new QFrame(barreOutils);
        boite->setObjectName(nom);
        // Colours are written into the sheet as they are now; a change of theme is followed by
        // building the body again.
        boite->setStyleSheet(QStringLiteral("QFrame#%1{border:1px solid %2;border-radius:%3px;}"
                                            "QToolButton{border:none;padding:4px 10px;}"
                                            "QToolButton:checked{background:%4;}")
                                 .arg(nom, theme::css(t.divider))
                                 .arg(theme::radius::m)
                                 .arg(theme::css(mrrcolors::argent(0.15))));
        auto* h = new QHBoxLayout(boite);
        h->setContentsMargins(theme::space::hairline, theme::space::hairline, theme::space::hairline,
                              theme::space::hairline);
        h->setSpacing(0);
        // Owned by the box, so each rebuild drops the group together with its buttons.
        auto* groupe = new QButtonGroup(boite);
        groupe->setExclusive(true);
        return std::make_tuple(boite, h, groupe);
    };
    const auto segment = [&](QFrame* boite, QHBoxLayout* h, QButtonGroup* groupe, const QString& nom,
                             QStringView icone, const QString& texte, const QString& bulle, bool choisi) {
        auto* b = new QToolButton(boite);
        b->setObjectName(nom);
        b->setCheckable(true);
        b->setChecked(choisi);
        b->setCursor(Qt::PointingHandCursor);
        // The icon's colour is fixed here for the state at build time. A click changes the measure
        // or the form, which rebuilds the row, and that is how the tint moves to the new choice.
        b->setIcon(icons::icon(icone, choisi ? mrrcolors::argent() : t.onSurface, 18));
        if (!texte.isEmpty()) {
            b->setText(texte);
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        // The measures have a text and no tip; the forms are bare icons and need the tip to name
        // them.
        if (!bulle.isEmpty())
            b->setToolTip(bulle);
        groupe->addButton(b);
        h->addWidget(b);
        return b;
    };
    {
        auto [boite, h, groupe] = segments(QStringLiteral("mrrMesures"));
        QToolButton* argent = segment(boite, h, groupe, QStringLiteral("mrrMesureArgent"), u"payments",
                                      QStringLiteral("Argent"), QString(), m_mesure == MrrMesure::argent);
        QToolButton* clients = segment(boite, h, groupe, QStringLiteral("mrrMesureClients"), u"groups",
                                       QStringLiteral("Clients"), QString(), m_mesure == MrrMesure::clients);
        connect(argent, &QToolButton::clicked, this, [this] { setMesure(MrrMesure::argent); });
        connect(clients, &QToolButton::clicked, this, [this] { setMesure(MrrMesure::clients); });
        controles->addWidget(boite);
    }
    {
        auto [boite, h, groupe] = segments(QStringLiteral("mrrFormes"));
        const struct {
            MrrForme forme;
            const char16_t* icone;
            const char* nom;
            const char16_t* bulle;
        } formes[] = {{MrrForme::barres, u"bar_chart", "mrrFormeBarres", u"Barres"},
                      {MrrForme::courbe, u"show_chart", "mrrFormeCourbe", u"Courbe"},
                      {MrrForme::aire, u"area_chart", "mrrFormeAire", u"Aire"},
                      {MrrForme::secteur, u"pie_chart", "mrrFormeSecteur", u"Secteur (part de chaque mois)"}};
        for (const auto& f : formes) {
            QToolButton* b = segment(boite, h, groupe, QString::fromLatin1(f.nom), f.icone, QString(),
                                     QString::fromUtf16(f.bulle), m_forme == f.forme);
            // Copied out of the table, which is local to this function, because the lambda runs
            // long after the function has returned.
            const MrrForme forme = f.forme;
            connect(b, &QToolButton::clicked, this, [this, forme] { setForme(forme); });
        }
        controles->addWidget(boite);
    }
    v->addWidget(barreOutils);

    // A year whose figures are all 0 would give an axis without height and a ring without slices,
    // so a text takes the place of the chart.
    if (valeursAnnee.maximum > 0) {
        v->addWidget(new MrrGraphique(m_forme, m_mesure, valeursAnnee, carte));
    } else {
        auto* vide = msTexte(QStringLiteral("Aucun abonnement sur ") + QString::number(annee) + QLatin1Char('.'), carte,
                             QStringLiteral("mrrAucunAbonnement"), theme::TextRole::muted);
        vide->setAlignment(Qt::AlignCenter);
        // The same heights as kMgHauteurSecteur and kMgHauteur in mrr_graphique.cpp, so the card
        // does not jump between a year with figures and one without. Change them together.
        vide->setFixedHeight(m_forme == MrrForme::secteur ? 250 : 235);
        v->addWidget(vide);
    }

    // The ring colours its slices by month and has no pale ones, so it gets the list of months;
    // the other forms get the note on pale months, and only if the year has some.
    if (m_forme == MrrForme::secteur) {
        v->addWidget(legendeMois(valeursAnnee, carte));
    } else if (valeursAnnee.aDesMoisAVenir()) {
        auto* pale = new QWidget(carte);
        pale->setObjectName(QStringLiteral("mrrMoisPales"));
        auto* h = new QHBoxLayout(pale);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(theme::space::s);
        // The same opacity as the pale bars, so that the square matches them.
        h->addWidget(msCarre(mrrcolors::aVenir(0.30), 10, pale), 0, Qt::AlignTop);
        h->addWidget(msTexte(QStringLiteral("Les mois pâles sont à venir : déjà couverts par ceux qui ont payé "
                                            "plusieurs mois d'avance. Ce n'est pas une baisse."),
                             pale, QStringLiteral("mrrMoisPalesTexte"), theme::TextRole::hint),
                     1);
        v->addWidget(pale);
    }
    return carte;
}

QWidget* MrrScreen::legendeMois(const MrrAnnee& annee, QWidget* parent)
{
    auto* legende = new QWidget(parent);
    legende->setObjectName(QStringLiteral("mrrLegende"));
    auto* flux = new FlowLayout(legende, theme::space::m);
    flux->setContentsMargins(0, 0, 0, 0);
    // The same total as in secteurs(), so the percentages here agree with those written on the
    // slices.
    double total = 0;
    for (const double v : annee.valeurs)
        total += v;
    for (int i = 0; i < 12; ++i) {
        const double v = annee.valeurs[size_t(i)];
        // Months without a slice are left out, while slices too small for a title are listed: for
        // those, this is where the month and the share can be read.
        if (!(v > 0))
            continue;
        auto* entree = new QWidget(legende);
        auto* h = new QHBoxLayout(entree);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(theme::space::xs);
        h->addWidget(msCarre(mrrcolors::mois(i), 10, entree));
        QString texte = moisCourt(i + 1) + QStringLiteral(" — ") + valeurLue(v, m_mesure);
        // A month of 300 in a total of 6000 ends with "5 %".
        if (total > 0)
            texte += QStringLiteral(" · ") + QString::number(msArrondi(v / total * 100)) + QStringLiteral(" %");
        QLabel* l = msTexte(texte, entree, QStringLiteral("mrrLegende%1").arg(i + 1), theme::TextRole::caption);
        l->setWordWrap(false);
        h->addWidget(l);
        flux->addWidget(entree);
    }
    return legende;
}

QWidget* MrrScreen::conversion(const models::MrrReport& r, QWidget* parent)
{
    const models::ConversionReport& c = r.conversion;
    // No account counted means no rate at all, so a sentence replaces the card. The division by
    // c.total further down relies on this return.
    if (c.total == 0)
        return msTexte(QStringLiteral("Conversion après le mois offert : pas encore mesurable — le relevé n'a pas pu lire "
                                      "les dates de création des comptes Dosra."),
                       parent, QStringLiteral("mrrConversionAbsente"), theme::TextRole::hint);
    QFrame* carte = msCarte(parent, QStringLiteral("mrrConversion"), QColor(), msPourpre(0.35));
    auto* v = new QVBoxLayout(carte);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    v->setSpacing(theme::space::s);
    v->addWidget(msTexte(QStringLiteral("Conversion après le mois offert"), carte,
                         QStringLiteral("mrrConversionTitre"), theme::TextRole::subtitle));
    v->addWidget(msTexte(QStringLiteral("Tout compte Dosra reçoit un mois gratuit à sa création, sans aucune écriture. "
                                        "A converti celui dont l'abonnement a été prolongé au-delà."),
                         carte, QStringLiteral("mrrConversionExplication"), theme::TextRole::hint));
    auto* taux = new QHBoxLayout;
    taux->setSpacing(theme::space::m);
    // Rounded in thousandths first, so the rate has one decimal: 37 of 120 is 308.3, rounded to
    // 308, shown as 30.8 %.
    const double pour1000 = std::round(double(c.convertis) * 1000 / double(c.total));
    QLabel* grand = msGras(models::fixe(pour1000 / 10, 1) + QStringLiteral(" %"), carte,
                           QStringLiteral("mrrConversionTaux"), 28, theme::accentPurple());
    grand->setWordWrap(false);
    taux->addWidget(grand);
    taux->addWidget(msTexte(QString::number(c.convertis) + QStringLiteral(" convertis sur ") +
                                QString::number(c.total) + QStringLiteral(" comptes créés"),
                            carte, QStringLiteral("mrrConversionDetail")),
                    1);
    v->addLayout(taux);

    // The largest number of accounts created in one year is the full width for all the bars, so
    // their lengths can be compared from year to year.
    qint64 top = 0;
    for (const models::ConversionAnnee& a : c.parAnnee)
        top = std::max(top, a.crees);
    for (const models::ConversionAnnee& a : c.parAnnee) {
        auto* ligne = new QHBoxLayout;
        ligne->setSpacing(theme::space::m);
        QLabel* an = msTexte(QString::number(a.annee), carte, QStringLiteral("mrrConversionAnnee%1").arg(a.annee));
        an->setWordWrap(false);
        an->setFixedWidth(44);
        ligne->addWidget(an);
        // At least 2 % of the track is filled, so a year with few accounts, or none, still shows a
        // trace. The converted part has no such minimum, since a trace there would claim a
        // conversion.
        const double cree = top > 0 ? std::clamp(double(a.crees) / double(top), 0.02, 1.0) : 0.02;
        const double converti = top > 0 ? std::clamp(double(a.convertis) / double(top), 0.0, 1.0) : 0.0;
        ligne->addWidget(new MsBarre(cree, converti, carte), 1);
        QString etiquette = QString::number(a.convertis) + QLatin1Char('/') + QString::number(a.crees);
        // This share is of the year's own accounts, unlike the bar: with a longest year of 80, 10
        // converted of 40 fill an eighth of the track but read "10/40" and "25 %". A year without
        // accounts gets no percentage, which avoids dividing by zero.
        if (a.crees >= 1)
            etiquette += QStringLiteral("  ·  ") + QString::number(msArrondi(double(a.convertis) * 100 / double(a.crees))) +
                         QStringLiteral(" %");
        QLabel* l = msTexte(etiquette, carte, QStringLiteral("mrrConversionLigne%1").arg(a.annee),
                            theme::TextRole::caption);
        l->setWordWrap(false);
        ligne->addWidget(l);
        v->addLayout(ligne);
    }
    return carte;
}

QWidget* MrrScreen::note(const models::MrrReport& r, QWidget* parent)
{
    QString texte = QStringLiteral("Calculé sur ") + QString::number(r.paiements) +
                    QStringLiteral(" encaissements « Abonnement Dosra », chaque paiement étalé sur les mois qu'il couvre "
                                   "(la quantité de la ligne EST le nombre de mois). Un abonnement de douze mois pèse un "
                                   "douzième chaque mois, pas tout en une fois — c'est ce qui rend la courbe comparable "
                                   "d'un mois à l'autre, et lisible quand elle baisse.");
    // The time of the reading is optional; without it the note ends after the explanation.
    if (r.at)
        texte += QStringLiteral("\n\n") + texteReleve(*r.at);
    return msTexte(texte, parent, QStringLiteral("mrrNote"), theme::TextRole::hint);
}

QWidget* creerMrrScreen(const ScreenArgs& args, QWidget* parent)
{
    // Neither a repository factory nor an operator identifier is set, so the constructor makes its
    // own repository and takes the identifier from the cloud settings. Without a session the user
    // is empty and the screen shows its "Aucune entreprise." message.
    MrrScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.args = args;
    return new MrrScreen(std::move(deps), parent);
}

} // namespace zerya::ui
