/*
 * Exercises the sector list screen and its repository against a cloud fixture. A test seeds
 * documents straight into the store, opens the screen as a given role, waits for the live list to
 * catch up, then acts through widgets found by object name and checks both what is shown and what
 * is stored. Writes come back to the rows through the live list, so assertions follow a wait on
 * the expected state instead of coming straight after a click. The fixture owns the screen and
 * holds the app-wide cloud registration for the length of one test.
 */
#include "operator/ui/business_sectors_screen.h"

#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace zerya;
using data::BusinessSectorException;
using data::BusinessSectorRepository;
using models::BusinessSector;
using ui::BusinessSectorsScreen;
using test::await;

namespace {

// The role also forms the user id, so "agent" gives "u-agent" and different roles are different
// users.
models::AppUser sectorsUser(const QString& role)
{
    return models::AppUser(QStringLiteral("u-") + role, QStringLiteral("Awa"), QString(), QStringLiteral("t1"), role);
}

class BusinessSectorsScreenTest : public ::testing::Test {
protected:
    // The theme and the cloud app are process-wide, so every test installs its own before it
    // builds a screen; the destructor takes the cloud app down again.
    BusinessSectorsScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        cloud.signInAs(QStringLiteral("super_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    // Order matters here: sheets are closed while their screen still exists, the screen goes next,
    // and the events this leaves behind run while the cloud app is still installed.
    ~BusinessSectorsScreenTest() override
    {
        host.closeSheets();
        screen.reset();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // Writes past the repository, so a test can seed a document that lacks fields such as "active"
    // or "modules" and needs no operator rights to do it.
    void put(const QString& id, const QVariantMap& data)
    {
        await(cloud.documents()->doc("businessSectors/" + id).set(data));
    }
    // Reads from the server source, so the answer is what the store holds and not what the screen
    // shows. A missing document gives nullopt, which keeps it apart from an empty one.
    std::optional<QVariantMap> stored(const QString& id)
    {
        const auto snap = await(cloud.documents()->doc("businessSectors/" + id).get(cloud::Source::Server));
        return snap.exists ? std::optional<QVariantMap>(snap.data) : std::nullopt;
    }
    QList<cloud::DocumentSnapshot> all()
    {
        return await(cloud.documents()->collection("businessSectors").get(cloud::Source::Server)).docs;
    }

    // The fixture keeps ownership. A second call replaces the screen, so a pointer returned
    // earlier must not be used after it.
    BusinessSectorsScreen* open(const QString& role = QStringLiteral("super_admin"))
    {
        BusinessSectorsScreen::Deps deps;
        deps.user = sectorsUser(role);
        deps.documents = cloud.documents();
        deps.showBack = true;
        screen = std::make_unique<BusinessSectorsScreen>(std::move(deps));
        screen->resize(900, 700);
        screen->show();
        // Loading is awaited just for a user who is let in; a refused screen has no list to wait
        // for.
        if (screen->allowed()) {
            EXPECT_TRUE(test::waitUntil([&] { return screen->loaded(); }));
        }
        test::drainEvents();
        return screen.get();
    }

    // The live list has caught up with the store.
    void settle(const std::function<bool()>& done, int line = __builtin_LINE())
    {
        // The default argument __builtin_LINE() is evaluated at the call, so a failure names the
        // line of the test that waited and not this helper.
        SCOPED_TRACE(line);
        // A fatal assertion leaves this helper alone; after a timeout the calling test still runs
        // its next statements.
        ASSERT_TRUE(test::waitUntil([&] {
            // Pending events are handled before every check, so done() looks at rows that already
            // reflect the updates received so far.
            test::drainEvents();
            return done();
        }));
    }

    // Works through key presses because QLineEdit::setText does not emit textEdited. Select-all
    // and Backspace remove the earlier query first, so an empty query simply clears the field.
    static void type(ui::ZeryaSearchField* search, const char* query)
    {
        QLineEdit* line = search->lineEdit();
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, QString::fromUtf8(query));
        test::drainEvents();
    }

    // isVisibleTo ignores whether the window itself is on display and asks if the row would be
    // visible with the screen, so rows hidden by the search are left out even though their widgets
    // exist. The order is that of findChildren, and shownNames() compares it with the expected
    // list order.
    QList<QWidget*> rows() const
    {
        QList<QWidget*> out;
        for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("sectorRow")))
            if (w->isVisibleTo(screen.get()))
                out << w;
        return out;
    }
    QStringList shownNames() const
    {
        QStringList out;
        for (QWidget* r : rows())
            out << r->findChild<QLabel*>(QStringLiteral("sectorName"))->text();
        return out;
    }
    // A missing label and a hidden one both give an empty string, so a test that expects text also
    // proves that the label is visible.
    QString emptyText() const
    {
        auto* label = screen->findChild<QLabel*>(QStringLiteral("sectorsEmpty"));
        return label && label->isVisibleTo(screen.get()) ? label->text() : QString();
    }
    // Searches the visible rows alone: a sector filtered out by the search gives null, just as an
    // unknown id does.
    QWidget* rowOf(const QString& id) const
    {
        for (QWidget* r : rows())
            if (r->property("sectorId").toString() == id)
                return r;
        return nullptr;
    }

