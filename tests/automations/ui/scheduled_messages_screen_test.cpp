/*
 * Drives the scheduled-message list through a real widget backed by a test document store,
 * checking what the user sees and what remains stored. Tests usually write documents first, then
 * open the screen, wait until the expected number of lines shows, and only then read labels or
 * click. Widgets are found by object name, and lines by their "messageId" property, so those
 * strings are a contract with the screen. The fixture owns the store and the open screen, and
 * takes them down in a fixed order.
 */
#include "automations/ui/scheduled_messages_screen.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/local/local_faults.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace zerya;
using test::await;
using test::waitUntil;
using ui::ScheduledMessagesScreen;

namespace {

// Local wall-clock time. Tests store it through toUTC() and expect 08:15 back on screen, so the
// round trip through UTC is covered in whatever zone the tests run. The weekday matters too, since
// expected texts such as "lun." are worked out from this date.
const QDateTime kMonday(QDate(2026, 3, 2), QTime(8, 15));

class ScheduledMessagesScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    ScheduledMessagesScreenTest()
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
    }
    // The order matters. The screen is a child of host, which belongs to the base class and is
    // destroyed after the members, so left alone the screen would outlive fixture and the store it
    // reads. Events are drained while the cloud app is still installed, so that deferred work does
    // not run after the reset. Deleting is harmless when no screen was opened, because the
    // QPointer is then null.
    ~ScheduledMessagesScreenTest() override
    {
        closeSheets();
        delete screen;
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // Waits for the write to finish, so a screen opened afterwards finds the document already
    // there. The path is fixed to tenant t1, the default tenant of open().
    void put(const QString& id, const QVariantMap& data) const
    {
        await(fixture.documents()->doc(QStringLiteral("tenants/t1/scheduledMessages/") + id).set(data));
    }
    bool exists(const QString& id) const
    {
        return await(fixture.documents()->doc(QStringLiteral("tenants/t1/scheduledMessages/") + id).get()).exists;
    }

    // Without a tenant the repository stays unset, which is how the no-workspace state is reached.
    // The admin flag is passed separately from the signed-in role, so a test can change one
    // without the other.
    void open(std::optional<QString> tenant = QStringLiteral("t1"), bool admin = true)
    {
        ScheduledMessagesScreen::Deps deps;
        deps.tenantId = tenant;
        deps.isAdmin = admin;
        if (tenant)
            deps.repository.emplace(*tenant, fixture.documents());
        screen = new ScheduledMessagesScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
    }

    // Returns the visible lines from top to bottom. findChildren follows the object tree rather
    // than the layout, hence the sort; y() is relative to the parent, so the order holds for lines
    // sharing one container. isVisibleTo(screen) ignores whether the widgets above the screen are
    // shown.
    QList<QWidget*> lines() const
    {
        QList<QWidget*> shown;
        for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("scheduledLine")))
            if (w->isVisibleTo(screen))
                shown << w;
        std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return shown;
    }
    QStringList lineIds() const
    {
        QStringList ids;
        for (QWidget* l : lines())
            ids << l->property("messageId").toString();
        return ids;
    }
    // Null when no visible line carries the id, so a hidden line counts as absent.
    QWidget* line(const QString& id) const
    {
        for (QWidget* l : lines())
            if (l->property("messageId").toString() == id)
                return l;
        return nullptr;
    }
    // Only visible headers count, so a header that exists but is hidden for an empty section does
    // not appear in the result.
    QStringList sections() const
    {
        QList<QLabel*> headers;
        for (QLabel* h : screen->findChildren<QLabel*>(QStringLiteral("scheduledSection")))
            if (h->isVisibleTo(screen))
                headers << h;
        std::sort(headers.begin(), headers.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
        QStringList titles;
        for (QLabel* h : headers)
            titles << h->text();
        return titles;
    }
    // The accessible name wins over the displayed text when one is set. A missing label gives an
    // empty string, which fails a comparison with any non-empty expected text instead of crashing.
    static QString textOf(QWidget* l, const char* name)
    {
        auto* label = l->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? (label->accessibleName().isEmpty() ? label->text() : label->accessibleName()) : QString();
    }
    // Waits for an exact count, so it serves both for the first load and for a line disappearing
    // after a deletion.
    bool listShown(int count)
    {
        return waitUntil([&] { return lines().size() == count; });
    }
    // Searches the application's top-level windows, because a dialog is a window of its own even
    // when it has a parent. Returns null if none shows up in time, so callers assert on the result
    // before using it.
    QDialog* openedDialog() const
    {
        QDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QStringLiteral("scheduledCancelDialog") && top->isVisible())
                    found = qobject_cast<QDialog*>(top);
            return found != nullptr;
        });
        return found;
    }

    test::CloudFixture fixture;
    // A QPointer turns null when the screen is deleted, which lets a test delete it and open
    // another without leaving the destructor a dangling pointer.
    QPointer<ScheduledMessagesScreen> screen;
};

