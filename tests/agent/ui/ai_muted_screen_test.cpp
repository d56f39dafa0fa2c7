/*
 * Drives the muted-conversations screen against a cloud fixture and a local database: who is let
 * in, what is listed and filtered, what the buttons open, and what happens when a mute is lifted
 * or that write is refused. A test seeds conversation documents under tenant t1, opens the screen,
 * and then reads widgets back by object name. The screen's repository writes through a store that
 * forwards to the fixture until a test sets its failure flag. Links and conversation ids that the
 * screen asks to open are recorded in lists instead of being acted on.
 */
#include "agent/ui/ai_muted_screen.h"

#include "base/errors.h"
#include "common/theme/zerya_theme.h"
#include "store/app_database.h"
#include "sync/data/collaboration_repository.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace zerya;
using test::await;
using ui::AiMutedScreen;
using ui::SnackBar;
using ui::SnackKind;

namespace {

// Refuses every write while `panne` is set.
class AiMutedPanne final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    // Read at the start of each commit, so a test can load the screen normally and flip this just
    // before the click that has to fail.
    bool panne = false;

    QCoro::Task<void> commit(QList<cloud::Write> writes) override
    {
        // The throw happens inside the coroutine, so it surfaces where the commit is awaited, and
        // nothing is forwarded to the base store.
        if (panne)
            throw UserFacingError(QStringLiteral("Écriture refusée."));
        co_await ForwardingStore::commit(std::move(writes));
    }
};

class AiMutedScreenTest : public ::testing::Test {
protected:
    AiMutedScreenTest() : admin(cloud.signInAs(QStringLiteral("tenant_admin")))
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        // The file lives in the fixture's own data folder. `ready()` is awaited so that no test
        // starts on a database that is still opening.
        local = db::AppDatabase::open(cloud.dataFolder.filePath(QStringLiteral("zerya.sqlite")));
        await(local->ready());
    }

    ~AiMutedScreenTest() override
    {
        // The screen goes first, while the store, the database and the fixture still exist;
        // draining then runs the events it left queued before those members are destroyed.
        screen.reset();
        test::drainEvents();
    }

    // Muted hours ago, with a name, a business, a number and a branch.
    void conversation(const QString& id, int hoursAgo, const QVariantMap& fields, bool muted = true)
    {
        // The age becomes a UTC timestamp: 30 hours gives now minus 108000 seconds.
        QVariantMap data{{"lastMessageTime", QDateTime::currentDateTimeUtc().addSecs(-3600 * hoursAgo)},
                         {"status", "open"}};
        // An unmuted conversation has no `aiMuted` field at all, rather than a false one. Lifting
        // a mute must lead back to this same state.
        if (muted)
            data.insert("aiMuted", true);
        // Applied last, so a field given by the caller replaces a default of the same name.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            data.insert(it.key(), it.value());
        await(cloud.documents()->doc("tenants/t1/conversations/" + id).set(data));
    }

    // Three muted conversations aged 2, 30 and 80 hours, the oldest with nothing but the default
    // fields, plus an unmuted one that is more recent than them and must still stay out of the
    // list.
    void seedThree()
    {
        conversation("c-awa", 2, {{"contactName", "Awa Ilunga"}, {"phone", "243811000111"}, {"city", "Kolwezi"},
                                  {"business", QVariantMap{{"entreprise", "Boutique Centrale"},
                                                           {"email", "awa@boutique.cd"}}}});
        conversation("c-ben", 30, {{"contactName", "Ben Mutombo"}, {"phone", "243822000222"}, {"city", "Likasi"}});
        conversation("243833000333", 80, {});
        conversation("c-open", 1, {{"contactName", "Chantal"}}, false);
    }

    // Does not wait for the lines, so it also serves for a user who is refused. Opening again
    // builds the new screen first and then destroys the previous one.
    void open(const models::AppUser& user)
    {
        AiMutedScreen::Deps deps;
        deps.user = user;
        deps.documents = cloud.documents();
        deps.collaboration = std::make_shared<data::CollaborationRepository>("t1", store, local);
        deps.openUrl = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
        deps.openConversation = [this](const QString& id) { conversations << id; };
        screen = std::make_unique<AiMutedScreen>(std::move(deps));
        screen->resize(700, 900);
        screen->show();
    }

    void open()
    {
        open(models::AppUser(admin.uid, QStringLiteral("Patron"), admin.email, admin.tenantId,
                             QStringLiteral("tenant_admin")));
        // `lines()` stays without a value until the load is done, so an empty list also ends the
        // wait. A failed assertion leaves this helper only; the calling test goes on with the
        // failure recorded.
        ASSERT_TRUE(test::waitUntil([&] { return screen->lines().has_value(); }));
    }

    // Ids come in the order in which the widget tree is walked, so comparing whole lists checks
    // the order of the cards as well as their presence.
    QStringList cards() const
    {
        QStringList ids;
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("aiMutedCard")))
            ids << card->property("conversationId").toString();
        return ids;
    }

    // Searches the tree on every call, so it reflects the list as it stands. Returns null for an
    // id without a card; callers that dereference the result must ask for one that is listed.
    QWidget* card(const QString& id) const
    {
        for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("aiMutedCard")))
            if (c->property("conversationId").toString() == id)
                return c;
        return nullptr;
    }

    QString text(const QString& name) const
    {
        auto* label = screen->findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    void search(const QString& typed)
    {
        // Real key events are used, so the field reacts as it does to a user. The selection and
        // Backspace remove what the previous case typed; with an empty `typed`, that deletion
        // alone must bring the full list back.
        QLineEdit* field = screen->findChild<ui::ZeryaSearchField*>(QStringLiteral("aiMutedSearch"))->lineEdit();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
    }

    // Order matters here: `admin` and `store` are initialised from `cloud`, so it has to be
    // declared before them.
    test::CloudFixture cloud;
    test::TestUser admin;
    std::shared_ptr<db::AppDatabase> local;
    std::shared_ptr<AiMutedPanne> store = std::make_shared<AiMutedPanne>(cloud.documents());
    std::unique_ptr<AiMutedScreen> screen;
    QStringList opened;
    QStringList conversations;
};

} // namespace

