#include "contracts/state/contract_generator_controller.h"

#include "contracts/data/pending_contracts.h"
#include "platform/cloud/cloud_error.h"
#include "platform/prefs/preferences.h"
#include "tests/contracts/contracts_world.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/pdf_read_back.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerya;
using state::ContractGeneratorController;
using test::await;

namespace {

// Every query fails, on the server and in the cache.
class CgcRefusingQueries final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec, cloud::Source) override
    {
        // The co_return below is never reached, but it makes this function a coroutine. The
        // exception is then kept in the task and rises when it is awaited, as a refused read does,
        // instead of leaving the call itself.
        throw cloud::FirestoreException(QStringLiteral("unavailable"), QStringLiteral("Lecture refusée."));
        co_return {};
    }
};

models::City cgcCity(const QString& id, const QString& name)
{
    models::City c;
    c.id = id;
    c.name = name;
    return c;
}

class ContractGeneratorControllerTest : public ::testing::Test, protected test::ContractsWorld {
protected:
    // Pending contracts and the preferences file are shared by the whole process. Without this
    // reset, an entry left by one test could be resumed by the next, and the user's own
    // preferences would be in use.
    ContractGeneratorControllerTest()
    {
        data::PendingContracts::forgetAll();
        prefs::Preferences::useFile(prefsDir.filePath(QStringLiteral("prefs.ini")));
    }
    ~ContractGeneratorControllerTest() override
    {
        data::PendingContracts::forgetAll();
        // The destructor's body runs before the members are destroyed, so the preferences leave
        // the temporary file while its directory still exists.
        prefs::Preferences::useFile(QString());
    }

    // The functions capture the fixture and read its fields when called, not when the controller
    // is built. A test may change a failure or the clock between two calls, but the controller
    // must not outlive the fixture.
    std::unique_ptr<ContractGeneratorController> make(std::shared_ptr<cloud::DocumentStore> documents = nullptr)
    {
        state::ContractGeneratorControllerDeps d;
        d.documents = documents ? documents : cloud.documents();
        d.fetchInvoice = [this](QString) -> QCoro::Task<models::InvoiceSettings> {
            if (invoiceFailure)
                throw std::runtime_error(invoiceFailure->toStdString());
            models::InvoiceSettings s;
            s.companyName = "Zerya SARL";
            co_return s;
        };
        d.fetchCities = [this](QString) -> QCoro::Task<QList<models::City>> {
            if (citiesFailure)
                throw std::runtime_error("succursales indisponibles");
            // A copy: the returned name is moved from.
            QList<models::City> listed = cities;
            co_return listed;
        };
        d.upload = [this](QByteArray bytes, QString name, QString folder, QString type,
                          QString tenant) -> QCoro::Task<QString> {
            // A countdown, not a switch: with 1, the first upload fails and the next one succeeds
            // without the test having to reset anything.
            if (failUploads > 0) {
                --failUploads;
                throw std::runtime_error("stockage indisponible");
            }
            // Recorded after the failure check, so uploaded and lastPdf describe completed uploads
            // alone.
            uploaded << name + " " + folder + " " + type + " " + tenant;
            lastPdf = bytes;
            co_return QStringLiteral("https://x.example/") + name;
        };
        d.updateCity = [this](QString id, std::optional<QString> city) -> QCoro::Task<void> {
            // An absent branch is written as "(aucune)", which sets clearing the client's branch
            // apart from setting it to an empty name.
            cityUpdates << id + "=" + city.value_or("(aucune)");
            co_return;
        };
        d.now = [this] { return now; };
        return std::make_unique<ContractGeneratorController>("t1", std::move(d));
    }
    static models::Conversation client(std::optional<QString> city = std::nullopt)
    {
        models::Conversation c;
        c.conversationId = "243810000001";
        c.contactName = "Jean";
        c.phone = "243810000001";
        c.business.entreprise = "Kin Bois";
        c.business.email = "achat@kinbois.example";
        c.city = city;
        return c;
    }
    models::AppUser agent() const
    {
        models::AppUser u = user("agent");
        // This is the branch's id, while contracts and clients carry the branch's name; the
        // controller has to find one from the other.
        u.cityId = "gombe";
        return u;
    }
    // Stores the template and reads it back through the controller, so the tests use one as it is
    // really loaded. value(0) returns a default template if the list is empty, where indexing
    // would be out of range.
    models::ContractTemplate standard()
    {
        put("contractTemplates/m1",
            {{"name", "Standard"}, {"deltaJson", R"([{"insert":"Contrat {numero} pour {entreprise}\n"}])"}});
        const ContractGeneratorController::Templates offered = await(make()->templates());
        return offered.list.value(0);
    }
    QList<cloud::DocumentSnapshot> contracts() const
    {
        return await(cloud.documents()->collection("tenants/t1/contracts").get()).docs;
    }

