// Human resources on the embedded server: letter numbers, the sending of a
// letter through the WhatsApp and e-mail sandboxes, the AI drafting, and the
// access rules of the HR collections.

#include "tests/server/fake_chat_provider.h"
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "mail/data/email_repository.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_value.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <map>
#include <vector>

namespace zerya::test {
namespace {

using cloud::Write;
using cloud::WriteKind;

// Used in a single test, by configureMail. The test that expects the mail channel to be missing
// relies on nobody configuring it in SetUp.
const QString kHrTestSender = QStringLiteral("rh@boutique-amani.com");

// Calls the HR functions as a signed-in user and then reads back what they left behind: the stored
// letter, the messages of a conversation, the mails sent. Sending tests seed one letter, L1, with
// hrSeedLetter; the drafting tests need a post under rhPostes instead.
class HrServerTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // The seeded documents live in tenants/t1, while the letter number test also signs in to
        // t2 to show that the two do not share a counter.
        makeTwoWorkspaces();
    }

    // An empty telephone or email stands for a missing channel: the key stays in the map with an
    // empty value. The empty uid is a worker without a linked account, which fits the empty
    // destinatairesUid of the seeded letter.
    static QVariantMap recipient(const char* nom, const char* telephone, const char* email)
    {
        return {{"travailleurId", QStringLiteral("w-") + QString::fromLatin1(nom)},
                {"nom", QString::fromUtf8(nom)},
                {"telephone", QString::fromLatin1(telephone)},
                {"email", QString::fromLatin1(email)},
                {"uid", ""}};
    }

    // Awa inside her 24-hour window with an address, Ben outside it, Chantal without any channel.
    void hrSeedLetter(const QString& authorUid, const QString& pdfUrl)
    {
        // The workspace document is read, extended and put back whole, so the fields that SetUp
        // gave it stay beside the new whatsapp entry.
        QVariantMap workspace = stored("tenants/t1").value_or(QVariantMap());
        workspace.insert("whatsapp", QVariantMap{{"wabaId", "waba-1"}});
        put("tenants/t1", workspace);
        // The recipients carry local numbers and the conversation the international one:
        // 0810000001 has to be matched to 243810000001, the leading 0 giving way to 243. The
        // window closes an hour from now, so Awa can be written to. Ben gets no conversation
        // document at all, which puts him outside the window.
        put(conversationPath("243810000001"), {{"contactName", "Awa"}, {"windowExpiresAt", zerya::now().addSecs(3600)}});
        // The letter starts without envoisWhatsApp, envoisEmail or dernierEnvoiAt, so a test that
        // finds one of them knows that a send wrote it. With forme "lettre" a PDF is required; the
        // caller chooses through pdfUrl whether there is one.
        put("tenants/t1/rhLettres/L1",
            {{"numero", "LT-2026-0007"},
             {"objet", "Horaires de décembre"},
             {"corps", "Madame,\n\nVoici les horaires."},
             {"auteurUid", authorUid},
             {"auteurNom", "Directrice"},
             {"forme", "lettre"},
             {"signaturePied", ""},
             {"destinataires", QVariantList{recipient("Awa", "0810000001", "awa@exemple.cd"),
                                            recipient("Ben", "0810000002", ""), recipient("Chantal", "", "")}},
             {"destinatairesUid", QVariantList{}},
             {"pdfUrl", pdfUrl}});
    }

    // Asks for both channels at once, on behalf of whoever is signed in. hrSeedLetter must have
    // run first, since the id L1 is fixed here.
    QVariantMap hrSend()
    {
        return call("rhEnvoyerLettre", {{"id", "L1"}, {"whatsapp", true}, {"email", true}});
    }

    // A PDF header followed by filler, 2009 bytes in all. The mail test looks for the beginning of
    // these bytes in the message, so they have to be the same at upload and at comparison.
    const QByteArray m_pdf = QByteArray("%PDF-1.4\n") + QByteArray(2000, 'x');
};

