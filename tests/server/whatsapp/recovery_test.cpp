/*
 * Drives the account recovery requests through the server's three calls (list, claim, resolve),
 * then the access rules on conversation reports. The recovery tests sign in as one caller after
 * another and read either the refusal code or the answer, falling back on the stored document
 * where the answer alone would not prove what was written. The report tests commit straight to the
 * document store instead, so that the rules themselves accept or refuse the write. In both, the
 * steps of a test build on each other: a claim comes before the closing that must keep it, a
 * report before the attempts to change it.
 */
#include "tests/server/server_fixture.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_value.h"
#include "users/data/report_repository.h"

#include <gtest/gtest.h>

using namespace zerya;

namespace {

// The platform's own workspace "ops" (its super administrator in it), and
// an ordinary workspace t1.
class RecoveryServerTest : public test::ServerTest {
protected:
    // The base SetUp runs first because the account and the seeded documents go into what it
    // prepares. The three dates rise with the ids, so newest first means 3, 2, 1. The accented
    // names and the empty company name are there for the search cases.
    void SetUp() override
    {
        ServerTest::SetUp();
        cloud.createUser("super_admin", "ops");
        seed({{"recoveryRequests/1", request("Awa Diop", "Boutique Amani", "2025-03-01 09:00:00")},
              {"recoveryRequests/2", request("Ben Kaba", "Électro Ben", "2025-03-02 09:00:00")},
              {"recoveryRequests/3", request("Chloé", "", "2025-03-03 09:00:00")}});
    }

    // Builds a request as it stands before anyone has dealt with it: status nouveau, and no agent,
    // channel or note fields at all.
    static QVariantMap request(const QString& nom, const QString& entreprise, const QString& at)
    {
        return {{"nom", nom},
                {"entreprise", entreprise},
                {"telephone", "+243 81 234 5678"},
                {"email", "x@client.test"},
                {"statut", "nouveau"},
                {"date_creation", at}};
    }

