/*
 * Exercises the contact import, the client directory, branch and sector assignment and client data
 * purge against a local server backend. A typical test seeds documents, signs in under a role,
 * then acts through a repository class or a named server call. Results are checked twice where it
 * matters: in the reply, and in the stored document or the directory as read back. Refusals are
 * compared as status strings, an empty one meaning the call was accepted. Sign-in is shared state:
 * later calls run as the last user signed in, so the order of sign-ins, seeds and calls is part of
 * each scenario.
 */
#include "tests/server/server_fixture.h"

#include "common/models/conversation.h"
#include "common/models/tenant.h"
#include "contacts/business_sector_repository.h"
#include "contacts/directory_repository.h"
#include "inbox/data/contact_repository.h"

#include <QDir>
#include <QSet>

namespace zerya::test {
namespace {

// Adds seeding, reading and paging helpers to the server fixture. GoogleTest builds a new instance
// for each test, so the tests share no members of this class.
class ContactsTest : public ServerTest {
protected:
    // Many documents in one commit.
    void contactsPutAll(const QList<QPair<QString, QVariantMap>>& docs)
    {
        QList<cloud::Write> writes;
        for (const auto& [path, data] : docs)
            writes.append(cloud::Write{cloud::WriteKind::Set, path, data});
        // Steps through the list by the batch limit, since one commit takes at most that many
        // writes. mid() shortens the last part, and an empty list commits nothing. The parts are
        // separate commits, so the seeding as a whole is not atomic.
        for (qsizetype i = 0; i < writes.size(); i += cloud::kMaxBatchWrites) {
            const QList<cloud::Write> part = writes.mid(i, cloud::kMaxBatchWrites);
            // runSync finishes before the next part is cut, so the seeds are in place when the
            // helper returns and the capture of part by reference stays valid.
            cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(part); });
        }
    }

    models::Conversation contactsConversation(const QString& tenantId, const QString& id)
    {
        const auto doc = stored(QStringLiteral("tenants/%1/conversations/%2").arg(tenantId, id));
        // EXPECT rather than ASSERT, because a fatal GoogleTest assertion cannot be used in a
        // function that returns a value. A missing document therefore fails the test here, and the
        // caller goes on with a conversation built from an empty map.
        EXPECT_TRUE(doc) << id.toStdString();
        return models::Conversation::fromMap(doc.value_or(QVariantMap()), id);
    }

    static data::ContactMap contactsRow(const QString& phone, const QString& name, const QString& company = {},
                                        const QString& email = {}, const QString& stage = {})
    {
        data::ContactMap row;
        // Walks the model's own key list so that the row carries its columns in the model's order.
        // Keys without a matching argument are still added, with an empty value, as a blank cell
        // in a file would be.
        for (const QString& key : data::contactKeys()) {
            QString value;
            if (key == u"phone")
                value = phone;
            else if (key == u"name")
                value = name;
            else if (key == u"entreprise")
                value = company;
            else if (key == u"email")
                value = email;
            else if (key == u"stage")
                value = stage;
            row.fields.append({key, value});
        }
        return row;
    }

    // Every page of the directory, as the screen scrolls through it.
    QList<data::DirectoryContact> contactsAllPages(const QString& tenantId, bool* scoped = nullptr)
    {
        const data::DirectoryRepository directory(tenantId);
        QList<data::DirectoryContact> all;
        QString cursor;
        // The cap of 100 pages ends the test if a cursor ever stops advancing, instead of looping
        // for good.
        for (int pages = 0; pages < 100; ++pages) {
            const data::DirectoryPage page = await(directory.fetch(data::DirectoryRepository::kPageSize, cursor));
            // Written on each page, so the caller ends up with the flag of the last page fetched.
            if (scoped)
                *scoped = page.scoped;
            all << page.contacts;
            // A scoped answer is taken as complete in one page. Otherwise a page shorter than the
            // page size marks the end, so the server must fill its pages after leaving records
            // out: a short page in the middle would cut the list here. The test also keeps last()
            // below from running on an empty page.
            if (page.scoped || page.contacts.size() < data::DirectoryRepository::kPageSize)
                break;
            // The next page resumes from the last contact received, by its paging key and not by
            // an offset.
            cursor = page.contacts.last().pagingKey();
        }
        return all;
    }

