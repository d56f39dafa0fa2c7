/*
 * Checks the sheet that sends or schedules a template, from its pure parsing rules to whole
 * sending sessions against a fake functions server. The fixture's server keeps a pool of 750
 * recipients that successive broadcasts drain, and its services replace the stage list, the recent
 * contacts, the scheduler and the date picker. Tests change widgets, call press() to run one send
 * to its end, then compare the messages shown with the requests the server recorded. Time is
 * virtual, so delayed recounts happen when a test advances the clock.
 */
#include "templates/ui/send_template_sheet.h"

#include "base/clock.h"
#include "common/documents/spreadsheet_reader.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using ui::SendTemplateSheet;

namespace {

class SendSheetTest : public ::testing::Test {
protected:
    SendSheetTest()
    {
        // 750 recipients in all, whatever the batch size asked.
        server.on("broadcastTemplate", [this](const FakeFunctionsServer::Request& r) {
            const QVariantMap args = r.data.toMap();
            const int size = args.value("batchSize").toInt();
            // With 750 pending and batches of 300, the calls queue 300, 300 and 150. On the last
            // one 150 - 300 is negative, so left is held at 0 and queued is the 150 that remained.
            const int left = std::max(0, m_pending.load() - size);
            const int queued = m_pending.load() - left;
            m_pending = left;
            const QString campaign = args.value("campaignId").toString();
            // A new id is made only when the request carries none; otherwise the same id is
            // echoed. A second "camp" number would therefore reveal that the sheet had lost its
            // campaign.
            return FakeFunctionsServer::Reply::ok(QVariantMap{
                {"queued", queued},
                {"remaining", left},
                {"campaignId", campaign.isEmpty() ? QStringLiteral("camp") + QString::number(++m_campaigns) : campaign}});
        });
        // The same figures answer any filter. They fit together as 750 - 20 - 5 = 725; the 3
        // undated contacts are not part of that subtraction.
        server.on("countConversations", [](const FakeFunctionsServer::Request&) {
            return FakeFunctionsServer::Reply::ok(
                QVariantMap{{"total", 900}, {"filtered", 750}, {"lost", 20}, {"workers", 5}, {"noDate", 3}, {"net", 725}});
        });
    }

    // Returns once the first audience count is over, so tests start from settled figures and a
    // request log that already holds that count.
    std::unique_ptr<SendTemplateSheet> open(ui::SendTemplateArgs args = defaultArgs())
    {
        SendTemplateSheet::Services s;
        const QString url = server.url();
        s.repository = [url] { return data::TemplateRepository(data::CallableClient(url, nullptr)); };
        s.loadStages = []() -> QCoro::Task<QStringList> { co_return QStringList{"Nouveau", "Devis"}; };
        // A single local contact, which is why the preview has one row when no age bound is set.
        s.recentRecipients = [](std::optional<QString>, std::optional<QString>) -> QCoro::Task<QList<data::LocalRecipient>> {
            co_return QList<data::LocalRecipient>{{"Awa", "243810000001"}};
        };
        // Throwing inside the coroutine makes the failure surface where the task is awaited. The
        // request is recorded only on success, so an empty scheduled means that nothing was
        // accepted.
        s.schedule = [this](data::ScheduledTemplate request) -> QCoro::Task<void> {
            if (scheduleFailure)
                throw std::runtime_error("disque plein");
            scheduled = request;
            co_return;
        };
        // Answers at once in place of a dialog, so a click on the time button has its full effect
        // before click() returns.
        s.pickDateTime = [](QWidget*, QDateTime) -> std::optional<QDateTime> {
            return QDateTime(QDate(2026, 2, 1), QTime(9, 30));
        };
        auto sheet = std::make_unique<SendTemplateSheet>(args, std::nullopt, s, [this] { ++closed; });
        sheet->resize(420, 900);
        // The qualified call reaches the plain QWidget method whatever show() the sheet declares
        // itself.
        sheet->QWidget::show();
        EXPECT_TRUE(test::waitUntil([&] { return !sheet->counting(); }));
        return sheet;
    }

