/*
 * Builds a sheet that pulls an account's older publications, comments and conversations in, one
 * batch per request, and shows the running totals. The coroutines change the state members and
 * then call redessiner(), which sets text, visibility and enabled state from those members, so the
 * widgets hold no state of their own. A run goes through lancer(), which loops until the server
 * reports the end, a request fails, a stop is asked for or the sheet closes. recommencer() resets
 * the server side first and then hands over to the same loop. Every coroutine tests ferme() after
 * its request, before it touches the widgets or opens anything.
 */
#include "mail/ui/social/import_historique_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "mail/data/social_repository.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Width in pixels of the report's scroll area. The same value is used to work out the height of
// the wrapped text, so the two must stay equal.
constexpr int kIhDiagnosticLargeur = 420;

// A help button of the top row: its icon, or a small ring instead while busy.
QPushButton* ihBoutonDiagnostic(const QString& nom, const QString& texte, QStringView icone, QWidget* parent)
{
    // The caller places the button in a layout; here it only gets its look and, when an icon is
    // named, a callback that draws it in the theme's primary colour.
    auto* bouton = new QPushButton(texte, parent);
    bouton->setObjectName(nom);
    bouton->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::makeTextButton(bouton);
    // A QStringView only borrows its characters, so the name is copied into a QString that the
    // lambda below can own.
    const QString symbole = icone.toString();
    // With an empty name no icon callback is installed. The names button relies on this: it
    // registers its own callback, since its icon depends on whether a search is running.
    if (!symbole.isEmpty())
        theme::ZeryaTheme::follow(bouton, [bouton, symbole] {
            bouton->setIcon(icons::icon(symbole, theme::ZeryaTheme::current().primary, 18));
        });
    return bouton;
}

// A count line of the counter box: its label, the count at the right.
QLabel* ihLigne(QVBoxLayout* colonne, const QString& libelle, const QString& nom, QWidget* parent)
{
    // The stretch between the two labels pushes the count to the right edge. Only the count label
    // is returned, because the caption does not change afterwards.
    auto* rangee = new QHBoxLayout;
    rangee->addWidget(new QLabel(libelle, parent));
    rangee->addStretch(1);
    auto* nombre = new QLabel(QStringLiteral("0"), parent);
    nombre->setObjectName(nom);
    nombre->setStyleSheet(QStringLiteral("font-weight:600;"));
    rangee->addWidget(nombre);
    colonne->addLayout(rangee);
    return nombre;
}

// What a failure says to the person: the server's message, else its text.
QString ihMessage(const std::exception_ptr& erreur)
{
    return errorText(erreur);
}

} // namespace