    int contactsMailCount() const
    {
        // Outgoing mail is observed as .eml files in the fixture's folder, so a test can count
        // messages without a mail server.
        return int(QDir(mailOutFolder()).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
    }
};

TEST_F(ContactsTest, ImportedContactsAreConversationsTheDirectoryLists)
{
    signInAs(QStringLiteral("tenant_admin"));
    // The stage has to exist before the import: the first row says "client" in lower case and is
    // expected to come back with the name stored here.
    put(QStringLiteral("tenants/t1/stages/stage_6"), {{QStringLiteral("name"), QStringLiteral("Client")},
                                                      {QStringLiteral("order"), 6}});
    const data::ContactRepository repository;
    const data::ImportResult result = await(repository.importContacts(
        {contactsRow(QStringLiteral("243900000001"), QStringLiteral("Zoé Kabila"), QStringLiteral("Acme SARL"),
                     QStringLiteral("zoe@acme.test"), QStringLiteral("client")),
         contactsRow(QStringLiteral("243900000002"), QStringLiteral("Ali Bamba")),
         contactsRow(QStringLiteral("243900000002"), QStringLiteral("Ali encore")), // the same number again
         contactsRow(QStringLiteral("1234"), QStringLiteral("Trop court")),
         contactsRow(QStringLiteral("00221774000003"), QStringLiteral("Zz Diop"))}, // "00" is "+"
        false));
    // Of the five rows, 243900000001, 243900000002 and 221774000003 make records. The repeated
    // number and the four-digit one are skipped, and a repeat inside one import does not count as
    // an update.
    EXPECT_EQ(result.created, 3);
    EXPECT_EQ(result.skipped, 2);
    EXPECT_EQ(result.updated, 0);

    const models::Conversation zoe = contactsConversation(QStringLiteral("t1"), QStringLiteral("243900000001"));
    EXPECT_EQ(zoe.contactName, QStringLiteral("Zoé Kabila"));
    EXPECT_EQ(zoe.phone, QStringLiteral("243900000001"));
    EXPECT_EQ(zoe.business.telWhatsapp, QStringLiteral("243900000001"));
    EXPECT_EQ(zoe.business.entreprise, QStringLiteral("Acme SARL"));
    EXPECT_EQ(zoe.stage, QStringLiteral("Client")); // the workspace's spelling
    EXPECT_FALSE(zoe.invalidPhone);
    // No message yet: below every conversation of the inbox.
    EXPECT_EQ(zoe.lastMessageTime.toMSecsSinceEpoch(), 0);

    // The record's key and its phone both lose the "00" prefix: 00221774000003 becomes
    // 221774000003.
    EXPECT_EQ(contactsConversation(QStringLiteral("t1"), QStringLiteral("221774000003")).phone,
              QStringLiteral("221774000003"));

    // The directory is ordered by name, which the indexes below rely on: Ali Bamba, Zoé Kabila, Zz
    // Diop. Ali Bamba in first place also shows that the first row of a repeated number wins over
    // "Ali encore".
    const QList<data::DirectoryContact> listed = contactsAllPages(QStringLiteral("t1"));
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0].contactName, QStringLiteral("Ali Bamba"));
    EXPECT_EQ(listed[1].entreprise, QStringLiteral("Acme SARL"));
    EXPECT_EQ(listed[1].email, QStringLiteral("zoe@acme.test"));

    // A search the device could not answer goes to the server.
    const data::DirectoryPage found =
        await(data::DirectoryRepository(QStringLiteral("t1")).fetch(80, {}, QStringLiteral("acme")));
    // The lower-case term has to find a record whose company is written "Acme SARL", and nothing
    // else among the three.
    ASSERT_EQ(found.contacts.size(), 1);
    EXPECT_EQ(found.contacts[0].id, QStringLiteral("243900000001"));
}

