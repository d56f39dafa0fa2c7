/*
 * Shows one article of the manual in a sheet where it can be written, saved, removed or made the
 * point where sending resumes. The fields hold what is being typed, while an edition object holds
 * the opened article, carries out the actions and answers through signals for busy state,
 * messages, completion and received text. Edits to the title or to either text rebuild an article
 * from the fields and refresh the header, the information line, the table preview and the advice
 * note. A composed table is first placed by a plain text function, then typed into the body
 * through its cursor.
 */
#include "hr/ui/article_sheet.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "hr/models/blancs.h"
#include "hr/state/edition_article.h"
#include "hr/ui/apercu_tableaux.h"
#include "hr/ui/tableau_manuel_sheet.h"
#include "widgets/basics/growing_edit.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/bouton_ia.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace zerya::ui {

namespace {

bool articleSheetBlanc(const QString& texte)
{
    return models::rogner(texte).isEmpty();
}

// A text field as tall as its lines, from `minLignes` to `maxLignes`, then scrolling.
QPlainTextEdit* articleSheetZone(const QString& name, const QString& texte, const QString& hint, int minLignes,
                            int maxLignes, QWidget* parent)
{
    auto* zone = new QPlainTextEdit(parent);
    zone->setObjectName(name);
    zone->setPlaceholderText(hint);
    // Tab moves to the next field instead of entering a tab character in the text.
    zone->setTabChangesFocus(true);
    zone->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    zone->setPlainText(texte);
    // With no place chosen, a table goes at the end of the text.
    zone->moveCursor(QTextCursor::End);
    growWithLines(zone, minLignes, maxLignes, 2 * theme::space::m);
    return zone;
}

QLineEdit* articleSheetLigne(const QString& name, const QString& texte, const QString& hint, QWidget* parent)
{
    auto* champ = new QLineEdit(texte, parent);
    champ->setObjectName(name);
    champ->setPlaceholderText(hint);
    // Shows the beginning of a text longer than the field, rather than its end.
    champ->setCursorPosition(0);
    return champ;
}

// Used by the constructor and by rafraichir, so a replaced header keeps the same name and insets
// as the first.
SheetHeader* articleSheetEntete(const QString& titre, QWidget* parent)
{
    auto* entete = new SheetHeader(titre, {}, {}, SheetHeader::standardInsets(), parent);
    entete->setObjectName(QStringLiteral("articleEntete"));
    return entete;
}

// A blank body gives the warning alone. Otherwise the count from envois() takes an s from 2 on: "1
// jour d'envoi", "3 jours d'envoi". A table adds its own ending.
QString articleSheetInfo(const models::ArticleProcedure& a)
{
    if (articleSheetBlanc(a.corps))
        return QStringLiteral("Un article sans texte est écarté de la file.");
    const int jours = a.envois();
    QString info = QStringLiteral("%1 jour%2 d'envoi").arg(jours).arg(jours >= 2 ? QStringLiteral("s") : QString());
    if (a.estUnTableau())
        info += QStringLiteral(" · tableau, deux lignes par jour");
    return info;
}

// Suspends until the dialog is answered. Just QDialog::Accepted gives true, so any other result
// counts as a refusal and the article stays.
QCoro::Task<bool> articleSheetConfirmerRetrait(QWidget* from)
{
    QDialog* dialog =
        alertDialog(from, QStringLiteral("articleRetraitDialog"), QStringLiteral("Retirer cet article ?"));
    // Relies on alertDialog having given the dialog a QVBoxLayout; the cast does not check it.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* texte = new QLabel(QStringLiteral("Il sort du manuel et de la file d'envoi. Les articles déjà envoyés ne "
                                            "sont pas renvoyés pour autant."),
                             dialog);
    texte->setObjectName(QStringLiteral("articleRetraitTexte"));
    texte->setWordWrap(true);
    lay->addWidget(texte);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* non = addDialogAction(actions, dialog, QStringLiteral("articleRetraitNon"), QStringLiteral("Non"));
    QPushButton* oui =
        addDialogAction(actions, dialog, QStringLiteral("articleRetraitOui"), QStringLiteral("Retirer"));
    QObject::connect(non, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(oui, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    // An empty function, kept as a named local so that it lives in the coroutine's frame for the
    // whole wait.
    const std::function<void(int)> rienALire;
    const int reponse = co_await runAlertDialog(dialog, rienALire);
    co_return reponse == QDialog::Accepted;
}

} // namespace

