/*
 * Drives the history import sheet against a local functions server and checks its batch loop:
 * start, stop, resume, failure, restart, and a sheet closed or destroyed while a batch is out. The
 * server numbers the batches and answers from its own thread, where a gate can hold a given batch
 * so that the test looks at the sheet in mid-run. A watched network counts calls sent and answers
 * received, which is how a test shows that no further batch was asked. Handlers are set before the
 * click that needs them, and the gate is opened before the server is torn down.
 */
#include "mail/ui/social/import_historique_sheet.h"

#include "common/theme/zerya_theme.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/watched_network.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::ImportHistoriqueSheet;
using ui::SnackBar;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Holds the batches back until the test lets one through.
class IhGate {
public:
    // Called by the server's handler. It notes which batch has come in, then blocks until that
    // number is allowed; the predicate is checked first, so a batch already allowed goes straight
    // through, and a wake-up for another reason puts the handler back to sleep.
    void wait(int batch)
    {
        std::unique_lock lock(m_mutex);
        m_arrived = batch;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_allowed >= batch; });
    }
    // The limit is inclusive and is a batch number, not a count of further batches: allowUpTo(2)
    // after batch 1 was held lets 1 and 2 through and stops 3.
    void allowUpTo(int batch)
    {
        std::lock_guard lock(m_mutex);
        m_allowed = batch;
        m_changed.notify_all();
    }
    int arrived()
    {
        std::lock_guard lock(m_mutex);
        return m_arrived;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Open from the start, so a test that doesn't care about timing needs no call to the gate.
    int m_allowed = 1 << 30;
    int m_arrived = 0;
};

// The figures for publications and comments grow with n, while threads and messages stay the same
// for each batch. A sum over batches thus differs from the last batch alone: after batches 1 to 3,
// publications are 6, comments 12, threads 3 and messages 30.
QVariantMap ihLot(int n, bool fini)
{
    return {{"publications", n}, {"commentaires", 2 * n}, {"fils", 1}, {"messages", 10}, {"fini", fini}};
}

class ImportHistoriqueSheetTest : public ::testing::Test {
protected:
    ImportHistoriqueSheetTest() { theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false); }

    ~ImportHistoriqueSheetTest() override
    {
        // This comes first because a handler still blocked in the gate would keep the server's
        // destructor waiting for a call that can't end.
        gate.allowUpTo(1 << 30);
        host.closeSheets();
        test::drainEvents();
    }

    // Batch n (from 1) answers ihLot(n), finished at `finalBatch`.
    void batches(int finalBatch)
    {
        server.on("importerHistoriqueSocial", [this, finalBatch](const FakeFunctionsServer::Request&) {
            // The number is taken before the wait, so served counts the batches that were asked,
            // including one the gate still holds, and not the ones answered.
            const int n = ++served;
            gate.wait(n);
            return Reply::ok(ihLot(n, n >= finalBatch));
        });
    }

    void open()
    {
        ui::SheetOptions options;
        options.isDismissible = false;
        options.isScrollControlled = true;
        options.useSafeArea = true;
        ImportHistoriqueSheet::Deps deps;
        deps.reseau = QStringLiteral("facebook");
        deps.compteId = QStringLiteral("1029");
        deps.nom = QStringLiteral("Boutique Awa");
        // The client goes through the watched network, so the calls of the sheet are what sent()
        // and answered() count.
        deps.client = data::CallableClient(server.url(), nullptr, &network);
        ui::SheetBuilder builder = [deps](ui::ZeryaSheet&) -> QWidget* { return new ImportHistoriqueSheet(deps); };
        ui::showZeryaSheet(&host.host, std::move(builder), options);
        sheet = host.openedSheet<ImportHistoriqueSheet>();
        ASSERT_NE(sheet, nullptr);
    }

    template<class W = QWidget>
    W* child(const QString& name) const
    {
        return sheet->findChild<W*>(name);
    }

    QString text(const QString& name) const
    {
        auto* label = child<QLabel>(name);
        return label ? label->text() : QString();
    }

    bool shown(const QString& name) const
    {
        // False for a missing widget as well as for a hidden one; isVisible() also needs the
        // widget's parents to be on screen.
        QWidget* w = child(name);
        return w && w->isVisible();
    }

    void click(const QString& name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }

    QString snack() const
    {
        SnackBar* bar = SnackBar::current(sheet);
        return bar ? bar->message() : QString();
    }

    test::SheetHost host;
    // Before the server, which waits for the call in progress when it goes.
    IhGate gate;
    // Raised on the server's thread and read or reset by the test, hence atomic.
    std::atomic<int> served{0};
    FakeFunctionsServer server;
    test::WatchedNetwork network;
    // Turns null by itself when the sheet is destroyed, which one of the tests checks.
    QPointer<ImportHistoriqueSheet> sheet;
};

} // namespace

