/*
 * Shows one subscriber's account and runs the user's actions on it. The controller follows the
 * data and emits changed(), on which redessiner() picks a page of the stack and rebuilds the whole
 * content from the controller's current values. Buttons and long presses start coroutines that
 * test the rights again, open a sheet or a question through the replaceable functions of m_deps,
 * and then hand the result to the controller for writing. No action edits the display itself: what
 * was written shows when changed() comes back. Whether the user may see money decides which
 * amounts, buttons and texts are built.
 */
#include "subscribers/ui/abonne_detail_screen.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/tenant_controller.h"
#include "subscribers/ui/abonnements_calculs.h"
#include "subscribers/ui/saisie_abo_sheets.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

namespace {

// How long the left button must stay down, in milliseconds, before the row answers.
constexpr int kAboDetailAppuiLongMs = 550;

// A list row that answers a long press (or the context menu, its desktop form).
class AboDetailLigne : public QFrame {
public:
    AboDetailLigne(std::function<void()> appuiLong, QWidget* parent)
        : QFrame(parent), m_appuiLong(std::move(appuiLong))
    {
        // One press gives at most one answer, even if the button is held much longer than the
        // delay.
        m_minuteur.setSingleShot(true);
        m_minuteur.setInterval(kAboDetailAppuiLongMs);
        QObject::connect(&m_minuteur, &QTimer::timeout, this, [this] { declencher(); });
    }
    // Common end of both gestures. A row built with an empty function takes the gesture and does
    // nothing.
    void declencher()
    {
        if (m_appuiLong)
            m_appuiLong();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The left button alone starts the wait; a right click arrives through contextMenuEvent()
        // and answers at once.
        if (event->button() == Qt::LeftButton)
            m_minuteur.start();
        // QWidget's own handler would ignore the press and let it go to the parent. Accepting it
        // makes this row receive the matching release, without which the timer would not be
        // stopped.
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release after 200 ms stops the wait and nothing happens. Once the delay has passed,
        // the timer has already fired and this has no effect.
        m_minuteur.stop();
        event->accept();
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        declencher();
        event->accept();
    }

private:
    std::function<void()> m_appuiLong;
    QTimer m_minuteur;
};

QLabel* aboDetailTexte(const QString& text, QWidget* parent, const QString& name, double facteur = 1.0,
                       bool gras = false, const QColor& couleur = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Names, services and payment modes come from stored data. Plain text shows a name such as
    // "<b>Ali</b>" as typed, where the label's default would detect markup and format it.
    label->setTextFormat(Qt::PlainText);
    // The factor is relative to the label's own font: 1.7 for the balance, 0.85 for the detail
    // lines.
    QFont f = theme::ZeryaTheme::scaled(label->font(), facteur);
    f.setBold(gras);
    label->setFont(f);
    // The default colour is an invalid one and leaves the label without a style sheet, so the
    // theme goes on deciding its colour.
    if (couleur.isValid())
        label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(couleur)));
    return label;
}

// In the grey of the theme of the moment.
QLabel* aboDetailGris(QLabel* label)
{
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

QFrame* aboDetailCarte(QWidget* parent, const QString& name)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(name);
    // The rule selects the card by its object name, so the border and background do not spread to
    // the labels and rows inside it. The name must therefore be set, and be one that a style sheet
    // selector accepts. It is captured by value because the reference would not outlive this call.
    theme::ZeryaTheme::styleWith(carte, [name](const theme::ThemeData& th) {
        return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
            .arg(name, theme::css(th.surface), theme::css(th.divider))
            .arg(theme::radius::xl);
    });
    return carte;
}

QString aboDetailDate(const QDateTime& d)
{
    // An invalid date gives an empty text and is not passed on to be formatted.
    return d.isValid() ? dateAbo(d) : QString();
}

} // namespace