// The right decides for an agent, while a tenant_admin passes with it switched off. A refused user
// sees the refusal label; for an allowed one that label must not exist.
TEST_F(AiMutedScreenTest, OnlyThoseWhoMaySilenceTheAgent)
{
    const struct {
        const char* role;
        bool right;
        bool allowed;
    } cases[] = {{"tenant_admin", false, true}, {"agent", true, true}, {"agent", false, false}};
    for (const auto& c : cases) {
        models::AppUser user(admin.uid, QStringLiteral("Awa"), admin.email, admin.tenantId, c.role);
        user.canAiSilence = c.right;
        open(user);
        EXPECT_EQ(screen->allowed(), c.allowed) << c.role << c.right;
        EXPECT_EQ(text(QStringLiteral("aiMutedRefus")),
                  c.allowed ? QStringLiteral("<none>") : AiMutedScreen::kRefus)
            << c.role << c.right;
    }
}

TEST_F(AiMutedScreenTest, NoMutedConversation)
{
    conversation("c-open", 1, {{"contactName", "Chantal"}}, false);
    open();
    EXPECT_EQ(text(QStringLiteral("aiMutedEnteteTitre")), "L'agent parle à tout le monde.");
    // The search field still exists when nothing is muted but is hidden, hence a visibility check
    // and not a null check.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("aiMutedSearch"))->isVisible());
    EXPECT_EQ(text(QStringLiteral("aiMutedVideTexte")), "Aucun silence en cours.\nL'agent répond partout.");
    EXPECT_TRUE(cards().isEmpty());
}

TEST_F(AiMutedScreenTest, ListsTheMutedNewestFirstAndSearches)
{
    seedThree();
    open();
    test::shootWidget(screen.get(), QStringLiteral("ai_muted_screen"));
    EXPECT_EQ(cards(), (QStringList{"c-awa", "c-ben", "243833000333"}));
    EXPECT_EQ(text(QStringLiteral("aiMutedEnteteTitre")), "L'agent est muet sur 3 conversation(s).");
    // A line without a number dials its identifier; without a name it shows "+" and that number.
    QWidget* anonymous = card("243833000333");
    EXPECT_EQ(anonymous->findChild<QLabel*>(QStringLiteral("aiMutedTitre"))->text(), "+243833000333");
    EXPECT_NE(anonymous->findChild<QToolButton*>(QStringLiteral("aiMutedAppeler")), nullptr);
    EXPECT_EQ(anonymous->findChild<QToolButton*>(QStringLiteral("aiMutedEmail")), nullptr);
    EXPECT_EQ(card("c-awa")->findChild<QLabel*>(QStringLiteral("aiMutedEntreprise"))->text(), "Boutique Centrale");
    EXPECT_EQ(card("c-awa")->findChild<QLabel*>(QStringLiteral("aiMutedFaits"))->text(),
              "+243811000111  ·  Kolwezi");
    // Thirty hours are one full day and six hours; the label keeps the day alone.
    EXPECT_EQ(card("c-ben")->findChild<QLabel*>(QStringLiteral("aiMutedAge"))->text(), "1 j");

    // Together the cases match on city, business, e-mail, number and contact name. "  KOLWEZI "
    // finds Kolwezi, so case and outer spaces do not count, and "2438" begins all three numbers,
    // including the one known only by its identifier.
    const struct {
        const char* typed;
        QStringList shown;
    } cases[] = {
        {"  KOLWEZI ", {"c-awa"}},
        {"boutique", {"c-awa"}},
        {"awa@", {"c-awa"}},
        {"2438", {"c-awa", "c-ben", "243833000333"}},
        {"mutombo", {"c-ben"}},
        {"personne", {}},
        {"", {"c-awa", "c-ben", "243833000333"}},
    };
    for (const auto& c : cases) {
        search(QString::fromUtf8(c.typed));
        EXPECT_EQ(cards(), c.shown) << c.typed;
        // The header counts muted conversations, not matches, so it stays at 3 even when the
        // search leaves no card.
        EXPECT_EQ(text(QStringLiteral("aiMutedEnteteTitre")), "L'agent est muet sur 3 conversation(s).") << c.typed;
        EXPECT_EQ(text(QStringLiteral("aiMutedVideTexte")),
                  c.shown.isEmpty() ? QStringLiteral("Aucune conversation ne correspond.") : QStringLiteral("<none>"))
            << c.typed;
        if (c.shown.isEmpty())
            test::shootWidget(screen.get(), QStringLiteral("ai_muted_screen_no_match"));
    }
}

