/*
 * Shows what each sales agent is owed over a period as a scrolling list of cards, with totals by
 * currency, a search, a PDF export and sheets for paying and settings. The state object m_etat
 * loads statements in batches: lotRecu() fits the built cards to the new list, and montrer() then
 * chooses the page and updates the bars. m_carteDe holds one slot per statement, in the model's
 * order, null until the card is first shown. It must match the model's list in size and order
 * before a card is asked for. Cards are built four rows at a time as scrolling nears the end, and
 * are kept across searches and reloads where their content allows.
 */
#include "pay/ui/commercial_decompte_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "pay/services/decompte_pdf.h"
#include "pay/state/decomptes_commerciaux_model.h"
#include "pay/ui/payer_commercial_sheet.h"
#include "pay/ui/performance_longue.h"
#include "pay/ui/situation_financiere.h"
#include "session/auth_controller.h"
#include "session/tenant_controller.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/icon_button.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/paged_rows.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/load_failure.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/date_range_dialog.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMultiHash>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>


namespace zerya::ui {

namespace {

constexpr int kDecompteIconeAction = 22;
constexpr int kDecompteIconeBouton = 18;
constexpr int kDecompteIconeVide = 42;
constexpr int kDecompteMontantTotal = 22;
// Fixed width of the day column in the transport sheet, so that the counts start at the same place
// on each row.
constexpr int kDecompteColonneJour = 90;
// Cards are tall: a window shows two to four of them.
constexpr int kDecompteCartesParPage = 4;
constexpr double kDecompteFondPartiel = 0.12;
constexpr double kDecompteFondTotal = 0.08;
constexpr double kDecompteBordTotal = 0.22;

QToolButton* decompteAction(QStringView icone, const QString& infobulle, const char* nom, QWidget* parent)
{
    return iconToolButton(icone.toString(), infobulle, QString::fromLatin1(nom), kDecompteIconeAction, parent, true);
}

// The object name is more than a label for lookups: style sheets here select on it, as with
// QLabel#decomptePartiel, so a rename must reach both places. Wrapping is on for each text made
// here, hence a card's height depends on its width.
QLabel* decompteTexte(const QString& texte, const char* nom, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(QString::fromLatin1(nom));
    label->setWordWrap(true);
    return label;
}

// A card drawn by hand: a style sheet on the frame would restyle every
// widget inside it, and a page holds many. It keeps the statement it shows
// and the widgets a later statement of the agent may rewrite in place.
class DecompteCarte : public QFrame {
public:
    using QFrame::QFrame;

    // What the card's buttons act on. Their handlers read it at the moment of the click, so
    // replacing it is enough for them to follow a newer statement.
    models::DecompteCommercial decompte;
    // The performances the card was built with. The performance block is not rewritten later, so
    // remettre() compares them with the new ones and refuses the card when they differ.
    CommercialDecompteScreen::Performances perfs;
    // These four pointers are set by carte() and belong to the card through Qt's parenting.
    // remettre() uses them without a null test, so a card must have been built by carte() to be
    // reused.
    QLabel* nom = nullptr;
    QLabel* comptes = nullptr;
    QLabel* base = nullptr;
    SituationFinanciere* situation = nullptr;
    bool payer = false; // the "Payer" button shows

protected:
    // The theme is read at each paint, so a change of look needs just a repaint of the card.
    void paintEvent(QPaintEvent*) override
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(t.divider, 1));
        p.setBrush(t.surface);
        // A one-pixel pen is centred on its path, so the rectangle is pulled in by half a pixel to
        // fill whole pixels. On a card 300 wide the path runs from 0.5 to 299.5 and the line
        // covers pixels 0 and 299; without this it would be blurred, with its outer half cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::l, theme::radius::l);
    }
};

// The business as its documents name it when the invoice settings give no
// name: the workspace's; empty when it has none either.
QString decompteNomEntreprise(const state::AppContext& context)
{
    if (!context.tenant || !context.tenant->tenant())
        return {};
    return context.tenant->tenant()->businessName();
}

} // namespace

std::pair<QDate, QDate> CommercialDecompteScreen::periodeParDefaut(QDate aujourdhui)
{
    return pay::periodeParDefaut(aujourdhui);
}

QString CommercialDecompteScreen::textePeriode(QDate du, QDate au)
{
    return models::jourMoisTexte(du) + QStringLiteral(" → ") + models::jourMoisTexte(au);
}

QString CommercialDecompteScreen::cleDuJour(QDate jour)
{
    return pay::cleDuJour(jour);
}

