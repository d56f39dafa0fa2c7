/*
 * Runs EmailRepository against a fake functions server. A test registers a reply under a function
 * name, awaits a repository call, then checks both the record read from the reply and the
 * arguments the server recorded. Registering a name again changes the answer for later calls, so
 * each reply must be in place before the call that needs it. Failures surface from test::await as
 * exceptions, and their message is what gets compared.
 */
#include "mail/data/email_repository.h"

#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::EmailConfig;
using data::EmailConfigException;
using data::EmailRepository;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

// Turns the outcome of a load into text that can be compared. A task that succeeds yields a marker
// string, so a missing failure shows up as a readable mismatch. Only EmailConfigException is
// caught; another exception type escapes to the test.
QString failureOf(QCoro::Task<EmailConfig>&& task)
{
    try {
        test::await(std::move(task));
    } catch (const EmailConfigException& e) {
        return e.message();
    }
    return QStringLiteral("(aucune erreur)");
}

class EmailRepositoryTest : public ::testing::Test {
protected:
    // Must stay declared before repository, whose initializer calls server.url(); members are
    // built in declaration order.
    FakeFunctionsServer server;
    EmailRepository repository{data::CallableClient(server.url(), nullptr)};
};

TEST_F(EmailRepositoryTest, ReadsTheRecordWithItsDefaults)
{
    // Mixes valid values with values of the wrong type or none at all: the port arrives as a
    // double, imapPort is missing, and lastSentAt is text.
    const QVariantMap config{
        {QStringLiteral("enabled"), true},
        {QStringLiteral("host"), QStringLiteral("smtp.exemple.com")},
        {QStringLiteral("port"), 465.0},
        {QStringLiteral("addresses"),
         QVariantList{QStringLiteral("  Ventes@Exemple.com "), QString(), QStringLiteral("  "), 12}},
        {QStringLiteral("hasPassword"), true},
        {QStringLiteral("configured"), QStringLiteral("true")}, // only a true boolean counts
        {QStringLiteral("lastError"), QStringLiteral("535 refusé")},
        {QStringLiteral("lastSentAt"), QStringLiteral("hier")},
    };
    server.on(QStringLiteral("getEmailConfig"),
              [config](const auto&) { return Reply::ok(QVariantMap{{QStringLiteral("config"), config}}); });

    const EmailConfig read = test::await(repository.load());
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.port, 465);
    // The map has no imapPort, so this is the default.
    EXPECT_EQ(read.imapPort, 993);
    // One of the four entries survives: the first is trimmed with its capitals kept, while the
    // empty string, the blank one and the number 12 are dropped.
    EXPECT_EQ(read.addresses, QStringList{QStringLiteral("Ventes@Exemple.com")});
    EXPECT_TRUE(read.hasPassword);
    EXPECT_FALSE(read.configured);
    EXPECT_EQ(read.lastError, QStringLiteral("535 refusé"));
    // Text in place of a time gives no date instead of failing the whole record.
    EXPECT_FALSE(read.lastSentAt.has_value());
    EXPECT_EQ(server.requests().at(0).data.toMap(), QVariantMap());

    // A number, by contrast, is read as milliseconds since the epoch.
    const qint64 ms = 1760000000000;
    EXPECT_EQ(EmailConfig::fromMap({{QStringLiteral("lastSentAt"), ms}}).lastSentAt,
              QDateTime::fromMSecsSinceEpoch(ms));

    // No map under "config": the empty record.
    server.on(QStringLiteral("getEmailConfig"),
              [](const auto&) { return Reply::ok(QVariantMap{{QStringLiteral("config"), 3}}); });
    // The number 3 under "config" is tolerated: load() still succeeds, with a record equal to a
    // default-constructed one.
    EXPECT_EQ(test::await(repository.load()), EmailConfig());
}

