/*
 * Checks the two list models behind the contact lists: how they grow page by page, what their
 * cells show, and how a trailing progress row comes and goes. Rows arrive through reset() and
 * append(), while setMore() controls the progress row and the pager callbacks answer whether more
 * can be fetched. A QAbstractItemModelTester watches the models while they page, and signal spies
 * tell an insertion from a full reset, which would cost a view its scroll position and selection.
 */
#include "contacts/ui/contacts_list_model.h"

#include "tests/support/test_support.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zerya::ui {
namespace {

using models::Conversation;

// Builds contacts numbered from `from`. The number is padded to seven digits after 24381, so 7
// gives the id 243810000007, and the id also serves as the phone.
QList<Conversation> listModelPage(int from, int count)
{
    QList<Conversation> out;
    for (int i = from; i < from + count; ++i) {
        Conversation c;
        c.conversationId = QStringLiteral("24381%1").arg(i, 7, 10, QLatin1Char('0'));
        c.phone = c.conversationId;
        c.contactName = QStringLiteral("Client %1").arg(i);
        out << c;
    }
    return out;
}

// Skips the progress row, which is counted in rowCount() but stands for no contact.
QStringList listModelIds(const ContactsListModel& model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (!model.isProgressRow(row))
            out << model.index(row, 0).data(ContactsListModel::IdRole).toString();
    }
    return out;
}

TEST(ContactsListModel, GrowsByInsertionsAndAsksThePagerForMore)
{
    ContactsListModel model;
    int asked = 0;
    bool more = true;
    model.setPager({[&more] { return more; }, [&asked] { ++asked; }});
    // Fatal mode aborts on the first broken model rule. The tester also calls into the model on
    // its own, so `asked` can be above zero before the test fetches anything.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.reset(listModelPage(0, 50));
    model.setMore(true);
    // Fifty contacts plus the progress row, which sits at row 50 and can be neither selected nor
    // clicked.
    ASSERT_EQ(model.rowCount(), 51);
    EXPECT_TRUE(model.index(50, 0).data(ContactsListModel::ProgressRole).toBool());
    EXPECT_EQ(model.flags(model.index(50, 0)), Qt::NoItemFlags);

    // Pages land before the progress row, never through a reset.
    resets.clear();
    inserted.clear();
    // Pages 1 to 3 are inserted at rows 50, 100 and 150. The last one spans 150 to 199 and pushes
    // the progress row to 200.
    for (int page = 1; page < 4; ++page)
        model.append(listModelPage(page * 50, 50));
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(inserted.size(), 3);
    EXPECT_EQ(inserted.last().at(1).toInt(), 150);
    EXPECT_EQ(inserted.last().at(2).toInt(), 199);
    EXPECT_EQ(listModelIds(model), test::idsOf(listModelPage(0, 200)));
    EXPECT_TRUE(model.isProgressRow(200));

    EXPECT_TRUE(model.canFetchMore({}));
    const int before = asked; // the tester asks too
    model.fetchMore({});
    EXPECT_EQ(asked, before + 1);
    // Fetching follows the pager's answer, not setMore(): the progress row is still there when
    // canFetchMore turns false.
    more = false;
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_FALSE(model.canFetchMore(model.index(0, 0)));

    // A replaced contact changes its row alone.
    Conversation renamed = model.contactAt(120);
    renamed.contactName = "Client renommé";
    renamed.stage = "Gagné";
    renamed.business.entreprise = "Kin Shop";
    renamed.business.secteur = "Commerce";
    changed.clear();
    model.replace(renamed);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 120);
    EXPECT_EQ(changed.first().at(1).toModelIndex().row(), 120);
    EXPECT_EQ(model.index(120, ContactsListModel::NameColumn).data().toString(), "Client renommé");
    EXPECT_EQ(model.index(120, 0).data(ContactsListModel::CompanyLineRole).toString(), "Kin Shop · Commerce");
    EXPECT_FALSE(model.index(120, 0).data(ContactsListModel::WonRole).toBool());
    // Whether a stage counts as won comes from this set, so the same row reads false before the
    // call and true after it.
    model.setWonStages({"Gagné"});
    EXPECT_TRUE(model.index(120, 0).data(ContactsListModel::WonRole).toBool());

    model.setMore(false);
    EXPECT_EQ(model.rowCount(), 200);
    model.reset(listModelPage(900, 3));
    EXPECT_EQ(listModelIds(model), test::idsOf(listModelPage(900, 3)));
}