// The first call takes number 1 and six overlapping ones must take 2 to 7. A counter read and
// written back in two separate steps would hand the same number to two of them.
TEST_F(HrServerTest, EachLetterNumberIsNewEvenWhenCallsOverlap)
{
    signInAs(QStringLiteral("agent"));
    // The year is taken in local time, as the prefix of the number is expected to be; in the hours
    // around New Year, UTC could give another one.
    const int year = zerya::now().toLocalTime().date().year();
    EXPECT_EQ(call("rhNumeroLettre").value("numero").toString(), QStringLiteral("LT-%1-0001").arg(year));

    // A client of its own is needed because the fixture's call waits for its answer, which would
    // put the requests one after the other.
    data::CallableClient client(server->url(), cloud.auth());
    std::vector<QCoro::Task<QVariantMap>> calls;
    // A QCoro task starts running when it is created, so the six requests are under way before the
    // loop below awaits the first.
    for (int i = 0; i < 6; ++i)
        calls.push_back(client.call(QStringLiteral("rhNumeroLettre"), {}));
    // A set drops duplicates, so two equal numbers would leave fewer than six entries.
    QSet<QString> numbers;
    for (QCoro::Task<QVariantMap>& task : calls)
        numbers.insert(await(std::move(task)).value("numero").toString());
    EXPECT_EQ(numbers.size(), 6);
    // One number before the loop and six in it make 7. Finding 0007 among them and 7 in the
    // counter shows that none was skipped either.
    EXPECT_TRUE(numbers.contains(QStringLiteral("LT-%1-0007").arg(year)));
    EXPECT_EQ(stored("tenants/t1/rhCompteurs/lettres")->value("dernier").toLongLong(), 7);

    // A counter left from another year starts again at 1; another workspace counts on its own.
    put("tenants/t1/rhCompteurs/lettres", {{"annee", year - 1}, {"dernier", 412}});
    // With last year's 412 in place, a counter that ignored annee would answer 0413 here.
    EXPECT_EQ(call("rhNumeroLettre").value("numero").toString(), QStringLiteral("LT-%1-0001").arg(year));
    // The counter of t1 stands at 1 after the call above, so a counter shared by both workspaces
    // would give 0002 to this user.
    signInAs(QStringLiteral("agent"), QStringLiteral("t2"));
    EXPECT_EQ(call("rhNumeroLettre").value("numero").toString(), QStringLiteral("LT-%1-0001").arg(year));
}

// Follows one letter to three recipients with different channels: Awa is reached twice, Ben gives
// a reason, Chantal is counted in sansCanal. It then sends again to see the counters add up.
TEST_F(HrServerTest, ALetterGoesOnBothChannelsAndItsCountersFollow)
{
    configureMail(kHrTestSender);
    const TestUser author = signInAs(QStringLiteral("agent"));
    // The signed-in user is also the author of the letter, which is what allows an agent without
    // the HR right to send it. The upload returns the URL that the letter keeps in pdfUrl.
    hrSeedLetter(author.uid, upload("tenants/t1/config/lettres/u1.pdf", m_pdf));

    const QVariantMap report = hrSend();
    EXPECT_EQ(report.value("whatsapp").toInt(), 1);
    EXPECT_EQ(report.value("email").toInt(), 1);
    EXPECT_EQ(report.value("sansCanal").toInt(), 1);
    // One reason for three recipients: Chantal, without any channel, appears in sansCanal and not
    // here, and Ben's missing address adds no second reason to his closed window.
    const QStringList raisons = report.value("raisons").toStringList();
    ASSERT_EQ(raisons.size(), 1);
    EXPECT_TRUE(raisons[0].startsWith(QStringLiteral("Ben : hors de la fenêtre de 24 h"))) << raisons[0].toStdString();

    const QList<QVariantMap> messages = messagesOf("243810000001");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].value("type"), QStringLiteral("document"));
    // The attachment is named after the letter's numero and not after the uploaded file, u1.pdf.
    // The mail below carries the same name.
    EXPECT_EQ(messages[0].value("fileName"), QStringLiteral("LT-2026-0007.pdf"));
    EXPECT_TRUE(messages[0].value("mediaUrl").toString().startsWith(QStringLiteral("file:")));
    EXPECT_TRUE(messagesOf("243810000002").isEmpty());
    const QList<QByteArray> mails = sentMails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0].contains("awa@exemple.cd"));
    EXPECT_TRUE(mails[0].contains("LT-2026-0007.pdf"));
    // Attachments travel in base64. Its first 40 characters stand for 30 bytes, the PDF header and
    // the start of the filler, and are short enough to stay within the first encoded line, where
    // no line break can cut the match.
    EXPECT_TRUE(mails[0].contains(m_pdf.left(500).toBase64().left(40)));

    // The counters count deliveries and not recipients: Awa alone was reached, so each channel
    // stands at 1 although the letter names three people.
    QVariantMap letter = stored("tenants/t1/rhLettres/L1").value_or(QVariantMap());
    EXPECT_EQ(letter.value("envoisWhatsApp").toInt(), 1);
    EXPECT_EQ(letter.value("envoisEmail").toInt(), 1);
    EXPECT_TRUE(letter.value("dernierEnvoiAt").isValid());

    // A resend adds to the counters; WhatsApp alone leaves the e-mail count.
    call("rhEnvoyerLettre", {{"id", "L1"}, {"whatsapp", true}, {"email", false}, {"pdfUrl", "file:///etc/passwd"}});
    // The letter has to be read again, as the map above is a copy from before the resend. WhatsApp
    // goes from 1 to 2, the e-mail count stays at 1, and so does the number of mails sent.
    letter = stored("tenants/t1/rhLettres/L1").value_or(QVariantMap());
    EXPECT_EQ(letter.value("envoisWhatsApp").toInt(), 2);
    EXPECT_EQ(letter.value("envoisEmail").toInt(), 1);
    EXPECT_EQ(sentMails().size(), 1);
}