CommercialDecompteScreen::CommercialDecompteScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("commercialDecompteScreen"));
    pay::DecomptesCommerciaux::Sources sources;
    // The sources are moved out of m_deps, which no longer holds usable ones afterwards: loads
    // have to go through m_etat. The user, the context and the back callback stay in m_deps and
    // are read throughout.
    sources.decompte = std::move(m_deps.decompte);
    sources.performance = std::move(m_deps.performance);
    sources.decompteTranche = std::move(m_deps.decompteTranche);
    sources.performanceTranche = std::move(m_deps.performanceTranche);
    m_etat = new pay::DecomptesCommerciaux(m_deps.user ? m_deps.user->tenantId : QString(), std::move(sources), this);
    // Borrowed from m_etat, which is a child of this screen; it is not to be deleted here.
    m_modele = m_etat->modele();
    connect(m_etat, &pay::DecomptesCommerciaux::changed, this, &CommercialDecompteScreen::montrer);
    // For a given batch, lotRecu() has to run before montrer(): carteDeLigne() looks cards up in
    // m_carteDe by statement index, and that list takes its new size in lotRecu().
    connect(m_etat, &pay::DecomptesCommerciaux::lotRecu, this, &CommercialDecompteScreen::lotRecu);
    const bool admin = m_deps.user && m_deps.user->isAdmin();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QList<QWidget*> actions;
    m_pdf = decompteAction(u"picture_as_pdf", QStringLiteral("Sortir l'état à payer"), "decomptePdf", this);
    connect(m_pdf, &QToolButton::clicked, this, &CommercialDecompteScreen::exporter);
    actions << m_pdf;
    QToolButton* aide = decompteAction(u"help_outline", QStringLiteral("Comment ça se calcule"), "decompteAide", this);
    connect(aide, &QToolButton::clicked, this, [this] {
        ScreenArgs args;
        args.context = m_deps.context;
        QCoro::connect(openSheet(QStringLiteral("ExpliquerTraitementSheet"), args, this), this, [] {});
    });
    actions << aide;
    if (admin) {
        QToolButton* reglages =
            decompteAction(u"settings", QStringLiteral("Régler le traitement"), "decompteReglages", this);
        // Two empty arguments mean the house scheme; a card's own button passes the agent's uid
        // and name instead.
        connect(reglages, &QToolButton::clicked, this, [this] { reglerTraitement({}, {}); });
        actions << reglages;
    }
    m_barre = new ZeryaAppBar(QStringLiteral("Décompte des commerciaux"), actions, nullptr, m_deps.avecRetour, this);
    m_barre->setObjectName(QStringLiteral("decompteAppBar"));
    m_barre->followWorkspace(m_deps.context.tenant);
    connect(m_barre, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    layout->addWidget(m_barre);

    auto* colonne = new QWidget(this);
    auto* contenu = new QVBoxLayout(colonne);
    contenu->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, 0);
    contenu->setSpacing(theme::space::s);

    auto* periode = new QHBoxLayout;
    m_periode = new QPushButton(colonne);
    m_periode->setObjectName(QStringLiteral("decomptePeriode"));
    m_periode->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::makeOutlined(m_periode);
    // The icon is rendered in a theme colour, so it must be made again when the theme changes. The
    // button is captured by itself, because the callback needs nothing else of the screen.
    theme::ZeryaTheme::follow(m_periode, [b = m_periode] {
        b->setIcon(icons::icon(u"date_range", theme::ZeryaTheme::current().primary, kDecompteIconeBouton));
    });
    connect(m_periode, &QPushButton::clicked, this, &CommercialDecompteScreen::demanderPeriode);
    periode->addWidget(m_periode);
    m_recalculer = new QToolButton(colonne);
    m_recalculer->setObjectName(QStringLiteral("decompteRecalculer"));
    m_recalculer->setToolTip(QStringLiteral("Recalculer"));
    m_recalculer->setAccessibleName(QStringLiteral("Recalculer"));
    m_recalculer->setAutoRaise(true);
    m_recalculer->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::follow(m_recalculer, [b = m_recalculer] {
        b->setIcon(icons::icon(u"refresh", theme::ZeryaTheme::current().primary, kDecompteIconeAction));
    });
    connect(m_recalculer, &QToolButton::clicked, this, &CommercialDecompteScreen::charger);
    periode->addWidget(m_recalculer);
    periode->addStretch(1);
    contenu->addLayout(periode);

    m_recherche = new ZeryaSearchField(
        [this](const QString& texte) {
            // A search reads nothing again: the model filters the statements it has, and montrer()
            // is called directly to show the result.
            m_modele->setRecherche(texte);
            m_recherche->setTrailing(false, !texte.isEmpty());
            montrer();
        },
        QStringLiteral("Rechercher un agent…"), {}, {}, colonne);
    m_recherche->setObjectName(QStringLiteral("decompteRecherche"));
    contenu->addWidget(m_recherche);

    m_partielBande = decompteTexte(
        QStringLiteral("Période trop large : le calcul a été borné et ces chiffres sont incomplets. Resserrez la "
                       "période avant de payer quoi que ce soit."),
        "decomptePartiel", colonne);
    theme::ZeryaTheme::styleWith(m_partielBande, [](const theme::ThemeData& t) {
        return QStringLiteral("QLabel#decomptePartiel{background:%1;color:%2;border-radius:%3px;padding:%4px;}")
            .arg(theme::css(theme::cautionAmber(kDecompteFondPartiel)))
            .arg(theme::css(t.onSurface))
            .arg(theme::radius::l)
            .arg(theme::space::m);
    });
    contenu->addWidget(m_partielBande);

    m_totalBande = new QFrame(colonne);
    m_totalBande->setObjectName(QStringLiteral("decompteTotal"));
    // The selector names this one frame. Without it the background and border would also apply to
    // the labels inside, which are frames too.
    m_totalBande->setStyleSheet(QStringLiteral("QFrame#decompteTotal{background:%1;border:1px solid %2;"
                                               "border-radius:%3px;}")
                                    .arg(theme::css(theme::brandRed(kDecompteFondTotal)))
                                    .arg(theme::css(theme::brandRed(kDecompteBordTotal)))
                                    .arg(theme::radius::l));
    m_totalPlace = new QVBoxLayout(m_totalBande);
    m_totalPlace->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    m_totalPlace->setSpacing(theme::space::xs);
    QLabel* legende = decompteTexte(QStringLiteral("À SORTIR DE LA CAISSE"), "decompteTotalLegende", m_totalBande);
    legende->setStyleSheet(QStringLiteral("font-weight:bold;letter-spacing:1px;font-size:%1px;color:%2;")
                               .arg(theme::text::caption)
                               .arg(theme::css(theme::brandRed())));
    m_totalPlace->addWidget(legende);
    auto* montants = new QWidget(m_totalBande);
    montants->setObjectName(QStringLiteral("decompteTotalMontants"));
    // Amounts in several currencies wrap onto further lines when the window is narrow. The labels
    // are added by bandeauTotal(), once the currencies are known.
    m_totalFlux = new FlowLayout(montants, theme::space::l);
    m_totalPlace->addWidget(montants);
    m_totalAgents = decompteTexte({}, "decompteTotalAgents", m_totalBande);
    theme::ZeryaTheme::setTextRole(m_totalAgents, theme::TextRole::hint);
    m_totalPlace->addWidget(m_totalAgents);
    contenu->addWidget(m_totalBande);

    // One page shows at a time: loading, failure, no agent, no match, or the cards. montrer()
    // makes the choice, and pageSiProche() relies on the current page to know whether the cards
    // are on screen.
    m_corps = new QStackedWidget(colonne);
    m_corps->setObjectName(QStringLiteral("decompteCorps"));
    m_anneau = loadingPage(m_corps, QStringLiteral("decompteChargement"));
    m_corps->addWidget(m_anneau);
    // Left empty here: montrer() fills it with the message of the failure that happened.
    m_panne = new QWidget(m_corps);
    m_pannePlace = new QVBoxLayout(m_panne);
    m_pannePlace->setContentsMargins(0, 0, 0, 0);
    m_corps->addWidget(m_panne);

    m_vide = new QWidget(m_corps);
    m_vide->setObjectName(QStringLiteral("decompteVide"));
    auto* vide = new QVBoxLayout(m_vide);
    vide->addStretch(1);
    vide->addWidget(icons::glyphLabel(u"badge", theme::ZeryaTheme::current().hint, kDecompteIconeVide, m_vide), 0,
                    Qt::AlignHCenter);
    QLabel* videTitre = decompteTexte(QStringLiteral("Aucun agent commercial."), "decompteVideTitre", m_vide);
    videTitre->setAlignment(Qt::AlignCenter);
    QFont gras = videTitre->font();
    gras.setBold(true);
    videTitre->setFont(gras);
    vide->addWidget(videTitre);
    QLabel* videTexte = decompteTexte(
        QStringLiteral("Cet écran compte les employés dont le RÔLE est « commercial ». Donnez ce rôle dans les "
                       "utilisateurs, puis posez le traitement de la maison."),
        "decompteVideTexte", m_vide);
    videTexte->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(videTexte, theme::TextRole::hint);
    vide->addWidget(videTexte);
    vide->addStretch(2);
    m_corps->addWidget(m_vide);

    m_aucun = decompteTexte({}, "decompteAucun", m_corps);
    m_aucun->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_corps->addWidget(m_aucun);

    m_defilement = new QScrollArea(m_corps);
    m_defilement->setObjectName(QStringLiteral("decompteCartes"));
    m_defilement->setFrameShape(QFrame::NoFrame);
    m_defilement->setWidgetResizable(true);
    auto* liste = new QWidget(m_defilement);
    m_cartes = new QVBoxLayout(liste);
    m_cartes->setContentsMargins(0, 0, 0, theme::space::l);
    m_cartes->setSpacing(theme::space::snug);
    // The stretch stays the last item and holds the cards at the top. Insertions therefore go at a
    // counted position before it; a card added at the end of the layout would land below the empty
    // space.
    m_cartes->addStretch(1);
    m_defilement->setWidget(liste);
    connect(m_defilement->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CommercialDecompteScreen::pageSiProche);
    // Short cards may not fill a tall window: the next page follows the layout.
    connect(m_defilement->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &CommercialDecompteScreen::pageSiProche);
    m_corps->addWidget(m_defilement);
    contenu->addWidget(m_corps, 1);
    layout->addWidget(readableColumn(colonne, this), 1);

    // Last, because montrer() touches nearly every widget built above and a load can bring it on.
    charger();
}

