/*
 * Builds the sheet that creates or edits a subscriber and saves the result through the repository.
 * charger() reads the plans, then rafraichir() turns the shared state (loading flag, read error,
 * plans, duplicate found, saving flag) into what is visible and enabled, so code that changes that
 * state calls rafraichir() afterwards. When creating, verifierDoublon() looks up the number as it
 * is typed and enregistrer() looks it up again before writing. The form ends by emitting termine
 * with either a subscriber id or kFormules. show() turns that into the sheet's result, and
 * nouvelAbonne() opens the matching page.
 */
#include "subscribers/ui/abonne_form_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/montant_saisi.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

namespace {

// Plain text is forced because some of these labels show stored names and error messages: QLabel
// would otherwise guess the format and render something like "<b>x</b>" as markup.
QLabel* aboFormTexte(const QString& text, QWidget* parent, const QString& name, bool hint = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (hint)
        theme::ZeryaTheme::setTextRole(l, theme::TextRole::hint);
    return l;
}

// Adds a caption and its field to the given layout, which may be a nested column rather than the
// parent's own, as for the town. The caption's object name derives from the field's:
// "abonneFormNom" gives "abonneFormNomLabel".
QLineEdit* aboFormChamp(QVBoxLayout* lay, QWidget* parent, const QString& label, const QString& name,
                        const QString& text)
{
    lay->addWidget(aboFormTexte(label, parent, name + QStringLiteral("Label")));
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    lay->addWidget(e);
    return e;
}

void aboFormMessage(QWidget* over, const QString& message)
{
    SnackBar::showMessage(over, message, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

// Shared by the check in enregistrer() and the conversion in reportDepuis(), so that both read the
// same text under the same rules.
models::ReglesMontant aboFormReglesReport()
{
    models::ReglesMontant regles;
    regles.negatif = true; // a balance carried over may be owed either way
    return regles;
}

} // namespace

// Returns a bare number with no way to report unreadable text, which is why enregistrer() runs
// lireMontantSaisi on the field before relying on this.
double AbonneFormSheet::reportDepuis(const QString& texte)
{
    return models::montantOuZero(texte, aboFormReglesReport());
}

// A subscriber passed in means editing, none means creating; the mode stays fixed for the life of
// the form. The ring, the "no plan" panel, the read failure panel and the fields are all built
// here once, and rafraichir() picks which one shows. Nothing is read here: the caller has to start
// charger(), as show() does.
AbonneFormSheet::AbonneFormSheet(data::AbonnementRepository repo, std::optional<models::Abonne> abonne,
                                 QWidget* parent)
    : QWidget(parent), m_repo(std::move(repo)), m_abonne(std::move(abonne))
{
    setObjectName(QStringLiteral("abonneFormSheet"));
    const bool edition = m_abonne.has_value();
    const models::Abonne a = m_abonne.value_or(models::Abonne{});
    // The chosen plan lives in this member rather than in the combo box, because rafraichir()
    // empties and refills the box.
    m_formuleId = a.formuleId;
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, theme::space::l);
    lay->addWidget(new SheetHeader(edition ? QStringLiteral("Modifier l'abonné") : QStringLiteral("Nouvel abonné"),
                                   {}, {}, SheetHeader::standardInsets(), this));
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    lay->addLayout(corps);

    m_anneau = new ProgressRing(24, 2, this);
    m_anneau->setObjectName(QStringLiteral("abonneFormChargement"));
    corps->addWidget(m_anneau, 0, Qt::AlignHCenter);

    m_sansFormule = new QWidget(this);
    m_sansFormule->setObjectName(QStringLiteral("abonneFormSansFormule"));
    auto* sl = new QVBoxLayout(m_sansFormule);
    auto* icone = new QLabel(m_sansFormule);
    theme::ZeryaTheme::follow(icone,
                              [icone] { icons::setGlyph(icone, u"sell", theme::ZeryaTheme::current().hint, 40); });
    sl->addWidget(icone, 0, Qt::AlignHCenter);
    auto* explication = aboFormTexte(
        QStringLiteral("Aucune formule n'est encore définie.\n\nUne formule dit ce qu'un abonné paie et à quel rythme — au "
                       "forfait, ou selon les prestations qu'on lui rend. Sans elle, rien ne pourrait calculer ce qu'il "
                       "doit."),
        m_sansFormule, QStringLiteral("abonneFormSansFormuleTexte"));
    explication->setAlignment(Qt::AlignCenter);
    sl->addWidget(explication);
    auto* definir = new QPushButton(QStringLiteral("Définir une formule"), m_sansFormule);
    definir->setObjectName(QStringLiteral("abonneFormDefinirFormule"));
    theme::ZeryaTheme::makeRaised(definir);
    // The form doesn't open the plans page itself: it ends with kFormules, and nouvelAbonne()
    // opens the page once the sheet has returned.
    connect(definir, &QPushButton::clicked, this, [this] { emit termine(kFormules); });
    sl->addWidget(definir, 0, Qt::AlignHCenter);
    corps->addWidget(m_sansFormule);

    m_echecLecture = new QWidget(this);
    m_echecLecture->setObjectName(QStringLiteral("abonneFormEchecLecture"));
    auto* el = new QVBoxLayout(m_echecLecture);
    m_echecTexte = aboFormTexte({}, m_echecLecture, QStringLiteral("abonneFormEchecTexte"));
    el->addWidget(m_echecTexte);
    auto* reessayer = new QPushButton(QStringLiteral("Réessayer"), m_echecLecture);
    reessayer->setObjectName(QStringLiteral("abonneFormReessayer"));
    theme::ZeryaTheme::makeTextButton(reessayer);
    // A retry is simply a second run of charger(), which clears the previous error before reading
    // again.
    connect(reessayer, &QPushButton::clicked, this, [this] { QCoro::connect(charger(), this, [] {}); });
    el->addWidget(reessayer, 0, Qt::AlignLeft);
    corps->addWidget(m_echecLecture);

    m_champs = new QWidget(this);
    m_champs->setObjectName(QStringLiteral("abonneFormChamps"));
    auto* fl = new QVBoxLayout(m_champs);
    fl->setContentsMargins(0, 0, 0, 0);
    m_nom = aboFormChamp(fl, m_champs, QStringLiteral("Nom"), QStringLiteral("abonneFormNom"), a.nom);
    m_telephone =
        aboFormChamp(fl, m_champs, QStringLiteral("WhatsApp"), QStringLiteral("abonneFormTelephone"), a.telephone);
    m_telephone->setPlaceholderText(QStringLiteral("243…"));
    m_telephone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_telephone->setEnabled(!edition);
    fl->addWidget(aboFormTexte(edition ? QStringLiteral("Le numéro identifie la fiche : il ne se change pas.")
                                       : QStringLiteral("Le même numéro que sa conversation Zerya."),
                               m_champs, QStringLiteral("abonneFormTelephoneAide"), true));

    m_avertissement = new QWidget(m_champs);
    m_avertissement->setObjectName(QStringLiteral("abonneFormDoublon"));
    // Lets a plain QWidget paint the background and border that its style sheet describes.
    m_avertissement->setAttribute(Qt::WA_StyledBackground, true);
    const QColor orange = theme::warningOrange();
    QColor fond = orange;
    fond.setAlphaF(0.10);
    QColor bord = orange;
    bord.setAlphaF(0.35);
    // The rule is tied to the object name so that the frame applies to this panel alone; a bare
    // declaration would also reach the labels and the button inside it.
    m_avertissement->setStyleSheet(QStringLiteral("#abonneFormDoublon { background: %1; border: 1px solid %2; "
                                                  "border-radius: %3px; }")
                                       .arg(theme::css(fond), theme::css(bord))
                                       .arg(theme::radius::m));
    auto* al = new QHBoxLayout(m_avertissement);
    auto* ai = new QLabel(m_avertissement);
    icons::setGlyph(ai, u"person_search", orange, 22);
    al->addWidget(ai, 0, Qt::AlignTop);
    m_avertissementTexte = aboFormTexte({}, m_avertissement, QStringLiteral("abonneFormDoublonTexte"));
    m_avertissementTexte->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(orange.darker(110))));
    al->addWidget(m_avertissementTexte, 1);
    auto* ouvrir = new QPushButton(QStringLiteral("Ouvrir"), m_avertissement);
    ouvrir->setObjectName(QStringLiteral("abonneFormDoublonOuvrir"));
    theme::ZeryaTheme::makeTextButton(ouvrir);
    // Ends the sheet with the existing subscriber's id, the same kind of result a successful save
    // gives, so nouvelAbonne() opens that subscriber's page in both cases.
    connect(ouvrir, &QPushButton::clicked, this, [this] {
        if (m_doublon)
            emit termine(m_doublon->id);
    });
    al->addWidget(ouvrir, 0, Qt::AlignVCenter);
    m_avertissement->hide();
    fl->addWidget(m_avertissement);

    m_email = aboFormChamp(fl, m_champs, QStringLiteral("E-mail (facultatif)"), QStringLiteral("abonneFormEmail"),
                           a.email);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    fl->addWidget(aboFormTexte(QStringLiteral("Formule"), m_champs, QStringLiteral("abonneFormFormuleLabel")));
    m_formule = new QComboBox(m_champs);
    m_formule->setObjectName(QStringLiteral("abonneFormFormule"));
    // activated fires on a user's choice only, not when code changes the index. With
    // currentIndexChanged, the clear() in rafraichir() would overwrite m_formuleId with an empty
    // id.
    connect(m_formule, &QComboBox::activated, this,
            [this](int i) { m_formuleId = m_formule->itemData(i).toString(); });
    fl->addWidget(m_formule);

    auto* ligne = new QHBoxLayout;
    auto* colDate = new QVBoxLayout;
    colDate->addWidget(aboFormTexte(QStringLiteral("Début de l'abonnement"), m_champs,
                                    QStringLiteral("abonneFormDebutLabel")));
    m_debut = new QDateEdit(m_champs);
    m_debut->setObjectName(QStringLiteral("abonneFormDebut"));
    m_debut->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_debut->setCalendarPopup(true);
    // The start date can run from 1 January 2015 to 365 days from today, so a subscription may be
    // recorded before it begins.
    m_debut->setMinimumDate(QDate(2015, 1, 1));
    m_debut->setMaximumDate(QDate::currentDate().addDays(365));
    m_debut->setDate(edition ? a.debut.date() : QDate::currentDate());
    colDate->addWidget(m_debut);
    ligne->addLayout(colDate, 1);
    auto* colVille = new QVBoxLayout;
    m_ville = aboFormChamp(colVille, m_champs, QStringLiteral("Ville"), QStringLiteral("abonneFormVille"), a.ville);
    ligne->addLayout(colVille, 1);
    fl->addLayout(ligne);
    fl->addWidget(aboFormTexte(QStringLiteral("C'est de cette date que partent les périodes : la reculer refacture le "
                                              "passé."),
                               m_champs, QStringLiteral("abonneFormDebutAide"), true));
    // As it was typed back: "12.5", a whole amount with ".0", nothing for 0.
    QString report;
    // Fifteen significant digits keep binary rounding noise out of the field: a stored 0.1 + 0.2
    // shows as 0.3. The sign is kept, so -40 shows as "-40.0".
    if (a.reportInitial != 0)
        report = std::floor(a.reportInitial) == a.reportInitial ? QString::number(a.reportInitial, 'f', 1)
                                                                : QString::number(a.reportInitial, 'g', 15);
    m_report = aboFormChamp(fl, m_champs, QStringLiteral("Arriéré repris (facultatif)"),
                            QStringLiteral("abonneFormReport"), report);
    m_report->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fl->addWidget(aboFormTexte(QStringLiteral("Ce qu'il devait déjà avant d'entrer dans Zerya. Laissé vide, son ardoise "
                                              "repart à zéro."),
                               m_champs, QStringLiteral("abonneFormReportAide"), true));
    fl->addWidget(aboFormTexte(QStringLiteral("Note"), m_champs, QStringLiteral("abonneFormNoteLabel")));
    m_note = new QPlainTextEdit(a.note, m_champs);
    m_note->setObjectName(QStringLiteral("abonneFormNote"));
    // Room for two lines of text plus 16 pixels; longer notes scroll.
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 2 + 16);
    fl->addWidget(m_note);
    // The box exists only when editing. enregistrer() tests the pointer and records a new
    // subscriber as active.
    if (edition) {
        m_actif = new QCheckBox(QStringLiteral("Abonné actif"), m_champs);
        m_actif->setObjectName(QStringLiteral("abonneFormActif"));
        m_actif->setChecked(a.actif);
        fl->addWidget(m_actif);
        fl->addWidget(aboFormTexte(QStringLiteral("Désactivé, il sort des listes et des relances — son historique, lui, "
                                                  "reste."),
                                   m_champs, QStringLiteral("abonneFormActifAide"), true));
    }
    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer"), m_champs);
    m_enregistrer->setObjectName(QStringLiteral("abonneFormEnregistrer"));
    theme::ZeryaTheme::makeFilled(m_enregistrer);
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    fl->addWidget(m_enregistrer);
    corps->addWidget(m_champs);

    // Every change of the number starts its own lookup, and several may be pending at once; the
    // ticket in verifierDoublon() sorts them out. When editing, the number is locked and there is
    // nothing to look up.
    if (!edition)
        connect(m_telephone, &QLineEdit::textChanged, this,
                [this] { QCoro::connect(verifierDoublon(), this, [] {}); });
    // Gives the panels a consistent first state before charger() has run.
    rafraichir();
}