    QTemporaryDir prefsDir;
    QDateTime now = QDateTime(QDate(2025, 3, 5), QTime(10, 0));
    QList<models::City> cities;
    bool citiesFailure = false;
    std::optional<QString> invoiceFailure;
    int failUploads = 0;
    QStringList uploaded;
    QStringList cityUpdates;
    QByteArray lastPdf;
};

TEST_F(ContractGeneratorControllerTest, TemplatesComeWithTheSettingsOrSayWhyNot)
{
    // Having no template is not a failure: the read worked, so the message goes in notice and
    // failure stays empty.
    const ContractGeneratorController::Templates none = await(make()->templates());
    EXPECT_TRUE(none.list.isEmpty());
    EXPECT_TRUE(none.failure.isEmpty());
    EXPECT_EQ(none.notice, "Aucun modèle de contrat. Un administrateur doit d'abord en rédiger dans Paramètres → "
                           "Modèles de contrat.");

    // Stored in reverse on purpose: "Bail" goes in first and must still be listed after "Achat".
    put("contractTemplates/b", {{"name", "Bail"}, {"deltaJson", "[]"}});
    put("contractTemplates/a", {{"name", "Achat"}, {"deltaJson", "[]"}});
    put("automations/contracts", {{"signatoryName", "Awa"}});
    const ContractGeneratorController::Templates two = await(make()->templates());
    ASSERT_EQ(two.list.size(), 2);
    EXPECT_EQ(two.list[0].name, "Achat");
    EXPECT_EQ(two.list[1].name, "Bail");
    EXPECT_EQ(two.settings.signatoryName, "Awa");
    EXPECT_TRUE(two.failure.isEmpty());
    EXPECT_TRUE(two.notice.isEmpty());

    // The same store answers here, but with its queries refused. The reason then goes in failure,
    // and notice stays empty so that a failed read is not taken for a lack of templates.
    const ContractGeneratorController::Templates refused =
        await(make(std::make_shared<CgcRefusingQueries>(cloud.documents()))->templates());
    EXPECT_TRUE(refused.list.isEmpty());
    EXPECT_TRUE(refused.failure.startsWith("Modèles indisponibles : ")) << refused.failure.toStdString();
    EXPECT_TRUE(refused.notice.isEmpty());
}

// Who may choose the branch, and what it is when he may not.
TEST_F(ContractGeneratorControllerTest, TheBranchIsSettledUnlessTheUserMayChooseIt)
{
    struct Case {
        const char* name;
        bool admin;
        QStringList relationCities;
        std::optional<QString> clientCity;
        bool citiesFail;
        // The branch imposed on the contract, or nothing when the user is to choose.
        std::optional<QString> settled;
        int offered;
    };
    // In the first case the agent's id "gombe" leads to the branch stored as " Gombe ", settled as
    // "Gombe". In the second the client's " Limete " wins over the agent's own branch. In the
    // last, an administrator could choose, but the list cannot be read, so nothing is offered and
    // the client's branch is settled.
    const QList<Case> cases = {
        {"an agent counts for his own branch", false, {}, std::nullopt, false, QString("Gombe"), 2},
        {"an agent keeps his client's branch", false, {}, QString(" Limete "), false, QString("Limete"), 2},
        {"an agent with branches of his chooses", false, {"a"}, QString("Limete"), false, std::nullopt, 2},
        {"an administrator chooses", true, {}, QString("Limete"), false, std::nullopt, 2},
        {"unread branches keep the client's", true, {}, QString("Limete"), true, QString("Limete"), 0},
    };
    cities = {cgcCity("gombe", " Gombe "), cgcCity("limete", "Limete")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        citiesFailure = c.citiesFail;
        models::AppUser u = c.admin ? user() : agent();
        u.relationCities = c.relationCities;
        const ContractGeneratorController::Branch branch = await(make()->branch(client(c.clientCity), u));
        EXPECT_EQ(branch.settled, c.settled);
        EXPECT_EQ(branch.cities.size(), c.offered);
        // The client's present branch is reported, trimmed, even when the choice is left open; it
        // is empty when he has none.
        EXPECT_EQ(branch.current, c.clientCity.value_or(QString()).trimmed());
    }
}

