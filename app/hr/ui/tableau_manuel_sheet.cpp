/*
 * Lets the user compose a table and turns it into text for an article, with a second sheet that
 * reads a pasted table. The composer's state is its titles and rows, and every row holds as many
 * cells as there are titles. A change of shape edits that state and rebuilds the fields through
 * reconstruire; typing writes into the state and only calls rendre, which refreshes the text. The
 * paste sheet parses its field again at each change and closes with the table read, which the
 * composer takes in place of its own. The final text leaves through the sheet's pop and comes out
 * of composerUnTableau.
 */
#include "hr/ui/tableau_manuel_sheet.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "hr/ui/apercu_tableaux.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Used for the composer and for the paste sheet it opens, so that both behave alike.
SheetOptions tableauOptions()
{
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    return options;
}

// Both sheets' frame: the title over a padded column, which it returns; the
// space left below.
QVBoxLayout* tableauCadre(QWidget* sheet, const QString& titre)
{
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, theme::space::l);
    layout->setSpacing(theme::space::s);
    layout->addWidget(new SheetHeader(titre, {}, {}, SheetHeader::standardInsets(), sheet));
    auto* body = new QWidget(sheet);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(theme::space::l, 0, theme::space::l, 0);
    v->setSpacing(theme::space::s);
    layout->addWidget(body);
    // The stretch takes the spare height, so the body keeps its fields together at the top.
    layout->addStretch(1);
    return v;
}

// The caller connects the click, since only it knows which row or column the button removes. The
// button is captured by pointer in the theme callback, which redraws the icon in the theme's hint
// colour.
QToolButton* tableauRetirer(const QString& name, const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    theme::ZeryaTheme::follow(button, [button] {
        button->setIcon(icons::icon(u"close", theme::ZeryaTheme::current().hint, 20));
    });
    return button;
}

QPushButton* tableauAjouter(const QString& texte, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(texte, parent);
    button->setObjectName(name);
    theme::ZeryaTheme::makeTextButton(button);
    theme::ZeryaTheme::follow(button, [button] {
        button->setIcon(icons::icon(u"add", theme::ZeryaTheme::current().primary, 18));
    });
    return button;
}

QPushButton* tableauPlein(const QString& texte, const QString& name, QStringView icone, QWidget* parent)
{
    auto* button = new QPushButton(texte, parent);
    button->setObjectName(name);
    theme::ZeryaTheme::makeFilled(button);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A QStringView does not own its characters and the callback can run after this function has
    // returned, so the name is copied into a QString first.
    const QString nomIcone = icone.toString();
    theme::ZeryaTheme::follow(button, [button, nomIcone] {
        button->setIcon(icons::icon(nomIcone, theme::ZeryaTheme::current().onPrimary, 18));
    });
    return button;
}

// Positions count from 0 and labels from 1: position 0 reads "Colonne 1".
QString tableauNomColonne(int position)
{
    return QStringLiteral("Colonne %1").arg(position + 1);
}

} // namespace

// The composer ------------------------------------------------------------------------------

