/*
 * Drives the sheet that composes a message with reply buttons or a list of choices, from its
 * fields to the document written in the cloud. Switching the kind changes the limits on the
 * options and can drop some of them, and sending keeps only the options that have a title. The
 * task from show() ends with true once the message is written; a blank message or a refused write
 * leaves it pending, so the same sheet can be sent again. Rows appear and disappear through the
 * event loop, so the helpers let pending events run before they look at the fields.
 */
#include "conversation/ui/interactive_composer.h"

#include "tests/conversation/sending_world.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace zerya;
using test::await;
using test::drainEvents;
using test::waitUntil;
using ui::InteractiveComposer;

namespace {

class InteractiveComposerTest : public ::testing::Test, protected test::SendingWorld {
protected:
    template<class W>
    W* child(const QString& name) const
    {
        return composer->findChild<W*>(name);
    }
    // Fields not hidden: removed rows are hidden until they are deleted.
    QList<QLineEdit*> visible(const QString& name) const
    {
        drainEvents(); // rows added to the shown sheet appear on the next pass
        QList<QLineEdit*> out;
        // Hiding a row does not set the hidden flag of the fields inside it, so the parent is
        // asked as well as the field.
        for (QLineEdit* field : composer->findChildren<QLineEdit*>(name))
            if (!field->parentWidget()->isHidden() && !field->isHidden())
                out << field;
        return out;
    }
    QStringList titles() const
    {
        QStringList out;
        for (QLineEdit* field : visible(QStringLiteral("optionTitle")))
            out << field->text();
        return out;
    }
    void open()
    {
        opened.emplace(InteractiveComposer::show(&host, *chat));
        composer = openedSheet<InteractiveComposer>();
        ASSERT_NE(composer, nullptr);
    }
    // Gives an empty string when no bar is up, so it can be polled while waiting for one.
    QString snack() const
    {
        auto* bar = ui::SnackBar::current(composer);
        return bar ? bar->message() : QString();
    }

    // Kept pending while the sheet is open and moved into await() at the end of a test. The value
    // is true when the message went out.
    std::optional<QCoro::Task<bool>> opened;
    InteractiveComposer* composer = nullptr;
};

} // namespace

TEST_F(InteractiveComposerTest, ListSendWritesTheOutgoingInteractiveDocument)
{
    open();
    EXPECT_EQ(composer->kind(), QStringLiteral("button"));
    EXPECT_EQ(titles().size(), 2);
    EXPECT_TRUE(child<QWidget>(QStringLiteral("composerMenuLabelBox"))->isHidden());

    child<QPushButton>(QStringLiteral("kindList"))->click();
    EXPECT_EQ(composer->kind(), QStringLiteral("list"));
    EXPECT_FALSE(child<QWidget>(QStringLiteral("composerMenuLabelBox"))->isHidden());
    // Adds a third row to the two the sheet starts with, which is why three titles and three
    // descriptions are expected below.
    child<QPushButton>(QStringLiteral("composerAddOption"))->click();
    child<QPlainTextEdit>(QStringLiteral("composerMessage"))->setPlainText(QStringLiteral("  Que voulez-vous ?  "));
    child<QLineEdit>(QStringLiteral("composerMenuLabel"))->setText(QStringLiteral("   ")); // blank: "Choisir"
    const QList<QLineEdit*> t = visible(QStringLiteral("optionTitle"));
    const QList<QLineEdit*> d = visible(QStringLiteral("optionDescription"));
    ASSERT_EQ(t.size(), 3);
    ASSERT_EQ(d.size(), 3);
    t[0]->setText(QStringLiteral(" Livraison "));
    d[0]->setText(QStringLiteral(" À domicile "));
    // A description alone does not make an option. This row is skipped, and the ids are numbered
    // over what remains, so "Prix" from the third row becomes opt_2, not opt_3.
    d[1]->setText(QStringLiteral("sans titre, pas envoyée"));
    t[2]->setText(QStringLiteral("Prix"));

    child<QPushButton>(QStringLiteral("composerSend"))->click();
    EXPECT_TRUE(await(std::move(*opened)));

    const QList<QVariantMap> messages = cloudMessages();
    ASSERT_EQ(messages.size(), 1);
    const QVariantMap& m = messages.first();
    EXPECT_EQ(m.value("type"), "interactive");
    EXPECT_EQ(m.value("direction"), "outgoing");
    EXPECT_EQ(m.value("status"), "pending");
    EXPECT_EQ(m.value("text"), "Que voulez-vous ?");
    // The titles are also stored as a flat list, for a list message as for buttons.
    EXPECT_EQ(m.value("templateButtons").toStringList(), QStringList({"Livraison", "Prix"}));
    // "Prix" has no description key at all: its field was left empty, and an empty value in its
    // place would make the maps differ.
    const QVariantMap rowsWanted = QVariantMap{
        {"type", "list"},
        {"body", QVariantMap{{"text", "Que voulez-vous ?"}}},
        {"action",
         QVariantMap{{"button", "Choisir"},
                     {"sections",
                      QVariantList{QVariantMap{
                          {"title", "Options"},
                          {"rows", QVariantList{QVariantMap{{"id", "opt_1"}, {"title", "Livraison"}, {"description", "À domicile"}},
                                                QVariantMap{{"id", "opt_2"}, {"title", "Prix"}}}}}}}}}};
    EXPECT_EQ(m.value("interactive").toMap(), rowsWanted);
}