TEST_F(AiMutedScreenTest, ReachesTheClient)
{
    seedThree();
    // A phone without a single digit: the WhatsApp button is still on the card, but clicking it
    // must open nothing.
    conversation("c-sans", 1, {{"contactName", "Sans numéro"}, {"phone", "+ -"}});
    open();
    const struct {
        const char* card;
        const char* button;
        QStringList links;
    } cases[] = {
        {"c-awa", "aiMutedWhatsapp", {"https://wa.me/243811000111"}},
        {"c-awa", "aiMutedAppeler", {"tel:+243811000111"}},
        {"c-awa", "aiMutedEmail", {"mailto:awa@boutique.cd"}},
        {"243833000333", "aiMutedAppeler", {"tel:+243833000333"}},
        {"c-sans", "aiMutedWhatsapp", {}},
    };
    for (const auto& c : cases) {
        // Emptied for each case because the whole list is compared: a link left from the previous
        // click, or one opened twice, would fail the check.
        opened.clear();
        QToolButton* button = card(c.card)->findChild<QToolButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.card << c.button;
        button->click();
        test::drainEvents();
        EXPECT_EQ(opened, c.links) << c.card << c.button;
    }
    // This click lands on the card and not on a button. The single recorded id also shows that the
    // button clicks above did not open a conversation.
    QTest::mouseClick(card("c-ben"), Qt::LeftButton);
    EXPECT_EQ(conversations, QStringList{"c-ben"});
}

TEST_F(AiMutedScreenTest, GivesTheVoiceBack)
{
    seedThree();
    open();
    card("c-ben")->findChild<QPushButton*>(QStringLiteral("aiMutedRendre"))->click();
    // Read before the event loop turns again, so the click handler itself has to set the busy
    // mark.
    EXPECT_TRUE(screen->busy("c-ben"));
    ASSERT_TRUE(test::waitUntil([&] { return !cards().contains("c-ben"); }));
    EXPECT_EQ(cards(), (QStringList{"c-awa", "243833000333"}));
    EXPECT_EQ(text(QStringLiteral("aiMutedEnteteTitre")), "L'agent est muet sur 2 conversation(s).");
    // Asks the server source, so the check does not rest on a cached copy. The field must be gone,
    // not merely false.
    const cloud::DocumentSnapshot doc =
        await(cloud.documents()->doc("tenants/t1/conversations/c-ben").get(cloud::Source::Server));
    EXPECT_FALSE(doc.data.contains("aiMuted"));
    ASSERT_TRUE(test::waitUntil([&] { return SnackBar::current(screen.get()) != nullptr; }));
    EXPECT_EQ(SnackBar::current(screen.get())->message(), "Ben Mutombo : l'agent répond de nouveau.");
    EXPECT_EQ(SnackBar::current(screen.get())->kind(), SnackKind::Success);
    EXPECT_FALSE(screen->busy("c-ben"));
}

TEST_F(AiMutedScreenTest, AFailedWriteKeepsTheLine)
{
    seedThree();
    open();
    // Set once the screen has loaded, so the write caused by the click is the one refused.
    store->panne = true;
    card("c-awa")->findChild<QPushButton*>(QStringLiteral("aiMutedRendre"))->click();
    ASSERT_TRUE(test::waitUntil([&] {
        SnackBar* s = SnackBar::current(screen.get());
        return s && s->kind() == SnackKind::Failure;
    }));
    EXPECT_EQ(SnackBar::current(screen.get())->message(), "Écriture refusée.");
    // Not waited for: by the time the failure bar is seen, the busy mark must already be cleared.
    EXPECT_FALSE(screen->busy("c-awa"));
    // The line and its button both have to survive the failure, so that the user can try again.
    EXPECT_TRUE(cards().contains("c-awa"));
    EXPECT_NE(card("c-awa")->findChild<QPushButton*>(QStringLiteral("aiMutedRendre")), nullptr);
}