TableauManuelSheet::TableauManuelSheet(QWidget* parent)
    : QWidget(parent), m_entetes{QString(), QString()}, m_lignes{{QString(), QString()}, {QString(), QString()}}
{
    // The sheet starts with two blank titles and two blank rows of two cells, which already
    // satisfies the equal width that the other methods rely on.
    setObjectName(QStringLiteral("tableauManuelSheet"));
    QVBoxLayout* v = tableauCadre(this, QStringLiteral("Insérer un tableau"));
    // tableauCadre returns only the layout; the widget it is installed on is the parent for the
    // fields.
    QWidget* body = v->parentWidget();

    QLabel* explication = sheetHint(
        QStringLiteral("Laissez les en-têtes vides pour un tableau à deux colonnes du type « Faute → Sanction ». "
                       "Dès qu'une colonne porte un nom, chaque cellule le reprend — une ligne partie seule sur "
                       "WhatsApp doit rester lisible."),
        body);
    explication->setWordWrap(true);
    v->addWidget(explication);

    auto* coller = new QPushButton(QStringLiteral("Coller depuis Word ou Excel"), body);
    coller->setObjectName(QStringLiteral("tableauColler"));
    theme::ZeryaTheme::makeOutlined(coller);
    coller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    theme::ZeryaTheme::follow(coller, [coller] {
        coller->setIcon(icons::icon(u"content_paste", theme::ZeryaTheme::current().primary, 18));
    });
    // A click handler cannot await, so the coroutine is started here with an empty continuation:
    // collerDepuisWord applies its own result.
    connect(coller, &QPushButton::clicked, this, [this] { QCoro::connect(collerDepuisWord(), this, [] {}); });
    v->addWidget(coller);

    v->addWidget(etiquetteTableau(QStringLiteral("LES COLONNES"), body));
    // Only a holder: reconstruire empties and refills it, as it does m_rangees below. The add
    // buttons stand outside these layouts and so survive each rebuild.
    m_colonnes = new QVBoxLayout;
    m_colonnes->setSpacing(theme::space::xs);
    v->addLayout(m_colonnes);
    m_ajouterColonne = tableauAjouter(QStringLiteral("Ajouter une colonne"), QStringLiteral("tableauAjouterColonne"), body);
    connect(m_ajouterColonne, &QPushButton::clicked, this, &TableauManuelSheet::ajouterColonne);
    v->addWidget(m_ajouterColonne, 0, Qt::AlignLeft);

    v->addWidget(theme::ZeryaTheme::divider(body));
    v->addWidget(etiquetteTableau(QStringLiteral("LES LIGNES"), body));
    m_rangees = new QVBoxLayout;
    m_rangees->setSpacing(theme::space::m);
    v->addLayout(m_rangees);
    QPushButton* ajouterLigne = tableauAjouter(QStringLiteral("Ajouter une ligne"), QStringLiteral("tableauAjouterLigne"), body);
    connect(ajouterLigne, &QPushButton::clicked, this, &TableauManuelSheet::ajouterLigne);
    v->addWidget(ajouterLigne, 0, Qt::AlignLeft);

    m_apercu = new QWidget(body);
    m_apercu->setObjectName(QStringLiteral("tableauApercu"));
    auto* apercu = new QVBoxLayout(m_apercu);
    apercu->setContentsMargins(0, 0, 0, 0);
    apercu->setSpacing(theme::space::s);
    apercu->addWidget(theme::ZeryaTheme::divider(m_apercu));
    apercu->addWidget(etiquetteTableau(QStringLiteral("CE QUI SERA INSÉRÉ"), m_apercu));
    m_renduLabel = new QLabel(m_apercu);
    m_renduLabel->setObjectName(QStringLiteral("tableauRendu"));
    m_renduLabel->setWordWrap(true);
    m_renduLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_renduLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    theme::ZeryaTheme::styleWith(m_renduLabel, [](const theme::ThemeData& t) {
        QColor teinte = t.primary;
        teinte.setAlphaF(0.06);
        return QStringLiteral("QLabel#tableauRendu{background:%1;border-radius:%2px;padding:%3px;}")
            .arg(theme::css(teinte))
            .arg(theme::radius::m)
            .arg(theme::space::m);
    });
    apercu->addWidget(m_renduLabel);
    v->addWidget(m_apercu);

    m_inserer = tableauPlein(QStringLiteral("Insérer dans l'article"), QStringLiteral("tableauInserer"), u"table_chart", body);
    connect(m_inserer, &QPushButton::clicked, this, [this] {
        // The button is disabled while the text is empty; the test keeps an empty text from being
        // popped in any case.
        if (m_rendu.isEmpty())
            return;
        // Null when the widget does not stand in a sheet, and then there is nothing to close. The
        // popped value is a QString, the type composerUnTableau tests for.
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop(m_rendu);
    });
    v->addWidget(m_inserer);

    // Comes last because it uses the add button, the preview, its label and the insert button, all
    // created above.
    reconstruire();
}

void TableauManuelSheet::ajouterColonne()
{
    // At five columns the call does nothing. Otherwise the title and one blank cell per row are
    // added together, so that the rows stay as wide as the titles.
    if (m_entetes.size() >= kColonnesMax)
        return;
    m_entetes.append(QString());
    for (QStringList& ligne : m_lignes)
        ligne.append(QString());
    reconstruire();
}

// Refused at two columns or for a position out of range. The same position leaves the titles and
// each row: with titles A, B, C, position 1 removes B and the second cell of every row.
void TableauManuelSheet::retirerColonne(int position)
{
    if (m_entetes.size() <= kColonnesMin || position < 0 || position >= m_entetes.size())
        return;
    m_entetes.removeAt(position);
    for (QStringList& ligne : m_lignes)
        ligne.removeAt(position);
    reconstruire();
}