    // The header uses {{2}} alone while the body uses both variables, so filling it correctly
    // requires the variable's number and not its rank within the header.
    static ui::SendTemplateArgs defaultArgs()
    {
        ui::SendTemplateArgs a;
        a.body = "Bonjour {{1}}, votre offre {{2}}";
        a.header = "Offre {{2}}";
        a.language = "fr";
        a.name = "promo";
        a.tenantId = "t1";
        a.variableCount = 2;
        a.initialStage = "Devis";
        return a;
    }

    // Counting requests land in the same log, so they are filtered out here; the order of sending
    // is kept.
    QList<QVariantMap> broadcasts() const
    {
        QList<QVariantMap> out;
        for (const auto& r : server.requests())
            if (r.function == "broadcastTemplate")
                out << r.data.toMap();
        return out;
    }

    // Awaits send() directly instead of clicking, so the batch has been answered and the sheet
    // updated by the time this returns.
    static void press(SendTemplateSheet& sheet) { await(sheet.send()); }

    // An empty string means that no message is showing, which one test relies on to prove silence.
    static QString snack(const QWidget& on)
    {
        const ui::SnackBar* bar = ui::SnackBar::current(&on);
        return bar ? bar->message() : QString();
    }

    // The clock must be declared before the ScopedClock that refers to it: members are built in
    // this order and destroyed in reverse.
    VirtualClock clock;
    ScopedClock scoped{clock};
    FakeFunctionsServer server;
    std::atomic<int> m_pending{750};
    std::atomic<int> m_campaigns{0};
    bool scheduleFailure = false;
    std::optional<data::ScheduledTemplate> scheduled;
    int closed = 0;
};

} // namespace

// A batch size is held between 1 and 500, and text that is not a number gives 300. An age bound
// has no upper limit, and blank, negative or non-numeric text means no bound, while "0" is a real
// bound. So "900" reads as a batch of 500 but an age of 900, and "-3" as a batch of 1 and no age.
TEST(SendSheetRulesTest, BatchSizeAndAgeBoundsReadTheirFields)
{
    const struct {
        const char* text;
        int batch;
        std::optional<int> age;
    } cases[] = {
        {"", 300, std::nullopt},   {"0", 1, 0},         {"900", 500, 900}, {" 42 ", 42, 42},
        {"-3", 1, std::nullopt},   {"abc", 300, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SendTemplateSheet::batchSize(c.text), c.batch) << c.text;
        EXPECT_EQ(SendTemplateSheet::ageBound(c.text), c.age) << c.text;
    }
}

TEST(SendSheetRulesTest, CsvGivesTheFirstLongNumberOfEachLineOnce)
{
    const QByteArray csv = "Nom;Téléphone;Ville\r\n"
                           "Awa;+243 81 234 5678;Kinshasa\n"
                           "Jean,12 34 56,0991234567\r"
                           "court\t1234\t567\n"
                           "Awa bis;+243 81 234 5678;Goma\n"
                           "Invalide \xff;00 33 6 12 34 56 78;22222222\n";
    EXPECT_EQ(SendTemplateSheet::numbersFromCsv(csv),
              QStringList({"243812345678", "0991234567", "0033612345678"}));
}

TEST(SendSheetRulesTest, AFileOverTheBoundIsRefusedInFrench)
{
    // One byte past the limit, the smallest size that must be refused. The content is all digits,
    // so the size alone is the reason, and both readers must give the same message.
    const QByteArray big(zerya::services::kSpreadsheetMaxFileBytes + 1, '9');
    for (const auto read : {&SendTemplateSheet::numbersFromCsv, &SendTemplateSheet::numbersFromXlsx}) {
        try {
            read(big);
            ADD_FAILURE() << "read without error";
        } catch (const zerya::services::SpreadsheetError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Fichier trop volumineux : 20 Mo au plus."));
        }
    }
}

