/*
 * Sends reads, lists and writes to the server from the devices of named people, signed in or not,
 * and compares each answer with the one the access rules should give. The fixture lays down two
 * workspaces, their accounts and their documents; a test adds its own and walks a table of cases
 * through attempt(), which turns a refusal into its code and a success into an empty string. A
 * table runs from top to bottom on one store, so a write accepted in one row is there for the rows
 * below it and for the checks after the loop. Other tests drive repositories, the sync engine,
 * live queries and account changes, to see the same rules from the application's side.
 */
#include "tests/server/server_fixture.h"

#include "base/errors.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_value.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "sync/conversation_sync_engine.h"
#include "sync/data/firestore_chat_repository.h"
#include "templates/data/external_template_repository.h"
#include "templates/ui/external_templates_screen.h"
#include "tests/support/stream_support.h"
#include "training/data/formation_repository.h"

#include <map>

namespace zerya::test {
namespace {

using cloud::FirestoreException;
using cloud::Write;
using cloud::WriteKind;

// Set and Merge are kept apart because a Set lays down the whole document, so a field left out is
// gone, while a Merge touches the fields it carries. Failure messages print int(op), which follows
// this order: Get 0, List 1, Set 2, Merge 3, Delete 4.
enum class RulesOp { Get, List, Set, Merge, Delete };

// A refused case has to end with this very code. An error with another code fails the comparison,
// so a row cannot pass as refused because its request broke down in some other way.
const QString kRulesRefused = QStringLiteral("permission-denied");

// Workspace t1 with its people on their own devices, and a second workspace
// t2 beside it; the documents are laid down by the server, past the rules.
class RulesTest : public ServerTest {
protected:
    // Plain pointers by person's name. They stay valid because the devices do not move: the sales
    // agent's belongs to the fixture's cloud, and the others sit behind unique_ptr, so growing
    // extraDevices moves the owners and not what they point to. Nothing may be taken out of
    // extraDevices while its pointer is still here.
    std::map<QString, CloudDevice*> devices;
    std::vector<std::unique_ptr<CloudDevice>> extraDevices;
    // Accounts under the same names as devices, with one gap: anonyme has a device but no entry
    // here.
    QHash<QString, TestUser> people;

    // The order matters. The base fixture comes first, since the accounts are made on its cloud,
    // and the people come before the documents, because some documents carry a uid that uidOf()
    // can find once the person is in the map. The rows of the tests rely on the exact values
    // stored here: changing a city, an amount or an author changes what a row proves.
    void SetUp() override
    {
        ServerTest::SetUp();
        // The sales agent is on the device under test, the others on their own.
        people.insert(QStringLiteral("commercial"), cloud.signInAs(QStringLiteral("commercial")));
        devices[QStringLiteral("commercial")] = &cloud.device;
        addPerson(QStringLiteral("admin"), QStringLiteral("tenant_admin"), QStringLiteral("t1"));
        addPerson(QStringLiteral("agent"), QStringLiteral("agent"), QStringLiteral("t1"));
        // The cashier has the same role as agent and no right of its own. What sets it apart is
        // the cashCities field merged into its profile further down, so a row that passes for
        // caissier and fails for agent (n2 against n1) shows the effect of that field.
        addPerson(QStringLiteral("caissier"), QStringLiteral("agent"), QStringLiteral("t1"));
        addPerson(QStringLiteral("gestionnaire"), QStringLiteral("agent"), QStringLiteral("t1"),
                  {QStringLiteral("canManageStockAll")});
        addPerson(QStringLiteral("abonnements"), QStringLiteral("agent"), QStringLiteral("t1"),
                  {QStringLiteral("canSubscription")});
        // The operator belongs to a workspace of its own, ops. What it reaches in t1 or t2
        // therefore comes from its role and not from membership.
        addPerson(QStringLiteral("operateur"), QStringLiteral("super_admin"), QStringLiteral("ops"));
        addPerson(QStringLiteral("autre"), QStringLiteral("tenant_admin"), QStringLiteral("t2"));
        // Added without addPerson(): no account is made and signIn() is not called, so requests
        // from this device come from nobody.
        extraDevices.push_back(cloud.addDevice());
        devices[QStringLiteral("anonyme")] = extraDevices.back().get();

        // A merge, so that the field joins what the profile already holds, such as the role; a
        // whole write would drop the rest. It needs the uid, hence its place after addPerson().
        merge(QStringLiteral("tenants/t1/users/") + uidOf("caissier"),
              {{"cashCities", QVariantList{QStringLiteral("Gombe")}}});
        put(QStringLiteral("tenants/t1/conversations/c1"), {{"contactName", "Awa"}});
        put(QStringLiteral("tenants/t2/conversations/c9"), {{"contactName", "Ben"}});
        put(QStringLiteral("tenants/t1/operations/op1"), {{"city", "Gombe"}, {"total", 100}});
        // e1, e2 and e3 are the targets of the counter-entry rows. e2 is the cashier's own income
        // of 50 USD, which he may reverse. e3 is an income of 20 by someone else: the
        // administrator may reverse it, the cashier may not. e1 is a sale tied to an operation,
        // and the cashier is refused even with its exact amount of 100.
        put(QStringLiteral("tenants/t1/cashEntries/e1"),
            {{"kind", "vente"}, {"city", "Gombe"}, {"amountIn", 100}, {"operationId", "op1"}});
        put(QStringLiteral("tenants/t1/cashEntries/e2"), cashEntry("entree", uidOf("caissier"), "Gombe"));
        QVariantMap other = cashEntry("entree", uidOf("agent"), "Gombe");
        other.insert("amountIn", 20.0);
        put(QStringLiteral("tenants/t1/cashEntries/e3"), other);
        // With this setting on, the first table expects the cashier's direct depense to be refused
        // (n6) and his request under pendingExpenses to pass (q1), while the administrator's
        // depense goes straight into the book (n7).
        put(QStringLiteral("tenants/t1/automations/cash"), {{"expenseNeedsApproval", true}});
        put(QStringLiteral("tenants/t1/automations/followUp"), {{"enabled", false}});
        put(QStringLiteral("tenants/t1/stages/s1"), {{"name", "Nouveau"}, {"order", 0}});
        put(QStringLiteral("tenants/t1/serverSecrets/email"), {{"password", "secret"}});
        put(QStringLiteral("tenants/t1/counters/conversations"), {{"total", 1}});
        put(QStringLiteral("tenants/t1/inventories/inv1"), {{"status", "enCours"}});
        put(QStringLiteral("tenants/t1/inventories/inv1/lines/p1"), {{"attendu", 5}});
        put(QStringLiteral("businessSectors/b1"), {{"name", "Commerce"}});
    }

    // Makes the account with its role, workspace and rights, then signs it in on a device of its
    // own, so requests from several people can alternate without anyone signing out. Tests call it
    // for the roles the fixture does not have. A name used twice replaces the entry in both maps,
    // while the first device stays alive in extraDevices.
    void addPerson(const QString& name, const QString& role, const QString& tenant, const QStringList& rights = {})
    {
        const TestUser user = cloud.createUser(role, tenant, rights);
        extraDevices.push_back(cloud.addDevice());
        extraDevices.back()->signIn(user);
        devices[name] = extraDevices.back().get();
        people.insert(name, user);
    }

    // An unknown name does not fail here: value() hands back a default TestUser, and its uid would
    // slip into a path or a field unnoticed. Add the person before asking for the uid.
    QString uidOf(const char* name) const { return people.value(QString::fromLatin1(name)).uid; }

