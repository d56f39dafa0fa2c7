/*
 * Drives the internal notes sheet over a test cloud and a real repository, and checks both the
 * widgets and the documents that end up stored. The fixture's open() builds the repository, starts
 * the show() task and finds the sheet; the tests then reach the child widgets by object name, so
 * renaming one breaks them. Writes finish and notes arrive on the event loop, which is why results
 * are awaited before they are read.
 */
#include "conversation/ui/internal_notes_sheet.h"

#include "sync/data/collaboration_repository.h"
#include "tests/conversation/sending_world.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace zerya;
using test::await;
using test::waitUntil;
using ui::InternalNotesSheet;

namespace {

class InternalNotesSheetTest : public ::testing::Test, protected test::SendingWorld {
protected:
    // Returns nothing and sets `sheet` instead, because ASSERT_NE can stand only in a function
    // returning void.
    void open()
    {
        notesRepo = std::make_shared<data::CollaborationRepository>(QStringLiteral("t1"), cloud.documents(), db);
        opened.emplace(InternalNotesSheet::show(&host, QStringLiteral("Awa"), user.uid, kConversation,
                                                QStringLiteral("t1"), notesRepo));
        sheet = openedSheet<InternalNotesSheet>();
        ASSERT_NE(sheet, nullptr);
    }
    QPlainTextEdit* field() const { return sheet->findChild<QPlainTextEdit*>(QStringLiteral("internalNoteField")); }
    QToolButton* send() const { return sheet->findChild<QToolButton*>(QStringLiteral("internalNoteSend")); }
    QWidget* ring() const { return sheet->findChild<QWidget*>(QStringLiteral("internalNoteProgress")); }
    // The cards' texts, top to bottom.
    QStringList cardTexts() const
    {
        // findChildren follows the child lists of the object tree, not the layout, so cards must
        // be parented in the order they are shown.
        QStringList out;
        for (auto* card : sheet->findChildren<QWidget*>(QStringLiteral("internalNoteCard")))
            out.append(card->findChild<QLabel*>(QStringLiteral("internalNoteText"))->text());
        return out;
    }
    // The note documents of the conversation, in the cloud.
    QList<QVariantMap> cloudNotes()
    {
        // Source::Server makes the check rest on what was stored, whatever the sheet displays.
        cloud::QuerySpec query;
        query.collectionPath = QStringLiteral("tenants/t1/conversations/%1/notes").arg(kConversation);
        const cloud::QuerySnapshot snapshot = await(cloud.documents()->runQuery(query, cloud::Source::Server));
        QList<QVariantMap> out;
        for (const auto& doc : snapshot.docs)
            out.append(doc.data);
        return out;
    }

    // Declared before `opened`, so it is destroyed after the task that was started with it.
    std::shared_ptr<data::CollaborationRepository> notesRepo;
    // Optional because there is no task before open(), and because the administrator test drops
    // the first one to start a second.
    std::optional<QCoro::Task<void>> opened;
    InternalNotesSheet* sheet = nullptr;
};

} // namespace

TEST_F(InternalNotesSheetTest, AddsOneNoteAndListsIt)
{
    open();
    EXPECT_EQ(field()->placeholderText(), QStringLiteral("Ajouter une note interne…"));

    // Blank: nothing goes.
    field()->setPlainText(QStringLiteral("   \n "));
    send()->click();
    EXPECT_FALSE(sheet->sending());
    // Lets whatever the click may have queued run first, so that an empty result means no write
    // rather than one still on its way.
    test::drainEvents();
    EXPECT_TRUE(cloudNotes().isEmpty());

    // Two taps while the first write runs: one note.
    field()->setPlainText(QStringLiteral("  Rappeler après la livraison. "));
    // sending() is true as soon as click() returns, so the flag and the disabled button are set
    // before the write first waits. The spaces around the text are there to be trimmed: the stored
    // note has none.
    send()->click();
    EXPECT_TRUE(sheet->sending());
    EXPECT_FALSE(send()->isEnabled());
    EXPECT_FALSE(ring()->isHidden());
    // The button is disabled by now, and click() on a disabled button does nothing.
    send()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->sending(); }));
    EXPECT_TRUE(send()->isEnabled());
    EXPECT_TRUE(ring()->isHidden());
    EXPECT_EQ(field()->toPlainText(), QString());

    const QList<QVariantMap> notes = cloudNotes();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].value("text"), QStringLiteral("Rappeler après la livraison."));
    EXPECT_EQ(notes[0].value("authorName"), QStringLiteral("Awa"));
    EXPECT_EQ(notes[0].value("authorUid"), user.uid);

    // The list is fed by the stream and not by the write, so the card may come after sending() has
    // ended and needs its own wait.
    ASSERT_TRUE(waitUntil([&] { return sheet->notes().size() == 1; }));
    EXPECT_EQ(cardTexts(), QStringList{QStringLiteral("Rappeler après la livraison.")});
    auto* meta = sheet->findChild<QLabel*>(QStringLiteral("internalNoteMeta"));
    ASSERT_NE(meta, nullptr);
    EXPECT_TRUE(meta->text().startsWith(QStringLiteral("Awa · "))) << meta->text().toStdString();
}