// Redraws everything from the members and can be called at any time. One panel shows at a time:
// the ring while loading, else the failure panel if there is an error, else the "no plan" panel if
// the list is empty, else the fields.
void AbonneFormSheet::rafraichir()
{
    const bool lu = !m_chargement && m_erreurLecture.isEmpty();
    m_anneau->setVisible(m_chargement);
    m_echecLecture->setVisible(!m_chargement && !m_erreurLecture.isEmpty());
    m_echecTexte->setText(QStringLiteral("Les formules n'ont pas pu être lues : ") + m_erreurLecture);
    m_sansFormule->setVisible(lu && m_formules.isEmpty());
    m_champs->setVisible(lu && !m_formules.isEmpty());
    m_formule->clear();
    for (const models::FormuleAbo& f : m_formules)
        m_formule->addItem(f.nom + QStringLiteral(" — ") + f.resume(), f.id);
    // findData gives -1 when no listed plan has this id, which leaves the box with nothing
    // selected instead of silently showing the first plan.
    m_formule->setCurrentIndex(m_formule->findData(m_formuleId));
    // When editing, the record found under the number would be the subscriber's own, so the
    // warning is kept for creation.
    const bool doublon = !m_abonne && m_doublon;
    m_avertissement->setVisible(doublon);
    if (doublon)
        m_avertissementTexte->setText(m_doublon->titre() +
                                      QStringLiteral(" est déjà abonné sous ce numéro. Enregistrer ici écraserait sa "
                                                     "fiche — ouvrez plutôt la sienne."));
    // The search is recursive, so it covers the save button and the warning's "Ouvrir" too. The
    // phone field is left out because its state also depends on the mode: enabling it here would
    // unlock it, if only briefly, during an edit.
    for (QWidget* w : m_champs->findChildren<QWidget*>())
        if (w != m_telephone)
            w->setEnabled(!m_enregistrement);
    m_telephone->setEnabled(!m_abonne && !m_enregistrement);
    m_enregistrer->setText(m_enregistrement ? QStringLiteral("…") : QStringLiteral("Enregistrer"));
}

