/*
 * Checks ReminderRepository on its two sides: lists of reminders read as streams from the document
 * store, and changes sent as calls to a functions server. store() plants reminders in the fixture,
 * while FakeFunctionsServer records requests and gives the replies a test sets up. Calls are
 * judged by the recorded function name and arguments. The last test checks that failures come out
 * as ReminderException with a French message.
 */
#include "automations/data/reminder_repository.h"

#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CallableClient;
using data::ReminderDraft;
using data::ReminderException;
using data::ReminderRepository;
using models::Reminder;
using models::ReminderChannel;
using models::ReminderStatus;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

QDateTime utcDay(int day, int hour)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0), Qt::UTC);
}

QStringList reminderIds(const QList<Reminder>& list)
{
    QStringList out;
    for (const Reminder& r : list)
        out << r.id;
    return out;
}

class ReminderRepositoryTest : public ::testing::Test {
protected:
    ReminderRepositoryTest() { fixture.signInAs(QStringLiteral("tenant_admin")); }

    void store(const QString& id, const QVariantMap& data)
    {
        // merge is false, so storing an id again replaces the whole reminder and drops fields not
        // given.
        test::await(fixture.documents()->doc(QStringLiteral("tenants/t1/reminders/") + id).set(data, false));
    }

    // The last list a stream delivered, once it holds `expected`.
    QStringList follow(Stream<QList<Reminder>> stream, const QStringList& expected)
    {
        QStringList seen;
        // An empty list is a possible answer, so delivered tells it apart from a stream that has
        // sent nothing yet.
        bool delivered = false;
        const Subscription sub = stream.listen([&](const QList<Reminder>& list) {
            seen = reminderIds(list);
            delivered = true;
        });
        // If the wait runs out, the last list is returned anyway and the caller's comparison shows
        // the difference.
        test::waitUntil([&] { return delivered && seen == expected; });
        return seen;
    }

    test::CloudFixture fixture;
    // The repository takes the server's url and the fixture's auth and documents, so both have to
    // be declared above it.
    FakeFunctionsServer server;
    ReminderRepository repository{QStringLiteral("t1"), CallableClient(server.url(), fixture.auth()),
                                  fixture.documents()};
};

