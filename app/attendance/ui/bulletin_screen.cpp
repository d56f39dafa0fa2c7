/*
 * Shows one worker's pay slip for one month, makes its PDF and lets an authorised person deposit a
 * salary advance. lire() fetches the reply and stores it raw in m_resultat; montrer() then chooses
 * between the ring, the error and a slip rebuilt from that reply by corps(), tableau() and
 * ligne(). pdf() works from the same stored reply, so paper and screen show the same figures.
 * avance() asks for the amount, sends it and reads the slip again. The three flows are coroutines
 * started from the constructor or a button, and they report their own failures.
 */
#include "attendance/ui/bulletin_screen.h"

#include "attendance/models/bulletin.h"
#include "attendance/models/message_presence.h"
#include "attendance/services/bulletin_pdf.h"
#include "attendance/services/entete_paie.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/models/date_texte.h"
#include "common/models/montant_saisi.h"
#include "common/models/montant_texte.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/tenant_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

namespace {

// The business as its documents name it when the invoice settings give no
// name: the workspace's; empty when it has none either.
QString bulletinNomEntreprise(const state::AppContext& context)
{
    // Two things can be absent: the controller, and the workspace it has not loaded. Both give an
    // empty name.
    if (!context.tenant || !context.tenant->tenant())
        return {};
    return context.tenant->tenant()->businessName();
}

// The slip's type, from the type scale.
constexpr int kBulletinPeriode = theme::text::label;
constexpr int kBulletinPoste = theme::text::hint;
constexpr int kBulletinTitre = theme::text::caption;
constexpr int kBulletinEnTete = theme::text::caption;
constexpr int kBulletinVide = theme::text::hint;
constexpr int kBulletinNom = theme::text::label;
constexpr int kBulletinOrigine = theme::text::caption;
constexpr int kBulletinPct = theme::text::hint;
constexpr int kBulletinMontant = theme::text::label;
constexpr int kBulletinTotalLibelle = theme::text::label;
constexpr int kBulletinTotal = theme::text::body;
constexpr int kBulletinNetLibelle = theme::text::body;
constexpr int kBulletinNet = theme::text::headline;
constexpr int kBulletinNote = theme::text::hint;
constexpr int kBulletinExplication = theme::text::caption;
constexpr qreal kBulletinEspacementTitre = 0.6;
constexpr int kBulletinIcone = 22;
constexpr int kBulletinIconeBouton = 18;
constexpr int kBulletinAnneau = 16;
// The net panel: the brand red, lightly.
constexpr qreal kBulletinFondNet = 0.06;
constexpr qreal kBulletinBordNet = 0.40;
// Columns of a section: label, percentage, amount; the total: label, amount.
constexpr int kBulletinColLibelle = 5;
// The three numbers are layout stretches, so they are shares of the width: 5, 2 and 3 out of 10.
// Header, lines and total use the same ones, which is what lines the columns up without a grid.
constexpr int kBulletinColPct = 2;
constexpr int kBulletinColMontant = 3;

const QString kBulletinAvanceDeposee =
    QStringLiteral("Avance déposée. Elle apparaît maintenant dans les dépenses à valider : la caisse sert, puis la "
                   "validation suit son cours habituel.");

QString bulletinN(double montant)
{
    return models::montantTexte(montant);
}

// A plain text of the slip: its size, weight and colour (secondary when
// `couleur` is invalid and `discret`), following the look.
QLabel* bulletinTexte(const QString& texte, const QString& nom, QWidget* parent, int taille, int graisse = QFont::Normal,
                      const QColor& couleur = {}, bool discret = false)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    // Names, posts and labels come from stored data: as plain text, a "<" in them is shown and not
    // read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // The values are captured by copy because the style is worked out again when the look changes,
    // long after this function has returned. A valid `couleur` wins over `discret`.
    theme::ZeryaTheme::styleWith(label, [taille, graisse, couleur, discret](const theme::ThemeData& t) {
        return QStringLiteral("font-size: %1px; font-weight: %2; color: %3;")
            .arg(taille)
            .arg(graisse)
            .arg(theme::css(couleur.isValid() ? couleur : (discret ? t.hint : t.onSurface)));
    });
    return label;
}

