/*
 * Runs ContractGenerator against the store of the ContractsWorld fixture, with clock, uploads,
 * cities and invoice settings supplied by deps(). A generation fills the template, uploads the PDF
 * and only then stores the contract with the PDF's address. An attempt that fails at the upload is
 * remembered in the preferences, so the next call takes up the same number instead of drawing
 * another. Pending attempts and the preferences file are shared by the whole process, which is why
 * the fixture resets both before and after each test.
 */
#include "common/services/document_numbers.h"
#include "contracts/data/pending_contracts.h"
#include "contracts/ui/contract_generator.h"
#include "platform/prefs/preferences.h"
#include "tests/contracts/contracts_world.h"
#include "tests/support/pdf_read_back.h"
#include "widgets/controls/snack_bar.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerya;
using test::await;

namespace {

class ContractGeneratorTest : public ::testing::Test, protected test::ContractsWorld {
protected:
    // Both calls act on static state that outlives a fixture: an attempt left by an earlier test
    // would be resumed here and give its old number.
    ContractGeneratorTest()
    {
        data::PendingContracts::forgetAll();
        prefs::Preferences::useFile(prefsDir.filePath(QStringLiteral("prefs.ini")));
    }
    // This body runs before prefsDir is destroyed, so the preferences leave the file before its
    // directory is removed.
    ~ContractGeneratorTest() override
    {
        data::PendingContracts::forgetAll();
        prefs::Preferences::useFile(QString());
    }
    // The first number this device draws at the fixture's time.
    static QString firstNumber()
    {
        // "CT", the seconds since the epoch, then the device tag padded to three digits: a tag of
        // 7 ends the number with "007". The time is local, so the seconds depend on the machine's
        // zone; they match because deps() builds its clock from the same date and time.
        return "CT" + QString::number(QDateTime(QDate(2025, 3, 5), QTime(10, 0)).toSecsSinceEpoch())
               + QStringLiteral("%1").arg(services::documentNumberDeviceTag(), 3, 10, QLatin1Char('0'));
    }

    QTemporaryDir prefsDir;

    // Each call returns a fresh set that a test may alter, for instance with a later clock, but
    // the counters and lists behind the lambdas belong to the fixture and are shared by all sets.
    ui::ContractGeneratorDeps deps()
    {
        ui::ContractGeneratorDeps d;
        d.documents = cloud.documents();
        d.fetchInvoice = [](QString) -> QCoro::Task<models::InvoiceSettings> {
            models::InvoiceSettings s;
            s.companyName = "Zerya SARL";
            co_return s;
        };
        d.fetchCities = [this](QString) -> QCoro::Task<QList<models::City>> { const auto copy = cities; co_return copy; };
        d.upload = [this](QByteArray bytes, QString name, QString folder, QString type, QString) -> QCoro::Task<QString> {
            // Counts down: with 1 the first upload throws and the second succeeds. A failed upload
            // is not recorded.
            if (failUploads > 0) {
                --failUploads;
                throw std::runtime_error("stockage indisponible");
            }
            uploaded << name + " " + folder + " " + type;
            lastPdf = bytes;
            co_return QStringLiteral("https://x.example/") + name;
        };
        d.updateCity = [this](QString id, std::optional<QString> city) -> QCoro::Task<void> {
            // A cleared branch is written as "(aucune)", so it can be told from no update at all,
            // which adds no entry.
            cityUpdates << id + "=" + city.value_or("(aucune)");
            co_return;
        };
        d.now = [] { return QDateTime(QDate(2025, 3, 5), QTime(10, 0)); };
        return d;
    }
    // Has both a contact name and a company, since the contract must take the company as the
    // client's name.
    static models::Conversation client()
    {
        models::Conversation c;
        c.conversationId = "243810000001";
        c.contactName = "Jean";
        c.phone = "243810000001";
        c.business.entreprise = "Kin Bois";
        c.business.email = "achat@kinbois.example";
        return c;
    }
    // The cityId settles the branch, so generation goes through without the choice sheet that an
    // administrator gets.
    models::AppUser agent() const
    {
        models::AppUser u = user("agent");
        u.cityId = "gombe";
        return u;
    }
    QList<cloud::DocumentSnapshot> contracts() const
    {
        return await(cloud.documents()->collection("tenants/t1/contracts").get()).docs;
    }
    // The newest message over any window (a sheet is a window of its own).
    QString snack() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (ui::SnackBar* bar = ui::SnackBar::current(top); bar && bar->isVisible())
                return bar->message();
        return {};
    }

