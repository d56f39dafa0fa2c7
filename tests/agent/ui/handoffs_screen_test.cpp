/*
 * Drives a HandoffsScreen against a test document store and a fake functions server, with the
 * clock held at one moment so that ages and periods do not depend on the day of the run. A test
 * writes its conversations and aiHandoffs documents, then calls open(), which builds the screen
 * and waits for its lines. Widgets are found by object name, and cards by their conversationId
 * property. Lines come from the store, while resolving and reopening go to the functions server.
 * Links and conversations the screen asks to open are recorded in opened and conversations.
 */
#include "agent/ui/handoffs_screen.h"

#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/drop_down.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::HandoffsScreen;

namespace {

// Mid-month, mid-week: every line below falls in "Ce mois".
const QDateTime kHandoffsNow = QDateTime(QDate(2026, 3, 18), QTime(15, 0)).toUTC();

class HandoffsScreenTest : public ::testing::Test {
protected:
    HandoffsScreenTest() : admin(cloud.signInAs(QStringLiteral("tenant_admin")))
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    }

    ~HandoffsScreenTest() override
    {
        // opened and conversations are declared after screen, so they would be destroyed before
        // it. Resetting the screen here ends it while its callbacks can still write to them, and
        // queued events then run with the store and server alive.
        screen.reset();
        test::drainEvents();
    }

    void put(const QString& path, const QVariantMap& data)
    {
        test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/") + path).set(data));
    }

    // Widening to qint64 before the product keeps it out of int range trouble. The result is in
    // UTC like kHandoffsNow: hoursAgo(30) is 108000 seconds earlier.
    QDateTime hoursAgo(int h) const { return kHandoffsNow.addSecs(-qint64(h) * 3600); }

    // An order waiting 30 h in Kolwezi, a client 80 h in Likasi put on hold by
    // the team, a client of 2 h; one handoff resolved this month.
    void seed()
    {
        // c1 has two ages: its last message is 1 h old, its handoff 30 h. The alert counts the 30
        // h, yet the period of today keeps c1 although its handoff dates from the day before.
        put("conversations/c1", {{"status", "pending"}, {"lastMessageTime", hoursAgo(1)}, {"contactName", "Awa Mbuyi"},
                                 {"phone", "243810000001"}, {"city", "Kolwezi"},
                                 {"business", QVariantMap{{"entreprise", "Boutique Centrale"}, {"email", "awa@shop.cd"}}}});
        put("aiHandoffs/h1", {{"status", "pending"}, {"conversationId", "c1"}, {"type", "commande"},
                              {"detail", "Deux sacs de ciment livrés demain"}, {"rappels", 2},
                              {"createdAt", hoursAgo(30)}});
        // No aiHandoffs document refers to c2. Its pending status alone brings it into the list,
        // which the card words as put on hold by the team.
        put("conversations/c2", {{"status", "pending"}, {"lastMessageTime", hoursAgo(80)}, {"contactName", "Jean Kasongo"},
                                 {"phone", "243820000002"}, {"city", "Likasi"}});
        put("conversations/c3", {{"status", "pending"}, {"lastMessageTime", hoursAgo(2)}, {"phone", "243830000003"},
                                 {"city", "Kolwezi"}});
        put("aiHandoffs/h3", {{"status", "pending"}, {"conversationId", "c3"}, {"motif", "Demande un humain"},
                              {"createdAt", hoursAgo(2)}});
        // There is no conversations/c9, so the resolved card has just what the handoff holds: a
        // name, but no phone or e-mail. At 50 h it is past the alert's 24 h, and the resolved view
        // must still show no alert.
        put("aiHandoffs/h9", {{"status", "resolved"}, {"conversationId", "c9"}, {"contactName", "Marie"},
                              {"createdAt", hoursAgo(50)}, {"resolvedByName", "Jo"}});
    }

    // Seeds and server replies go in before this call. The default user is named Patron, the name
    // later sent as byName. A second call replaces the screen: the new one is built before the old
    // one is destroyed.
    void open(std::optional<models::AppUser> user = std::nullopt)
    {
        HandoffsScreen::Deps deps;
        deps.user = user ? *user
                         : models::AppUser(admin.uid, QStringLiteral("Patron"), admin.email, admin.tenantId,
                                           QStringLiteral("tenant_admin"));
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(server.url(), cloud.auth());
        deps.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        deps.openConversation = [this](const QString& id) { conversations << id; };
        screen = std::make_unique<HandoffsScreen>(std::move(deps));
        screen->resize(700, 900);
        screen->show();
        if (screen->allowed()) {
            ASSERT_TRUE(test::waitUntil([&] { return screen->lines().has_value(); }));
        }
    }