AbonneDetailScreen::AbonneDetailScreen(Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("abonneDetailScreen"));
    // Each function left empty gets its default here, before any widget can start an action, so
    // the action methods call them without testing them first.
    if (!m_deps.saisirPaiement)
        m_deps.saisirPaiement = &PaiementAboSheet::show;
    if (!m_deps.saisirPrestation)
        m_deps.saisirPrestation = &PrestationAboSheet::show;
    if (!m_deps.confirmer) {
        // This lambda and the two below are coroutines without captures. What they need comes in
        // as parameters held by value in their frames, so they depend on no closure staying alive.
        // The widget itself is a bare pointer and is not kept alive by this.
        m_deps.confirmer = [](QWidget* from, QString titre, QString texte) -> QCoro::Task<bool> {
            QDialog* dialog = alertDialog(from, QStringLiteral("abonneDetailConfirmation"), titre);
            // The cast is not checked at run time: it holds as long as alertDialog() gives its
            // dialog a QVBoxLayout. Changing the layout there means changing this line too.
            auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
            auto* label = new QLabel(texte, dialog);
            label->setObjectName(QStringLiteral("abonneDetailConfirmationTexte"));
            label->setWordWrap(true);
            lay->addWidget(label);
            auto* actions = new QHBoxLayout;
            actions->addStretch(1);
            auto* non = addDialogAction(actions, dialog, QStringLiteral("abonneDetailNon"), QStringLiteral("Non"));
            auto* oui = addDialogAction(actions, dialog, QStringLiteral("abonneDetailOui"), QStringLiteral("Oui"));
            QObject::connect(non, &QPushButton::clicked, dialog, &QDialog::reject);
            QObject::connect(oui, &QPushButton::clicked, dialog, &QDialog::accept);
            lay->addLayout(actions);
            QCoro::Task<int> reponse = runAlertDialog(dialog);
            const int r = co_await std::move(reponse);
            // Anything but an explicit acceptance counts as no, including Escape, which QDialog
            // turns into a rejection.
            co_return r == QDialog::Accepted;
        };
    }
    if (!m_deps.ouvrirFeuille) {
        m_deps.ouvrirFeuille = [](QWidget* from, QString nom, ScreenArgs args) -> QCoro::Task<void> {
            QCoro::Task<void> ouverte = openSheet(std::move(nom), std::move(args), QPointer<QWidget>(from));
            co_await std::move(ouverte);
        };
    }
    if (!m_deps.facture) {
        m_deps.facture = [](QWidget* from, FactureAboSheet::Entree e) -> QCoro::Task<void> {
            QCoro::Task<void> ouverte =
                FactureAboSheet::show(from, e.abonne, e.etat, e.formule, e.prestations, e.tenantId);
            co_await std::move(ouverte);
        };
    }

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_bar = new ZeryaAppBar(QStringLiteral("Abonné"), {}, nullptr, m_deps.showBack, this);
    m_bar->followWorkspace(m_deps.context.tenant);
    connect(m_bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(m_bar);

    // The order of insertion matters: 0 is the loading page, 1 the absent subscriber, 2 the
    // content. redessiner() picks the pages by these numbers. The first one added is shown from
    // the start, until an answer comes.
    m_pile = new QStackedWidget(this);
    m_pile->addWidget(loadingPage(m_pile, {}, 28, QStringLiteral("abonneDetailChargement")));
    auto* absent = aboDetailGris(aboDetailTexte(QStringLiteral("Cet abonné n'existe plus."), m_pile,
                                                QStringLiteral("abonneDetailAbsent"), 1.0, false));
    absent->setAlignment(Qt::AlignCenter);
    m_pile->addWidget(absent);
    auto* defile = new QScrollArea(m_pile);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    m_contenu = new QWidget(defile);
    m_contenu->setObjectName(QStringLiteral("abonneDetailContenu"));
    m_liste = new QVBoxLayout(m_contenu);
    m_liste->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    m_liste->setSpacing(theme::space::m);
    defile->setWidget(readableColumn(m_contenu, defile));
    m_pile->addWidget(defile);
    lay->addWidget(m_pile, 1);

    // Created after the stack and the list, because redessiner() uses both as soon as changed() is
    // connected. The screen is its parent and so deletes it. Without a user the tenant identifier
    // is an empty text.
    m_controleur = new state::AbonneDetailController(
        m_deps.abonneId,
        data::AbonnementRepository(m_deps.user ? m_deps.user->tenantId : QString(), m_deps.user, m_deps.documents),
        this);
    connect(m_controleur, &state::AbonneDetailController::changed, this, [this] { redessiner(); });
    connect(m_controleur, &state::AbonneDetailController::annonce, this, [this](const QString& m) { annoncer(m); });
}

AbonneDetailScreen::~AbonneDetailScreen() = default;

bool AbonneDetailScreen::voitArgent() const
{
    // Asked anew at each call and not stored, so each redraw and each action goes by the user's
    // present rights.
    return abo::voitArgent(m_deps.user);
}

QDateTime AbonneDetailScreen::maintenant() const
{
    return zerya::now().toLocalTime();
}

QString AbonneDetailScreen::nomEntreprise() const
{
    // A name given by the caller wins, then the workspace's display name if a tenant is loaded,
    // then the fixed text. The result heads the receipt and its subject.
    if (!m_deps.nomEntreprise.isEmpty())
        return m_deps.nomEntreprise;
    if (m_deps.context.tenant && m_deps.context.tenant->tenant())
        return m_deps.context.tenant->tenant()->displayName;
    return QStringLiteral("Zerya Business");
}