QLabel* bulletinChiffre(const QString& texte, const QString& nom, QWidget* parent, int taille, int graisse,
                        const QColor& couleur = {}, bool discret = false)
{
    // Starts from the ordinary text, then undoes the wrapping: a figure broken over two lines
    // could be misread. Aligned right, the amounts of a column end at the same edge.
    QLabel* label = bulletinTexte(texte, nom, parent, taille, graisse, couleur, discret);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

} // namespace

BulletinScreen::BulletinScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("bulletinScreen"));
    // The advance moves money: only the human-resources right offers it.
    m_mayHr = m_deps.user && m_deps.user->mayHr();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QList<QWidget*> actions;
    // Without the right the button is not created at all, so code that touches m_avance has to
    // test it first, as montrerAction() does.
    if (m_mayHr) {
        m_avance = new QToolButton(this);
        m_avance->setObjectName(QStringLiteral("bulletinAvance"));
        m_avance->setToolTip(QStringLiteral("Avance sur salaire"));
        m_avance->setAccessibleName(QStringLiteral("Avance sur salaire"));
        m_avance->setAutoRaise(true);
        m_avance->setCursor(Qt::PointingHandCursor);
        m_avance->setIconSize(QSize(kBulletinIcone, kBulletinIcone));
        // The icon is a picture in a fixed colour, so it has to be made again whenever the theme's
        // bar colour changes.
        theme::ZeryaTheme::follow(m_avance, [b = m_avance] {
            b->setIcon(icons::icon(u"payments", theme::ZeryaTheme::current().appBarForeground, kBulletinIcone));
        });
        // The empty continuation is enough: avance() shows its own messages and has no result to
        // hand over.
        connect(m_avance, &QToolButton::clicked, this, [this] { QCoro::connect(avance(), this, [] {}); });
        actions << m_avance;
    }
    m_barre = new ZeryaAppBar(m_deps.travailleur.nom, actions, nullptr, m_deps.avecRetour, this);
    m_barre->setObjectName(QStringLiteral("bulletinAppBar"));
    m_barre->followWorkspace(m_deps.context.tenant);
    connect(m_barre, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    layout->addWidget(m_barre);

    // Three pages, one per state: the ring while loading, the error text, and the scroll area that
    // receives the slip. montrer() is the one place that switches between them.
    m_pile = new QStackedWidget(this);
    m_pile->setObjectName(QStringLiteral("bulletinPile"));
    m_anneau = loadingPage(m_pile, QStringLiteral("bulletinChargement"));
    m_pile->addWidget(m_anneau);
    m_panne = new QLabel(m_pile);
    m_panne->setObjectName(QStringLiteral("bulletinErreur"));
    m_panne->setTextFormat(Qt::PlainText);
    m_panne->setWordWrap(true);
    m_panne->setAlignment(Qt::AlignCenter);
    const int marge = theme::space::xl + theme::space::xs;
    m_panne->setContentsMargins(marge, marge, marge, marge);
    m_pile->addWidget(m_panne);
    m_defilement = new QScrollArea(m_pile);
    m_defilement->setObjectName(QStringLiteral("bulletinDefilement"));
    m_defilement->setFrameShape(QFrame::NoFrame);
    // Makes the slip take the width of the area, so its labels wrap instead of calling for a
    // horizontal scroll bar.
    m_defilement->setWidgetResizable(true);
    m_pile->addWidget(m_defilement);
    layout->addWidget(m_pile, 1);

    auto* barre = new QWidget;
    barre->setObjectName(QStringLiteral("bulletinBas"));
    auto* bas = new QHBoxLayout(barre);
    bas->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::m);
    m_pdf = new QPushButton(QStringLiteral("Le bulletin en PDF"), barre);
    m_pdf->setObjectName(QStringLiteral("bulletinPdf"));
    m_pdf->setCursor(Qt::PointingHandCursor);
    m_pdf->setIconSize(QSize(kBulletinIconeBouton, kBulletinIconeBouton));
    theme::ZeryaTheme::makeRaised(m_pdf);
    // Goes through montrerBoutonPdf() and not a plain icon, so a change of look during a PDF keeps
    // the ring on the button.
    theme::ZeryaTheme::follow(m_pdf, [this] { montrerBoutonPdf(); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { QCoro::connect(pdf(), this, [] {}); });
    bas->addWidget(m_pdf, 1);
    // As wide as the slip above it.
    m_bas = readableColumn(barre, this);
    layout->addWidget(m_bas);

    // Comes after the whole construction, since it uses the pile, its pages, the bottom bar and
    // the PDF button. The read starts last, once there is a state on screen for it to replace.
    montrer();
    QCoro::connect(lire(), this, [] {});
}