CommercialDecompteScreen::~CommercialDecompteScreen()
{
    // From here montrer() and pageSiProche() return at once, so that neither works on widgets
    // being torn down.
    m_ferme = true;
}

// Starts the load and returns; what it brings comes back through lotRecu() and montrer(). The
// refresh button, the retry on the failure page, a payment and the closing of the settings all
// come through here.
void CommercialDecompteScreen::charger()
{
    m_etat->charger();
}

void CommercialDecompteScreen::choisirPeriode(QDate du, QDate au)
{
    m_etat->choisirPeriode(du, au);
}

// `joints` means the batch continues the list: statements already there keep their index, so their
// cards keep their slots and the new ones get null slots. With 6 statements and 4 more, slots 0 to
// 5 are untouched and 6 to 9 are null. Otherwise the list was replaced, and garderCartes() matches
// the old cards to it.
void CommercialDecompteScreen::lotRecu(const QList<models::DecompteCommercial>& anciens,
                                       const QHash<QString, Performances>& anciennes, bool joints, bool fin)
{
    if (joints)
        m_carteDe.resize(m_modele->decomptes().size(), nullptr);
    else
        garderCartes(anciens, anciennes);
    // Scrolled to the last of the first cards, the next ones follow.
    if (fin)
        QMetaObject::invokeMethod(this, &CommercialDecompteScreen::pageSiProche, Qt::QueuedConnection);
}