// Works on strings alone: replaces debut..fin by the table, set apart from the text around it, and
// returns the new text with the cursor's place. For "Règle." with both positions at 6 and a table
// "T", two newlines and T are added, and the cursor is at 9.
TableauInsere insererLeTableau(const QString& texte, int debut, int fin, const QString& tableau)
{
    const int taille = int(texte.size());
    // A start outside the text means its end, and an end outside it means no selection. In a text
    // of 10 characters, -1 and -1 both become 10.
    if (debut < 0 || debut > taille)
        debut = taille;
    if (fin < 0 || fin > taille)
        fin = debut;
    // Accepts a selection made backwards: 8 and 3 become 3 and 8. The cuts below need them in
    // order.
    if (fin < debut)
        std::swap(debut, fin);
    const QString avant = texte.left(debut);
    const QString apres = texte.mid(fin);

    QString bloc;
    // Completes the gap to one empty line: two newlines after plain text, one after a single
    // newline, none after two. At the very start of the text nothing is added.
    if (!avant.isEmpty() && !avant.endsWith(QStringLiteral("\n\n")))
        bloc = avant.endsWith(QLatin1Char('\n')) ? QStringLiteral("\n") : QStringLiteral("\n\n");
    bloc += tableau;
    // Keeps the following text off the table's last line. A newline already there is enough.
    if (!apres.isEmpty() && !apres.startsWith(QLatin1Char('\n')))
        bloc += QLatin1Char('\n');
    // The cursor falls after the whole block, its closing newline included, so at the first
    // character of what follows.
    return {avant + bloc + apres, int(avant.size() + bloc.size())};
}