    void merge(const QString& path, const QVariantMap& data)
    {
        // Committed on the backend's own documents instead of through a device's store, which is
        // why no person's rights are asked. The lambda borrows this local list, so it relies on
        // runSync() being done with it on return.
        const QList<Write> writes{Write{WriteKind::Merge, path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }

    // "" when the server let it through, else the code of its refusal.
    QString attempt(const QString& who, RulesOp op, const QString& path, const QVariantMap& data = {})
    {
        // at() throws for a name that has no device, so a mistyped person fails the test instead
        // of being taken for a refusal.
        cloud::local::LocalDocumentStore& store = *devices.at(who)->documents;
        try {
            switch (op) {
            case RulesOp::Get:
                // Asked of the server and not of the device's cache, because the rules are judged
                // there and a cached copy could answer for a document the server would refuse. A
                // path with no document is no error either: an allowed Get returns the empty
                // string all the same.
                await(store.getDocument(path, cloud::Source::Server));
                break;
            case RulesOp::List: {
                // The data are the query's equality filters.
                cloud::QuerySpec spec;
                spec.collectionPath = path;
                // Each pair of data becomes one equality filter, and an empty map asks for the
                // whole collection. The rules judge the query as it is asked: {{"city", "Gombe"}}
                // on the cash book passes for the cashier, while the same list without a filter is
                // refused.
                for (auto it = data.cbegin(); it != data.cend(); ++it)
                    spec.filters.append(cloud::Filter{it.key(), cloud::FilterOp::Equal, it.value()});
                await(store.runQuery(spec, cloud::Source::Server));
                break;
            }
            case RulesOp::Set:
                // One write to a commit, here and below, so the code that comes back belongs to
                // that write alone.
                await(store.commit({Write{WriteKind::Set, path, data}}));
                break;
            case RulesOp::Merge:
                await(store.commit({Write{WriteKind::Merge, path, data}}));
                break;
            case RulesOp::Delete:
                await(store.commit({Write{WriteKind::Delete, path, {}}}));
                break;
            }
        } catch (const FirestoreException& e) {
            // Exceptions of another type are let through and fail the test where they occur.
            return e.code();
        }
        return {};
    }

    // A cash-book entry as the application writes it.
    // The counter-entry of a stored income of `amount` USD.
    static QVariantMap correction(const char* wrongId, const QString& byUid, double amount)
    {
        // Starts from the usual income and turns it round: the in side is emptied, the amount
        // moves to the out side in USD, and correctionOf names the entry reversed. For e2, with 50
        // in, an out of 50 mirrors it and passes, while 5000 is refused. A correctionOf with no
        // entry behind it is refused, and so is "../e2", which is not a plain id.
        QVariantMap entry = cashEntry("entree", byUid, "Gombe");
        entry.insert("amountIn", 0.0);
        entry.insert("deviseIn", "");
        entry.insert("amountOut", amount);
        entry.insert("deviseOut", "USD");
        entry.insert("correctionOf", QString::fromLatin1(wrongId));
        return entry;
    }
    // A complete income of 50 USD with an empty out side. It passes when byUid is the writer and
    // the city is one of his. Rows change little in it, so a refusal can be laid to what was
    // changed. The value of "at" is a marker that the server replaces with its own time on commit.
    static QVariantMap cashEntry(const QString& kind, const QString& byUid, const QString& city)
    {
        return {{"kind", kind},       {"city", city},   {"label", "Apport"},  {"amountIn", 50.0},
                {"deviseIn", "USD"},  {"amountOut", 0.0}, {"deviseOut", ""}, {"mode", 1},
                {"byUid", byUid},     {"byName", "Caisse"}, {"operationId", ""},
                {"at", cloud::FieldValue::serverTimestamp()}};
    }
};

// Many refusals here stand next to an accepted row that differs by one thing: the person, the
// city, an amount. Keep such neighbours together when changing a rule, because a refusal on its
// own would also come from a rule that refuses everybody.
TEST_F(RulesTest, EachPersonReachesWhatTheWorkspaceGivesIt)
{
    const QString me = uidOf("commercial");
    // The profile inside the workspace, editable in part. Its owner may change displayName, but
    // not role, canAssign, cashCities or the commercial scheme. The administrator of t1 may set
    // canAssign and the scheme, but is refused the role super_admin, billing, canParcUsage and
    // canDigestNumbers. The administrator of t2 is refused here even for canAssign.
    const QString myProfile = QStringLiteral("tenants/t1/users/") + me;
    const QString cashier = uidOf("caissier");
    // A line open in one field: the stock manager may write compte, is refused on attendu, and is
    // also refused when moving the inventory above it to "valide". A plain agent is refused even
    // on compte.
    const QString line = QStringLiteral("tenants/t1/inventories/inv1/lines/p1");
    // Each Set on the cash book takes an id not used before, which keeps it a creation. An id used
    // twice would test the rewriting of an entry instead, which is another rule.
    const auto cash = [](const char* id) { return QStringLiteral("tenants/t1/cashEntries/") + QLatin1String(id); };
    // Lays fields over a copy: doc comes in by value, so a map shared by several rows keeps its
    // content. Inserting on a key already there replaces its value, which is how amountIn goes
    // from 50 to 1e20 or to the text "50".
    const auto amounts = [](QVariantMap doc, const QVariantMap& with) {
        for (auto it = with.cbegin(); it != with.cend(); ++it)
            doc.insert(it.key(), it.value());
        return doc;
    };
    // A valid expense request from the cashier for his own branch. Row q1 sends it as it stands
    // and passes; q3 gives it a date in 2099 and q2 an amount of 1e20, and both are refused.
    const QVariantMap request{{"status", "pending"},
                              {"byUid", cashier},
                              {"city", "Gombe"},
                              {"amount", 30.0},
                              {"at", cloud::FieldValue::serverTimestamp()}};
    // The time of money is the server's: none the device chose is taken.
    const auto at = [](QVariantMap data, const QVariant& when) {
        data.insert("at", when);
        return data;
    };
    // One date in the past and one far ahead. Both are refused, as is the text "demain", so the
    // rule is more than a bar on future dates. Row t4 shows the administrator held to it as well.
    const QDateTime dayBack = QDateTime::currentDateTimeUtc().addDays(-1);
    const QDateTime toCome(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC);
    // One request and its verdict. For a write, data holds the fields sent; for a list, the
    // equality filters; Get and Delete make no use of it. The name in who must be a key of
    // devices.
    struct Case {
        const char* who;
        RulesOp op;
        QString path;
        QVariantMap data;
        bool allowed;
    };
    // Nothing is reset between rows. Product p9 is refused with a rate of -5 and then created with
    // 0; op1 takes a new city after two refused attempts on its total. On tvaPercent the rows
    // accept 0 and 16 and refuse -16, -5, 150 and the text "16", so both the range and the type
    // count.
    const Case cases[] = {
        // Inside the workspace and outside it.
        {"agent", RulesOp::Get, QStringLiteral("tenants/t1/conversations/c1"), {}, true},
        {"agent", RulesOp::List, QStringLiteral("tenants/t1/conversations"), {}, true},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/conversations/c1"), {{"status", "pending"}}, true},
        {"agent", RulesOp::Set, QStringLiteral("tenants/t1/conversations/c1/notes/n1"), {{"text", "Rappeler"}}, true},
        {"commercial", RulesOp::Get, QStringLiteral("tenants/t2"), {}, false},
        {"commercial", RulesOp::List, QStringLiteral("tenants/t2/conversations"), {}, false},
        {"agent", RulesOp::Get, QStringLiteral("tenants/t2/conversations/c9"), {}, false},
        {"commercial", RulesOp::Merge, QStringLiteral("tenants/t2/conversations/c9"), {{"status", "open"}}, false},
        {"anonyme", RulesOp::Get, QStringLiteral("tenants/t1/conversations/c1"), {}, false},
        {"anonyme", RulesOp::Get, QStringLiteral("businessSectors/b1"), {}, false},
        // The operator reads of a client's workspace what its console shows, and writes in none but its own.
        {"operateur", RulesOp::List, QStringLiteral("tenants/t2/conversations"), {}, false},
        {"operateur", RulesOp::Merge, QStringLiteral("tenants/t2/conversations/c9"), {{"status", "open"}}, false},
        {"operateur", RulesOp::Merge, QStringLiteral("businessSectors/b1"), {{"active", true}}, true},
        {"agent", RulesOp::Get, QStringLiteral("businessSectors/b1"), {}, true},
        {"agent", RulesOp::Merge, QStringLiteral("businessSectors/b1"), {{"active", false}}, false},
        {"admin", RulesOp::Merge, QStringLiteral("businessSectors/b1"), {{"name", "Commerce général"}}, false},
        {"admin", RulesOp::Set, QStringLiteral("businessSectors/b2"), {{"name", "Pharmacie"}}, false},
        // The account's index: its own, read only for what gives rights.
        {"commercial", RulesOp::Get, QStringLiteral("users/") + me, {}, true},
        {"commercial", RulesOp::Get, QStringLiteral("users/") + uidOf("admin"), {}, false},
        {"commercial", RulesOp::Merge, QStringLiteral("users/") + me, {{"role", "tenant_admin"}}, false},
        // What only functions write.
        {"admin", RulesOp::Get, QStringLiteral("tenants/t1/serverSecrets/email"), {}, false},
        {"admin", RulesOp::Get, QStringLiteral("tenants/t1/serverRequests/registerPayment_p1"), {}, false},
        {"admin", RulesOp::Set, QStringLiteral("tenants/t1/serverRequests/registerPayment_p1"), {{"result", 1}}, false},
        {"agent", RulesOp::Get, QStringLiteral("tenants/t1/counters/conversations"), {}, true},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/counters/conversations"), {{"total", 0}}, false},
        {"admin", RulesOp::Set, QStringLiteral("tenants/t1/reminders/r1"), {{"status", "pending"}}, false},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/operations/op1"), {{"total", 0}}, false},
        {"admin", RulesOp::Merge, QStringLiteral("tenants/t1/operations/op1"), {{"total", 0}}, false},
        {"admin", RulesOp::Merge, QStringLiteral("tenants/t1/operations/op1"), {{"city", "Limete"}}, true},
        // A VAT rate is a percentage, wherever it is kept.
        {"admin", RulesOp::Merge, QStringLiteral("tenants/t1/automations/invoice"),
         {{"tvaEnabled", true}, {"tvaPercent", -16.0}}, false},
        {"admin", RulesOp::Merge, QStringLiteral("tenants/t1/automations/invoice"), {{"tvaPercent", 150.0}}, false},
        {"admin", RulesOp::Merge, QStringLiteral("tenants/t1/automations/invoice"), {{"tvaPercent", "16"}}, false},
        {"admin", RulesOp::Merge, QStringLiteral("tenants/t1/automations/invoice"),
         {{"tvaEnabled", true}, {"tvaPercent", 16.0}}, true},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/automations/invoice"), {{"tvaPercent", 16.0}}, false},
        {"admin", RulesOp::Set, QStringLiteral("tenants/t1/catalog/p9"), {{"name", "Vis"}, {"tvaPercent", -5.0}}, false},
        {"admin", RulesOp::Set, QStringLiteral("tenants/t1/catalog/p9"), {{"name", "Vis"}, {"tvaPercent", 0.0}}, true},
        {"gestionnaire", RulesOp::Merge, line, {{"compte", 4}}, true},
        {"agent", RulesOp::Merge, line, {{"compte", 4}}, false},
        {"gestionnaire", RulesOp::Merge, line, {{"attendu", 9}}, false},
        {"gestionnaire", RulesOp::Merge, QStringLiteral("tenants/t1/inventories/inv1"), {{"status", "valide"}}, false},
        // The cash book: the drawer's own entries, once, in the author's name.
        {"agent", RulesOp::Set, cash("n1"), cashEntry("entree", uidOf("agent"), "Gombe"), false},
        {"caissier", RulesOp::Set, cash("n2"), cashEntry("entree", cashier, "Gombe"), true},
        {"caissier", RulesOp::Set, cash("n3"), cashEntry("entree", cashier, "Limete"), false},
        {"caissier", RulesOp::Set, cash("n4"), cashEntry("entree", uidOf("agent"), "Gombe"), false},
        {"caissier", RulesOp::Set, cash("n5"), cashEntry("vente", cashier, "Gombe"), false},
        {"caissier", RulesOp::Set, cash("n6"), cashEntry("depense", cashier, "Gombe"), false},
        {"admin", RulesOp::Set, cash("n7"), cashEntry("depense", uidOf("admin"), "Gombe"), true},
        // No more than a business holds, and no amount that is not a number.
        {"caissier", RulesOp::Set, cash("n8"), amounts(cashEntry("entree", cashier, "Gombe"), {{"amountIn", 1e20}}),
         false},
        {"caissier", RulesOp::Set, cash("n9"),
         amounts(cashEntry("entree", cashier, "Gombe"), {{"amountOut", -5.0}, {"deviseOut", "USD"}}), false},
        {"caissier", RulesOp::Set, cash("n10"), amounts(cashEntry("entree", cashier, "Gombe"), {{"amountIn", "50"}}),
         false},
        // A counter-entry mirrors an entry of the drawer's own, by its author.
        {"caissier", RulesOp::Set, cash("c1"), correction("e2", cashier, 50.0), true},
        {"caissier", RulesOp::Set, cash("c2"), correction("e2", cashier, 5000.0), false},
        {"caissier", RulesOp::Set, cash("c3"), correction("e1", cashier, 100.0), false},
        {"caissier", RulesOp::Set, cash("c4"), correction("e3", cashier, 20.0), false},
        {"admin", RulesOp::Set, cash("c5"), correction("e3", uidOf("admin"), 20.0), true},
        {"caissier", RulesOp::Set, cash("c6"), correction("absent", cashier, 50.0), false},
        {"caissier", RulesOp::Set, cash("c7"), correction("../e2", cashier, 50.0), false},
        {"caissier", RulesOp::Set, QStringLiteral("tenants/t1/pendingExpenses/q1"), request, true},
        {"caissier", RulesOp::Set, QStringLiteral("tenants/t1/pendingExpenses/q3"), at(request, toCome), false},
        {"caissier", RulesOp::Set, cash("t1"), at(cashEntry("entree", cashier, "Gombe"), toCome), false},
        {"caissier", RulesOp::Set, cash("t2"), at(cashEntry("entree", cashier, "Gombe"), "demain"), false},
        {"caissier", RulesOp::Set, cash("t3"), at(cashEntry("entree", cashier, "Gombe"), dayBack), false},
        {"admin", RulesOp::Set, cash("t4"), at(cashEntry("depense", uidOf("admin"), "Gombe"), dayBack), false},
        {"caissier", RulesOp::Set, QStringLiteral("tenants/t1/pendingExpenses/q2"), amounts(request, {{"amount", 1e20}}),
         false},
        {"caissier", RulesOp::Merge, cash("e1"), {{"annule", true}}, false},
        {"admin", RulesOp::Delete, cash("e1"), {}, false},
        {"caissier", RulesOp::Set, QStringLiteral("tenants/t1/cashEntriesDeleted/e1"), {{"amountIn", 0}}, false},
        {"admin", RulesOp::Set, QStringLiteral("tenants/t1/cashEntriesDeleted/e1"), {{"amountIn", 0}}, false},
        // Rights and roles.
        {"commercial", RulesOp::Merge, myProfile, {{"displayName", "Awa K."}}, true},
        {"commercial", RulesOp::Merge, myProfile, {{"role", "tenant_admin"}}, false},
        {"commercial", RulesOp::Merge, myProfile, {{"canAssign", true}}, false},
        {"commercial", RulesOp::Merge, myProfile, {{"cashCities", QVariantList{"Gombe"}}}, false},
        {"commercial", RulesOp::Merge, QStringLiteral("tenants/t1/users/") + uidOf("agent"), {{"displayName", "X"}},
         false},
        {"admin", RulesOp::Merge, myProfile, {{"canAssign", true}}, true},
        {"admin", RulesOp::Merge, myProfile, {{"role", "super_admin"}}, false},
        {"admin", RulesOp::Merge, myProfile, {{"billing", true}}, false},
        {"admin", RulesOp::Merge, myProfile, {{"canParcUsage", true}}, false},
        {"admin", RulesOp::Merge, myProfile, {{"canDigestNumbers", false}}, false},
        {"autre", RulesOp::Merge, myProfile, {{"canAssign", true}}, false},
        // A sales agent's own pay scheme is set by an administrator, never by himself.
        {"commercial", RulesOp::Merge, myProfile, {{"commercial", QVariantMap{{"salaireFixe", 5000.0}}}}, false},
        {"agent", RulesOp::Merge, myProfile, {{"commercial", QVariantMap{{"salaireFixe", 5000.0}}}}, false},
        {"admin", RulesOp::Merge, myProfile, {{"commercial", QVariantMap{{"salaireFixe", 300.0}}}}, true},
        {"commercial", RulesOp::Merge, QStringLiteral("tenants/t1/automations/commercial"), {{"salaireFixe", 5000.0}},
         false},
        {"admin", RulesOp::Merge, QStringLiteral("tenants/t1/automations/commercial"), {{"salaireFixe", 300.0}}, true},
        // Settings reserved to administrators.
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/automations/followUp"), {{"enabled", true}}, false},
        {"admin", RulesOp::Merge, QStringLiteral("tenants/t1/automations/followUp"), {{"enabled", true}}, true},
        {"commercial", RulesOp::Merge, QStringLiteral("tenants/t1"), {{"brandColor", "#000000"}}, false},
        {"admin", RulesOp::Merge, QStringLiteral("tenants/t1"), {{"brandColor", "#000000"}}, true},
        {"admin", RulesOp::Merge, QStringLiteral("tenants/t1"), {{"modules", QVariantMap{{"email", true}}}}, false},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1"), {{"automation", QVariantMap{{"testPhone", "+24381"}}}},
         true},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/stages/s1"), {{"name", "Gagné"}}, false},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/stages/s1"), {{"order", 3}}, true},
        {"agent", RulesOp::Set, QStringLiteral("tenants/t1/cities/limete"), {{"name", "Limete"}}, false},
        {"admin", RulesOp::Set, QStringLiteral("tenants/t1/cities/limete"), {{"name", "Limete"}}, true},
        // The subscribers module: read by the workspace, written with its right.
        {"agent", RulesOp::List, QStringLiteral("tenants/t1/abonnes"), {}, true},
        {"agent", RulesOp::Set, QStringLiteral("tenants/t1/abonnes/243810000001"), {{"nom", "Awa"}}, false},
        {"agent", RulesOp::Set, QStringLiteral("tenants/t1/aboPaiements/p1"), {{"montant", 5}}, false},
        {"agent", RulesOp::Set, QStringLiteral("tenants/t1/aboFormules/f1"), {{"nom", "Mensuel"}}, false},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/automations/abonnements"), {{"seuilAlerte", 3}}, false},
        {"abonnements", RulesOp::Set, QStringLiteral("tenants/t1/abonnes/243810000001"), {{"nom", "Awa"}}, true},
        {"abonnements", RulesOp::Set, QStringLiteral("tenants/t1/aboPaiements/p1"), {{"montant", 5}}, true},
        {"abonnements", RulesOp::Merge, QStringLiteral("tenants/t1/automations/abonnements"), {{"seuilAlerte", 3}},
         true},
        {"admin", RulesOp::Set, QStringLiteral("tenants/t1/aboServices/s1"), {{"nom", "Lavage"}}, true},
        // A scheduled send goes out in its author's name only.
        {"commercial", RulesOp::Set, QStringLiteral("tenants/t1/scheduledMessages/m1"),
         {{"createdByUid", me}, {"status", "pending"}}, true},
        {"commercial", RulesOp::Set, QStringLiteral("tenants/t1/scheduledMessages/m2"),
         {{"createdByUid", uidOf("admin")}, {"status", "pending"}}, false},
    };
    // EXPECT instead of ASSERT: a wrong row is reported with its person, path and operation
    // number, and the rows after it still run. Comparing as std::string lets the report show the
    // codes as readable text, where an empty one means that the request passed.
    for (const Case& c : cases) {
        const QString expected = c.allowed ? QString() : kRulesRefused;
        EXPECT_EQ(attempt(QString::fromLatin1(c.who), c.op, c.path, c.data).toStdString(), expected.toStdString())
            << c.who << " " << c.path.toStdString() << " " << int(c.op);
    }
    // What was refused left nothing behind.
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/operations/op1"))->value("total").toInt(), 100);
    // n6 is the cashier's refused depense. stored() gives nothing to test as true when no document
    // lies at the path.
    EXPECT_FALSE(stored(QStringLiteral("tenants/t1/cashEntries/n6")));
    // Accepted rows did change this profile (displayName, canAssign, the pay scheme), so the check
    // shows that neither refused change of role came in with them.
    EXPECT_EQ(stored(myProfile)->value("role").toString(), QStringLiteral("commercial"));
}

// Each role against the collections its screens show or hide, as each
// person's own device asks.
TEST_F(RulesTest, EachRoleReachesWhatItsScreensShowAndNoMore)
{
    // technicien and poste bring roles of their own. rh, acheteur and juriste are plain agents
    // with a single right each, so setting them beside agent shows what that right adds.
    addPerson(QStringLiteral("technicien"), QStringLiteral("technicien"), QStringLiteral("t1"));
    addPerson(QStringLiteral("poste"), QStringLiteral("presence"), QStringLiteral("t1"));
    addPerson(QStringLiteral("rh"), QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canHr")});
    addPerson(QStringLiteral("acheteur"), QStringLiteral("agent"), QStringLiteral("t1"),
              {QStringLiteral("canPurchaseOrders")});
    addPerson(QStringLiteral("juriste"), QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canContracts")});
    const QString agent = uidOf("agent");
    const QString juriste = uidOf("juriste");
    const QString poste = uidOf("poste");
    // w1 is linked to agent by its uid, and w2 to no account. agent may read w1 and may list the
    // records when he filters on his own uid. The same link decides the presence rows:
    // 2026-03-10_w1 is open to him and 2026-03-10_w2 is not, the end of the id naming the worker.
    // No presence document is put here, so those rows test the right to ask and not what is found.
    put(QStringLiteral("tenants/t1/rhTravailleurs/w1"), {{"nom", "Awa"}, {"uid", agent}, {"salaire", 750.0}});
    put(QStringLiteral("tenants/t1/rhTravailleurs/w2"), {{"nom", "Ben"}, {"uid", ""}, {"salaire", 900.0}});
    // An entry outside the cashier's cashCities: his Get of e4 is refused, while e2 in Gombe
    // passes. His list has to carry the filter on Gombe; with Limete or with no filter it is
    // refused as a whole, and not trimmed to the entries he may see.
    put(QStringLiteral("tenants/t1/cashEntries/e4"), cashEntry("entree", uidOf("admin"), "Limete"));
    // agent may read this request as its author, though he has no drawer in Limete. The cashier,
    // who did not write it and whose branch is Gombe, is refused.
    put(QStringLiteral("tenants/t1/pendingExpenses/q9"), {{"byUid", agent}, {"city", "Limete"}, {"status", "pending"}});
    put(QStringLiteral("tenants/t1/conversations/c2"), {{"contactName", "Chantal"}});
    // One contract signed and one sent, both by juriste. He may change montant in neither, may not
    // bring k2 to "signed" himself and may not delete it, but k2 still takes a pdfUrl.
    put(QStringLiteral("tenants/t1/contracts/k1"), {{"status", "signed"}, {"montant", 500.0}, {"byUid", juriste}});
    put(QStringLiteral("tenants/t1/contracts/k2"), {{"status", "sent"}, {"montant", 300.0}, {"byUid", juriste}});
    // An order already sent: even the buyer is refused a new total, while a pdfUrl is accepted. A
    // change that drops sentChannel from this document would make the refused row test a draft
    // instead.
    put(QStringLiteral("tenants/t1/purchaseOrders/po1"), {{"total", 120.0}, {"sentChannel", "email"}});
    put(QStringLiteral("tenants/t1/interventions/i1"), {{"byUid", agent}, {"description", "Pose"}});
    // Content for the operator's lists in t2, one refused and one allowed: the worker records stay
    // closed to it, the ad campaigns are open.
    put(QStringLiteral("tenants/t2/rhTravailleurs/w9"), {{"nom", "Dan"}, {"salaire", 400.0}});
    put(QStringLiteral("tenants/t2/adCampaigns/a1"), {{"name", "Soldes"}});
    const QString me = uidOf("commercial");
    // c3 is the sales agent's, c4 a colleague's, and c1 has no assignee. The sales agent may open
    // c3 but neither c4 nor c1. Messages follow the conversation above them: those of c4 are
    // refused to him although the messages themselves name nobody.
    put(QStringLiteral("tenants/t1/conversations/c3"), {{"contactName", "Dina"}, {"assignedTo", me}});
    put(QStringLiteral("tenants/t1/conversations/c4"), {{"contactName", "Eli"}, {"assignedTo", agent}});
    put(QStringLiteral("tenants/t1/conversations/c3/messages/m1"), {{"text", "Bonjour"}});
    put(QStringLiteral("tenants/t1/conversations/c4/messages/m1"), {{"text", "Mon adresse"}});
    // Also a sales agent by role, with two more rights. It may list the conversations with status
    // "pending", open c5 and assign it to itself, while commercial is refused the same list. For
    // this, c5 has to be pending and assigned to nobody.
    addPerson(QStringLiteral("relais"), QStringLiteral("commercial"), QStringLiteral("t1"),
              {QStringLiteral("canHandoffs"), QStringLiteral("canAssign")});
    put(QStringLiteral("tenants/t1/conversations/c5"), {{"contactName", "Fifi"}, {"status", "pending"}});
    put(QStringLiteral("tenants/t1/operatorNotices/n1"),
        {{"title", "Maintenance"}, {"recipients", QVariantList{uidOf("admin")}}});
    // These take plain paths: QLatin1String would misread the bytes of an accent written in UTF-8.
    // The accented words in the rows are field values and do not pass through here.
    const auto t1 = [](const char* rest) { return QStringLiteral("tenants/t1/") + QLatin1String(rest); };
    const auto t2 = [](const char* rest) { return QStringLiteral("tenants/t2/") + QLatin1String(rest); };
    // A new contract that its author may create, as row k3 does. The copy below differs by its
    // status alone, so the refusal of k4 is about "signed". Row k5 sends the first map unchanged
    // from agent, who is neither its author nor a holder of canContracts.
    const QVariantMap contract{{"status", "sent"}, {"byUid", juriste}, {"signedPdfUrl", ""}, {"number", "CT-1"}};
    QVariantMap signedContract = contract;
    signedContract.insert("status", "signed");
    // Written in the name of agent. Row i2 sends it from his device and passes; row i3 sends the
    // same map from juriste's and is refused, because byUid is not the writer.
    const QVariantMap intervention{{"byUid", agent}, {"description", "Dépannage"},
                                   {"at", cloud::FieldValue::serverTimestamp()}};
    struct Case {
        const char* who;
        RulesOp op;
        QString path;
        QVariantMap data; // a list's equality filters
        bool allowed;
    };
    // Some rows lean on others. c6 is refused without assignedTo and then created with it; relais
    // reads c5 before taking it; po2 is there for the refused delete because an earlier row made
    // it. A list may pass with nothing to find: no conversation here carries createdBy, and the
    // sales agent may still ask for those created by him.
    const Case cases[] = {
        // Worker records carry the pay: the HR desk reads them, anyone else only their own.
        {"rh", RulesOp::List, t1("rhTravailleurs"), {}, true},
        {"admin", RulesOp::List, t1("rhTravailleurs"), {}, true},
        {"commercial", RulesOp::List, t1("rhTravailleurs"), {}, false},
        {"technicien", RulesOp::List, t1("rhTravailleurs"), {}, false},
        {"poste", RulesOp::List, t1("rhTravailleurs"), {}, false},
        {"agent", RulesOp::List, t1("rhTravailleurs"), {{"uid", agent}}, true},
        {"agent", RulesOp::List, t1("rhTravailleurs"), {{"uid", juriste}}, false},
        {"agent", RulesOp::Get, t1("rhTravailleurs/w1"), {}, true},
        {"agent", RulesOp::Get, t1("rhTravailleurs/w2"), {}, false},
        {"operateur", RulesOp::List, t2("rhTravailleurs"), {}, false},
        // A sales agent's own pay scheme: the pay desk and himself.
        {"commercial", RulesOp::Get, t1("commercialSchemes/") + uidOf("commercial"), {}, true},
        {"agent", RulesOp::Get, t1("commercialSchemes/") + uidOf("commercial"), {}, false},
        {"rh", RulesOp::Get, t1("commercialSchemes/") + uidOf("commercial"), {}, true},
        {"commercial", RulesOp::Set, t1("commercialSchemes/") + uidOf("commercial"), {{"salaireFixe", 5000.0}}, false},
        {"admin", RulesOp::Set, t1("commercialSchemes/") + uidOf("commercial"), {{"salaireFixe", 300.0}}, true},
        {"agent", RulesOp::Get, t1("rhPresence/2026-03-10_w1"), {}, true},
        {"agent", RulesOp::Get, t1("rhPresence/2026-03-10_w2"), {}, false},
        {"agent", RulesOp::List, t1("rhPresence"), {}, false},
        {"rh", RulesOp::List, t1("rhPresence"), {}, true},
        // The cash book: every drawer for an administrator, a cashier's own branches, asked by branch.
        {"admin", RulesOp::List, t1("cashEntries"), {}, true},
        {"caissier", RulesOp::List, t1("cashEntries"), {{"city", "Gombe"}}, true},
        {"caissier", RulesOp::List, t1("cashEntries"), {{"city", "Limete"}}, false},
        {"caissier", RulesOp::List, t1("cashEntries"), {}, false},
        {"caissier", RulesOp::Get, t1("cashEntries/e2"), {}, true},
        {"caissier", RulesOp::Get, t1("cashEntries/e4"), {}, false},
        {"commercial", RulesOp::List, t1("cashEntries"), {{"city", "Gombe"}}, false},
        {"technicien", RulesOp::Get, t1("cashEntries/e2"), {}, false},
        {"poste", RulesOp::List, t1("cashEntries"), {}, false},
        {"operateur", RulesOp::List, t2("cashEntries"), {}, false},
        {"agent", RulesOp::List, t1("pendingExpenses"), {{"byUid", agent}}, true},
        {"agent", RulesOp::Get, t1("pendingExpenses/q9"), {}, true},
        {"agent", RulesOp::List, t1("pendingExpenses"), {}, false},
        {"caissier", RulesOp::Get, t1("pendingExpenses/q9"), {}, false},
        // The station's kiosk: the workspace, its own account and the settings, nothing of the team's work.
        {"poste", RulesOp::Get, QStringLiteral("tenants/t1"), {}, true},
        {"poste", RulesOp::Get, t1("users/") + poste, {}, true},
        {"poste", RulesOp::Get, t1("automations/presence"), {}, true},
        {"poste", RulesOp::Get, t1("users/") + agent, {}, false},
        {"poste", RulesOp::List, t1("users"), {}, false},
        {"poste", RulesOp::List, t1("conversations"), {}, false},
        {"poste", RulesOp::Get, t1("conversations/c1"), {}, false},
        {"poste", RulesOp::List, t1("operations"), {}, false},
        {"poste", RulesOp::Merge, t1("conversations/c1"), {{"status", "open"}}, false},
        {"poste", RulesOp::Merge, t1("interventions/i1"), {{"description", "Rien"}}, false},
        {"technicien", RulesOp::List, t1("conversations"), {}, true},
        // A sales agent's own clients, asked as his: assigned to him, by him.
        {"commercial", RulesOp::List, t1("conversations"), {}, false},
        {"commercial", RulesOp::List, t1("conversations"), {{"assignedTo", me}}, true},
        {"commercial", RulesOp::List, t1("conversations"), {{"assignedTo", agent}}, false},
        {"commercial", RulesOp::List, t1("conversations"), {{"createdBy", me}}, true},
        {"commercial", RulesOp::List, t1("conversations"), {{"status", "pending"}}, false},
        {"relais", RulesOp::List, t1("conversations"), {{"status", "pending"}}, true},
        {"relais", RulesOp::Get, t1("conversations/c5"), {}, true},
        {"commercial", RulesOp::Get, t1("conversations/c3"), {}, true},
        {"commercial", RulesOp::Get, t1("conversations/c4"), {}, false},
        {"commercial", RulesOp::Get, t1("conversations/c1"), {}, false},
        {"commercial", RulesOp::List, t1("conversations/c3/messages"), {}, true},
        {"commercial", RulesOp::List, t1("conversations/c4/messages"), {}, false},
        {"commercial", RulesOp::Get, t1("conversations/c4/messages/m1"), {}, false},
        {"commercial", RulesOp::List, t1("conversations/c4/notes"), {}, false},
        {"commercial", RulesOp::List, t1("searchIndex"), {}, false},
        {"agent", RulesOp::List, t1("searchIndex"), {}, true},
        {"commercial", RulesOp::Set, t1("conversations/c4/messages/m2"), {{"text", "Promo"}}, false},
        {"commercial", RulesOp::Set, t1("conversations/c3/messages/m2"), {{"text", "Merci"}}, true},
        {"commercial", RulesOp::Merge, t1("conversations/c4"), {{"stage", "Gagné"}}, false},
        {"commercial", RulesOp::Merge, t1("conversations/c3"), {{"stage", "Gagné"}}, true},
        {"commercial", RulesOp::Merge, t1("conversations/c3"), {{"assignedTo", agent}}, false},
        {"commercial", RulesOp::Set, t1("conversations/c6"), {{"contactName", "Gus"}}, false},
        {"commercial", RulesOp::Set, t1("conversations/c6"), {{"contactName", "Gus"}, {"assignedTo", me}}, true},
        {"relais", RulesOp::Merge, t1("conversations/c5"), {{"assignedTo", uidOf("relais")}}, true},
        {"agent", RulesOp::Get, t1("conversations/c3"), {}, true},
        // The operator's notices: the accounts they name.
        {"admin", RulesOp::Get, t1("operatorNotices/n1"), {}, true},
        {"agent", RulesOp::Get, t1("operatorNotices/n1"), {}, false},
        {"agent", RulesOp::List, t1("operatorNotices"), {}, false},
        // The operator's console: the workspace and its ad register.
        {"operateur", RulesOp::Get, QStringLiteral("tenants/t2"), {}, true},
        {"operateur", RulesOp::List, t2("adCampaigns"), {}, true},
        {"operateur", RulesOp::List, t2("emails"), {{"folder", "inbox"}}, false},
        {"operateur", RulesOp::List, t2("operations"), {}, false},
        // A contact is deleted with its history, by an administrator.
        {"commercial", RulesOp::Delete, t1("conversations/c1"), {}, false},
        {"technicien", RulesOp::Delete, t1("conversations/c1"), {}, false},
        {"poste", RulesOp::Delete, t1("conversations/c1"), {}, false},
        {"agent", RulesOp::Delete, t1("conversations/c1/messages/m1"), {}, false},
        {"admin", RulesOp::Delete, t1("conversations/c2"), {}, true},
        // Trade documents with their right; a sent one keeps its figures.
        {"commercial", RulesOp::Merge, t1("purchaseOrders/po1"), {{"total", 1.0}}, false},
        {"acheteur", RulesOp::Merge, t1("purchaseOrders/po1"), {{"total", 1.0}}, false},
        {"acheteur", RulesOp::Merge, t1("purchaseOrders/po1"), {{"pdfUrl", "https://x/po1.pdf"}}, true},
        {"acheteur", RulesOp::Set, t1("purchaseOrders/po2"), {{"total", 80.0}}, true},
        {"acheteur", RulesOp::Delete, t1("purchaseOrders/po2"), {}, false},
        {"commercial", RulesOp::Set, t1("suppliers/s1"), {{"name", "Grossiste"}}, false},
        {"acheteur", RulesOp::Set, t1("suppliers/s1"), {{"name", "Grossiste"}}, true},
        {"commercial", RulesOp::Set, t1("proformas/pf1"), {{"total", 10.0}}, false},
        // Contracts: made unsigned by their author; a signed one stays as signed.
        {"technicien", RulesOp::Merge, t1("contracts/k1"), {{"montant", 1.0}}, false},
        {"juriste", RulesOp::Merge, t1("contracts/k1"), {{"montant", 1.0}}, false},
        {"juriste", RulesOp::Merge, t1("contracts/k2"), {{"montant", 1.0}}, false},
        {"juriste", RulesOp::Merge, t1("contracts/k2"), {{"status", "signed"}}, false},
        {"juriste", RulesOp::Merge, t1("contracts/k2"), {{"pdfUrl", "https://x/k2.pdf"}}, true},
        {"juriste", RulesOp::Set, t1("contracts/k3"), contract, true},
        {"juriste", RulesOp::Set, t1("contracts/k4"), signedContract, false},
        {"agent", RulesOp::Set, t1("contracts/k5"), contract, false},
        {"juriste", RulesOp::Delete, t1("contracts/k2"), {}, false},
        // Interventions: recorded once, by their author, at the server's time.
        {"agent", RulesOp::Set, t1("interventions/i2"), intervention, true},
        {"juriste", RulesOp::Set, t1("interventions/i3"), intervention, false},
        {"agent", RulesOp::Merge, t1("interventions/i1"), {{"description", "Autre"}}, false},
        {"admin", RulesOp::Delete, t1("interventions/i1"), {}, true},
        // What the table does not name is nobody's.
        {"admin", RulesOp::Get, t1("inconnu/x"), {}, false},
        {"admin", RulesOp::Set, t1("inconnu/x"), {{"a", 1}}, false},
    };
    for (const Case& c : cases) {
        const QString expected = c.allowed ? QString() : kRulesRefused;
        EXPECT_EQ(attempt(QString::fromLatin1(c.who), c.op, c.path, c.data).toStdString(), expected.toStdString())
            << c.who << " " << c.path.toStdString() << " " << int(c.op);
    }
    // The refused merges sent 1 for montant and for total, so the first amounts, 500 and 120, must
    // still be stored. c1 must have outlived the deletes tried by the sales agent, the technician
    // and the kiosk.
    EXPECT_EQ(stored(t1("contracts/k1"))->value("montant").toDouble(), 500.0);
    EXPECT_EQ(stored(t1("purchaseOrders/po1"))->value("total").toDouble(), 120.0);
    EXPECT_TRUE(stored(t1("conversations/c1")));
}

// The sales agent's device as the program runs it: its mirror and its
// searches hold his own clients, and a client given to a colleague leaves.
TEST_F(RulesTest, ASalesAgentsDeviceMirrorsAndSearchesHisOwnClientsOnly)
{
    const QString me = uidOf("commercial");
    // Both names begin with "dina", so the text alone would find the two clients, and it is
    // assignedTo that has to keep c4 out. gtest builds a new fixture for each test, so the c3 and
    // c4 of the test above do not exist here.
    put(QStringLiteral("tenants/t1/conversations/c3"),
        {{"contactName", "Dina Bella"}, {"contactNameLower", "dina bella"}, {"assignedTo", me},
         {"lastMessageTime", QDateTime::currentDateTimeUtc()}});
    put(QStringLiteral("tenants/t1/conversations/c4"),
        {{"contactName", "Dina Kasa"}, {"contactNameLower", "dina kasa"}, {"assignedTo", uidOf("agent")},
         {"lastMessageTime", QDateTime::currentDateTimeUtc()}});
    // Given to the repository and to the engine alike. As the table above shows, a sales agent is
    // refused the conversations as a whole and allowed them when filtered on his own uid, so both
    // have to ask within this reach to get an answer.
    const cloud::ConversationReach mine = cloud::ConversationReach::assignedTo(me);
    const auto ids = [](const QList<models::Conversation>& list) {
        QStringList out;
        for (const models::Conversation& c : list)
            out << c.conversationId;
        return out;
    };
    data::FirestoreChatRepository chat(QStringLiteral("t1"), QStringLiteral("Agent"), cloud.documents(), nullptr);
    chat.setReach(mine);
    // Whole lists are compared, so a client too many fails the check just as a client too few
    // does.
    EXPECT_EQ(ids(await(chat.listContacts(QString(), 50))), QStringList{QStringLiteral("c3")});
    EXPECT_EQ(ids(await(chat.searchConversations(QStringLiteral("dina"), 20))), QStringList{QStringLiteral("c3")});

    auto db = db::AppDatabase::open(QStringLiteral(":memory:"));
    // The database has to be open before the engine writes to it and before local() reads from it.
    await(db->ready());
    // Takes the first value of the watched row, which tests as false when the mirror does not hold
    // the conversation. It reads the local database, so it tells what the device keeps and not
    // what the server would answer.
    const auto local = [&db](const char* id) {
        return firstValue(db->conversationDao().watchOne(QStringLiteral("t1"), QString::fromLatin1(id)));
    };
    sync::ConversationSyncEngine engine(db, QStringLiteral("t1"), {}, cloud.documents(), mine);
    engine.start();
    // Without this wait c4 and c1 would be absent simply because nothing had arrived yet. Finding
    // c3 afterwards shows that the mirror was really filled.
    ASSERT_TRUE(waitUntil([&] { return engine.handledSnapshots() >= 1; }));
    EXPECT_TRUE(local("c3"));
    EXPECT_FALSE(local("c4"));
    EXPECT_FALSE(local("c1"));

    // Done on the server's side, because the rules refuse a sales agent who hands c3 to a
    // colleague himself. The conversation then no longer matches the reach his engine follows.
    merge(QStringLiteral("tenants/t1/conversations/c3"), {{"assignedTo", uidOf("agent")}});
    // A second snapshot is not enough by itself: with a confirmation still in flight the removal
    // may not be finished. Both conditions sit in one predicate, so they have to hold at the same
    // moment.
    ASSERT_TRUE(waitUntil([&] { return engine.handledSnapshots() >= 2 && engine.confirmationsInFlight() == 0; }));
    EXPECT_FALSE(local("c3"));
}

// Nobody signs in again between the steps: the devices stay as they are and the accounts change
// under them, so the rules have to go by the account as it stands at the time of the request.
TEST_F(RulesTest, AClaimsChangeOrADisabledAccountCountsAtOnce)
{
    const QString path = QStringLiteral("tenants/t1/automations/followUp");
    // Shows first that the administrator can write this path. ASSERT stops the test otherwise,
    // since a later refusal would then say nothing about the change of claims.
    ASSERT_EQ(attempt(QStringLiteral("admin"), RulesOp::Merge, path, {{"enabled", true}}), QString());
    // The device's token still says administrator; the accounts no longer do.
    cloud::local::LocalAuthAdmin accounts(cloud.backend, kTestPbkdf2Iterations);
    // The workspace stays t1 and the role drops to agent. An agent may read this setting but not
    // change it, so the next merge from the same device has to be refused.
    accounts.setCustomClaims(uidOf("admin"), {{"tenantId", "t1"}, {"role", "agent"}});
    EXPECT_EQ(attempt(QStringLiteral("admin"), RulesOp::Merge, path, {{"enabled", false}}), kRulesRefused);
    // Proves that the account works and may read the document, so that the refusal of the same Get
    // after setDisabled() can be laid to the disabling alone.
    EXPECT_EQ(attempt(QStringLiteral("agent"), RulesOp::Get, path), QString());
    accounts.setDisabled(uidOf("agent"), true);
    EXPECT_EQ(attempt(QStringLiteral("agent"), RulesOp::Get, path), kRulesRefused);
}

TEST_F(RulesTest, LiveQueriesOnARefusedPathEndWithThePermissionError)
{
    // What a stream left behind: the code of its error and whether it closed. A stream that closed
    // without an error would have done set and an empty code, and would fail the checks.
    struct Watch {
        QString code;
        bool done = false;
    };
    // The handler keeps a reference to w. The Watch objects are therefore declared before the
    // subscriptions, which are destroyed first.
    const auto watchEnds = [](Watch& w) {
        return [&w](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const FirestoreException& e) {
                w.code = e.code();
            } catch (...) {
                // Marks an error of another type, so that the comparison below fails with a
                // visible value and no exception leaves the callback.
                w.code = QStringLiteral("?");
            }
        };
    };
    // The two streams cover both shapes of live read: a query on another workspace, and a single
    // document that even the administrator of t1 may not open.
    cloud::QuerySpec other;
    other.collectionPath = QStringLiteral("tenants/t2/conversations");
    Watch query;
    Watch secret;
    const Subscription a = cloud.documents()->watchQuery(other, false).listen(
        [](const cloud::QuerySnapshot&) {}, watchEnds(query), [&query] { query.done = true; });
    const Subscription b = devices.at(QStringLiteral("admin"))
                               ->documents->watchDocument(QStringLiteral("tenants/t1/serverSecrets/email"), false)
                               .listen([](const cloud::DocumentSnapshot&) {}, watchEnds(secret),
                                       [&secret] { secret.done = true; });
    // Waits for the end of both streams and not just for their errors, so a stream that reported
    // the refusal but stayed open would fail here.
    ASSERT_TRUE(waitUntil([&] { return query.done && secret.done; }));
    EXPECT_EQ(query.code, kRulesRefused);
    EXPECT_EQ(secret.code, kRulesRefused);
}

TEST_F(RulesTest, ARefusalReachesTheApplicationAsItsPermissionError)
{
    // The agent's own process: the repository on the process's cloud app.
    signInAs(QStringLiteral("agent"));
    data::ExternalTemplateRule rule;
    rule.templateName = QStringLiteral("relance_facture");
    rule.stage = QStringLiteral("Gagné");
    // Holds the exception whatever its type, because both functions checked below take an
    // exception_ptr.
    std::exception_ptr refusal;
    try {
        await(data::ExternalTemplateRepository(QStringLiteral("t1")).add(rule));
    } catch (...) {
        refusal = std::current_exception();
    }
    // Without an exception the agent's add went through, and there would be nothing to describe,
    // so the test stops here.
    ASSERT_TRUE(refusal);
    // One refusal read in two ways: the general error text keeps the code, while the templates
    // screen turns it into a French sentence for the user.
    EXPECT_TRUE(errorText(refusal).contains(kRulesRefused));
    EXPECT_TRUE(ui::describeFirestoreError(refusal).startsWith(QStringLiteral("Droits insuffisants")));

    // An administrator's device keeps the list.
    const data::ExternalTemplateRepository byAdmin(QStringLiteral("t1"),
                                                   devices.at(QStringLiteral("admin"))->documents);
    await(byAdmin.add(rule));
    // Empty until the first list arrives, which is why the predicate tests it before reading the
    // size. It is declared before the subscription whose callback writes to it.
    std::optional<QList<data::ExternalTemplateRule>> seen;
    const Subscription live = byAdmin.watch().listen([&](const QList<data::ExternalTemplateRule>& r) { seen = r; });
    ASSERT_TRUE(waitUntil([&] { return seen && seen->size() == 1; }));
    EXPECT_EQ(seen->first().templateName, rule.templateName);
}

TEST_F(RulesTest, TrainingIsTheWorkspacesWithItsCountAndPaymentsKept)
{
    // The starting count for the rows and for the totals checked after them: 2 enrolled.
    put(QStringLiteral("tenants/t1/sessions/s1"), {{"titre", "Couture"}, {"inscrits", 2}});
    // Money paid may rise but not fall: from 30 the merge to 80 passes, the one back to 0 is
    // refused, and so is a Set that leaves montantPaye out and would wipe it. The enrolment s1__2,
    // with 0 paid, may be deleted.
    put(QStringLiteral("tenants/t1/inscriptions/s1__1"), {{"sessionId", "s1"}, {"montantPaye", 30.0}});
    // Stored reversed before the rule: it still takes enrolments.
    put(QStringLiteral("tenants/t1/sessions/ancienne"),
        {{"debut", "2026-03-30"}, {"fin", "2026-03-02"}, {"inscrits", 0}});
    // The server adds this to the stored value, so the accepted row takes s1 from 2 to 3. Writing
    // a count outright is refused, be it 9 or the text "3", and a new session may start at 0 but
    // not at 5.
    const QVariant plusUn = cloud::FieldValue::increment(qint64(1));
    const QString s1 = QStringLiteral("tenants/t1/sessions/s1");
    // A timetable of one slot. 09:00 to 12:00 passes; 12:00 to 09:00 and 09:00 to 09:00 are
    // refused. A slot must have a length, whereas a session may begin and end on the same day.
    const auto creneau = [](const char* de, const char* a) {
        return QVariantList{QVariantMap{{"jour", "lundi"}, {"de", de}, {"a", a}}};
    };
    struct Case {
        const char* who;
        RulesOp op;
        QString path;
        QVariantMap data;
        bool allowed;
    };
    // The date rows have to stay in order. The first sets debut and fin to 2026-03-02; the next
    // sends only fin, 2026-03-01, and is refused because it falls before the stored debut. The
    // session "ancienne", whose dates are reversed in the store, still takes +1, as that write
    // touches neither date.
    const Case cases[] = {
        {"agent", RulesOp::List, QStringLiteral("tenants/t1/sessions"), {}, true},
        {"autre", RulesOp::List, QStringLiteral("tenants/t1/inscriptions"), {}, false},
        {"agent", RulesOp::Set, QStringLiteral("tenants/t1/sessions/s2"), {{"titre", "Brode"}, {"inscrits", 0}}, true},
        {"agent", RulesOp::Set, QStringLiteral("tenants/t1/sessions/s3"), {{"titre", "Brode"}, {"inscrits", 5}}, false},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/sessions/s1"), {{"titre", "Couture 2"}}, true},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/sessions/s1"), {{"inscrits", plusUn}}, true},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/sessions/s1"), {{"inscrits", 9}}, false},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/sessions/s1"), {{"inscrits", "3"}}, false},
        // The calendar runs forward; the amounts are never below 0.
        {"agent", RulesOp::Merge, s1, {{"debut", "2026-03-02"}, {"fin", "2026-03-02"}}, true},
        {"agent", RulesOp::Merge, s1, {{"fin", "2026-03-01"}}, false},
        {"agent", RulesOp::Merge, s1, {{"horaires", creneau("09:00", "12:00")}}, true},
        {"agent", RulesOp::Merge, s1, {{"horaires", creneau("12:00", "09:00")}}, false},
        {"agent", RulesOp::Merge, s1, {{"horaires", creneau("09:00", "09:00")}}, false},
        {"agent", RulesOp::Merge, s1, {{"prix", -10.0}}, false},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/sessions/ancienne"), {{"inscrits", plusUn}}, true},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/inscriptions/s1__1"), {{"montantConvenu", -50.0}}, false},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/inscriptions/s1__1"), {{"montantConvenu", 150.0}}, true},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/inscriptions/s1__1"), {{"montantPaye", 80.0}}, true},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/inscriptions/s1__1"), {{"montantPaye", 0.0}}, false},
        {"agent", RulesOp::Set, QStringLiteral("tenants/t1/inscriptions/s1__1"), {{"sessionId", "s1"}}, false},
        {"agent", RulesOp::Set, QStringLiteral("tenants/t1/inscriptions/s1__2"), {{"montantPaye", -5.0}}, false},
        {"agent", RulesOp::Set, QStringLiteral("tenants/t1/inscriptions/s1__2"), {{"montantPaye", 0.0}}, true},
        {"agent", RulesOp::Delete, QStringLiteral("tenants/t1/inscriptions/s1__2"), {}, true},
        {"agent", RulesOp::Set, QStringLiteral("tenants/t1/presences/s1__2026-03-02__0830"), {{"par", "Awa"}},
         true},
        {"agent", RulesOp::Set, QStringLiteral("tenants/t1/formationDepenses/d1"), {{"montant", 40.0}}, true},
        {"agent", RulesOp::Set, QStringLiteral("tenants/t1/formationDepenses/d2"), {{"montant", -40.0}}, false},
        {"agent", RulesOp::Delete, QStringLiteral("tenants/t1/formationDepenses/d1"), {}, true},
        {"agent", RulesOp::Get, QStringLiteral("tenants/t1/automations/formation"), {}, true},
        {"agent", RulesOp::Merge, QStringLiteral("tenants/t1/automations/formation"), {{"rappelsActifs", true}}, false},
        {"admin", RulesOp::Merge, QStringLiteral("tenants/t1/automations/formation"), {{"rappelsActifs", true}}, true},
    };
    for (const Case& c : cases) {
        const QString expected = c.allowed ? QString() : kRulesRefused;
        EXPECT_EQ(attempt(QString::fromLatin1(c.who), c.op, c.path, c.data).toStdString(), expected.toStdString())
            << c.who << " " << c.path.toStdString() << " " << int(c.op);
    }
    // The first 2 plus the one accepted increment. The rows that create and delete s1__2 leave the
    // count alone, because each of them writes a single document.
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/sessions/s1"))->value("inscrits").toInt(), 3);
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/inscriptions/s1__1"))->value("montantPaye").toDouble(), 80.0);

    // The repository's own writes pass for a member.
    const data::FormationRepository formation(QStringLiteral("t1"), devices.at(QStringLiteral("agent"))->documents);
    // Session and phone make the id of the enrolment: s1 and 7 give s1__7, the one used to take
    // the payment.
    models::Inscription awa;
    awa.sessionId = QStringLiteral("s1");
    awa.nom = QStringLiteral("Awa");
    awa.phone = QStringLiteral("7");
    // From 3, this enrolment makes 4; the same person enrolled again adds nothing and keeps the 25
    // paid; taking out s1__1 brings the count back to 3. A refusal in any of these calls would
    // throw out of await() and fail the test.
    await(formation.inscrire(awa));
    await(formation.encaisser(QStringLiteral("s1__7"), 25));
    await(formation.inscrire(awa));
    await(formation.retirerInscription(QStringLiteral("s1__1"), QStringLiteral("s1")));
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/sessions/s1"))->value("inscrits").toInt(), 3);
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/inscriptions/s1__7"))->value("montantPaye").toDouble(), 25.0);
}