TEST_F(ContactsTest, FileImportKeepsInvalidNumbersAndForcesTheStage)
{
    signInAs(QStringLiteral("agent"));
    put(QStringLiteral("tenants/t1/stages/stage_1"), {{QStringLiteral("name"), QStringLiteral("Contacté")}});
    // Three kinds of row: a valid number with separators, a number too short to be one, and a row
    // with no phone and no name. The keepInvalid option below rescues the second but not the
    // third.
    const QVariantList contacts{
        contactsRow(QStringLiteral("+243 900-000-010"), QStringLiteral("Grace")).toVariantMap(),
        contactsRow(QStringLiteral("09 12"), QStringLiteral("Pierre"), QStringLiteral("Garage")).toVariantMap(),
        contactsRow(QString(), QString()).toVariantMap(),
    };
    const QVariantMap args{{QStringLiteral("contacts"), contacts},
                           {QStringLiteral("keepInvalid"), true},
                           {QStringLiteral("assignStage"), QStringLiteral("Contacté")}};
    QVariantMap reply = call(QStringLiteral("importContacts"), args);
    // The invalid row is counted in both figures: two records are created, and one of those two is
    // the invalid one. The blank row is the one skipped.
    EXPECT_EQ(reply.value(QStringLiteral("created")).toInt(), 2);
    EXPECT_EQ(reply.value(QStringLiteral("invalid")).toInt(), 1);
    EXPECT_EQ(reply.value(QStringLiteral("skipped")).toInt(), 1);
    EXPECT_EQ(contactsConversation(QStringLiteral("t1"), QStringLiteral("243900000010")).stage,
              QStringLiteral("Contacté"));

    const QList<data::DirectoryContact> listed = contactsAllPages(QStringLiteral("t1"));
    // Grace sorts before Pierre, so index 1 is the record with the invalid number. Its id is read
    // from the directory because it cannot be written down from a normalised phone.
    ASSERT_EQ(listed.size(), 2);
    const models::Conversation pierre = contactsConversation(QStringLiteral("t1"), listed[1].id);
    EXPECT_TRUE(pierre.invalidPhone);
    // The text is kept exactly as typed, space included, so that someone can still correct it.
    EXPECT_EQ(pierre.rawPhone, QStringLiteral("09 12"));

    // The same file again finds the same records.
    reply = call(QStringLiteral("importContacts"), args);
    // The valid row is found again by its number. The invalid one has no usable number, so its id
    // must come out the same on each import of the same row, or a second Pierre would appear.
    EXPECT_EQ(reply.value(QStringLiteral("created")).toInt(), 0);
    EXPECT_EQ(contactsAllPages(QStringLiteral("t1")).size(), 2);
}

// A number typed nationally finds the record WhatsApp and the counter sale
// key in international form, instead of making a second one.
TEST_F(ContactsTest, ANationalNumberIsTheSameClient)
{
    signInAs(QStringLiteral("tenant_admin"));
    const data::ContactRepository repository;
    // The international form goes in first and sets the key the two other spellings must resolve
    // to.
    EXPECT_EQ(await(repository.addOne(QStringLiteral("243810000222"), QStringLiteral("Awa"), {})).created, 1);
    // 0810000222 drops its leading 0 and gains 243, while +243 810 000 222 loses its sign and
    // spaces. Both give 243810000222.
    for (const QString& typed : {QStringLiteral("0810000222"), QStringLiteral("+243 810 000 222")}) {
        const data::ImportResult again = await(repository.addOne(typed, QStringLiteral("Awa"), {}));
        EXPECT_EQ(again.created, 0) << typed.toStdString();
    }
    // The reverse case: a number first seen in national form must be stored under the
    // international key straight away, here 243820000333, or a later WhatsApp message would not
    // meet it.
    EXPECT_EQ(await(repository.addOne(QStringLiteral("0820000333"), QStringLiteral("Ben"), {})).created, 1);
    const models::Conversation ben = contactsConversation(QStringLiteral("t1"), QStringLiteral("243820000333"));
    EXPECT_EQ(ben.phone, QStringLiteral("243820000333"));
    EXPECT_EQ(ben.business.telWhatsapp, QStringLiteral("243820000333"));
    // Four additions and two spellings later there are two clients, Awa and Ben.
    EXPECT_EQ(contactsAllPages(QStringLiteral("t1")).size(), 2);
}