    // Opens the edit dialog, types the name, sets the module, and presses `button`.
    void edit(std::optional<BusinessSector> existant, const QString& name, std::optional<bool> formation,
              const QString& button)
    {
        bool ended = false;
        // Connected before the dialog opens so the signal cannot be missed, and for one shot so
        // that a later write does not reach the local flag of a finished call. The signal is also
        // awaited after a cancel or a blank name, so it marks the end of the attempt and not a
        // successful write.
        QObject::connect(screen.get(), &BusinessSectorsScreen::written, screen.get(), [&ended] { ended = true; },
                         Qt::SingleShotConnection);
        // The coroutine stays suspended while the dialog is open, so it is started without being
        // awaited; awaiting it here would block before the dialog could be filled in.
        QCoro::connect(screen->editer(std::move(existant)), screen.get(), [] {});
        QDialog* dialog = test::SheetHost::shownDialog(QStringLiteral("sectorEditDialog"));
        ASSERT_TRUE(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("sectorNameField"))->setText(name);
        // With no value given, the box keeps the state the dialog chose for it.
        if (formation)
            dialog->findChild<QCheckBox*>(QStringLiteral("sectorModule_formation"))->setChecked(*formation);
        // Moving from a std::optional leaves it engaged, so the test below still tells an edit
        // from an addition.
        test::shootWidget(dialog, existant ? QStringLiteral("business_sector_edit") : QStringLiteral("business_sector_new"));
        dialog->findChild<QPushButton*>(button)->click();
        ASSERT_TRUE(test::waitUntil([&] { return ended; }));
        test::drainEvents();
    }

    test::CloudFixture cloud;
    test::SheetHost host;
    std::unique_ptr<BusinessSectorsScreen> screen;
};

} // namespace