TEST_F(EmailRepositoryTest, SavesEveryFieldAndReadsBackTheStoredRecord)
{
    // Echoes the request without its password and with hasPassword set. The form has no such flag
    // set here, so seeing it in the result shows that save() returns the server's record.
    server.on(QStringLiteral("setEmailConfig"), [](const FakeFunctionsServer::Request& request) {
        QVariantMap stored = request.data.toMap();
        stored.remove(QStringLiteral("password"));
        stored.insert(QStringLiteral("hasPassword"), true);
        return Reply::ok(QVariantMap{{QStringLiteral("config"), stored}});
    });
    data::EmailConfigForm form;
    form.addresses = {QStringLiteral("a@b.co")};
    form.enabled = true;
    form.host = QStringLiteral("smtp.b.co");
    // The surrounding spaces are deliberate: a password must reach the server untrimmed.
    form.password = QStringLiteral(" secret ");
    form.port = 465;
    form.senderEmail = QStringLiteral("c@b.co");

    const EmailConfig saved = test::await(repository.save(form));
    EXPECT_EQ(saved.host, QStringLiteral("smtp.b.co"));
    EXPECT_EQ(saved.addresses, form.addresses);
    EXPECT_TRUE(saved.hasPassword);

    const QVariantMap sent = server.requests().at(0).data.toMap();
    // QVariantMap keeps its keys sorted, hence the alphabetical list. Fields the form leaves
    // unset, such as replyTo, are sent too.
    EXPECT_EQ(sent.keys(), (QStringList{"addresses", "enabled", "host", "imapHost", "imapPort", "password", "port",
                                        "replyTo", "senderEmail", "senderName", "username"}));
    EXPECT_EQ(sent.value(QStringLiteral("password")), QStringLiteral(" secret "));
    EXPECT_EQ(sent.value(QStringLiteral("imapPort")).toInt(), 993);
}

TEST_F(EmailRepositoryTest, SendsOnlyTheModulesGiven)
{
    server.on(QStringLiteral("setTenantModules"), [](const auto&) {
        return Reply::ok(QVariantMap{{QStringLiteral("modules"), QVariantMap{{QStringLiteral("email"), true}}}});
    });
    // nullopt leaves the key out of the request, which differs from false: the later call does
    // send whatsapp as false. The reply here has no whatsapp entry, and that reads as false.
    const models::TenantModules modules = test::await(repository.setModules(true, std::nullopt));
    EXPECT_TRUE(modules.email);
    EXPECT_FALSE(modules.whatsapp);
    test::await(repository.setModules(std::nullopt, false));

    const auto requests = server.requests();
    // An assertion, because the indexing below needs both requests to exist.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).data.toMap(), (QVariantMap{{QStringLiteral("email"), true}}));
    EXPECT_EQ(requests.at(1).data.toMap(), (QVariantMap{{QStringLiteral("whatsapp"), false}}));
}

TEST_F(EmailRepositoryTest, EveryFailureCarriesAMessageForTheUser)
{
    // When the server gives its own message, that text reaches the caller unchanged.
    server.on(QStringLiteral("getEmailConfig"), [](const auto&) {
        return Reply::error(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Réservé aux administrateurs."), 403);
    });
    EXPECT_EQ(failureOf(repository.load()), QStringLiteral("Réservé aux administrateurs."));

    // The body holds no error details, so the message is built from the HTTP status: 500 gives
    // "Erreur (500).".
    server.on(QStringLiteral("sendTestEmail"),
              [](const auto&) { return Reply::raw(500, QByteArrayLiteral("{}")); });
    // Stays empty if sendTest() succeeds, which makes the comparison below fail.
    QString message;
    try {
        test::await(repository.sendTest());
    } catch (const EmailConfigException& e) {
        message = e.message();
    }
    EXPECT_EQ(message, QStringLiteral("Erreur (500)."));

    // Port 1 on the loopback address is expected to refuse the connection. With no HTTP status to
    // report, the network message is used instead.
    EmailRepository unreachable{data::CallableClient(QStringLiteral("http://127.0.0.1:1"), nullptr)};
    EXPECT_EQ(failureOf(unreachable.load()), QStringLiteral("Réseau indisponible. Vérifiez votre connexion."));
}

} // namespace