    QStringList texts(const QString& name) const
    {
        // findChildren searches the whole tree, hidden labels included. A name nobody has gives an
        // empty list, which tests use to check that a text is absent.
        QStringList out;
        for (QLabel* l : screen->findChildren<QLabel*>(name))
            out << l->text();
        return out;
    }

    QWidget* card(const QString& conversationId) const
    {
        // Null means that no card is drawn for this conversation. The widget belongs to the
        // screen, so tests look it up again after a step that may redraw the list.
        for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("handoffCard")))
            if (c->property("conversationId").toString() == conversationId)
                return c;
        return nullptr;
    }

    QStringList cardOrder() const
    {
        QStringList out;
        for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("handoffCard")))
            out << c->property("conversationId").toString();
        return out;
    }

    // Members are built in this order: the virtual clock is in force before the cloud signs admin
    // in, and cloud must stay above admin, which is initialised from it.
    VirtualClock clock{kHandoffsNow};
    ScopedClock scoped{clock};
    test::CloudFixture cloud;
    test::TestUser admin;
    FakeFunctionsServer server;
    std::unique_ptr<HandoffsScreen> screen;
    QList<QUrl> opened;
    QStringList conversations;
};

} // namespace

TEST_F(HandoffsScreenTest, OrdersFirstWithTheAlertAndTheBranches)
{
    seed();
    open();
    // c1 is the one order; c2 and c3 wait for a person. Within that section the most recent comes
    // first: c3 at 2 h, then c2 at 80 h.
    EXPECT_EQ(texts(QStringLiteral("handoffsSectionTitle")),
              QStringList({"Commandes à traiter · 1", "En attente d'un humain · 2"}));
    EXPECT_EQ(cardOrder(), QStringList({"c1", "c3", "c2"}));
    // c1 at 30 h and c2 at 80 h are past 24 h, and c2 alone is past 72 h, hence 2 and 1.
    EXPECT_EQ(texts(QStringLiteral("handoffsAlertText")),
              QStringList({"2 client(s) attendent depuis plus de 24 h, dont 1 depuis plus de trois jours."}));
    auto* city = screen->findChild<ui::DropDown*>(QStringLiteral("handoffsCity"));
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->count(), 3); // "Toutes", Kolwezi, Likasi
    // 80 h is three full days and 8 h, and the chip rounds down.
    EXPECT_EQ(card(QStringLiteral("c2"))->findChild<QWidget*>(QStringLiteral("handoffAge"))->property("chipText").toString(), "3 j");
    EXPECT_TRUE(card(QStringLiteral("c2"))->findChild<QLabel*>(QStringLiteral("handoffFacts"))->text().contains(
        "mis en attente par l'équipe"));
    test::shootWidget(screen.get(), QStringLiteral("handoffs-waiting"));

    // Entry 2 is Likasi, where c2 is the one client. The test raises activated itself after
    // setting the index, standing in for a user's choice.
    city->setCurrentIndex(2);
    emit city->activated(2);
    EXPECT_EQ(cardOrder(), QStringList({"c2"}));
}

