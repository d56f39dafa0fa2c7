/*
 * Checks the date bounds of each report period, then runs the administrators' interventions screen
 * over records in a fake cloud. A virtual clock holds the day still, so the same records fall in
 * or out of a period on each run. Tests store their records first, open the screen, then call
 * settle() after a click or a filter change, because the list reloads asynchronously. What they
 * compare is the rows, the summary and the messages on screen and, after a deletion, the store
 * itself.
 */
#include "operations/ui/interventions/interventions_admin_screen.h"

#include "base/clock.h"
#include "tests/operations/intervention_world.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace zerya;
using ui::InterventionPeriode;
using ui::InterventionsAdminScreen;

namespace {

// Gives local time, as the periods are cut at local midnight.
QDateTime localAt(int y, int m, int d, int h = 10, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// A period runs from its first day at 00:00:00 to the current day at 23:59:59, not to its own last
// day: on 11 March the month is 1 to 11 March and the year 1 January to 11 March.
TEST(InterventionPeriods, BoundsOfEachPeriod)
{
    struct Case {
        InterventionPeriode periode;
        QDateTime now;
        QDate start;
        QDate end;
    };
    const std::optional<ui::DateRange> none;
    const QList<Case> cases{
        {InterventionPeriode::jour, localAt(2026, 3, 11), {2026, 3, 11}, {2026, 3, 11}},
        // Sunday: the Monday six days before; Monday: that day.
        {InterventionPeriode::semaine, localAt(2026, 3, 15), {2026, 3, 9}, {2026, 3, 15}},
        {InterventionPeriode::semaine, localAt(2026, 3, 9), {2026, 3, 9}, {2026, 3, 9}},
        {InterventionPeriode::mois, localAt(2026, 3, 11), {2026, 3, 1}, {2026, 3, 11}},
        {InterventionPeriode::annee, localAt(2026, 3, 11), {2026, 1, 1}, {2026, 3, 11}},
    };
    for (const Case& c : cases) {
        const ui::InterventionBornes b = ui::interventionBornes(c.periode, none, c.now);
        EXPECT_EQ(b.start, QDateTime(c.start, QTime(0, 0))) << int(c.periode);
        EXPECT_EQ(b.end, QDateTime(c.end, QTime(23, 59, 59))) << int(c.periode);
    }
    // Both ends of the chosen range are given at midnight. The end is stretched to 23:59:59, so 3
    // January counts in full, and the current date plays no part.
    const ui::DateRange range{localAt(2025, 12, 20, 0), localAt(2026, 1, 3, 0)};
    const ui::InterventionBornes custom =
        ui::interventionBornes(InterventionPeriode::personnalise, range, localAt(2026, 3, 11));
    EXPECT_EQ(custom.start, QDateTime(QDate(2025, 12, 20), QTime(0, 0)));
    EXPECT_EQ(custom.end, QDateTime(QDate(2026, 1, 3), QTime(23, 59, 59)));
}

class InterventionsAdminScreenTest : public ::testing::Test, protected test::InterventionWorld {
protected:
    InterventionsAdminScreenTest() { Clock::setCurrent(&clock); }
    // The screen goes first, while the clock and the cloud still exist. Clearing the current clock
    // then keeps a pointer to this fixture's member from reaching later tests.
    ~InterventionsAdminScreenTest() override
    {
        delete screen;
        Clock::setCurrent(nullptr);
    }

    InterventionsAdminScreen* open(std::optional<models::AppUser> user)
    {
        InterventionsAdminScreen::Deps deps;
        deps.user = std::move(user);
        deps.documents = cloud.documents();
        // Stands in for the date dialog and reads picked when it is called, so a test can change
        // the answer after open().
        deps.pickRange = [this](QWidget*, std::optional<ui::DateRange>) -> QCoro::Task<std::optional<ui::DateRange>> {
            const auto copy = picked;
            co_return copy;
        };
        screen = new InterventionsAdminScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        settle();
        return screen;
    }
    // Waits for loading and for actions alike; reading the rows earlier could still show the
    // previous period.
    void settle()
    {
        ASSERT_TRUE(test::waitUntil([&] { return !screen->isLoading() && !screen->isBusy(); }));
    }
    // Reads the accessible name, so the expected sentences are those of that property and not of
    // the label's text.
    QString summary() const { return screen->findChild<QLabel*>("interventionsSummary")->accessibleName(); }
    QStringList titles() const
    {
        QStringList out;
        for (QLabel* l : screen->findChildren<QLabel*>("interventionRowTitle"))
            out << l->text();
        return out;
    }
    // Looks through the top-level windows, since a dialog is one. The visibility test skips a
    // dialog that was closed but not yet deleted, which matters when a test opens a second one.
    QDialog* deleteDialog() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "interventionDeleteDialog" && top->isVisible())
                return static_cast<QDialog*>(top);
        return nullptr;
    }

