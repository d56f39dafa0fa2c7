#include "conversation/ui/internal_notes_sheet.h"

#include "sync/data/collaboration_repository.h"
#include "tests/conversation/sending_world.h"
#include "widgets/progress_ring.h"
#include "widgets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QTextEdit>
#include <QToolButton>

using namespace zerya;
using test::await;
using test::waitUntil;
using ui::InternalNotesSheet;

namespace {

class InternalNotesSheetTest : public ::testing::Test, protected test::SendingWorld {
protected:
    void open()
    {
        notesRepo = std::make_shared<data::CollaborationRepository>(QStringLiteral("t1"), cloud.documents(), db);
        opened.emplace(InternalNotesSheet::show(&host, QStringLiteral("Awa"), user.uid, kConversation,
                                                QStringLiteral("t1"), notesRepo));
        sheet = openedSheet<InternalNotesSheet>();
        ASSERT_NE(sheet, nullptr);
    }
    QTextEdit* field() const { return sheet->findChild<QTextEdit*>(QStringLiteral("internalNoteField")); }
    QToolButton* send() const { return sheet->findChild<QToolButton*>(QStringLiteral("internalNoteSend")); }
    QWidget* ring() const { return sheet->findChild<QWidget*>(QStringLiteral("internalNoteProgress")); }
    // The note documents of the conversation, in the cloud.
    QList<QVariantMap> cloudNotes()
    {
        cloud::QuerySpec query;
        query.collectionPath = QStringLiteral("tenants/t1/conversations/%1/notes").arg(kConversation);
        const cloud::QuerySnapshot snapshot = await(cloud.documents()->runQuery(query, cloud::Source::Server));
        QList<QVariantMap> out;
        for (const auto& doc : snapshot.docs)
            out.append(doc.data);
        return out;
    }

    std::shared_ptr<data::CollaborationRepository> notesRepo;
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
    test::drainEvents();
    EXPECT_TRUE(cloudNotes().isEmpty());

    // Two taps while the first write runs: one note.
    field()->setPlainText(QStringLiteral("  Rappeler après la livraison. "));
    send()->click();
    EXPECT_TRUE(sheet->sending());
    EXPECT_FALSE(send()->isEnabled());
    EXPECT_FALSE(ring()->isHidden());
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

    ASSERT_TRUE(waitUntil([&] { return sheet->notes().size() == 1; }));
    auto* list = sheet->findChild<QListWidget*>(QStringLiteral("internalNotesList"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("Rappeler après la livraison.\nAwa · ")));
}

TEST_F(InternalNotesSheetTest, AFailedWriteKeepsTheText)
{
    open();
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/conversations"));
    field()->setPlainText(QStringLiteral("Client difficile"));
    EXPECT_ANY_THROW(await(sheet->add()));
    EXPECT_FALSE(sheet->sending());
    EXPECT_TRUE(send()->isEnabled());
    EXPECT_EQ(field()->toPlainText(), QStringLiteral("Client difficile"));

    // The button's own send logs the failure instead of throwing.
    send()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->sending(); }));
    EXPECT_EQ(field()->toPlainText(), QStringLiteral("Client difficile"));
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

    await(notesRepo->addNote(kConversation, QStringLiteral("De moi"), user.uid, QStringLiteral("Awa")));
    await(notesRepo->addNote(kConversation, QStringLiteral("D'un autre"), QStringLiteral("other"),
                             QStringLiteral("Ben")));
    ASSERT_TRUE(waitUntil([&] { return sheet->notes().size() == 2; }));
    EXPECT_TRUE(empty->isHidden());
    for (const auto& note : sheet->notes())
        EXPECT_EQ(sheet->mayDelete(note), note.authorUid == user.uid) << note.text.toStdString();
    auto deletes = sheet->findChildren<QToolButton*>(QStringLiteral("internalNoteDelete"));
    ASSERT_EQ(deletes.size(), 1);
    deletes[0]->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->notes().size() == 1; }));
    EXPECT_EQ(sheet->notes()[0].text, QStringLiteral("D'un autre"));
    closeSheets();
    opened.reset();

    // An administrator sees the delete button on someone else's note.
    opened.emplace(InternalNotesSheet::show(&host, QStringLiteral("Awa"), user.uid, kConversation,
                                            QStringLiteral("t1"), notesRepo, true));
    sheet = openedSheet<InternalNotesSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->notes().size() == 1; }));
    EXPECT_TRUE(sheet->mayDelete(sheet->notes()[0]));
    EXPECT_EQ(sheet->findChildren<QToolButton*>(QStringLiteral("internalNoteDelete")).size(), 1);
}