// Runs at opening and again on each retry. After a failed read the plan list is empty, but the
// error is set, so rafraichir() shows the failure rather than the "no plan" panel.
QCoro::Task<void> AbonneFormSheet::charger()
{
    // The copy lives in the coroutine's frame, so the read doesn't depend on the sheet's own
    // member while it is suspended.
    const data::AbonnementRepository repo = m_repo;
    m_chargement = true;
    m_erreurLecture.clear();
    rafraichir();
    const Attempt<QList<models::FormuleAbo>> lues = co_await attempt(this, repo.fetchFormules());
    const QList<models::FormuleAbo> toutes = lues ? *lues : QList<models::FormuleAbo>();
    const QString erreur = lues ? QString() : errorText(lues.error());
    // Without the plans nothing can be chosen: say so, and offer to retry.
    m_erreurLecture = erreur;
    // Inactive plans are hidden except the one already selected. With A active, B and C inactive
    // and a subscriber on B, the list is A and B; dropping B would leave the box blank for that
    // subscriber.
    m_formules.clear();
    for (const models::FormuleAbo& f : toutes)
        if (f.actif || f.id == m_formuleId)
            m_formules << f;
    // With a single plan on offer there is nothing to choose, so it is preselected. A plan already
    // chosen is never replaced.
    if (m_formuleId.isEmpty() && m_formules.size() == 1)
        m_formuleId = m_formules.first().id;
    m_chargement = false;
    rafraichir();
}