    // Wednesday 11 March 2026.
    VirtualClock clock{localAt(2026, 3, 11, 15).toUTC()};
    // Empty means the user cancelled the choice of dates.
    std::optional<ui::DateRange> picked;
    InterventionsAdminScreen* screen = nullptr;
};

// An agent and a missing user are refused alike, and the period bar is not even built for them.
TEST_F(InterventionsAdminScreenTest, OnlyForAdministrators)
{
    models::AppUser agent = admin();
    agent.role = QStringLiteral("agent");
    for (const std::optional<models::AppUser>& user : {std::optional<models::AppUser>(agent),
                                                       std::optional<models::AppUser>()}) {
        open(user);
        auto* denied = screen->findChild<QLabel*>("interventionsDenied");
        ASSERT_NE(denied, nullptr);
        EXPECT_EQ(denied->text(), "Cet écran est réservé à l'administrateur de l'entreprise.");
        EXPECT_EQ(screen->findChild<QWidget*>("interventionsPeriodBar"), nullptr);
        delete screen;
        screen = nullptr;
    }
}

// With the clock on Wednesday 11 March, the day holds one record, the week from Monday 9 two, the
// month three and the year four; "lastyear", one day before 1 January, stays out of all of them.
// The record without a contact name is titled by its phone number.
TEST_F(InterventionsAdminScreenTest, PeriodsTechnicianAndSummary)
{
    put("today", record("u1", localAt(2026, 3, 11, 9), "Réglage WiFi", "sur_place", "Awa"));
    put("monday", record("u2", localAt(2026, 3, 9), "", "distance"));
    put("march2", record("u1", localAt(2026, 3, 2), "Câblage", "atelier", "Bora"));
    put("january", record("u1", localAt(2026, 1, 15), "", "distance", "Chloé"));
    put("lastyear", record("u1", localAt(2025, 12, 31), "", "sur_place", "Dan"));
    open(admin());

    EXPECT_EQ(screen->periode(), InterventionPeriode::mois);
    EXPECT_TRUE(screen->findChild<QPushButton*>("interventionsPeriod_mois")->isChecked());
    EXPECT_EQ(titles(), (QStringList{"Awa", "+243810000001", "Bora"}));
    // A mode that is neither is counted on site.
    EXPECT_EQ(summary(), "3 interventions · 2 sur place, 1 à distance · 2 techniciens");
    const QStringList metas = [&] {
        QStringList out;
        for (QLabel* l : screen->findChildren<QLabel*>("interventionRowMeta"))
            out << l->text();
        return out;
    }();
    EXPECT_EQ(metas.first(), "Sur place · U1 · 11/03/2026 à 09:00");
    EXPECT_EQ(metas.at(1), "À distance · U2 · 09/03/2026 à 10:00");

    screen->findChild<QPushButton*>("interventionsPeriod_jour")->click();
    settle();
    // With a single technician in the list, the summary drops the part that counts them.
    EXPECT_EQ(summary(), "1 intervention · 1 sur place, 0 à distance");
    screen->findChild<QPushButton*>("interventionsPeriod_semaine")->click();
    settle();
    EXPECT_EQ(titles(), (QStringList{"Awa", "+243810000001"}));
    screen->findChild<QPushButton*>("interventionsPeriod_annee")->click();
    settle();
    EXPECT_EQ(titles(), (QStringList{"Awa", "+243810000001", "Bora", "Chloé"}));

    // One technician; "Tous les techniciens" lifts the filter again.
    auto* box = screen->findChild<QComboBox*>("interventionsTechnician");
    EXPECT_EQ(box->itemText(0), "Tous les techniciens");
    // The year is still the selected period, so the filter leaves the one record of u2 among four,
    // and lifting it brings back all four.
    screen->choisirTechnicien(QStringLiteral("u2"));
    settle();
    EXPECT_EQ(titles(), (QStringList{"+243810000001"}));
    screen->choisirTechnicien(std::nullopt);
    settle();
    EXPECT_EQ(titles().size(), 4);

    // Tapping the selected chip reloads it.
    put("new", record("u1", localAt(2026, 3, 11, 11), "", "sur_place", "Eli"));
    screen->findChild<QPushButton*>("interventionsPeriod_annee")->click();
    settle();
    // Rows run from newest to oldest: 11:00 today comes before Awa's 09:00.
    EXPECT_EQ(titles().first(), "Eli");
    EXPECT_TRUE(screen->findChild<QPushButton*>("interventionsPeriod_annee")->isChecked());
}