TEST_F(InteractiveComposerTest, OptionLimitsFollowTheKind)
{
    open();
    auto* add = child<QPushButton>(QStringLiteral("composerAddOption"));
    auto* title = child<QLabel>(QStringLiteral("composerOptionsTitle"));
    EXPECT_EQ(title->text(), QStringLiteral("Options (2/3)"));
    EXPECT_EQ(visible(QStringLiteral("optionTitle")).first()->maxLength(), 20);
    add->click();
    EXPECT_EQ(title->text(), QStringLiteral("Options (3/3)"));
    EXPECT_TRUE(add->isHidden()) << "the maximum of buttons is reached";

    child<QPushButton>(QStringLiteral("kindList"))->click();
    // Three options fill the buttons but not a list, which takes ten, so the add button comes
    // back.
    EXPECT_FALSE(add->isHidden());
    add->click();
    add->click();
    const QList<QLineEdit*> fields = visible(QStringLiteral("optionTitle"));
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(fields.first()->maxLength(), 24);
    EXPECT_EQ(visible(QStringLiteral("optionDescription")).first()->maxLength(), 72);
    // Each title is different, so the rows that survive the next switch can be told apart. At 15
    // characters they fit both title limits, 20 and 24.
    for (int i = 0; i < 5; ++i)
        fields[i]->setText(QStringLiteral("Option numéro %1").arg(i + 1));
    EXPECT_EQ(title->text(), QStringLiteral("Options (5/10)"));

    // Five options are too many for buttons, so the last two are dropped and the first three keep
    // their text.
    child<QPushButton>(QStringLiteral("kindButton"))->click();
    // Lets the removed rows finish going away before the remaining ones are read.
    drainEvents();
    EXPECT_EQ(titles(), QStringList({"Option numéro 1", "Option numéro 2", "Option numéro 3"}));
    child<QPushButton>(QStringLiteral("kindList"))->click();
    drainEvents();
    EXPECT_EQ(composer->optionCount(), 3) << "switching back does not bring the others back";

    // Remove the middle one with its own button, then down to one.
    QList<QToolButton*> shown;
    // Dropped rows may still be children of the sheet, so only the buttons in a row that is not
    // hidden are taken.
    for (QToolButton* remove : composer->findChildren<QToolButton*>(QStringLiteral("optionRemove")))
        if (!remove->parentWidget()->isHidden())
            shown << remove;
    ASSERT_EQ(shown.size(), 3);
    // The button must remove its own row and not simply the last one: titles 1 and 3 remain.
    shown[1]->click();
    drainEvents();
    EXPECT_EQ(titles(), QStringList({"Option numéro 1", "Option numéro 3"}));
    composer->removeOption(0);
    drainEvents();
    EXPECT_EQ(titles(), QStringList({"Option numéro 3"}));
    // Collected afresh, since buttons in the earlier list may have been deleted with their rows
    // when the events ran.
    QList<QToolButton*> removes;
    for (QToolButton* remove : composer->findChildren<QToolButton*>(QStringLiteral("optionRemove")))
        if (!remove->parentWidget()->isHidden())
            removes << remove;
    ASSERT_EQ(removes.size(), 1);
    EXPECT_FALSE(removes.first()->isEnabled()) << "the last option cannot go";
    // The call goes past the disabled button, so the rule of one remaining option has to hold in
    // removeOption() itself.
    composer->removeOption(0);
    EXPECT_EQ(composer->optionCount(), 1);
}

TEST_F(InteractiveComposerTest, NothingToSendOrAFailureKeepsTheSheetAndWhatWasTyped)
{
    open();
    // Spaces count as no message, so the send stops here even though an option has a title. The
    // warning is there right after the click, with no wait, because nothing was sent to the cloud.
    child<QPlainTextEdit>(QStringLiteral("composerMessage"))->setPlainText(QStringLiteral("   "));
    visible(QStringLiteral("optionTitle"))[0]->setText(QStringLiteral("Oui"));
    child<QPushButton>(QStringLiteral("composerSend"))->click();
    EXPECT_EQ(snack(), QStringLiteral("Ajoutez un message et au moins une option."));

    child<QPlainTextEdit>(QStringLiteral("composerMessage"))->setPlainText(QStringLiteral("On confirme ?"));
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/conversations"));
    auto* send = child<QPushButton>(QStringLiteral("composerSend"));
    send->click();
    // The refusal arrives later, and the earlier warning may still be on show, so the wait looks
    // for the start of the new text and not just for any bar.
    ASSERT_TRUE(waitUntil([&] { return snack().startsWith(QStringLiteral("Échec de l'envoi : ")); }));
    EXPECT_EQ(ui::SnackBar::current(composer)->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(snack().contains(QStringLiteral("Accès refusé par le serveur"))) << snack().toStdString();
    EXPECT_TRUE(composer->window()->isVisible());
    // Everything the send changed must be put back: the sending flag, the button and its label. If
    // one stayed behind, the retry below would be blocked or look busy.
    EXPECT_FALSE(composer->isSending());
    EXPECT_TRUE(send->isEnabled());
    EXPECT_EQ(send->text(), QStringLiteral("Envoyer"));
    EXPECT_EQ(child<QPlainTextEdit>(QStringLiteral("composerMessage"))->toPlainText(), QStringLiteral("On confirme ?"));
    // The second row was never filled and is still there, empty; it is left out only when sending.
    EXPECT_EQ(titles(), QStringList({"Oui", ""}));

    cloud.faults()->clear();
    // The retry uses the same sheet and the same pending task. A single message afterwards shows
    // that the refused attempt wrote nothing.
    send->click();
    EXPECT_TRUE(await(std::move(*opened)));
    ASSERT_EQ(cloudMessages().size(), 1);
    EXPECT_EQ(cloudMessages().first().value("templateButtons").toStringList(), QStringList({"Oui"}));
}
