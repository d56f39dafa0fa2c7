/*
 * Drives the table composer, its paste sheet and the read-only table preview through their real
 * widgets, found by object name. The composer is opened as a coroutine whose task the fixture
 * keeps: inserting ends it with the rendered text, closing it ends it with no value. A test clicks
 * or types, lets pending events run, then compares the visible fields with what the sheet reports
 * in entetes(), lignes() and rendu(). Pasting goes through a second sheet stacked on the same
 * host, whose result replaces the composer's titles and rows.
 */
#include "hr/ui/apercu_tableaux.h"
#include "hr/ui/tableau_manuel_sheet.h"

#include "common/theme/zerya_theme.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zerya;
using ui::ApercuTableaux;
using ui::CollerTableauSheet;
using ui::TableauManuelSheet;

namespace {

// Each test gets its own host and at most one composer task. The helpers look widgets up afresh on
// each call, so a test that keeps a returned pointer must not use it after a change that may
// rebuild the fields.
class TableauManuelSheetTest : public ::testing::Test {
protected:
    TableauManuelSheetTest() { theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false); }

    // The order matters: the sheets are closed first so that a composer still waiting can end,
    // then its task is dropped, then the remaining events run while the host is still alive.
    // Members are destroyed only after this body.
    ~TableauManuelSheetTest() override
    {
        host.closeSheets();
        opened.reset();
        test::drainEvents();
    }

    // The task must be kept in opened, since it carries the composer's result. The sheet returned
    // belongs to the host side, not to the caller.
    TableauManuelSheet* ouvrir()
    {
        opened.emplace(ui::composerUnTableau(&host.host));
        return host.openedSheet<TableauManuelSheet>();
    }

    // Visibility is judged relative to the sheet, so a field counts even if the sheet itself is
    // not on screen, while one hidden inside it does not. The indexes used by the tests follow the
    // order in which findChildren meets the widgets.
    template<class W>
    static QList<W*> visibles(QWidget* sheet, const char* name)
    {
        QList<W*> out;
        for (W* w : sheet->findChildren<W*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(sheet))
                out << w;
        return out;
    }

    // A null result means that no visible widget has the name; tests use it to check that a button
    // or message is absent. Where the result is dereferenced at once, the widget has to be there.
    template<class W>
    static W* un(QWidget* sheet, const char* name)
    {
        const QList<W*> tous = visibles<W>(sheet, name);
        return tous.isEmpty() ? nullptr : tous.first();
    }

    static void taper(QLineEdit* champ, const QString& texte)
    {
        // Typed as a person would (accents included), so that edits are seen as edits.
        champ->setFocus();
        // With everything selected, the first character replaces the old content. An empty texte
        // sends no key and so leaves the field as it was.
        champ->selectAll();
        for (const QChar c : texte) {
            // The key code is 0 and the character travels as the event's text, which is what
            // QLineEdit inserts. Unlike setText, this makes the field emit textEdited.
            QKeyEvent appui(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(champ, &appui);
        }
    }

    test::SheetHost host;
    // There are two levels of absence: the outer optional is empty when no composer is open, the
    // inner one when the composer was closed without inserting.
    std::optional<QCoro::Task<std::optional<QString>>> opened;
};

TEST_F(TableauManuelSheetTest, AFreshComposerInsertsNothingUntilACellIsFilled)
{
    TableauManuelSheet* sheet = ouvrir();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(visibles<QLineEdit>(sheet, "tableauEntete").size(), 2);
    EXPECT_EQ(visibles<QLineEdit>(sheet, "tableauCellule").size(), 4);
    EXPECT_TRUE(sheet->rendu().isEmpty());
    EXPECT_FALSE(un<QPushButton>(sheet, "tableauInserer")->isEnabled());
    EXPECT_FALSE(un<QWidget>(sheet, "tableauApercu"));

    const QList<QLineEdit*> cellules = visibles<QLineEdit>(sheet, "tableauCellule");
    // An untitled column lends its number to the hint of its cells; once it has a title, the title
    // takes its place, as checked further down.
    EXPECT_EQ(cellules[0]->placeholderText(), "Colonne 1");
    taper(cellules[0], "Retard");
    taper(cellules[1], "Blâme");
    EXPECT_EQ(sheet->rendu(), "• Retard → Blâme");
    EXPECT_EQ(un<QLabel>(sheet, "tableauRendu")->text(), "• Retard → Blâme");
    ASSERT_TRUE(un<QPushButton>(sheet, "tableauInserer")->isEnabled());

    // A title switches every row to the labelled form, and names its cells.
    taper(visibles<QLineEdit>(sheet, "tableauEntete")[0], "Faute");
    // Only the first column has a title, so its cell reads "Faute : Retard" while the second stays
    // a bare "Blâme". The separator also changes, from the arrow to the dash.
    EXPECT_EQ(sheet->rendu(), "• Faute : Retard — Blâme");
    EXPECT_EQ(visibles<QLineEdit>(sheet, "tableauCellule")[0]->placeholderText(), "Faute");
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("tableau_manuel_sheet"));