void CommercialDecompteScreen::demanderPeriode()
{
    // The calendar goes up to tomorrow's date: on 10 March at 15:00 the last day that can be
    // picked is 11 March.
    const QDate dernier = zerya::now().addSecs(24 * 3600).toLocalTime().date();
    const std::optional<DateRange> initiale = DateRange{m_etat->du().startOfDay(), m_etat->au().startOfDay()};
    QCoro::connect(DateRangeDialog::pick(this, QString(), QDate(2023, 1, 1), dernier, initiale), this,
                   [this](const std::optional<DateRange>& choix) {
                       // A dialog closed without a choice gives no value, and the period stays as
                       // it was with no new load.
                       if (choix)
                           choisirPeriode(choix->start.date(), choix->end.date());
                   });
}

void CommercialDecompteScreen::exporter()
{
    // Both dates are copied before the export starts, so the file is named after the period asked
    // for even if another is chosen while the PDF is being made.
    const QDate du = m_etat->du();
    const QDate au = m_etat->au();
    // Runs when the export ends, with either the bytes or an error. The parameter is taken by
    // value so that the bytes can be moved on to the viewer instead of copied.
    const auto fait = [this, du, au](Attempt<QByteArray> pdf) {
        if (!pdf) {
            SnackBar::failure(this, QStringLiteral("État impossible à sortir : ") + errorText(pdf.error()));
            return;
        }
        QCoro::connect(services::ouvrirPdf(this, std::move(*pdf), services::DecomptePdf::fileName(du, au)), this,
                       [] {});
    };
    QCoro::connect(m_etat->exporter(decompteNomEntreprise(m_deps.context)), this, fait);
}

// Takes the statement by value: the card it came from may be rewritten or removed by a load while
// the sheet is open.
void CommercialDecompteScreen::payer(models::DecompteCommercial decompte)
{
    // The user as he is now: a cash desk given since the screen opened counts.
    std::optional<models::AppUser> payeur = m_deps.user;
    // Without a session, or with nobody signed in, the user given when the screen was opened is
    // kept.
    if (m_deps.context.auth && m_deps.context.auth->user())
        payeur = m_deps.context.auth->user();
    QCoro::connect(PayerCommercialSheet::ouvrir(this, std::move(decompte), std::move(payeur),
                                                {m_etat->du(), m_etat->au()}, m_deps.context),
                   this, [this](bool paye) {
                       // A payment changes what the statements say, so they are read again; a
                       // sheet left without paying costs no load.
                       if (paye)
                           charger();
                   });
}

void CommercialDecompteScreen::reglerTraitement(QString uid, QString nom)
{
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    // Without a uid no parameter is passed, and the sheet is opened for the house scheme.
    if (!uid.isEmpty()) {
        args.params.insert(QStringLiteral("agentUid"), uid);
        args.params.insert(QStringLiteral("agentName"), nom);
    }
    // The sheet does not say whether something was saved, so the statements are read again
    // whenever it closes.
    QCoro::connect(openSheet(QStringLiteral("CommercialReglagesScreen"), args, this), this, [this] { charger(); });
}