BulletinScreen::~BulletinScreen()
{
    m_ferme = true;
}

QString BulletinScreen::periodeEcran(int annee, int mois)
{
    return models::initialeMajuscule(services::periodePaie(annee, mois));
}

QString BulletinScreen::moisDePaie(int annee, int mois)
{
    // The month is padded to two digits: 2025 and 3 give "2025-03". This is the form in which the
    // advance names its pay month.
    return QString::number(annee) + QLatin1Char('-') + QStringLiteral("%1").arg(mois, 2, 10, QLatin1Char('0'));
}

// Zero therefore stands for both an empty field and an unreadable one, and avance() drops it
// without calling the server.
double BulletinScreen::montantDeposer(const QString& texte)
{
    // The one reading of a typed amount: "150,5" and "150.5" alike; what
    // it refuses counts as nothing typed.
    return models::montantOuZero(texte);
}

QString BulletinScreen::commentCaSeCalcule(const models::Bulletin& b)
{
    // Two sentences for two different bases: earnings are percentages of the base salary,
    // deductions are percentages of total pay. A base salary of 1000 with 200 of earnings on top
    // means that a 10 % deduction is taken on 1200, not on 1000.
    QStringList phrases{
        QStringLiteral("Pourcentages de rémunération calculés sur le salaire de base (") + bulletinN(b.baseGains)
            + QLatin1Char(' ') + b.devise + QStringLiteral(")."),
        QStringLiteral("Pourcentages de retenue calculés sur le total de rémunération (") + bulletinN(b.baseRetenues)
            + QLatin1Char(' ') + b.devise + QStringLiteral(")."),
    };
    // The exchange rate is mentioned only when one was applied. The direction is spelled out
    // because a rate alone does not say whether amounts were multiplied or divided by it.
    if (b.applique)
        phrases << QStringLiteral("Montants ramenés en ") + b.devise + QStringLiteral(" au taux de ") + bulletinN(b.taux)
                       + QStringLiteral(", par ")
                       + (b.multiplie() ? QStringLiteral("multiplication") : QStringLiteral("division"))
                       + QLatin1Char('.');
    return phrases.join(QLatin1Char(' '));
}

// Redraws the whole screen from the members, and can be called again after any change to them. The
// tests have an order: loading first, then the error, then the slip.
void BulletinScreen::montrer()
{
    // The PDF bar depends on holding a reply, not on which page is in front.
    m_bas->setVisible(m_resultat.has_value());
    montrerBoutonPdf();
    montrerAction();
    if (m_chargement) {
        m_pile->setCurrentWidget(m_anneau);
        return;
    }
    // Tested before the result, because a second read that fails leaves the earlier reply in
    // m_resultat: the error has to win over it.
    if (!m_erreur.isEmpty()) {
        m_panne->setText(m_erreur);
        m_pile->setCurrentWidget(m_panne);
        return;
    }
    if (!m_resultat)
        return;
    // A stored reply was read once already: it reads again.
    const models::Bulletin bulletin = models::Bulletin::fromResultat(*m_resultat);
    // Read before setWidget(), which deletes the previous slip. A re-read after an advance then
    // aims for the place the person was looking at; the first slip starts at 0.
    const int position = m_defilement->widget() ? m_defilement->verticalScrollBar()->value() : 0;
    m_defilement->setWidget(corps(bulletin));
    m_defilement->verticalScrollBar()->setValue(position);
    m_pile->setCurrentWidget(m_defilement);
}

void BulletinScreen::montrerBoutonPdf()
{
    // The theme follower and montrer() both come here, so the button is tested before use.
    if (!m_pdf)
        return;
    m_pdf->setEnabled(!m_pdfEnCours);
    // During a PDF the icon is one frame of the ring, drawn for the screen's pixel ratio. The
    // button is disabled at the same time, which goes with the m_pdfEnCours test in pdf().
    m_pdf->setIcon(m_pdfEnCours
                       ? QIcon(ProgressRing::frame(kBulletinAnneau, 2, theme::onBrandRed(), 0, devicePixelRatioF()))
                       : icons::icon(u"picture_as_pdf", theme::ZeryaTheme::current().onPrimary, kBulletinIconeBouton));
}

