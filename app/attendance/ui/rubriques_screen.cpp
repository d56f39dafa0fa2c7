/*
 * Lets an HR-authorised user declare, edit and withdraw the pay items of their workspace. The
 * constructor either stops at a refusal message or builds a stack of pages (list, empty, message)
 * and subscribes to the repository's live list, and each list received goes to `afficher`, which
 * rebuilds the rows. The rows and the floating button start the coroutines `editer` and
 * `desactiver`, which ask the user first, then write through the repository. Neither touches the
 * rows after a write: a success becomes visible when the live list delivers again, and only a
 * failure is announced in a snack bar.
 */
#include "attendance/ui/rubriques_screen.h"

#include "attendance/models/message_presence.h"
#include "attendance/ui/editer_rubrique_sheet.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kRubriquesBadge = 36;
constexpr int kRubriquesIcone = 20;
// Used as the bottom margin of the rows' layout, so that the list can scroll far enough for the
// last row to clear the button.
constexpr int kRubriquesPlaceBouton = 88; // under the last row, for the floating button
constexpr char kRubriquesTag[] = "[RUBRIQUES]";

// Serves both the refusal, whose text is fixed, and `m_message`, which starts empty and gets its
// text just before its page is shown.
QLabel* rubriquesCentre(const QString& texte, QWidget* parent, const QString& nom)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

// Shown when the list arrives with no item at all. The stretches of 1 above and 2 below share the
// spare height, so the block sits above the middle: with 300 px to spare, 100 go above and 200
// below.
QWidget* rubriquesPageVide(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("rubriquesVide"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(theme::space::xxl, theme::space::xxl, theme::space::xxl, theme::space::xxl);
    v->setSpacing(theme::space::s);
    v->addStretch(1);
    v->addWidget(icons::glyphLabel(u"receipt_long", QColor(), 48, page), 0, Qt::AlignHCenter);
    auto* titre = new QLabel(QStringLiteral("Aucune rubrique"), page);
    titre->setAlignment(Qt::AlignCenter);
    titre->setStyleSheet(QStringLiteral("font-weight:600;font-size:%1px;").arg(theme::text::subtitle));
    v->addWidget(titre);
    auto* texte = new QLabel(QStringLiteral("CNSS, impôt professionnel, contribution sociale, prime de transport… "
                                            "Déclarez-les ici une fois, puis dites sur chaque fiche ce qu'elles valent "
                                            "pour cette personne."),
                             page);
    texte->setAlignment(Qt::AlignCenter);
    texte->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(texte, theme::TextRole::muted);
    v->addWidget(texte);
    v->addStretch(2);
    return page;
}

} // namespace

