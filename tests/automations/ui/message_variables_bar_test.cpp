/*
 * Checks the bar of chips that insert variables such as {client} into a text field, for three
 * kinds of Qt editor. A chip click replaces the selection or inserts at the cursor if the field
 * has had focus, and otherwise appends at the end; the callback then runs. Tests therefore control
 * focus explicitly before they tap a chip. The help dialog is checked for its texts and for being
 * destroyed on closing.
 */
#include "automations/ui/message_variables_bar.h"

#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

using namespace zerya;
using ui::MessageVariablesBar;

namespace {

class MessageVariablesBarTest : public ::testing::Test, protected test::SheetHost {
protected:
    void TearDown() override { closeSheets(); }

    // An editor and its bar in the host window; counts the callbacks.
    template<class Editor>
    Editor* editorWithBar(const QString& text)
    {
        auto* editor = new Editor(&host);
        // QLineEdit has no setPlainText, so the choice must be made at compile time for both
        // branches to build.
        if constexpr (std::is_same_v<Editor, QLineEdit>)
            editor->setText(text);
        else
            editor->setPlainText(text);
        // A second call in the same test points bar at the new bar, so later taps go there, while
        // the counter runs on across both.
        bar = new MessageVariablesBar(editor, [this] { ++inserted; }, &host);
        editor->show();
        bar->show();
        return editor;
    }
    void focus(QWidget* editor)
    {
        // Qt gives keyboard focus only within the active window, so the host is activated first.
        // The wait is needed because activation may arrive through events.
        QApplication::setActiveWindow(&host);
        editor->setFocus();
        test::waitUntil([editor] { return editor->hasFocus(); });
        ASSERT_TRUE(editor->hasFocus());
    }
    void tap(const QString& variable)
    {
        auto* chip = bar->findChild<QPushButton*>("variableChip_" + variable);
        // A failure here leaves this helper but not the calling test, which goes on to its own
        // checks.
        ASSERT_NE(chip, nullptr) << variable.toStdString();
        chip->click();
    }

    MessageVariablesBar* bar = nullptr;
    int inserted = 0;
};

TEST_F(MessageVariablesBarTest, ShowsTheFourChipsInOrder)
{
    editorWithBar<QLineEdit>("");
    QStringList labels;
    // The help button is a QToolButton, not a QPushButton, so this search does not pick it up.
    for (auto* chip : bar->findChildren<QPushButton*>())
        labels << chip->text();
    EXPECT_EQ(labels, QStringList({"{salutation}", "{agent}", "{entreprise}", "{client}"}));
    auto* help = bar->findChild<QToolButton*>("messageVariablesHelpButton");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->toolTip(), "À quoi servent ces variables ?");
    bool caption = false;
    for (auto* label : bar->findChildren<QLabel*>())
        caption = caption || label->text() == "Personnaliser : touchez pour insérer";
    EXPECT_TRUE(caption);
}

TEST_F(MessageVariablesBarTest, ChipInsertsAtTheCursorThenCallsBack)
{
    auto* line = editorWithBar<QLineEdit>("Bonjour merci");
    focus(line);
    // "Bonjour " is 8 characters long and {client} adds 8, hence the cursor at 16. No space is
    // added before "merci".
    line->setCursorPosition(8);
    tap("client");
    EXPECT_EQ(line->text(), "Bonjour {client}merci");
    EXPECT_EQ(line->cursorPosition(), 16);
    // Selects "Bonjour", which the 12 characters of {salutation} replace, leaving the cursor at
    // 12.
    line->setSelection(0, 7);
    tap("salutation");
    EXPECT_EQ(line->text(), "{salutation} {client}merci");
    EXPECT_EQ(line->cursorPosition(), 12);
    EXPECT_EQ(inserted, 2);

    auto* plain = editorWithBar<QPlainTextEdit>("Je suis Paul Ndala.");
    focus(plain);
    QTextCursor cursor = plain->textCursor();
    // Selects the ten characters from 8 to 18. The 7 characters of {agent} take their place, so
    // the cursor ends at 15 and the full stop stays.
    cursor.setPosition(8);
    cursor.setPosition(18, QTextCursor::KeepAnchor);
    plain->setTextCursor(cursor);
    tap("agent");
    EXPECT_EQ(plain->toPlainText(), "Je suis {agent}.");
    EXPECT_EQ(plain->textCursor().position(), 15);
    EXPECT_EQ(inserted, 3);
}