void BulletinScreen::montrerAction()
{
    // One deposit at a time: a second press would deposit a second advance.
    if (m_avance)
        m_avance->setEnabled(m_avancesEnCours == 0);
}

QWidget* BulletinScreen::corps(const models::Bulletin& b)
{
    // Created without a parent: the page ends up in the scroll area, which owns the widget it is
    // given and deletes it when the next slip replaces it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("bulletinCorps"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(theme::space::l, theme::space::m + theme::space::xxs, theme::space::l,
                            theme::space::l + theme::space::xs);
    col->setSpacing(0);
    const int ecart = theme::space::l + theme::space::xxs;

    col->addWidget(bulletinTexte(periodeEcran(m_deps.annee, m_deps.mois), QStringLiteral("bulletinPeriode"), page,
                                 kBulletinPeriode, QFont::Normal, {}, true));
    // A post made only of spaces counts as none, so no empty line is left under the period.
    if (!m_deps.travailleur.posteNom.trimmed().isEmpty())
        col->addWidget(bulletinTexte(m_deps.travailleur.posteNom.trimmed(), QStringLiteral("bulletinPoste"), page,
                                     kBulletinPoste, QFont::Normal, {}, true));
    col->addSpacing(ecart);
    // The amounts and the total come ready from the bulletin. Nothing is added up on this screen,
    // so a total can differ from its lines only if the bulletin says so.
    col->addWidget(tableau(QStringLiteral("Éléments de rémunération"), b.remuneration, b.devise,
                           QStringLiteral("Total rémunération"), b.totalRemuneration, theme::successGreen(),
                           QStringLiteral("bulletinRemuneration")));
    col->addSpacing(ecart);
    col->addWidget(tableau(QStringLiteral("Retenues et charges"), b.retenues, b.devise,
                           QStringLiteral("Total retenues et charges"), b.totalRetenues, theme::warningOrange(),
                           QStringLiteral("bulletinRetenues")));
    col->addSpacing(ecart);

    auto* net = new QFrame(page);
    net->setObjectName(QStringLiteral("bulletinNet"));
    // The selector names the panel on purpose: QLabel derives from QFrame, so a bare QFrame rule
    // would draw the border and background around the two labels inside as well.
    net->setStyleSheet(QStringLiteral("QFrame#bulletinNet{background:%1;border:1px solid %2;border-radius:%3px;}")
                           .arg(theme::css(theme::brandRed(kBulletinFondNet)))
                           .arg(theme::css(theme::brandRed(kBulletinBordNet)))
                           .arg(theme::radius::l));
    auto* ligneNet = new QHBoxLayout(net);
    ligneNet->setContentsMargins(theme::space::m + theme::space::xxs, theme::space::m,
                                 theme::space::m + theme::space::xxs, theme::space::m);
    QLabel* netLibelle =
        bulletinTexte(QStringLiteral("NET À PAYER"), QStringLiteral("bulletinNetLibelle"), net, kBulletinNetLibelle,
                      QFont::Bold);
    netLibelle->setWordWrap(false);
    // Aligned on the bottom like the amount, so the small label and the much larger figure sit on
    // about the same line.
    ligneNet->addWidget(netLibelle, 0, Qt::AlignBottom);
    ligneNet->addStretch(1);
    QLabel* netMontant = bulletinChiffre(bulletinN(b.resteAPayer) + QLatin1Char(' ') + b.devise,
                                         QStringLiteral("bulletinNetMontant"), net, kBulletinNet, QFont::Bold);
    ligneNet->addWidget(netMontant, 0, Qt::AlignBottom);
    col->addWidget(net);

    // Shown when the advance is larger than the net pay. With 50 carried over, the line says that
    // the advance exceeds the net by 50 and that this stays due for the next month.
    if (b.reportAvance > 0) {
        col->addSpacing(theme::space::s + theme::space::xxs);
        col->addWidget(bulletinTexte(QStringLiteral("L'avance dépasse le net de ") + bulletinN(b.reportAvance)
                                         + QLatin1Char(' ') + b.devise
                                         + QStringLiteral(". Ce montant reste dû et se récupérera le mois prochain."),
                                     QStringLiteral("bulletinReport"), page, kBulletinNote, QFont::Normal,
                                     theme::warningOrange()));
    }
    col->addSpacing(theme::space::l);
    col->addWidget(bulletinTexte(commentCaSeCalcule(b), QStringLiteral("bulletinExplication"), page,
                                 kBulletinExplication, QFont::Normal, {}, true));
    // A salary of exactly 0 is taken as not filled in. The slip is still drawn, with this line to
    // explain why its figures are empty.
    if (b.base == 0) {
        col->addSpacing(ecart);
        col->addWidget(bulletinTexte(
            QStringLiteral("Aucun salaire de base n'est renseigné sur cette fiche : le bulletin ne peut rien calculer. "
                           "Renseignez-le dans les ressources humaines."),
            QStringLiteral("bulletinSansBase"), page, kBulletinNote, QFont::Normal, theme::brandRed()));
    }
    // Takes up the spare height, so a short slip stays at the top of a tall window instead of
    // spreading its rows.
    col->addStretch(1);
    return readableColumn(page);
}