TEST_F(HandoffsScreenTest, SearchFiltersTheListReceived)
{
    seed();
    open();
    QLineEdit* field = screen->findChild<ui::ZeryaSearchField*>(QStringLiteral("handoffsSearch"))->lineEdit();
    struct Row {
        const char* typed;
        QStringList cards;
        const char* empty;
    };
    // Leading spaces and letter case do not count: "  CIMENT" finds the detail of h1. "kolwezi"
    // matches the city of c1 and c3, and an empty field brings back the full list in its first
    // order.
    const Row rows[] = {
        {"  CIMENT", {"c1"}, ""},
        {"kolwezi", {"c1", "c3"}, ""},
        {"zzz", {}, "Aucun client ne correspond à ces filtres."},
        {"", {"c1", "c3", "c2"}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        // With the text selected, the next key replaces what the previous row typed. The empty row
        // has nothing to type, so Backspace deletes the selected "zzz".
        field->selectAll();
        if (*r.typed)
            QTest::keyClicks(field, QString::fromUtf8(r.typed));
        else
            QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(cardOrder(), r.cards);
        EXPECT_EQ(texts(QStringLiteral("handoffsEmptyText")).join(QString()), QString::fromUtf8(r.empty));
    }
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(HandoffsScreenTest, ResolveCallsTheCloudAndReportsIt)
{
    seed();
    server.on(QStringLiteral("setHandoffStatus"), [](const auto&) { return FakeFunctionsServer::Reply::ok({}); });
    open();
    card(QStringLiteral("c1"))->findChild<QPushButton*>(QStringLiteral("handoffResolve"))->click();
    // Read straight after the click, with no wait: the card must be busy from the click itself
    // until the answer comes.
    EXPECT_TRUE(screen->busy(QStringLiteral("c1")));
    EXPECT_NE(card(QStringLiteral("c1"))->findChild<QWidget*>(QStringLiteral("handoffBusy")), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->busy(QStringLiteral("c1")); }));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].function, "setHandoffStatus");
    EXPECT_EQ(server.requests()[0].data.toMap(),
              QVariantMap({{"status", "resolved"}, {"conversationId", "c1"}, {"id", "h1"}, {"byName", "Patron"}}));
    ui::SnackBar* snack = ui::SnackBar::current(screen.get());
    ASSERT_NE(snack, nullptr);
    EXPECT_TRUE(snack->findChildren<QLabel*>().size() > 0);
    QStringList snackTexts;
    for (QLabel* l : snack->findChildren<QLabel*>())
        snackTexts << l->text();
    EXPECT_TRUE(snackTexts.contains("Awa Mbuyi : marqué résolu.")) << snackTexts.join('|').toStdString();

    // Registering the same function again changes the answer for later calls, here a refusal whose
    // own words must reach the snack bar.
    server.on(QStringLiteral("setHandoffStatus"), [](const auto&) {
        return FakeFunctionsServer::Reply::error("PERMISSION_DENIED", "Refusé par le serveur.", 403);
    });
    card(QStringLiteral("c3"))->findChild<QPushButton*>(QStringLiteral("handoffResolve"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->busy(QStringLiteral("c3")); }));
    snackTexts.clear();
    for (QLabel* l : ui::SnackBar::current(screen.get())->findChildren<QLabel*>())
        snackTexts << l->text();
    EXPECT_TRUE(snackTexts.contains("Refusé par le serveur.")) << snackTexts.join('|').toStdString();
    EXPECT_NE(card(QStringLiteral("c3")), nullptr); // the live list alone changes the lines
}

TEST_F(HandoffsScreenTest, ResolvedViewReopensWithoutAlert)
{
    seed();
    server.on(QStringLiteral("setHandoffStatus"), [](const auto&) { return FakeFunctionsServer::Reply::ok({}); });
    open();
    screen->findChild<QPushButton*>(QStringLiteral("handoffsResolved"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->lines().has_value(); }));
    EXPECT_TRUE(screen->resolvedView());
    EXPECT_EQ(cardOrder(), QStringList({"c9"}));
    EXPECT_TRUE(texts(QStringLiteral("handoffsAlertText")).isEmpty());
    QWidget* c9 = card(QStringLiteral("c9"));
    EXPECT_EQ(c9->findChild<QWidget*>(QStringLiteral("handoffAge"))->property("chipText").toString(), "résolu");
    // Neither phone nor e-mail on the handoff: only WhatsApp, which opens the conversation.
    EXPECT_EQ(c9->findChild<QToolButton*>(QStringLiteral("handoffCall"))->toolTip(), "Appeler — non renseigné");
    EXPECT_FALSE(c9->findChild<QToolButton*>(QStringLiteral("handoffEmail"))->isEnabled());
    // With a phone number this button opens a link; without one it falls back to the conversation,
    // so opened stays empty.
    c9->findChild<QToolButton*>(QStringLiteral("handoffWhatsapp"))->click();
    EXPECT_EQ(conversations, QStringList({"c9"}));
    EXPECT_TRUE(opened.isEmpty());
    test::shootWidget(screen.get(), QStringLiteral("handoffs-resolved"));

    c9->findChild<QPushButton*>(QStringLiteral("handoffReopen"))->click();
    // Both conditions are needed: the request can reach the server while the card still waits for
    // the answer.
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 1 && !screen->busy("c9"); }));
    EXPECT_EQ(server.requests()[0].data.toMap().value("status"), "pending");
}

TEST_F(HandoffsScreenTest, ReachesTheClient)
{
    seed();
    open();
    QWidget* c1 = card(QStringLiteral("c1"));
    c1->findChild<QToolButton*>(QStringLiteral("handoffWhatsapp"))->click();
    c1->findChild<QToolButton*>(QStringLiteral("handoffCall"))->click();
    // The stored number has no plus sign. The WhatsApp link takes it as it is, and the tel link
    // adds the plus.
    EXPECT_EQ(opened, QList<QUrl>({QUrl("https://wa.me/243810000001"), QUrl("tel:+243810000001")}));
    // At mid-width, 8 px below the top edge, the click lands on the card and not on a button.
    // conversations then holds c1 once, so the two buttons opened links alone.
    QTest::mouseClick(c1, Qt::LeftButton, {}, QPoint(c1->width() / 2, 8));
    EXPECT_EQ(conversations, QStringList({"c1"}));
}