void AbonneDetailScreen::annoncer(const QString& message)
{
    SnackBar::showMessage(this, message, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

// ---------------------------------------------------------------------------
// Display

void AbonneDetailScreen::redessiner()
{
    // Until the first answer the loading page stays. After it, no subscriber means the absent
    // page, which is also where a failed first read ends, as aRecu() counts it as an answer.
    if (!m_controleur->aRecu()) {
        m_pile->setCurrentIndex(0);
        return;
    }
    const std::optional<models::Abonne>& abonne = m_controleur->abonne();
    if (!abonne) {
        m_pile->setCurrentIndex(1);
        return;
    }
    m_pile->setCurrentIndex(2);
    // A layout item does not own its widget, so both have to go. The widget's deletion is put off
    // to the event loop, as the redraw may have been set off from one of its own handlers. Just
    // widgets and a final stretch are placed in this list; a layout added directly would need
    // emptying here as well.
    while (QLayoutItem* item = m_liste->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Plan and state are read once and handed to the parts that need them, so the header and the
    // buttons are built from the same values.
    const std::optional<models::FormuleAbo> f = formule();
    const models::EtatAbonne e = etat();
    m_liste->addWidget(construireEntete(*abonne, f, e));
    m_liste->addWidget(construireActions(f));
    // A subscriber whose plan is gone, or whose plan has another mode, gets no section for
    // services, even if some were recorded.
    if (f && f->mode == models::ModeAbo::prestation) {
        m_liste->addWidget(aboDetailGris(aboDetailTexte(QStringLiteral("Prestations rendues"), m_contenu,
                                                        QStringLiteral("abonneDetailTitrePrestations"), 0.9, true)));
        m_liste->addWidget(construirePrestations());
    }
    m_liste->addWidget(aboDetailGris(aboDetailTexte(QStringLiteral("Règlements"), m_contenu,
                                                    QStringLiteral("abonneDetailTitreReglements"), 0.9, true)));
    m_liste->addWidget(construirePaiements());
    m_liste->addStretch(1);
}

QWidget* AbonneDetailScreen::construireEntete(const models::Abonne& a, const std::optional<models::FormuleAbo>& f,
                                              const models::EtatAbonne& e)
{
    // One colour, that of the status, serves for the avatar and the badge; at 15 % opacity it also
    // makes their background.
    const QColor couleur = QColor::fromRgb(models::couleurStatut(e.statut));
    QColor pale = couleur;
    pale.setAlphaF(0.15);
    QFrame* carte = aboDetailCarte(m_contenu, QStringLiteral("abonneDetailEntete"));
    auto* col = new QVBoxLayout(carte);
    col->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);

    auto* haut = new QHBoxLayout;
    auto* avatar = aboDetailTexte(a.initiales(), carte, QStringLiteral("abonneDetailAvatar"), 1.1, true);
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    // Half of the fixed width of 44 gives a radius of 22, hence a circle.
    avatar->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px;")
                              .arg(theme::css(couleur), theme::css(pale))
                              .arg(avatar->width() / 2));
    haut->addWidget(avatar);
    auto* noms = new QVBoxLayout;
    noms->addWidget(aboDetailTexte(a.titre(), carte, QStringLiteral("abonneDetailTitre"), 1.1, true));
    // A fixed plan's summary carries its price: without the money, its rhythm alone.
    const bool argent = voitArgent();
    // Kept when no plan was found for this subscriber.
    QString sousTitre = QStringLiteral("Formule supprimée");
    if (f) {
        const bool prix = argent || f->mode == models::ModeAbo::prestation;
        sousTitre = f->nom + QStringLiteral(" — ") + (prix ? f->resume() : models::phrase(f->periodicite));
    }
    auto* st = aboDetailGris(aboDetailTexte(sousTitre, carte, QStringLiteral("abonneDetailFormule"), 0.9, false));
    st->setWordWrap(true);
    noms->addWidget(st);
    haut->addLayout(noms, 1);
    auto* crayon = new QToolButton(carte);
    crayon->setObjectName(QStringLiteral("abonneDetailModifier"));
    crayon->setToolTip(QStringLiteral("Modifier"));
    // The icon is drawn in a theme colour, so it is set inside a callback that follows the theme
    // rather than once here.
    theme::ZeryaTheme::follow(
        crayon, [crayon] { crayon->setIcon(icons::icon(u"edit", theme::ZeryaTheme::current().onSurface, 20)); });
    crayon->setAutoRaise(true);
    // A click handler cannot await, so the coroutine is handed to QCoro::connect with an empty
    // continuation. The other buttons and the rows start their actions the same way.
    connect(crayon, &QToolButton::clicked, this, [this] { QCoro::connect(modifier(), this, [] {}); });
    // The form shows the arrears and the plans' prices, and saving needs the right.
    crayon->setVisible(m_controleur->peutGerer());
    haut->addWidget(crayon, 0, Qt::AlignTop);
    col->addLayout(haut);
    col->addWidget(theme::ZeryaTheme::divider(carte));

    auto* milieu = new QHBoxLayout;
    // Caption and amount share this container so that one call hides both from a user without the
    // money.
    auto* solde = new QWidget(carte);
    solde->setObjectName(QStringLiteral("abonneDetailArgent"));
    solde->setVisible(argent);
    auto* gauche = new QVBoxLayout(solde);
    gauche->setContentsMargins(0, 0, 0, 0);
    // A positive balance is owed by the subscriber, a negative one is paid ahead, and a gap of up
    // to 0.009 either way counts as zero. So 12.5 reads "Doit", -5 reads "Avance" and 0.004 reads
    // "Solde".
    const QString legende = e.solde > 0.009    ? QStringLiteral("Doit")
                            : e.solde < -0.009 ? QStringLiteral("Avance")
                                               : QStringLiteral("Solde");
    gauche->addWidget(aboDetailGris(aboDetailTexte(legende, solde, QStringLiteral("abonneDetailLegende"), 0.9, false)));
    // The warning colour starts at the same threshold as "Doit"; an advance and a zero balance
    // share the colour of an account in order.
    const QColor couleurSolde = QColor::fromRgb(
        models::couleurStatut(e.solde > 0.009 ? models::StatutAbo::expire : models::StatutAbo::aJour));
    // The caption already tells the direction, so the amount is shown without its sign: -5 appears
    // as 5 under "Avance".
    gauche->addWidget(aboDetailTexte(models::montantAbo(e.devise, std::abs(e.solde)), solde,
                                     QStringLiteral("abonneDetailSolde"), 1.7, true, couleurSolde));
    milieu->addWidget(solde, 1);
    // The hidden balance takes no room. This stretch fills its place and keeps the status and the
    // due date on the right.
    if (!argent)
        milieu->addStretch(1);
    auto* droite = new QVBoxLayout;
    auto* pastille = aboDetailTexte(models::libelle(e.statut), carte, QStringLiteral("abonneDetailStatut"), 0.85, true);
    pastille->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: %4px %5px;")
                                .arg(theme::css(couleur), theme::css(pale))
                                .arg(theme::radius::l)
                                .arg(theme::space::xs)
                                .arg(theme::space::m));
    droite->addWidget(pastille, 0, Qt::AlignRight);
    droite->addWidget(aboDetailGris(aboDetailTexte(models::phraseEcheance(e), carte,
                                                   QStringLiteral("abonneDetailEcheance"), 0.85, false)),
                      0, Qt::AlignRight);
    milieu->addLayout(droite);
    col->addLayout(milieu);

    QString ligne = QStringLiteral("Mis à sa charge %1 · réglé %2")
                        .arg(models::montantAbo(e.devise, e.du), models::montantAbo(e.devise, e.paye));
    // An amount carried over is mentioned whatever its sign; an exact zero adds nothing to the
    // line.
    if (a.reportInitial != 0)
        ligne += QStringLiteral(" · dont %1 d'arriéré repris").arg(models::montantAbo(e.devise, a.reportInitial));
    auto* bas = aboDetailGris(aboDetailTexte(ligne, carte, QStringLiteral("abonneDetailCumul"), 0.85, false));
    bas->setWordWrap(true);
    bas->setVisible(argent);
    col->addWidget(bas);
    return carte;
}

