/*
 * Checks the activity view's date and text functions and the rights derived from a user, with no
 * widget and no stored document. Tables of named cases feed boundsFor and ActivityIdentity::from,
 * and each case runs under SCOPED_TRACE so that a failure names its row. Dates are built in local
 * time, so the bounds test sets its zone before it builds any. The identity test installs app-wide
 * settings first and resets them at its end.
 */
#include "activity/ui/activity_view.h"

#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/support/local_zone.h"

#include <gtest/gtest.h>

using namespace zerya;
using ui::IntFilter;

namespace {

// The result is in the process's local zone, so the same arguments name another instant once the
// zone changes.
QDateTime avAt(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

TEST(ActivityViewTest, BoundsForEachChoice)
{
    // Paris: summer time starts on Sunday 30 March 2025 (02:00 -> 03:00).
    const test::LocalZone paris("Europe/Paris");
    // The end is midnight at the start of 5 March, yet the "plage" case expects 23:59:59: the last
    // day chosen counts in full.
    const ui::DateRange range{avAt(2025, 3, 1), avAt(2025, 3, 5)};
    struct Case {
        const char* name;
        IntFilter filter;
        std::optional<ui::DateRange> range;
        QDateTime now;
        QDateTime start;
        QDateTime end; // invalid: now
    };
    // Around a clock change, a week's start must come from calendar days and not from elapsed
    // seconds. From Sunday 30 March 12:00, going back 6 days and 12 hours of real time lands on 23
    // March at 23:00; from 26 October 20:00, 6 days and 20 hours land on 20 October at 01:00. The
    // last case shows that a Plage without dates falls back to the bounds of the month.
    const Case cases[] = {
        {"jour", IntFilter::Jour, std::nullopt, avAt(2025, 3, 5, 8, 7), avAt(2025, 3, 5), {}},
        {"semaine mercredi", IntFilter::Semaine, std::nullopt, avAt(2025, 3, 5, 8, 7), avAt(2025, 3, 3), {}},
        {"semaine lundi", IntFilter::Semaine, std::nullopt, avAt(2025, 3, 3, 0, 0), avAt(2025, 3, 3), {}},
        {"semaine dimanche", IntFilter::Semaine, std::nullopt, avAt(2025, 3, 9, 23, 0), avAt(2025, 3, 3), {}},
        // Across the change to summer time, then back to winter time.
        {"semaine heure d'été", IntFilter::Semaine, std::nullopt, avAt(2025, 4, 1, 10, 0), avAt(2025, 3, 31), {}},
        {"semaine passage été", IntFilter::Semaine, std::nullopt, avAt(2025, 3, 30, 12, 0), avAt(2025, 3, 24), {}},
        {"semaine passage hiver", IntFilter::Semaine, std::nullopt, avAt(2025, 10, 26, 20, 0), avAt(2025, 10, 20), {}},
        {"mois", IntFilter::Mois, std::nullopt, avAt(2025, 3, 31, 23, 59), avAt(2025, 3, 1), {}},
        {"plage", IntFilter::Plage, range, avAt(2025, 4, 2, 9, 0), avAt(2025, 3, 1), avAt(2025, 3, 5, 23, 59, 59)},
        {"plage à cheval", IntFilter::Plage, ui::DateRange{avAt(2025, 3, 29), avAt(2025, 3, 30)},
         avAt(2025, 4, 2), avAt(2025, 3, 29), avAt(2025, 3, 30, 23, 59, 59)},
        {"plage sans dates", IntFilter::Plage, std::nullopt, avAt(2025, 3, 5, 8, 7), avAt(2025, 3, 1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Now given in UTC, as the clock gives it.
        const auto [start, end] = ui::boundsFor(c.filter, c.range, c.now.toUTC());
        // The choice of day must be made in local time. For "semaine lundi", Monday 00:00 in Paris
        // is Sunday 23:00 in UTC, and a weekday read from that would give the week before.
        EXPECT_EQ(start, c.start) << start.toString(Qt::ISODate).toStdString();
        // QDateTime equality compares instants whatever their zones, so this also requires the
        // start to be expressed in local time: 23:00 UTC would pass the line above.
        EXPECT_EQ(start.time(), QTime(0, 0));
        EXPECT_EQ(end, c.end.isValid() ? c.end : c.now);
    }
}

TEST(ActivityViewTest, LabelsAndFormats)
{
    const ui::DateRange range{avAt(2025, 3, 1), avAt(2025, 3, 5)};
    // The dates appear only for Plage with a range; Mois ignores the range it is given.
    EXPECT_EQ(ui::periodLabel(IntFilter::Plage, range), QStringLiteral("Du 01/03/2025 au 05/03/2025"));
    EXPECT_EQ(ui::periodLabel(IntFilter::Plage, std::nullopt), QStringLiteral("Entre deux dates"));
    EXPECT_EQ(ui::periodLabel(IntFilter::Mois, range), QStringLiteral("Ce mois"));
    EXPECT_EQ(ui::periodLabel(IntFilter::Jour, std::nullopt), QStringLiteral("Aujourd'hui"));
    EXPECT_EQ(ui::periodLabel(IntFilter::Semaine, std::nullopt), QStringLiteral("Cette semaine"));

    const QDateTime at = avAt(2025, 3, 5, 8, 7);
    EXPECT_EQ(models::dateTexte(at), QStringLiteral("05/03/2025"));
    EXPECT_EQ(models::dateTexte(at.date()), QStringLiteral("05/03/2025"));
    EXPECT_EQ(models::jourMoisHeureTexte(at), QStringLiteral("05/03 08:07"));
    // With the year first and padded parts, keys sort as text in the order of their days.
    EXPECT_EQ(ui::cleJour(at), QStringLiteral("2025-03-05"));
    EXPECT_EQ(ui::cleJour(at.date()), QStringLiteral("2025-03-05"));

    // The blocks' figures are the one French money text.
    const std::pair<double, const char*> numbers[] = {
        {1500, "1 500"}, {2.5, "2,50"}, {0, "0"}, {-3.25, "-3,25"}, {20000.5, "20 000,50"}, {1.999, "2"},
    };
    // Decimals are dropped when the rounded amount is whole: 1.999 rounds to 2,00 and reads "2",
    // while 2.5 reads "2,50".
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(models::montantTexte(value), QString::fromUtf8(text)) << value;
    EXPECT_EQ(models::montantTexte(150, QStringLiteral("USD")), QStringLiteral("150 USD"));
    EXPECT_EQ(ui::activityPct(12.345), QStringLiteral("12,3 %"));
    // An unknown percentage is a dash, distinct from a real zero.
    EXPECT_EQ(ui::activityPct(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(ui::activityPct(0.0), QStringLiteral("0,0 %"));
}

TEST(ActivityViewTest, IdentityVisibility)
{
    // Must be installed before the identities are built: isHome is expected for the case whose
    // tenant is this operator's "op".
    settings::AppSettings settings;
    settings.operatorTenantId = QStringLiteral("op");
    cloud::installCloudApp(cloud::CloudServices{}, settings);
    struct Case {
        const char* name;
        QString tenant;
        QString role;
        QString cityId;
        QStringList cashCities;
        bool canStock, canHandoffs, canDebts;
        bool home, cashier, stock, handoffs, debts, commercial;
    };
    // Stock needs both the right and a branch that is not blank: " " counts as none. The
    // administrator gets stock, relation and debts from the role with all three flags false, but
    // does not become cashier or commercial by it.
    const Case cases[] = {
        {"agent simple", "t1", "agent", "", {}, false, false, false, false, false, false, false, false, false},
        {"atelier de l'opérateur", "op", "agent", "", {}, false, false, false, true, false, false, false, false, false},
        {"caissier", "t1", "agent", "", {"Goma"}, false, false, false, false, true, false, false, false, false},
        {"stock avec branche", "t1", "agent", "c1", {}, true, false, false, false, false, true, false, false, false},
        {"stock sans branche", "t1", "agent", " ", {}, true, false, false, false, false, false, false, false, false},
        {"branche sans droit", "t1", "agent", "c1", {}, false, false, false, false, false, false, false, false, false},
        {"droits relation et créances", "t1", "agent", "", {}, false, true, true, false, false, false, true, true, false},
        {"commercial", "t1", "commercial", "", {}, false, false, false, false, false, false, false, false, true},
        {"administrateur", "t1", "tenant_admin", "c1", {}, false, false, false, false, false, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        models::AppUser user(QStringLiteral("u1"), QStringLiteral("Awa"), QString(), c.tenant, c.role);
        user.cityId = c.cityId;
        user.cashCities = c.cashCities;
        user.canManageStock = c.canStock;
        user.canHandoffs = c.canHandoffs;
        user.canManageDebts = c.canDebts;
        const auto id = ui::ActivityIdentity::from(user);
        EXPECT_EQ(id.uid, QStringLiteral("u1"));
        EXPECT_EQ(id.displayName, QStringLiteral("Awa"));
        EXPECT_EQ(id.tenantId, c.tenant);
        EXPECT_EQ(id.isHome, c.home);
        EXPECT_EQ(id.isCashier(), c.cashier);
        EXPECT_EQ(id.stockAllowed, c.stock);
        EXPECT_EQ(id.mayHandoffs, c.handoffs);
        EXPECT_EQ(id.mayManageDebts, c.debts);
        EXPECT_EQ(id.isCommercial(), c.commercial);
    }
    // The checks above are EXPECT and not ASSERT, so a failed case still reaches this reset and
    // leaves no settings to the next test.
    cloud::resetCloudApp();
}

} // namespace