    // Keeps the order of the rows, so comparing the result checks the sorting as well as the
    // filtering. An answer without rows gives an empty list.
    QStringList names(const QVariantMap& answer)
    {
        QStringList out;
        for (const QVariant& row : answer.value("rows").toList())
            out << row.toMap().value("nom").toString();
        return out;
    }
};

TEST_F(RecoveryServerTest, OnlyThePlatformsStaffHoldingTheRightReachTheRequests)
{
    struct Case {
        const char* role;
        const char* tenant;
        QStringList rights;
        QString refusal;
    };
    // An empty refusal means the caller is let in. Both conditions are needed: in ops an agent
    // must hold canRecovery while the two administrator roles need no right, and in t1 neither the
    // administrator role nor the right itself is enough.
    const Case cases[] = {
        {"super_admin", "ops", {}, ""},
        {"tenant_admin", "ops", {}, ""},
        {"agent", "ops", {"canRecovery"}, ""},
        {"agent", "ops", {}, "PERMISSION_DENIED"},
        {"tenant_admin", "t1", {}, "PERMISSION_DENIED"},
        {"agent", "t1", {"canRecovery"}, "PERMISSION_DENIED"},
    };
    for (const Case& c : cases) {
        signInAs(c.role, c.tenant, c.rights);
        for (const char* function : {"listRecoveryRequests", "claimRecoveryRequest", "resolveRecoveryRequest"}) {
            // The listing takes no arguments here. The two others get an id that was not seeded,
            // so an admitted caller changes nothing and the next case starts from the same
            // documents.
            const QVariantMap args = QString::fromLatin1(function) == u"listRecoveryRequests"
                                         ? QVariantMap{}
                                         : QVariantMap{{"id", 99}, {"done", true}};
            // For the agent of ops without the right, the three calls give PERMISSION_DENIED. For
            // the super administrator the listing gives an empty code and the two others
            // NOT_FOUND, which shows that the permission check was passed.
            const QString got = refusal(function, args);
            // Allowed callers reach the request itself (none numbered 99).
            EXPECT_EQ(got, c.refusal.isEmpty() && QString::fromLatin1(function) != u"listRecoveryRequests"
                               ? QString("NOT_FOUND")
                               : c.refusal)
                << c.role << " " << c.tenant << " " << function;
        }
    }
    // Never read or written directly, even by the operator.
    signInAs("super_admin", "ops");
    EXPECT_THROW(test::await(cloud.documents()->getDocument("recoveryRequests/1", cloud::Source::Server)),
                 cloud::FirestoreException);
}

TEST_F(RecoveryServerTest, ListsNewestFirstBySearchStatusAndOffset)
{
    signInAs("agent", "ops", {"canRecovery"});
    struct Case {
        QVariantMap args;
        QStringList names;
        qint64 total;
    };
    // The total counts the matches before paging: limit 2 with offset 1 skips Chloé and returns
    // two names, yet the total stays 3, and it is still 3 when offset 5 goes past the end. Search
    // ignores case and accents, so "electro" finds "Électro Ben" through the company and "CHLOE"
    // finds "Chloé" through the name.
    const Case cases[] = {
        {{}, {"Chloé", "Ben Kaba", "Awa Diop"}, 3},
        {{{"limit", 2}, {"offset", 1}}, {"Ben Kaba", "Awa Diop"}, 3},
        {{{"offset", 5}}, {}, 3},
        {{{"q", "electro"}}, {"Ben Kaba"}, 1},
        {{{"q", "CHLOE"}}, {"Chloé"}, 1},
        {{{"statut", "traite"}}, {}, 0},
    };
    for (const Case& c : cases) {
        const QVariantMap answer = call("listRecoveryRequests", c.args);
        EXPECT_EQ(names(answer), c.names);
        EXPECT_EQ(answer.value("total").toLongLong(), c.total);
    }
    const QVariantMap first = call("listRecoveryRequests").value("rows").toList().first().toMap();
    EXPECT_EQ(first.value("id").toLongLong(), 3);
    EXPECT_EQ(first.value("agent_email"), "");
    // A status that does not exist is an error, unlike traite above, which is a valid filter that
    // simply matches nothing yet.
    EXPECT_EQ(refusal("listRecoveryRequests", {{"statut", "perdu"}}), "INVALID_ARGUMENT");
}

TEST_F(RecoveryServerTest, ClaimingAndClosingAreWrittenInTheCallersName)
{
    const test::TestUser first = signInAs("agent", "ops", {"canRecovery"});
    // The agent_email sent along is a decoy: the row must carry the address of the signed-in
    // account, whatever the caller puts in the arguments.
    QVariantMap answer = call("claimRecoveryRequest", {{"id", 2}, {"canal", "whatsapp"}, {"agent_email", "x@y"}});
    EXPECT_EQ(answer.value("claimed"), true);
    QVariantMap row = answer.value("row").toMap();
    EXPECT_EQ(row.value("statut"), "en_cours");
    EXPECT_EQ(row.value("agent_email"), first.email);
    EXPECT_EQ(row.value("canal_contact"), "whatsapp");
    EXPECT_FALSE(row.value("pris_en_charge_at").toString().isEmpty());
    EXPECT_EQ(stored("recoveryRequests/2")->value("agent_uid"), first.uid);

    // Someone else: not claimed, told by whom, nothing changed.
    signInAs("tenant_admin", "ops");
    // Losing a claim is a normal answer with claimed false, not a refusal, so a caller has to look
    // at that field. The stored channel must still be the first agent's whatsapp, not email.
    answer = call("claimRecoveryRequest", {{"id", 2}, {"canal", "email"}});
    EXPECT_EQ(answer.value("claimed"), false);
    EXPECT_TRUE(answer.value("message").toString().startsWith("Déjà pris en charge par "));
    EXPECT_EQ(stored("recoveryRequests/2")->value("canal_contact"), "whatsapp");
    // The request is already taken at this point, and the unknown channel is still what gets
    // reported: arguments are checked before the state of the claim.
    EXPECT_EQ(refusal("claimRecoveryRequest", {{"id", 2}, {"canal", "pigeon"}}), "INVALID_ARGUMENT");

    // The administrator closes a request that the first agent claimed, so closing is not reserved
    // for the claimer. The spaces around the note are trimmed before it is stored.
    answer = call("resolveRecoveryRequest", {{"id", 2}, {"done", true}, {"note", "  mot de passe renvoyé "}});
    row = answer.value("row").toMap();
    EXPECT_EQ(row.value("statut"), "traite");
    EXPECT_EQ(row.value("note"), "mot de passe renvoyé");
    EXPECT_EQ(row.value("agent_email"), first.email); // the claim stays
    EXPECT_EQ(call("listRecoveryRequests", {{"statut", "traite"}}).value("total").toLongLong(), 1);

    // Reopening goes back to en_cours, the status the claim had given, and not to nouveau.
    row = call("resolveRecoveryRequest", {{"id", 2}, {"done", false}}).value("row").toMap();
    EXPECT_EQ(row.value("statut"), "en_cours");
    EXPECT_EQ(row.value("note"), "mot de passe renvoyé"); // no note sent: kept

    // Closed without a claim: the one who closed it handled it.
    const test::TestUser closer = signInAs("agent", "ops", {"canRecovery"});
    // Request 1 was never claimed, so there is no agent to keep and the closer's address is
    // written instead.
    row = call("resolveRecoveryRequest", {{"id", 1}, {"done", true}, {"note", ""}}).value("row").toMap();
    EXPECT_EQ(row.value("agent_email"), closer.email);
    // Leaving out done is refused rather than read as false, which would have reopened the
    // request. A note of 501 characters is refused too, not cut short.
    EXPECT_EQ(refusal("resolveRecoveryRequest", {{"id", 1}}), "INVALID_ARGUMENT");
    EXPECT_EQ(refusal("resolveRecoveryRequest", {{"id", 1}, {"done", true}, {"note", QString(501, 'x')}}),
              "INVALID_ARGUMENT");
}

// Conversation reports under the access rules: made in one's own name,
// handled by administrators in theirs, never deleted.
class ReportRulesTest : public test::ServerTest {
protected:
    // Turns the outcome of a write into a comparable text: the store's error code, or an empty
    // string when it went through. Other kinds of exception are not caught and fail the test.
    QString code(const std::function<void()>& write)
    {
        try {
            write();
        } catch (const cloud::FirestoreException& e) {
            return e.code();
        }
        return {};
    }