QWidget* AbonneDetailScreen::construireActions(const std::optional<models::FormuleAbo>& f)
{
    auto* rangee = new QWidget(m_contenu);
    rangee->setObjectName(QStringLiteral("abonneDetailActions"));
    auto* flow = new FlowLayout(rangee, theme::space::s);
    flow->setContentsMargins(0, 0, 0, 0);
    // Captures by reference, which is fine for a helper used just within this method. The theme
    // callback inside it lasts longer, so it copies the icon's name into a string of its own
    // instead of keeping the view.
    auto bouton = [&](const QString& nom, const QString& texte, QStringView icone, bool plein) {
        auto* b = new QPushButton(texte, rangee);
        b->setObjectName(nom);
        theme::ZeryaTheme::follow(b, [b, icone = icone.toString(), plein] {
            const theme::ThemeData& th = theme::ZeryaTheme::current();
            b->setIcon(icons::icon(icone, plein ? th.onPrimary : th.onSurface, 18));
        });
        if (plein)
            theme::ZeryaTheme::makeFilled(b);
        else
            theme::ZeryaTheme::makeOutlined(b);
        flow->addWidget(b);
        return b;
    };
    // Recording needs the subscription right: without it the entries are not offered.
    const bool droit = m_controleur->peutGerer();
    QPushButton* bEncaisser =
        bouton(QStringLiteral("abonneDetailEncaisser"), QStringLiteral("Encaisser"), u"payments", true);
    // Hidden here, whereas the invoice and service buttons below are not built at all without
    // their right. encaisser() tests the right again at the click, as this row changes only with a
    // redraw.
    bEncaisser->setVisible(droit);
    connect(bEncaisser, &QPushButton::clicked, this, [this] { QCoro::connect(encaisser(), this, [] {}); });
    // The invoice is nothing but amounts.
    if (voitArgent()) {
        QPushButton* bFacture =
            bouton(QStringLiteral("abonneDetailFacture"), QStringLiteral("Facture"), u"description", false);
        connect(bFacture, &QPushButton::clicked, this, [this] { QCoro::connect(ouvrirFacture(), this, [] {}); });
    }
    // The same conditions as at the start of saisirPrestation(), so the button is not offered
    // where the action would return without a word.
    if (f && f->mode == models::ModeAbo::prestation && droit) {
        QPushButton* p = bouton(QStringLiteral("abonneDetailPrestation"), QStringLiteral("Prestation"), u"task_alt", false);
        connect(p, &QPushButton::clicked, this, [this] { QCoro::connect(saisirPrestation(), this, [] {}); });
    }
    // Writing to the subscriber asks for neither the subscription right nor the view of money, so
    // this button is there for everyone.
    QPushButton* bEcrire = bouton(QStringLiteral("abonneDetailEcrire"), QStringLiteral("Écrire"), u"chat", false);
    connect(bEcrire, &QPushButton::clicked, this, [this] { QCoro::connect(ecrire(), this, [] {}); });
    return rangee;
}

