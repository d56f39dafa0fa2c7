/*
 * Tests the button that shows money operations still waiting in the outbox, and the sheet it
 * opens. Rows are queued in a test database, flow through sync::argentEnFile() as a stream for the
 * current workspace, and reach the button, which updates its icon, tooltip, count and visibility.
 * Clicking it opens a sheet listing the operations as they stood at that moment. Changes arrive
 * asynchronously, so most tests wait for the button to hold the expected number of operations
 * before they look at anything else.
 */
#include "base/clock.h"
#include "store/daos/outbox_dao.h"
#include "tests/common/db/db_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/sheets/bouton_en_file.h"

#include "sync/argent_en_file.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::db;
using namespace zerya::ui;
using test::await;

namespace {

// The session controller as the button sees it: a workspace and changed().
class Session : public QObject {
    Q_OBJECT
public:
    QString tenantId = QStringLiteral("t1");
    void switchTo(const QString& t)
    {
        // Set before the signal, since the button asks for the workspace again when changed()
        // reaches it.
        tenantId = t;
        emit changed();
    }
signals:
    void changed();
};

class BoutonEnFileTest : public test::DbTest {
protected:
    void SetUp() override
    {
        test::DbTest::SetUp();
        // Rows are dated back from kNow, so the clock has to stand at kNow for the ages on the
        // sheet to come out exact.
        clock.setNow(QDateTime::fromMSecsSinceEpoch(kNow, Qt::UTC));
    }

    // Queues one operation dated minutesAgo before kNow: 90 gives kNow - 5,400,000 ms. That date
    // drives both the age shown and the oldest-first order. The default payload has one line named
    // Savon, which becomes the label of a registerOperation.
    void queue(const QString& id, const QString& kind, qint64 minutesAgo, const QString& tenant = "t1",
               const QString& payload = R"({"paid":5,"lines":[{"name":"Savon"}]})")
    {
        const qint64 at = kNow - minutesAgo * 60000;
        await(db->outboxDao().enqueue(OutboxCompanion::insert(id, tenant, kind, payload, at, at)));
    }
    // Marks an already queued row of workspace t1 as failed. Without an error text the sheet falls
    // back to the row's age.
    void refuse(const QString& id, std::optional<QString> error)
    {
        await(db->outboxDao().recordFailure("t1", id, 1, error, outbox_status::failed));
    }

    BoutonEnFile* makeButton()
    {
        auto database = db;
        auto* layout = new QHBoxLayout(&bar);
        auto* button = new BoutonEnFile([this] { return session.tenantId; }, &session, [this, database](const QString& t) {
            return sync::argentEnFile(*database, t).map([this](const QList<sync::ArgentEnFile>& operations) {
                // Counts the lists as they pass through, so a test can tell a queue that was read
                // and held no money from one that was not read yet.
                ++lists;
                return operations;
            });
        });
        layout->addWidget(button);
        bar.show();
        return button;
    }

    // The sheet is a top-level window rather than a child of bar, so it is looked for among the
    // application's windows. Null until one is visible, which lets tests poll it.
    static QWidget* openSheet()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == "zeryaSheet")
                return w;
        }
        return nullptr;
    }

    // The labels keep the order in which findChildren() meets them; tests compare it with the
    // expected order of the lines.
    static QStringList texts(QWidget* root, const QString& name)
    {
        QStringList out;
        for (QLabel* l : root->findChildren<QLabel*>(name))
            out << l->text();
        return out;
    }

    static constexpr qint64 kNow = 1'700'000'000'000;
    VirtualClock clock;
    ScopedClock scoped{clock};
    // Declared before bar so that it outlives the button, which bar owns and whose lambdas read
    // session and lists.
    Session session;
    int lists = 0; // lists of queued money the button was given
    QWidget bar;
};

} // namespace

// Less than a minute, or a date in the future, reads as "à l'instant". Hours and days are rounded
// to the nearest, halves going up: 90 min is 1.5 h and gives 2 h, 1439 min gives 24 h, and 2160
// min is 1.5 days and gives 2 j.
TEST(BoutonEnFileAge, Depuis)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {-120, "à l'instant"}, {0, "à l'instant"},        {59, "à l'instant"},          {60, "il y a 1 min"},
        {59 * 60, "il y a 59 min"}, {60 * 60, "il y a 1 h"}, {90 * 60, "il y a 2 h"}, {1439 * 60, "il y a 24 h"},
        {1440 * 60, "il y a 1 j"}, {2160 * 60, "il y a 2 j"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoutonEnFile::depuis(now.addSecs(-c.seconds), now), QString::fromUtf8(c.text)) << c.seconds;
}