QCoro::Task<void> CommercialDecompteScreen::detailDesJours(models::DecompteCommercial d)
{
    // The builder holds its own copy of the statement, so it depends neither on the card nor on
    // the model's list.
    SheetBuilder builder = [d](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new QWidget(&sheet);
        contenu->setObjectName(QStringLiteral("decompteJours"));
        auto* layout = new QVBoxLayout(contenu);
        layout->setContentsMargins(0, 0, 0, theme::space::xl);
        layout->setSpacing(theme::space::s);
        layout->addWidget(
            new SheetHeader(QStringLiteral("Transport de ") + d.nom, {}, {}, SheetHeader::standardInsets(), contenu));
        auto* corps = new QVBoxLayout;
        corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
        corps->setSpacing(theme::space::xs);
        layout->addLayout(corps);
        QLabel* explication = decompteTexte(
            QStringLiteral("Chaque journée est examinée seule. Compter sur le total de la semaine paierait deux "
                           "journées à qui n'a travaillé qu'une fois."),
            "decompteJoursExplication", contenu);
        theme::ZeryaTheme::setTextRole(explication, theme::TextRole::hint);
        corps->addWidget(explication);
        const QString muet = theme::css(theme::ZeryaTheme::current().hint);
        for (const models::JourneeTransport& j : d.transportDetail) {
            auto* rangee = new QHBoxLayout;
            auto* jour = new QLabel(pay::DecomptesCommerciauxModel::jourLisible(j.jour), contenu);
            jour->setFixedWidth(kDecompteColonneJour);
            rangee->addWidget(jour);
            // The target is written only when there is one: 12 done for a target of 10 gives "12 /
            // 10", while 12 with a target of 0 gives "12".
            const QString compte = j.objectif >= 1
                                       ? QString::number(j.fait) + QStringLiteral(" / ") + QString::number(j.objectif)
                                       : QString::number(j.fait);
            auto* fait = new QLabel(compte, contenu);
            fait->setObjectName(QStringLiteral("decompteJourCompte"));
            rangee->addWidget(fait, 1);
            auto* montant =
                new QLabel(j.du > 0 ? models::montantTexte(j.du, d.transportDevise) : QStringLiteral("—"), contenu);
            montant->setObjectName(QStringLiteral("decompteJourMontant"));
            montant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // A day that pays nothing is greyed, count and dash alike, so that the paid days stand
            // out.
            if (!(j.du > 0)) {
                fait->setStyleSheet(QStringLiteral("color:%1;").arg(muet));
                montant->setStyleSheet(QStringLiteral("color:%1;").arg(muet));
            }
            rangee->addWidget(montant);
            corps->addLayout(rangee);
        }
        corps->addWidget(theme::ZeryaTheme::divider(contenu));
        auto* total = new QHBoxLayout;
        auto* totalLibelle = new QLabel(QStringLiteral("Total"), contenu);
        auto* totalMontant = new QLabel(models::montantTexte(d.transportTotal, d.transportDevise), contenu);
        totalMontant->setObjectName(QStringLiteral("decompteJoursTotal"));
        QFont gras = totalLibelle->font();
        gras.setBold(true);
        totalLibelle->setFont(gras);
        totalMontant->setFont(gras);
        total->addWidget(totalLibelle, 1);
        total->addWidget(totalMontant);
        corps->addLayout(total);
        layout->addStretch(1);
        return contenu;
    };
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    // The coroutine ends when the sheet closes; until then its frame keeps `d` alive.
    co_await showZeryaSheet(this, builder, options);
}

// Its labels stay: only the amounts' texts change, and the labels are made
// anew only when the currencies do.
void CommercialDecompteScreen::bandeauTotal()
{
    const models::MontantsParDevise& totaux = m_modele->totaux();
    // m_totalDevises and m_totalMontants run in parallel: label i shows currency i. They are
    // emptied and refilled together, or the loop below would write an amount into another
    // currency's label. A total going from 100 to 150 in the same currency just changes a text,
    // while a second currency appearing makes the labels anew.
    if (totaux.keys() != m_totalDevises) {
        clearLayout(m_totalFlux);
        m_totalMontants.clear();
        m_totalDevises = totaux.keys();
        QWidget* montants = m_totalFlux->parentWidget();
        for (const QString& devise : m_totalDevises) {
            auto* m = new QLabel(montants);
            m->setObjectName(QStringLiteral("decompteTotal_") + devise);
            m->setStyleSheet(QStringLiteral("font-weight:800;font-size:%1px;color:%2;")
                                 .arg(kDecompteMontantTotal)
                                 .arg(theme::css(theme::brandRed())));
            m_totalFlux->addWidget(m);
            m_totalMontants << m;
        }
    }
    for (int i = 0; i < m_totalDevises.size(); ++i)
        m_totalMontants.at(i)->setText(models::montantTexte(totaux.value(m_totalDevises.at(i)), m_totalDevises.at(i)));
    // Counts the whole load, not the rows the search leaves, because the totals above also cover
    // the whole load.
    m_totalAgents->setText(QString::number(m_modele->decomptes().size()) + QStringLiteral(" agent(s)"));
}

// Brings the whole screen in line with m_etat and the model. It keeps no progress of its own, so
// it can be called after any change, and calling it again with nothing changed leaves the cards as
// they are.
void CommercialDecompteScreen::montrer()
{
    if (m_ferme)
        return;
    const int nombre = int(m_modele->decomptes().size());
    m_pdf->setEnabled(!m_etat->chargement() && nombre > 0);
    m_recalculer->setEnabled(!m_etat->chargement());
    m_periode->setText(textePeriode(m_etat->du(), m_etat->au()));
    m_recherche->setVisible(!m_etat->chargement() && m_etat->erreur().isEmpty() && nombre >= kRechercheDes);
    // Independent of the page shown: the warning stands as long as the state says that the figures
    // are partial.
    m_partielBande->setVisible(m_etat->partiel());
    const bool total = !m_etat->chargement() && m_etat->erreur().isEmpty() && !m_modele->totaux().isEmpty();
    if (total)
        bandeauTotal();
    m_totalBande->setVisible(total);

    // The first cards of a load show while the others come; what needs
    // every agent (the totals, the search, the PDF) waits for them.
    if (m_etat->chargement() && !m_etat->entame()) {
        m_corps->setCurrentWidget(m_anneau);
    } else if (!m_etat->erreur().isEmpty()) {
        // The page is emptied first, since a second failure may carry another message and would
        // otherwise be added below the first.
        clearLayout(m_pannePlace);
        QWidget* panne = loadFailure(m_etat->erreur(), [this] { charger(); }, QStringLiteral("decomptePanne"), m_panne);
        m_pannePlace->addWidget(panne);
        m_corps->setCurrentWidget(m_panne);
    } else if (nombre == 0) {
        // Tested before the row count: with no agent there are no rows either, and the page about
        // a search without a match would show instead.
        m_corps->setCurrentWidget(m_vide);
    } else if (m_modele->rowCount() == 0) {
        m_aucun->setText(QStringLiteral("Aucun agent ne correspond à « ") + m_recherche->text() +
                         QStringLiteral(" »."));
        m_corps->setCurrentWidget(m_aucun);
    } else {
        // The cards are prepared while another page may still be in front, so the list appears
        // already filled.
        montrerCartes();
        m_corps->setCurrentWidget(m_defilement);
    }
}