TEST_F(ImportHistoriqueSheetTest, AFirstBatchThatFinishesOffersTheRestartOnly)
{
    batches(1);
    open();
    EXPECT_EQ(child<ui::SheetHeader>("importHistoriqueEntete") != nullptr, true);
    EXPECT_EQ(text("importCompteur"), QStringLiteral("Rien n'a encore été demandé."));
    EXPECT_EQ(child<QPushButton>("importLancer")->text(), QStringLiteral("Lancer l'import"));
    click("importLancer");
    ASSERT_TRUE(waitUntil([&] { return sheet->fini() && !sheet->enCours(); }));
    EXPECT_EQ(text("importCompteur"), QStringLiteral("1 lot(s) traité(s)"));
    EXPECT_TRUE(shown("importSucces"));
    EXPECT_TRUE(shown("importRedescendre"));
    EXPECT_TRUE(shown("importFermer"));
    EXPECT_FALSE(shown("importLancer"));
    EXPECT_FALSE(shown("importArreter"));
    const QVariantMap args = server.requests().constLast().data.toMap();
    // The whole map is compared, so an extra argument would fail as surely as a wrong one.
    EXPECT_EQ(args, (QVariantMap{{"reseau", "facebook"}, {"compteId", "1029"}, {"quoi", "tout"}}));
    test::shootWidget(sheet, QStringLiteral("import-historique-fini"));
}

TEST_F(ImportHistoriqueSheetTest, AStopDuringTheThirdBatchCountsItAndResumeAddsUp)
{
    batches(99);
    // Holds even batch 1. The import would run on to batch 99, so whatever ends it sooner is the
    // stop.
    gate.allowUpTo(0);
    open();
    click("importLancer");
    ASSERT_TRUE(waitUntil([&] { return gate.arrived() == 1; }));
    EXPECT_EQ(text("importCompteur"), QStringLiteral("Lot 1 en cours…"));
    EXPECT_TRUE(shown("importArreter"));
    EXPECT_FALSE(shown("importFermer"));
    EXPECT_FALSE(child<QPushButton>("importRetrouverLesNoms")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("importPourquoiVide")->isEnabled());
    test::shootWidget(sheet, QStringLiteral("import-historique-en-cours"));

    // Batches 1 and 2 now get their answers and the sheet asks for the third, which the gate
    // holds.
    gate.allowUpTo(2);
    ASSERT_TRUE(waitUntil([&] { return gate.arrived() == 3; }));
    // The gate learns of batch 3 on the server's thread, while the label is changed on this one,
    // so the label is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return text("importCompteur") == QStringLiteral("Lot 3 en cours…"); }));
    click("importArreter");
    EXPECT_EQ(child<QPushButton>("importArreter")->text(), QStringLiteral("Arrêt en cours…"));
    // A second press must not take the request back or act as another command.
    click("importArreter");
    EXPECT_TRUE(sheet->arretDemande());
    // The stop doesn't cancel the batch that is out: its answer is let through and still counts,
    // which gives 3 batches, and the fourth is not asked.
    gate.allowUpTo(3);
    ASSERT_TRUE(waitUntil([&] { return !sheet->enCours(); }));
    EXPECT_EQ(served.load(), 3);
    EXPECT_EQ(text("importCompteur"), QStringLiteral("3 lot(s) traité(s)"));
    EXPECT_EQ(text("importPublications"), "6"); // 1 + 2 + 3
    EXPECT_EQ(text("importCommentaires"), "12");
    EXPECT_EQ(text("importConversations"), "3");
    EXPECT_EQ(text("importMessages"), "30");
    EXPECT_EQ(child<QPushButton>("importLancer")->text(), QStringLiteral("Reprendre"));
    EXPECT_FALSE(shown("importSucces"));

    // This handler bypasses the gate, which still stops at 3 and would hold batch 4 for ever. The
    // totals go on from the stopped run: 6 + 4 publications make 10, and 30 + 10 messages make 40.
    server.on("importerHistoriqueSocial", [this](const FakeFunctionsServer::Request&) {
        ++served;
        return Reply::ok(ihLot(4, true));
    });
    click("importLancer");
    ASSERT_TRUE(waitUntil([&] { return sheet->fini(); }));
    EXPECT_EQ(text("importCompteur"), QStringLiteral("4 lot(s) traité(s)"));
    EXPECT_EQ(text("importPublications"), "10");
    EXPECT_EQ(text("importMessages"), "40");
}