// One section of the slip: title, column heads, lines, rule and total. Both sections are built
// here and differ only by what is passed in; `accent` colours the title and the total and leaves
// the lines neutral.
QWidget* BulletinScreen::tableau(const QString& titre, const QList<models::LigneBulletin>& lignes,
                                 const QString& devise, const QString& libelleTotal, double total,
                                 const QColor& accent, const QString& nom)
{
    auto* section = new QWidget;
    section->setObjectName(nom);
    auto* col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    QLabel* tete = bulletinTexte(titre.toUpper(), QStringLiteral("bulletinTitre"), section, kBulletinTitre, QFont::Bold,
                                 accent);
    // Starts from the label's present font and changes the letter spacing alone, which the label's
    // style does not set.
    QFont espace = tete->font();
    espace.setLetterSpacing(QFont::AbsoluteSpacing, kBulletinEspacementTitre);
    tete->setFont(espace);
    col->addWidget(tete);
    col->addSpacing(theme::space::s);

    auto* entete = new QHBoxLayout;
    entete->setContentsMargins(0, 0, 0, theme::space::xs);
    entete->addWidget(bulletinTexte(QStringLiteral("Libellé"), QStringLiteral("bulletinEnTete"), section,
                                    kBulletinEnTete, QFont::Normal, {}, true),
                      kBulletinColLibelle);
    entete->addWidget(bulletinChiffre(QStringLiteral("%"), QStringLiteral("bulletinEnTete"), section, kBulletinEnTete,
                                      QFont::Normal, {}, true),
                      kBulletinColPct);
    entete->addWidget(bulletinChiffre(QStringLiteral("Montant"), QStringLiteral("bulletinEnTete"), section,
                                      kBulletinEnTete, QFont::Normal, {}, true),
                      kBulletinColMontant);
    col->addLayout(entete);
    col->addWidget(theme::ZeryaTheme::divider(section));

    // An empty section keeps its heads and its total, with a short sentence where the lines would
    // be, so the slip has the same shape for all workers.
    if (lignes.isEmpty()) {
        QLabel* vide = bulletinTexte(QStringLiteral("Rien à ce titre."), QStringLiteral("bulletinRien"), section,
                                     kBulletinVide, QFont::Normal, {}, true);
        vide->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
        col->addWidget(vide);
    }
    for (const models::LigneBulletin& l : lignes)
        col->addWidget(ligne(l, section));

    // A rule in the full text colour, to set the total apart from the divider under the heads. The
    // selector by name confines the style to this frame.
    auto* filet = new QFrame(section);
    filet->setObjectName(QStringLiteral("bulletinFiletTotal"));
    filet->setFixedHeight(1);
    theme::ZeryaTheme::styleWith(filet, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#bulletinFiletTotal{background:%1;border:none;}").arg(theme::css(t.onSurface));
    });
    col->addWidget(filet);

    auto* pied = new QHBoxLayout;
    pied->setContentsMargins(0, theme::space::s, 0, 0);
    // The total has no percentage, so its label takes both shares, 5 + 2 = 7. The amount keeps its
    // 3 and stays under the column of amounts.
    pied->addWidget(bulletinTexte(libelleTotal, QStringLiteral("bulletinTotalLibelle"), section, kBulletinTotalLibelle,
                                  QFont::Bold),
                    kBulletinColLibelle + kBulletinColPct);
    pied->addWidget(bulletinChiffre(bulletinN(total) + QLatin1Char(' ') + devise, QStringLiteral("bulletinTotal"),
                                    section, kBulletinTotal, QFont::Bold, accent),
                    kBulletinColMontant);
    col->addLayout(pied);
    return section;
}