TEST_F(ContactsTest, ExistingContactsAreCompletedOrOverwrittenNeverErased)
{
    signInAs(QStringLiteral("agent"));
    // The seed has its own number as contact name, a company and an address, but no email. Each of
    // these plays a different part in the two updates below.
    put(QStringLiteral("tenants/t1/conversations/243900000020"),
        {{QStringLiteral("contactName"), QStringLiteral("243900000020")},
         {QStringLiteral("business"), QVariantMap{{QStringLiteral("entreprise"), QStringLiteral("Ancienne")},
                                                  {QStringLiteral("adresse"), QStringLiteral("Gombe")}}}});
    const data::ContactRepository repository;
    data::ContactExtras extras;
    extras.email = QStringLiteral("new@mail.test");
    // Without overwrite, filled fields win and gaps are completed: the company stays "Ancienne"
    // although "Nouvelle" is sent, and the missing email is added.
    data::ImportResult r = await(repository.addOne(QStringLiteral("243900000020"), QStringLiteral("Nadia"),
                                                   QStringLiteral("Nouvelle"), extras));
    EXPECT_EQ(r.updated, 1);
    models::Conversation c = contactsConversation(QStringLiteral("t1"), QStringLiteral("243900000020"));
    EXPECT_EQ(c.contactName, QStringLiteral("Nadia")); // the number was no name
    EXPECT_EQ(c.business.entreprise, QStringLiteral("Ancienne"));
    EXPECT_EQ(c.business.email, QStringLiteral("new@mail.test"));

    // The second pass overwrites, but with a blank email and a blank name. Blank input means "not
    // given", so the company changes while the email and the name from the first pass remain.
    extras.overwrite = true;
    extras.email.clear();
    r = await(repository.addOne(QStringLiteral("243900000020"), QString(), QStringLiteral("Nouvelle"), extras));
    EXPECT_EQ(r.updated, 1);
    c = contactsConversation(QStringLiteral("t1"), QStringLiteral("243900000020"));
    EXPECT_EQ(c.business.entreprise, QStringLiteral("Nouvelle"));
    EXPECT_EQ(c.business.email, QStringLiteral("new@mail.test"));
    // The address was in neither request. It survives because the nested business map is merged,
    // not replaced as a whole.
    EXPECT_EQ(c.business.adresse, QStringLiteral("Gombe"));
    EXPECT_EQ(c.contactName, QStringLiteral("Nadia"));

    // Nothing new: skipped.
    r = await(repository.addOne(QStringLiteral("243900000020"), QStringLiteral("Nadia"), QStringLiteral("Nouvelle"),
                                extras));
    // Overwrite is still on, yet values equal to the stored ones do not count as an update.
    EXPECT_EQ(r.skipped, 1);
}

TEST_F(ContactsTest, ImportRefusals)
{
    // The valid request from which the variants are made. QVariantMap copies are independent once
    // modified, so adding a key to a variant leaves this one as it is.
    const QVariantMap one{{QStringLiteral("contacts"),
                           QVariantList{contactsRow(QStringLiteral("243900000030"), QStringLiteral("X")).toVariantMap()}}};
    QVariantMap overwrite = one;
    overwrite.insert(QStringLiteral("overwrite"), true);
    QVariantMap unknownStage = one;
    unknownStage.insert(QStringLiteral("assignStage"), QStringLiteral("Inexistante"));
    struct Case {
        const char* what;
        QString role;
        QStringList rights;
        QVariantMap data;
        QString status;
    };
    // The same valid request is refused for two roles and accepted for the sales agent, who is
    // refused once overwrite is set. The accepted case stays last: the checks after the loop use
    // both its sign-in and the contact it creates.
    const Case cases[] = {
        {"contacts not a list", QStringLiteral("agent"), {}, {{QStringLiteral("contacts"), QStringLiteral("x")}},
         QStringLiteral("INVALID_ARGUMENT")},
        {"unknown stage", QStringLiteral("agent"), {}, unknownStage, QStringLiteral("INVALID_ARGUMENT")},
        {"technician", QStringLiteral("technicien"), {}, one, QStringLiteral("PERMISSION_DENIED")},
        {"clock-in station", QStringLiteral("presence"), {}, one, QStringLiteral("PERMISSION_DENIED")},
        {"sales agent overwriting", QStringLiteral("commercial"), {}, overwrite, QStringLiteral("PERMISSION_DENIED")},
        {"sales agent creating", QStringLiteral("commercial"), {}, one, QString()},
    };
    for (const Case& c : cases) {
        signInAs(c.role, QStringLiteral("t1"), c.rights);
        EXPECT_EQ(refusal(QStringLiteral("importContacts"), c.data), c.status) << c.what;
    }
    // The sales agent's new contact is in their portfolio.
    bool scoped = false;
    // Still signed in as the sales agent of the last case. The flag starts at false, so true can
    // come only from the server's page.
    const QList<data::DirectoryContact> mine = contactsAllPages(QStringLiteral("t1"), &scoped);
    EXPECT_TRUE(scoped);
    // A single contact also shows that the refused calls before it left no extra record in this
    // list.
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].assignedTo, cloud.auth()->currentUser()->uid);
}