// The edition object must exist before the rest, since neuf() and the initial texts are asked of
// it. The fields are filled next, and signals are connected last.
ArticleSheet::ArticleSheet(data::RhRepository repo, std::optional<models::ArticleProcedure> article, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("articleSheet"));
    m_edition = new hr::EditionArticle(std::move(repo), std::move(article), this);
    hr::EditionArticle::Demandes demandes;
    // Lends the edition object the question to ask, so it can have a removal confirmed without
    // knowing about dialogs or widgets.
    demandes.confirmerRetrait = [this] { return articleSheetConfirmerRetrait(this); };
    m_edition->setDemandes(std::move(demandes));
    // A new article has nothing to open; a default one stands in, so the fields below need no
    // second case.
    const models::ArticleProcedure ouvert = m_edition->article().value_or(models::ArticleProcedure{});

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, theme::space::l);
    m_layout->setSpacing(theme::space::xs);
    // Kept as a member because rafraichir compares against it to decide whether the header
    // changes. The same fallback wording is repeated there and must stay alike.
    m_titreEntete = neuf() ? QStringLiteral("Nouvel article")
                           : (ouvert.titre.isEmpty() ? QStringLiteral("Article") : ouvert.titre);
    m_entete = articleSheetEntete(m_titreEntete, this);
    m_layout->addWidget(m_entete);

    auto* body = new QWidget(this);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(theme::space::l, 0, theme::space::l, 0);
    v->setSpacing(theme::space::xs);
    m_layout->addWidget(body);

    m_info = sheetHint(QString(), body);
    m_info->setObjectName(QStringLiteral("articleInfo"));
    m_info->setWordWrap(true);
    v->addWidget(m_info);
    v->addSpacing(theme::space::s);

    v->addWidget(sheetCaption(QStringLiteral("Titre"), body));
    m_titre =
        articleSheetLigne(QStringLiteral("articleTitre"), ouvert.titre, QStringLiteral("Article 42 — Retards"), body);
    v->addWidget(m_titre);
    v->addSpacing(theme::space::s);

    v->addWidget(sheetCaption(QStringLiteral("Partie (facultatif)"), body));
    m_section = articleSheetLigne(QStringLiteral("articleSection"), ouvert.section,
                             QStringLiteral("TITRE IX — RÉGIME DISCIPLINAIRE"), body);
    // A hint for on-screen keyboards. The text is not converted, so small letters typed on a
    // physical keyboard stay small.
    m_section->setInputMethodHints(Qt::ImhUppercaseOnly);
    v->addWidget(m_section);
    v->addSpacing(theme::space::m);

    v->addWidget(etiquetteTableau(QStringLiteral("TEXTE DU MANUEL"), body));
    m_corps = articleSheetZone(QStringLiteral("articleCorps"), ouvert.corps,
                          QStringLiteral("Le texte de la règle, tel qu'il fait foi."), 4, 14, body);
    v->addWidget(m_corps);

    auto* noteCorps = new QHBoxLayout;
    noteCorps->setSpacing(theme::space::s);
    QLabel* reference = sheetHint(QStringLiteral("C'est le texte de référence — celui qu'on ressort en cas de "
                                                 "contestation, et celui qui part sur WhatsApp si rien n'est écrit "
                                                 "plus bas."),
                                  body);
    reference->setWordWrap(true);
    noteCorps->addWidget(reference, 1);
    auto* tableau = new QPushButton(QStringLiteral("Tableau"), body);
    tableau->setObjectName(QStringLiteral("articleTableau"));
    theme::ZeryaTheme::makeTextButton(tableau);
    // The icon is painted in the theme's primary colour, so it is made inside the function given
    // to follow rather than once here.
    theme::ZeryaTheme::follow(tableau, [tableau] {
        tableau->setIcon(icons::icon(u"table_chart", theme::ZeryaTheme::current().primary, 18));
    });
    // Starts the coroutine and returns at once, with nothing to do at its end. The other action
    // buttons are wired in the same way.
    connect(tableau, &QPushButton::clicked, this, [this] { QCoro::connect(insererUnTableau(), this, [] {}); });
    noteCorps->addWidget(tableau, 0, Qt::AlignVCenter);
    v->addLayout(noteCorps);

    // Sits right under the body field and receives its text again from rafraichir.
    m_apercu = new ApercuTableaux(ouvert.corps, body);
    m_apercu->setObjectName(QStringLiteral("articleApercu"));
    v->addWidget(m_apercu);
    v->addSpacing(theme::space::m);

    auto* enTeteEnvoi = new QHBoxLayout;
    enTeteEnvoi->addWidget(etiquetteTableau(QStringLiteral("CE QUI PART SUR WHATSAPP"), body), 1);
    m_reformuler = new BoutonIA([this] { QCoro::connect(reformuler(), this, [] {}); }, false,
                                QStringLiteral("Reformuler"), QStringLiteral("Reformulation…"), false, false, 16,
                                body);
    m_reformuler->setObjectName(QStringLiteral("articleReformuler"));
    enTeteEnvoi->addWidget(m_reformuler, 0);
    v->addLayout(enTeteEnvoi);
    m_envoi = articleSheetZone(QStringLiteral("articleEnvoi"), ouvert.texteEnvoi,
                          QStringLiteral("Vide : le texte du manuel part tel quel, découpé si nécessaire."), 3, 10,
                          body);
    v->addWidget(m_envoi);
    m_note = sheetHint(QString(), body);
    m_note->setObjectName(QStringLiteral("articleNoteEnvoi"));
    m_note->setWordWrap(true);
    v->addWidget(m_note);

    // Decided once, from the article as it was opened. The warning row is not touched by
    // rafraichir.
    if (ouvert.reformuleParIA) {
        auto* relire = new QWidget(body);
        relire->setObjectName(QStringLiteral("articleARelire"));
        auto* h = new QHBoxLayout(relire);
        h->setContentsMargins(0, theme::space::xs, 0, 0);
        h->setSpacing(theme::space::s);
        h->addWidget(icons::glyphLabel(u"info_outline", theme::brandRed(), 18, relire), 0, Qt::AlignTop);
        auto* ligne = new QLabel(QStringLiteral("Ce texte a été écrit par l'IA et n'a pas encore été relu. Sur une "
                                                "règle, relisez avant qu'elle parte."),
                                 relire);
        ligne->setObjectName(QStringLiteral("articleARelireTexte"));
        ligne->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(ligne, theme::TextRole::error);
        h->addWidget(ligne, 1);
        v->addWidget(relire);
    }
    v->addSpacing(theme::space::l);

    m_enregistrer = new QPushButton(neuf() ? QStringLiteral("Ajouter au manuel") : QStringLiteral("Enregistrer"), body);
    m_enregistrer->setObjectName(QStringLiteral("articleEnregistrer"));
    theme::ZeryaTheme::makeRaised(m_enregistrer);
    m_enregistrer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    v->addWidget(m_enregistrer);

    // Resuming or removing makes sense just for an article already in the manual. For a new one
    // these two buttons are not created, which is why setBusy tests their pointers.
    if (!neuf()) {
        v->addSpacing(theme::space::s);
        m_reprendre = new QPushButton(QStringLiteral("Reprendre l'envoi ici"), body);
        m_reprendre->setObjectName(QStringLiteral("articleReprendre"));
        theme::ZeryaTheme::makeOutlined(m_reprendre);
        m_reprendre->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(m_reprendre, &QPushButton::clicked, this, [this] { QCoro::connect(reprendreIci(), this, [] {}); });
        v->addWidget(m_reprendre);

        m_retirer = new QPushButton(QStringLiteral("Retirer du manuel"), body);
        m_retirer->setObjectName(QStringLiteral("articleRetirer"));
        theme::ZeryaTheme::makeTextButton(m_retirer);
        m_retirer->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
        connect(m_retirer, &QPushButton::clicked, this, [this] { QCoro::connect(supprimer(), this, [] {}); });
        v->addWidget(m_retirer, 0, Qt::AlignHCenter);
    }

    m_layout->addStretch(1);

    // Connected after the fields are filled and all labels exist, as rafraichir uses them. The
    // section field triggers no refresh; its text is read by the next call of vivant().
    connect(m_titre, &QLineEdit::textChanged, this, &ArticleSheet::rafraichir);
    connect(m_corps, &QPlainTextEdit::textChanged, this, &ArticleSheet::rafraichir);
    connect(m_envoi, &QPlainTextEdit::textChanged, this, &ArticleSheet::rafraichir);
    // The edition object's answers come back here: busy state to the buttons, messages to the
    // snack bar, a finished write to the closing of the sheet.
    connect(m_edition, &hr::EditionArticle::occupeChange, this, &ArticleSheet::setBusy);
    connect(m_edition, &hr::EditionArticle::message, this, &ArticleSheet::message);
    connect(m_edition, &hr::EditionArticle::ecrit, this, &ArticleSheet::fermer);
    // Replacing the text emits textChanged, so a received text also goes through rafraichir.
    connect(m_edition, &hr::EditionArticle::texteEnvoiRecu, m_envoi, &QPlainTextEdit::setPlainText);
    // Fills the information line and the note, both created empty above.
    rafraichir();
    setBusy(false);
}