QWidget* BulletinScreen::ligne(const models::LigneBulletin& l, QWidget* parent)
{
    auto* rang = new QWidget(parent);
    rang->setObjectName(QStringLiteral("bulletinLigne"));
    auto* row = new QHBoxLayout(rang);
    row->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);

    auto* libelle = new QVBoxLayout;
    libelle->setSpacing(0);
    libelle->addWidget(bulletinTexte(l.nom, QStringLiteral("bulletinLigneNom"), rang, kBulletinNom));
    const QString origine = l.origine();
    // The origin gets its own small line under the name only when there is one, so simple lines
    // stay one row high.
    if (!origine.isEmpty())
        libelle->addWidget(bulletinTexte(origine, QStringLiteral("bulletinLigneOrigine"), rang, kBulletinOrigine,
                                         QFont::Normal, {}, true));
    row->addLayout(libelle, kBulletinColLibelle);
    // Held at the top: when the name wraps or has an origin under it, the percentage and the
    // amount stay level with the name's first line.
    row->addWidget(bulletinChiffre(l.pct(), QStringLiteral("bulletinLignePct"), rang, kBulletinPct, QFont::Normal),
                   kBulletinColPct, Qt::AlignTop);
    row->addWidget(bulletinChiffre(bulletinN(l.montant), QStringLiteral("bulletinLigneMontant"), rang, kBulletinMontant,
                                   QFont::DemiBold),
                   kBulletinColMontant, Qt::AlignTop);
    return rang;
}

