/*
 * Checks a conversation row from its computed texts to its painted tile. Conversations built here
 * go through conversationTileTexts for the stamp, badge and marks, through ConversationListModel
 * for the roles a view reads, and through ConversationTileDelegate for height and painting. Where
 * a stamp is checked, the present moment is passed in as a fixed date, so the result does not
 * depend on the day of the run.
 */
#include "inbox/ui/conversation_tile.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QPixmap>

#include <gtest/gtest.h>

using zerya::models::AdReferral;
using zerya::models::Conversation;
using namespace zerya::ui;

namespace {

// The id also serves as the phone number, and the last message is fixed at 09:05 on 12 March 2025;
// a test that needs another day overwrites lastMessageTime afterwards.
Conversation conv(const QString& id, const QString& name, int unread = 0)
{
    Conversation c;
    c.conversationId = id;
    c.contactName = name;
    c.phone = id;
    c.unreadCount = unread;
    c.lastMessagePreview = QStringLiteral("Bonjour");
    c.lastMessageTime = QDateTime(QDate(2025, 3, 12), QTime(9, 5));
    return c;
}

bool hasTile(const ConversationTileTexts& t, const QString& label)
{
    for (const auto& tile : t.tiles)
        if (tile.label == label)
            return true;
    return false;
}

} // namespace

TEST(ConversationTile, TextsFollowUnreadReferralAndStatus)
{
    const QDateTime now(QDate(2025, 3, 12), QTime(18, 0));
    auto read = conversationTileTexts(conv("1", "Awa"), now, {});
    EXPECT_EQ(read.stamp, "09:05");
    EXPECT_FALSE(read.nameBold);
    EXPECT_FALSE(read.stampAccent);
    EXPECT_TRUE(read.badge.isEmpty());
    EXPECT_FALSE(read.megaphone);
    EXPECT_TRUE(hasTile(read, "Ouverte")); // status mark always present

    auto c = conv("2", "Moïse", 250);
    c.referral = AdReferral{QStringLiteral("ad1"), QStringLiteral("Promo"), QString()};
    // The message is 22 hours old at 18:00 on the 12th, yet its stamp reads "Hier": the stamp goes
    // by calendar day, not by elapsed hours.
    c.lastMessageTime = QDateTime(QDate(2025, 3, 11), QTime(20, 0));
    auto unread = conversationTileTexts(c, now, {});
    EXPECT_EQ(unread.badge, "250"); // never capped
    EXPECT_TRUE(unread.nameBold);
    EXPECT_TRUE(unread.stampAccent);
    EXPECT_TRUE(unread.megaphone);
    EXPECT_EQ(unread.stamp, "Hier");
}

TEST(ConversationTile, WonStageIsGreenOtherStagesAccent)
{
    auto c = conv("1", "Awa");
    c.stage = QStringLiteral("Gagné");
    // The conversation and its stage are the same in both calls; only the third argument, the list
    // of stages that count as won, differs, so a change of colour comes from that list.
    const auto won = conversationTileTexts(c, QDateTime::currentDateTime(), {QStringLiteral("Gagné")});
    const auto plain = conversationTileTexts(c, QDateTime::currentDateTime(), {});
    QColor wonColor, plainColor;
    for (const auto& t : won.tiles)
        if (t.label == "Gagné")
            wonColor = t.color;
    for (const auto& t : plain.tiles)
        if (t.label == "Gagné")
            plainColor = t.color;
    // A QColor left at its default is invalid, so these two checks also prove that the stage tile
    // was found in both lists.
    ASSERT_TRUE(wonColor.isValid());
    ASSERT_TRUE(plainColor.isValid());
    EXPECT_NE(wonColor, plainColor);
    EXPECT_GT(wonColor.green(), wonColor.red());
}