TEST_F(SendSheetTest, CountsTheAudienceOfTheInitialStage)
{
    auto sheet = open();
    // The first recorded request is the count made while the sheet was opening.
    const QVariantMap asked = server.requests().constFirst().data.toMap();
    EXPECT_EQ(asked.value("stage").toString(), "Devis");
    EXPECT_TRUE(asked.value("breakdown").toBool());
    EXPECT_EQ(sheet->findChild<QComboBox*>("audienceStage")->currentText(), "Devis");
    // A stage is a filter: recipients are the filtered ones.
    EXPECT_EQ(sheet->recipients(), 750);
    // The summary pairs the unfiltered total, 900, with the net figure, 725, whereas recipients()
    // reports the 750 filtered contacts before exclusions.
    EXPECT_EQ(sheet->findChild<QLabel*>("summaryLine")->text(), "Total : 900 · Recevront : 725");
    EXPECT_EQ(sheet->breakdownLine(), "Total : 750 · dont perdus : 20 · travailleurs exclus : 5 → envoi à 725");
    EXPECT_EQ(sheet->previewRows().size(), 1);

    // Without any filter every conversation counts; an age bound adds the
    // undated ones and empties the local preview.
    auto none = defaultArgs();
    // With no stage the audience is the total of 900 instead of the filtered 750.
    none.initialStage.reset();
    auto all = open(none);
    EXPECT_EQ(all->recipients(), 900);
    EXPECT_EQ(all->findChild<QComboBox*>("audienceStage")->currentText(), "Tous les contacts");
    // Typing in an age field counts once the typing pauses.
    const int counted = server.callCount("countConversations");
    // Two edits 300 ms apart must cause one count. The second edit restarts the delay: one
    // millisecond before it ends, a timer still running from the first edit would already have
    // fired.
    all->findChild<QLineEdit*>("minDays")->setText("1");
    clock.advance(300);
    all->findChild<QLineEdit*>("minDays")->setText("0");
    clock.advance(SendTemplateSheet::kAgeDebounceMs - 1);
    // Lets a request sent too early reach the server, so that the unchanged count below means
    // something.
    test::drainEvents();
    EXPECT_EQ(server.callCount("countConversations"), counted);
    clock.advance(1);
    // The call is logged before its reply is applied, so the wait also covers the end of counting.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("countConversations") == counted + 1 && !all->counting(); }));
    EXPECT_TRUE(all->previewRows().isEmpty());
    EXPECT_TRUE(all->breakdownLine().contains(" · sans date d'arrivée : 3 (exclus) → envoi à 725"));
    EXPECT_EQ(server.requests().constLast().data.toMap().value("minDaysOld").toInt(), 0);
}

TEST_F(SendSheetTest, SendsInBatchesUnderOneCampaign)
{
    auto sheet = open();
    const auto vars = sheet->findChildren<QLineEdit*>("templateVariable");
    ASSERT_EQ(vars.size(), 2);
    vars[0]->setText(" Awa ");
    vars[1]->setText("été");
    // Qt does not emit activated() when the index is set from code, so the signal is sent by hand.
    // Index 1 is "Nouveau", the first loaded stage, since an entry without a stage comes before
    // it.
    sheet->findChild<QComboBox*>("tagStage")->setCurrentIndex(1);
    emit sheet->findChild<QComboBox*>("tagStage")->activated(1);

    press(*sheet);
    EXPECT_EQ(snack(*sheet), "300 envoyé(s) — 450 restant(s) 📣");
    press(*sheet);
    // After two batches 150 are left, so the button offers 150 and not the usual 300.
    EXPECT_EQ(sheet->mainButtonText(), "Envoyer les 150 suivants (150 restants)");
    EXPECT_EQ(sheet->findChild<QLabel*>("batchProgress")->text(), "600 envoyé(s) — 150 restant(s)");
    // The sheet stays open while recipients remain; the batch that empties the pool closes it.
    EXPECT_EQ(closed, 0);
    press(*sheet);
    EXPECT_EQ(snack(*sheet), "Modèle envoyé à 750 contact(s) 📣");
    EXPECT_EQ(closed, 1);

    const auto sent = broadcasts();
    ASSERT_EQ(sent.size(), 3);
    // The first request has no campaign to name. The reply to it brings "camp1", which the sheet
    // must repeat in the following batches.
    EXPECT_FALSE(sent[0].contains("campaignId"));
    EXPECT_EQ(sent[1].value("campaignId").toString(), "camp1");
    EXPECT_EQ(sent[2].value("campaignId").toString(), "camp1");
    const QVariantMap& first = sent[0];
    // Values are trimmed, so " Awa " is sent as "Awa", and they follow the order of the fields.
    EXPECT_EQ(first.value("params").toStringList(), QStringList({"Awa", "été"}));
    EXPECT_EQ(first.value("renderedBody").toString(), "Bonjour Awa, votre offre été");
    EXPECT_EQ(first.value("header").toString(), "Offre été");
    EXPECT_EQ(first.value("stage").toString(), "Devis");
    EXPECT_EQ(first.value("tagWithStage").toString(), "Nouveau");
    EXPECT_EQ(first.value("batchSize").toInt(), 300);
    EXPECT_EQ(first.value("templateName").toString(), "promo");
    // An audience chosen by stage sends no list of phones, and an immediate send carries no author
    // name, unlike a scheduled one.
    EXPECT_FALSE(first.contains("phones"));
    EXPECT_FALSE(first.contains("createdByName"));
}