ArticleSheet::~ArticleSheet() = default;

// Ends when showZeryaSheet does. The repository and the article are taken by value, so they live
// in the coroutine's frame during the wait, and the builder holds its own copies.
QCoro::Task<void> ArticleSheet::show(QWidget* from, data::RhRepository repo,
                                     std::optional<models::ArticleProcedure> article)
{
    SheetOptions options;
    options.closeButton = false; // the header has its own
    options.isScrollControlled = true;
    options.useSafeArea = true;
    SheetBuilder builder = [repo, article](ZeryaSheet&) -> QWidget* { return new ArticleSheet(repo, article); };
    co_await showZeryaSheet(from, builder, options);
}

// Gives the article as it stands on screen, with texts untrimmed. What the user cannot type is
// copied from the opened article: id, number, AI mark and order; a new article keeps the defaults.
// A field added to the model without an input here must be copied too, or saving would hand over
// its default value.
models::ArticleProcedure ArticleSheet::vivant() const
{
    models::ArticleProcedure a;
    if (const std::optional<models::ArticleProcedure>& ouvert = m_edition->article()) {
        a.id = ouvert->id;
        a.numero = ouvert->numero;
        a.reformuleParIA = ouvert->reformuleParIA;
        a.ordre = ouvert->ordre;
    }
    a.titre = m_titre->text();
    a.section = m_section->text();
    a.corps = m_corps->toPlainText();
    a.texteEnvoi = m_envoi->toPlainText();
    return a;
}