TEST_F(ImportHistoriqueSheetTest, ClosingTheSheetEndsTheLoopAfterTheBatchInFlight)
{
    batches(99);
    gate.allowUpTo(0);
    open();
    click("importLancer");
    ASSERT_TRUE(waitUntil([&] { return gate.arrived() == 1; }));
    // Taken while batch 1 is out, so answered() reaching this number means its answer has come
    // back.
    const int sent = network.sent();
    ui::ZeryaSheet::of(sheet)->pop();
    // The gate is opened wide, not just for batch 1, so that a second batch wrongly asked would be
    // served and show up in the counts.
    gate.allowUpTo(1 << 30);
    // The answer comes back to a closed sheet: no second batch is asked.
    ASSERT_TRUE(waitUntil([&] { return network.answered() == sent; }));
    test::drainEvents();
    EXPECT_EQ(network.sent(), sent);
    EXPECT_EQ(served.load(), 1);
    // The answer to a closed sheet is dropped whole: the run isn't marked as over and the counter
    // stays at batch 1.
    EXPECT_TRUE(sheet->enCours());
    EXPECT_EQ(text("importCompteur"), QStringLiteral("Lot 1 en cours…"));
}

TEST_F(ImportHistoriqueSheetTest, ASheetGoneWhileABatchIsOutEndsTheLoop)
{
    batches(99);
    gate.allowUpTo(0);
    open();
    click("importLancer");
    ASSERT_TRUE(waitUntil([&] { return gate.arrived() == 1; }));
    ui::ZeryaSheet::of(sheet)->pop();
    // Runs the pending deletion now, so that the sheet is really destroyed, and not merely closed,
    // before the answer arrives.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(sheet.isNull());
    const int sent = network.sent();
    gate.allowUpTo(1 << 30);
    ASSERT_TRUE(waitUntil([&] { return network.answered() == sent; }));
    test::drainEvents();
    EXPECT_EQ(network.sent(), sent) << "the answer to a sheet gone asks no second batch";
    EXPECT_EQ(served.load(), 1);
}

TEST_F(ImportHistoriqueSheetTest, AFailedBatchShowsItsMessageAndIsNotCounted)
{
    struct Case {
        const char* server;
        const char* shown;
    };
    // A complete "[…]" at the front is cut from the message, together with the blank after it. A
    // "]" with no opening bracket is not such a prefix and the text stays whole.
    const Case cases[] = {
        {"[#100] Permission manquante", "Permission manquante"},
        {"] Permission manquante", "] Permission manquante"},
    };
    open();
    // Both failures happen in the same sheet, one run after the other. As no batch was counted,
    // the button still offers a first start and not "Reprendre".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        const QString message = QString::fromUtf8(c.server);
        server.on("importerHistoriqueSocial", [message](const FakeFunctionsServer::Request&) {
            return Reply::error(QStringLiteral("FAILED_PRECONDITION"), message, 400);
        });
        click("importLancer");
        ASSERT_TRUE(waitUntil([&] { return sheet->erreur().has_value() && !sheet->enCours(); }));
        EXPECT_EQ(text("importErreur"), QString::fromUtf8(c.shown));
        EXPECT_TRUE(shown("importErreurBoite"));
        EXPECT_EQ(sheet->lots(), 0);
        EXPECT_EQ(child<QPushButton>("importLancer")->text(), QStringLiteral("Lancer l'import"));
    }
    // The next run clears the error.
    batches(1);
    click("importLancer");
    ASSERT_TRUE(waitUntil([&] { return sheet->fini(); }));
    EXPECT_FALSE(shown("importErreurBoite"));
}