void BulletinScreen::message(const QString& texte)
{
    SnackBar::showMessage(this, texte, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

namespace {

// The slip's PDF, from the reply already read and the company's invoice settings.
QCoro::Task<QByteArray> bulletinPdfOctets(QVariantMap resultat, QString tenant, QString nom, QString poste, int annee,
                                          int mois, QString entreprise)
{
    // The arguments are taken by value and so live in the coroutine itself: nothing here reads the
    // screen's members during the two waits.
    models::Bulletin bulletin = models::Bulletin::fromResultat(resultat);
    const data::CatalogRepository catalogue(tenant);
    models::InvoiceSettings reglages = co_await catalogue.fetchInvoice();
    // A blank company name in the invoice settings would leave the slip without an employer, so
    // the workspace's name replaces it. A name made only of spaces counts as blank; one that is
    // filled in is left as it is.
    if (reglages.companyName.trimmed().isEmpty())
        reglages.companyName = entreprise;
    // Taken from the raw reply and passed beside the bulletin. A reply without this key gives an
    // empty map, not an error.
    QVariantMap situation = resultat.value(QStringLiteral("situation")).toMap();
    QByteArray octets = co_await services::BulletinPdf::build(annee, mois, std::move(bulletin), nom, poste,
                                                             std::move(reglages), std::move(situation));
    co_return octets;
}

} // namespace

// Used for the first load and again after an advance. It does not raise m_chargement, so a second
// read leaves the slip on screen until the new one is ready, with no ring in between.
QCoro::Task<void> BulletinScreen::lire()
{
    const data::PresenceRepository depot = m_deps.repository;
    const QString travailleurId = m_deps.travailleur.id;
    QCoro::Task<QVariantMap> lecture = depot.bulletin(m_deps.annee, m_deps.mois, travailleurId);
    auto lu = co_await attempt(this, std::move(lecture));
    if (m_ferme)
        co_return;
    std::exception_ptr echec = lu.error();
    if (lu) {
        // The bulletin is built here only to see whether it can be: montrer() builds it again with
        // nothing around it to catch an exception, so an unreadable reply has to be stopped before
        // it is stored.
        try {
            // A reply whose slip cannot be read is said like a failed load.
            (void)models::Bulletin::fromResultat(*lu);
        } catch (...) {
            // Joins the path of a failed call, so both causes end as the same kind of message on
            // the error page.
            echec = std::current_exception();
        }
    }
    m_chargement = false;
    if (echec) {
        // m_resultat is left alone: a reply read earlier is not lost because a later read failed.
        m_erreur = models::echecPresence(echec);
    } else {
        // The raw reply is kept, not the bulletin, because the PDF also needs its "situation"
        // part. Clearing the error lets montrer() go on to the slip.
        m_resultat = std::move(*lu);
        m_erreur.clear();
    }
    montrer();
}

QCoro::Task<void> BulletinScreen::pdf()
{
    // Needs a reply to print, and lets one PDF run at a time. The flag goes up before the first
    // wait, so a second click arriving meanwhile ends here.
    if (!m_resultat || m_pdfEnCours)
        co_return;
    m_pdfEnCours = true;
    montrerBoutonPdf();
    // The slip's data is copied before the waits: a re-read after an advance may replace
    // m_resultat while the PDF is being made, and the document must come from a single reply.
    const QVariantMap resultat = *m_resultat;
    const QString tenant = m_deps.repository.tenantId();
    const QString nom = m_deps.travailleur.nom;
    const QString poste = m_deps.travailleur.posteNom;
    const int annee = m_deps.annee;
    const int mois = m_deps.mois;
    const QString entreprise = bulletinNomEntreprise(m_deps.context);
    QCoro::Task<QByteArray> fabrication = bulletinPdfOctets(resultat, tenant, nom, poste, annee, mois, entreprise);
    auto octets = co_await attempt(this, std::move(fabrication));
    if (m_ferme)
        co_return;
    std::exception_ptr echec = octets.error();
    // The file is opened only if its bytes were made. Otherwise `echec` already holds the reason
    // and the opening is skipped.
    if (octets) {
        const QString fichier = services::BulletinPdf::nomFichier(nom, annee, mois);
        QCoro::Task<bool> ouverture = services::ouvrirPdf(this, std::move(*octets), fichier);
        auto ouvert = co_await attempt(this, std::move(ouverture));
        if (m_ferme)
            co_return;
        // An opening that fails takes the same way out as a failed build, so there is one message
        // at the end whichever step went wrong.
        echec = ouvert.error();
    }
    if (echec)
        message(models::echecPresence(echec));
    // Reached after a success and after a failure, so the button comes back in both cases and the
    // person can try again.
    m_pdfEnCours = false;
    montrerBoutonPdf();
}

QCoro::Task<void> BulletinScreen::avance()
{
    // The right is tested again here, not just when the button is created: the flow does not count
    // on who calls it.
    if (!m_mayHr || m_avancesEnCours > 0)
        co_return;
    // Counted from before the dialog opens, so the button is already disabled while the amount is
    // being typed. Each way out below that keeps the screen has to take it back down, or the
    // button would stay disabled.
    ++m_avancesEnCours;
    montrerAction();
    const models::Travailleur travailleur = m_deps.travailleur;
    const data::PresenceRepository depot = m_deps.repository;
    // The month of the slip on screen, not today's: an advance deposited from the March slip is
    // held back from March.
    const QString moisPaie = moisDePaie(m_deps.annee, m_deps.mois);
    const std::optional<double> montant = co_await guarded(this, demanderAvance(travailleur.devise));
    if (m_ferme)
        co_return;
    // Covers a cancelled dialog, an empty or unreadable field read as 0, and a negative amount.
    // Written as "not above zero", the test also refuses a value that is not a number. Nothing is
    // sent and nothing is said.
    if (!montant || !(*montant > 0)) {
        --m_avancesEnCours;
        montrerAction();
        co_return;
    }
    QCoro::Task<QVariantMap> appel = depot.avanceSurSalaire(travailleur.ville, travailleur.devise, moisPaie,
                                                            travailleur.id, *montant);
    auto fait = co_await attempt(this, std::move(appel));
    if (m_ferme)
        co_return;
    // Lowered before the outcome is looked at, so a refused deposit can be tried again at once.
    --m_avancesEnCours;
    montrerAction();
    if (!fait) {
        message(models::echecPresence(fait.error()));
        co_return;
    }
    message(kBulletinAvanceDeposee);
    // The deposit changes what the slip should show, so it is read again. This flow does not wait
    // for it: lire() redraws the screen by itself.
    QCoro::connect(lire(), this, [] {});
}

// Gives no value when the dialog is cancelled, and 0 when it is accepted with nothing readable in
// the field. The caller treats both as no advance.
QCoro::Task<std::optional<double>> BulletinScreen::demanderAvance(QString devise)
{
    QDialog* dialog = alertDialog(this, QStringLiteral("avanceDialog"), QStringLiteral("Avance sur salaire"));
    // Relies on alertDialog() giving its dialog a QVBoxLayout: the cast does not check, so a
    // change of layout there has to be followed here.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    lay->addWidget(sheetCaption(QStringLiteral("Montant"), dialog));
    auto* champ = new QLineEdit(dialog);
    champ->setObjectName(QStringLiteral("avanceMontant"));
    champ->setAccessibleName(QStringLiteral("Montant"));
    // A hint for on-screen keyboards, not a filter: letters can still be typed or pasted, and
    // montantDeposer() deals with them.
    champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* saisie = new QHBoxLayout;
    saisie->setSpacing(theme::space::s);
    saisie->addWidget(champ, 1);
    QLabel* suffixe = bulletinTexte(devise, QStringLiteral("avanceDevise"), dialog, theme::text::label, QFont::Normal,
                                    {}, true);
    // The currency is short and must stay on one line beside the field, which takes the spare
    // width.
    suffixe->setWordWrap(false);
    saisie->addWidget(suffixe);
    lay->addLayout(saisie);
    lay->addSpacing(theme::space::s + theme::space::xxs);
    lay->addWidget(bulletinTexte(
        QStringLiteral("Elle ne sort pas de la caisse tout de suite : elle entre dans les dépenses à valider. La caisse "
                       "sert, puis la validation suit son cours habituel. Le montant se retiendra du bulletin de ce "
                       "mois."),
        QStringLiteral("avanceExplication"), dialog, kBulletinExplication, QFont::Normal, {}, true));
    lay->addStretch(1);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    QPushButton* annuler = addDialogAction(boutons, dialog, QStringLiteral("avanceAnnuler"), QStringLiteral("Annuler"));
    QPushButton* deposer = addDialogAction(boutons, dialog, QStringLiteral("avanceDeposer"), QStringLiteral("Déposer"));
    theme::ZeryaTheme::makeFilled(deposer);
    lay->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(deposer, &QPushButton::clicked, dialog, &QDialog::accept);
    champ->setFocus();

    // The text is copied out of the field by the callback given to runAlertDialog() and kept in a
    // shared string. After the wait the answer is read from that string and no longer from the
    // field, which belongs to the dialog.
    auto tape = std::make_shared<QString>();
    const std::function<void(int)> lireChamp = [tape, champ](int) { *tape = champ->text(); };
    const int reponse = co_await runAlertDialog(dialog, lireChamp);
    if (reponse != QDialog::Accepted)
        co_return std::nullopt;
    co_return montantDeposer(*tape);
}

// Turns the navigation's loose arguments into the screen's dependencies. Parameters travel as a
// QVariantMap, so a wrong key is not noticed by the compiler and gives a default value here.
QWidget* creerBulletinScreen(const ScreenArgs& args, QWidget* parent)
{
    BulletinScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.avecRetour = args.showBack;
    deps.onBack = args.onBack;
    // Nobody signed in gives a repository with an empty tenant, and the constructor then finds no
    // right to the advance either.
    deps.repository = data::PresenceRepository(deps.user ? deps.user->tenantId : QString());
    const QVariantMap& p = args.params;
    // The worker comes with the arguments, the identifier apart from the other fields, so the name
    // and the post can be shown before any answer from the network.
    deps.travailleur = models::Travailleur::fromMap(p.value(QStringLiteral("travailleurId")).toString(),
                                                    p.value(QStringLiteral("travailleur")).toMap());
    // A missing or unreadable year or month becomes 0, so whoever opens this screen has to supply
    // both.
    deps.annee = p.value(QStringLiteral("annee")).toInt();
    deps.mois = p.value(QStringLiteral("mois")).toInt();
    return new BulletinScreen(std::move(deps), parent);
}

} // namespace zerya::ui