TEST_F(ScheduledMessagesScreenTest, WithoutAWorkspaceOrMessagesItSaysSo)
{
    open(std::nullopt);
    auto* none = screen->findChild<QLabel*>(QStringLiteral("scheduledNoWorkspace"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), QStringLiteral("Aucune entreprise."));
    // open() overwrites the pointer, so the first screen is deleted here; otherwise it would stay
    // under host beside the second.
    delete screen;

    open();
    auto* empty = screen->findChild<QLabel*>(QStringLiteral("scheduledEmptyText"));
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(waitUntil([&] { return empty->isVisibleTo(screen); }));
    EXPECT_EQ(empty->text(), QStringLiteral("Aucun message programmé.\nDepuis « Utiliser ce modèle », activez "
                                            "« Programmer l'envoi » pour planifier une campagne."));
}

TEST_F(ScheduledMessagesScreenTest, SplitsWhatIsToComeFromTheHistory)
{
    // The oldest pending one has passed: it stays to come until the cloud handles it.
    put("late", {{"type", "template"}, {"templateName", "promo"}, {"sendAt", kMonday.addDays(-7).toUTC()},
                 {"repeat", "weekly"}, {"status", "pending"},
                 {"target", QVariantMap{{"mode", "stage"}, {"stage", "Devis"}}}});
    // No templateName here, so the title falls back to "Modèle"; the two phone numbers give "2
    // contact(s) importé(s)".
    put("next", {{"type", "template"}, {"sendAt", kMonday.addDays(1).toUTC()}, {"status", "pending"},
                 {"repeat", "none"}, {"target", QVariantMap{{"mode", "phones"}, {"phones", QVariantList{"1", "2"}}}}});
    put("sent", {{"text", "Rappel"}, {"sendAt", kMonday.addDays(-3).toUTC()}, {"status", "sent"}});
    put("failed", {{"type", "template"}, {"templateName", "relance"}, {"sendAt", kMonday.addDays(-1).toUTC()},
                   {"status", "failed"}});
    // A status without a label of its own goes to the history and is shown as its raw text.
    put("odd", {{"type", "template"}, {"templateName", "x"}, {"sendAt", kMonday.addDays(-5).toUTC()},
                {"status", "processing"}});
    open();
    ASSERT_TRUE(listShown(5));
    EXPECT_EQ(sections(), QStringList({"À VENIR", "HISTORIQUE"}));
    // The two sections run in opposite directions: upcoming lines go from earliest to latest (-7,
    // +1 days), history from latest to earliest (-1, -3, -5).
    EXPECT_EQ(lineIds(), QStringList({"late", "next", "failed", "sent", "odd"}));

    struct Expected {
        const char* id;
        QString title;
        QString when;
        QString meta;
        bool cancellable;
    };
    // Dates follow from kMonday: "late" is 2 March minus 7 days, so Monday 23 February. A message
    // with no target reads "Tous les contacts", and only pending ones can be cancelled, even when
    // their date has passed.
    const Expected expected[] = {
        {"late", "promo", "lun. 23 févr. 2026 · 08:15 · chaque semaine", "Étape « Devis » · Programmé", true},
        {"next", "Modèle", "mar. 3 mars 2026 · 08:15", "2 contact(s) importé(s) · Programmé", true},
        {"failed", "relance", "dim. 1 mars 2026 · 08:15", "Tous les contacts · Échec", false},
        {"sent", "Rappel", "ven. 27 févr. 2026 · 08:15", "Tous les contacts · Envoyé", false},
        {"odd", "x", "mer. 25 févr. 2026 · 08:15", "Tous les contacts · processing", false},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        QWidget* l = line(e.id);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(textOf(l, "scheduledTitle"), e.title);
        EXPECT_EQ(textOf(l, "scheduledMeta"), e.meta);
        EXPECT_EQ(textOf(l, "scheduledWhen"), e.when);
        auto* cancel = l->findChild<QToolButton*>(QStringLiteral("scheduledCancel"));
        EXPECT_EQ(cancel != nullptr, e.cancellable);
        if (cancel) {
            EXPECT_EQ(cancel->toolTip(), QStringLiteral("Annuler"));
        }
    }
}