// The same letter with forme "message": it goes out as the text of a WhatsApp message, with no
// document attached. The second half leaves nobody to reach and checks that the counter of the
// first send survives.
TEST_F(HrServerTest, AMessageTravelsAsTextAndNothingSentLeavesTheCounters)
{
    const TestUser author = signInAs(QStringLiteral("agent"));
    // No PDF here. A letter of forme "lettre" would be refused for that with FAILED_PRECONDITION,
    // as the refusal table shows; a message needs none.
    hrSeedLetter(author.uid, QString());
    QVariantMap letter = stored("tenants/t1/rhLettres/L1").value_or(QVariantMap());
    letter.insert("forme", "message");
    letter.insert("signaturePied", "Message de la Directrice");
    put("tenants/t1/rhLettres/L1", letter);

    // The mail channel is not configured: its reason is given once, WhatsApp still goes.
    const QVariantMap report = hrSend();
    EXPECT_EQ(report.value("whatsapp").toInt(), 1);
    EXPECT_EQ(report.value("email").toInt(), 0);
    // Two reasons: the unconfigured mail channel, and Ben outside his 24-hour window. A mail
    // reason repeated for each recipient would raise the count.
    EXPECT_EQ(report.value("raisons").toStringList().size(), 2);
    const QList<QVariantMap> messages = messagesOf("243810000001");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].value("type"), QStringLiteral("text"));
    // The subject stands between asterisks and the footer between underscores, which WhatsApp
    // shows as bold and italic. A blank line separates subject, body and footer, and the line
    // breaks inside the body are kept.
    EXPECT_EQ(messages[0].value("text"),
              QStringLiteral("*Horaires de décembre*\n\nMadame,\n\nVoici les horaires.\n\n_Message de la Directrice_"));

    // Nobody reachable: nothing changes on the letter.
    letter = stored("tenants/t1/rhLettres/L1").value_or(QVariantMap());
    // The letter was read again just before this, after the send. Putting back the copy from the
    // start of the test would wipe envoisWhatsApp, and the last check of this test would then find
    // 0 instead of 1.
    letter.insert("destinataires", QVariantList{recipient("Chantal", "", "")});
    put("tenants/t1/rhLettres/L1", letter);
    const QVariantMap none = hrSend();
    EXPECT_EQ(none.value("sansCanal").toInt(), 1);
    EXPECT_EQ(stored("tenants/t1/rhLettres/L1")->value("envoisWhatsApp").toInt(), 1);
}