// Refusal is checked at both levels: the screen builds neither list nor add button, and the
// repository throws for the same role even when called directly.
TEST_F(BusinessSectorsScreenTest, OnlyTheOperatorMayChangeTheList)
{
    put("ecole", {{"name", "École"}, {"order", 1}});
    for (const QString role : {"tenant_admin", "agent", "technicien"}) {
        SCOPED_TRACE(role.toStdString());
        BusinessSectorsScreen* s = open(role);
        EXPECT_FALSE(s->allowed());
        auto* refused = s->findChild<QLabel*>(QStringLiteral("sectorsRefused"));
        ASSERT_TRUE(refused);
        EXPECT_TRUE(refused->text().startsWith("Ce référentiel est commun à toute la plateforme"));
        EXPECT_FALSE(s->findChild<QWidget*>(QStringLiteral("sectorsList"))) << "nothing read";
        EXPECT_FALSE(s->findChild<QPushButton*>(QStringLiteral("sectorsAdd")));
        if (role == u"tenant_admin")
            test::shootWidget(s, QStringLiteral("business_sectors_refused"));

        // The repository refuses the same callers before anything is sent.
        const models::AppUser caller = sectorsUser(role);
        // The repository is given the address of the caller, so the caller is declared first and
        // outlives it.
        const BusinessSectorRepository repository(cloud.documents(), &caller);
        BusinessSector fresh;
        fresh.name = QStringLiteral("Garage");
        EXPECT_THROW(await(repository.save(fresh)), BusinessSectorException);
        EXPECT_THROW(await(repository.setActive(QStringLiteral("ecole"), false)), BusinessSectorException);
    }
    // A repository built without a caller is refused in the same way as one with the wrong role.
    const BusinessSectorRepository noCaller(cloud.documents());
    EXPECT_THROW(await(noCaller.setActive(QStringLiteral("ecole"), false)), BusinessSectorException);
    EXPECT_EQ(all().size(), 1);
    // The seed has no "active" field and a missing key reads as an invalid QVariant, so this shows
    // that no value was written, not even true.
    EXPECT_EQ(stored("ecole")->value("active"), QVariant()) << "left as it was";
}

// Covers the threshold from both sides, with six sectors and then seven, before trying the
// queries.
TEST_F(BusinessSectorsScreenTest, TheSearchShowsFromSevenSectorsAndIgnoresCaseAndAccents)
{
    BusinessSectorsScreen* s = open();
    EXPECT_EQ(emptyText(), "Aucun secteur. Tant que la liste est vide, le champ reste absent du formulaire des "
                           "succursales.");
    auto* search = s->findChild<ui::ZeryaSearchField*>(QStringLiteral("sectorsSearch"));
    ASSERT_TRUE(search);
    EXPECT_FALSE(search->isVisibleTo(s));

    const char* names[] = {"Pharmacie Étoile", "Restauration", "Distribution", "Garage", "Hôtellerie", "École"};
    // Gives ids s0 to s5 with orders 0 to 5. The names are not alphabetical, so the full list
    // below proves that rows follow "order".
    for (int i = 0; i < 6; ++i)
        put(QStringLiteral("s%1").arg(i), {{"name", QString::fromUtf8(names[i])}, {"order", i}});
    settle([&] { return rows().size() == 6; });
    EXPECT_FALSE(search->isVisibleTo(s)) << "six sectors: no search box";
    put("s6", {{"name", "Boulangerie"}, {"order", 6}, {"active", false}});
    settle([&] { return rows().size() == 7; });
    EXPECT_TRUE(search->isVisibleTo(s)) << "seven, an inactive one counted";

    // Queries are trimmed, folded and matched anywhere in the name: "  HOTEL " finds "Hôtellerie",
    // and "tion" finds the ends of "Restauration" and "Distribution". The empty query brings back
    // all seven, the inactive one included.
    const struct {
        const char* query;
        QStringList names;
    } cases[] = {
        {"", {"Pharmacie Étoile", "Restauration", "Distribution", "Garage", "Hôtellerie", "École", "Boulangerie"}},
        {"etoile", {"Pharmacie Étoile"}},
        {"  HOTEL ", {"Hôtellerie"}},
        {"tion", {"Restauration", "Distribution"}},
        {"ecol", {"École"}},
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        type(search, c.query);
        EXPECT_EQ(shownNames(), c.names) << c.query;
    }
    // The message quotes the query still in the field, so this relies on "zzz" being the last
    // case.
    EXPECT_EQ(emptyText(), "Aucun secteur ne correspond à « zzz ».");
    test::shootWidget(s, QStringLiteral("business_sectors_no_match"));
    type(search, "");
    test::shootWidget(s, QStringLiteral("business_sectors_list"));
}