TEST_F(MessageVariablesBarTest, FieldThatNeverHadFocusGetsTheTokenAtTheEnd)
{
    // Qt places the cursor of a fresh field; it still counts as never focused.
    auto* line = editorWithBar<QLineEdit>("Bonjour");
    line->setCursorPosition(0);
    tap("agent");
    // Appending adds a space when the text does not end in one. The next field already ends in a
    // space and gets no second one: 8 characters plus the 12 of {entreprise} put the cursor at 20.
    EXPECT_EQ(line->text(), "Bonjour {agent}");

    auto* rich = editorWithBar<QTextEdit>("Bonjour ");
    tap("entreprise");
    EXPECT_EQ(rich->toPlainText(), "Bonjour {entreprise}");
    EXPECT_EQ(rich->textCursor().position(), 20);
    EXPECT_EQ(inserted, 2);
}

TEST_F(MessageVariablesBarTest, ATextEditThatHadFocusKeepsItsCursorOnceFocusMovesOn)
{
    // A text edit has children of its own (its viewport): the watch must
    // still be found, and installed, as itself.
    auto* plain = editorWithBar<QPlainTextEdit>("Bonjour merci");
    focus(plain);
    auto* other = new QLineEdit(&host);
    other->show();
    focus(other);
    // The cursor moves after the focus has left, and the chip must use this new position: having
    // had focus once is enough, and the place is read at the time of the tap.
    QTextCursor cursor = plain->textCursor();
    cursor.setPosition(8);
    plain->setTextCursor(cursor);
    tap("client");
    EXPECT_EQ(plain->toPlainText(), "Bonjour {client}merci");
}

TEST_F(MessageVariablesBarTest, HelpDialogExplainsTheVariables)
{
    editorWithBar<QLineEdit>("");
    bar->findChild<QToolButton*>("messageVariablesHelpButton")->click();
    QDialog* dialog = nullptr;
    // The dialog is a top-level window and may open after the click has returned, so it is looked
    // for until it is visible.
    test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "messageVariablesHelp" && top->isVisible())
                dialog = qobject_cast<QDialog*>(top);
        return dialog != nullptr;
    });
    ASSERT_NE(dialog, nullptr);
    QStringList texts;
    for (auto* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    for (const char* expected : {
             "Personnaliser vos messages",
             "Ces variables sont remplacées au moment de l'envoi. Vous écrivez un seul message, chaque client reçoit "
             "le sien.",
             "{salutation}", "Bonjour · Bon après-midi (12h) · Bonsoir (18h)", "{agent}",
             "Mme Mabéla — celui à qui le contact est attribué", "{entreprise}",
             "le nom validé par Meta, celui que voit le client", "{client}",
             "son nom, s'il est connu (sinon la variable disparaît)", "Exemple",
             "{salutation} {client}, je suis {agent} de {entreprise}. Quelle est votre activité ?",
             "devient « Bonjour Luano, je suis Mme Mabéla de Brevlo. Quelle est votre activité ? »",
             "La civilité (M. / Mme) se règle sur chaque compte, dans « Gérer les utilisateurs ». Sans agent attribué, "
             "c'est le nom de repli de la règle qui est utilisé.",
         })
        EXPECT_TRUE(texts.contains(expected)) << expected;
    // The variables come in the order of the chips, each above its help.
    EXPECT_LT(texts.indexOf("{salutation}"), texts.indexOf("{agent}"));
    // The help text must be the very next label after its variable, not merely somewhere below it.
    EXPECT_EQ(texts.indexOf("Mme Mabéla — celui à qui le contact est attribué"), texts.indexOf("{agent}") + 1);

    auto* close = dialog->findChild<QPushButton*>("messageVariablesHelpClose");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Compris");
    // The pointer turns null when the dialog is destroyed, so the test can tell a deleted dialog
    // from one that is just hidden.
    const QPointer<QDialog> alive(dialog);
    close->click();
    test::waitUntil([&] { return alive.isNull(); });
    EXPECT_TRUE(alive.isNull());
}

} // namespace