TEST_F(InternalNotesSheetTest, AFailedWriteKeepsTheText)
{
    open();
    // The notes lie below this path, in tenants/t1/conversations/<id>/notes, and the refusal
    // reaches them there.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/conversations"));
    field()->setPlainText(QStringLiteral("Client difficile"));
    // Called directly, add() passes the failure on to its caller, after it has put sending() and
    // the button back.
    EXPECT_ANY_THROW(await(sheet->add()));
    EXPECT_FALSE(sheet->sending());
    EXPECT_TRUE(send()->isEnabled());
    EXPECT_EQ(field()->toPlainText(), QStringLiteral("Client difficile"));

    // The button's own send logs the failure instead of throwing.
    send()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->sending(); }));
    EXPECT_EQ(field()->toPlainText(), QStringLiteral("Client difficile"));
    // Lifted before the read, so that the empty list comes from the collection itself and not from
    // the refusal.
    cloud.faults()->clear();
    EXPECT_TRUE(cloudNotes().isEmpty());
}

TEST_F(InternalNotesSheetTest, OnlyTheAuthorOrAnAdministratorMayDeleteANote)
{
    open();
    auto* empty = sheet->findChild<QLabel*>(QStringLiteral("internalNotesEmpty"));
    ASSERT_TRUE(waitUntil([&] { return !empty->isHidden(); }));
    EXPECT_EQ(empty->text(), QStringLiteral("Aucune note.\nAjoutez un rappel ou un contexte pour l'équipe (non "
                                            "visible par le client)."));

    // Written through the repository and not the sheet, which lets the test pick the author: one
    // note with the user's uid, one with another.
    await(notesRepo->addNote(kConversation, QStringLiteral("De moi"), user.uid, QStringLiteral("Awa")));
    await(notesRepo->addNote(kConversation, QStringLiteral("D'un autre"), QStringLiteral("other"),
                             QStringLiteral("Ben")));
    ASSERT_TRUE(waitUntil([&] { return sheet->notes().size() == 2; }));
    EXPECT_TRUE(empty->isHidden());
    // The right follows the author's uid, not the displayed name; open() leaves out the
    // administrator argument.
    for (const auto& note : sheet->notes())
        EXPECT_EQ(sheet->mayDelete(note), note.authorUid == user.uid) << note.text.toStdString();
    // One card per note in the stream's order; the icon only on the user's own.
    QStringList streamOrder;
    // The expected order is taken from notes(), so the test holds whichever order the stream gives
    // the two notes.
    for (const auto& note : sheet->notes())
        streamOrder.append(note.text);
    EXPECT_EQ(cardTexts(), streamOrder);
    auto deletes = sheet->findChildren<QToolButton*>(QStringLiteral("internalNoteDelete"));
    ASSERT_EQ(deletes.size(), 1);
    // The icon and the text sit under the same parent, which ties the button to its own card.
    EXPECT_EQ(deletes[0]->parentWidget()->findChild<QLabel*>(QStringLiteral("internalNoteText"))->text(),
              QStringLiteral("De moi"));
    deletes[0]->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->notes().size() == 1; }));
    EXPECT_EQ(sheet->notes()[0].text, QStringLiteral("D'un autre"));
    // The first sheet is closed before the second opens, and `sheet` is then looked up again, as
    // the old pointer belongs to the closed one.
    closeSheets();
    opened.reset();

    // An administrator sees the delete button on someone else's note.
    opened.emplace(InternalNotesSheet::show(&host, QStringLiteral("Awa"), user.uid, kConversation,
                                            QStringLiteral("t1"), notesRepo, true));
    sheet = openedSheet<InternalNotesSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->notes().size() == 1; }));
    EXPECT_TRUE(sheet->mayDelete(sheet->notes()[0]));
    auto adminDeletes = sheet->findChildren<QToolButton*>(QStringLiteral("internalNoteDelete"));
    // The note left was written by "other", so this button can come only from the administrator
    // argument.
    ASSERT_EQ(adminDeletes.size(), 1);
    EXPECT_EQ(adminDeletes[0]->parentWidget()->findChild<QLabel*>(QStringLiteral("internalNoteText"))->text(),
              QStringLiteral("D'un autre"));
}

TEST_F(InternalNotesSheetTest, ASpinnerStandsUntilTheFirstNotesArrive)
{
    // The stream answers from the event loop: right after construction
    // nothing has arrived yet.
    notesRepo = std::make_shared<data::CollaborationRepository>(QStringLiteral("t1"), cloud.documents(), db);
    InternalNotesSheet bare(QStringLiteral("t1"), kConversation, user.uid, QStringLiteral("Awa"), notesRepo);
    auto* loading = bare.findChild<QWidget*>(QStringLiteral("internalNotesLoading"));
    auto* empty = bare.findChild<QLabel*>(QStringLiteral("internalNotesEmpty"));
    ASSERT_NE(loading, nullptr);
    // `bare` is never shown, so isVisible() would be false for its children whatever their state.
    // isVisibleTo() tells whether they would show along with it.
    EXPECT_TRUE(loading->isVisibleTo(&bare));
    EXPECT_FALSE(empty->isVisibleTo(&bare));

    ASSERT_TRUE(waitUntil([&] { return empty->isVisibleTo(&bare); }));
    EXPECT_FALSE(loading->isVisibleTo(&bare));
}

TEST_F(InternalNotesSheetTest, OpensWithoutACloseCrossAtSeventyPercentOfTheWindow)
{
    open();
    auto* frame = ui::ZeryaSheet::of(sheet);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->findChild<QWidget*>(QStringLiteral("zeryaSheetClose")), nullptr);
    // No other button than the send one: no header cross either.
    for (auto* button : frame->findChildren<QToolButton*>())
        EXPECT_EQ(button->objectName(), QStringLiteral("internalNoteSend"));
    // The host window is 800 high: 70 %, movable between 40 % and 95 %.
    EXPECT_EQ(frame->height(), 560);
    EXPECT_EQ(frame->minimumHeight(), 320);
    EXPECT_EQ(frame->maximumHeight(), 760);
}