// Follows one store through an addition, two attempts that must change nothing, and a rename, so
// the later counts of two also prove that editing never adds a document.
TEST_F(BusinessSectorsScreenTest, TheDialogAddsRenamesAndChoosesModules)
{
    put("ecole", {{"name", "École"}, {"order", 3}, {"modules", QVariantList{"formation"}}});
    open();
    settle([&] { return rows().size() == 1; });

    edit(std::nullopt, QStringLiteral("   Clinique  "), true, QStringLiteral("sectorEditConfirm"));
    settle([&] { return rows().size() == 2; });
    QString added;
    // The test does not choose the new id, so it takes the one that is not "ecole"; this works
    // because the store holds exactly two documents.
    for (const auto& doc : all())
        if (doc.id != u"ecole")
            added = doc.id;
    const QVariantMap fresh = *stored(added);
    EXPECT_EQ(fresh.value("name"), QVariant("Clinique"));
    EXPECT_EQ(fresh.value("active"), QVariant(true));
    // A new sector gets order 900, which places it after "École" with its 3 in the names checked
    // below.
    EXPECT_EQ(fresh.value("order").toLongLong(), 900);
    EXPECT_EQ(fresh.value("modules").toList(), QVariantList{"formation"});
    EXPECT_TRUE(fresh.value("createdAt").isValid());
    EXPECT_EQ(shownNames(), (QStringList{"École", "Clinique"}));

    // A blank name, or "Annuler", leaves everything as it was.
    const BusinessSector ecole = screen->sectors().first();
    edit(ecole, QStringLiteral("  "), false, QStringLiteral("sectorEditConfirm"));
    edit(ecole, QStringLiteral("Centre"), false, QStringLiteral("sectorEditCancel"));
    // Both attempts also unticked the module, so the name and the module list must each have
    // survived.
    EXPECT_EQ(stored("ecole")->value("name"), QVariant("École"));
    EXPECT_EQ(stored("ecole")->value("modules").toList(), QVariantList{"formation"});
    EXPECT_EQ(all().size(), 2);

    // Renaming keeps the identifier and the rest; unticking removes the module.
    edit(ecole, QStringLiteral("Centre de formation "), false, QStringLiteral("sectorEditConfirm"));
    settle([&] { return shownNames().contains("Centre de formation"); });
    const QVariantMap renamed = *stored("ecole");
    EXPECT_EQ(renamed.value("name"), QVariant("Centre de formation"));
    EXPECT_TRUE(renamed.value("modules").toList().isEmpty());
    // The seeded 3 is kept; an edit does not give the sector the 900 of a new one.
    EXPECT_EQ(renamed.value("order").toLongLong(), 3);
    EXPECT_EQ(all().size(), 2);
}

TEST_F(BusinessSectorsScreenTest, TheSwitchWithdrawsAndRestoresASector)
{
    put("garage", {{"name", "Garage"}, {"order", 1}});
    BusinessSectorsScreen* s = open();
    settle([&] { return rows().size() == 1; });
    // Looks the row up on each use, so the test does not depend on a row widget surviving a list
    // update.
    auto toggle = [&] { return rowOf("garage")->findChild<QCheckBox*>(QStringLiteral("sectorActive")); };
    auto withdrawn = [&] {
        auto* note = rowOf("garage")->findChild<QLabel*>(QStringLiteral("sectorWithdrawn"));
        return note != nullptr && note->text() == "Retiré des listes de choix";
    };
    // The seeded document has no "active" field, so a sector without one counts as active.
    ASSERT_TRUE(toggle()->isChecked());
    EXPECT_FALSE(withdrawn());

    toggle()->click();
    // The store and the row are awaited together, since the write can be in the store before the
    // live list has redrawn the row.
    settle([&] { return stored("garage")->value("active") == QVariant(false) && withdrawn(); });
    EXPECT_FALSE(toggle()->isChecked());
    EXPECT_TRUE(rowOf("garage")->findChild<QLabel*>(QStringLiteral("sectorName"))->font().strikeOut());
    EXPECT_EQ(stored("garage")->value("name"), QVariant("Garage")) << "merged";
    test::shootWidget(s, QStringLiteral("business_sectors_withdrawn"));

    toggle()->click();
    settle([&] { return stored("garage")->value("active") == QVariant(true) && !withdrawn(); });
}