// A recount of the same audience (or a new stage to tag) must not start a
// second campaign that would resend to the batches already served; another
// audience starts afresh.
TEST_F(SendSheetTest, CampaignSurvivesRecountsOfTheSameAudienceOnly)
{
    auto sheet = open();
    press(*sheet);
    ASSERT_EQ(sheet->campaignId(), "camp1");

    await(sheet->refreshTargets());
    emit sheet->findChild<QComboBox*>("tagStage")->activated(2);
    // The text changed but the bound did not: "abc" reads as no bound, just like the empty field,
    // so the audience counts as the same.
    sheet->findChild<QLineEdit*>("maxDays")->setText("abc"); // still no bound
    await(sheet->refreshTargets());
    EXPECT_EQ(sheet->campaignId(), "camp1");
    EXPECT_EQ(sheet->sentSoFar(), 300);
    press(*sheet);
    EXPECT_EQ(broadcasts().constLast().value("campaignId").toString(), "camp1");

    auto* stage = sheet->findChild<QComboBox*>("audienceStage");
    // Emitting the signal does not move the combo box, so the index it carries is what must select
    // the new stage.
    emit stage->activated(stage->findText("Nouveau"));
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->counting(); }));
    EXPECT_FALSE(sheet->campaignId().has_value());
    // Progress goes away with the campaign: nothing remains to be continued, and the next press is
    // a first batch again.
    EXPECT_EQ(sheet->remaining(), 0);
    press(*sheet);
    EXPECT_FALSE(broadcasts().constLast().contains("campaignId"));
    EXPECT_EQ(broadcasts().constLast().value("stage").toString(), "Nouveau");
}

TEST_F(SendSheetTest, FileNumbersAreTheAudience)
{
    auto sheet = open();
    // The content is given directly as bytes, with no path. The upper-case extension must still be
    // recognised as CSV.
    await(sheet->readNumberFile({"Clients.CSV", "Awa;+243 81 234 5678\nJean;0991234567\n", {}}));
    EXPECT_TRUE(sheet->fromFile());
    EXPECT_EQ(sheet->recipients(), 2);
    EXPECT_EQ(sheet->findChild<QPushButton*>("pickNumbers")->text(), "2 numéro(s) importé(s)");
    EXPECT_EQ(sheet->findChild<QLabel*>("summaryLine")->text(), "2 contact(s) recevront le modèle.");
    press(*sheet);
    const QVariantMap sent = broadcasts().constLast();
    EXPECT_EQ(sent.value("phones").toStringList(), QStringList({"243812345678", "0991234567"}));
    // The imported numbers replace the initial stage "Devis" instead of being combined with it.
    EXPECT_FALSE(sent.contains("stage"));

    // A workbook that is not one changes nothing.
    await(sheet->readNumberFile({"liste.xls", "pas un classeur", {}}));
    EXPECT_EQ(snack(*sheet), "Fichier illisible.");
    // A failed import leaves the two numbers of the earlier one in place.
    EXPECT_EQ(sheet->importedNumbers().size(), 2);
}