TEST_F(ContactsTest, AnotherWorkspaceNeverReachesTheContacts)
{
    // Both workspaces will hold this same number, so that a lookup by number alone, without the
    // workspace, would show up as a mix-up.
    put(QStringLiteral("tenants/t1/conversations/243900000040"), {{QStringLiteral("contactName"), QStringLiteral("A")},
                                                                 {QStringLiteral("contactNameLower"), QStringLiteral("a")}});
    // From here the caller belongs to t2. Naming t1 in the arguments must not widen what this
    // administrator can read.
    signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    EXPECT_EQ(refusal(QStringLiteral("listDirectoryContacts"), {{QStringLiteral("tenantId"), QStringLiteral("t1")}}),
              QStringLiteral("PERMISSION_DENIED"));
    // Its import lands in its own workspace, whatever the other holds.
    call(QStringLiteral("importContacts"),
         {{QStringLiteral("contacts"),
           QVariantList{contactsRow(QStringLiteral("243900000040"), QStringLiteral("B")).toVariantMap()}},
          {QStringLiteral("overwrite"), true}});
    // Overwrite was requested, so a write reaching the wrong workspace would have turned "A" into
    // "B" here.
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/conversations/243900000040"))->value(QStringLiteral("contactName")),
              QStringLiteral("A"));
    EXPECT_EQ(contactsConversation(QStringLiteral("t2"), QStringLiteral("243900000040")).contactName,
              QStringLiteral("B"));
    EXPECT_EQ(refusal(QStringLiteral("countClientData"), {{QStringLiteral("conversationId"), QStringLiteral("243900000040")}}),
              QString()); // its own record of that number
    // An id becomes part of a document path, so one holding path separators is rejected as
    // malformed and not looked up.
    EXPECT_EQ(refusal(QStringLiteral("countClientData"), {{QStringLiteral("conversationId"), QStringLiteral("../t1")}}),
              QStringLiteral("INVALID_ARGUMENT"));
}

TEST_F(ContactsTest, DirectoryPagesReachEveryClientOnceDespiteEqualNames)
{
    QList<QPair<QString, QVariantMap>> docs;
    for (int i = 0; i < 130; ++i) {
        // Sixty "client" in a row straddle the page boundaries.
        const QString name = i < 60 ? QStringLiteral("Client") : QStringLiteral("Nom %1").arg(i, 3, 10, QLatin1Char('0'));
        QVariantMap data{{QStringLiteral("contactName"), name}, {QStringLiteral("contactNameLower"), name.toLower()}};
        // Marks i = 7, 47, 87 and 127 as team members: two among the equal names and two among the
        // distinct ones, so that records are left out in both stretches.
        if (i % 40 == 7)
            data.insert(QStringLiteral("worker"), true);
        docs.append({QStringLiteral("tenants/t1/conversations/2439%1").arg(i, 8, 10, QLatin1Char('0')), data});
    }
    contactsPutAll(docs);
    signInAs(QStringLiteral("agent"));
    // Starts at true so that the false expected below has to come from the server. An agent sees
    // the whole directory, which is what makes the paging run.
    bool scoped = true;
    const QList<data::DirectoryContact> all = contactsAllPages(QStringLiteral("t1"), &scoped);
    EXPECT_FALSE(scoped);
    // The total and the distinct ids are both needed: one client repeated and another lost would
    // still give 126 entries, but only 125 ids. Equal names make this likely if the cursor
    // compared names alone.
    QSet<QString> ids;
    for (const auto& c : all)
        ids.insert(c.id);
    EXPECT_EQ(all.size(), 126); // four team members left out
    EXPECT_EQ(ids.size(), 126);
    EXPECT_EQ(refusal(QStringLiteral("listDirectoryContacts"), {{QStringLiteral("limit"), 0}}),
              QStringLiteral("INVALID_ARGUMENT"));
}