// On a wide list a message's title, date and target sit in columns at the
// same x on every line; on a narrow one they are stacked under the title.
TEST_F(ScheduledMessagesScreenTest, AWideListShowsTheFactsInColumnsANarrowOneStacksThem)
{
    put("a",
        {{"type", "template"},
         {"templateName", "promo"},
         {"sendAt", kMonday.addDays(1).toUTC()},
         {"status", "pending"},
         {"target", QVariantMap{{"mode", "stage"}, {"stage", "Devis"}}}});
    put("b",
        {{"text", "Un rappel un peu plus long que le titre du premier"},
         {"sendAt", kMonday.addDays(2).toUTC()},
         {"repeat", "weekly"},
         {"status", "pending"}});
    open();
    ASSERT_TRUE(listShown(2));
    // Where a part sits in its row.
    const auto box = [&](const QString& id, const char* part) {
        QWidget* l = line(id);
        const QLabel* label = l->findChild<QLabel*>(QString::fromLatin1(part));
        return QRect(label->mapTo(l, QPoint(0, 0)), label->size());
    };
    const auto at = [&](const QString& id, const char* part) { return box(id, part).topLeft(); };
    // QRect::right() is the last pixel inside the rectangle, so the strict comparisons mean that
    // neighbouring columns do not overlap.
    const auto columns = [&] {
        return at("a", "scheduledWhen").y() == at("a", "scheduledTitle").y()
            && box("a", "scheduledWhen").left() > box("a", "scheduledTitle").right()
            && box("a", "scheduledMeta").left() > box("a", "scheduledWhen").right();
    };
    const auto stacked = [&] {
        return at("a", "scheduledWhen").x() == at("a", "scheduledTitle").x()
            && at("a", "scheduledWhen").y() > at("a", "scheduledTitle").y()
            && at("a", "scheduledMeta").y() > at("a", "scheduledWhen").y();
    };

    screen->resize(1200, 800);
    // The new layout may settle only after resize() returns, so the geometry is polled instead of
    // read once.
    ASSERT_TRUE(waitUntil(columns));
    for (const char* part : {"scheduledTitle", "scheduledWhen", "scheduledMeta"}) {
        SCOPED_TRACE(part);
        // The titles of "a" and "b" differ a lot in length, so equal x values show that the
        // columns do not depend on the content of each line.
        EXPECT_EQ(at("a", part).x(), at("b", part).x());
    }
    test::shootWidget(screen.data(), QStringLiteral("scheduled_messages"));

    screen->resize(500, 800);
    EXPECT_TRUE(waitUntil(stacked));
    EXPECT_EQ(at("a", "scheduledWhen").x(), at("b", "scheduledWhen").x());
}

TEST_F(ScheduledMessagesScreenTest, DatesAreWrittenInFrench)
{
    // Both helpers are static, so no screen is opened. The day is written without a leading zero
    // while the hour keeps it: "2 mars" but "08:05".
    models::ScheduledMessage m;
    m.sendAt = QDateTime(QDate(2026, 3, 2), QTime(8, 5));
    EXPECT_EQ(ScheduledMessagesScreen::whenText(m), QStringLiteral("lun. 2 mars 2026 · 08:05"));
    m.repeat = QStringLiteral("monthly");
    EXPECT_EQ(ScheduledMessagesScreen::whenText(m), QStringLiteral("lun. 2 mars 2026 · 08:05 · chaque mois"));
    // Values are 0xAARRGGBB, fully opaque, because rgba() includes alpha. "queued" stands for a
    // status with no colour of its own and gets the grey.
    const std::pair<const char*, QRgb> colours[] = {
        {"pending", 0xFFEF6C00}, {"sent", 0xFF2E7D32}, {"failed", 0xFFE4322B}, {"queued", 0xFF9E9E9E}};
    for (const auto& [status, rgb] : colours)
        EXPECT_EQ(ScheduledMessagesScreen::statusColor(status).rgba(), rgb) << status;
}