TEST(ConversationListModel, PassesModelTesterAndTracksOpenAndSelection)
{
    ConversationListModel model;
    // The tester follows the model's signals, so it is attached before the first setConversations;
    // in Fatal mode a broken model rule aborts the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setConversations({conv("1", "Awa"), conv("2", "Ben", 3), conv("3", "Chloé")});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(1), ConversationListModel::IdRole).toString(), "2");
    EXPECT_EQ(model.data(model.index(1), ConversationListModel::BadgeRole).toString(), "3");
    EXPECT_EQ(model.ids(), QStringList({"1", "2", "3"}));

    model.setOpenId(QStringLiteral("3"));
    model.setSelectionMode(true);
    model.setSelectedIds({QStringLiteral("1")});
    EXPECT_TRUE(model.data(model.index(2), ConversationListModel::IsOpenRole).toBool());
    EXPECT_TRUE(model.data(model.index(0), ConversationListModel::SelectedRole).toBool());
    EXPECT_FALSE(model.data(model.index(2), ConversationListModel::SelectedRole).toBool());

    // The list shrinks to one row and then to none while the open id "3" and the selected id "1"
    // match no row any more; the tester watches both changes.
    model.setConversations({conv("2", "Ben")});
    EXPECT_EQ(model.rowCount(), 1);
    model.setConversations({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ConversationListModel, DelegatePaintsRowsOffscreen)
{
    ConversationListModel model;
    auto c = conv("1", "Awa Ndiaye", 4);
    c.stage = QStringLiteral("Devis");
    model.setConversations({c, conv("2", "")});
    model.setSelectionMode(true);
    model.setSelectedIds({QStringLiteral("1")});
    QListView view;
    view.setModel(&model);
    // A view does not take ownership of its delegate, so the view is passed as parent and deletes
    // it.
    view.setItemDelegate(new ConversationTileDelegate(&view));
    view.setUniformItemSizes(true);
    view.resize(380, 300);
    view.show();
    QPixmap shot = view.grab(); // paints every visible tile
    EXPECT_FALSE(shot.isNull());
    // Row 0 carries a badge, a stage mark and the selection state, and must still keep the basic
    // height at this width.
    EXPECT_EQ(view.sizeHintForRow(0), ConversationTileDelegate::kRowHeight);
}

// Every mark stays on a narrow row: the tiles wrap and the row grows.
TEST(ConversationListModel, MiniTilesWrapAndRowsGrow)
{
    auto full = conv("1", "Awa");
    // Nine fields are set from here down to idmClient and each gives one tile, hence the 9
    // expected below.
    full.invalidPhone = true;
    full.status = QStringLiteral("pending");
    full.stage = QStringLiteral("Négociation avancée");
    full.business.entreprise = QStringLiteral("Quincaillerie du Lac");
    full.assignedToName = QStringLiteral("Bernadette Kabila");
    full.city = QStringLiteral("Bukavu");
    full.isWorker = true;
    full.business.hasBrevlo = true;
    full.business.idmClient = QStringLiteral("IDM-7");
    const auto texts = conversationTileTexts(full, QDateTime(QDate(2025, 3, 12), QTime(18, 0)), {});
    ASSERT_EQ(texts.tiles.size(), 9);

    const QFont font = ConversationTileDelegate::tileFont(QFont());
    const QList<QRect> rects = miniTileRects(texts.tiles, font, 220);
    ASSERT_EQ(rects.size(), 9) << "no mark dropped";
    for (const QRect& r : rects) {
        EXPECT_GE(r.left(), 0);
        // QRect::right() is left + width - 1, so the last pixel inside a width of 220 is 219.
        EXPECT_LE(r.right(), 219);
    }
    EXPECT_GT(rects.last().top(), 0) << "wrapped onto further lines";
    for (int i = 1; i < rects.size(); ++i) {
        // Only neighbours with the same top share a line; after a wrap the left edge starts again,
        // so the comparison would not hold.
        if (rects[i].top() == rects[i - 1].top()) {
            EXPECT_GT(rects[i].left(), rects[i - 1].right()) << "no overlap on a line";
        }
    }

    const int wide = ConversationTileDelegate::rowHeight(texts, QFont(), 2000, false);
    const int narrow = ConversationTileDelegate::rowHeight(texts, QFont(), 380, false);
    const int selecting = ConversationTileDelegate::rowHeight(texts, QFont(), 380, true);
    EXPECT_EQ(wide, ConversationTileDelegate::kRowHeight);
    EXPECT_GT(narrow, wide);
    EXPECT_GE(selecting, narrow) << "the check circle narrows the column";
    // Each further line of tiles adds exactly kTileLine: two more lines make a difference of 2 *
    // kTileLine and leave no remainder.
    EXPECT_EQ((narrow - wide) % ConversationTileDelegate::kTileLine, 0);

    // In a view, the full row is taller than a plain one.
    ConversationListModel model;
    model.setConversations({full, conv("2", "Ben")});
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(new ConversationTileDelegate(&view));
    view.resize(380, 400);
    view.show();
    EXPECT_GT(view.sizeHintForRow(0), view.sizeHintForRow(1));
    EXPECT_EQ(view.sizeHintForRow(1), ConversationTileDelegate::kRowHeight);
    EXPECT_FALSE(view.grab().isNull());
}
