/*
 * Exercises the form that records an intervention, the two text functions behind it and the opener
 * that shows it under a registered name. The fixture runs on the embedded store with a virtual
 * clock; open() builds a form whose assign callback and saved signal leave their traces in fixture
 * fields. A test then seeds records or settings, opens the form, types a description and awaits
 * save(). What was done is read back from the store, the conversation's messages and those fields.
 * Settings and earlier records load after the form is built, so tests wait for them before relying
 * on them.
 */
#include "operations/ui/interventions/intervention_sheet.h"

#include "base/clock.h"
#include "operations/register.h"
#include "session/section_registry.h"
#include "tests/operations/intervention_world.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zerya;
using ui::InterventionForm;

namespace {

TEST(InterventionSuggestions, ContainsWhateverTheCase)
{
    const QStringList all{"Réglage WiFi", "Câblage réseau", "Mise à jour"};
    // A query of blanks only counts as no query and gives the whole list back in its order.
    EXPECT_EQ(ui::interventionSuggestions(all, "  "), all);
    // The query is trimmed and its accented capital matches too: " RÉ" finds the start of
    // "Réglage" and the start of "réseau" further inside the second entry.
    EXPECT_EQ(ui::interventionSuggestions(all, " RÉ"), (QStringList{"Réglage WiFi", "Câblage réseau"}));
    EXPECT_EQ(ui::interventionSuggestions(all, "wifi"), (QStringList{"Réglage WiFi"}));
    EXPECT_TRUE(ui::interventionSuggestions(all, "imprimante").isEmpty());
}

TEST(InterventionNotice, TextNamesDateModeAndTechnician)
{
    EXPECT_EQ(ui::interventionNoticeText("distance", "Jean", QDate(2026, 3, 7)),
              "Bonjour, votre assistance du 07/03/2026 (à distance) a bien été enregistrée par Jean. Si vous avez "
              "d'autres questions ou une difficulté, n'hésitez pas à nous écrire ici. Merci !");
    // "atelier" is not "distance", so it is worded as on site.
    EXPECT_TRUE(ui::interventionNoticeText("atelier", "Jean", QDate(2026, 3, 7)).contains("(sur place)"));
}

class InterventionFormTest : public ::testing::Test, protected test::InterventionWorld {
protected:
    // Members exist before this body runs, so the clock is ready to be installed. The base class
    // has already signed in by then, before the virtual time applies.
    InterventionFormTest() { Clock::setCurrent(&clock); }
    ~InterventionFormTest() override
    {
        // The form goes first, while the host and the store of the base class still exist.
        // Deleting a child also takes it off its Qt parent, so the host does not delete it again.
        // When a test left the pointer null, nothing happens.
        delete form;
        Clock::setCurrent(nullptr);
    }

    InterventionForm* open(models::Conversation conversation)
    {
        ui::InterventionFormDeps deps;
        deps.tenantId = "t1";
        deps.conversation = std::move(conversation);
        deps.technicianUid = "u1";
        deps.technicianName = "Jean";
        deps.documents = cloud.documents();
        deps.host = &host;
        // Stands in for the real assignment and only notes its arguments, for example
        // "243810000001|u1|Jean". An empty list afterwards proves that no assignment was asked
        // for.
        deps.assign = [this](QString id, QString uid, QString name) -> QCoro::Task<void> {
            assigned << (id + "|" + uid + "|" + name);
            co_return;
        };
        form = new InterventionForm(std::move(deps), &host);
        // The connection has no context object and ends with the form, which the destructor
        // deletes before the fixture's fields go.
        QObject::connect(form, &InterventionForm::saved, [this] { saved = true; });
        // isVisible() is true only for a widget whose parents are shown as well, so the check on
        // the notice would prove nothing on a form never shown.
        form->show();
        test::drainEvents();
        return form;
    }
    static models::Conversation conversation(std::optional<QString> assignedTo, bool windowOpen)
    {
        models::Conversation c;
        c.conversationId = "243810000001";
        c.phone = "243810000001";
        // A blank name, not an empty one, so that the label has to fall back to the phone number.
        c.contactName = "  ";
        c.assignedTo = assignedTo;
        if (windowOpen)
            c.windowExpiresAt = zerya::now().addSecs(3600);
        return c;
    }
    void type(const QString& text)
    {
        auto* field = form->findChild<QLineEdit*>("interventionDescription");
        // QLineEdit emits textEdited for a user's typing but not for setText(), so the signal is
        // sent by hand to start what the form does on typing.
        field->setText(text);
        emit field->textEdited(text);
    }
    QList<QVariantMap> messages() const
    {
        QList<QVariantMap> out;
        for (const auto& d :
             test::await(cloud.documents()->collection("tenants/t1/conversations/243810000001/messages").get()).docs)
            out << d.data;
        return out;
    }
    // Counts every record of the workspace, those seeded with put() included.
    int stored() const { return int(test::await(cloud.documents()->collection("tenants/t1/interventions").get()).docs.size()); }