TEST_F(ImportHistoriqueSheetTest, TheRestartStartsFromZeroAndAFailedResetIsShown)
{
    batches(1);
    open();
    click("importLancer");
    ASSERT_TRUE(waitUntil([&] { return sheet->fini(); }));

    server.on("reinitialiserImportSocial", [](const FakeFunctionsServer::Request&) {
        return Reply::error(QStringLiteral("UNAVAILABLE"), QStringLiteral("Meta ne répond pas."), 503);
    });
    // Called directly rather than by a click, so the test can wait for the end of the operation.
    // The failed reset must leave the finished state and its one batch as they were.
    await(sheet->recommencer());
    EXPECT_EQ(snack(), QStringLiteral("Meta ne répond pas."));
    EXPECT_EQ(SnackBar::current(sheet)->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(sheet->fini());
    EXPECT_EQ(sheet->lots(), 1);

    server.on("reinitialiserImportSocial", [](const FakeFunctionsServer::Request&) { return Reply::ok({}); });
    // Without this, served would stand at 1 and the next batch would be number 2, which batches(2)
    // marks as the last: the run would end after one batch instead of two.
    served = 0;
    batches(2);
    click("importRedescendre");
    ASSERT_TRUE(waitUntil([&] { return sheet->lots() == 2; }));
    EXPECT_EQ(sheet->lots(), 2);
    EXPECT_EQ(text("importPublications"), "3"); // 1 + 2, from zero
    // The last three requests are the reset, batch 1 and batch 2, so the third from the end is the
    // reset. It names the account only and carries no "quoi".
    EXPECT_EQ(server.requests()[server.requests().size() - 3].data.toMap(),
              (QVariantMap{{"reseau", "facebook"}, {"compteId", "1029"}}));
}

TEST_F(ImportHistoriqueSheetTest, TheNameSearchTellsItsCountsOrItsFailure)
{
    struct Case {
        QVariantMap answer;
        const char* shown;
    };
    // With no name missing, the "sans nom" part is left out; a reason goes on a line of its own,
    // and an empty one adds no line. An answer with neither "trouves" nor "manques" gives the
    // sentence that all names are there.
    const Case cases[] = {
        {{{"trouves", 0}, {"manques", 2}, {"raison", ""}}, "0 nom(s) retrouvé(s), 2 sans nom."},
        {{{"trouves", 5}, {"manques", 0}, {"raison", "Profils privés"}}, "5 nom(s) retrouvé(s).\nProfils privés"},
        {{{"total", 3}}, "Toutes les conversations portent déjà un nom."},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const QVariantMap answer = c.answer;
        server.on("retrouverLesNoms", [answer](const FakeFunctionsServer::Request&) { return Reply::ok(answer); });
        click("importRetrouverLesNoms");
        // The button being enabled again is taken as the end of the search.
        ASSERT_TRUE(waitUntil([&] { return child<QPushButton>("importRetrouverLesNoms")->isEnabled(); }));
        EXPECT_EQ(snack(), QString::fromUtf8(c.shown));
    }
    server.on("retrouverLesNoms", [](const FakeFunctionsServer::Request&) {
        return Reply::error(QStringLiteral("INTERNAL"), QStringLiteral("[x] Jeton expiré"), 500);
    });
    await(sheet->retrouverLesNoms());
    // Unlike the import error above, this message keeps its bracketed prefix and is only put
    // behind "Échec : ".
    EXPECT_EQ(snack(), QStringLiteral("Échec : [x] Jeton expiré"));
}

TEST_F(ImportHistoriqueSheetTest, TheDiagnosisOpensASelectableReport)
{
    server.on("diagnostiquerSocial", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"rapport", "Abonnement aux événements : absent."}});
    });
    open();
    click("importPourquoiVide");
    // The dialog may be deleted on closing, so it is held weakly and the last wait accepts both a
    // deleted and a hidden one.
    QPointer<QDialog> dialog = test::SheetHost::shownDialog(QStringLiteral("importDiagnosticDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), QStringLiteral("Pourquoi la boîte est vide"));
    auto* report = dialog->findChild<QLabel*>("importDiagnosticTexte");
    EXPECT_EQ(report->text(), QStringLiteral("Abonnement aux événements : absent."));
    EXPECT_TRUE(report->textInteractionFlags() & Qt::TextSelectableByMouse);
    QTest::mouseClick(dialog->findChild<QPushButton*>("importDiagnosticFermer"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
}
