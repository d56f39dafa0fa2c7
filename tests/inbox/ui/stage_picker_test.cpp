/*
 * Exercises the sheet that moves a conversation to a sales stage. The fixture signs in, installs
 * the cloud services and stores four stages, then builds sheets whose callback appends every
 * decision to a shared list. Tests click rows by object name and compare what was handed over:
 * stage, lost reason, won flag and note. A lost stage goes through a second dialog before anything
 * is recorded. The last test uses the public show call, whose task must finish once a choice is
 * made.
 */
#include "inbox/ui/stage_picker.h"

#include "contacts/stage_repository.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zerya;
using models::SaleStage;
using test::await;
using ui::StageSheet;

namespace {

// One decision as the sheet reports it. An empty stage means that the row for no stage was picked;
// an empty reason means that none was given.
struct Choice {
    std::optional<QString> stage;
    std::optional<QString> reason;
    bool won = false;
    QString note;
};

// The stored stages cover the cases the rows distinguish: a plain stage, a won one without and one
// with a description, and a lost one.
class StagePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        // The stages are written in one batch and awaited, so they exist before a sheet reads
        // them.
        auto batch = cloud.documents()->batch();
        add(batch, "s0", "Nouveau", 0, false, false, "");
        add(batch, "s1", "Client", 1, true, false, "");
        add(batch, "s2", "Signé", 2, true, false, "Contrat reçu");
        add(batch, "s3", "Perdu", 3, false, true, "");
        await(batch.commit());
    }
    void TearDown() override { cloud::resetCloudApp(); }

    void add(cloud::WriteBatch& batch, const QString& id, const QString& name, int order, bool won, bool lost,
             const QString& description)
    {
        SaleStage s;
        s.name = name;
        s.order = order;
        s.isWon = won;
        s.isLost = lost;
        s.description = description;
        batch.set(cloud.documents()->doc("tenants/t1/stages/" + id), s.toMap());
    }

    // Waits for the row of Perdu, the stage with the highest order, before returning, so callers
    // can click rows straight away. EXPECT is used since ASSERT cannot appear in a function that
    // returns a value. The callback keeps the fixture's address, and choices accumulate across the
    // sheets of one test.
    std::unique_ptr<StageSheet> sheet(std::optional<QString> current, std::optional<QString> note = std::nullopt)
    {
        auto repo = std::make_shared<data::StageRepository>("t1", cloud.documents());
        auto s = std::make_unique<StageSheet>(repo, "Awa", current, note, [this](auto stage, auto reason, bool won, QString n) {
            choices.push_back({stage, reason, won, n});
        });
        s->show();
        EXPECT_TRUE(test::waitUntil([&] { return s->findChild<QPushButton*>("stageRow_Perdu") != nullptr; }));
        return s;
    }
    static QPushButton* row(StageSheet* s, const QString& name)
    {
        return s->findChild<QPushButton*>("stageRow_" + name);
    }
    // The mark is a label that exists only on the chosen row, so its presence is the answer. The
    // row itself must exist, as it is dereferenced.
    static bool checked(StageSheet* s, const QString& name)
    {
        return row(s, name)->findChild<QLabel*>("stageCheck") != nullptr;
    }
    static QString subtitle(StageSheet* s, const QString& name)
    {
        auto* label = row(s, name)->findChild<QLabel*>("stageSubtitle");
        return label ? label->text() : QString();
    }

    test::CloudFixture cloud;
    std::vector<Choice> choices;
};

} // namespace

TEST_F(StagePickerTest, CheckMarksAndSubtitles)
{
    const auto none = sheet(std::nullopt);
    EXPECT_TRUE(checked(none.get(), "none"));
    EXPECT_FALSE(checked(none.get(), "Nouveau"));
    EXPECT_EQ(subtitle(none.get(), "Nouveau"), "");
    EXPECT_EQ(subtitle(none.get(), "Client"), "Déclare la conversion : la fiche CRM passe en Client");
    // The stage's own description comes first and the conversion warning follows on a new line;
    // Client, without a description, shows the warning alone.
    EXPECT_EQ(subtitle(none.get(), "Signé"), "Contrat reçu\nDéclare la conversion : la fiche CRM passe en Client");

    // An unknown name and an empty one are both different from no stage at all: they check no row,
    // not even none, which is reserved for a missing value.
    for (const QString& current : {QStringLiteral("Inconnu"), QString()}) {
        const auto s = sheet(current);
        for (const char* name : {"none", "Nouveau", "Client", "Signé", "Perdu"})
            EXPECT_FALSE(checked(s.get(), name)) << current.toStdString() << name;
    }
    // The temporary sheet lives until the full expression ends, so checked still has a valid
    // widget to inspect.
    EXPECT_TRUE(checked(sheet(QStringLiteral("Client")).get(), "Client"));
}