TEST_F(ContactsTest, RecordsWithoutBranchAreFoundAndAttached)
{
    QList<QPair<QString, QVariantMap>> docs;
    for (int i = 0; i < 650; ++i) {
        QVariantMap data{{QStringLiteral("contactName"), QStringLiteral("C%1").arg(i)},
                         {QStringLiteral("phone"), QStringLiteral("2438%1").arg(i, 8, 10, QLatin1Char('0'))}};
        // Every tenth record has a branch: 65 of the 650, which leaves 585 to find.
        if (i % 10 == 0)
            data.insert(QStringLiteral("city"), QStringLiteral("Lemba"));
        docs.append({QStringLiteral("tenants/t1/conversations/2438%1").arg(i, 8, 10, QLatin1Char('0')), data});
    }
    // One branch per workspace. The one in t2 serves later to show that a branch is looked up in
    // the caller's own workspace.
    docs.append({QStringLiteral("tenants/t1/cities/gombe"), {{QStringLiteral("name"), QStringLiteral("Gombe")}}});
    docs.append({QStringLiteral("tenants/t2/cities/ngaliema"), {{QStringLiteral("name"), QStringLiteral("Ngaliema")}}});
    contactsPutAll(docs);

    signInAs(QStringLiteral("agent"));
    QStringList found;
    qint64 seen = 0;
    QString after;
    // The reply's "suite" is handed back as "apres" until it comes back empty. The end is not
    // judged by the size of a page, since a page may examine records and list few of them.
    do {
        QVariantMap args;
        if (!after.isEmpty())
            args.insert(QStringLiteral("apres"), after);
        const QVariantMap page = call(QStringLiteral("clientsSansVille"), args);
        for (const QVariant& f : page.value(QStringLiteral("fiches")).toList())
            found << f.toMap().value(QStringLiteral("id")).toString();
        seen += page.value(QStringLiteral("vues")).toLongLong();
        after = page.value(QStringLiteral("suite")).toString();
    } while (!after.isEmpty());
    // "vues" counts the records examined, those with a branch included, so its sum reaches 650
    // while the list holds 585. A sum above 650 would mean that pages overlap.
    EXPECT_EQ(found.size(), 585);
    EXPECT_EQ(seen, 650);

    // Ticked records first, then every other one by pages.
    QVariantMap reply = call(QStringLiteral("affecterVilleEnMasse"),
                             {{QStringLiteral("city"), QStringLiteral("gombe")},
                              {QStringLiteral("ids"), QVariantList{found[0], found[1], QStringLiteral("243800000000")}}});
    EXPECT_EQ(reply.value(QStringLiteral("faits")).toInt(), 2); // the third has its branch
    // The request gives the branch by its document id, "gombe", and the record receives the
    // branch's name, "Gombe".
    EXPECT_EQ(contactsConversation(QStringLiteral("t1"), found[0]).city, QStringLiteral("Gombe"));
    EXPECT_EQ(contactsConversation(QStringLiteral("t1"), QStringLiteral("243800000000")).city, QStringLiteral("Lemba"));

    // The sweep covers what the ticked records left: 585 - 2 = 583. Each page changes the very
    // records being searched, so the total also shows that the cursor skips none of them as they
    // drop out of the search.
    qint64 attached = 0;
    after.clear();
    do {
        QVariantMap args{{QStringLiteral("city"), QStringLiteral("gombe")}, {QStringLiteral("tous"), true}};
        if (!after.isEmpty())
            args.insert(QStringLiteral("apres"), after);
        reply = call(QStringLiteral("affecterVilleEnMasse"), args);
        attached += reply.value(QStringLiteral("faits")).toLongLong();
        after = reply.value(QStringLiteral("suite")).toString();
    } while (!after.isEmpty());
    EXPECT_EQ(attached, 583);
    EXPECT_TRUE(call(QStringLiteral("clientsSansVille")).value(QStringLiteral("fiches")).toList().isEmpty());

    struct Case {
        const char* what;
        QString role;
        QString tenant;
        QVariantMap data;
        QString status;
    };
    // "ngaliema" does exist, but in t2. For a caller of t1 it gets the same NOT_FOUND as a branch
    // that exists nowhere.
    const Case cases[] = {
        {"no branch", QStringLiteral("agent"), QStringLiteral("t1"), {{QStringLiteral("tous"), true}},
         QStringLiteral("INVALID_ARGUMENT")},
        {"unknown branch", QStringLiteral("agent"), QStringLiteral("t1"),
         {{QStringLiteral("city"), QStringLiteral("nulle-part")}, {QStringLiteral("tous"), true}},
         QStringLiteral("NOT_FOUND")},
        {"technician", QStringLiteral("technicien"), QStringLiteral("t1"),
         {{QStringLiteral("city"), QStringLiteral("gombe")}, {QStringLiteral("tous"), true}},
         QStringLiteral("PERMISSION_DENIED")},
        {"branch of another workspace", QStringLiteral("tenant_admin"), QStringLiteral("t1"),
         {{QStringLiteral("city"), QStringLiteral("ngaliema")}, {QStringLiteral("tous"), true}},
         QStringLiteral("NOT_FOUND")},
    };
    for (const Case& c : cases) {
        signInAs(c.role, c.tenant);
        EXPECT_EQ(refusal(QStringLiteral("affecterVilleEnMasse"), c.data), c.status) << c.what;
    }
    // A user of t2 naming t1's records attaches nothing of t1.
    signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    // The branch is valid for t2 this time, so only the record id is foreign. The call is not
    // refused: it finds no such record in t2 and reports zero done.
    reply = call(QStringLiteral("affecterVilleEnMasse"),
                 {{QStringLiteral("city"), QStringLiteral("ngaliema")}, {QStringLiteral("ids"), QVariantList{found[5]}}});
    EXPECT_EQ(reply.value(QStringLiteral("faits")).toInt(), 0);
    EXPECT_EQ(contactsConversation(QStringLiteral("t1"), found[5]).city, QStringLiteral("Gombe"));
}

