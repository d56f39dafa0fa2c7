/*
 * Tests the inbox menu helpers, the loading of contact photos into conversation rows, and the
 * refresh cycle of the inbox panel. The photo tests go through one process-wide image cache, which
 * each points at its own temporary folder and sets back to an empty path at its end. They ask the
 * model for a picture, get a null image at first, then wait for dataChanged before asking again.
 * The refresh test replaces both steps with lambdas and holds the first one on a gate, so it can
 * look at the panel in mid-refresh.
 */
#include "base/completion.h"
#include "common/models/app_user.h"
#include "common/services/image_cache.h"
#include "inbox/ui/conversation_tile.h"
#include "inbox/ui/inbox_panel.h"
#include "session/app_context.h"
#include "widgets/controls/contact_avatar.h"

#include "tests/fixtures/picture_threads.h"
#include "tests/support/test_support.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QWheelEvent>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

using zerya::models::AppUser;
using zerya::models::Conversation;
using namespace zerya::ui;

namespace {

AppUser userIn(const QString& tenantId, const QString& role)
{
    return AppUser(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@x.cd"), tenantId, role);
}

QStringList keys(const QList<InboxMenuEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.key;
    return out;
}

// The gate is taken by value, so the coroutine holds its own share and the completion stays alive
// while it is awaited, even if the test puts another one in its variable.
QCoro::Task<void> waitFor(std::shared_ptr<zerya::Completion> gate)
{
    co_await zerya::Completion::wait(std::move(gate));
}

} // namespace

TEST(InboxPanelHelpers, FollowUpBadgeText)
{
    EXPECT_EQ(followUpBadgeText(std::nullopt), "");
    EXPECT_EQ(followUpBadgeText(0), "");
    EXPECT_EQ(followUpBadgeText(5), "5");
    // 99 is the last count shown exactly; from 100 on the text stays the same.
    EXPECT_EQ(followUpBadgeText(99), "99");
    EXPECT_EQ(followUpBadgeText(100), "99+");
    EXPECT_EQ(followUpBadgeText(2500), "99+");
}

// The clients entry: only in the operator's own workspace, never for administrators.
TEST(InboxPanelHelpers, ClientsEntryFollowsWorkspaceAndRole)
{
    struct Case {
        const char* tenant;
        const char* role;
        const char* label; // empty: no entry
    };
    const Case cases[] = {
        {"op", "commercial", "Mes clients"},
        {"op", "agent", "Clients (tous les contacts)"},
        {"op", "tenant_admin", ""},
        {"op", "super_admin", ""},
        {"t1", "commercial", ""},
    };
    for (const auto& c : cases) {
        AppUser u = userIn(QString::fromUtf8(c.tenant), QString::fromUtf8(c.role));
        // Set for every case, so tenant and role alone account for the differences between them.
        u.canCreateContact = true;
        const auto entries = inboxMenuEntries(&u, nullptr, true, QStringLiteral("op"));
        const int i = int(keys(entries).indexOf(QStringLiteral("clients")));
        // An absent entry gives index -1, which must not reach the lookup by index below.
        if (QByteArray(c.label).isEmpty()) {
            EXPECT_EQ(i, -1) << c.tenant << c.role;
            continue;
        }
        // The whole list is compared, so a new, missing or moved menu entry fails here too.
        EXPECT_EQ(keys(entries), QStringList({"select", "search_messages", "add_contacts", "clients", "blocked",
                                              "broadcast"}))
            << c.role;
        EXPECT_EQ(entries[i].label, QString::fromUtf8(c.label));
    }
    // No operator workspace configured: nobody gets it.
    const AppUser agent = userIn(QString(), QStringLiteral("agent"));
    // The agent role gets the entry in the second case above, so this checks that a blank tenant
    // is not taken for the operator's workspace.
    EXPECT_FALSE(keys(inboxMenuEntries(&agent, nullptr, true)).contains("clients"));
}

// A photo that arrives repaints the rows showing it, once each; a failure keeps the initials.
TEST(ConversationListModelPhotos, LoadedPhotoSignalsItsRowsOnce)
{
    QTemporaryDir dir;
    auto& cache = zerya::services::ImageCache::instance();
    cache.setFolder(dir.filePath(QStringLiteral("cache")));
    QImage img(200, 120, QImage::Format_RGB32);
    img.fill(Qt::green);
    const QString file = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(img.save(file));
    const QString url = QUrl::fromLocalFile(file).toString();

    auto make = [](const QString& id, std::optional<QString> avatar) {
        Conversation c;
        c.conversationId = id;
        c.contactName = QStringLiteral("Awa ") + id;
        c.avatarUrl = std::move(avatar);
        return c;
    };
    ConversationListModel model;
    // Rows 0 and 2 share one picture, row 1 has no avatar and row 3 names a file that does not
    // exist.
    model.setConversations({make("1", url), make("2", std::nullopt), make("3", url),
                            make("4", QUrl::fromLocalFile(dir.filePath("missing.png")).toString())});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    for (int round = 0; round < 3; ++round) // repeated paints ask, but load once
        for (int row = 0; row < 4; ++row)
            EXPECT_TRUE(model.data(model.index(row), ConversationListModel::PhotoRole).value<QImage>().isNull());

    // Waiting for at least two signals and then draining the events gives a surplus one time to
    // show up.
    ASSERT_TRUE(zerya::test::waitUntil([&] { return changed.size() >= 2; }));
    zerya::test::drainEvents();
    QList<int> rows;
    for (const auto& args : changed)
        rows << args.at(0).toModelIndex().row();
    // The order of arrival is not part of the check. A repeat would be caught: a second signal for
    // row 0 would give 0, 0, 2.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, QList<int>({0, 2}));
    EXPECT_FALSE(model.photoAt(0).isNull());
    EXPECT_EQ(model.photoAt(0).height(), ConversationListModel::kPhotoSide);
    EXPECT_TRUE(model.photoAt(1).isNull());
    EXPECT_TRUE(model.photoAt(3).isNull()); // could not be had
    cache.setFolder(QString());
}

// A photo the image cache holds already is scaled for the rows on the
// pictures' pool, not while the list paints.
TEST(ConversationListModelPhotos, APhotoAlreadyCachedIsScaledAwayFromThePaint)
{
    QTemporaryDir dir;
    auto& cache = zerya::services::ImageCache::instance();
    cache.setFolder(dir.filePath(QStringLiteral("cache")));
    QImage img(200, 120, QImage::Format_RGB32);
    img.fill(Qt::green);
    const QString file = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(img.save(file));
    const QString url = QUrl::fromLocalFile(file).toString();
    QObject asker;
    bool had = false;
    // This first fetch puts the picture in the cache; waiting for its callback ensures that the
    // model's request below finds it there.
    cache.fetch(QUrl(url), ContactAvatar::kPhotoMaxWidth, &asker, [&](const QImage&) { had = true; });
    ASSERT_TRUE(zerya::test::waitUntil([&] { return had; }));

    zerya::test::PictureThreads work;
    Conversation c;
    c.conversationId = QStringLiteral("1");
    c.contactName = QStringLiteral("Awa");
    c.avatarUrl = url;
    ConversationListModel model;
    model.setConversations({c});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // No view is attached, so this call stands in for the paint: it must return at once without a
    // picture.
    EXPECT_TRUE(model.photoAt(0).isNull()) << "the initials while it is scaled";
    ASSERT_TRUE(zerya::test::waitUntil([&] { return changed.size() == 1; }));
    EXPECT_EQ(model.photoAt(0).height(), ConversationListModel::kPhotoSide);
    EXPECT_EQ(work.threads().size(), 1);
    EXPECT_FALSE(work.threads().contains(QThread::currentThread()));
    cache.setFolder(QString());
}

// Refresh: the network recycle first, then the recount; one at a time, with
// the indicator shown until both are done. An upward pull at the top starts it.
TEST(InboxPanelRefresh, RecycleThenRecountWithIndicator)
{
    InboxPanel panel(zerya::state::AppContext{}, false, {});
    // Each recycle waits until the test lets it end.
    std::shared_ptr<zerya::Completion> gate;
    QStringList steps;
    panel.setRefreshSteps(
        [&] {
            steps << "recycle";
            // Each recycle gets a fresh gate, so the second refresh is held as well instead of
            // meeting one already finished.
            gate = std::make_shared<zerya::Completion>();
            return waitFor(gate);
        },
        [&] { steps << "recount"; });
    auto* indicator = panel.findChild<QWidget*>(QStringLiteral("refreshIndicator"));
    ASSERT_NE(indicator, nullptr);
    QSignalSpy finished(&panel, &InboxPanel::refreshFinished);

    panel.refresh();
    // If this call got through, steps would hold a second "recycle" below.
    panel.refresh(); // ignored while one runs
    EXPECT_TRUE(panel.isRefreshing());
    // isHidden is used because the panel itself is never shown, and isVisible would be false for
    // any child of it.
    EXPECT_FALSE(indicator->isHidden());
    EXPECT_EQ(steps, QStringList({"recycle"}));

    gate->finish();
    ASSERT_TRUE(zerya::test::waitUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(steps, QStringList({"recycle", "recount"}));
    EXPECT_FALSE(panel.isRefreshing());
    EXPECT_TRUE(indicator->isHidden());

    // An empty list still takes the pull; one notch is not enough.
    auto* empty = panel.findChild<QLabel*>(QStringLiteral("inboxEmpty"));
    // An angle delta of 120 is one notch of a common mouse wheel, and a positive y means upward.
    // The event goes straight to the empty-list label and is handled before sendEvent returns.
    const auto wheelUp = [&] {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(empty, &e);
    };
    wheelUp();
    EXPECT_FALSE(panel.isRefreshing());
    // The pull adds up over events: 120 must not start a refresh, 240 must.
    wheelUp();
    EXPECT_TRUE(panel.isRefreshing());
    // This is the second gate, made when the pull started the recycle.
    gate->finish();
    ASSERT_TRUE(zerya::test::waitUntil([&] { return finished.size() == 2; }));
    // Two steps for each of the two refreshes, so the single notch added none.
    EXPECT_EQ(steps.size(), 4);
}