void CommercialDecompteScreen::montrerCartes()
{
    // A new search, or a new load, starts again from its first page.
    if (m_cartesMontrees == 0 || m_modele->recherche() != m_rechercheMontree) {
        // Remembered so that the next call with the same search does nothing here. When a later
        // batch joins the list, the cards shown stay, the scroll position with them, and the
        // further rows come through pageSiProche().
        m_rechercheMontree = m_modele->recherche();
        // From the top: left at the end of a longer list, the first page
        // would ask for the next ones at once. A page asked while it
        // scrolls is of the new rows.
        m_cartesMontrees = 0;
        m_defilement->verticalScrollBar()->setValue(0);
        // With 10 rows the first page shows 4, then 8, then 10; with 3 rows it shows 3.
        montrerLignes(std::min(m_modele->rowCount(), kDecompteCartesParPage));
        // The first page may take the place the last one had: the range then
        // does not change, and a window it does not fill asks here.
        QMetaObject::invokeMethod(this, &CommercialDecompteScreen::pageSiProche, Qt::QueuedConnection);
    }
}

// Called on scrolling, on a change of the scroll range and after a batch or a first page. The test
// on the current page matters: during the first fill the list may not be in front yet and its
// geometry would mislead, which is why montrerCartes() queues a call that runs after the page is
// switched.
void CommercialDecompteScreen::pageSiProche()
{
    if (!m_ferme && m_corps->currentWidget() == m_defilement && nearScrollEnd(m_defilement))
        ajouterPage();
}

void CommercialDecompteScreen::ajouterPage()
{
    const int total = m_modele->rowCount();
    // This bound ends the chain: each page added can change the scroll range and so ask for
    // another, until the window is filled or the rows run out.
    if (m_cartesMontrees < total)
        montrerLignes(std::min(total, m_cartesMontrees + kDecompteCartesParPage));
}

// The first `jusqua` rows of the search shown, every other card hidden: a
// keystroke shows and hides the cards built, and builds only those it shows
// for the first time.
void CommercialDecompteScreen::montrerLignes(int jusqua)
{
    // Indexed by statement, as m_carteDe is, and not by row. If a search leaves statements 2 and 5
    // of 6, rows 0 and 1 mark entries 2 and 5, and the other built cards are hidden.
    QList<bool> voulues(m_carteDe.size(), false);
    for (int row = 0; row < jusqua; ++row) {
        carteDeLigne(row);
        voulues[m_modele->indexDe(row)] = true;
    }
    // Each card shown would lay the whole list out again (and measure every
    // wrapped text of it): the list is laid out once, after.
    m_cartes->setEnabled(false);
    for (int i = 0; i < m_carteDe.size(); ++i)
        if (QWidget* c = m_carteDe.at(i); c && c->isHidden() == voulues.at(i))
            c->setVisible(voulues.at(i));
    // Enabled again before activate(), as a disabled layout would not place anything.
    m_cartes->setEnabled(true);
    m_cartes->activate();
    // Set before the event below, which can change the scroll range and so come back here through
    // pageSiProche(). That nested call must count from the rows already shown, or it would ask for
    // the same page again.
    m_cartesMontrees = jusqua;
    // The scroll range follows at once, not at the next turn of the event
    // loop: whether the next page is wanted is judged on the cards shown.
    QEvent plan(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_defilement, &plan);
}

QWidget* CommercialDecompteScreen::carteDeLigne(int ligne)
{
    // A row is a position in the search result, an index a position in the full list. Cards are
    // kept by index, so one built under a search is found again under another.
    const int index = m_modele->indexDe(ligne);
    if (QWidget* faite = m_carteDe.at(index))
        return faite;
    // In the statements' order among the cards already built.
    int place = 0;
    // Counts the cards built before this one. If statements 0, 2 and 3 have theirs, the card of
    // statement 5 goes in at position 3, and a later one for statement 1 at position 1. The result
    // is at most the number of cards, so it stays before the stretch.
    for (int i = 0; i < index; ++i)
        place += m_carteDe.at(i) ? 1 : 0;
    QWidget* nouvelle = carte(index, m_cartes->parentWidget());
    // Hidden explicitly before it joins the layout, because Qt shows a widget added to a visible
    // parent's layout unless it was hidden on purpose. montrerLignes() then shows the wanted cards
    // together.
    nouvelle->hide();
    m_cartes->insertWidget(place, nouvelle);
    m_carteDe[index] = nouvelle;
    return nouvelle;
}