TEST_F(ContactsTest, TheWorkspaceSectorIsSetByItsAdministrator)
{
    // "formation" carries no active field and is accepted below, so a sector counts as available
    // unless active is explicitly false, as in "ancien".
    put(QStringLiteral("businessSectors/formation"), {{QStringLiteral("name"), QStringLiteral("Centre de formation")}});
    put(QStringLiteral("businessSectors/ancien"), {{QStringLiteral("name"), QStringLiteral("Ancien")},
                                                   {QStringLiteral("active"), false}});
    signInAs(QStringLiteral("tenant_admin"));
    const data::BusinessSectorRepository sectors;
    // Reads the stored document again on each call, so the checks see what the server wrote and
    // not a copy held by the repository.
    const auto tenant = [this](const QString& id) {
        return models::Tenant::fromMap(id, stored(QStringLiteral("tenants/") + id).value_or(QVariantMap()), {});
    };
    await(sectors.setTenantSector(QStringLiteral("t1"), QStringLiteral("formation")));
    EXPECT_EQ(tenant(QStringLiteral("t1")).sectorId, QStringLiteral("formation"));
    // An empty id removes the sector. This also leaves t1 blank for the refused cases, so any of
    // them taking effect on t1 would be visible at the end.
    await(sectors.setTenantSector(QStringLiteral("t1"), QString()));
    EXPECT_EQ(tenant(QStringLiteral("t1")).sectorId, QString());

    // The second workspace must exist before the cases that target it, so that the administrator's
    // refusal is about rights and the operator has a workspace to change.
    cloud.ensureWorkspace(QStringLiteral("t2"));
    struct Case {
        const char* what;
        QString role;
        QVariantMap data;
        QString status;
    };
    const Case cases[] = {
        {"unknown sector", QStringLiteral("tenant_admin"),
         {{QStringLiteral("tenantId"), QStringLiteral("t1")}, {QStringLiteral("sectorId"), QStringLiteral("nope")}},
         QStringLiteral("NOT_FOUND")},
        {"withdrawn sector", QStringLiteral("tenant_admin"),
         {{QStringLiteral("tenantId"), QStringLiteral("t1")}, {QStringLiteral("sectorId"), QStringLiteral("ancien")}},
         QStringLiteral("FAILED_PRECONDITION")},
        {"agent", QStringLiteral("agent"),
         {{QStringLiteral("tenantId"), QStringLiteral("t1")}, {QStringLiteral("sectorId"), QStringLiteral("formation")}},
         QStringLiteral("PERMISSION_DENIED")},
        {"administrator of another workspace", QStringLiteral("tenant_admin"),
         {{QStringLiteral("tenantId"), QStringLiteral("t2")}, {QStringLiteral("sectorId"), QStringLiteral("formation")}},
         QStringLiteral("PERMISSION_DENIED")},
        {"the platform's operator", QStringLiteral("super_admin"),
         {{QStringLiteral("tenantId"), QStringLiteral("t2")}, {QStringLiteral("sectorId"), QStringLiteral("formation")}},
         QString()},
    };
    for (const Case& c : cases) {
        signInAs(c.role);
        EXPECT_EQ(refusal(QStringLiteral("setTenantSector"), c.data), c.status) << c.what;
    }
    // The operator's accepted call set t2, and t1 is still blank after the three refusals aimed at
    // it.
    EXPECT_EQ(tenant(QStringLiteral("t2")).sectorId, QStringLiteral("formation"));
    EXPECT_EQ(tenant(QStringLiteral("t1")).sectorId, QString());
}