TEST_F(BusinessSectorsScreenTest, AnUnreadableListShowsInRedWithARetry)
{
    // Retries are scheduled on this virtual clock, so the test moves time itself instead of
    // waiting. It is put in place before the screen, which must find it when it starts loading.
    VirtualClock clock;
    ScopedClock clockScope{clock};
    put("garage", {{"name", "Garage"}, {"order", 1}});
    cloud.faults()->refuse("unavailable", "businessSectors");
    // Built by hand because open() waits for loaded(), while here the reads are refused from the
    // start.
    BusinessSectorsScreen::Deps deps;
    deps.user = sectorsUser(QStringLiteral("super_admin"));
    deps.documents = cloud.documents();
    screen = std::make_unique<BusinessSectorsScreen>(std::move(deps));
    screen->resize(900, 700);
    screen->show();
    // Each failure schedules the next attempt on the clock: run them until
    // the screen hears of one.
    QLabel* text = nullptr;
    // Every pass ends with either the failure label or a pending retry, which the advance then
    // fires. Two failures need an advance each and the third shows the label, so five passes leave
    // room to spare.
    for (int attempt = 0; attempt < 5 && !text; ++attempt) {
        ASSERT_TRUE(test::waitUntil([&] {
            text = screen->findChild<QLabel*>(QStringLiteral("sectorsFailureText"));
            return text != nullptr || clock.pendingTimers() > 0;
        }));
        if (!text)
            clock.advance(16000);
    }
    ASSERT_TRUE(text) << "the third failure in a row reaches the screen";
    EXPECT_TRUE(text->text().startsWith("Référentiel illisible : ")) << text->text().toStdString();
    EXPECT_EQ(text->property("textRole").toString(), "error") << "in red";
    EXPECT_TRUE(text->isVisibleTo(screen.get()));
    test::shootWidget(screen.get(), QStringLiteral("business_sectors_failure"));

    // The refusal is lifted before the click, so the retry itself can succeed.
    cloud.faults()->clear();
    screen->findChild<QPushButton*>(QStringLiteral("sectorsFailureRetry"))->click();
    settle([&] { return rows().size() == 1; });
    EXPECT_EQ(shownNames(), QStringList{"Garage"});
    screen.reset(); // before the clock it retried on
}

TEST_F(BusinessSectorsScreenTest, ARefusedWriteSaysSoAndShowsWhatTheStoreHolds)
{
    put("garage", {{"name", "Garage"}, {"order", 1}});
    open();
    settle([&] { return rows().size() == 1; });
    // Set once the row is on screen, so the list loads normally and the write from the click is
    // what gets refused.
    cloud.faults()->refuse("permission-denied", "businessSectors/");
    bool ended = false;
    // Not a one-shot connection: the same flag is cleared below and used again for the retry.
    QObject::connect(screen.get(), &BusinessSectorsScreen::written, screen.get(), [&ended] { ended = true; });
    rowOf("garage")->findChild<QCheckBox*>(QStringLiteral("sectorActive"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    test::drainEvents();
    ui::SnackBar* bar = ui::SnackBar::current(screen.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->kind(), ui::SnackKind::Failure);
    ASSERT_TRUE(bar->actionButton());
    EXPECT_EQ(bar->actionButton()->text(), "Réessayer");
    // The refused click had unticked the box, so finding it ticked shows that the screen went back
    // to the stored state.
    EXPECT_TRUE(rowOf("garage")->findChild<QCheckBox*>(QStringLiteral("sectorActive"))->isChecked())
        << "the switch is put back";

    cloud.faults()->clear();
    ended = false;
    bar->actionButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    // The retry repeats the refused change, to inactive, although the switch had returned to
    // active in the meantime.
    settle([&] { return stored("garage")->value("active") == QVariant(false); });
}