// After a load, a card whose statement and performance are what it shows
// stays (a "Recalculer" mostly gives back what was there); a card of the same
// agent with the same parts shows his new statement in place (another period
// mostly changes figures alone); the others go.
void CommercialDecompteScreen::garderCartes(const QList<models::DecompteCommercial>& anciens,
                                            const QHash<QString, Performances>& anciennes)
{
    const QList<models::DecompteCommercial>& nouveaux = m_modele->decomptes();
    // The old cards not yet taken, by agent. A multi-hash, so that an agent found on several
    // statements keeps each of his cards. Index j means the same statement in `anciens` and in
    // m_carteDe, so both must still be in the old order here.
    QMultiHash<QString, int> libres;
    for (int j = 0; j < m_carteDe.size(); ++j)
        if (m_carteDe.at(j))
            libres.insert(anciens.at(j).uid, j);
    // One slot per new statement, null where a card will have to be built. On a first load there
    // are no cards, both passes end at once, and this list of nulls becomes m_carteDe.
    QList<QWidget*> gardees(nouveaux.size(), nullptr);
    for (int i = 0; i < nouveaux.size() && !libres.isEmpty(); ++i) {
        const models::DecompteCommercial& d = nouveaux.at(i);
        // A card's performance block is fixed, so an unchanged statement is not enough to keep the
        // card: the agent's performances must be equal too.
        if (!libres.contains(d.uid) || anciennes.value(d.uid) != m_etat->performances().value(d.uid))
            continue;
        for (auto it = libres.find(d.uid); it != libres.end() && it.key() == d.uid; ++it) {
            if (anciens.at(*it) == d) {
                gardees[i] = m_carteDe.at(*it);
                // The old slot is emptied as the card is taken: what is still in m_carteDe after
                // both passes is removed. The slot is read through the iterator before erase()
                // makes it invalid, and the loop is left straight after.
                m_carteDe[*it] = nullptr;
                libres.erase(it);
                break;
            }
        }
    }
    // A second pass, so that exact matches are settled first; rewriting in a single pass could
    // take a card that another statement of the same agent needed unchanged.
    for (int i = 0; i < nouveaux.size() && !libres.isEmpty(); ++i) {
        if (gardees.at(i))
            continue;
        const auto it = libres.find(nouveaux.at(i).uid);
        // remettre() changes the card only when it accepts it. A refused card stays free and is
        // removed below.
        if (it != libres.end() && remettre(m_carteDe.at(*it), i)) {
            gardees[i] = m_carteDe.at(*it);
            m_carteDe[*it] = nullptr;
            libres.erase(it);
        }
    }
    for (QWidget* c : std::as_const(m_carteDe)) {
        if (!c)
            continue;
        // Taken out of the list at once, and destroyed only when control is back in the event
        // loop, so that a handler still running in one of its buttons does not lose it midway.
        m_cartes->removeWidget(c);
        c->hide();
        c->setParent(nullptr);
        c->deleteLater();
    }
    // The kept cards laid out again in the new order, before the stretch.
    for (QWidget* c : std::as_const(gardees))
        if (c)
            m_cartes->removeWidget(c);
    int place = 0;
    for (QWidget* c : std::as_const(gardees))
        if (c)
            m_cartes->insertWidget(place++, c);
    m_carteDe = std::move(gardees);
    // Makes montrerCartes() start from the first page, which also sets what is visible: the kept
    // cards still have the visibility of the old list.
    m_cartesMontrees = 0;
}

// Asked both when a card is built and when one is reused, so that the button cannot follow two
// different rules. It takes a user with the right to pay, a statement not yet `solde()` and
// something in `du`.
bool CommercialDecompteScreen::payerMontre(const models::DecompteCommercial& d) const
{
    return m_deps.user && m_deps.user->mayCommercialPay() && !d.solde() && !d.du.isEmpty();
}

// Rewrites a built card for statement `index`, or returns false with the card untouched; the tests
// therefore all come before the first change. An agent who had no transport days and now has some
// needs a button his card lacks, so his card is refused. A new optional part in carte() needs its
// test here as well.
bool CommercialDecompteScreen::remettre(QWidget* widget, int index)
{
    // Valid because the cards in m_carteDe all come from carte(), which makes this type.
    auto* c = static_cast<DecompteCarte*>(widget);
    const models::DecompteCommercial& d = m_modele->decomptes().at(index);
    const Performances perfs = m_etat->performances().value(d.uid);
    // The parts a card has or not are made once: another set of them makes
    // another card.
    if (c->perfs != perfs || c->payer != payerMontre(d) || c->decompte.du.isEmpty() != d.du.isEmpty()
        || c->decompte.transportDetail.isEmpty() != d.transportDetail.isEmpty())
        return false;
    c->nom->setText(d.nom);
    c->comptes->setText(m_modele->comptesDe(index));
    c->base->setText(m_modele->baseDe(index));
    c->situation->setDecompte(d);
    c->decompte = d;
    return true;
}