// Has three ways out: without the right, it returns before the stack, the rows and the repository
// are set up; with the right but no tenant, it builds the pages but leaves `m_repo` empty;
// otherwise it ends by subscribing. Code added to other methods must allow for the first two.
RubriquesScreen::RubriquesScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("rubriquesScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* barre = new ZeryaAppBar(QStringLiteral("Rubriques de paie"), {}, nullptr, m_deps.showBack, this);
    barre->setObjectName(QStringLiteral("rubriquesBarre"));
    if (m_deps.context.tenant)
        barre->followWorkspace(m_deps.context.tenant);
    connect(barre, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(barre);

    // Pay items change every pay slip: the hub offers them to the HR right
    // alone, a name opened otherwise says so (and the server refuses too).
    m_autorise = m_deps.user && m_deps.user->mayHr();
    if (!m_autorise) {
        lay->addWidget(rubriquesCentre(QStringLiteral("Réservé aux administrateurs et aux responsables des ressources "
                                                      "humaines."),
                                       this, QStringLiteral("rubriquesRefus")),
                       1);
        return;
    }

    const PageBody corps = pageBody(this, QStringLiteral("rubriquesChargement"));
    m_pile = corps.stack;
    lay->addWidget(corps.widget, 1);
    auto* scroll = new QScrollArea(m_pile);
    scroll->setObjectName(QStringLiteral("rubriquesListe"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* lignes = new QWidget(scroll);
    // `afficher` takes the rows' parent from this layout, so it must stay installed on the widget
    // that scrolls.
    m_lignes = new QVBoxLayout(lignes);
    m_lignes->setContentsMargins(0, theme::space::s, 0, kRubriquesPlaceBouton);
    m_lignes->setSpacing(0);
    scroll->setWidget(readableColumn(lignes, scroll));
    m_pageListe = scroll;
    m_pile->addWidget(m_pageListe);
    m_pageVide = rubriquesPageVide(m_pile);
    m_pile->addWidget(m_pageVide);
    // One page for two cases: no tenant, and a live read that fails before the first list.
    m_message = rubriquesCentre(QString(), m_pile, QStringLiteral("rubriquesMessage"));
    m_pile->addWidget(m_message);

    auto* ajouter = new QPushButton(icons::icon(u"add", theme::onBrandRed(), kRubriquesIcone), QStringLiteral("Rubrique"),
                                    this);
    ajouter->setObjectName(QStringLiteral("rubriquesAjouter"));
    theme::ZeryaTheme::makeRaised(ajouter);
    placeFloatingButton(corps.grid, ajouter);
    // No item passed means a new one; the rows pass theirs to the same coroutine to edit it.
    connect(ajouter, &QPushButton::clicked, this, [this] { QCoro::connect(editer(std::nullopt), this, [] {}); });

    // The user can be dereferenced here only because the refusal above has already returned when
    // there is none.
    const QString tenantId = m_deps.user->tenantId;
    if (tenantId.isEmpty()) {
        // No list to follow; the sheet still opens and its save says why.
        m_message->setText(texts::aucuneEntreprise());
        m_pile->setCurrentWidget(m_message);
        return;
    }
    // From here on `m_repo` holds a value, which `desactiver` requires before it even asks its
    // question.
    m_repo.emplace(tenantId, m_deps.documents);
    // Both callbacks test this weak pointer before they touch a member, since `this` alone would
    // not tell them that the screen has been destroyed. The error callback logs first, which uses
    // nothing of the screen.
    const QPointer<RubriquesScreen> soi(this);
    m_abonnement = m_repo->watchRubriques().listen(
        [this, soi](const QList<models::RubriquePaie>& rubriques) {
            if (soi)
                afficher(rubriques);
        },
        [this, soi](std::exception_ptr echec) {
            zlog(kRubriquesTag, QStringLiteral("rubriques illisibles : ") + errorText(echec));
            // Once a list is shown it stays; the live read keeps trying.
            if (!soi || m_charge)
                return;
            m_message->setText(models::echecPresence(echec));
            m_pile->setCurrentWidget(m_message);
        });
}

RubriquesScreen::~RubriquesScreen() = default;

// Runs for each list the live read delivers and redraws everything from it. Active items come
// first, then the withdrawn ones under their own heading, each group in the order received: A
// active, B withdrawn, C active gives A, C, the heading, B.
void RubriquesScreen::afficher(const QList<models::RubriquePaie>& rubriques)
{
    m_rubriques = rubriques;
    // Set for an empty list too: from then on a failed read is only logged and leaves the current
    // page in place.
    m_charge = true;
    // Cleared before the empty test, so that rows of an earlier list do not linger behind the
    // empty page. This also removes the final stretch, which would otherwise pile up with each
    // redraw.
    clearLayout(m_lignes);
    // Tests the whole list, not just the active items: if all are withdrawn, the list page shows
    // with only the heading and its rows.
    if (rubriques.isEmpty()) {
        m_pile->setCurrentWidget(m_pageVide);
        emit listeAffichee();
        return;
    }
    QWidget* parent = m_lignes->parentWidget();
    bool retirees = false;
    for (const models::RubriquePaie& r : rubriques) {
        if (r.actif)
            m_lignes->addWidget(ligne(r, parent));
        else
            retirees = true;
    }
    if (retirees) {
        auto* tete = new QLabel(QStringLiteral("RETIRÉES"), parent);
        tete->setObjectName(QStringLiteral("rubriquesRetirees"));
        tete->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xs);
        theme::ZeryaTheme::styleWith(tete, [](const theme::ThemeData& t) {
            return QStringLiteral("color:%1;font-size:%2px;font-weight:bold;letter-spacing:1px;")
                .arg(theme::css(t.hint))
                .arg(theme::text::caption);
        });
        m_lignes->addWidget(tete);
        for (const models::RubriquePaie& r : rubriques)
            if (!r.actif)
                m_lignes->addWidget(ligne(r, parent));
    }
    // Takes up the height left over, so that a short list stays packed at the top instead of
    // spreading out.
    m_lignes->addStretch(1);
    m_pile->setCurrentWidget(m_pageListe);
    emit listeAffichee();
}

// Builds one row: a plus or minus badge, the name with the effect on net pay, and, for an active
// item, the actions. The sign, tint and wording all follow from `estGain`, so they cannot
// disagree.
QWidget* RubriquesScreen::ligne(const models::RubriquePaie& rubrique, QWidget* parent)
{
    auto* ligne = new TapFrame(parent);
    ligne->setObjectName(QStringLiteral("rubriqueLigne"));
    ligne->setProperty("rubriqueId", rubrique.id);
    ligne->setProperty("actif", rubrique.actif);
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(theme::space::l, theme::space::s, theme::space::s, theme::space::s);
    h->setSpacing(theme::space::m);

    const bool gain = rubrique.estGain();
    const QColor teinte = gain ? theme::successGreen() : theme::warningOrange();
    auto* badge = new QLabel(gain ? QStringLiteral("+") : QStringLiteral("−"), ligne);
    badge->setObjectName(QStringLiteral("rubriqueBadge"));
    badge->setProperty("gain", gain);
    badge->setFixedSize(kRubriquesBadge, kRubriquesBadge);
    badge->setAlignment(Qt::AlignCenter);
    QColor disque = teinte;
    // The disc is the sign's own tint at 14 % opacity. Its radius is half the badge's side, 18 for
    // 36, which makes the square a circle.
    disque.setAlphaF(0.14);
    badge->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:%3px;font-weight:bold;font-size:%4px;")
                             .arg(theme::css(disque), theme::css(teinte))
                             .arg(kRubriquesBadge / 2)
                             .arg(theme::text::title));
    h->addWidget(badge);

    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    auto* nom = new QLabel(rubrique.nom, ligne);
    nom->setObjectName(QStringLiteral("rubriqueNom"));
    nom->setWordWrap(true);
    QFont police = nom->font();
    police.setWeight(QFont::DemiBold);
    // A withdrawn item is struck out as well as muted, so its state does not rest on colour alone.
    police.setStrikeOut(!rubrique.actif);
    nom->setFont(police);
    if (!rubrique.actif)
        theme::ZeryaTheme::setTextRole(nom, theme::TextRole::muted);
    textes->addWidget(nom);
    auto* sens = new QLabel(gain ? QStringLiteral("Augmente le net à payer") : QStringLiteral("Diminue le net à payer"),
                            ligne);
    sens->setObjectName(QStringLiteral("rubriqueSens"));
    theme::ZeryaTheme::setTextRole(sens, theme::TextRole::hint);
    textes->addWidget(sens);
    h->addLayout(textes, 1);

    if (rubrique.actif) {
        // Only an active item is edited or withdrawn; a withdrawn one stays as it is.
        ligne->setCursor(Qt::PointingHandCursor);
        // The item is captured by value: the reference passed in belongs to a list that may be
        // gone by the time of the tap. The sheet therefore opens on the item as it was when the
        // row was drawn.
        ligne->onTap = [this, rubrique] { QCoro::connect(editer(rubrique), this, [] {}); };
        // Adds a button at the right end of the row, after the texts that take the stretch. It
        // captures locals by reference, so it may only be called while the row is being built; the
        // slots connected below capture their own copies.
        const auto bouton = [&](const QString& objet, QStringView icone, const QString& texte) {
            auto* b = new QToolButton(ligne);
            b->setObjectName(objet);
            b->setAutoRaise(true);
            b->setCursor(Qt::PointingHandCursor);
            b->setToolTip(texte);
            b->setAccessibleName(texte);
            b->setIcon(icons::icon(icone, theme::ZeryaTheme::current().hint, kRubriquesIcone));
            h->addWidget(b, 0, Qt::AlignVCenter);
            return b;
        };
        connect(bouton(QStringLiteral("rubriqueModifier"), u"edit", QStringLiteral("Modifier")), &QToolButton::clicked,
                this, [this, rubrique] { QCoro::connect(editer(rubrique), this, [] {}); });
        connect(bouton(QStringLiteral("rubriqueRetirer"), u"delete_outline", QStringLiteral("Retirer")),
                &QToolButton::clicked, this, [this, rubrique] { QCoro::connect(desactiver(rubrique), this, [] {}); });
    }
    return ligne;
}

// Opens the sheet, then writes what it returns. The item is taken by value because the coroutine
// outlives the call that started it. Past the right check, each path that runs to its end emits
// `termine`, whether cancelled, failed or saved.
QCoro::Task<void> RubriquesScreen::editer(std::optional<models::RubriquePaie> rubrique)
{
    if (!m_autorise)
        co_return;
    const std::optional<models::RubriquePaie> aEcrire =
        co_await guarded(this, EditerRubriqueSheet::show(this, std::move(rubrique)));
    // Nothing returned from the sheet means nothing to write.
    if (!aEcrire) {
        emit termine();
        co_return;
    }
    QString echec;
    if (!m_repo) {
        echec = texts::aucuneEntreprise();
    } else {
        // A copy kept in the coroutine's frame, so that the pending write works on an object that
        // lasts across the suspension rather than on the member.
        const data::PresenceRepository repo = *m_repo;
        QCoro::Task<QString> ecriture = repo.enregistrerRubrique(*aEcrire);
        // A failure comes back as a value here, so it can be put into words for the snack bar and
        // `termine` is still emitted.
        const auto ecrite = co_await attempt(this, std::move(ecriture));
        if (!ecrite)
            echec = models::echecPresence(ecrite.error());
    }
    // A success shows in the live list.
    if (!echec.isEmpty())
        SnackBar::showMessage(this, echec, SnackKind::Info);
    emit termine();
}

// Asks for confirmation, then withdraws the item by its id alone. Without the right or a
// repository it returns at once, with no question and no `termine`; after that, a refusal, a
// failure and a success all emit it.
QCoro::Task<void> RubriquesScreen::desactiver(models::RubriquePaie rubrique)
{
    if (!m_autorise || !m_repo)
        co_return;
    QCoro::Task<bool> question = confirmAlert(
        this, QStringLiteral("rubriqueRetrait"), QStringLiteral("Retirer « ") + rubrique.nom + QStringLiteral(" » ?"),
        QStringLiteral("Elle ne sera plus proposée sur les fiches ni calculée sur les prochains bulletins. Les "
                       "bulletins déjà produits la gardent — ils doivent rester lisibles."),
        QStringLiteral("Retirer"));
    const bool oui = co_await guarded(this, std::move(question));
    if (!oui) {
        emit termine();
        co_return;
    }
    const data::PresenceRepository repo = *m_repo;
    QString echec;
    QCoro::Task<void> retrait = repo.desactiverRubrique(rubrique.id);
    const auto retiree = co_await attempt(this, std::move(retrait));
    if (!retiree)
        echec = models::echecPresence(retiree.error());
    if (!echec.isEmpty())
        SnackBar::showMessage(this, QStringLiteral("Rien n'a été enregistré : ") + echec, SnackKind::Info,
                              SnackBar::kDefaultDurationMs, true);
    emit termine();
}

// Builds the screen from what the registry passes. Without an auth controller the user stays
// empty, which leads to the refusal page. `documents` is not set here and keeps its default, and
// the parent given owns the widget.
QWidget* creerRubriquesScreen(const ScreenArgs& args, QWidget* parent)
{
    RubriquesScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new RubriquesScreen(std::move(deps), parent);
}

} // namespace zerya::ui