// Each row signs in a user, makes one call and names the status expected. The rows share the
// letter and the posts seeded first, and since all of them are refused, none changes the data for
// the next.
TEST_F(HrServerTest, RefusalsOfTheHrFunctions)
{
    // The author is created but does not sign in, so the agent of the first row is somebody else
    // and needs the HR right to send this letter.
    const TestUser author = cloud.createUser(QStringLiteral("agent"));
    hrSeedLetter(author.uid, QString());
    put("tenants/t1/rhPostes/p1", {{"titre", "Caissier"}, {"description", "Tient la caisse."}});
    // A title that is empty and a description of blanks both count as nothing written, which must
    // stop the drafting before an AI provider is even looked for.
    put("tenants/t1/rhPostes/vide", {{"titre", ""}, {"description", "  "}});
    // E-mail is left out so that the unconfigured mail channel plays no part in the statuses
    // expected from these rows.
    const QVariantMap send{{"id", "L1"}, {"whatsapp", true}, {"email", false}};
    struct Case {
        const char* what;
        QString role;
        QStringList rights;
        QString function;
        QVariantMap data;
        QString status;
    };
    const QStringList hr{QStringLiteral("canHr")};
    // The flags for the channels may be absent, as in the "no channel" row, and then count as not
    // asked for. The rows without an AI provider come with valid input and sufficient rights, so
    // the missing provider is what is left to refuse them.
    const QList<Case> cases{
        {"another's letter, no HR right", "agent", {}, "rhEnvoyerLettre", send, "PERMISSION_DENIED"},
        {"a letter without its PDF", "agent", hr, "rhEnvoyerLettre", send, "FAILED_PRECONDITION"},
        {"no channel", "tenant_admin", {}, "rhEnvoyerLettre", {{"id", "L1"}}, "INVALID_ARGUMENT"},
        {"missing letter", "tenant_admin", {}, "rhEnvoyerLettre", {{"id", "L9"}, {"email", true}}, "NOT_FOUND"},
        {"identifier with a slash", "tenant_admin", {}, "rhEnvoyerLettre", {{"id", "../L1"}}, "INVALID_ARGUMENT"},
        {"job description without HR right", "agent", {}, "rhGenererFiche", {{"id", "p1"}}, "PERMISSION_DENIED"},
        {"job description of a missing post", "agent", hr, "rhGenererFiche", {{"id", "p9"}}, "NOT_FOUND"},
        {"job description of an empty post", "agent", hr, "rhGenererFiche", {{"id", "vide"}}, "FAILED_PRECONDITION"},
        {"job description, no AI provider", "agent", hr, "rhGenererFiche", {{"id", "p1"}}, "UNAVAILABLE"},
        {"letter body without instruction", "agent", {}, "rhRedigerLettre", {{"consigne", "  "}}, "INVALID_ARGUMENT"},
        {"letter body, no AI provider", "agent", {}, "rhRedigerLettre", {{"consigne", "Rappel des horaires"}}, "UNAVAILABLE"},
    };
    // The rights are set anew for each row. The text in what is printed on a mismatch, which tells
    // which row failed.
    for (const Case& c : cases) {
        signInAs(c.role, QStringLiteral("t1"), c.rights);
        EXPECT_EQ(refusal(c.function, c.data), c.status) << c.what;
    }
    // After all the rows, no message went out and the letter has no counter: a refusal must come
    // before the first delivery.
    EXPECT_TRUE(messagesOf("243810000001").isEmpty());
    EXPECT_FALSE(stored("tenants/t1/rhLettres/L1")->contains("envoisWhatsApp"));
}

// In the post sheet "ce poste" would be the job post: the computer is named.
TEST_F(HrServerTest, WithoutAnAiProviderTheDraftingNamesTheComputer)
{
    put("tenants/t1/rhPostes/p1", {{"titre", "Caissier"}, {"description", "Tient la caisse."}});
    // The right is needed for rhGenererFiche; rhRedigerLettre is open to a plain agent, as its
    // UNAVAILABLE row in the table above shows.
    signInAs("agent", QStringLiteral("t1"), {QStringLiteral("canHr")});
    // The helper refusal gives the status alone. The wording is what counts here, so the client is
    // called directly and the exception read.
    data::CallableClient client(server->url(), cloud.auth());
    for (const auto& [fonction, donnees] :
         {std::pair{QStringLiteral("rhGenererFiche"), QVariantMap{{"id", "p1"}}},
          std::pair{QStringLiteral("rhRedigerLettre"), QVariantMap{{"consigne", "Rappel des horaires"}}}}) {
        try {
            await(client.call(fonction, donnees));
            // Reached when the call succeeds, which without a provider it must not. ADD_FAILURE
            // notes it and lets the loop go on to the other function.
            ADD_FAILURE() << fonction.toStdString();
        } catch (const data::CallableException& e) {
            EXPECT_EQ(e.message(), "La rédaction par l'IA n'est pas disponible : aucun fournisseur d'IA n'est relié "
                                   "à cet ordinateur.");
        }
    }
}