TEST_F(RulesTest, TeamTargetsAreAnAdministratorsCountsNeverNegative)
{
    const QString targets = QStringLiteral("tenants/t1/automations/targets");
    // Stored before the rule: it blocks no write elsewhere in the document.
    put(targets, {{"byUser", QVariantMap{{"u9", QVariantMap{{"mois", QVariantMap{{"ventes", -2}}}}}}}});
    // Builds the nesting of one target: level("byUser", "u1", "mois", -3) gives byUser, then u1,
    // then mois, then ventes at -3. The value is a QVariant, so a row can send a whole number or a
    // double such as -1.0.
    const auto level = [](const char* group, const char* key, const char* period, const QVariant& v) {
        return QVariantMap{{group, QVariantMap{{key, QVariantMap{{period, QVariantMap{{"ventes", v}}}}}}}};
    };
    struct Case {
        const char* who;
        QVariantMap data;
        bool allowed;
    };
    // The first row passes while u9 still holds -2, because the merge does not touch that value;
    // the row that sends 4 replaces it. Negative values are refused at the top level, under byUser
    // and under byRole. The last row repeats the data of the first, so its refusal is about the
    // person.
    const Case cases[] = {
        {"admin", {{"mois", QVariantMap{{"ventes", 10}}}}, true},
        {"admin", {{"semaine", QVariantMap{{"ventes", -3}}}}, false},
        {"admin", level("byUser", "u1", "mois", -3), false},
        {"admin", level("byRole", "commercial", "jour", -1.0), false},
        {"admin", level("byUser", "u9", "mois", 4), true},
        {"agent", {{"mois", QVariantMap{{"ventes", 10}}}}, false},
    };
    // The rows share one path and one operation, so the index is what identifies a failing one.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        const QString expected = c.allowed ? QString() : kRulesRefused;
        EXPECT_EQ(attempt(QString::fromLatin1(c.who), RulesOp::Merge, targets, c.data).toStdString(),
                  expected.toStdString())
            << "case " << i;
    }
    // 10 is what the first row wrote. In the next check, toMap() on an absent value gives an empty
    // map, so it holds whether semaine was never created or exists without ventes.
    EXPECT_EQ(stored(targets)->value("mois").toMap().value("ventes").toInt(), 10);
    EXPECT_FALSE(stored(targets)->value("semaine").toMap().contains("ventes"));
}