    VirtualClock clock{QDateTime(QDate(2026, 3, 7), QTime(10, 0), Qt::UTC)};
    // Stays null in the test that goes through the opener, because that sheet makes its own form.
    InterventionForm* form = nullptr;
    QStringList assigned;
    bool saved = false;
};

TEST_F(InterventionFormTest, DescriptionIsRequiredAndSuggested)
{
    // Three records make two suggestions: the first two differ in case only, and the spelling of
    // the later one, of 2 March, is kept.
    put("1", record("u1", QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC), "réglage wifi"));
    put("2", record("u1", QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC), "Réglage WiFi"));
    put("3", record("u1", QDateTime(QDate(2026, 3, 3), QTime(9, 0), Qt::UTC), "Câblage"));
    open(conversation(std::nullopt, false));
    EXPECT_EQ(form->findChild<QLabel*>("interventionFormClient")->text(), "+243810000001");
    ASSERT_TRUE(test::waitUntil([&] { return form->suggestions().size() == 2; }));
    EXPECT_EQ(form->suggestions(), (QStringList{"Câblage", "Réglage WiFi"}));

    // Blanks are no description: save() shows the error and writes nothing, so the count stays at
    // the three seeded records.
    type("   ");
    test::await(form->save());
    EXPECT_EQ(form->findChild<QLabel*>("interventionDescriptionError")->text(), "La description est obligatoire.");
    EXPECT_FALSE(saved);
    EXPECT_EQ(stored(), 3);
    // Sentences start with a capital.
    type("changé le câble. testé");
    EXPECT_EQ(form->findChild<QLineEdit*>("interventionDescription")->text(), "Changé le câble. Testé");
}

TEST_F(InterventionFormTest, SaveAssignsAndWritesTheNoticeInsideTheWindow)
{
    // The conversation belongs to "u9" and the technician is "u1", so saving must reassign it; the
    // open window lets the notice go out as a plain text message.
    open(conversation(QStringLiteral("u9"), true));
    form->findChild<QPushButton*>("interventionModeDistance")->click();
    type("  Mise à jour du logiciel ");
    test::await(form->save());
    EXPECT_TRUE(saved);
    const auto docs = test::await(cloud.documents()->collection("tenants/t1/interventions").get()).docs;
    ASSERT_EQ(docs.size(), 1);
    const models::Intervention i = models::Intervention::fromMap(docs.first().id, docs.first().data);
    EXPECT_EQ(i.description, "Mise à jour du logiciel");
    EXPECT_EQ(i.mode, "distance");
    EXPECT_EQ(i.byName, "Jean");
    EXPECT_EQ(assigned, (QStringList{"243810000001|u1|Jean"}));
    const QList<QVariantMap> sent = messages();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("type"), "text");
    // The mode chosen with the button reaches the notice as well as the record.
    EXPECT_TRUE(sent.first().value("text").toString().contains("(à distance)"));
}

TEST_F(InterventionFormTest, AlreadyAssignedAndNotifyOffWritesNoMessage)
{
    // Stored before the form opens, since the form reads it on its own. A missing setting counts
    // as on, so the wait below shows that the stored value has arrived.
    test::await(data::InterventionRepository("t1", cloud.documents()).saveSettings(false));
    // The window is open here, so a missing message can only come from the setting. The
    // conversation is already the technician's, hence no assignment.
    open(conversation(QStringLiteral("u1"), true));
    ASSERT_TRUE(test::waitUntil([&] { return !form->settings().notify; }));
    EXPECT_FALSE(form->findChild<QWidget*>("interventionNotice")->isVisible());
    type("Installation");
    test::await(form->save());
    EXPECT_TRUE(saved);
    EXPECT_TRUE(assigned.isEmpty());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(stored(), 1);
}

TEST_F(InterventionFormTest, OpenedByNameOnTheStoredConversation)
{
    // Must run before sheetOpener() is asked, because it makes the name known.
    registerOperations();
    // The opener is given only the conversation's id; the name and phone in the label come from
    // this document.
    test::await(cloud.documents()
                    ->doc("tenants/t1/conversations/243810000001")
                    .set({{"contactName", "Awa"}, {"phone", "243810000001"}, {"assignedTo", "u1"}}));
    ui::ScreenArgs args;
    args.params = {{"conversationId", "243810000001"}, {"tenantId", "t1"}, {"uid", "u1"}, {"userName", "Jean"}};
    test::await(data::InterventionRepository("t1", cloud.documents()).saveSettings(false));
    const ui::SheetOpener opener = ui::sheetOpener(QStringLiteral("InterventionSheet"));
    ASSERT_TRUE(opener);
    // The task is kept and not awaited yet: it ends with the sheet, and the sheet needs the steps
    // below to be saved.
    QCoro::Task<QVariant> running = opener(&host, args);
    InterventionForm* shown = openedSheet<InterventionForm>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->findChild<QLabel*>("interventionFormClient")->text(), "Awa · +243810000001");
    // The opener hears that it was recorded.
    ASSERT_TRUE(test::waitUntil([&] { return !shown->settings().notify; }));
    auto* description = shown->findChild<QLineEdit*>("interventionDescription");
    // type() works on the fixture's own form, which is null here, so its two steps are repeated on
    // the shown one.
    description->setText("Installation");
    emit description->textEdited("Installation");
    test::await(shown->save());
    EXPECT_EQ(test::await(std::move(running)), QVariant(true));
    EXPECT_EQ(stored(), 1);
    // A path-like id never reaches the store.
    args.params.insert("conversationId", "a/b");
    // The first sheet is cleared away so that the scan of windows below can find a form only if
    // the refused call had shown one.
    closeSheets();
    // An invalid QVariant means nothing was recorded, as opposed to the true of a saved sheet.
    EXPECT_FALSE(test::await(opener(&host, args)).isValid());
    test::drainEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top != &host && top->isVisible() && top->findChild<InterventionForm*>());
}

} // namespace