TEST_F(HandoffsScreenTest, EmptyListsAndRights)
{
    open();
    EXPECT_EQ(texts(QStringLiteral("handoffsEmptyText")),
              QStringList({"Personne n'attend.\nTout ce qui a été promis a été tenu."}));
    EXPECT_NE(screen->findChild<QPushButton*>(QStringLiteral("handoffsDigest")), nullptr);

    struct Row {
        const char* role;
        bool right;
        bool allowed;
        bool digest;
    };
    // An agent needs canHandoffs to get in, and has no digest button even then. A tenant_admin
    // gets both without that right.
    const Row rows[] = {{"agent", false, false, false}, {"agent", true, true, false}, {"tenant_admin", false, true, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.role);
        models::AppUser user(admin.uid, QStringLiteral("Léa"), admin.email, admin.tenantId, QString::fromUtf8(r.role));
        user.canHandoffs = r.right;
        open(user);
        EXPECT_EQ(screen->allowed(), r.allowed);
        EXPECT_EQ(texts(QStringLiteral("handoffsRefused")).join(QString()),
                  r.allowed ? QString() : QStringLiteral("Accès refusé : il faut le droit « Transferts »."));
        EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("handoffsDigest")) != nullptr, r.digest);
    }
}

TEST_F(HandoffsScreenTest, LongListsDrawMoreCardsOnScrolling)
{
    for (int i = 0; i < 14; ++i) {
        // Padding to two digits gives p00 to p13, and a handoff must pad the same way to point at
        // its conversation. Even numbers become orders, seven of the fourteen, and p00 at 1 h is
        // the most recent.
        put(QStringLiteral("conversations/p%1").arg(i, 2, 10, QLatin1Char('0')),
            {{"status", "pending"}, {"lastMessageTime", hoursAgo(i + 1)}, {"contactName", QStringLiteral("Client %1").arg(i)}});
        if (i % 2 == 0)
            put(QStringLiteral("aiHandoffs/o%1").arg(i),
                {{"status", "pending"}, {"conversationId", QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'))},
                 {"type", "commande"}, {"createdAt", hoursAgo(i + 1)}});
    }
    open();
    const int first = int(cardOrder().size());
    EXPECT_LT(first, 14);
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("handoffsScroll"));
    // Each poll scrolls to the current maximum again, because the maximum can grow as cards are
    // added and one jump may not reach the end.
    ASSERT_TRUE(test::waitUntil([&] {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        return cardOrder().size() == 14;
    }));
    EXPECT_EQ(texts(QStringLiteral("handoffsSectionTitle")),
              QStringList({"Commandes à traiter · 7", "En attente d'un humain · 7"}));
    EXPECT_EQ(cardOrder().first(), "p00");
    EXPECT_EQ(cardOrder().at(7), "p01"); // the others after every order
}

TEST_F(HandoffsScreenTest, PeriodsQueryTheirBounds)
{
    seed();
    open();
    // Ages are in UTC but days are local, hence toLocalTime() before taking the date. 80 h before
    // 18 March 15:00 is 15 March 07:00, so c2Day is the start of 15 March.
    const QDateTime c2Day = hoursAgo(80).toLocalTime().date().startOfDay();
    struct Row {
        const char* what;
        std::function<void()> choose;
        QStringList cards;
    };
    // The day of c2 is given as both ends of the range. The last day counts in full, so the bounds
    // run from its start to the start of the next day.
    const Row rows[] = {
        {"today", [&] { screen->setPeriode(models::PeriodeHandoff::aujourdhui); }, {"c1", "c3"}},
        {"the day of c2", [&] { screen->setRange(c2Day, c2Day); }, {"c2"}},
        {"this month", [&] { screen->setPeriode(models::PeriodeHandoff::mois); }, {"c1", "c3", "c2"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.choose();
        ASSERT_TRUE(test::waitUntil([&] { return screen->lines().has_value(); }));
        EXPECT_EQ(cardOrder(), r.cards);
    }
    screen->setPeriode(models::PeriodeHandoff::personnalisee);
    EXPECT_EQ(screen->bornesCourantes(), std::make_pair(c2Day, c2Day.addDays(1))); // the range chosen is kept
}