// The model answers in loose Markdown and the function has to return one fixed plain layout,
// whatever marks the model chose.
TEST_F(HrServerTest, TheDraftedJobDescriptionFollowsTheSectionRules)
{
    // The provider has to live until the call is over, since the seeded baseUrl points at it. Its
    // answer mixes two bullet signs, bold text, a heading with a colon and one without, and two
    // blank lines in a row.
    const FakeChatProvider provider(
        QStringLiteral("## Mission :\n* Accueillir **les** clients\n\n\n## Résultats attendus\n• Caisse juste"));
    // The key and the provider are two documents with the same id, fake. The provider is marked
    // active and meant for "texte", the use that the drafting needs.
    seed({{"aiProviderKeys/fake", {{"apiKey", "sk-rh-0123456789"}}},
          {"aiProviders/fake",
           {{"name", "Fake"}, {"family", "openai"}, {"usage", "texte"}, {"active", true},
            {"baseUrl", provider.baseUrl()}, {"model", "fake-mini"}}}});
    put("tenants/t1/rhPostes/p1", {{"titre", "Caissier"}, {"description", "Tient la caisse."}});
    signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canHr")});

    // "## Mission :" becomes MISSION, with its marks and colon gone; "*" and "•" both become "-";
    // the bold marks vanish; two blank lines shrink to one. Capitals keep their accents, as in
    // RÉSULTATS.
    EXPECT_EQ(call("rhGenererFiche", {{"id", "p1"}}).value("fiche").toString(),
              QStringLiteral("MISSION\n- Accueillir les clients\n\nRÉSULTATS ATTENDUS\n- Caisse juste"));
}

// --- The access rules ---

enum class HrRulesOp { Get, List, Set, Merge };

// Tries the access rules themselves: each person reads and writes documents from a device of their
// own, without passing through the HR functions. Keeping all of them signed in side by side lets a
// table switch person from one row to the next.
class HrRulesTest : public ServerTest {
protected:
    // The map owns the devices, which stay signed in until the fixture goes. Its keys are the same
    // names as in people.
    std::map<QString, std::unique_ptr<CloudDevice>> devices;
    QHash<QString, TestUser> people;

    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        // Three standings in t1 (administrator, agent with canHr, plain agents) and an
        // administrator of t2, whose high role must count for nothing in t1.
        addPerson("admin", "tenant_admin", "t1");
        addPerson("rh", "agent", "t1", {QStringLiteral("canHr")});
        addPerson("agent", "agent", "t1");
        addPerson("destinataire", "agent", "t1");
        addPerson("autre", "tenant_admin", "t2");
        // w1 is not linked to an account, w2 is linked to the agent's, and long already holds a
        // name far above the accepted length. The tables build on these three states.
        put("tenants/t1/rhTravailleurs/w1", {{"nom", "Awa"}, {"uid", ""}});
        put("tenants/t1/rhTravailleurs/w2", {{"nom", "Ben"}, {"uid", people.value("agent").uid}});
        put("tenants/t1/rhTravailleurs/long", {{"nom", QString(5000, 'A')}});
        // The author is rh and the one recipient is destinataire. The person called agent is
        // neither, which makes L1 somebody else's letter for that user.
        put("tenants/t1/rhLettres/L1", {{"auteurUid", people.value("rh").uid},
                                        {"destinatairesUid", QVariantList{people.value("destinataire").uid}}});
    }

    // Fills both maps under one name, which attempt and the tests then use. It must have run
    // before the name is used: devices.at throws for an unknown one.
    void addPerson(const QString& name, const QString& role, const QString& tenant, const QStringList& rights = {})
    {
        const TestUser user = cloud.createUser(role, tenant, rights);
        devices[name] = cloud.addDevice();
        devices[name]->signIn(user);
        people.insert(name, user);
    }

    // "" when the server let it through, else the code of its refusal.
    QString attempt(const QString& who, HrRulesOp op, const QString& path, const QVariantMap& data = {},
                    const QList<cloud::Filter>& filters = {})
    {
        cloud::local::LocalDocumentStore& store = *devices.at(who)->documents;
        try {
            switch (op) {
            case HrRulesOp::Get:
                // Reading from Source::Server makes the rules decide; a copy held by the device
                // could answer without them.
                await(store.getDocument(path, cloud::Source::Server));
                break;
            case HrRulesOp::List: {
                cloud::QuerySpec spec;
                spec.collectionPath = path;
                spec.filters = filters;
                await(store.runQuery(spec, cloud::Source::Server));
                break;
            }
            case HrRulesOp::Set:
                // Set sends the whole document and Merge the given fields alone. The difference
                // matters for rules that compare a field with its stored value, such as uid or
                // nom.
                await(store.commit({Write{WriteKind::Set, path, data}}));
                break;
            case HrRulesOp::Merge:
                await(store.commit({Write{WriteKind::Merge, path, data}}));
                break;
            }
        } catch (const cloud::FirestoreException& e) {
            // Refusals are turned into their code so that a table can compare them. Another kind
            // of exception is not caught and fails the test.
            return e.code();
        }
        return {};
    }
};