    un<QPushButton>(sheet, "tableauInserer")->click();
    const std::optional<QString> texte = test::await(std::move(*opened));
    // The task was moved out for the wait, so the emptied holder is dropped here rather than left
    // for the destructor.
    opened.reset();
    EXPECT_EQ(texte, QString("• Faute : Retard — Blâme"));
}

TEST_F(TableauManuelSheetTest, ColumnsAndRowsFollowTheirLimits)
{
    TableauManuelSheet* sheet = ouvrir();
    // Two columns and one row are the least a table keeps: at two columns no removal button shows,
    // and with two rows each has one until a single row is left.
    EXPECT_TRUE(visibles<QToolButton>(sheet, "tableauRetirerColonne").isEmpty());
    EXPECT_TRUE(visibles<QToolButton>(sheet, "tableauRetirerLigne").size() == 2);
    un<QToolButton>(sheet, "tableauRetirerLigne")->click();
    test::drainEvents();
    EXPECT_EQ(sheet->lignes().size(), 1);
    EXPECT_TRUE(visibles<QToolButton>(sheet, "tableauRetirerLigne").isEmpty());

    // The title hints differ for the first two columns; the third repeats the second's.
    const QList<QString> hints{"Faute", "Sanction", "Sanction"};
    un<QPushButton>(sheet, "tableauAjouterColonne")->click();
    test::drainEvents();
    EXPECT_EQ(visibles<QToolButton>(sheet, "tableauRetirerColonne").size(), 3);
    QList<QString> vus;
    for (QLineEdit* e : visibles<QLineEdit>(sheet, "tableauEntete"))
        vus << e->placeholderText();
    EXPECT_EQ(vus, hints);
    EXPECT_EQ(sheet->lignes()[0].size(), 3);
    // Three columns become five, the most that can be added by hand, and the add button then
    // disappears.
    for (int i = 0; i < 2; ++i) {
        un<QPushButton>(sheet, "tableauAjouterColonne")->click();
        test::drainEvents();
    }
    EXPECT_EQ(sheet->entetes().size(), 5);
    EXPECT_FALSE(un<QPushButton>(sheet, "tableauAjouterColonne"));
    // With the button gone, the method is called directly to check that it holds the limit by
    // itself.
    sheet->ajouterColonne(); // beyond five: nothing
    EXPECT_EQ(sheet->entetes().size(), 5);

    un<QPushButton>(sheet, "tableauAjouterLigne")->click();
    test::drainEvents();
    EXPECT_EQ(sheet->lignes().size(), 2);
    // A new row is as wide as the table is now, here five empty cells, not the two columns it
    // started with.
    EXPECT_EQ(sheet->lignes()[1], QStringList(5, QString()));
}

TEST_F(TableauManuelSheetTest, APastedTableIsTakenWhole)
{
    TableauManuelSheet* sheet = ouvrir();
    un<QPushButton>(sheet, "tableauColler")->click();
    CollerTableauSheet* colle = host.openedSheet<CollerTableauSheet>();
    ASSERT_TRUE(colle);
    auto* reprendre = un<QPushButton>(colle, "collerTableauReprendre");
    EXPECT_FALSE(reprendre->isEnabled());
    auto* texte = colle->findChild<QPlainTextEdit*>("collerTableauTexte");

    // Blanks alone count as nothing pasted, so no error is shown for them.
    texte->setPlainText("   ");
    EXPECT_FALSE(un<QLabel>(colle, "collerTableauRien"));
    texte->setPlainText("image.png");
    // One cell is still a row: only an unreadable shape shows the red line.
    const bool lisible = !colle->lu().lignes.isEmpty();
    EXPECT_EQ(un<QLabel>(colle, "collerTableauRien") != nullptr, !lisible);

    // Seven columns go past the five that can be added by hand. The first line gives the titles,
    // so the eleven lines count as 10 rows; the preview shows 8 of them and announces the other 2.
    QString sept = "A\tB\tC\tD\tE\tF\tG\n";
    for (int i = 0; i < 10; ++i)
        sept += QStringLiteral("a%1\tb\tc\td\te\tf\tg\n").arg(i);
    texte->setPlainText(sept);
    EXPECT_EQ(un<QLabel>(colle, "collerTableauCompte")->text(), "10 ligne(s) · 7 colonne(s)");
    EXPECT_EQ(un<QLabel>(colle, "collerTableauPlus")->text(), "… et 2 ligne(s) de plus.");
    ASSERT_TRUE(reprendre->isEnabled());
    test::shootWidget(ui::ZeryaSheet::of(colle), QStringLiteral("coller_tableau_sheet"));
    reprendre->click();
    // The pasted table may reach the composer after the click has returned, so the test waits for
    // its seven titles before reading anything.
    ASSERT_TRUE(test::waitUntil([&] { return sheet->entetes().size() == 7; }));
    test::drainEvents();
    EXPECT_EQ(visibles<QLineEdit>(sheet, "tableauEntete").size(), 7);
    EXPECT_EQ(sheet->entetes()[6], "G");
    EXPECT_EQ(sheet->lignes().size(), 10);
    EXPECT_FALSE(un<QPushButton>(sheet, "tableauAjouterColonne"));
    // Five removals bring seven columns down to the floor of two. The removal buttons then go, and
    // the add button is back because the table is below five again.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(un<QToolButton>(sheet, "tableauRetirerColonne"));
        un<QToolButton>(sheet, "tableauRetirerColonne")->click();
        test::drainEvents();
    }
    EXPECT_EQ(sheet->entetes().size(), 2);
    EXPECT_TRUE(visibles<QToolButton>(sheet, "tableauRetirerColonne").isEmpty());
    EXPECT_TRUE(un<QPushButton>(sheet, "tableauAjouterColonne"));
}