QWidget* CommercialDecompteScreen::carte(int index, QWidget* parent)
{
    const models::DecompteCommercial& d = m_modele->decomptes().at(index);
    auto* carte = new DecompteCarte(parent);
    carte->setObjectName(QStringLiteral("decompteCarte"));
    carte->decompte = d;
    carte->perfs = m_etat->performances().value(d.uid);
    // Decided once and kept on the card: remettre() later compares it with a fresh answer.
    carte->payer = payerMontre(d);
    auto* v = new QVBoxLayout(carte);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    v->setSpacing(theme::space::xs);

    auto* tete = new QHBoxLayout;
    QLabel* nom = decompteTexte(d.nom, "decompteNom", carte);
    carte->nom = nom;
    QFont gras = nom->font();
    gras.setBold(true);
    nom->setFont(gras);
    tete->addWidget(nom, 1);
    if (m_deps.user && m_deps.user->isAdmin()) {
        auto* derogation = new QToolButton(carte);
        derogation->setObjectName(QStringLiteral("decompteDerogation"));
        derogation->setToolTip(QStringLiteral("Dérogation pour cette personne"));
        derogation->setAccessibleName(QStringLiteral("Dérogation pour cette personne"));
        derogation->setAutoRaise(true);
        derogation->setCursor(Qt::PointingHandCursor);
        // Cards outlive a change of look: their icons follow it.
        theme::ZeryaTheme::follow(derogation, [derogation] {
            derogation->setIcon(icons::icon(u"edit", theme::ZeryaTheme::current().hint, kDecompteIconeBouton));
        });
        // Captures the card and not `d`, which refers to an entry of the model's list that a later
        // load may replace.
        connect(derogation, &QToolButton::clicked, this, [this, carte] {
            reglerTraitement(carte->decompte.uid, carte->decompte.nom);
        });
        tete->addWidget(derogation);
    }
    v->addLayout(tete);

    QLabel* comptes = decompteTexte(m_modele->comptesDe(index), "decompteComptes", carte);
    theme::ZeryaTheme::setTextRole(comptes, theme::TextRole::hint);
    v->addWidget(comptes);
    carte->comptes = comptes;
    QLabel* base = decompteTexte(m_modele->baseDe(index), "decompteBase", carte);
    QFont italique = base->font();
    italique.setItalic(true);
    base->setFont(italique);
    theme::ZeryaTheme::setTextRole(base, theme::TextRole::hint);
    v->addWidget(base);
    carte->base = base;

    auto* situation = new SituationFinanciere(d, {}, {}, true, carte);
    situation->setObjectName(QStringLiteral("decompteSituation"));
    v->addWidget(situation);
    carte->situation = situation;

    if (carte->payer) {
        auto* payerBouton = new QPushButton(QStringLiteral("Payer"), carte);
        payerBouton->setObjectName(QStringLiteral("decomptePayer"));
        payerBouton->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::makeFilled(payerBouton);
        theme::ZeryaTheme::follow(payerBouton, [payerBouton] {
            payerBouton->setIcon(
                icons::icon(u"payments", theme::ZeryaTheme::current().onPrimary, kDecompteIconeBouton));
        });
        connect(payerBouton, &QPushButton::clicked, this,
                [this, carte] { payer(carte->decompte); });
        v->addWidget(payerBouton, 0, Qt::AlignLeft);
    }
    const Performances& perfs = carte->perfs;
    // An agent without performances gets neither the divider nor the block.
    if (!perfs.isEmpty()) {
        v->addWidget(theme::ZeryaTheme::divider(carte));
        auto* performance = new PerformanceLongue(perfs, QStringLiteral("Performance et évolution"), {}, carte);
        performance->setObjectName(QStringLiteral("decomptePerformance"));
        v->addWidget(performance);
    }
    // One of the parts remettre() tests: this line is there or not for the life of the card, so a
    // statement that goes from nothing due to something due needs another card.
    if (d.du.isEmpty()) {
        QLabel* rien = decompteTexte(QStringLiteral("Rien à verser sur cette période."), "decompteRien", carte);
        theme::ZeryaTheme::setTextRole(rien, theme::TextRole::hint);
        v->addWidget(rien);
    }
    if (!d.transportDetail.isEmpty()) {
        auto* jours = new QPushButton(QStringLiteral("Le transport, jour par jour"), carte);
        jours->setObjectName(QStringLiteral("decompteJoursBouton"));
        jours->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::makeTextButton(jours);
        theme::ZeryaTheme::follow(jours, [jours] {
            jours->setIcon(icons::icon(u"calendar_month", theme::ZeryaTheme::current().primary, kDecompteIconeBouton));
        });
        // The statement is copied at the click, so the open sheet keeps its figures even if a load
        // rewrites or removes the card.
        connect(jours, &QPushButton::clicked, this,
                [this, carte] { QCoro::connect(detailDesJours(carte->decompte), this, [] {}); });
        v->addWidget(jours, 0, Qt::AlignLeft);
    }
    return carte;
}

} // namespace zerya::ui