// The rows run from top to bottom on the same documents. The administrator links w1 after HR was
// refused the same change, and the later edit of w1 by HR passes because it leaves the new uid
// alone.
TEST_F(HrRulesTest, WorkersArePeopleOfHrAndOnlyAnAdministratorLinksAnAccount)
{
    const QString refused = QStringLiteral("permission-denied");
    const QString agentUid = people.value("agent").uid;
    // The limit on names is tried on both sides: 120 characters pass, 121 do not, even for an
    // administrator. The record called long exceeds it already, yet a merge that touches only
    // ville goes through, so an old record stays editable. In the same way, writing uid with its
    // present value is no change.
    const struct {
        const char* what;
        QString who;
        HrRulesOp op;
        QString path;
        QVariantMap data;
        QString expected;
    } cases[] = {
        {"the workers' records are HR's to read", "agent", HrRulesOp::List, "tenants/t1/rhTravailleurs", {}, refused},
        {"HR reads them", "rh", HrRulesOp::List, "tenants/t1/rhTravailleurs", {}, ""},
        {"another workspace does not", "autre", HrRulesOp::List, "tenants/t1/rhTravailleurs", {}, refused},
        {"a plain member may not write", "agent", HrRulesOp::Merge, "tenants/t1/rhTravailleurs/w1", {{"nom", "A"}}, refused},
        {"HR edits a worker", "rh", HrRulesOp::Merge, "tenants/t1/rhTravailleurs/w1", {{"nom", "Awa K."}}, ""},
        {"HR writes the uid unchanged", "rh", HrRulesOp::Merge, "tenants/t1/rhTravailleurs/w2",
         {{"nom", "Ben M."}, {"uid", agentUid}}, ""},
        {"HR creates a worker without account", "rh", HrRulesOp::Set, "tenants/t1/rhTravailleurs/w3",
         {{"nom", "Chantal"}, {"uid", ""}}, ""},
        {"HR may not link an account", "rh", HrRulesOp::Merge, "tenants/t1/rhTravailleurs/w1", {{"uid", agentUid}}, refused},
        {"HR may not change one", "rh", HrRulesOp::Merge, "tenants/t1/rhTravailleurs/w2", {{"uid", "x"}}, refused},
        {"HR may not create a linked worker", "rh", HrRulesOp::Set, "tenants/t1/rhTravailleurs/w4",
         {{"nom", "Dan"}, {"uid", agentUid}}, refused},
        {"an administrator links it", "admin", HrRulesOp::Merge, "tenants/t1/rhTravailleurs/w1", {{"uid", agentUid}}, ""},
        {"a name of 120 characters", "rh", HrRulesOp::Merge, "tenants/t1/rhTravailleurs/w1", {{"nom", QString(120, 'A')}}, ""},
        {"a longer name, even to an administrator", "admin", HrRulesOp::Set, "tenants/t1/rhTravailleurs/w5",
         {{"nom", QString(121, 'A')}}, refused},
        {"the other fields of a record already too long", "admin", HrRulesOp::Merge, "tenants/t1/rhTravailleurs/long",
         {{"ville", "Goma"}}, ""},
        {"HR writes a post", "rh", HrRulesOp::Set, "tenants/t1/rhPostes/p1", {{"titre", "Caissier"}}, ""},
        {"a member may not", "agent", HrRulesOp::Set, "tenants/t1/rhPostes/p2", {{"titre", "X"}}, refused},
        {"HR writes the manual", "rh", HrRulesOp::Set, "tenants/t1/rhManuel/a1", {{"titre", "Accueil"}}, ""},
        {"a member reads it", "agent", HrRulesOp::List, "tenants/t1/rhManuel", {}, ""},
        {"a member may not write pay items", "agent", HrRulesOp::Set, "tenants/t1/rhRubriques/r1", {{"nom", "P"}}, refused},
        {"HR sets the extract", "rh", HrRulesOp::Merge, "tenants/t1/automations/rh", {{"extraitActif", true}}, ""},
        {"a member may not", "agent", HrRulesOp::Merge, "tenants/t1/automations/rh", {{"extraitActif", true}}, refused},
        {"HR chooses the letters' templates", "rh", HrRulesOp::Merge, "tenants/t1/automations/lettres",
         {{"lettreTemplate", "lettre_rh"}}, ""},
        {"nobody writes the letter counter", "admin", HrRulesOp::Set, "tenants/t1/rhCompteurs/lettres", {{"dernier", 0}}, refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(attempt(c.who, c.op, c.path, c.data), c.expected) << c.what;
}

// A plain user may list letters when the query itself is limited to those the user may see. The
// rules refuse a wider query as a whole; they do not trim its result.
TEST_F(HrRulesTest, LettersAreReadAsEachUserMaySeeThemAndWrittenByTheirAuthor)
{
    const QString refused = QStringLiteral("permission-denied");
    const QString agent = people.value("agent").uid;
    const QString receiver = people.value("destinataire").uid;
    const QString letters = QStringLiteral("tenants/t1/rhLettres");
    // The three filters: letters written by the agent, letters addressed to the receiver, and
    // letters written by somebody else. The last shows that having a filter on auteurUid is not
    // enough; it has to name the caller.
    const cloud::Filter mine{QStringLiteral("auteurUid"), cloud::FilterOp::Equal, agent};
    const cloud::Filter toMe{QStringLiteral("destinatairesUid"), cloud::FilterOp::ArrayContains, receiver};
    const cloud::Filter othersLetters{QStringLiteral("auteurUid"), cloud::FilterOp::Equal, people.value("rh").uid};

    EXPECT_EQ(attempt("rh", HrRulesOp::List, letters), "");
    EXPECT_EQ(attempt("admin", HrRulesOp::List, letters), "");
    EXPECT_EQ(attempt("agent", HrRulesOp::List, letters), refused);
    EXPECT_EQ(attempt("agent", HrRulesOp::List, letters, {}, {mine}), "");
    EXPECT_EQ(attempt("agent", HrRulesOp::List, letters, {}, {othersLetters}), refused);
    EXPECT_EQ(attempt("destinataire", HrRulesOp::List, letters, {}, {toMe}), "");
    EXPECT_EQ(attempt("autre", HrRulesOp::List, letters), refused);
    // A single document needs no filter: the rules look at L1 itself and find the receiver in
    // destinatairesUid, but the agent nowhere.
    EXPECT_EQ(attempt("destinataire", HrRulesOp::Get, letters + "/L1"), "");
    EXPECT_EQ(attempt("agent", HrRulesOp::Get, letters + "/L1"), refused);

    // A plain member writes a letter once, in its own name, without send counters.
    const QVariantMap letter{{"auteurUid", agent}, {"objet", "Congé"}, {"creeeLe", cloud::FieldValue::serverTimestamp()}};
    // L2 to L4 are fresh ids, so the refusals further down come from what is written and not from
    // a letter already there.
    EXPECT_EQ(attempt("agent", HrRulesOp::Set, letters + "/L2", letter), "");
    EXPECT_EQ(attempt("agent", HrRulesOp::Get, letters + "/L2"), "");
    // Even its author may not change L2 once it is stored.
    EXPECT_EQ(attempt("agent", HrRulesOp::Merge, letters + "/L2", {{"objet", "Autre"}}), refused);
    EXPECT_EQ(attempt("agent", HrRulesOp::Set, letters + "/L3", {{"auteurUid", receiver}}), refused);
    // The same accepted letter plus one counter, so the counter alone explains the refusal.
    QVariantMap counted = letter;
    counted.insert("envoisWhatsApp", 5);
    EXPECT_EQ(attempt("agent", HrRulesOp::Set, letters + "/L4", counted), refused);
}

} // namespace
} // namespace zerya::test