TEST_F(BoutonEnFileTest, HiddenWithoutQueuedMoney)
{
    // These two kinds share the outbox but carry no money, so they must not bring the button up.
    queue("m", outbox_kind::sendText, 1);
    queue("p", outbox_kind::pointerPresence, 1);
    BoutonEnFile* button = makeButton();
    // Hidden is also how the button starts, so the check counts only after a list has arrived and
    // its events have been handled.
    ASSERT_TRUE(test::waitUntil([&] { return lists > 0; })) << "the queue was read";
    test::drainEvents();
    EXPECT_FALSE(button->isVisible());

    queue("s", outbox_kind::registerOperation, 1);
    ASSERT_TRUE(test::waitUntil([&] { return button->isVisible(); }));
    // Taking out the only money operation must hide the button again, although the other two rows
    // are still queued.
    await(sync::retirerDeLaFile(*db, "t1", "s"));
    EXPECT_TRUE(test::waitUntil([&] { return !button->isVisible(); }));
}

TEST_F(BoutonEnFileTest, WaitingOperations)
{
    // Queued out of age order on purpose: 5, 90 and 0 minutes ago must be listed as b, a, c.
    queue("a", outbox_kind::registerOperation, 5);
    queue("b", outbox_kind::registerPayment, 90);
    queue("c", outbox_kind::registerStockMoves, 0, "t1", R"({"type":"entree"})");
    queue("other", outbox_kind::registerOperation, 3, "t2");
    BoutonEnFile* button = makeButton();
    ASSERT_TRUE(test::waitUntil([&] { return button->operations().size() == 3; }))
        << "only the signed-in workspace's operations";
    auto* tool = button->findChild<QToolButton*>("boutonEnFile");
    EXPECT_EQ(tool->property("symbole").toString(), "cloud_queue");
    EXPECT_EQ(tool->toolTip(), "3 opération(s) à envoyer");
    EXPECT_EQ(button->findChild<QLabel*>("boutonEnFilePastille")->text(), "3");

    tool->click();
    QWidget* sheet = nullptr;
    // The assignment inside the condition keeps the sheet that ended the wait for the checks
    // below.
    ASSERT_TRUE(test::waitUntil([&] { return (sheet = openSheet()) != nullptr; }));
    EXPECT_EQ(texts(sheet, "detailEnFileTitre"), QStringList{"3 opération(s) sur cet appareil"});
    EXPECT_EQ(texts(sheet, "sectionEnAttente").size(), 1);
    EXPECT_TRUE(texts(sheet, "sectionRefusees").isEmpty());
    // A payment has a fixed label, an operation takes the name from its payload line, and a stock
    // move is named after its type, here "entree".
    EXPECT_EQ(texts(sheet, "ligneLibelle"), (QStringList{"Versement sur facture", "Savon", "Entrée de stock"}))
        << "oldest first";
    EXPECT_EQ(texts(sheet, "ligneDetail"), (QStringList{"il y a 2 h", "il y a 5 min", "à l'instant"}));

    // A snapshot: the open sheet does not follow the queue.
    queue("d", outbox_kind::registerOperation, 1);
    // Waits until the button itself has the fourth operation; before that, three lines on the
    // sheet would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return button->operations().size() == 4; }));
    EXPECT_EQ(texts(sheet, "ligneLibelle").size(), 3);
    ZeryaSheet::of(sheet->findChild<QWidget*>("detailEnFile"))->pop();
}