QWidget* AbonneDetailScreen::construirePrestations()
{
    QFrame* carte = aboDetailCarte(m_contenu, QStringLiteral("abonneDetailPrestations"));
    auto* col = new QVBoxLayout(carte);
    col->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    const QList<models::Prestation>& prestations = m_controleur->prestations();
    // An empty list still gives a card, with a sentence in it, so the section's title is not left
    // alone.
    if (prestations.isEmpty()) {
        auto* vide = aboDetailGris(aboDetailTexte(QStringLiteral("Aucune prestation enregistrée."), carte,
                                                  QStringLiteral("abonneDetailPrestationsVide"), 0.9, false));
        vide->setAlignment(Qt::AlignCenter);
        col->addWidget(vide);
        return carte;
    }
    // Without the money a service reads as what was done, when and how many times.
    const bool argent = voitArgent();
    for (const models::Prestation& p : prestations) {
        // The service is captured by value: the controller's list may be replaced while the row is
        // pressed or the question is open, and a reference into it would then dangle.
        auto* ligne = new AboDetailLigne(
            [this, p] { QCoro::connect(annulerPrestation(p), this, [] {}); }, carte);
        ligne->setObjectName(QStringLiteral("abonneDetailPrestationLigne"));
        auto* rl = new QHBoxLayout(ligne);
        rl->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
        auto* textes = new QVBoxLayout;
        textes->addWidget(aboDetailTexte(p.nom, ligne, QStringLiteral("abonneDetailPrestationNom")));
        const QString quantite = texteQuantiteAbo(p.qte);
        // With the money, a quantity of 2 at a unit price of 5 reads as the quantity times the
        // price, and the row's right side shows the total. Without it the line gives the quantity
        // after "Qté" and the total is not built.
        QString sous = aboDetailDate(p.at) + QStringLiteral(" · ") +
                       (argent ? quantite + QStringLiteral(" × ") + models::montantAbo(p.devise, p.prixUnitaire)
                               : QStringLiteral("Qté ") + quantite);
        if (!p.agentNom.isEmpty())
            sous += QStringLiteral(" · ") + p.agentNom;
        textes->addWidget(
            aboDetailGris(aboDetailTexte(sous, ligne, QStringLiteral("abonneDetailPrestationDetail"), 0.85, false)));
        rl->addLayout(textes, 1);
        if (argent)
            rl->addWidget(aboDetailTexte(models::montantAbo(p.devise, p.montant()), ligne,
                                         QStringLiteral("abonneDetailPrestationMontant"), 1.0, true));
        col->addWidget(ligne);
    }
    return carte;
}