// Runs on each change of the title, the body or the sending text, and once at construction.
// Everything shown is derived again from vivant(), so no label has a state of its own to keep in
// step.
void ArticleSheet::rafraichir()
{
    const models::ArticleProcedure a = vivant();
    const QString titre = neuf() ? QStringLiteral("Nouvel article")
                                 : (a.titre.isEmpty() ? QStringLiteral("Article") : a.titre);
    // The header is replaced as a whole, so this is done just when its title differs. Typing in
    // the body leaves it alone.
    if (titre != m_titreEntete) {
        m_titreEntete = titre;
        SheetHeader* entete = articleSheetEntete(titre, this);
        // replaceWidget returns the layout item of the old header, which the caller must delete.
        // It does not delete the widget, hence the second delete.
        delete m_layout->replaceWidget(m_entete, entete);
        delete m_entete;
        m_entete = entete;
    }
    m_info->setText(articleSheetInfo(a));
    m_apercu->setCorps(a.corps);
    // The advice depends on the body as typed: it switches as soon as estUnTableau() changes its
    // answer.
    m_note->setText(a.estUnTableau()
                        ? QStringLiteral("Gardez une ligne par ligne du tableau, commençant par « • » : elles partent "
                                         "deux par jour, et une ligne fondue dans une autre séparerait un fait de sa "
                                         "sanction.")
                        : QStringLiteral("Les sauts de ligne disparaissent à l'envoi — Meta les refuse dans un modèle. "
                                         "Les puces, elles, restent lisibles."));
}

bool ArticleSheet::neuf() const
{
    return m_edition->neuf();
}

// The edition object owns this state; the sheet holds no flag that could drift from it.
bool ArticleSheet::busy() const
{
    return m_edition->occupe();
}

// Keeps a second action from being started by these buttons while one runs. The text fields and
// the table button are left as they are.
void ArticleSheet::setBusy(bool busy)
{
    m_reformuler->setBusy(busy);
    m_enregistrer->setEnabled(!busy);
    if (m_reprendre)
        m_reprendre->setEnabled(!busy);
    if (m_retirer)
        m_retirer->setEnabled(!busy);
}

void ArticleSheet::message(const QString& texte)
{
    SnackBar::showMessage(this, texte, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

// Called when the edition object reports a write. Outside a ZeryaSheet, of() gives null and
// nothing is closed.
void ArticleSheet::fermer()
{
    if (ZeryaSheet* sheet = ZeryaSheet::of(this))
        sheet->pop();
}

// Reads the fields at the click, so what is typed while the save runs is not part of it. This is a
// plain function that passes the task on, not a coroutine.
QCoro::Task<void> ArticleSheet::enregistrer()
{
    return m_edition->enregistrer(vivant());
}

// Asks nothing itself; the dialog is within m_edition's reach through the function set in the
// constructor.
QCoro::Task<void> ArticleSheet::supprimer()
{
    return m_edition->supprimer();
}

QCoro::Task<void> ArticleSheet::reprendreIci()
{
    return m_edition->reprendreIci();
}

// Passes none of the typed text. The result arrives later by texteEnvoiRecu, which overwrites the
// sending field.
QCoro::Task<void> ArticleSheet::reformuler()
{
    return m_edition->reformuler();
}

// Waits for the table to be composed, then puts it in place of the selection, or at the cursor
// when nothing is selected. No value or an empty table leaves the body unchanged.
QCoro::Task<void> ArticleSheet::insererUnTableau()
{
    const std::optional<QString> tableau = co_await guarded(this, composerUnTableau(this));
    if (!tableau || tableau->isEmpty())
        co_return;
    // Read after the wait, so the positions fit the text as it is now. Qt gives the start before
    // the end, both inside the text, so insererLeTableau keeps them as they are.
    QTextCursor curseur = m_corps->textCursor();
    const int debut = curseur.selectionStart();
    const int fin = curseur.selectionEnd();
    const TableauInsere insere = insererLeTableau(m_corps->toPlainText(), debut, fin, *tableau);
    // Only the selection is replaced, so the field's undo still works.
    curseur.insertText(insere.texte.mid(debut, insere.curseur - debut));
    curseur.setPosition(insere.curseur);
    // textCursor() returned a copy, so the field's own cursor moves just when this one is handed
    // back.
    m_corps->setTextCursor(curseur);
    m_corps->setFocus();
}

} // namespace zerya::ui
