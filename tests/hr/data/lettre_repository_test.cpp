/*
 * Tests the path of an HR letter through hr::enregistrerEtEnvoyer: number, PDF, upload, stored
 * document, sending. A local backend stands for the documents and storage, and a fake functions
 * server answers the callables and records what it was asked. The fixture signs in an agent and
 * sets ordinary answers; a test then replaces an answer or injects a refusal and compares the
 * stored documents with the recorded calls. The remaining tests cover the watched lists, the
 * templates, the callables' defaults and the pictures drawn in the PDF.
 */
#include "hr/data/lettre_repository.h"
#include "hr/services/route_lettre.h"

#include "base/values.h"
#include "common/cloud/storage_media.h"
#include "hr/services/lettre_pdf.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/hr/letters_data/letters_pdf_support.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::DestinataireLettre;
using models::FormeLettre;
using models::Lettre;
using test::await;
using test::FakeFunctionsServer;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Sets up tenant t1 with a signed-in agent and working callables. The installed cloud app uses
// services owned by the cloud member, so it is reset in TearDown, which runs before the members
// are destroyed.
class LettreRepositoryTest : public ::testing::Test {
public:
    void SetUp() override
    {
        moi = cloud.signInAs(QStringLiteral("agent"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        reponsesOrdinaires();
    }
    void TearDown() override { cloud::resetCloudApp(); }

    // The answers with which the whole path succeeds. It is separate from SetUp because the
    // failure table calls it again before each row, to undo the answer a previous row replaced.
    void reponsesOrdinaires()
    {
        server.on("rhNumeroLettre", [](const auto&) { return Reply::ok(QVariantMap{{"numero", "LT-2026-0001"}}); });
        server.on("rhEnvoyerLettre",
                  [](const auto&) { return Reply::ok(QVariantMap{{"whatsapp", 2}, {"email", 0.0}, {"sansCanal", 1}}); });
    }

    // Takes moi.uid at the time of the call. A test that signs in as someone else has to do so
    // before asking for a repository.
    data::LettreRepository repository(bool voitTout = false)
    {
        return data::LettreRepository("t1", moi.uid, voitTout, cloud.documents(),
                                      data::CallableClient(server.url(), nullptr));
    }

    QList<cloud::DocumentSnapshot> stockees()
    {
        // Asks for the server's copy, so the checks rest on what was committed and not on a local
        // cache.
        return await(cloud.documents()->collection("tenants/t1/rhLettres").get(cloud::Source::Server)).docs;
    }

    // Written as the server would, past the rules.
    void deposer(const QString& id, const QString& auteur, const QStringList& pour, int jour)
    {
        // The subject repeats the id, and the day in March 2026 is what sets one letter's date
        // apart from another's; the order of the watched lists rests on it.
        const QVariantMap data{{QStringLiteral("objet"), id},
                               {QStringLiteral("auteurUid"), auteur},
                               {QStringLiteral("destinatairesUid"), values::asVariantList(pour)},
                               {QStringLiteral("creeeLe"), QDateTime(QDate(2026, 3, jour), QTime(9, 0), Qt::UTC)}};
        const QList<cloud::Write> writes{{cloud::WriteKind::Set, "tenants/t1/rhLettres/" + id, data}};
        // Commits on the backend itself instead of through the signed-in user's document store,
        // which lets a test plant letters written by other people.
        cloud.backend->runSync([writes](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }

    Lettre brouillon(FormeLettre forme = FormeLettre::lettre)
    {
        Lettre l;
        l.id = "ignored";
        l.objet = "Horaires";
        l.corps = "Chers collègues,\n\nLe service commence à 8 h.";
        l.auteurUid = moi.uid;
        l.auteurNom = "Awa";
        l.auteurPoste = "Directrice";
        l.forme = forme;
        // Two different recipients: the first has a phone number and a user id, the second an
        // e-mail address and no user id. The stored list of user ids must therefore hold "u-ben"
        // alone.
        l.destinataires = {DestinataireLettre{"w1", "Ben", "243810000002", "", "u-ben"},
                           DestinataireLettre{"w2", "Céline", "", "c@x.cd", ""}};
        return l;
    }

    test::CloudFixture cloud;
    // The signed-in user, replaced when a test signs in with other rights; drafts and repositories
    // take their uid from here.
    test::TestUser moi;
    FakeFunctionsServer server;
};

// Runs the action and returns the message of the exception it throws, or an empty string if it
// throws none. An empty result thus means success, and a caller expecting a failure must check for
// text.
QString lettreEchec(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

TEST_F(LettreRepositoryTest, RoadNumbersUploadsStoresAndSends)
{
    // The last two arguments choose the channels, e-mail first and then WhatsApp, as the recorded
    // call shows below: email false, whatsapp true.
    const hr::LettreEnvoyee envoi =
        await(hr::enregistrerEtEnvoyer(repository(), brouillon(), test::lettresReglages(), false, true));
    // These counts are those of the fake server's answer; the report passes them on and does not
    // count the draft's recipients.
    EXPECT_EQ(envoi.rapport.whatsapp, 2);
    EXPECT_EQ(envoi.rapport.sansCanal, 1);
    EXPECT_EQ(envoi.lettre.numero, "LT-2026-0001");
    EXPECT_TRUE(envoi.lettre.pdfUrl.contains("lettres")) << envoi.lettre.pdfUrl.toStdString();
    EXPECT_TRUE(envoi.lettre.pdfUrl.endsWith(".pdf"));

    const auto docs = stockees();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.front().id, envoi.lettre.id);
    const QVariantMap d = docs.front().data;
    EXPECT_EQ(d.value("numero").toString(), "LT-2026-0001");
    EXPECT_EQ(d.value("pdfUrl").toString(), envoi.lettre.pdfUrl);
    EXPECT_EQ(d.value("signaturePied").toString(), "Message de la Directrice");
    // The second recipient has no user id and leaves no empty entry in the list.
    EXPECT_EQ(d.value("destinatairesUid").toStringList(), QStringList{"u-ben"});
    EXPECT_EQ(d.value("forme").toString(), "lettre");
    // The draft sets no date, so it is filled in on the way, and it must be stored as a date.
    EXPECT_TRUE(d.value("creeeLe").canConvert<QDateTime>());
    // The letter is stored without this field, even though a WhatsApp sending was asked for and
    // succeeded.
    EXPECT_FALSE(d.contains("envoisWhatsApp"));

    // The uploaded object is the letter's PDF.
    const auto storage = cloud.storage();
    // Turns the public URL back into a storage path and reads the object, up to ten million bytes.
    // This proves that the URL stored with the letter leads to a real PDF.
    const QByteArray pdf = await(storage->getData(storage->pathFromUrl(envoi.lettre.pdfUrl), 10'000'000));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(storage->pathFromUrl(envoi.lettre.pdfUrl).startsWith("tenants/t1/config/lettres/"));

    const auto envois = server.requests();
    // Exactly two calls, the number first and the sending last, so the sending can carry the id
    // and the PDF address of a letter already stored.
    ASSERT_EQ(envois.size(), 2);
    EXPECT_EQ(envois.at(0).function, "rhNumeroLettre");
    const QVariantMap args = envois.at(1).data.toMap();
    EXPECT_EQ(args.value("id").toString(), envoi.lettre.id);
    EXPECT_EQ(args.value("whatsapp").toBool(), true);
    EXPECT_EQ(args.value("email").toBool(), false);
    EXPECT_EQ(args.value("pdfUrl").toString(), envoi.lettre.pdfUrl);
}

TEST_F(LettreRepositoryTest, AMessageHasNoPdfAndSendsNoAddress)
{
    const hr::LettreEnvoyee envoi =
        await(hr::enregistrerEtEnvoyer(repository(), brouillon(FormeLettre::message), {}, true, false));
    EXPECT_TRUE(envoi.lettre.pdfUrl.isEmpty());
    ASSERT_EQ(stockees().size(), 1);
    EXPECT_EQ(stockees().front().data.value("forme").toString(), "message");
    const QVariantMap args = server.requests().last().data.toMap();
    // The key must be missing altogether, not sent with an empty value.
    EXPECT_FALSE(args.contains("pdfUrl"));
    EXPECT_TRUE(args.value("email").toBool());
}

TEST_F(LettreRepositoryTest, EachStepFailsCleanly)
{
    // One failing step. The breakage gets the fixture as an argument, so the lambdas in the table
    // need no capture. An empty fabrique leaves the PDF step working, as the last row shows by
    // getting as far as the sending.
    struct Cas {
        const char* etape;
        std::function<void(LettreRepositoryTest&)> panne;
        hr::FabriquePdfLettre fabrique;
        int documents; // left stored
        int envois;    // calls of the sending function
    };
    // The co_return is never reached, but it makes the lambda a coroutine. The exception is then
    // kept in the task and comes out where the task is awaited, as with a real failure in building
    // the PDF.
    const hr::FabriquePdfLettre pdfEnPanne = [](Lettre, models::InvoiceSettings) -> QCoro::Task<QByteArray> {
        throw std::runtime_error("PDF impossible");
        co_return QByteArray();
    };
    // A failure at any of the first four steps must leave no document and send nothing. Once the
    // document is stored, a failed sending leaves it in place: one document and one call. The
    // refusal on tenants/t1/config covers the letters' PDFs, which are uploaded below that path.
    const Cas cas[] = {
        {"number",
         [](LettreRepositoryTest& t) {
             t.server.on("rhNumeroLettre",
                         [](const auto&) { return Reply::error("UNAVAILABLE", "Numérotation indisponible.", 503); });
         },
         {}, 0, 0},
        {"pdf", [](LettreRepositoryTest&) {}, pdfEnPanne, 0, 0},
        {"upload", [](LettreRepositoryTest& t) { t.cloud.faults()->refuse("permission-denied", "tenants/t1/config"); },
         {}, 0, 0},
        {"document", [](LettreRepositoryTest& t) { t.cloud.faults()->refuse("permission-denied", "tenants/t1/rhLettres"); },
         {}, 0, 0},
        {"send",
         [](LettreRepositoryTest& t) {
             t.server.on("rhEnvoyerLettre",
                         [](const auto&) { return Reply::error("FAILED_PRECONDITION", "WhatsApp non configuré.", 400); });
         },
         {}, 1, 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.etape);
        // Starts the row from an empty collection, so that the count at the end belongs to this
        // row alone, whatever the order of the table.
        for (const auto& d : stockees()) {
            const QList<cloud::Write> writes{{cloud::WriteKind::Delete, d.path, {}}};
            cloud.backend->runSync([writes](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
        }
        // The order matters: ordinary answers first, then the recorded calls are forgotten, then
        // the row's own breakage. Restoring the answers after the breakage would undo it.
        reponsesOrdinaires();
        server.clear();
        c.panne(*this);
        const QString message = lettreEchec(
            [&] { await(hr::enregistrerEtEnvoyer(repository(), brouillon(), {}, false, true, std::nullopt, c.fabrique)); });
        EXPECT_FALSE(message.isEmpty());
        // Lifted before the collection is read: the refusal set by the "document" row covers the
        // very path that stockees() reads.
        cloud.faults()->clear();
        EXPECT_EQ(stockees().size(), c.documents);
        EXPECT_EQ(server.callCount("rhEnvoyerLettre"), c.envois);
        // The view compares the characters; comparing the two char pointers would compare
        // addresses. In these two rows the message has to be the one the server gave.
        if (QByteArrayView(c.etape) == "number") {
            EXPECT_EQ(message, QString::fromUtf8("Numérotation indisponible."));
        }
        if (QByteArrayView(c.etape) == "send") {
            EXPECT_EQ(message, QString::fromUtf8("WhatsApp non configuré."));
        }
    }
}

TEST_F(LettreRepositoryTest, ResendAfterAFailedSendSendsTheStoredLetter)
{
    server.on("rhEnvoyerLettre", [](const auto&) { return Reply::error("UNAVAILABLE", "WhatsApp injoignable.", 503); });
    std::optional<Lettre> enregistree;
    try {
        await(hr::enregistrerEtEnvoyer(repository(), brouillon(), {}, false, true));
        // Reached when nothing was thrown, which is itself a failure of the test.
        ADD_FAILURE() << "the sending failed";
    } catch (const hr::EnvoiLettreEchoue& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("WhatsApp injoignable."));
        // The exception carries the letter as it was stored, with its id and PDF address. That is
        // what lets the caller try again without starting over.
        enregistree = e.lettre();
    }
    // Stops here if no letter came back, because the lines below dereference the optional.
    ASSERT_TRUE(enregistree);
    ASSERT_EQ(stockees().size(), 1);
    EXPECT_EQ(stockees().front().id, enregistree->id);

    server.on("rhEnvoyerLettre", [](const auto&) { return Reply::ok(QVariantMap{{"whatsapp", 1}}); });
    // The stored letter goes in as the last argument. The path then goes straight to the sending,
    // so the counts still show one document and one number from the first attempt.
    const hr::LettreEnvoyee envoi =
        await(hr::enregistrerEtEnvoyer(repository(), brouillon(), {}, false, true, enregistree));
    EXPECT_EQ(envoi.lettre.id, enregistree->id);
    EXPECT_EQ(envoi.rapport.whatsapp, 1);
    EXPECT_EQ(stockees().size(), 1) << "no second letter";
    EXPECT_EQ(server.callCount("rhNumeroLettre"), 1) << "no second number";
    EXPECT_EQ(server.requests().last().data.toMap().value("id").toString(), enregistree->id);
    EXPECT_EQ(server.requests().last().data.toMap().value("pdfUrl").toString(), enregistree->pdfUrl);
}

TEST_F(LettreRepositoryTest, APlainUserSeesWhatTheyWroteAndReceivedOnce)
{
    deposer("ecrite", moi.uid, {}, 1);
    deposer("recue", "u-autre", {moi.uid}, 3);
    // Matches both as author and as recipient, and must still appear once in the list.
    deposer("les-deux", moi.uid, {moi.uid}, 2);
    deposer("autre", "u-autre", {"u-x"}, 4);
    const auto ids = [](const QList<Lettre>& lettres) {
        QStringList out;
        for (const Lettre& l : lettres)
            out << l.id;
        return out;
    };
    // Newest first: day 3, day 2, day 1. The letter of day 4 is left out because this user neither
    // wrote nor received it.
    const QStringList attendus{"recue", "les-deux", "ecrite"};
    // Declared before the subscription, so it is destroyed after it and the callback never writes
    // to a dead list.
    QList<Lettre> vues;
    Subscription sub = repository(false).watch().listen([&](const QList<Lettre>& l) { vues = l; });
    // Waits for the expected list instead of checking the first one received, since earlier lists
    // may be incomplete. On a timeout the ids last seen are printed.
    EXPECT_TRUE(test::waitUntil([&] { return ids(vues) == attendus; })) << ids(vues).join(",").toStdString();
}

TEST_F(LettreRepositoryTest, HrSeesEveryLetterNewestFirst)
{
    // Signs in again with the HR right before the repository is made, so that the rules and the
    // repository's wider view agree. Neither letter below involves this user.
    moi = cloud.signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canHr")});
    deposer("ecrite", "u-a", {}, 1);
    deposer("autre", "u-b", {"u-x"}, 4);
    const QList<Lettre> vues = test::firstValue(repository(true).watch());
    ASSERT_EQ(vues.size(), 2);
    EXPECT_EQ(vues.at(0).id, "autre");
    EXPECT_EQ(vues.at(1).id, "ecrite");
}

TEST_F(LettreRepositoryTest, TemplatesReadDefaultsAndWriteWithMerge)
{
    // Reserved to the HR desk by the rules.
    moi = cloud.signInAs(QStringLiteral("tenant_admin"));
    const data::LettreRepository repo = repository(true);
    // No document exists yet at this point; reading must give default templates and not fail.
    EXPECT_EQ(await(repo.modeles()), models::ModelesLettre{});
    // Plants a field the templates know nothing of. If saving replaced the whole document, it
    // would be gone at the last check.
    const QList<cloud::Write> writes{{cloud::WriteKind::Set, "tenants/t1/automations/lettres", {{"autre", 1}}}};
    cloud.backend->runSync([writes](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    const models::ModelesLettre choix{"lettre_doc", "fr", "message_txt", "en"};
    await(repo.enregistrerModeles(choix));
    EXPECT_EQ(await(repo.modeles()), choix);
    const auto doc = await(cloud.documents()->doc("tenants/t1/automations/lettres").get(cloud::Source::Server));
    EXPECT_EQ(doc.data.value("autre").toInt(), 1) << "merged";
}

TEST_F(LettreRepositoryTest, CallablesSendTheirMembersAndReadDefaults)
{
    // Successful answers with no members at all: the text and the number must then read as empty
    // strings, without an exception.
    server.on("rhRedigerLettre", [](const auto&) { return Reply::ok(QVariantMap{}); });
    server.on("rhNumeroLettre", [](const auto&) { return Reply::ok(QVariantMap{}); });
    const data::LettreRepository repo = repository();
    EXPECT_EQ(await(repo.rediger("Rappeler les horaires", "Toute l'équipe", "Horaires")), "");
    EXPECT_EQ(await(repo.numeroSuivant()), "");
    const QVariantMap args = server.requests().front().data.toMap();
    // The whole map is compared, so an extra argument fails the test as well as a missing one.
    EXPECT_EQ(args, (QVariantMap{{"consigne", "Rappeler les horaires"},
                                 {"destinataire", "Toute l'équipe"},
                                 {"objet", "Horaires"}}));
    server.on("rhEnvoyerLettre", [](const auto&) {
        // Awkward but accepted values: 2.9 is cut to 2, not rounded to 3; the missing whatsapp
        // count reads as 0; the number 3 among the reasons becomes the text "3".
        return Reply::ok(QVariantMap{{"email", 2.9}, {"raisons", QVariantList{"sans numéro", 3}}});
    });
    const models::RapportEnvoiLettre r = await(repo.envoyer("l1", true, {}, false));
    EXPECT_EQ(r.email, 2);
    EXPECT_EQ(r.whatsapp, 0);
    EXPECT_EQ(r.raisons, (QStringList{QString::fromUtf8("sans numéro"), "3"}));
}

TEST_F(LettreRepositoryTest, TheLetterFetchesTheLogoAndTheAuthorsSignature)
{
    // Two plain colours far apart, so that counting pixels tells the logo from the signature on
    // the drawn page.
    const QColor bleu(0x20, 0x40, 0xE0);
    const QColor rouge(0xE0, 0x20, 0x20);
    models::InvoiceSettings reglages = test::lettresReglages();
    reglages.logoUrl = await(services::uploadConfigMedia(test::lettresPng(test::lettresImageUnie(bleu)), "logo.png",
                                                         "logos", "image/png", "t1"));
    Lettre l = brouillon();
    l.creeeLe = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    l.signatureUrl = await(services::uploadConfigMedia(test::lettresPng(test::lettresImageUnie(rouge)), "sig.png",
                                                       "signatures", "image/png", "t1"));
    const QImage page = test::lettresPage(await(hr::LettrePdf::build(l, reglages)), 0);
    // The right half of the page below its top sixth. On a page of 600 by 1200 it starts at (300,
    // 200) and measures 300 by 1000, down to the bottom edge. The logo is looked for in the top
    // left instead, here 200 by 200, so the areas do not overlap.
    const QRect droite(page.width() / 2, page.height() / 6, page.width() / 2, page.height() * 5 / 6);
    EXPECT_GT(test::lettresPixels(page, bleu, QRect(0, 0, page.width() / 3, page.height() / 6)), 500);
    EXPECT_GT(test::lettresPixels(page, rouge, droite), 500);

    // Bytes that are no picture: the letter without signature, no failure.
    l.signatureUrl = await(services::uploadConfigMedia("pas une image", "sig.png", "signatures", "image/png", "t1"));
    const QImage sans = test::lettresPage(await(hr::LettrePdf::build(l, reglages)), 0);
    // The same area as before, now without a single red pixel: the signature is left out, and the
    // page is still drawn.
    EXPECT_EQ(test::lettresPixels(sans, rouge, droite), 0);
}