void TableauManuelSheet::ajouterLigne()
{
    // The new row takes its width from the titles: with three columns it gets three blank cells.
    m_lignes.append(QStringList(m_entetes.size(), QString()));
    reconstruire();
}

void TableauManuelSheet::retirerLigne(int position)
{
    // The last row cannot be removed, so there is at least one to type in.
    if (m_lignes.size() <= 1 || position < 0 || position >= m_lignes.size())
        return;
    m_lignes.removeAt(position);
    reconstruire();
}

void TableauManuelSheet::poserLeTableau(const models::TableauManuel& tableau)
{
    // A table without rows leaves the current one untouched.
    if (tableau.lignes.isEmpty())
        return;
    // The pasted titles set the width. kColonnesMax is not applied here; reconstruire just hides
    // the add button from five columns up.
    m_entetes = tableau.entetes;
    m_lignes.clear();
    for (const QStringList& ligne : tableau.lignes) {
        // Rows are cut or filled to the width of the titles, because the fields index them by
        // column. With three titles, a row of two cells gains a blank one and a row of five keeps
        // its first three.
        QStringList cellules = ligne.mid(0, m_entetes.size());
        while (cellules.size() < m_entetes.size())
            cellules.append(QString());
        m_lignes.append(cellules);
    }
    reconstruire();
}

// Rebuilds all the fields from m_entetes and m_lignes. The handlers made here capture their row
// and column numbers, which go stale as soon as a row or column is added or removed; that is why
// each change of shape ends with this call.
void TableauManuelSheet::reconstruire()
{
    clearLayout(m_colonnes);
    clearLayout(m_rangees);
    // These pointers belong to the fields just cleared; rendre must not find them again.
    m_cellules.clear();
    // The body is not kept as a member, so it is found through a button that stays in it.
    QWidget* body = m_ajouterColonne->parentWidget();
    const int colonnes = int(m_entetes.size());

    for (int c = 0; c < colonnes; ++c) {
        auto* ligne = new QWidget(body);
        ligne->setObjectName(QStringLiteral("tableauColonne"));
        auto* h = new QHBoxLayout(ligne);
        h->setContentsMargins(0, 0, 0, 0);
        auto* champ = new QVBoxLayout;
        champ->setSpacing(theme::space::xxs);
        champ->addWidget(sheetCaption(tableauNomColonne(c), ligne));
        auto* titre = new QLineEdit(m_entetes[c], ligne);
        titre->setObjectName(QStringLiteral("tableauEntete"));
        titre->setPlaceholderText(c == 0 ? QStringLiteral("Faute") : QStringLiteral("Sanction"));
        // textEdited reports the user's typing only. The handler stores the title and calls
        // rendre, not reconstruire, which would replace the very field being typed in.
        connect(titre, &QLineEdit::textEdited, this, [this, c](const QString& texte) {
            m_entetes[c] = texte;
            rendre();
        });
        champ->addWidget(titre);
        h->addLayout(champ, 1);
        // Same limit as in retirerColonne: at two columns no remove button is offered.
        if (colonnes > kColonnesMin) {
            QToolButton* retirer = tableauRetirer(QStringLiteral("tableauRetirerColonne"),
                                                  QStringLiteral("Retirer cette colonne"), ligne);
            connect(retirer, &QToolButton::clicked, this, [this, c] { retirerColonne(c); });
            h->addWidget(retirer, 0, Qt::AlignBottom);
        }
        m_colonnes->addWidget(ligne);
    }
    m_ajouterColonne->setVisible(colonnes < kColonnesMax);

    // Each row is a block with its cells stacked one above the other, and one remove button beside
    // them.
    for (int r = 0; r < m_lignes.size(); ++r) {
        auto* bloc = new QWidget(body);
        bloc->setObjectName(QStringLiteral("tableauLigne"));
        auto* h = new QHBoxLayout(bloc);
        h->setContentsMargins(0, 0, 0, 0);
        auto* cellules = new QVBoxLayout;
        cellules->setSpacing(theme::space::xs);
        QList<QLineEdit*> champs;
        for (int c = 0; c < colonnes; ++c) {
            // Reading the cell by column number relies on the row being as wide as the titles.
            auto* cellule = new QLineEdit(m_lignes[r][c], bloc);
            cellule->setObjectName(QStringLiteral("tableauCellule"));
            connect(cellule, &QLineEdit::textEdited, this, [this, r, c](const QString& texte) {
                m_lignes[r][c] = texte;
                rendre();
            });
            cellules->addWidget(cellule);
            champs.append(cellule);
        }
        // Kept in column order, so that rendre can match each field to its title.
        m_cellules.append(champs);
        h->addLayout(cellules, 1);
        // As in retirerLigne, a single remaining row has no remove button.
        if (m_lignes.size() > 1) {
            QToolButton* retirer =
                tableauRetirer(QStringLiteral("tableauRetirerLigne"), QStringLiteral("Retirer cette ligne"), bloc);
            connect(retirer, &QToolButton::clicked, this, [this, r] { retirerLigne(r); });
            h->addWidget(retirer, 0, Qt::AlignTop);
        }
        m_rangees->addWidget(bloc);
    }
    // Needs m_cellules complete, since it sets the placeholders of the new fields.
    rendre();
}