TEST_F(ContactsTest, ClientDataIsCountedThenPurged)
{
    // Two clients: the first has an email address to notify and no partner id, the second has a
    // partner id. They lead the purge down its two different paths.
    QList<QPair<QString, QVariantMap>> docs{
        {QStringLiteral("tenants/t1/conversations/243900000050"),
         {{QStringLiteral("contactName"), QStringLiteral("Sami")},
          {QStringLiteral("business"), QVariantMap{{QStringLiteral("email"), QStringLiteral("sami@client.test")}}}}},
        {QStringLiteral("tenants/t1/conversations/243900000051"),
         {{QStringLiteral("business"), QVariantMap{{QStringLiteral("idmClient"), QStringLiteral("778")}}}}},
    };
    for (int i = 0; i < 3; ++i)
        docs.append({QStringLiteral("tenants/t1/conversations/243900000050/messages/m%1").arg(i),
                     {{QStringLiteral("text"), QStringLiteral("bonjour")}}});
    docs.append({QStringLiteral("tenants/t1/conversations/243900000051/messages/m0"), {}});
    contactsPutAll(docs);

    signInAs(QStringLiteral("agent"));
    // Counting is refused to an agent as well as purging.
    EXPECT_EQ(refusal(QStringLiteral("countClientData"), {{QStringLiteral("conversationId"), QStringLiteral("243900000050")}}),
              QStringLiteral("PERMISSION_DENIED"));
    EXPECT_EQ(refusal(QStringLiteral("purgeClientData"), {{QStringLiteral("conversationId"), QStringLiteral("243900000050")}}),
              QStringLiteral("PERMISSION_DENIED"));

    signInAs(QStringLiteral("tenant_admin"));
    const data::ContactRepository repository;
    const data::ClientDataCount count = await(repository.countClientData(QStringLiteral("243900000050")));
    EXPECT_EQ(count.messages, 3);
    // The first client has no idmClient, so there is nothing of the partner's to count or erase
    // and the purge can go through.
    EXPECT_FALSE(count.hasDosraData());

    const data::PurgeResult purged = await(repository.purgeClient(QStringLiteral("243900000050"), true));
    EXPECT_EQ(purged.deletedMessages, 3);
    EXPECT_TRUE(purged.notified);
    // One file in the mail folder backs up the notified flag with a message really produced.
    EXPECT_EQ(contactsMailCount(), 1);
    EXPECT_FALSE(stored(QStringLiteral("tenants/t1/conversations/243900000050/messages/m0")));

    // The partner's records cannot be reached here: nothing is claimed erased.
    const data::ClientDataCount dosra = await(repository.countClientData(QStringLiteral("243900000051")));
    EXPECT_EQ(dosra.idm, QStringLiteral("778"));
    // The count still succeeds when the partner cannot be reached: it returns the id and reports
    // the failure in tindarError instead of failing the whole call.
    EXPECT_FALSE(dosra.tindarError.isEmpty());
    EXPECT_EQ(refusal(QStringLiteral("purgeClientData"), {{QStringLiteral("conversationId"), QStringLiteral("243900000051")},
                                                          {QStringLiteral("purgeDosra"), true}}),
              QStringLiteral("UNAVAILABLE"));
    // The refusal comes before any deletion. Had the local messages gone first, the client would
    // be left half erased after an error.
    EXPECT_TRUE(stored(QStringLiteral("tenants/t1/conversations/243900000051/messages/m0")));
    EXPECT_EQ(refusal(QStringLiteral("countClientData"), {{QStringLiteral("conversationId"), QStringLiteral("absent")}}),
              QStringLiteral("NOT_FOUND"));
}

} // namespace
} // namespace zerya::test