// Keeps m_doublon in step with the number being typed. It only informs: the refusal to overwrite
// is made in enregistrer().
QCoro::Task<void> AbonneFormSheet::verifierDoublon()
{
    if (m_abonne)
        co_return;
    const QString numero = m_telephone->text();
    // Taken before the length test, so that shortening the number also outdates a pending lookup.
    // If a full number takes ticket 5 and deleting a digit takes ticket 6, the answer to 5
    // arrives, differs from 6 and is dropped.
    const int ticket = ++m_recherches;
    // The length is measured on the id derived from the number, not on the raw text. Under 8
    // characters no lookup is made and an earlier warning is withdrawn.
    if (data::AbonnementRepository::idDepuisTelephone(numero).size() < 8) {
        if (m_doublon) {
            m_doublon.reset();
            rafraichir();
        }
        co_return;
    }
    const data::AbonnementRepository repo = m_repo;
    const Attempt<std::optional<models::Abonne>> trouve = co_await attempt(this, repo.chercherParTelephone(numero));
    if (!trouve)
        co_return; // the save checks again
    // Only the lookup of the number shown counts.
    if (ticket != m_recherches)
        co_return;
    // The form is redrawn only if the duplicate found is another one, or appears or disappears,
    // since rafraichir() also rebuilds the plan list. The same id found twice changes nothing on
    // screen.
    const QString avant = m_doublon ? m_doublon->id : QString();
    const QString apres = *trouve ? (*trouve)->id : QString();
    m_doublon = *trouve;
    if (avant != apres)
        rafraichir();
}