// Creates every part once, including those that exclude one another (stop button, rest buttons,
// error box, success line). Nothing here decides which of them show; the closing redessiner() does
// that from the initial state.
ImportHistoriqueSheet::ImportHistoriqueSheet(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("importHistoriqueSheet"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, theme::space::l);
    racine->setSpacing(theme::space::m);

    auto* entete = new SheetHeader(QStringLiteral("Historique de ") + m_deps.nom, {}, {},
                                   SheetHeader::standardInsets(), this);
    entete->setObjectName(QStringLiteral("importHistoriqueEntete"));
    racine->addWidget(entete);

    auto* corps = new QWidget(this);
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    colonne->setSpacing(theme::space::m);
    racine->addWidget(corps);

    auto* aides = new QHBoxLayout;
    aides->addStretch(1);
    QPushButton* pourquoi = ihBoutonDiagnostic(QStringLiteral("importPourquoiVide"),
                                               QStringLiteral("Pourquoi la boîte est vide ?"), u"help_outline", corps);
    // A clicked slot cannot await a coroutine, so QCoro::connect takes the task. Its callback is
    // empty because the coroutine shows its own result; the other buttons that start a task follow
    // the same pattern.
    connect(pourquoi, &QPushButton::clicked, this, [this] { QCoro::connect(diagnostiquer(), this, [] {}); });
    aides->addWidget(pourquoi);
    m_nomsAnneau = new ProgressRing(16, 2, corps);
    m_nomsAnneau->setObjectName(QStringLiteral("importNomsAnneau"));
    m_nomsAnneau->hide();
    aides->addWidget(m_nomsAnneau);
    m_noms = ihBoutonDiagnostic(QStringLiteral("importRetrouverLesNoms"), QStringLiteral("Retrouver les noms"),
                                {}, corps);
    // Going through iconeDesNoms() keeps a theme callback from putting the icon back while the
    // ring stands in its place. m_noms must already be assigned at this point.
    theme::ZeryaTheme::follow(m_noms, [this] { iconeDesNoms(); });
    connect(m_noms, &QPushButton::clicked, this, [this] { QCoro::connect(retrouverLesNoms(), this, [] {}); });
    aides->addWidget(m_noms);
    colonne->addLayout(aides);

    auto* explication = new QLabel(
        QStringLiteral("Le branchement ne fait arriver que ce qui est écrit À PARTIR de maintenant. Cet import va "
                       "chercher chez Meta ce qui l'a été AVANT — publications, commentaires et conversations "
                       "Messenger.\n\nAucun doublon n'est possible : l'identifiant Meta est celui du document. Vous "
                       "pouvez le relancer autant de fois que vous voulez."),
        corps);
    explication->setObjectName(QStringLiteral("importExplication"));
    explication->setWordWrap(true);
    colonne->addWidget(explication);

    // The counter box.
    auto* boite = new QFrame(corps);
    boite->setObjectName(QStringLiteral("importCompteurBoite"));
    // The rule names the frame by its object name. QLabel derives from QFrame, so a plain QFrame
    // rule would draw the border around each label in the box as well.
    theme::ZeryaTheme::styleWith(boite, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#importCompteurBoite{border:1px solid %1;border-radius:%2px;}")
            .arg(theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* compteur = new QVBoxLayout(boite);
    compteur->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    compteur->setSpacing(theme::space::xs);
    auto* tete = new QHBoxLayout;
    tete->setSpacing(theme::space::s);
    m_anneau = new ProgressRing(16, 2, boite);
    m_anneau->setObjectName(QStringLiteral("importAnneau"));
    m_anneau->hide();
    tete->addWidget(m_anneau);
    m_compteur = new QLabel(boite);
    m_compteur->setObjectName(QStringLiteral("importCompteur"));
    m_compteur->setStyleSheet(QStringLiteral("font-weight:600;"));
    tete->addWidget(m_compteur, 1);
    compteur->addLayout(tete);
    m_publications = ihLigne(compteur, QStringLiteral("Publications"), QStringLiteral("importPublications"), boite);
    m_commentaires = ihLigne(compteur, QStringLiteral("Commentaires"), QStringLiteral("importCommentaires"), boite);
    m_fils = ihLigne(compteur, QStringLiteral("Conversations"), QStringLiteral("importConversations"), boite);
    m_messages = ihLigne(compteur, QStringLiteral("Messages"), QStringLiteral("importMessages"), boite);
    colonne->addWidget(boite);

    m_boiteErreur = new QFrame(corps);
    m_boiteErreur->setObjectName(QStringLiteral("importErreurBoite"));
    m_boiteErreur->setStyleSheet(QStringLiteral("QFrame#importErreurBoite{background:%1;border-radius:%2px;}")
                                     .arg(theme::css(theme::brandRed(0.08)))
                                     .arg(theme::radius::m));
    auto* erreurColonne = new QVBoxLayout(m_boiteErreur);
    erreurColonne->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    m_texteErreur = new QLabel(m_boiteErreur);
    m_texteErreur->setObjectName(QStringLiteral("importErreur"));
    m_texteErreur->setWordWrap(true);
    m_texteErreur->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
    erreurColonne->addWidget(m_texteErreur);
    colonne->addWidget(m_boiteErreur);

    m_succes = new QWidget(corps);
    m_succes->setObjectName(QStringLiteral("importSucces"));
    auto* succes = new QHBoxLayout(m_succes);
    succes->setContentsMargins(0, 0, 0, 0);
    succes->setSpacing(theme::space::s);
    succes->addWidget(icons::glyphLabel(u"check_circle", theme::successGreen(), 20, m_succes));
    auto* succesTexte = new QLabel(
        QStringLiteral("Tout est rapatrié. Relancer plus tard rattrapera ce qui aura été publié entre-temps."),
        m_succes);
    succesTexte->setObjectName(QStringLiteral("importSuccesTexte"));
    succesTexte->setWordWrap(true);
    succes->addWidget(succesTexte, 1);
    colonne->addWidget(m_succes);

    // The buttons: "Arrêter" alone while running, else "Fermer" and the next step.
    m_arreter = new QPushButton(QStringLiteral("Arrêter"), corps);
    m_arreter->setObjectName(QStringLiteral("importArreter"));
    theme::ZeryaTheme::makeOutlined(m_arreter);
    connect(m_arreter, &QPushButton::clicked, this, &ImportHistoriqueSheet::arreter);
    colonne->addWidget(m_arreter);

    m_repos = new QWidget(corps);
    auto* repos = new QHBoxLayout(m_repos);
    repos->setContentsMargins(0, 0, 0, 0);
    repos->setSpacing(theme::space::s);
    auto* fermer = new QPushButton(QStringLiteral("Fermer"), m_repos);
    fermer->setObjectName(QStringLiteral("importFermer"));
    theme::ZeryaTheme::makeTextButton(fermer);
    connect(fermer, &QPushButton::clicked, this, [this] { ZeryaSheet::dropFocusAndPop(this); });
    repos->addWidget(fermer);
    repos->addStretch(1);
    m_redescendre = new QPushButton(QStringLiteral("Tout redescendre"), m_repos);
    m_redescendre->setObjectName(QStringLiteral("importRedescendre"));
    theme::ZeryaTheme::makeOutlined(m_redescendre);
    connect(m_redescendre, &QPushButton::clicked, this, [this] { QCoro::connect(recommencer(), this, [] {}); });
    repos->addWidget(m_redescendre);
    // Created without a caption: redessiner() writes "Lancer l'import" or "Reprendre" depending on
    // whether a batch has already been counted.
    m_lancer = new QPushButton(m_repos);
    m_lancer->setObjectName(QStringLiteral("importLancer"));
    theme::ZeryaTheme::makeFilled(m_lancer);
    connect(m_lancer, &QPushButton::clicked, this, [this] { QCoro::connect(lancer(), this, [] {}); });
    repos->addWidget(m_lancer);
    colonne->addWidget(m_repos);
    racine->addStretch(1);

    // Must come last, since redessiner() uses nearly all the widgets created above without testing
    // for null.
    redessiner();
}

// Finds the enclosing ZeryaSheet when the widget is shown, and subscribes to its closing. If there
// is none yet, the flag stays false and the next show event looks again.
void ImportHistoriqueSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events can come several times; without this test each one would add another connection
    // to popped.
    if (m_suiviDeLaFeuille)
        return;
    if (ZeryaSheet* feuille = ZeryaSheet::of(this)) {
        m_suiviDeLaFeuille = true;
        // This is what makes ferme() true, and so what ends a running import loop and keeps late
        // replies off the screen.
        connect(feuille, &ZeryaSheet::popped, this, [this] { m_ferme = true; });
    }
}

// Brings all the widgets in line with the state members. Call it after each change to them;
// calling it more often than needed does no harm, as it changes no state itself.
void ImportHistoriqueSheet::redessiner()
{
    m_anneau->setVisible(m_enCours);
    // m_lots counts finished batches, so the one in flight is m_lots + 1: with two batches done
    // the line reads "Lot 3 en cours…", and "2 lot(s) traité(s)" if the run ends there.
    if (m_enCours)
        m_compteur->setText(QStringLiteral("Lot ") + QString::number(m_lots + 1) + QStringLiteral(" en cours…"));
    else if (m_lots > 0)
        m_compteur->setText(QString::number(m_lots) + QStringLiteral(" lot(s) traité(s)"));
    else
        m_compteur->setText(QStringLiteral("Rien n'a encore été demandé."));
    m_publications->setText(QString::number(m_total.publications));
    m_commentaires->setText(QString::number(m_total.commentaires));
    m_fils->setText(QString::number(m_total.fils));
    m_messages->setText(QString::number(m_total.messages));

    m_boiteErreur->setVisible(m_erreur.has_value());
    m_texteErreur->setText(m_erreur.value_or(QString()));
    m_succes->setVisible(m_fini);

    m_arreter->setVisible(m_enCours);
    m_arreter->setText(m_arretDemande ? QStringLiteral("Arrêt en cours…") : QStringLiteral("Arrêter"));
    m_repos->setVisible(!m_enCours);
    // After a complete import only the full restart is offered; before that only start or resume.
    // The two buttons are thus not on screen together.
    m_redescendre->setVisible(m_fini);
    m_lancer->setVisible(!m_fini);
    // After a stop or a failure the count is above zero, so the button offers to resume. A failure
    // on the very first batch leaves it at zero and the caption stays "Lancer l'import".
    m_lancer->setText(m_lots > 0 ? QStringLiteral("Reprendre") : QStringLiteral("Lancer l'import"));

    m_noms->setEnabled(!m_enCours && !m_nomsEnCours);
    m_nomsAnneau->setVisible(m_nomsEnCours);
    iconeDesNoms();
}

void ImportHistoriqueSheet::iconeDesNoms()
{
    // The ring stands in for the icon while the search runs.
    m_noms->setIcon(m_nomsEnCours ? QIcon() : icons::icon(u"badge", theme::ZeryaTheme::current().primary, 18));
}

// Only records the wish. The request in flight is not cancelled: lancer() reads the flag before
// asking for the next batch, so the current batch still enters the totals.
void ImportHistoriqueSheet::arreter()
{
    if (!m_enCours || m_arretDemande)
        return;
    m_arretDemande = true;
    redessiner();
}

// Runs the import from wherever the server stands. Totals and batch count are kept from an earlier
// run, which lets a resumed import go on adding to them; recommencer() is the one that clears
// them.
QCoro::Task<void> ImportHistoriqueSheet::lancer()
{
    // m_enCours is set before the first co_await, so a second press during a run returns here and
    // two loops cannot add to the same totals.
    if (m_enCours)
        co_return;
    m_enCours = true;
    m_erreur.reset();
    // A stop leaves this flag set, so it is cleared here; otherwise resuming would leave the loop
    // before its first request.
    m_arretDemande = false;
    redessiner();
    const data::SocialRepository repository(m_deps.client);
    while (!ferme() && !m_arretDemande) {
        const auto lot = co_await attempt(this, repository.importerUnLot(m_deps.reseau, m_deps.compteId));
        // The sheet can close while the request is out. Returning here drops the batch from the
        // local totals and skips the redraw.
        if (ferme())
            co_return;
        if (!lot) {
            // The failed batch is not counted. If the third one fails, m_lots stays at 2, the
            // totals of the first two remain, and the box shows the message without its bracketed
            // code.
            m_erreur = models::sansCodeEntreCrochets(ihMessage(lot.error()));
            break;
        }
        m_total = m_total.plus(*lot);
        ++m_lots;
        // The last batch has been added above before the flag is read, so what it brought is
        // counted too. The redraw after the loop then shows the success line.
        if (lot->fini) {
            m_fini = true;
            break;
        }
        redessiner();
    }
    // Stop, failure and completion all leave the loop for this point, which brings the rest
    // buttons back.
    m_enCours = false;
    redessiner();
}

// Starts over from nothing: the server's progress is reset first, and the local counters only once
// that succeeded, so a refusal leaves the displayed totals untouched.
QCoro::Task<void> ImportHistoriqueSheet::recommencer()
{
    // A second press while the reset is out changes nothing.
    if (m_remiseEnCours || m_enCours)
        co_return;
    m_remiseEnCours = true;
    const data::SocialRepository repository(m_deps.client);
    const auto remis = co_await attempt(this, repository.reinitialiserImport(m_deps.reseau, m_deps.compteId));
    m_remiseEnCours = false;
    if (ferme())
        co_return;
    if (!remis) {
        // The sheet stays as it was; the person is told the reset did not go through.
        SnackBar::failure(this, failureText(remis.error()));
        co_return;
    }
    // m_fini goes back to false with the totals, so that the success line and the restart button
    // disappear when lancer() redraws.
    m_total = models::BilanImportSocial();
    m_fini = false;
    m_lots = 0;
    co_await lancer();
}

// Asks the server to recover names and shows its summary, or the failure, in a snack bar. It
// refuses to start during an import, as the disabled button also shows.
QCoro::Task<void> ImportHistoriqueSheet::retrouverLesNoms()
{
    if (m_nomsEnCours || m_enCours)
        co_return;
    m_nomsEnCours = true;
    redessiner();
    const data::SocialRepository repository(m_deps.client);
    const auto noms = co_await attempt(this, repository.retrouverLesNoms());
    if (ferme())
        co_return;
    if (noms)
        SnackBar::showMessage(this, noms->message(QStringLiteral("\n")));
    else
        SnackBar::showMessage(this, QStringLiteral("Échec : ") + ihMessage(noms.error()));
    m_nomsEnCours = false;
    redessiner();
}

// Fetches a text report and shows it in a scrollable dialog with selectable text. A failure gives
// a snack bar and no dialog.
QCoro::Task<void> ImportHistoriqueSheet::diagnostiquer()
{
    const data::SocialRepository repository(m_deps.client);
    const auto rapport = co_await attempt(this, repository.diagnostiquer());
    if (ferme())
        co_return;
    if (!rapport) {
        SnackBar::showMessage(this, ihMessage(rapport.error()));
        co_return;
    }
    QDialog* dialog = alertDialog(this, QStringLiteral("importDiagnosticDialog"),
                                  QStringLiteral("Pourquoi la boîte est vide"));
    // The cast is unchecked: it relies on alertDialog() giving the dialog a QVBoxLayout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* defile = new QScrollArea(dialog);
    defile->setObjectName(QStringLiteral("importDiagnosticDefile"));
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defile->setFixedWidth(kIhDiagnosticLargeur);
    auto* texte = new QLabel(*rapport, defile);
    texte->setObjectName(QStringLiteral("importDiagnosticTexte"));
    texte->setWordWrap(true);
    texte->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texte->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    defile->setWidget(texte);
    // The height follows the wrapped text up to 320 pixels. A report needing 180 gets 180; one
    // needing 900 gets 320 and scrolls. Word wrap has to be set before this, since a QLabel
    // without it has no height for a width.
    defile->setMinimumHeight(std::min(texte->heightForWidth(kIhDiagnosticLargeur), 320));
    lay->addWidget(defile, 1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* fermer =
        addDialogAction(actions, dialog, QStringLiteral("importDiagnosticFermer"), QStringLiteral("Fermer"));
    connect(fermer, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    co_await runAlertDialog(dialog);
}

// Turns the screen's parameters into Deps. A missing parameter gives an empty string, and the
// client is the default-constructed one.
QWidget* creerImportHistoriqueSheet(const ScreenArgs& args, QWidget* parent)
{
    ImportHistoriqueSheet::Deps deps;
    deps.reseau = args.params.value(QStringLiteral("reseau")).toString();
    deps.compteId = args.params.value(QStringLiteral("compteId")).toString();
    deps.nom = args.params.value(QStringLiteral("nom")).toString();
    return new ImportHistoriqueSheet(std::move(deps), parent);
}

} // namespace zerya::ui