TEST_F(BoutonEnFileTest, RefusedOperations)
{
    queue("a", outbox_kind::registerOperation, 10);
    queue("b", outbox_kind::registerPayment, 20);
    queue("c", outbox_kind::registerStockMoves, 30, "t1", R"({"type":"sortie"})");
    queue("d", outbox_kind::registerOperation, 40);
    // Leaves a and b waiting, 10 and 20 minutes old, and c and d refused, 30 and 40 minutes old.
    // The expected order is therefore b, a, then d, c.
    refuse("c", QString("Stock insuffisant"));
    refuse("d", std::nullopt);
    BoutonEnFile* button = makeButton();
    ASSERT_TRUE(test::waitUntil([&] { return button->operations().size() == 4; }));
    auto* tool = button->findChild<QToolButton*>("boutonEnFile");
    EXPECT_EQ(tool->property("symbole").toString(), "cloud_off");
    // With a refusal present the tooltip counts only the refused operations, while the pill still
    // counts all four.
    EXPECT_EQ(tool->toolTip(), "2 opération(s) refusée(s)");
    EXPECT_EQ(button->findChild<QLabel*>("boutonEnFilePastille")->text(), "4");

    QTest::mouseClick(tool, Qt::LeftButton, {}, QPoint(30, 5)); // also where the pill lies
    QWidget* sheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (sheet = openSheet()) != nullptr; }));
    EXPECT_EQ(texts(sheet, "detailEnFileTitre"), QStringList{"2 opération(s) refusée(s)"});
    EXPECT_EQ(texts(sheet, "sectionEnAttente").size(), 1);
    EXPECT_EQ(texts(sheet, "sectionRefusees"), QStringList{"Refusées par le serveur"});
    EXPECT_EQ(texts(sheet, "ligneLibelle"),
              (QStringList{"Versement sur facture", "Savon", "Savon", "Sortie de stock"}))
        << "waiting lines first, each group oldest first";
    const QStringList details = texts(sheet, "ligneDetail");
    ASSERT_EQ(details.size(), 4);
    EXPECT_EQ(details[2], "il y a 40 min") << "no reason given: its age";
    EXPECT_EQ(details[3], "Stock insuffisant") << "the server's reason alone";
    test::shootWidget(sheet, QStringLiteral("bouton_en_file_detail"));
    const auto lines = sheet->findChildren<QLabel*>("ligneDetail");
    // Same order as details: index 2 is d, refused without a reason, and index 0 is b, still
    // waiting.
    EXPECT_EQ(lines[2]->property("textRole").toString(), "error") << "a refused line's age is red";
    EXPECT_EQ(lines[0]->property("textRole").toString(), "hint");
    ZeryaSheet::of(lines[0])->pop();
}

TEST_F(BoutonEnFileTest, QueuedMoneyShowsItsAmountOnTheCardOverTheWindow)
{
    // A sale gives its amount in "paid" and a payment in "amount". 1500 is shown without decimals
    // and 12.5 with two.
    queue("sale", outbox_kind::registerOperation, 30, "t1", R"({"paid":1500,"devise":"USD","lines":[{"name":"Savon"}]})");
    queue("pay", outbox_kind::registerPayment, 20, "t1", R"({"amount":12.5,"devise":"EUR"})");
    queue("moves", outbox_kind::registerStockMoves, 10, "t1", R"({"type":"entree"})");
    BoutonEnFile* button = makeButton();
    ASSERT_TRUE(test::waitUntil([&] { return button->operations().size() == 3; }));
    button->findChild<QToolButton*>("boutonEnFile")->click();
    QWidget* sheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (sheet = openSheet()) != nullptr; }));

    QStringList amounts; // line by line; stock moves carry none
    // Goes line by line instead of collecting the amount labels directly: a stock move has no such
    // label, and its gap would go unnoticed.
    for (QWidget* line : sheet->findChildren<QWidget*>("ligneEnFile")) {
        auto* amount = line->findChild<QLabel*>("ligneMontant");
        amounts << (amount ? amount->text() : QString("-"));
    }
    EXPECT_EQ(amounts, (QStringList{"1 500 USD", "12,50 EUR", "-"}));
    bool onThisComputer = false;
    for (QLabel* l : sheet->findChildren<QLabel*>())
        onThisComputer = onThisComputer || l->text().contains("SUR CET ORDINATEUR");
    EXPECT_TRUE(onThisComputer);

    // The sheet's own card and backdrop, and its one scrolling area.
    auto* card = qobject_cast<ZeryaSheet*>(sheet);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->backdrop(), nullptr);
    // The backdrop must cover the whole window that holds the button, not just the button.
    EXPECT_EQ(card->backdrop()->geometry(), bar.rect());
    EXPECT_EQ(sheet->findChildren<QScrollArea*>().size(), 1);
    card->pop();
}

TEST_F(BoutonEnFileTest, FollowsTheSignedInWorkspace)
{
    queue("a", outbox_kind::registerOperation, 1, "t1");
    queue("b", outbox_kind::registerOperation, 1, "t2");
    queue("c", outbox_kind::registerPayment, 2, "t2");
    BoutonEnFile* button = makeButton();
    ASSERT_TRUE(test::waitUntil([&] { return button->operations().size() == 1; }));

    // The count must go from one operation to two: the button has to drop the t1 list and follow
    // t2 instead.
    session.switchTo("t2");
    ASSERT_TRUE(test::waitUntil([&] { return button->operations().size() == 2; }));
    EXPECT_EQ(button->tenantId(), "t2");

    session.switchTo(""); // signed out
    // Checked without waiting: on signing out the list and the button must go during the signal
    // itself, not when a later database read arrives.
    EXPECT_TRUE(button->operations().isEmpty());
    EXPECT_FALSE(button->isVisible());
}

#include "bouton_en_file_test.moc"