// A missing value shows as a dash and the number gets a leading plus. The last column works the
// other way round: its text is empty, with a tooltip, when the user may edit, and a dash without a
// tooltip when not.
TEST(ContactsListModel, TableCellsFollowTheColumnsAndTheEditRight)
{
    ContactsListModel model;
    Conversation c = listModelPage(7, 1).first();
    Conversation bare = listModelPage(8, 1).first();
    c.business.entreprise = "Kin Shop";
    c.business.telAppel = "0810000000";
    c.stage = "Devis";
    model.reset({c, bare});
    const QStringList headers = {"Nom", "Entreprise", "WhatsApp", "Téléphone", "Étape de vente", ""};
    for (int column = 0; column < model.columnCount(); ++column)
        EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), headers[column]);
    struct Case {
        bool mayEdit;
        int row;
        QStringList cells;
    } cases[] = {
        {true, 0, {"Client 7", "Kin Shop", "+243810000007", "0810000000", "Devis", ""}},
        {true, 1, {"Client 8", "—", "+243810000008", "—", "—", ""}},
        {false, 0, {"Client 7", "Kin Shop", "+243810000007", "0810000000", "Devis", "—"}},
    };
    for (const Case& k : cases) {
        model.setMayEdit(k.mayEdit);
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.index(k.row, column).data().toString();
        EXPECT_EQ(cells, k.cells) << k.row << k.mayEdit;
        EXPECT_EQ(model.index(k.row, ContactsListModel::EditColumn).data(Qt::ToolTipRole).toString(),
                  k.mayEdit ? "Modifier la fiche" : "");
    }
}

TEST(DirectoryListModel, AppendsPagesAndShowsTheProgressRowWhileMoreExist)
{
    DirectoryListModel model;
    bool more = true;
    int asked = 0;
    model.setPager({[&more] { return more; }, [&asked] { ++asked; }});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    auto page = [](int from, int count) {
        QList<data::DirectoryContact> out;
        for (int i = from; i < from + count; ++i) {
            data::DirectoryContact c;
            c.id = QStringLiteral("c%1").arg(i);
            c.phone = QStringLiteral("2438100%1").arg(i);
            // Only odd numbers get a name, so row 99 shows "Client 99" while row 98 has to fall
            // back on its number.
            if (i % 2)
                c.contactName = QStringLiteral("Client %1").arg(i);
            out << c;
        }
        return out;
    };
    model.reset(page(0, 50));
    model.setMore(true);
    model.append(page(50, 50));
    const int before = asked; // the tester asks too
    model.fetchMore({});
    EXPECT_EQ(asked, before + 1);
    more = false;
    model.setMore(false);
    // The single reset is the first page. The append and both setMore() calls must go through row
    // insertions and removals.
    EXPECT_EQ(resets.size(), 1);
    ASSERT_EQ(model.rowCount(), 100);
    EXPECT_EQ(model.index(99, 0).data(DirectoryListModel::IdRole).toString(), "c99");
    EXPECT_EQ(model.index(99, 0).data().toString(), "Client 99");
    EXPECT_EQ(model.index(98, 0).data().toString(), "+243810098"); // no name: the number
    EXPECT_EQ(model.index(98, 0).data(DirectoryListModel::SubtitleRole).toString(), "+243810098");
}

} // namespace
} // namespace zerya::ui