// Refreshes what depends on the texts without creating or removing a field, so it can run at each
// keystroke.
void TableauManuelSheet::rendre()
{
    // as_const keeps the range loop from detaching the shared list and copying it.
    for (const QList<QLineEdit*>& champs : std::as_const(m_cellules)) {
        for (int c = 0; c < champs.size(); ++c) {
            const QString titre = m_entetes[c].trimmed();
            // An empty cell shows the title of its column. A title of spaces counts as blank, so
            // the second column then shows "Colonne 2".
            champs[c]->setPlaceholderText(titre.isEmpty() ? tableauNomColonne(c) : titre);
        }
    }
    // The text is kept as well as shown, so what is inserted is exactly what the preview displays.
    // When it is empty, the preview is hidden and the insert button disabled.
    m_rendu = models::ecrireLeTableau(m_entetes, m_lignes);
    m_renduLabel->setText(m_rendu);
    m_apercu->setVisible(!m_rendu.isEmpty());
    m_inserer->setEnabled(!m_rendu.isEmpty());
}

// Opens the paste sheet over the composer and waits for its result; the composer's own titles and
// rows change only if a table comes back.
QCoro::Task<void> TableauManuelSheet::collerDepuisWord()
{
    SheetBuilder builder = [](ZeryaSheet&) -> QWidget* { return new CollerTableauSheet; };
    const SheetOptions options = tableauOptions();
    const QVariant valeur = co_await guarded(this, showZeryaSheet(this, builder, options));
    // A sheet closed without a table gives a value that does not convert, and the composer is left
    // as it was.
    if (!valeur.canConvert<models::TableauManuel>())
        co_return;
    const models::TableauManuel tableau = valeur.value<models::TableauManuel>();
    if (!tableau.lignes.isEmpty())
        poserLeTableau(tableau);
}

// The paste sheet ---------------------------------------------------------------------------