    // Reads the name from the member's own document, because the rules compare reporterName and
    // handledBy with the account's name and a made-up one would be refused.
    QString nameOf(const test::TestUser& u)
    {
        return stored("tenants/t1/users/" + u.uid)->value("displayName").toString();
    }

    models::AppUser account(const test::TestUser& u, const QString& name)
    {
        return models::AppUser(u.uid, name, u.email, u.tenantId, u.role);
    }

    // Asks the backend directly, so it works while an agent is signed in who may not read reports.
    // It takes the first result, so at least one report must exist, and the test must not leave a
    // second one behind.
    QString reportId()
    {
        cloud::QuerySpec spec;
        spec.collectionPath = "tenants/t1/reports";
        return cloud.backend->runSync([&](cloud::local::LocalBackend& b) { return b.documents().query(spec); })
            .first()
            .id;
    }

    // Commits through the signed-in client, so the access rules apply to it, unlike the backend
    // query above.
    void write(cloud::WriteKind kind, const QString& path, const QVariantMap& data)
    {
        test::await(cloud.documents()->commit({cloud::Write{kind, path, data}}));
    }
};

TEST_F(ReportRulesTest, AReportIsTheReportersOwnAndHandledByAnAdministrator)
{
    const test::TestUser agent = signInAs("agent");
    const QString agentName = nameOf(agent);
    const QString path = "tenants/t1/reports/forged";
    // With the agent's own uid and name, status open and the server's time, this would be an
    // acceptable report. The cases below each spoil one of these four, so a refusal can be put
    // down to that one field.
    const auto report = [&](const QString& uid, const QString& name, const QString& status) {
        return QVariantMap{{"conversationId", "c1"}, {"contactName", "Awa"}, {"motif", "Spam"},
                           {"note", ""},             {"reporterUid", uid},   {"reporterName", name},
                           {"status", status},       {"createdAt", cloud::FieldValue::serverTimestamp()}};
    };
    struct Case {
        const char* what;
        QVariantMap data;
        QString code;
    };
    const Case cases[] = {
        {"another's uid", report("someone", agentName, "open"), "permission-denied"},
        {"another's name", report(agent.uid, "Le patron", "open"), "permission-denied"},
        {"born handled", report(agent.uid, agentName, "done"), "permission-denied"},
        {"a past time", [&] {
             QVariantMap d = report(agent.uid, agentName, "open");
             d.insert("createdAt", QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
             return d;
         }(), "permission-denied"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code([&] { write(cloud::WriteKind::Set, path, c.data); }), c.code) << c.what;

    // Through the repository, the account's own name passes.
    test::await(data::ReportRepository("t1", account(agent, agentName)).signaler("c1", "Awa", "Spam", " note "));
    const QString id = reportId();
    const QString reportPath = "tenants/t1/reports/" + id;
    // Once the report is filed, its author can neither close it nor read it back.
    EXPECT_EQ(code([&] { write(cloud::WriteKind::Merge, reportPath, {{"status", "done"}}); }), "permission-denied");
    EXPECT_EQ(code([&] { test::await(cloud.documents()->getDocument(reportPath, cloud::Source::Server)); }),
              "permission-denied");

    const test::TestUser admin = signInAs("tenant_admin");
    const QString adminName = nameOf(admin);
    // An administrator may close a report, but not under another name, nor may the reason given by
    // the reporter be changed. These refused writes come first, so the report is still open and
    // intact when setTraite handles it.
    EXPECT_EQ(code([&] { write(cloud::WriteKind::Merge, reportPath, {{"status", "done"}, {"handledBy", "Autre"}}); }),
              "permission-denied");
    EXPECT_EQ(code([&] { write(cloud::WriteKind::Merge, reportPath, {{"motif", "Autre"}}); }), "permission-denied");
    EXPECT_EQ(code([&] { write(cloud::WriteKind::Delete, reportPath, {}); }), "permission-denied");
    test::await(data::ReportRepository("t1", account(admin, adminName)).setTraite(id, true));
    EXPECT_EQ(stored(reportPath)->value("handledBy"), adminName);
    test::await(data::ReportRepository("t1", account(admin, adminName)).setTraite(id, false));
    EXPECT_EQ(stored(reportPath)->value("status"), "open");
}

} // namespace