// What pays a person (a salary, a sales agent's scheme) is never below 0.
TEST_F(RulesTest, PayAmountsAreNeverNegative)
{
    addPerson(QStringLiteral("rh"), QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canHr")});
    // Three documents that hold pay. The first is merged row after row and keeps what earlier rows
    // put in it; the other two are written whole each time.
    const QString maison = QStringLiteral("tenants/t1/automations/commercial");
    const QString derogation = QStringLiteral("tenants/t1/commercialSchemes/u1");
    const QString fiche = QStringLiteral("tenants/t1/rhTravailleurs/w1");
    // Puts the commission inside a map in a list, so the rule has to look into each product and
    // not just at the top fields: -2.5 is refused and 2.5 passes.
    const auto produit = [](const QVariant& commission) {
        return QVariantMap{{"produits", QVariantList{QVariantMap{{"productId", "p1"}, {"commission", commission}}}}};
    };
    struct Case {
        const char* who;
        RulesOp op;
        QString path;
        QVariantMap data;
        bool allowed;
    };
    // Zero is the lowest amount: transportJour passes with 0 and fails with -1. The salary of a
    // worker has to be a number, so the text "500" is refused, but the last row leaves it out and
    // passes: the field may be absent, not wrong.
    const Case cases[] = {
        {"admin", RulesOp::Merge, maison, {{"salaireFixe", 300.0}, {"transportJour", 0}}, true},
        {"admin", RulesOp::Merge, maison, {{"salaireFixe", -100.0}}, false},
        {"admin", RulesOp::Merge, maison, {{"transportJour", -1}}, false},
        {"admin", RulesOp::Merge, maison, produit(-2.5), false},
        {"admin", RulesOp::Merge, maison, produit(2.5), true},
        {"admin", RulesOp::Merge, maison, {{"objectifs", QVariantMap{{"ventesTrimestre", -3}}}}, false},
        {"agent", RulesOp::Merge, maison, {{"salaireFixe", 300.0}}, false},
        {"admin", RulesOp::Set, derogation, {{"salaireFixe", -100.0}}, false},
        {"admin", RulesOp::Set, derogation, {{"salaireFixe", 100.0}}, true},
        {"rh", RulesOp::Set, fiche, {{"nom", "Awa"}, {"salaire", -500.0}}, false},
        {"rh", RulesOp::Set, fiche, {{"nom", "Awa"}, {"salaire", "500"}}, false},
        {"rh", RulesOp::Set, fiche, {{"nom", "Awa"}, {"salaire", 500.0}}, true},
        {"rh", RulesOp::Set, fiche, {{"nom", "Awa"}}, true},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        const QString expected = c.allowed ? QString() : kRulesRefused;
        EXPECT_EQ(attempt(QString::fromLatin1(c.who), c.op, c.path, c.data).toStdString(), expected.toStdString())
            << "case " << i;
    }
    // 300 comes from the first row, so the refused -100 left no trace. The agent's refused merge
    // also sends 300, and for that row the returned code is the only evidence.
    EXPECT_DOUBLE_EQ(stored(maison)->value("salaireFixe").toDouble(), 300);
    EXPECT_DOUBLE_EQ(stored(derogation)->value("salaireFixe").toDouble(), 100);
}

} // namespace
} // namespace zerya::test