TEST_F(StagePickerTest, ChoicesHandOverStageWonFlagAndTrimmedNote)
{
    auto s = sheet(QStringLiteral("Nouveau"), QStringLiteral("ancienne"));
    auto* note = s->findChild<QLineEdit*>("stageNote");
    EXPECT_EQ(note->text(), "ancienne");
    EXPECT_EQ(note->maxLength(), 300);
    // Blanks replace the earlier note and must come out as an empty note, neither as spaces nor as
    // the old text.
    note->setText("   ");
    row(s.get(), "none")->click();
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].stage, std::nullopt);
    EXPECT_EQ(choices[0].reason, std::nullopt);
    EXPECT_FALSE(choices[0].won);
    EXPECT_EQ(choices[0].note, "");

    s = sheet(std::nullopt);
    s->findChild<QLineEdit*>("stageNote")->setText("  Rappeler lundi ");
    row(s.get(), "Client")->click();
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[1].stage, "Client");
    // The won flag comes from the stored stage, not from its position or name.
    EXPECT_TRUE(choices[1].won);
    EXPECT_EQ(choices[1].note, "Rappeler lundi");
}

TEST_F(StagePickerTest, LostStageAsksWhyWithTheDefaultReasons)
{
    auto s = sheet(std::nullopt);
    row(s.get(), "Perdu")->click();
    ASSERT_TRUE(test::waitUntil([&] { return s->lostReasonDialog() != nullptr; }));
    QStringList offered;
    for (auto* b : s->lostReasonDialog()->findChildren<QPushButton*>("lostReasonOption"))
        offered << b->text();
    // The option without a reason is added after the defaults, which is why the last button is
    // used further down to decline giving one.
    EXPECT_EQ(offered, data::defaultLostReasons() + QStringList{"Sans motif précis"});

    // Dismissing asks nothing more and leaves the sheet usable.
    s->lostReasonDialog()->reject();
    ASSERT_TRUE(test::waitUntil([&] { return s->lostReasonDialog() == nullptr; }));
    EXPECT_TRUE(choices.empty());

    row(s.get(), "Perdu")->click();
    ASSERT_TRUE(test::waitUntil([&] { return s->lostReasonDialog() != nullptr; }));
    auto options = s->lostReasonDialog()->findChildren<QPushButton*>("lostReasonOption");
    // The third option is Pas de budget. One click both answers the dialog and hands over the
    // choice, with no further confirmation.
    options[2]->click();
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].stage, "Perdu");
    EXPECT_EQ(choices[0].reason, "Pas de budget");
    EXPECT_FALSE(choices[0].won);

    s = sheet(std::nullopt);
    row(s.get(), "Perdu")->click();
    ASSERT_TRUE(test::waitUntil([&] { return s->lostReasonDialog() != nullptr; }));
    s->lostReasonDialog()->findChildren<QPushButton*>("lostReasonOption").last()->click();
    ASSERT_EQ(choices.size(), 2u);
    // Picking the last option still records a choice, but its label is not passed on as a reason.
    EXPECT_EQ(choices[1].reason, std::nullopt);
}

TEST_F(StagePickerTest, ShowClosesAfterAChoice)
{
    QWidget window;
    window.resize(400, 800);
    window.show();
    // Starts with a value no stage has, so a callback that never ran can be told apart from one
    // that delivered no stage.
    std::optional<QString> got = QStringLiteral("unset");
    auto task = ui::StagePicker::show(
        &window, "3 conversation(s)", std::nullopt,
        [&](std::optional<QString> stage, std::optional<QString>, bool, QString) { got = stage; }, "t1", std::nullopt,
        cloud.documents());
    StageSheet* s = nullptr;
    // The sheet is created inside show, so it has to be found through the top-level windows.
    // Waiting for the row as well makes sure the stages have loaded before the click.
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = w->findChild<StageSheet*>())
                s = found;
        return s && row(s, "Nouveau");
    }));
    EXPECT_EQ(s->findChild<QLabel*>("stageTitle")->text(), "Étape de vente — 3 conversation(s)");
    row(s, "Nouveau")->click();
    // Returns once the task of show completes, which is what proves that the choice closed the
    // sheet.
    await(std::move(task));
    EXPECT_EQ(got, "Nouveau");
}