TEST_F(TableauManuelSheetTest, OneTitledRowGivesEmptyTitlesAndAClosedPasteChangesNothing)
{
    TableauManuelSheet* sheet = ouvrir();
    un<QPushButton>(sheet, "tableauColler")->click();
    CollerTableauSheet* colle = host.openedSheet<CollerTableauSheet>();
    colle->findChild<QPlainTextEdit*>("collerTableauTexte")->setPlainText("Retard;Blâme;Oral");
    // The titles box is ticked, yet the single line is not used up as titles: it stays as data
    // under three empty titles, so the table is not left without rows.
    EXPECT_TRUE(colle->findChild<QCheckBox*>("collerTableauEntetes")->isChecked());
    un<QPushButton>(colle, "collerTableauReprendre")->click();
    ASSERT_TRUE(test::waitUntil([&] { return sheet->entetes().size() == 3; }));
    EXPECT_EQ(sheet->entetes(), QStringList(3, QString()));
    EXPECT_EQ(sheet->lignes(), (QList<QStringList>{{"Retard", "Blâme", "Oral"}}));

    un<QPushButton>(sheet, "tableauColler")->click();
    colle = host.openedSheet<CollerTableauSheet>();
    colle->findChild<QPlainTextEdit*>("collerTableauTexte")->setPlainText("x\ty\nz\tw");
    // Popping the sheet instead of accepting it leaves the earlier paste in place, although the
    // new text was readable.
    ui::ZeryaSheet::of(colle)->pop();
    test::drainEvents();
    EXPECT_EQ(sheet->lignes(), (QList<QStringList>{{"Retard", "Blâme", "Oral"}}));

    // Closing the composer gives nothing.
    ui::ZeryaSheet::of(sheet)->pop();
    EXPECT_EQ(test::await(std::move(*opened)), std::nullopt);
    opened.reset();
}

TEST_F(TableauManuelSheetTest, ThePreviewDrawsEveryTableOfTheBody)
{
    QWidget cadre;
    cadre.resize(700, 600);
    auto* colonne = new QVBoxLayout(&cadre);
    auto* apercu = new ApercuTableaux(QString(), &cadre);
    colonne->addWidget(apercu);
    colonne->addStretch(1);
    cadre.show();
    // An empty body has no table, so the preview hides itself and leaves no empty frame.
    EXPECT_FALSE(apercu->isVisibleTo(&cadre));

    const struct {
        const char* cas;
        const char* corps;
        int tableaux;
        const char* legende;
    } cas[] = {
        {"no table", "Un paragraphe.\n\nUn autre.", 0, ""},
        {"blank lines keep one table", "• Retard → Blâme\n\n• Absence → Mise à pied", 1,
         "LE TABLEAU, TEL QU'IL SERA IMPRIMÉ"},
        {"a text line makes two", "• Retard → Blâme\nEnsuite :\n• Faute : Vol — Sanction : Renvoi", 2,
         "LES 2 TABLEAUX, TELS QU'ILS SERONT IMPRIMÉS"},
    };
    for (const auto& c : cas) {
        apercu->setCorps(QString::fromUtf8(c.corps));
        // Lets any deferred deletion of the former grids run before counting, since findChildren
        // would still find them.
        test::drainEvents();
        EXPECT_EQ(apercu->nombreDeTableaux(), c.tableaux) << c.cas;
        EXPECT_EQ(apercu->isVisibleTo(&cadre), c.tableaux > 0) << c.cas;
        if (c.tableaux > 0) {
            EXPECT_EQ(apercu->findChild<QLabel*>("apercuTableauxLegende")->text(), QString::fromUtf8(c.legende));
            EXPECT_EQ(apercu->findChildren<QWidget*>("grilleTableau").size(), c.tableaux) << c.cas;
        }
    }
    // The second grid: its titles in bold, then the row.
    QStringList entetes;
    for (QLabel* l : apercu->findChildren<QLabel*>("grilleEntete"))
        entetes << l->text();
    // The loop leaves its last body in place. Its first table has no titles, so the two found here
    // belong to the second, while the cells below come from both tables in body order.
    EXPECT_EQ(entetes, (QStringList{"Faute", "Sanction"}));
    QStringList cellules;
    for (QLabel* l : apercu->findChildren<QLabel*>("grilleCellule"))
        cellules << l->text();
    EXPECT_EQ(cellules, (QStringList{"Retard", "Blâme", "Vol", "Renvoi"}));
    test::shootWidget(&cadre, QStringLiteral("apercu_tableaux"));
}

} // namespace
