/*
 * Checks how a workspace's sector is listed, chosen and removed. The sorting and labelling rules
 * are tested on plain values; the picker is then driven as a user would, with a fake functions
 * server answering its setTenantSector call. The fixture stores two sectors before each test,
 * pick() carries one exchange from opening the sheet to the end of the task, and the tests then
 * look at the request sent and the snack bar shown on the host.
 */
#include "settings/ui/sector_picker.h"

#include "tests/settings/settings_world.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

using namespace zerya;
using models::BusinessSector;
using test::FakeFunctionsServer;

namespace {

BusinessSector sector(const QString& id, const QString& name, qint64 order, bool active = true)
{
    BusinessSector s;
    s.id = id;
    s.name = name;
    s.order = order;
    s.active = active;
    return s;
}

TEST(SectorPickerRules, ChoicesAndLabels)
{
    // "w" is inactive but stays because it is the current sector, while "x", also inactive, is
    // dropped. The rest follow order, and the tie at 2 puts Atelier before Boutique although
    // Boutique comes first in the input. With no current sector "w" goes too, leaving 3.
    const QList<BusinessSector> all = {sector("b", "Boutique", 2), sector("a", "Atelier", 2),
                                       sector("w", "Ancien", 0, false), sector("f", "Formation", 1),
                                       sector("x", "Autre retiré", 0, false)};
    QStringList ids;
    for (const BusinessSector& s : ui::sectorChoices(all, QStringLiteral("w")))
        ids << s.id;
    EXPECT_EQ(ids, (QStringList{"w", "f", "a", "b"}));
    EXPECT_EQ(ui::sectorChoices(all, QString()).size(), 3);
    EXPECT_EQ(ui::sectorModuleLabel("formation"),
              QStringLiteral("Centre de formation — promotions, inscriptions, présences, attestations"));
    EXPECT_EQ(ui::sectorModuleLabel("stock"), QStringLiteral("stock"));
}

class SectorPickerTest : public ::testing::Test, protected test::SettingsWorld {
protected:
    SectorPickerTest()
    {
        test::await(cloud.documents()->doc("businessSectors/s1").set(
            {{"name", "Centre de formation"}, {"order", 1}, {"modules", QVariantList{"formation"}}}));
        test::await(cloud.documents()->doc("businessSectors/s2").set({{"name", "Boutique"}, {"order", 2}}));
    }
    // Opens the picker, taps the row, and waits for the whole exchange.
    void pick(const QString& current, const QString& row)
    {
        // The task is held, not awaited, because it cannot end before a row is tapped. Awaiting it
        // here would block before the click below.
        QCoro::Task<void> picking = ui::choisirSecteur(&host, user(), current, QStringLiteral("t1"), cloud.documents());
        auto* sheet = openedSheet<QScrollArea>();
        // A failed ASSERT leaves pick() but not the test that called it.
        ASSERT_NE(sheet, nullptr);
        auto* button = sheet->findChild<QToolButton*>(row);
        ASSERT_NE(button, nullptr) << row.toStdString();
        button->click();
        test::await(std::move(picking));
    }
    // Gives an empty map when there were no calls, several calls or a call to another function, so
    // a comparison with the expected arguments fails in each of those cases.
    QVariantMap onlyCall() const
    {
        const auto calls = server.requests();
        return calls.size() == 1 && calls[0].function == u"setTenantSector" ? calls[0].data.toMap() : QVariantMap{};
    }
};

TEST_F(SectorPickerTest, ChoosingOrRemovingTheSectorAsksTheServer)
{
    server.on("setTenantSector", [](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok({}); });
    const struct {
        QString current;
        QString row;
        QString sent;
        QString message;
    } cases[] = {
        {QString(), QStringLiteral("sectorRow_s1"), QStringLiteral("s1"),
         QStringLiteral("Métier enregistré — vos écrans viennent de s'ajuster.")},
        {QStringLiteral("s1"), QStringLiteral("sectorNone"), QString(), QStringLiteral("Métier retiré.")},
    };
    for (const auto& c : cases) {
        // Without this the second case would find two requests, and onlyCall() would return an
        // empty map.
        server.clear();
        pick(c.current, c.row);
        EXPECT_EQ(onlyCall(), (QVariantMap{{"tenantId", "t1"}, {"sectorId", c.sent}}));
        auto* snack = ui::SnackBar::current(&host);
        ASSERT_NE(snack, nullptr);
        EXPECT_EQ(snack->message(), c.message);
        EXPECT_EQ(snack->kind(), ui::SnackKind::Success);
    }
}

TEST_F(SectorPickerTest, FailuresShowInTheRedSnackBar)
{
    server.on("setTenantSector", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("PERMISSION_DENIED", "Action refusée.", 403);
    });
    pick(QString(), QStringLiteral("sectorRow_s2"));
    auto* snack = ui::SnackBar::current(&host);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), QStringLiteral("Action refusée."));
    EXPECT_EQ(snack->kind(), ui::SnackKind::Failure);

    // A refusal must not be retried.
    EXPECT_EQ(server.callCount("setTenantSector"), 1);
}

} // namespace