    QList<models::City> cities;
    int failUploads = 0;
    QStringList uploaded;
    QStringList cityUpdates;
    QByteArray lastPdf;
};

TEST_F(ContractGeneratorTest, NoTemplateSaysWhoMustWriteOne)
{
    // A generation that cannot go on returns no value instead of throwing; the reason reaches the
    // user only through the snack bar.
    const auto made = await(ui::ContractGenerator::generate(&host, client(), "t1", agent(), deps()));
    EXPECT_FALSE(made.has_value());
    EXPECT_EQ(snack(), "Aucun modèle de contrat. Un administrateur doit d'abord en rédiger dans Paramètres → Modèles "
                       "de contrat.");
}

TEST_F(ContractGeneratorTest, OneTemplateGeneratesWithItsPdfAndTheAgentsBranch)
{
    // In the raw string \n stays as two characters, and the JSON parser turns it into the line
    // end. With a single template no choice has to be made.
    put("contractTemplates/m1",
        {{"name", "Standard"}, {"deltaJson", R"([{"insert":"Contrat {numero} du {date} pour {entreprise}\n"}])"}});
    models::City gombe;
    gombe.id = "gombe";
    // The spaces around the name must be gone from the contract and from the conversation's branch
    // alike.
    gombe.name = " Gombe ";
    cities = {gombe};
    const auto made = await(ui::ContractGenerator::generate(&host, client(), "t1", agent(), deps()));
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->number, firstNumber());
    EXPECT_EQ(made->city, "Gombe");
    EXPECT_EQ(made->clientName, "Kin Bois");
    EXPECT_EQ(made->signToken.size(), 28);
    EXPECT_EQ(cityUpdates, QStringList{"243810000001=Gombe"});
    EXPECT_EQ(uploaded, QStringList{made->number + ".pdf contracts application/pdf"});

    const QList<cloud::DocumentSnapshot> docs = contracts();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].id, made->id);
    // Stored in one go with its PDF.
    EXPECT_EQ(docs[0].data.value("pdfUrl"), "https://x.example/" + made->number + ".pdf");
    EXPECT_EQ(docs[0].data.value("status"), "sent");
    const test::PdfReadBack pdf(lastPdf);
    // Read back from the uploaded bytes, so it covers the placeholders as the client sees them: 5
    // March 2025 is printed as 05/03/2025.
    EXPECT_TRUE(pdf.has("Contrat " + made->number + " du 05/03/2025 pour Kin Bois"));
    ASSERT_EQ(viewed.size(), 1);
    EXPECT_EQ(viewed[0].value("title"), made->number + ".pdf");
}

TEST_F(ContractGeneratorTest, AFailedUploadLeavesNothingAndTheRetryResumes)
{
    put("contractTemplates/m1", {{"name", "Standard"}, {"deltaJson", R"([{"insert":"Texte\n"}])"}});
    failUploads = 1;
    ui::ContractGeneratorDeps first = deps();
    const auto failed = await(ui::ContractGenerator::generate(&host, client(), "t1", agent(), first));
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(snack(), "Génération impossible : stockage indisponible");
    // The upload comes before the write, so its failure cannot leave a contract without a PDF.
    EXPECT_TRUE(contracts().isEmpty());

    ui::ContractGeneratorDeps later = deps();
    // A day and an hour later. The number holds the seconds of its drawing, so one drawn now would
    // differ from firstNumber().
    later.now = [] { return QDateTime(QDate(2025, 3, 6), QTime(11, 0)); };
    const auto made = await(ui::ContractGenerator::generate(&host, client(), "t1", agent(), later));
    ASSERT_TRUE(made.has_value());
    // The same number as the first attempt, not the new time's.
    EXPECT_EQ(made->number, firstNumber());
    ASSERT_EQ(contracts().size(), 1);

    // A later generation is a new contract.
    const auto next = await(ui::ContractGenerator::generate(&host, client(), "t1", agent(), later));
    ASSERT_TRUE(next.has_value());
    EXPECT_NE(next->id, made->id);
    EXPECT_NE(next->number, made->number);
    EXPECT_EQ(contracts().size(), 2);
}