TEST_F(ScheduledMessagesScreenTest, OnlyTheHistoryWhenNothingIsToCome)
{
    put("a", {{"text", "A"}, {"sendAt", kMonday.toUTC()}, {"status", "sent"}});
    // Dated after "a" yet still history: the status decides the section, not the date.
    put("b", {{"text", "B"}, {"sendAt", kMonday.addDays(1).toUTC()}, {"status", "failed"}});
    open();
    ASSERT_TRUE(listShown(2));
    EXPECT_EQ(sections(), QStringList{"HISTORIQUE"});
    EXPECT_EQ(lineIds(), QStringList({"b", "a"}));
}

TEST_F(ScheduledMessagesScreenTest, CancellingAsksThenDeletesTheRequest)
{
    put("weekly", {{"type", "template"}, {"templateName", "promo"}, {"sendAt", kMonday.toUTC()},
                   {"repeat", "weekly"}, {"status", "pending"}});
    put("once", {{"type", "template"}, {"templateName", "promo"}, {"sendAt", kMonday.addDays(1).toUTC()},
                 {"status", "pending"}});
    open();
    ASSERT_TRUE(listShown(2));

    line("once")->findChild<QToolButton*>(QStringLiteral("scheduledCancel"))->click();
    QDialog* dialog = openedDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("scheduledCancelQuestion"))->text(),
              QStringLiteral("Annuler cet envoi programmé ?"));
    dialog->findChild<QPushButton*>(QStringLiteral("scheduledCancelNo"))->click();
    // Lets the declined dialog finish closing, so the next openedDialog() does not pick it up
    // under the same object name, and gives any mistaken deletion a chance to run before the
    // check.
    test::drainEvents();
    EXPECT_TRUE(exists("once"));

    line("weekly")->findChild<QToolButton*>(QStringLiteral("scheduledCancel"))->click();
    dialog = openedDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("scheduledCancelQuestion"))->text(),
              QStringLiteral("Annuler cet envoi récurrent (chaque semaine) ?"));
    // The spy is attached before the click, so a signal emitted straight away is counted too.
    QSignalSpy finished(screen.data(), &ScheduledMessagesScreen::cancelFinished);
    dialog->findChild<QPushButton*>(QStringLiteral("scheduledCancelYes"))->click();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(exists("weekly"));
    ASSERT_TRUE(listShown(1));
    EXPECT_EQ(lineIds(), QStringList{"once"});
    // Success shows no message; the vanished line is the only feedback.
    EXPECT_EQ(ui::SnackBar::current(&host), nullptr);
}

TEST_F(ScheduledMessagesScreenTest, AFailedCancellationIsToldInRedAndTheRequestStays)
{
    put("p", {{"type", "template"}, {"templateName", "promo"}, {"sendAt", kMonday.toUTC()}, {"status", "pending"}});
    open();
    ASSERT_TRUE(listShown(1));
    // Set once the list has loaded, so the refusal meets the cancellation and not the opening of
    // the screen.
    fixture.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/scheduledMessages/p"));

    line("p")->findChild<QToolButton*>(QStringLiteral("scheduledCancel"))->click();
    QDialog* dialog = openedDialog();
    ASSERT_NE(dialog, nullptr);
    QSignalSpy finished(screen.data(), &ScheduledMessagesScreen::cancelFinished);
    dialog->findChild<QPushButton*>(QStringLiteral("scheduledCancelYes"))->click();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));

    auto* snack = ui::SnackBar::current(&host);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), QStringLiteral("L'envoi programmé n'a pas pu être annulé. Réessayez."));
    EXPECT_EQ(snack->kind(), ui::SnackKind::Failure);
    // exists() reads the very path that was refused, so the fault is cleared first to keep it out
    // of that read.
    fixture.faults()->clear();
    EXPECT_TRUE(exists("p"));
    EXPECT_EQ(lineIds(), QStringList{"p"});
}

TEST_F(ScheduledMessagesScreenTest, AgentsSeeTheListWithoutCancelling)
{
    put("p", {{"type", "template"}, {"templateName", "promo"}, {"sendAt", kMonday.toUTC()}, {"status", "pending"}});
    // The fixture is still signed in as tenant_admin, so the missing button comes from the isAdmin
    // flag alone.
    open(QStringLiteral("t1"), false);
    ASSERT_TRUE(listShown(1));
    EXPECT_EQ(line("p")->findChild<QToolButton*>(QStringLiteral("scheduledCancel")), nullptr);
}

} // namespace