// A chosen file is read where it lies, off the UI thread; an empty one
// changes nothing, one that cannot be opened is unreadable.
TEST_F(SendSheetTest, APickedFileIsReadFromItsPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The QFile is destroyed when the lambda returns, which flushes and closes it before the sheet
    // reads the path.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    auto sheet = open();
    const QString empty = write("vide.csv", {});
    // No bytes are passed this time, just the path. The empty file leaves the audience by stage
    // and shows no message.
    await(sheet->readNumberFile({empty, {}, empty}));
    EXPECT_FALSE(sheet->fromFile());
    EXPECT_TRUE(snack(*sheet).isEmpty());

    const QString numbers = write("numeros.csv", "Awa;+243 81 234 5678\n");
    await(sheet->readNumberFile({numbers, {}, numbers}));
    EXPECT_TRUE(sheet->fromFile());
    EXPECT_EQ(sheet->importedNumbers().size(), 1);

    // This path is never created, so opening it fails; the number imported just before must
    // survive.
    const QString gone = dir.filePath("absent.csv");
    await(sheet->readNumberFile({gone, {}, gone}));
    EXPECT_EQ(snack(*sheet), "Fichier illisible.");
    EXPECT_EQ(sheet->importedNumbers().size(), 1);
}

// The age typed here narrows immediate sends only. The scheduled request is checked for its stage,
// time, repetition and parameters, and its phone list must be empty.
TEST_F(SendSheetTest, SchedulesTheStageWithoutTheImmediateFilters)
{
    auto sheet = open();
    sheet->findChild<QLineEdit*>("minDays")->setText("3");
    sheet->findChild<QCheckBox*>("scheduleSwitch")->setChecked(true);
    auto* button = sheet->findChild<QPushButton*>("sendButton");
    EXPECT_FALSE(button->isEnabled()); // no time chosen yet
    EXPECT_FALSE(sheet->findChild<QLabel*>("scheduleWarning")->isHidden());
    sheet->findChild<QPushButton*>("pickSendTime")->click();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "Programmer pour 750 contact(s)");

    press(*sheet);
    ASSERT_TRUE(scheduled.has_value());
    EXPECT_EQ(scheduled->targetMode, "stage");
    EXPECT_EQ(scheduled->stage, "Devis");
    EXPECT_TRUE(scheduled->phones.isEmpty());
    EXPECT_EQ(scheduled->sendAt, QDateTime(QDate(2026, 2, 1), QTime(9, 30)));
    EXPECT_EQ(scheduled->repeat, "none");
    EXPECT_EQ(scheduled->createdByName, "Agent");
    // Variables left blank are still sent, one empty string for each, so the list keeps the length
    // of variableCount.
    EXPECT_EQ(scheduled->templateParams, QStringList({"", ""}));
    EXPECT_EQ(snack(*sheet), "Envoi programmé pour 750 contact(s) ⏰");
    EXPECT_EQ(closed, 1);
    // Scheduling closes the sheet without sending anything at once.
    EXPECT_TRUE(broadcasts().isEmpty());
}

TEST_F(SendSheetTest, FailuresShowTheirTextAndKeepTheSheetOpen)
{
    auto sheet = open();
    // This first batch has to succeed, because it gives the sheet the campaign that the later
    // failure must not erase.
    press(*sheet);
    // Replaces the fixture's handler from here on, so the next batch is refused.
    server.on("broadcastTemplate", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("FAILED_PRECONDITION", "Modèle non approuvé.", 400);
    });
    press(*sheet);
    EXPECT_EQ(snack(*sheet), "Modèle non approuvé.");
    EXPECT_EQ(ui::SnackBar::current(sheet.get())->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(sheet->campaignId(), "camp1"); // a new press goes on with the same campaign
    EXPECT_FALSE(sheet->sending());

    scheduleFailure = true;
    sheet->findChild<QCheckBox*>("scheduleSwitch")->setChecked(true);
    sheet->findChild<QPushButton*>("pickSendTime")->click();
    press(*sheet);
    // A plain exception is shown behind the prefix "Échec : ", whereas the server's refusal above
    // is shown in its own words.
    EXPECT_EQ(snack(*sheet), "Échec : disque plein");
    EXPECT_EQ(closed, 0);
}