void AbonneFormSheet::echec(const QString& message)
{
    aboFormMessage(this, QStringLiteral("Rien n'a été enregistré : ") + message);
}

// Checks the input, builds the record, then writes it. There are three ways out: saved, which ends
// the sheet; refused because the number is taken; or failed. The last two give the form back with
// what was typed.
QCoro::Task<void> AbonneFormSheet::enregistrer()
{
    // A second click while a save is pending does nothing. The flag is set before the first
    // suspension, so two saves can't overlap.
    if (m_enregistrement)
        co_return;
    // Either one is enough; only a form with both blank is turned away.
    if (m_nom->text().trimmed().isEmpty() && m_telephone->text().trimmed().isEmpty()) {
        aboFormMessage(this, QStringLiteral("Un abonné a besoin d'un nom ou d'un numéro."));
        co_return;
    }
    if (m_formuleId.isEmpty()) {
        aboFormMessage(this, QStringLiteral("Choisissez une formule : c'est elle qui dit ce qu'il paie."));
        co_return;
    }
    // Checked before anything is locked or written, so an unreadable amount is reported with its
    // reason instead of being converted by reportDepuis().
    if (const models::MontantSaisi report = models::lireMontantSaisi(m_report->text(), aboFormReglesReport());
        !report.ok()) {
        aboFormMessage(this, QStringLiteral("Arriéré repris : ") + report.erreur);
        co_return;
    }
    m_enregistrement = true;
    rafraichir();
    QPointer<AbonneFormSheet> self(this);
    const data::AbonnementRepository repo = m_repo;
    // The currency isn't asked for in the form: it follows the chosen plan. USD stays only when no
    // loaded plan has the chosen id.
    QString devise = QStringLiteral("USD");
    for (const models::FormuleAbo& f : m_formules)
        if (f.id == m_formuleId)
            devise = f.devise;
    models::Abonne base;
    // An edit starts from the record the form was opened with, so that what the form doesn't show
    // is carried into the saved record.
    if (m_abonne) {
        base = *m_abonne;
    } else {
        base.debut = m_debut->date().startOfDay();
    }
    models::Abonne::Changes c;
    c.actif = m_actif ? m_actif->isChecked() : true;
    c.debut = m_debut->date().startOfDay();
    c.devise = devise;
    c.email = m_email->text().trimmed();
    c.formuleId = m_formuleId;
    c.nom = m_nom->text().trimmed();
    c.note = m_note->toPlainText().trimmed();
    c.telephone = m_telephone->text().trimmed();
    c.ville = m_ville->text().trimmed();
    c.reportInitial = reportDepuis(m_report->text());
    const models::Abonne record = base.copyWith(c);
    const bool creation = !m_abonne;
    QString id;
    QString erreur;
    std::optional<models::Abonne> existant;
    try {
        // A new subscriber would be written over the one keyed by the same
        // number: look again now, whatever the warning showed.
        if (creation)
            existant = co_await repo.chercherParTelephone(record.telephone);
        // Skipped when the number is already taken, so the existing record is left untouched and
        // id stays empty.
        if (!existant)
            id = co_await repo.saveAbonne(record);
    } catch (...) {
        erreur = errorText(std::current_exception());
    }
    // Not guarded: the record is written even when the sheet closed during
    // the lookup.
    endIfGone(self);
    // Keeping the record found lets rafraichir() show the warning with its "Ouvrir" button, even
    // if the lookup made while typing had found nothing.
    const bool refuse = existant.has_value();
    if (refuse)
        m_doublon = existant;
    // The saving flag stays set on success, so the fields remain locked while the sheet closes.
    // Nothing of the form is touched after the signal, since its receiver closes the sheet.
    if (!refuse && erreur.isEmpty()) {
        emit termine(id);
        co_return;
    }
    // Cleared before rafraichir(), which reads it to unlock the fields and restore the button's
    // text.
    m_enregistrement = false;
    rafraichir();
    if (refuse)
        echec(m_doublon->titre() + QStringLiteral(" est déjà abonné sous ce numéro : ouvrez plutôt sa fiche."));
    else
        echec(erreur);
}