TEST_F(ReminderRepositoryTest, EachStreamKeepsItsStatusesOrderAndOwner)
{
    // Due days are out of step with the ids so that sorting shows: open reminders run from the
    // earliest due (7, 8, 9 gives p2, p3, p1), sent and unsent ones from the latest (5, 3, 1 gives
    // s1, c1, f1).
    store("p1", {{"status", "pending"}, {"dueAt", utcDay(9, 10)}, {"assignedTo", "u1"}});
    store("p2", {{"status", "pending"}, {"dueAt", utcDay(7, 10)}, {"assignedTo", "u2"}});
    store("p3", {{"status", "pending"}, {"dueAt", utcDay(8, 10)}, {"assignedTo", "u1"}});
    store("d1", {{"status", "done"}, {"dueAt", utcDay(2, 10)}, {"assignedTo", "u1"}});
    store("d2", {{"status", "done"}, {"dueAt", utcDay(4, 10)}, {"assignedTo", "u2"}});
    store("f1", {{"status", "failed"}, {"dueAt", utcDay(1, 10)}, {"assignedTo", "u1"}});
    store("c1", {{"status", "canceled"}, {"dueAt", utcDay(3, 10)}, {"assignedTo", "u2"}});
    store("s1", {{"status", "skipped"}, {"dueAt", utcDay(5, 10)}, {"assignedTo", "u1"}});
    // "archived" belongs to none of the three groups, so x1 must appear in no list.
    store("x1", {{"status", "archived"}, {"dueAt", utcDay(6, 10)}, {"assignedTo", "u1"}});

    const struct {
        const char* name;
        Stream<QList<Reminder>> stream;
        QStringList expected;
    } cases[] = {
        {"open, everyone", repository.watchOpen(), {"p2", "p3", "p1"}},
        {"open, u1", repository.watchOpen("u1"), {"p3", "p1"}},
        {"sent, everyone", repository.watchSent(), {"d2", "d1"}},
        {"sent, u2", repository.watchSent("u2"), {"d2"}},
        {"unsent, everyone", repository.watchUnsent(), {"s1", "c1", "f1"}},
        {"unsent, u1", repository.watchUnsent("u1"), {"s1", "f1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(follow(c.stream, c.expected), c.expected);
    }
}

TEST_F(ReminderRepositoryTest, TheOpenStreamFollowsChangesMadeByTheCloud)
{
    QList<QList<Reminder>> seen;
    const Subscription sub = repository.watchOpen().listen([&](const QList<Reminder>& list) { seen << list; });
    store("r1", {{"status", "pending"}, {"dueAt", utcDay(9, 10)}, {"contactName", "Awa"}, {"channel", "whatsapp"}});
    // The stream may first deliver the empty list from before store(), hence the wait for one
    // entry and not just for a value.
    ASSERT_TRUE(test::waitUntil([&] { return !seen.isEmpty() && seen.constLast().size() == 1; }));
    EXPECT_EQ(seen.constLast().first().displayName(), QStringLiteral("Awa"));
    EXPECT_EQ(seen.constLast().first().channel, ReminderChannel::Whatsapp);

    store("r1", {{"status", "done"}, {"dueAt", utcDay(9, 10)}, {"closedByName", "Jean"}});
    EXPECT_TRUE(test::waitUntil([&] { return seen.constLast().isEmpty(); }));
}

TEST_F(ReminderRepositoryTest, SaveSendsTheTemplateKeysOnlyWithATemplate)
{
    server.on("saveReminder", [](const auto&) { return Reply::ok(QVariantMap{{"id", "nouveau"}}); });
    const QDateTime due(QDate(2026, 3, 6), QTime(9, 0), Qt::LocalTime);
    ReminderDraft base;
    base.conversationId = QStringLiteral("243810000001");
    base.channel = ReminderChannel::Whatsapp;
    base.due = due;
    base.subject = QStringLiteral("Objet");
    base.body = QStringLiteral("Bonjour {nom}");
    base.note = QStringLiteral("Note");
    const QVariantMap common{{"conversationId", "243810000001"}, {"channel", "whatsapp"},
                             {"dueAtMs", due.toMSecsSinceEpoch()}, {"subject", "Objet"},
                             {"body", "Bonjour {nom}"},  {"note", "Note"}};

    // templateName decides: without it, language and parameters are dropped even when filled. With
    // it, an empty language or parameter list is left out instead of being sent empty.
    const struct {
        const char* name;
        QString templateName;
        QString templateLang;
        QStringList params;
        QVariantMap extra;
    } cases[] = {
        {"no template", "", "", {}, {}},
        {"a language without a template", "", "fr", {"x"}, {}},
        {"a template without parameters", "relance", "fr", {}, {{"templateName", "relance"}, {"templateLang", "fr"}}},
        {"a template without language", "relance", "", {"Awa"}, {{"templateName", "relance"}, {"templateParams", QVariantList{"Awa"}}}},
        {"a full template", "relance", "fr", {"Awa", "demain"},
         {{"templateName", "relance"}, {"templateLang", "fr"}, {"templateParams", QVariantList{"Awa", "demain"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the previous case's request, so that the count below is one. The reply set
        // before the loop stays in force, as each save is still expected to return "nouveau".
        server.clear();
        ReminderDraft draft = base;
        draft.templateName = c.templateName;
        draft.templateLang = c.templateLang;
        draft.templateParams = c.params;
        EXPECT_EQ(test::await(repository.save(draft)), QStringLiteral("nouveau"));
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].function, QStringLiteral("saveReminder"));
        QVariantMap expected = common;
        expected.insert(c.extra);
        EXPECT_EQ(requests[0].data.toMap(), expected);
    }

    server.on("saveReminder", [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
    // A reply without an id is no failure: save() returns an empty string.
    EXPECT_EQ(test::await(repository.save(base)), QString());
}

TEST_F(ReminderRepositoryTest, CloseCancelAndRemoveSendTheirArguments)
{
    for (const char* f : {"closeReminder", "cancelReminder", "deleteReminder"})
        server.on(f, [](const auto&) { return Reply::ok(QVariantMap{}); });
    const QDateTime next(QDate(2026, 4, 5), QTime(9, 0), Qt::LocalTime);

    test::await(repository.close("r1", true, "Commande passée"));
    // Closing with a next date adds nextDueAtMs; the call above passes none and the key is absent.
    // Empty outcome and reason texts are sent, not left out.
    test::await(repository.close("r2", false, "", next));
    test::await(repository.cancel("r3", ""));
    test::await(repository.remove("r4"));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    const struct {
        const char* function;
        QVariantMap args;
    } expected[] = {
        {"closeReminder", {{"id", "r1"}, {"done", true}, {"outcome", "Commande passée"}}},
        {"closeReminder", {{"id", "r2"}, {"done", false}, {"outcome", ""}, {"nextDueAtMs", next.toMSecsSinceEpoch()}}},
        {"cancelReminder", {{"id", "r3"}, {"reason", ""}}},
        {"deleteReminder", {{"id", "r4"}}},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[i].function, QString::fromUtf8(expected[i].function));
        EXPECT_EQ(requests[i].data.toMap(), expected[i].args) << i;
    }
}

TEST_F(ReminderRepositoryTest, EveryFailureBecomesAReminderException)
{
    QString closedHost;
    {
        // The server is destroyed at the end of this block, leaving a url where it no longer
        // answers.
        FakeFunctionsServer gone;
        closedHost = gone.url();
    }
    const struct {
        const char* name;
        Reply reply;
        bool hostGone;
        bool tokenFails;
        const char* expected;
    } cases[] = {
        {"refusal", Reply::error("INVALID_ARGUMENT", "Date dépassée.", 400), false, false, "Date dépassée."},
        {"no network", Reply::ok({}), true, false, "Réseau indisponible. Vérifiez votre connexion."},
        // No fresh token after a 401: a failure outside the call itself.
        {"no token", Reply::error("UNAUTHENTICATED", "Jeton expiré.", 401), false, true,
         "Échec de l'opération. Réessayez."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is copied into the handler, since server is a member and outlives the cases
        // array.
        server.on("cancelReminder", [reply = c.reply](const auto&) { return reply; });
        if (c.tokenFails) {
            // The order matters: a token is fetched while the fixture still answers, and only then
            // is the fixture cut off. The functions server is separate and can still answer 401,
            // after which no new token can be had.
            test::await(fixture.auth()->getIdToken());
            fixture.faults()->setUnreachable(true);
        }
        const ReminderRepository tried =
            c.hostGone ? ReminderRepository("t1", CallableClient(closedHost, fixture.auth()), fixture.documents())
                       : repository;
        // This text stays if cancel() throws nothing, and then fails the comparison. Exceptions of
        // other types are not caught here and fail the test.
        QString message = QStringLiteral("(aucune erreur)");
        try {
            test::await(tried.cancel("r1", "x"));
        } catch (const ReminderException& e) {
            message = e.message();
        }
        // Put back on each pass, so a case that follows can reach the fixture again.
        fixture.faults()->setUnreachable(false);
        EXPECT_EQ(message, QString::fromUtf8(c.expected));
    }
}

} // namespace