TEST_F(ContractGeneratorControllerTest, TheClientFollowsADifferentBranchOnly)
{
    const auto controller = make();
    // "Gombe " and "Gombe" are the same branch once trimmed, so this call must write nothing.
    controller->moveClient(client(QString("Gombe ")), "Gombe");
    controller->moveClient(client(QString("Gombe")), "Limete");
    // An empty name removes the client's branch: the update gets no value rather than an empty
    // text.
    controller->moveClient(client(QString("Gombe")), "");
    // moveClient gives no task to await, so the test waits for the two expected updates and then
    // compares the whole list, in which a write from the first call would show.
    ASSERT_TRUE(test::waitUntil([&] { return cityUpdates.size() == 2; }));
    EXPECT_EQ(cityUpdates, (QStringList{"243810000001=Limete", "243810000001=(aucune)"}));
}

TEST_F(ContractGeneratorControllerTest, AMadeContractIsWrittenWithItsPdf)
{
    const models::ContractTemplate chosen = standard();
    models::ContractSettings settings;
    // The outer make builds a controller and the inner one makes the contract. The temporary
    // controller lives until the end of the full expression, hence until await has returned.
    const ContractGeneratorController::Made made =
        await(make()->make(chosen, client(), agent(), settings, "Gombe"));
    ASSERT_TRUE(made.contract.has_value()) << made.failure.toStdString();
    EXPECT_TRUE(made.failure.isEmpty());
    EXPECT_EQ(made.contract->city, "Gombe");
    // The company name is preferred to the contact's name, which is "Jean" for this client.
    EXPECT_EQ(made.contract->clientName, "Kin Bois");
    EXPECT_EQ(made.contract->templateName, "Standard");
    // The contract's number names the uploaded file, which ties the stored PDF to the document
    // written below.
    EXPECT_EQ(uploaded, QStringList{made.contract->number + ".pdf contracts application/pdf t1"});

    const QList<cloud::DocumentSnapshot> docs = contracts();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].id, made.contract->id);
    EXPECT_EQ(docs[0].data.value("pdfUrl"), "https://x.example/" + made.contract->number + ".pdf");
    // The file to show holds the very PDF stored.
    QFile file(made.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), lastPdf);
    // Read from the uploaded bytes, this shows that {numero} and {entreprise} were replaced before
    // the PDF was composed.
    EXPECT_TRUE(test::PdfReadBack(lastPdf).has("Contrat " + made.contract->number + " pour Kin Bois"));
}

TEST_F(ContractGeneratorControllerTest, AFailureWritesNothingAndTheNextAttemptResumes)
{
    const models::ContractTemplate chosen = standard();
    const models::ContractSettings settings;

    // The invoice settings are needed to make the PDF, so their failure ends the attempt with the
    // exception's own text.
    invoiceFailure = QStringLiteral("facturation illisible");
    const ContractGeneratorController::Made unread = await(make()->make(chosen, client(), agent(), settings, ""));
    EXPECT_FALSE(unread.contract.has_value());
    EXPECT_EQ(unread.failure, "facturation illisible");
    invoiceFailure.reset();

    failUploads = 1;
    const ContractGeneratorController::Made failed = await(make()->make(chosen, client(), agent(), settings, ""));
    EXPECT_FALSE(failed.contract.has_value());
    EXPECT_EQ(failed.failure, "stockage indisponible");
    EXPECT_TRUE(failed.path.isEmpty());
    // The upload comes before the document is written: a failed upload leaves no contract pointing
    // to a missing PDF, just a pending entry.
    EXPECT_TRUE(contracts().isEmpty());
    EXPECT_EQ(data::PendingContracts("t1").count(), 1);

    // The clock moves by a day so that a resumed attempt can be told from a fresh one. Each
    // attempt also has its own controller, so what is resumed must come from the pending entry and
    // not from a controller's memory.
    now = now.addDays(1);
    const ContractGeneratorController::Made made = await(make()->make(chosen, client(), agent(), settings, ""));
    ASSERT_TRUE(made.contract.has_value()) << made.failure.toStdString();
    // The first attempt's, not a new one drawn at the later time.
    EXPECT_EQ(made.contract->createdAt, QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
    EXPECT_EQ(contracts().size(), 1);
    // Success removes the pending entry; if it stayed, a later contract could be taken for a retry
    // of this one.
    EXPECT_EQ(data::PendingContracts("t1").count(), 0);
}

} // namespace