TEST_F(InterventionsAdminScreenTest, CustomRangeCancelKeepsThePeriod)
{
    put("january", record("u1", localAt(2026, 1, 15), "", "distance", "Chloé"));
    put("today", record("u1", localAt(2026, 3, 11, 9), "", "sur_place", "Awa"));
    open(admin());
    auto* chip = screen->findChild<QPushButton*>("interventionsPeriod_personnalise");
    EXPECT_EQ(chip->text(), "Deux dates");
    picked.reset();
    // A cancelled choice must leave the month and its rows as they were, and not switch to a
    // custom period without dates.
    test::await(screen->choisirPersonnalise());
    EXPECT_EQ(screen->periode(), InterventionPeriode::mois);
    EXPECT_EQ(titles(), (QStringList{"Awa"}));

    picked = ui::DateRange{localAt(2026, 1, 1, 0), localAt(2026, 1, 31, 0)};
    test::await(screen->choisirPersonnalise());
    settle();
    EXPECT_EQ(screen->periode(), InterventionPeriode::personnalise);
    // Once dates are chosen the chip shows them as day and month, in place of "Deux dates".
    EXPECT_EQ(chip->text(), "01/01 → 31/01");
    EXPECT_TRUE(chip->isChecked());
    EXPECT_EQ(titles(), (QStringList{"Chloé"}));
}

TEST_F(InterventionsAdminScreenTest, EmptyErrorAndSilentFailure)
{
    open(admin());
    EXPECT_EQ(screen->findChild<QLabel*>("interventionsMessage")->text(), "Aucune intervention sur cette période.");
    put("ok", record("u1", localAt(2026, 3, 10), "", "sur_place", "Awa"));
    test::await(screen->charger());
    EXPECT_EQ(titles(), (QStringList{"Awa"}));

    // A document that cannot be read: a quiet reload changes nothing on screen.
    put("bad", {{"byUid", "u1"}, {"at", localAt(2026, 3, 10, 12).toUTC()}, {"description", 12}});
    test::await(screen->charger(true));
    EXPECT_EQ(titles(), (QStringList{"Awa"}));
    EXPECT_FALSE(screen->errorText());
    // The same failure in an ordinary reload is reported: the error is set and the message takes
    // its place on screen.
    test::await(screen->charger());
    ASSERT_TRUE(screen->errorText());
    EXPECT_TRUE(screen->findChild<QLabel*>("interventionsMessage")->text().startsWith("Lecture impossible : "));
}

TEST_F(InterventionsAdminScreenTest, DeleteAsksThenRemoves)
{
    put("a", record("u1", localAt(2026, 3, 10), "", "distance"));
    put("b", record("u2", localAt(2026, 3, 9), "Câblage", "sur_place", "Bora"));
    open(admin());
    ASSERT_EQ(titles().size(), 2);

    // The first row is "a", the newer of the two records.
    screen->findChildren<QToolButton*>("interventionRowDelete").first()->click();
    ASSERT_TRUE(test::waitUntil([&] { return deleteDialog() != nullptr; }));
    // With no description the dialog names the mode, and with no contact name the phone number, so
    // the user can still tell which record is meant.
    EXPECT_EQ(deleteDialog()->findChild<QLabel*>("interventionDeleteText")->text(),
              "À distance\n+243810000001 — U1\n\nElle disparaîtra du rapport de l'agent et des totaux de "
              "l'entreprise. Cette suppression est définitive.");
    deleteDialog()->findChild<QPushButton*>("interventionDeleteCancel")->click();
    // Lets the cancelled request run to its end; counting the rows at once could miss a late
    // removal.
    test::drainEvents();
    EXPECT_EQ(titles().size(), 2);

    screen->findChildren<QToolButton*>("interventionRowDelete").first()->click();
    ASSERT_TRUE(test::waitUntil([&] { return deleteDialog() != nullptr; }));
    deleteDialog()->findChild<QPushButton*>("interventionDeleteConfirm")->click();
    ASSERT_TRUE(test::waitUntil([&] { return titles() == QStringList{"Bora"}; }));
    EXPECT_EQ(ui::SnackBar::current(screen)->message(), "Intervention effacée.");
    // The row leaving the list is not enough: the document itself must be gone from the store.
    EXPECT_FALSE(test::await(cloud.documents()->doc("tenants/t1/interventions/a").get()).exists);
}

} // namespace