QWidget* AbonneDetailScreen::construirePaiements()
{
    QFrame* carte = aboDetailCarte(m_contenu, QStringLiteral("abonneDetailPaiements"));
    auto* col = new QVBoxLayout(carte);
    col->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    const QList<models::PaiementAbo>& paiements = m_controleur->paiements();
    if (paiements.isEmpty()) {
        auto* vide = aboDetailGris(aboDetailTexte(QStringLiteral("Aucun règlement enregistré."), carte,
                                                  QStringLiteral("abonneDetailPaiementsVide"), 0.9, false));
        vide->setAlignment(Qt::AlignCenter);
        col->addWidget(vide);
        return carte;
    }
    const QColor vert = QColor::fromRgb(models::couleurStatut(models::StatutAbo::aJour));
    // Without the money a payment is its date, its mode and who took it; its
    // proof, which states the amounts, is not offered.
    const bool argent = voitArgent();
    for (const models::PaiementAbo& p : paiements) {
        // As with the services, the row keeps its own copy of the payment. Every row answers the
        // long press, whatever the user's rights; annulerPaiement() is where the right is tested.
        auto* ligne = new AboDetailLigne([this, p] { QCoro::connect(annulerPaiement(p), this, [] {}); }, carte);
        ligne->setObjectName(QStringLiteral("abonneDetailPaiementLigne"));
        auto* rl = new QHBoxLayout(ligne);
        rl->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
        auto* icone = new QLabel(ligne);
        icone->setPixmap(icons::icon(u"receipt", vert, 20).pixmap(20, 20));
        rl->addWidget(icone);
        auto* textes = new QVBoxLayout;
        if (argent)
            textes->addWidget(aboDetailTexte(models::montantAbo(p.devise, p.montant), ligne,
                                             QStringLiteral("abonneDetailPaiementMontant"), 1.0, true));
        // Each optional part brings its own separator, so a payment without a mode reads as date
        // and agent with a single dot between them.
        QString sous = aboDetailDate(p.at);
        if (!p.mode.isEmpty())
            sous += QStringLiteral(" · ") + p.mode;
        if (!p.agentNom.isEmpty())
            sous += QStringLiteral(" · ") + p.agentNom;
        textes->addWidget(
            aboDetailGris(aboDetailTexte(sous, ligne, QStringLiteral("abonneDetailPaiementDetail"), 0.85, false)));
        rl->addLayout(textes, 1);
        // The button takes its own left presses, so holding it does not start the row's timer and
        // cannot bring up the cancellation.
        auto* preuve = new QToolButton(ligne);
        preuve->setObjectName(QStringLiteral("abonneDetailPreuve"));
        preuve->setToolTip(QStringLiteral("Envoyer la preuve"));
        theme::ZeryaTheme::follow(
            preuve, [preuve] { preuve->setIcon(icons::icon(u"send", theme::ZeryaTheme::current().onSurface, 18)); });
        preuve->setAutoRaise(true);
        connect(preuve, &QToolButton::clicked, this, [this, p] { QCoro::connect(proposerPreuve(p), this, [] {}); });
        // Hidden rather than left out, and proposerPreuve() tests the same right again when
        // called.
        preuve->setVisible(argent);
        rl->addWidget(preuve);
        col->addWidget(ligne);
    }
    return carte;
}

// ---------------------------------------------------------------------------
// Texts

models::WriteTarget AbonneDetailScreen::cible(const models::Abonne& a)
{
    models::WriteTarget t;
    t.name = a.titre();
    // The phone number goes through the repository's own conversion into an identifier, and the
    // result serves both as number and as conversation. The e-mail is carried along, so callers
    // ask canWrite() whether either leaves a way to write.
    t.phone = data::AbonnementRepository::idDepuisTelephone(a.telephone);
    t.conversationId = t.phone;
    t.email = a.email;
    return t;
}

