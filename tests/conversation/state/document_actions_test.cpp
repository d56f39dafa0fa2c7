/*
 * Follows a document from its address through the download into the cache, and from there to the
 * PDF viewer, an outside application or the save dialog. A local server provides the files, and
 * recorders stand in for the viewer, the dialog and the outside handler. The tests check which of
 * them is reached, with what name or path, and that none is when the download fails or its owner
 * is deleted.
 */
#include "conversation/state/document_actions.h"

#include "common/services/file_export.h"
#include "conversation/data/media_cache.h"
#include "platform/files/save_dialog.h"
#include "tests/conversation/media_server.h"
#include "tests/fixtures/recording_save_dialog.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <optional>

using namespace zerya;
using conversation::DocumentActions;

namespace {

class DocumentActionsTest : public ::testing::Test {
protected:
    DocumentActionsTest()
    {
        // Records the call and returns at once, so opening a PDF ends as soon as the viewer has
        // been asked.
        services::setPdfViewer([this](QObject* screen, QString path, QString title, QString) -> QCoro::Task<void> {
            viewed.append({screen, path, title});
            co_return;
        });
        files::setSaveDialog(&dialog);
    }
    ~DocumentActionsTest() override
    {
        // Held downloads are let go and pending events run while the recorders are still
        // installed; only then are the viewer and the dialog, which point into this fixture, taken
        // out.
        server.release();
        test::drainEvents();
        services::setPdfViewer({});
        files::setSaveDialog(nullptr);
    }
    // The parent owns the returned object, so deleting the parent ends the actions too. Their
    // signals are gathered in saved and failures across all the objects of a test.
    DocumentActions* actions(const QString& name, const QString& path, QObject* parent, const QString& mime = {})
    {
        auto* made = new DocumentActions(name, server.url(path), mime, cache, parent);
        QObject::connect(made, &DocumentActions::saved, made,
                         [this](const services::RangementFichier& r) { saved.append(r); });
        QObject::connect(made, &DocumentActions::saveFailed, made, [this] { ++failures; });
        return made;
    }
    DocumentActions::External outside()
    {
        // Notes every address before answering, so a refused attempt is recorded as well.
        return [this](const QUrl& url) {
            handedOut << url;
            return outsideWorks;
        };
    }

    struct Shown {
        QObject* screen;
        QString path, title;
    };
    test::MediaServer server;
    QTemporaryDir dir;
    // Built on the path of dir, which is therefore declared first. The actions parented to the
    // screen below are destroyed before the cache they use.
    conversation::MediaCache cache{dir.path()};
    test::RecordingSaveDialog dialog;
    QObject screen;
    QList<Shown> viewed;
    QList<QUrl> handedOut;
    bool outsideWorks = true;
    QList<services::RangementFichier> saved;
    int failures = 0;
};

} // namespace

// Covers three outcomes of open(): a PDF goes to the viewer, another type goes outside as a local
// file, and a failed download falls back to the web address.
TEST_F(DocumentActionsTest, APdfOpensOverItsScreenOnceAtATimeAndOtherFilesGoOutside)
{
    DocumentActions* facture = actions(QStringLiteral("Facture"), QStringLiteral("facture"), &screen,
                                       QStringLiteral("application/pdf"));
    QList<bool> busy;
    QObject::connect(facture, &DocumentActions::busyChanged, facture, [&](bool b) { busy << b; });
    QCoro::Task<void> first = facture->open(outside());
    EXPECT_TRUE(facture->busy());
    // Returns without a second download or viewer, which the counts of 1 below confirm.
    test::await(facture->open(outside())); // ignored while the first runs
    test::await(std::move(first));
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    ASSERT_EQ(viewed.size(), 1);
    EXPECT_EQ(viewed[0].screen, &screen);
    // The name came without an extension; the title gets ".pdf" from the given type.
    EXPECT_EQ(viewed[0].title, QStringLiteral("Facture.pdf"));
    EXPECT_EQ(server.count("facture"), 1);
    EXPECT_TRUE(handedOut.isEmpty());

    test::await(actions(QStringLiteral("tableau.xlsx"), QStringLiteral("tableau"), &screen)->open(outside()));
    // The outside application receives the cached copy, not the web address.
    EXPECT_EQ(handedOut, QList<QUrl>{QUrl::fromLocalFile(cache.pathFor(server.url(QStringLiteral("tableau"))))});

    // Neither the file nor its address can be opened: the address is tried once, quietly.
    outsideWorks = false;
    handedOut.clear();
    DocumentActions* missing = actions(QStringLiteral("x.pdf"), QStringLiteral("absent"), &screen);
    test::await(missing->open(outside()));
    EXPECT_EQ(handedOut, QList<QUrl>{server.url(QStringLiteral("absent"))});
    EXPECT_FALSE(missing->busy());
    EXPECT_EQ(viewed.size(), 1);
}

// Follows one save to the end, then one whose download fails.
TEST_F(DocumentActionsTest, ASaveOffersTheSafeNameAndAFetchFailureIsTold)
{
    dialog.answer = dir.filePath(QStringLiteral("enregistre.pdf"));
    test::await(actions(QStringLiteral("../rapports/bilan\t2024.pdf"), QStringLiteral("d1"), &screen)->save());
    // The folders and the tab are dropped: "../rapports/bilan\t2024.pdf" is offered as
    // "bilan2024.pdf".
    EXPECT_EQ(dialog.suggested, QStringList{QStringLiteral("bilan2024.pdf")});
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved[0].ok);
    EXPECT_EQ(saved[0].chemin, dialog.answer);
    EXPECT_EQ(QFile(*dialog.answer).size(), test::MediaServer::kPhotoSize);
    EXPECT_EQ(failures, 0);

    dialog.suggested.clear();
    DocumentActions* missing = actions(QStringLiteral("a.pdf"), QStringLiteral("absent"), &screen);
    test::await(missing->save());
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(saved.size(), 1);
    // The file is fetched before the dialog opens, so a failed download never asks for a place to
    // save.
    EXPECT_TRUE(dialog.suggested.isEmpty());
    EXPECT_FALSE(missing->busy());
}

// Deletes the owner while an open and a save are both waiting for their file. Each flow must still
// come to its end, but without a viewer, a dialog or a failure notice.
TEST_F(DocumentActionsTest, ARowGoneDuringTheDownloadOpensAndSavesNothing)
{
    server.hold();
    // An answer is ready, so a dialog opened by mistake would go on to a save and also leave its
    // name in suggested.
    dialog.answer = dir.filePath(QStringLiteral("jamais.pdf"));
    auto* row = new QObject;
    bool opened = false;
    bool stored = false;
    QCoro::connect(test::awaitToTheEnd(actions(QStringLiteral("a.pdf"), QStringLiteral("retenu1"), row)
                                           ->open(outside()),
                                       &opened),
                   &screen, [] {});
    QCoro::connect(test::awaitToTheEnd(actions(QStringLiteral("b.pdf"), QStringLiteral("retenu2"), row)->save(),
                                       &stored),
                   &screen, [] {});
    // Both requests have reached the server and are held there, so the deletion falls in the
    // middle of the downloads.
    ASSERT_TRUE(test::waitUntil([&] { return server.count("retenu1") == 1 && server.count("retenu2") == 1; }));
    delete row;
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return opened && stored; }));
    // Lets late events run first, so the empty lists below also cover anything that was still
    // queued.
    test::drainEvents();
    EXPECT_TRUE(viewed.isEmpty());
    EXPECT_TRUE(handedOut.isEmpty());
    EXPECT_TRUE(dialog.suggested.isEmpty());
    EXPECT_EQ(failures, 0);
}