// The attempt outlives the program: closed after a failed upload and opened
// again, the next generation goes on with the same document and number.
TEST_F(ContractGeneratorTest, AFailedAttemptResumesAfterARestart)
{
    put("contractTemplates/m1", {{"name", "Standard"}, {"deltaJson", R"([{"insert":"Texte\n"}])"}});
    failUploads = 1;
    EXPECT_FALSE(await(ui::ContractGenerator::generate(&host, client(), "t1", agent(), deps())).has_value());
    EXPECT_TRUE(contracts().isEmpty());

    // A new process reads the preferences again from their file.
    const QString file = prefsDir.filePath(QStringLiteral("prefs.ini"));
    prefs::Preferences::useFile(QString());
    prefs::Preferences::useFile(file);
    // Reads the file itself, so the number is known to be on disk and not merely held in memory.
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().contains(firstNumber().toUtf8()));

    ui::ContractGeneratorDeps later = deps();
    later.now = [] { return QDateTime(QDate(2025, 3, 6), QTime(11, 0)); };
    const auto made = await(ui::ContractGenerator::generate(&host, client(), "t1", agent(), later));
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->number, firstNumber());
    EXPECT_EQ(made->signToken.size(), 28);
    // The creation time is resumed with the number: it stays that of the first attempt although
    // the clock now shows the next day.
    EXPECT_EQ(made->createdAt, QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
    const QList<cloud::DocumentSnapshot> docs = contracts();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].data.value("signToken").toString(), made->signToken);
    EXPECT_EQ(docs[0].data.value("pdfUrl"), "https://x.example/" + made->number + ".pdf");

    // Done: nothing is left to resume.
    const auto next = await(ui::ContractGenerator::generate(&host, client(), "t1", agent(), later));
    ASSERT_TRUE(next.has_value());
    EXPECT_NE(next->number, made->number);
}

TEST_F(ContractGeneratorTest, ABodyThatIsNotAnArrayFails)
{
    // Valid JSON, but an object where the generator needs an array of inserts. It must fail before
    // a contract is stored.
    put("contractTemplates/m1", {{"name", "Standard"}, {"deltaJson", R"({"ops":[]})"}});
    const auto made = await(ui::ContractGenerator::generate(&host, client(), "t1", agent(), deps()));
    EXPECT_FALSE(made.has_value());
    EXPECT_TRUE(snack().startsWith("Génération impossible : ")) << snack().toStdString();
    EXPECT_TRUE(contracts().isEmpty());
}

TEST_F(ContractGeneratorTest, AdministratorsChooseTheBranch)
{
    models::City a;
    a.id = "a";
    a.name = "Gombe";
    models::City b;
    b.id = "b";
    b.name = "Limete";
    cities = {a, b};
    models::Conversation c = client();
    c.city = "Limete";
    // Marks that no answer has come yet. An empty string cannot serve for this, as it is the
    // answer for "no branch".
    QString chosen = "?";
    // Connected, not awaited: the task ends only after a click in the sheet, and the test has to
    // make that click itself.
    QCoro::connect(ui::ContractGenerator::resolveCity(&host, c, "t1", user(), deps()), &host,
                   [&chosen](QString city) { chosen = city; });
    QWidget* sheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && (sheet = top->findChild<QWidget*>("contractCitySheet")))
                return true;
        return false;
    }));
    const QList<QPushButton*> rows = sheet->findChildren<QPushButton*>("contractCityChoice");
    ASSERT_EQ(rows.size(), 2);
    // The rows follow the order of cities; the mark belongs to Limete, the branch already on the
    // conversation.
    EXPECT_EQ(rows[0]->findChild<QWidget*>("contractCityCurrent"), nullptr);
    EXPECT_NE(rows[1]->findChild<QWidget*>("contractCityCurrent"), nullptr);
    sheet->findChild<QPushButton*>("contractCityNone")->click();
    ASSERT_TRUE(test::waitUntil([&] { return chosen != "?"; }));
    EXPECT_EQ(chosen, "");
}

} // namespace