QString AbonneDetailScreen::texteRecu(const QString& entreprise, const models::Abonne& a,
                                      const std::optional<models::FormuleAbo>& formule, const models::EtatAbonne& etat,
                                      const models::PaiementAbo& paiement)
{
    QStringList lignes;
    // The empty text gives a blank line after the heading once the lines are joined.
    lignes << QStringLiteral("Reçu de paiement — ") + entreprise << QString()
           << QStringLiteral("Bonjour %1,").arg(a.titre());
    // Both values are filled in a single pass, so nothing inside the formatted amount can be taken
    // for the second place.
    QString recu = QStringLiteral("Nous confirmons la réception de %1 le %2")
                       .arg(models::montantAbo(paiement.devise, paiement.montant), aboDetailDate(paiement.at));
    if (!paiement.mode.isEmpty())
        recu += QStringLiteral(" (%1)").arg(paiement.mode);
    lignes << recu + QLatin1Char('.');
    if (formule)
        lignes << QStringLiteral("Formule : %1.").arg(formule->nom);
    // Above 0.009 the receipt states what is left to pay. Otherwise it gives the last day covered,
    // which is the eve of the due date: with a due date of 1 April, the account is in order until
    // 31 March.
    if (etat.solde > 0.009)
        lignes << QStringLiteral("Reste à régler : %1.").arg(models::montantAbo(etat.devise, etat.solde));
    else
        lignes << QStringLiteral("Votre abonnement est à jour jusqu'au %1.")
                      .arg(models::dateTexte(etat.echeance.addDays(-1)));
    lignes << QString() << QStringLiteral("Merci de votre confiance.");
    return lignes.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------------------
// Actions

QCoro::Task<void> AbonneDetailScreen::encaisser()
{
    if (!abonne())
        co_return;
    if (!m_controleur->peutGerer()) {
        annoncer(QStringLiteral("Vous n'avez pas le droit de gérer les abonnements."));
        co_return;
    }
    // The account as it stands before the payment, handed to the entry sheet. The receipt further
    // down uses the state that comes back from the controller.
    const models::EtatAbonne etatAvant = etat();
    // The function is copied into this frame, which keeps its captures in place while the sheet it
    // opened is being awaited. The other actions do likewise.
    auto saisie = m_deps.saisirPaiement;
    QCoro::Task<std::optional<models::PaiementAbo>> feuille = saisie(this, etatAvant);
    std::optional<models::PaiementAbo> partiel = co_await guarded(this, std::move(feuille));
    // No payment came out of the sheet, so nothing is written and nothing is said.
    if (!partiel)
        co_return;
    QCoro::Task<std::optional<state::AbonneDetailController::Encaissement>> encaissement =
        m_controleur->encaisser(*partiel);
    const std::optional<state::AbonneDetailController::Encaissement> fait = co_await std::move(encaissement);
    // The controller has already announced why nothing was written.
    if (!fait)
        co_return;
    // By now the payment is recorded. With no way to write, just the receipt is given up, and the
    // message says so. The account comes from the controller's result because the live one may not
    // count this payment yet.
    const models::WriteTarget t = cible(fait->compte);
    if (!t.canWrite()) {
        annoncer(QStringLiteral(
            "Cet abonné n'a ni numéro WhatsApp ni adresse e-mail : la preuve ne peut pas partir d'ici."));
        co_return;
    }
    ScreenArgs args;
    args.context = m_deps.context;
    // This assignment replaces the whole map, so the subject and the text have to be inserted
    // after it.
    args.params = t.toMap();
    args.params.insert(QStringLiteral("sujetInitial"), QStringLiteral("Reçu de paiement — ") + nomEntreprise());
    args.params.insert(QStringLiteral("texteInitial"),
                       texteRecu(nomEntreprise(), fait->compte, fait->formule, fait->etat, fait->paiement));
    auto ouvrir = m_deps.ouvrirFeuille;
    QCoro::Task<void> ecriture = ouvrir(this, QStringLiteral("WriteToClient"), args);
    co_await std::move(ecriture);
}

QCoro::Task<void> AbonneDetailScreen::saisirPrestation()
{
    // A copy, not a reference: the same plan is used to list the services and to record the chosen
    // one, even if a live update changes the plan while the sheet is open.
    const std::optional<models::FormuleAbo> f = formule();
    if (!abonne() || !f || f->mode != models::ModeAbo::prestation)
        co_return;
    if (!m_controleur->peutGerer()) {
        annoncer(QStringLiteral("Vous n'avez pas le droit de gérer les abonnements."));
        co_return;
    }
    QCoro::Task<std::optional<QList<models::ServiceAbo>>> lecture = m_controleur->servicesProposables(*f);
    const std::optional<QList<models::ServiceAbo>> retenus = co_await std::move(lecture);
    // Covers a failed read as well as an empty offer; the controller has told which.
    if (!retenus)
        co_return;
    auto saisie = m_deps.saisirPrestation;
    QCoro::Task<std::optional<models::Prestation>> feuille = saisie(this, *retenus);
    std::optional<models::Prestation> partiel = co_await guarded(this, std::move(feuille));
    if (!partiel)
        co_return;
    QCoro::Task<void> ecriture = m_controleur->enregistrerPrestation(*partiel, *f);
    co_await std::move(ecriture);
}

QCoro::Task<void> AbonneDetailScreen::ouvrirFacture()
{
    if (!abonne() || !voitArgent())
        co_return;
    const std::optional<models::FormuleAbo> f = formule();
    // Without a plan the month stands in. It does not affect the invoice, because the two bounds
    // are used just for a pay-per-service plan.
    const models::Periodicite periode = f ? f->periodicite : models::Periodicite::mois;
    // Read once, so that both bounds come from the same day even when midnight passes between the
    // two calls.
    const QDate aujourdhui = maintenant().date();
    const QDate debut = models::debutPeriode(aujourdhui, periode);
    const QDate fin = models::periodeSuivante(aujourdhui, periode);
    FactureAboSheet::Entree e;
    e.abonne = *abonne();
    e.etat = etat();
    e.formule = f;
    e.tenantId = repository().tenantId();
    // Other plans leave the list empty. `fin` itself is excluded by prestationsEntre(), so a
    // service rendered on that day is not on this invoice.
    if (f && f->mode == models::ModeAbo::prestation)
        e.prestations = m_controleur->prestationsEntre(debut, fin);
    auto ouvrir = m_deps.facture;
    QCoro::Task<void> feuille = ouvrir(this, std::move(e));
    co_await std::move(feuille);
}

QCoro::Task<void> AbonneDetailScreen::ecrire()
{
    if (!abonne())
        co_return;
    ScreenArgs args;
    args.context = m_deps.context;
    // Opens the same sheet as the receipt does, but with the recipient alone and no subject or
    // text to start from.
    args.params = cible(*abonne()).toMap();
    auto ouvrir = m_deps.ouvrirFeuille;
    QCoro::Task<void> feuille = ouvrir(this, QStringLiteral("WriteToClient"), args);
    co_await std::move(feuille);
}

QCoro::Task<void> AbonneDetailScreen::modifier()
{
    // A reference into the controller, which a live update may change. It is read before the wait
    // and not after it.
    const std::optional<models::Abonne>& a = abonne();
    if (!a || !m_controleur->peutGerer())
        co_return;
    ScreenArgs args;
    args.context = m_deps.context;
    QVariantMap fiche = a->toMap();
    // The identifier is set explicitly on top of what toMap() gives, and passed once more on its
    // own below. The form works from this snapshot, not from the live account.
    fiche.insert(QStringLiteral("id"), a->id);
    args.params.insert(QStringLiteral("abonneId"), a->id);
    args.params.insert(QStringLiteral("abonne"), fiche);
    auto ouvrir = m_deps.ouvrirFeuille;
    QCoro::Task<void> feuille = ouvrir(this, QStringLiteral("AbonneFormSheet"), args);
    co_await std::move(feuille);
}

QCoro::Task<void> AbonneDetailScreen::proposerPreuve(models::PaiementAbo paiement)
{
    if (!abonne() || !voitArgent())
        co_return;
    const models::WriteTarget t = cible(*abonne());
    if (!t.canWrite()) {
        annoncer(QStringLiteral(
            "Cet abonné n'a ni numéro WhatsApp ni adresse e-mail : la preuve ne peut pas partir d'ici."));
        co_return;
    }
    ScreenArgs args;
    args.context = m_deps.context;
    args.params = t.toMap();
    args.params.insert(QStringLiteral("sujetInitial"), QStringLiteral("Reçu de paiement — ") + nomEntreprise());
    // The amount and date are those of the chosen payment, but plan and state are today's. The
    // proof of an old payment can thus read "Reste à régler" because of what has been charged
    // since.
    args.params.insert(QStringLiteral("texteInitial"), texteRecu(nomEntreprise(), *abonne(), formule(), etat(), paiement));
    auto ouvrir = m_deps.ouvrirFeuille;
    QCoro::Task<void> feuille = ouvrir(this, QStringLiteral("WriteToClient"), args);
    co_await std::move(feuille);
}

QCoro::Task<void> AbonneDetailScreen::annulerPaiement(models::PaiementAbo paiement)
{
    // The long press reaches this method without any right having been tested, so a refusal is
    // told here and not passed over in silence.
    if (!m_controleur->peutGerer()) {
        annoncer(QStringLiteral("Vous n'avez pas le droit de gérer les abonnements."));
        co_return;
    }
    const QString texte = QStringLiteral("%1 sont retirés de ce qu'il a payé. À ne faire que pour une saisie en double.")
                              .arg(models::montantAbo(paiement.devise, paiement.montant));
    auto confirmer = m_deps.confirmer;
    QCoro::Task<bool> question = confirmer(this, QStringLiteral("Annuler ce règlement ?"), texte);
    const bool oui = co_await guarded(this, std::move(question));
    // The controller is not called before a yes. It then announces the outcome itself, so nothing
    // is said here.
    if (!oui)
        co_return;
    QCoro::Task<void> ecriture = m_controleur->annulerPaiement(paiement);
    co_await std::move(ecriture);
}

QCoro::Task<void> AbonneDetailScreen::annulerPrestation(models::Prestation prestation)
{
    if (!m_controleur->peutGerer()) {
        annoncer(QStringLiteral("Vous n'avez pas le droit de gérer les abonnements."));
        co_return;
    }
    // The amount is the whole of the service, quantity included, not its unit price. Name and
    // amount are filled in one pass, so a service named "Remise %2" keeps its name as typed.
    const QString texte = QStringLiteral("« %1 » sort de sa facture, et %2 lui sont retirés du même geste.")
                              .arg(prestation.nom, models::montantAbo(prestation.devise, prestation.montant()));
    auto confirmer = m_deps.confirmer;
    QCoro::Task<bool> question = confirmer(this, QStringLiteral("Annuler cette prestation ?"), texte);
    const bool oui = co_await guarded(this, std::move(question));
    if (!oui)
        co_return;
    // The copy taken when the row was built is what gets cancelled, so the question and the write
    // concern the same service even if the list moved in between.
    QCoro::Task<void> ecriture = m_controleur->annulerPrestation(prestation);
    co_await std::move(ecriture);
}

} // namespace zerya::ui