// Resolves to a subscriber id, to kFormules, or to nullopt when the sheet closed without a result.
// Callers must compare with kFormules before using the value as an id.
QCoro::Task<std::optional<QString>> AbonneFormSheet::show(QWidget* context, data::AbonnementRepository repo,
                                                          std::optional<models::Abonne> abonne)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.closeButton = false; // the form's header has its own
    // The builder holds its own copies of the repository and the subscriber, so it doesn't depend
    // on when the sheet calls it.
    SheetBuilder builder = [repo, abonne](ZeryaSheet& sheet) -> QWidget* {
        auto* form = new AbonneFormSheet(repo, abonne);
        // The sheet is the connection's context: the captured reference can't be used after the
        // sheet is destroyed, because the connection goes with it.
        QObject::connect(form, &AbonneFormSheet::termine, &sheet, [&sheet](const QString& r) { sheet.pop(r); });
        QCoro::connect(form->charger(), form, [] {});
        return form;
    };
    QCoro::Task<QVariant> feuille = showZeryaSheet(context, std::move(builder), options);
    const QVariant r = co_await std::move(feuille);
    if (!r.isValid() || r.toString().isEmpty())
        co_return std::nullopt;
    co_return r.toString();
}

void AbonneFormSheet::ouvrirPage(QWidget* from, const state::AppContext& context, const QString& nom,
                                 const QVariantMap& params)
{
    ScreenArgs args;
    args.showBack = true;
    args.context = context;
    args.params = params;
    openPage(nom, args, from);
}

// The context is taken by value because it is used after the wait, when a caller's reference might
// no longer be valid.
QCoro::Task<void> AbonneFormSheet::nouvelAbonne(QWidget* from, data::AbonnementRepository repo,
                                                state::AppContext context)
{
    QCoro::Task<std::optional<QString>> formulaire = show(from, std::move(repo));
    const std::optional<QString> r = co_await guarded(from, std::move(formulaire));
    if (!r)
        co_return;
    // kFormules means there was no plan to choose from, so the plans page opens. Any other value
    // is an id, of the subscriber just created or of the one already holding the number.
    if (*r == kFormules)
        ouvrirPage(from, context, QStringLiteral("OffreAboScreen"));
    else
        ouvrirPage(from, context, QStringLiteral("AbonneDetailScreen"), {{QStringLiteral("abonneId"), *r}});
}

} // namespace zerya::ui
