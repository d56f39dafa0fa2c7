/*
 * Drives the contact sheet through its own widgets, over a seeded conversation, and checks what
 * comes out on three sides: the conversation handed back to the caller, the rows queued in the
 * outbox, and the state the controller then holds. Tests that need a sheet go through open(),
 * which notes the outbox rows already present so that queued() can report the new ones, and
 * result() then waits for the sheet to finish and takes its answer. The signed-in user is read
 * through a callback, so a test may change it before or after opening. The ContactSheetRules tests
 * need none of this and call the sheet's static functions for amounts, dates and mail links
 * directly.
 */
#include "contacts/ui/contact_sheet.h"

#include "session/sheets.h"
#include "store/daos/conversation_dao.h"
#include "store/daos/outbox_dao.h"
#include "tests/conversation/sending_world.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zerya;
using test::await;
using test::drainEvents;
using test::waitUntil;
using ui::ContactSheet;

namespace {

// Starts from an agent of tenant t1 and lays `extra` over it. QVariantMap::insert replaces an
// existing key, so {"role", "commercial"} changes the role and leaves the tenant alone.
models::AppUser sheetUser(const QVariantMap& extra)
{
    QVariantMap data{{"role", "agent"}, {"tenantId", "t1"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        data.insert(it.key(), it.value());
    return models::AppUser::fromMap(QStringLiteral("u1"), data);
}

// Holds one sheet at a time: `opened` is the task of the latest open(), and tests that loop over
// cases call closeSheets() before the next round.
class ContactSheetTest : public ::testing::Test, protected test::SendingWorld {
protected:
    ~ContactSheetTest() override
    {
        // The order matters: the sheets close while their task still exists, then the task goes,
        // and the base's world is destroyed after this body has run. The stage picker is shared
        // beyond the fixture, so it is emptied here, or one test's canned answer would still be in
        // place for the next.
        closeSheets();
        opened.reset();
        session::stagePicker.provide(nullptr);
    }

    // The conversation as the controller holds it.
    models::Conversation current()
    {
        // The selection can arrive after the event loop has turned, hence the wait. The return is
        // a copy, so tests can edit its fields before opening the sheet without touching what the
        // controller holds.
        waitUntil([&] { return chat->selected().has_value(); });
        return *chat->selected();
    }

    // Opens the sheet over the host for `conversation`, once its lists are in.
    ContactSheet* open(const models::Conversation& conversation, bool homeTenant = false)
    {
        ContactSheet::Services s;
        // Reads user_ at each call instead of capturing its value, which is what lets a test sign
        // the user out under an open sheet.
        s.user = [this] { return user_; };
        s.documents = cloud.documents();
        // With homeTenant the operator's tenant is the sheet's own t1. The tests that touch the
        // brevlo switch and the subscription amount open the sheet this way. Otherwise the two ids
        // differ.
        s.operatorTenantId = homeTenant ? QStringLiteral("t1") : QStringLiteral("op");
        s.openUrl = [](const QUrl&) { return true; };
        state::AppContext app;
        app.chat = chat.get();
        // Lets earlier work reach the outbox before the snapshot. A row landing after it would be
        // taken by queued() for one of the sheet's writes.
        drainEvents();
        before.clear();
        for (const auto& row : await(db->outboxDao().nextBatch(QStringLiteral("t1"))))
            before << row.localId;
        // A QCoro task runs at once up to its first suspension, so this call already starts the
        // sheet. The task stays pending in `opened` until the sheet finishes.
        opened.emplace(ContactSheet::open(&host, app, conversation, QStringLiteral("t1"), s));
        ContactSheet* sheet = openedSheet<ContactSheet>();
        // The lists load asynchronously. A test that picked a city before they were in would fail
        // in choose(), because findText would not find the entry.
        if (sheet)
            waitUntil([&] { return sheet->cityChoices().size() > 1 && !sheet->sectorChoices().isEmpty(); });
        return sheet;
    }

    // Moves the task out of `opened`, so it may be called once per open(). An empty optional from
    // the sheet is passed on as it is, and callers assert on it.
    std::optional<models::Conversation> result()
    {
        EXPECT_TRUE(waitUntil([&] { return opened->isReady(); }));
        return await(std::move(*opened));
    }

    // The outbox's kinds queued since the sheet opened, sorted: the writes
    // run side by side.
    QStringList queued()
    {
        // Each call drains and reads afresh, so a test can poll this inside waitUntil while the
        // writes are still landing.
        drainEvents();
        QStringList kinds;
        for (const auto& row : await(db->outboxDao().nextBatch(QStringLiteral("t1"))))
            // Opening the conversation marks it read, possibly late.
            if (!before.contains(row.localId) && row.kind != db::outbox_kind::markRead)
                kinds << row.kind;
        kinds.sort();
        return kinds;
    }

    // Picks an entry as a user would. setCurrentIndex alone does not emit activated, which Qt
    // keeps for user interaction, so the signal is sent by hand. A missing entry fails the test
    // but returns from this helper only, and the caller carries on.
    static void choose(QComboBox* box, const QString& text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }

    // What the editable form's stage field shows.
    static QString stageText(ContactSheet* sheet)
    {
        // The label is looked up inside the button, so a label of the same name elsewhere in the
        // sheet would not match.
        return sheet->findChild<QPushButton*>(QStringLiteral("stageField"))
            ->findChild<QLabel*>(QStringLiteral("stageText"))
            ->text();
    }

    // findChild searches the whole tree and needs both the object name and the type to match;
    // otherwise the result is null. Asking for QWidget accepts any kind of widget with that name.
    template<class W>
    static W* field(ContactSheet* sheet, const char* name)
    {
        return sheet->findChild<W*>(QString::fromLatin1(name));
    }

    void SetUp() override
    {
        // Two branches are stored so that a test can start on Kolwezi and either stay there or
        // move to Likasi.
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/cities/c1")).set({{"name", "Kolwezi"}}));
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/cities/c2")).set({{"name", "Likasi"}}));
    }

    // Empty means nobody is signed in. The default agent may edit the form.
    std::optional<models::AppUser> user_ = sheetUser({});
    // Empty until the first open(). It stays engaged after result(), holding a task that has been
    // moved from.
    std::optional<QCoro::Task<std::optional<models::Conversation>>> opened;
    QStringList before; // the outbox rows already there when the sheet opened
};

} // namespace

// Calls show() directly with an empty context, without the services that open() supplies. The
// await returning at all shows that no dialog was left waiting for an answer.
TEST_F(ContactSheetTest, NobodySignedInOpensNothing)
{
    const auto result = await(ContactSheet::show(&host, state::AppContext{}, current()));
    EXPECT_FALSE(result);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Spaces alone count as no name. The refusal has to show beside the field and in the snack bar,
// keep the sheet open, and leave the layout where it was.
TEST_F(ContactSheetTest, ABlankNameIsRefusedAndNothingIsWritten)
{
    ContactSheet* sheet = open(current());
    ASSERT_NE(sheet, nullptr);
    auto* company = field<QLineEdit>(sheet, "contactEntreprise");
    // The layout must settle before the company field is measured, or the later position checks
    // would compare against a place it was only passing through.
    test::drainEvents();
    const QPoint companyAt = company->mapTo(sheet, QPoint());
    auto* name = field<QLineEdit>(sheet, "contactName");
    name->setText(QStringLiteral("   "));
    field<QPushButton>(sheet, "contactSave")->click();
    auto* error = field<QLabel>(sheet, "contactNameError");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("Champ requis"));
    test::shootWidget(sheet->window(), QStringLiteral("contact-sheet-name-error"));
    ASSERT_NE(ui::SnackBar::current(sheet), nullptr);
    EXPECT_EQ(ui::SnackBar::current(sheet)->message(), QStringLiteral("Vérifiez les champs en rouge avant d'enregistrer."));
    // The task is still pending, so the refused save did not close the sheet.
    EXPECT_FALSE(opened->isReady());
    EXPECT_TRUE(queued().isEmpty());
    // The message's line keeps its room, and the message goes once a name is typed.
    test::drainEvents();
    EXPECT_EQ(company->mapTo(sheet, QPoint()), companyAt);
    // One more space leaves the name blank, so the message must stay. Only the letters that follow
    // make it a real name and hide the message.
    QTest::keyClick(name, Qt::Key_Space);
    EXPECT_TRUE(error->isVisible());
    QTest::keyClicks(name, QStringLiteral("Awa"));
    EXPECT_TRUE(error->isHidden());
    test::drainEvents();
    EXPECT_EQ(company->mapTo(sheet, QPoint()), companyAt);
}

// Five things change, namely name, company, city, stage and worker flag, and each gives its own
// outbox kind.
TEST_F(ContactSheetTest, SavingWritesEachChangeAndReturnsTheUpdatedConversation)
{
    // Stands in for the picker dialog and answers at once. The note is padded on purpose: " trop
    // cher " must come back as "trop cher", as the padded name and company must lose their spaces.
    session::stagePicker.provide([](QWidget*, state::AppContext,
                                       session::StagePickArgs) -> QCoro::Task<std::optional<session::StagePick>> {
        co_return session::StagePick{QStringLiteral("Perdu"), false, QStringLiteral("Prix"), QStringLiteral(" trop cher ")};
    });
    models::Conversation start = current();
    start.business.pays = QStringLiteral("RDC");
    start.business.latitude = -10.7;
    ContactSheet* sheet = open(start);
    ASSERT_NE(sheet, nullptr);
    test::shootWidget(sheet, QStringLiteral("contact_sheet"));
    field<QLineEdit>(sheet, "contactName")->setText(QStringLiteral(" Ben Mukendi "));
    field<QLineEdit>(sheet, "contactEntreprise")->setText(QStringLiteral(" Mukendi SARL "));
    choose(field<QComboBox>(sheet, "contactCity"), QStringLiteral("Likasi"));
    field<QPushButton>(sheet, "stageField")->click();
    // The picker's answer comes back through a coroutine. Saving before the label shows it could
    // save the form without the new stage.
    ASSERT_TRUE(waitUntil([&] { return stageText(sheet) == u"Perdu"; }));
    field<QCheckBox>(sheet, "workerSwitch")->setChecked(true);
    field<QPushButton>(sheet, "contactSave")->click();

    const std::optional<models::Conversation> saved = result();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->contactName, QStringLiteral("Ben Mukendi"));
    EXPECT_EQ(saved->business.entreprise, QStringLiteral("Mukendi SARL"));
    EXPECT_EQ(saved->stage, QStringLiteral("Perdu"));
    EXPECT_EQ(saved->lostReason, QStringLiteral("Prix"));
    EXPECT_EQ(saved->stageNote, QStringLiteral("trop cher"));
    // What the form does not show stays as it was.
    EXPECT_EQ(saved->business.pays, QStringLiteral("RDC"));
    EXPECT_EQ(saved->business.latitude, -10.7);
    // Waits for five or more rows and compares the exact list afterwards, so a missing or extra
    // kind is printed by the failure instead of showing up as a bare timeout.
    ASSERT_TRUE(waitUntil([&] { return queued().size() >= 5; }));
    EXPECT_EQ(queued(), (QStringList{"rename_contact", "set_stage", "set_worker", "update_business", "update_city"}));
    // The checks above read the returned copy; these read the controller, which may catch up
    // later.
    ASSERT_TRUE(waitUntil([&] { return current().city == QStringLiteral("Likasi"); }));
    EXPECT_TRUE(current().isWorker);
}

// The business record is written in both rounds, while the branch has its own write, which must
// appear only when the choice differs from the record the sheet was given.
TEST_F(ContactSheetTest, TheBranchIsWrittenOnlyWhenItChanges)
{
    struct Case {
        const char* name;
        QString choice; // empty: left alone
        std::optional<QString> branch;
        bool written;
    };
    const QList<Case> cases{
        {"\"— Aucune —\" clears the branch", QStringLiteral("— Aucune —"), std::nullopt, true},
        {"the same branch writes nothing", QString(), QStringLiteral("Kolwezi"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        models::Conversation start = current();
        // Both rounds start from Kolwezi on the copy, whatever the controller holds. The first
        // round clears the controller's branch, so the second also shows that an unchanged field
        // is not compared with the controller's value.
        start.city = QStringLiteral("Kolwezi");
        ContactSheet* sheet = open(start);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(field<QComboBox>(sheet, "contactCity")->currentText(), QStringLiteral("Kolwezi"));
        if (!c.choice.isEmpty())
            choose(field<QComboBox>(sheet, "contactCity"), c.choice);
        field<QPushButton>(sheet, "contactSave")->click();
        ASSERT_TRUE(result());
        // Seeing update_business proves that the save has reached the outbox. Without that wait,
        // the absence of update_city could just mean that nothing was queued yet.
        ASSERT_TRUE(waitUntil([&] { return queued().contains(QStringLiteral("update_business")); }));
        EXPECT_EQ(queued().contains(QStringLiteral("update_city")), c.written);
        if (c.written) {
            EXPECT_TRUE(waitUntil([&] { return current().city == c.branch; }));
        }
        closeSheets();
    }
}

// The typed number is reduced to its digits before it is compared, and those digits become the id
// of the conversation that opens: "+243 822-222-222" gives 243822222222. Seven digits are too few
// to move anything.
TEST_F(ContactSheetTest, OnlyANewWhatsappNumberMovesTheConversation)
{
    struct Case {
        const char* name;
        QString typed;
        std::optional<QString> moved;
    };
    // The case that moves must come last, since it changes the controller's selection and the
    // other two expect kConversation to be still selected.
    const QList<Case> cases{
        {"the same digits written with spaces, plus and dashes", QStringLiteral("+243 811-111"), std::nullopt},
        {"seven digits", QStringLiteral("8222222"), std::nullopt},
        {"a new number", QStringLiteral("+243 822-222-222"), QStringLiteral("243822222222")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactSheet* sheet = open(current());
        ASSERT_NE(sheet, nullptr);
        ui::SnackBar* before = ui::SnackBar::current(&host);
        // Clears a message left over from before, so that the one read after the save belongs to
        // this round.
        if (before)
            before->dismiss();
        field<QLineEdit>(sheet, "contactTelWhatsapp")->setText(c.typed);
        field<QPushButton>(sheet, "contactSave")->click();
        ASSERT_TRUE(result());
        if (c.moved) {
            ASSERT_TRUE(waitUntil([&] { return chat->selectedId() == c.moved; }));
            const auto doc = await(cloud.documents()->doc("tenants/t1/conversations/" + *c.moved).get(cloud::Source::Server));
            EXPECT_TRUE(doc.exists);
            ASSERT_NE(ui::SnackBar::current(&host), nullptr);
            EXPECT_EQ(ui::SnackBar::current(&host)->message(), QStringLiteral("Conversation ouverte avec le nouveau numéro 📱"));
        } else {
            // Nothing signals that a move did not happen, so pending events are run first and the
            // selection is checked after them.
            drainEvents();
            EXPECT_EQ(chat->selectedId(), kConversation);
        }
        closeSheets();
    }
}

// The brevlo date is set when the switch goes on without one, kept when one is already stored, and
// dropped when the switch goes off.
TEST_F(ContactSheetTest, TheOperatorSectionStampsBrevloAndReadsADecimalComma)
{
    struct Case {
        const char* name;
        QString since;
        bool hadBrevlo;
        bool brevlo;
        QString expected; // "today": the local date
    };
    const QList<Case> cases{
        {"turned on without a date: today", QString(), false, true, QStringLiteral("today")},
        {"on again: the first date stays", QStringLiteral("2025-03-01"), true, true, QStringLiteral("2025-03-01")},
        {"turned off: no date", QStringLiteral("2025-03-01"), true, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        models::Conversation start = current();
        start.business.brevloSince = c.since;
        start.business.hasBrevlo = c.hadBrevlo;
        ContactSheet* sheet = open(start, true);
        ASSERT_NE(sheet, nullptr);
        // In the second case the box is already checked, so setChecked changes nothing and the
        // stored date has to survive a save that never touched the switch.
        field<QCheckBox>(sheet, "brevloSwitch")->setChecked(c.brevlo);
        // The comma is the decimal mark: "12,5" is saved as 12.5 and written back with two
        // decimals as "12,50".
        field<QLineEdit>(sheet, "contactMontantAbo")->setText(QStringLiteral("12,5"));
        field<QPushButton>(sheet, "contactSave")->click();
        const std::optional<models::Conversation> saved = result();
        ASSERT_TRUE(saved);
        // Built from the app's clock in local time, because the UTC date can be a day off around
        // midnight.
        const QString today = zerya::now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        EXPECT_EQ(saved->business.brevloSince, c.expected == u"today" ? today : c.expected);
        EXPECT_EQ(saved->business.hasBrevlo, c.brevlo);
        EXPECT_EQ(saved->business.montantAbonnement, 12.5);
        EXPECT_EQ(ContactSheet::amountText(saved->business.montantAbonnement), QStringLiteral("12,50"));
        closeSheets();
    }
}

// Empty text and text that is not a number give no amount, not zero, and a second comma makes the
// whole text unreadable. Surrounding spaces are ignored. When written, a whole amount carries no
// decimals and any other shown here carries two.
TEST(ContactSheetRules, AmountsReadAndWrite)
{
    const QList<std::pair<QString, std::optional<double>>> read{
        {QStringLiteral("12,5"), 12.5}, {QStringLiteral(" 12 "), 12.0}, {QStringLiteral("douze"), std::nullopt},
        {QString(), std::nullopt},      {QStringLiteral("1,2,3"), std::nullopt},
    };
    for (const auto& [text, amount] : read)
        EXPECT_EQ(ContactSheet::amountOf(text), amount) << text.toStdString();
    EXPECT_EQ(ContactSheet::amountText(std::nullopt), QString());
    EXPECT_EQ(ContactSheet::amountText(12.0), QStringLiteral("12"));
    EXPECT_EQ(ContactSheet::amountText(12.5), QStringLiteral("12,50"));
    // Guards the pair: both functions must agree on the decimal mark, or opening and saving a
    // record would change its amount.
    EXPECT_EQ(ContactSheet::amountOf(ContactSheet::amountText(1500.5)), 1500.5) << "read back as written";
}

// Text that is empty or no date opens the picker on today. A date outside the range is pulled to
// the nearer end: 2040-05-01 becomes 2032-01-01 and 2012-02-03 becomes 2021-01-01. Today is passed
// in, so the result does not depend on the day the test runs.
TEST(ContactSheetRules, TheEndDatePickerOpensInsideItsRange)
{
    const QDate today(2026, 6, 10);
    const QList<std::pair<QString, QDate>> cases{
        {QStringLiteral("2027-03-04"), QDate(2027, 3, 4)},  {QStringLiteral(" 2027-03-04 "), QDate(2027, 3, 4)},
        {QString(), today},                                 {QStringLiteral("bientôt"), today},
        {QStringLiteral("2040-05-01"), QDate(2032, 1, 1)}, {QStringLiteral("2012-02-03"), QDate(2021, 1, 1)},
    };
    for (const auto& [text, initial] : cases) {
        const ContactSheet::DateRange r = ContactSheet::endDateRange(text, today);
        EXPECT_EQ(r.first, QDate(2021, 1, 1));
        EXPECT_EQ(r.last, QDate(2032, 1, 1));
        EXPECT_EQ(r.initial, initial) << text.toStdString();
    }
}

TEST_F(ContactSheetTest, RightsChooseTheReadOnlyForm)
{
    struct Case {
        const char* name;
        // An empty map and no map differ: the first is the plain agent from sheetUser, the second
        // is nobody at all.
        std::optional<QVariantMap> user; // none: nobody signed in
        bool editable;
        bool stageField;
    };
    const QList<Case> cases{
        {"an agent edits", QVariantMap{}, true, false},
        {"a sales agent without rights", QVariantMap{{"role", "commercial"}}, false, false},
        {"a sales agent who sets stages", QVariantMap{{"role", "commercial"}, {"canSetStage", true}}, false, true},
        {"nobody signed in", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before open(), because the sheet asks for the user while it builds its form.
        user_ = c.user ? std::optional(sheetUser(*c.user)) : std::nullopt;
        ContactSheet* sheet = open(current());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->isEditable(), c.editable);
        // Both forms exist in every case and only their visibility changes, so the lookups are not
        // null even for the hidden one.
        EXPECT_EQ(field<QWidget>(sheet, "contactForm")->isVisible(), c.editable);
        EXPECT_EQ(field<QWidget>(sheet, "readOnlyNotice")->isVisible(), !c.editable);
        // This field belongs to the read-only form. An agent who can edit has the other one,
        // stageField, and does not see this.
        EXPECT_EQ(field<QWidget>(sheet, "stageFieldImmediate")->isVisible(), c.stageField);
        closeSheets();
    }
}

TEST_F(ContactSheetTest, ASheetRedrawnAfterSignOutTurnsReadOnly)
{
    ContactSheet* sheet = open(current());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isEditable());
    // Changing the user does not reach the sheet by itself; refresh() makes it ask again.
    user_.reset();
    sheet->refresh();
    EXPECT_FALSE(sheet->isEditable());
    EXPECT_FALSE(field<QWidget>(sheet, "contactForm")->isVisible());
}

TEST_F(ContactSheetTest, AStagePickedInTheReadOnlySheetIsSavedAtOnce)
{
    session::stagePicker.provide([](QWidget*, state::AppContext,
                                       session::StagePickArgs) -> QCoro::Task<std::optional<session::StagePick>> {
        co_return session::StagePick{QStringLiteral("Gagné"), true, std::nullopt, QString()};
    });
    user_ = sheetUser({{"role", "commercial"}, {"canSetStage", true}});
    ContactSheet* sheet = open(current());
    ASSERT_NE(sheet, nullptr);
    // No save button is pressed here. The click runs the picker and its answer is written straight
    // away, as the only new row in the outbox.
    field<QPushButton>(sheet, "stageFieldImmediate")->click();
    ASSERT_TRUE(waitUntil([&] { return ui::SnackBar::current(sheet) != nullptr; }));
    EXPECT_EQ(ui::SnackBar::current(sheet)->message(), QStringLiteral("Étape enregistrée : Gagné ✅"));
    EXPECT_EQ(queued(), QStringList{"set_stage"});
    EXPECT_TRUE(waitUntil([&] { return current().stage == QStringLiteral("Gagné"); }));
}

TEST_F(ContactSheetTest, TheFormStartsFromTheStoredRecord)
{
    models::Conversation start = current();
    // A sector meant to be absent from the loaded list, which the sheet must still offer so that
    // saving does not lose it.
    start.business.secteur = QStringLiteral("Orfèvrerie");
    start.business.montantAbonnement = 12.5;
    start.business.telAppel = QStringLiteral("0812");
    start.business.email = QStringLiteral("ben@mukendi.cd");
    ContactSheet* sheet = open(start, true);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(field<QLineEdit>(sheet, "contactTelWhatsapp")->text(), start.phone);
    EXPECT_EQ(field<QLineEdit>(sheet, "contactMontantAbo")->text(), QStringLiteral("12,50"));
    // open() waits only for a list that is not empty, which the stored sector alone could satisfy.
    // More than one entry means that the loaded sectors are in too.
    ASSERT_TRUE(waitUntil([&] { return sheet->sectorChoices().size() > 1; }));
    EXPECT_EQ(sheet->sectorChoices().first(), QStringLiteral("Orfèvrerie")) << "kept first when the list lacks it";
    EXPECT_EQ(field<QComboBox>(sheet, "contactSecteur")->currentText(), QStringLiteral("Orfèvrerie"));
    // Too short a call number falls back on the WhatsApp digits.
    EXPECT_NE(field<QPushButton>(sheet, "chipWhatsapp"), nullptr);
    EXPECT_NE(field<QPushButton>(sheet, "chipCall"), nullptr);
    EXPECT_NE(field<QPushButton>(sheet, "chipEmail"), nullptr);
    EXPECT_FALSE(field<QWidget>(sheet, "stageNoteBox")->isVisible());
}

// A pick without a stage means leaving the pipeline. That is still a change: the stage and its old
// note are both cleared and set_stage is queued.
TEST_F(ContactSheetTest, LeavingThePipelineSavesNoStage)
{
    session::stagePicker.provide([](QWidget*, state::AppContext,
                                       session::StagePickArgs) -> QCoro::Task<std::optional<session::StagePick>> {
        co_return session::StagePick{std::nullopt, false, std::nullopt, QString()};
    });
    models::Conversation start = current();
    start.stage = QStringLiteral("Prospect");
    start.stageNote = QStringLiteral("rappeler lundi");
    ContactSheet* sheet = open(start);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(field<QLabel>(sheet, "stageNoteBox")->isVisible());
    EXPECT_EQ(field<QLabel>(sheet, "stageNoteBox")->text(), QStringLiteral("ℹ️ Observation (Prospect) : rappeler lundi"));
    field<QPushButton>(sheet, "stageField")->click();
    ASSERT_TRUE(waitUntil([&] { return stageText(sheet) == u"Hors pipeline"; }));
    field<QPushButton>(sheet, "contactSave")->click();
    const std::optional<models::Conversation> saved = result();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->stage, std::nullopt);
    // The picker gave an empty string as the note, and it must be saved as no note at all.
    EXPECT_EQ(saved->stageNote, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return queued().contains(QStringLiteral("set_stage")); }));
}

// In a mailto link, what follows a "?" is read as headers and body. The whole stored text must
// therefore stay in the path, where path() gives it back decoded, question mark included.
TEST(ContactSheetRules, AStoredAddressCannotAddMailHeaders)
{
    EXPECT_EQ(ContactSheet::mailtoUrl(QStringLiteral(" ben@mukendi.cd ")).toString(), QStringLiteral("mailto:ben@mukendi.cd"));
    const QUrl crafted = ContactSheet::mailtoUrl(QStringLiteral("a@b.cd?attach=/etc/passwd&body=x"));
    EXPECT_FALSE(crafted.hasQuery());
    EXPECT_EQ(crafted.path(), QStringLiteral("a@b.cd?attach=/etc/passwd&body=x"));
}