CollerTableauSheet::CollerTableauSheet(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("collerTableauSheet"));
    QVBoxLayout* v = tableauCadre(this, QStringLiteral("Coller un tableau"));
    QWidget* body = v->parentWidget();

    QLabel* explication = sheetHint(
        QStringLiteral("Dans Word ou Excel : sélectionnez le tableau, copiez, et collez ici. Les cellules arrivent "
                       "séparées par des tabulations — le point-virgule et la barre verticale fonctionnent aussi."),
        body);
    explication->setWordWrap(true);
    v->addWidget(explication);

    m_texte = new QPlainTextEdit(body);
    m_texte->setObjectName(QStringLiteral("collerTableauTexte"));
    m_texte->setPlaceholderText(QStringLiteral("Collez le tableau ici…"));
    // The Tab key types a tabulation, a cell separator here, instead of moving to the next widget.
    m_texte->setTabChangesFocus(false);
    // The field is between five and ten text lines high, plus a margin above and below: with a
    // line spacing of 20, from 100 to 200 pixels before the margins.
    const int ligne = m_texte->fontMetrics().lineSpacing();
    m_texte->setMinimumHeight(ligne * 5 + 2 * theme::space::m);
    m_texte->setMaximumHeight(ligne * 10 + 2 * theme::space::m);
    connect(m_texte, &QPlainTextEdit::textChanged, this, &CollerTableauSheet::relire);
    v->addWidget(m_texte);

    m_premiereLigne = new QCheckBox(QStringLiteral("La première ligne contient les noms des colonnes"), body);
    m_premiereLigne->setObjectName(QStringLiteral("collerTableauEntetes"));
    // Ticked before the connection below: setChecked emits toggled, and relire would otherwise run
    // while the labels it updates are still null.
    m_premiereLigne->setChecked(true);
    connect(m_premiereLigne, &QCheckBox::toggled, this, &CollerTableauSheet::relire);
    v->addWidget(m_premiereLigne);
    QLabel* sousTitre =
        sheetHint(QStringLiteral("Décochez si votre tableau commence directement par une ligne de données."), body);
    sousTitre->setWordWrap(true);
    v->addWidget(sousTitre);

    m_compte = new QLabel(body);
    m_compte->setObjectName(QStringLiteral("collerTableauCompte"));
    v->addWidget(m_compte);
    m_grille = new QVBoxLayout;
    v->addLayout(m_grille);
    m_plus = sheetHint(QString(), body);
    m_plus->setObjectName(QStringLiteral("collerTableauPlus"));
    v->addWidget(m_plus);
    m_rien = new QLabel(QStringLiteral("Rien de reconnaissable. Vérifiez que vous avez bien copié le TABLEAU, et non "
                                       "une capture d'écran."),
                        body);
    m_rien->setObjectName(QStringLiteral("collerTableauRien"));
    m_rien->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_rien, theme::TextRole::error);
    v->addWidget(m_rien);

    m_reprendre = tableauPlein(QStringLiteral("Reprendre ce tableau"), QStringLiteral("collerTableauReprendre"), u"check", body);
    connect(m_reprendre, &QPushButton::clicked, this, [this] {
        if (m_lu.lignes.isEmpty())
            return;
        // The table travels as a QVariant, and collerDepuisWord takes it out under the same type.
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop(QVariant::fromValue(m_lu));
    });
    v->addWidget(m_reprendre);

    // Sets the starting state: with an empty field the count, the error and the "de plus" line are
    // hidden, and the button is disabled.
    relire();
    // A zero timer puts the focus off until control is back in the event loop, after this
    // constructor. With m_texte as its context, the call is dropped if the field is destroyed
    // first.
    QTimer::singleShot(0, m_texte, [texte = m_texte] { texte->setFocus(); });
}

// Reads the whole field again whenever its text or the checkbox changes, then brings the preview
// and the button in line with the result. m_lu is replaced each time, so the button returns the
// table last read.
void CollerTableauSheet::relire()
{
    const QString texte = m_texte->toPlainText();
    const bool entetes = m_premiereLigne->isChecked();
    // The checkbox decides whether the first line gives titles or data, so toggling it calls for a
    // new reading of the same text.
    m_lu = models::lireUnTableauColle(texte, entetes);
    clearLayout(m_grille);
    const qsizetype lignes = m_lu.lignes.size();
    const bool lisible = lignes > 0;
    m_compte->setVisible(lisible);
    // The grid shows at most eight rows. Twelve rows give eight and "… et 4 ligne(s) de plus.";
    // exactly eight give no such line.
    m_plus->setVisible(lignes > kLignesMontrees);
    if (lisible) {
        m_compte->setText(QStringLiteral("%1 ligne(s) · %2 colonne(s)").arg(lignes).arg(m_lu.entetes.size()));
        m_grille->addWidget(grilleDeTableau(m_lu, entetes, kLignesMontrees, m_compte->parentWidget()));
        if (lignes > kLignesMontrees)
            m_plus->setText(QStringLiteral("… et %1 ligne(s) de plus.").arg(lignes - kLignesMontrees));
    }
    // The error appears only when something was typed and no row came out of it; a blank field is
    // not treated as a mistake.
    m_rien->setVisible(!lisible && !texte.trimmed().isEmpty());
    m_reprendre->setEnabled(lisible);
}

QCoro::Task<std::optional<QString>> composerUnTableau(QWidget* context)
{
    SheetBuilder builder = [](ZeryaSheet&) -> QWidget* { return new TableauManuelSheet; };
    const QVariant valeur = co_await showZeryaSheet(context, builder, tableauOptions());
    // The insert button pops a QString, so another type means the sheet was closed without
    // inserting. The caller gets nullopt then, and can tell it from a text.
    if (valeur.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return valeur.toString();
}

} // namespace zerya::ui
