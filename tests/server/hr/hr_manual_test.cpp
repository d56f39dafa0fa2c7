// The procedures manual on the embedded server: its import from text and
// Word, the Word export read back, the AI rewording, the daily extract (dry
// and through the WhatsApp sandbox), the queue's moves and the rights.

#include "tests/server/fake_chat_provider.h"
#include "tests/server/server_fixture.h"
#include "tests/support/zip_parts.h"

#include "base/clock.h"
#include "server/hr/hr_manual.h"
#include "server/store.h"

#include <httplib.h>

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QUrl>

#include <algorithm>

namespace zerya::test {
namespace {

// Exercises the manual's server functions by name, through the fixture's call and refusal, and
// checks both their answers and the documents they leave in the store. Most tests import a manual
// first, because the queue of sends is built from the stored articles, then choose a template and
// move or send along that queue. The settings document ties the steps together: the tests write
// the template, hour and on/off switch there, and read back the file's origin, the last send and
// the number of completed cycles. The daily tests add a fixed clock under the same fixture and
// tell a pass that sends nothing from a message that really left.
const QString kHrmT1 = QStringLiteral("tenants/t1");
// One document holds both the choices the tests write (extraitTemplate, extraitActif,
// extraitHeure) and the traces the server leaves (manuelSource, dernierTitre, dernierJour, tours),
// so tests must merge into it rather than replace it.
const QString kHrmSettings = QStringLiteral("tenants/t1/automations/rh");

// A cover line, two sections (one named on the line below), a heading whose
// title is on its next line, and a table of four rows (two days).
const QString kHrmManualText = QStringLiteral(
    "MANUEL DES PROCÉDURES\n"
    "TITRE I - Généralités\n"
    "Article 1 : Objet\n"
    "Le présent manuel fixe les règles.\n"
    "\n\n\n"
    "Il s'applique à tous.\n"
    "Article 2 bis - Horaires\n"
    "On arrive à 8 h.\n"
    "CHAPITRE II\n"
    "DES CONGÉS\n"
    "Article 3\n"
    "Congés payés\n"
    "• Janvier → 2 jours\n"
    "• Février → 2 jours\n"
    "• Mars → 3 jours\n"
    "• Avril → 1 jour\n");

// The helpers reach the backend directly, without going through the functions under test, so a
// setup or a check does not depend on the signed-in role's rights.
class HrManualTest : public ServerTest {
protected:
    // The tests work in workspace t1; t2 serves as the foreign workspace that
    // RefusalsChangeNothing aims a t1 admin at.
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
    }

    // Writes the given fields and keeps the others. The tests count on that: changing extraitHeure
    // must leave the template chosen by hrmReadyToSend in place, or nothing could be sent
    // afterwards.
    void merge(const QString& path, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Merge, path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }

    // The stored articles in their order.
    QList<QVariantMap> articles(const QString& tenant = QStringLiteral("t1"))
    {
        // The document id is not part of the stored data, so it is added under "id" for the tests
        // that address an article by it.
        QList<QVariantMap> out = cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = QStringLiteral("tenants/%1/rhManuel").arg(tenant);
            QList<QVariantMap> docs;
            for (const cloud::local::StoredDoc& d : b.documents().query(spec)) {
                QVariantMap data = d.data;
                data.insert("id", d.id);
                docs << data;
            }
            return docs;
        });
        // The query asks for no order, so the sort gives it. A missing "ordre" reads as 0, and two
        // equal values could come out either way round; an import numbers its articles without
        // repeats.
        std::sort(out.begin(), out.end(),
                  [](const QVariantMap& a, const QVariantMap& b) { return a["ordre"].toInt() < b["ordre"].toInt(); });
        return out;
    }

    // A linked WhatsApp account, an approved template of three variables and
    // three workers of whom only Awa receives the extract.
    void hrmReadyToSend(const QString& templateName = QStringLiteral("extrait_rh"))
    {
        // Merged rather than seeded, so that the workspace document keeps its other fields.
        merge(kHrmT1, {{"whatsapp", QVariantMap{{"wabaId", "waba-1"}}}});
        // Awa's document has neither "actif" nor "recevoirExtraits": an absent field counts as
        // yes, and it takes an explicit false to leave out w2 (no longer in post) or w3 (wants no
        // extracts).
        seed({
            {kHrmT1 + "/templates/rh",
             {{"name", "extrait_rh"}, {"language", "fr"}, {"status", "APPROVED"}, {"category", "UTILITY"},
              {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", "Bonjour {{1}}, {{2}} : {{3}}"}}}}}},
            {kHrmT1 + "/rhTravailleurs/w1", {{"nom", "Awa Kabila"}, {"telephone", "243810000001"}}},
            {kHrmT1 + "/rhTravailleurs/w2", {{"nom", "Béni"}, {"telephone", "243810000002"}, {"actif", false}}},
            {kHrmT1 + "/rhTravailleurs/w3",
             {{"nom", "Chantal"}, {"telephone", "243810000003"}, {"recevoirExtraits", false}}},
        });
        // The template is chosen by its "name" and language, not by its document id: here the id
        // is "rh" and the name "extrait_rh".
        merge(kHrmSettings, {{"extraitTemplate", templateName}, {"extraitTemplateLang", "fr"}});
    }

    // A missing document gives an empty map, so its fields read as "" or 0. A test that must prove
    // the document does not exist has to ask stored() itself.
    QVariantMap settings() { return stored(kHrmSettings).value_or(QVariantMap()); }
};

TEST_F(HrManualTest, PastedTextReplacesTheManualArticleByArticle)
{
    signInAs("agent", "t1", {"canHr"});
    // Shares "ordre" 0 with the first imported article, so an import that added instead of
    // replacing would show up in the article count.
    put(kHrmT1 + "/rhManuel/old", {{"titre", "Article 9 — Ancien"}, {"corps", "x"}, {"ordre", 0}});

    const QVariantMap result = call("importerManuelRH", {{"texte", kHrmManualText}});
    EXPECT_EQ(result.value("articles").toInt(), 3);
    EXPECT_EQ(result.value("sections").toInt(), 2);
    // Articles 1 and 2 bis take one send each and article 3 takes two: 1 + 1 + 2 = 4.
    EXPECT_EQ(result.value("envois").toInt(), 4) << "the table of four rows takes two days";

    const QList<QVariantMap> manual = articles();
    ASSERT_EQ(manual.size(), 3) << "the former manual is gone, the cover line is no article";
    // The source writes " : " here and " - " in the next heading; both separators are stored as
    // the same long dash.
    EXPECT_EQ(manual[0]["titre"].toString(), "Article 1 — Objet");
    EXPECT_EQ(manual[0]["section"].toString(), "TITRE I — Généralités");
    // The four line breaks in a row between the two sentences come down to a single blank line,
    // which keeps the paragraphs apart.
    EXPECT_EQ(manual[0]["corps"].toString(), "Le présent manuel fixe les règles.\n\nIl s'applique à tous.");
    EXPECT_EQ(manual[0]["numero"].toInt(), 1);
    EXPECT_EQ(manual[1]["titre"].toString(), "Article 2 bis — Horaires");
    // "bis" is kept apart from the number, so the article's place comes from "ordre" and not from
    // its number.
    EXPECT_EQ(manual[1]["suffixe"].toString(), "bis");
    EXPECT_EQ(manual[1]["corps"].toString(), "On arrive à 8 h.") << "a section line ends the article before it";
    EXPECT_EQ(manual[2]["titre"].toString(), "Article 3 — Congés payés");
    EXPECT_EQ(manual[2]["section"].toString(), "CHAPITRE II — DES CONGÉS");
    // The body starts at the first row: the line "Congés payés" was taken as the title and must
    // not appear a second time.
    EXPECT_TRUE(manual[2]["corps"].toString().startsWith("• Janvier → 2 jours\n"));
    for (int k = 0; k < manual.size(); ++k) {
        EXPECT_EQ(manual[k]["ordre"].toInt(), k);
        // Compared as a QVariant so that the field has to be there: toBool() would also give false
        // for a missing one.
        EXPECT_EQ(manual[k]["reformuleParIA"], QVariant(false));
        EXPECT_EQ(manual[k]["texteEnvoi"].toString(), "");
    }
    EXPECT_EQ(settings().value("manuelSource").toString(), "texte");
    EXPECT_EQ(settings().value("manuelOrigineNom").toString(), "");
}

TEST_F(HrManualTest, AWordManualIsReadAndTheExportReadsBackTheSame)
{
    // A workspace admin needs no canHr, unlike the agents of the other tests.
    signInAs("tenant_admin");
    // The text goes into the XML unescaped, so it must hold neither "<" nor "&".
    const auto paragraph = [](const QString& t) { return "<w:p><w:r><w:t>" + t.toUtf8() + "</w:t></w:r></w:p>"; };
    const auto cell = [&](const QString& t) { return "<w:tc>" + paragraph(t) + "</w:tc>"; };
    // The body covers what a plain paragraph does not: a sentence split over two runs, whose
    // joining space survives thanks to xml:space, and a table whose first row holds the column
    // names and whose last row has an empty cell.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
        paragraph("Chapitre 1 : Temps de travail") + paragraph("Article 1 - Horaires") +
        "<w:p><w:r><w:t xml:space=\"preserve\">Du lundi </w:t></w:r><w:r><w:t>au vendredi.</w:t></w:r></w:p>" +
        "<w:tbl><w:tr>" + cell("Jour") + cell("Heure") + "</w:tr><w:tr>" + cell("Lundi") + cell("8 h") +
        "</w:tr><w:tr>" + cell("Samedi") + cell("") + "</w:tr></w:tbl>" + paragraph("Article 2 - Pauses") +
        paragraph("Une heure à midi.") + "</w:body></w:document>";
    const QByteArray docx = zipParts({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", xml}});

    const QVariantMap imported =
        call("importerManuelRH", {{"base64", QString::fromLatin1(docx.toBase64())}, {"nomFichier", "C:\\docs\\Manuel RH.docx"}});
    EXPECT_EQ(imported.value("articles").toInt(), 2);
    EXPECT_EQ(imported.value("sections").toInt(), 1);
    const QList<QVariantMap> first = articles();
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0]["section"].toString(), "Chapitre 1 — Temps de travail");
    // Each row under the header becomes a line pairing column name and value. Samedi has no hour,
    // so its "Heure" pair is dropped rather than written empty.
    EXPECT_EQ(first[0]["corps"].toString(), "Du lundi au vendredi.\n• Jour : Lundi — Heure : 8 h\n• Jour : Samedi");
    EXPECT_EQ(settings().value("manuelSource").toString(), "word");
    // The Windows folders in front of the file name are cut off.
    EXPECT_EQ(settings().value("manuelOrigineNom").toString(), "Manuel RH.docx");

    const QVariantMap exported = call("rhExporterManuelWord");
    EXPECT_EQ(exported.value("nomFichier").toString(), "Manuel-des-procedures.docx");
    const QByteArray word = QByteArray::fromBase64(exported.value("base64").toString().toLatin1());
    // Looked for explicitly because reading the file back would not miss them all: the import
    // above accepted a file with no _rels/.rels, whereas a Word package needs both parts.
    EXPECT_FALSE(zipPart(word, "[Content_Types].xml").isEmpty());
    EXPECT_FALSE(zipPart(word, "_rels/.rels").isEmpty());

    const QVariantMap again = call("importerManuelRH", {{"base64", exported.value("base64")}, {"nomFichier", "m.docx"}});
    EXPECT_EQ(again.value("articles").toInt(), 2);
    const QList<QVariantMap> second = articles();
    ASSERT_EQ(second.size(), 2);
    // Ids are left out, since an import replaces the documents. The order is covered by comparing
    // the two sorted lists index by index.
    for (int k = 0; k < 2; ++k)
        for (const char* key : {"titre", "section", "corps", "numero"})
            EXPECT_EQ(second[k][key], first[k][key]) << k << " " << key;
}

TEST_F(HrManualTest, APdfManualIsReadFromItsText)
{
    QByteArray pdf;
    {
        // The inner block matters: the painter and the writer finish the PDF when they are
        // destroyed, in reverse order of declaration, so the bytes are complete only after the
        // closing brace.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        // Measured with the painter's own font metrics, hence in the PDF's units. Two text heights
        // per line keep the lines distinct when the text is extracted.
        const int line = painter.fontMetrics().height() * 2;
        // y moves before each line is drawn: for a text height h, the baselines fall at 4h, 6h, 8h
        // and 10h.
        int y = line;
        for (const char* text : {"Article 1 - Objet", "Le manuel fixe les règles.", "Article 2 - Horaires", "On arrive à 8 h."})
            painter.drawText(line, y += line, QString::fromUtf8(text));
    }
    signInAs("agent", "t1", {"canHr"});
    const QVariantMap imported =
        call("importerManuelRH", {{"base64", QString::fromLatin1(pdf.toBase64())}, {"nomFichier", "manuel.pdf"}});
    EXPECT_EQ(imported.value("articles").toInt(), 2);
    const QList<QVariantMap> manual = articles();
    ASSERT_EQ(manual.size(), 2);
    EXPECT_EQ(manual[0]["corps"].toString(), "Le manuel fixe les règles.");
    EXPECT_EQ(manual[1]["titre"].toString(), "Article 2 — Horaires");
    EXPECT_EQ(manual[1]["corps"].toString(), "On arrive à 8 h.");
    EXPECT_EQ(settings().value("manuelSource").toString(), "pdf");
}

// The imported file is kept as it came, reachable through the storage layer
// as "Le document d'origine" opens it; the next import replaces it.
TEST_F(HrManualTest, TheImportedFileIsKeptUntilTheNextImport)
{
    signInAs("agent", "t1", {"canHr"});
    const QByteArray xml = "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                           "wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>Article 1 - Objet</w:t></w:r></w:p>"
                           "<w:p><w:r><w:t>Texte.</w:t></w:r></w:p></w:body></w:document>";
    const QByteArray docx = zipParts({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", xml}});
    // Imports the bytes under the given name and returns the address the settings then hold, so
    // that two imports can be compared.
    const auto importFile = [&](const QByteArray& bytes, const QString& name) {
        call("importerManuelRH", {{"base64", QString::fromLatin1(bytes.toBase64())}, {"nomFichier", name}});
        return settings().value("manuelOrigineUrl").toString();
    };

    const QString first = importFile(docx, "C:\\RH\\Manuel <2026>.docx");
    ASSERT_FALSE(first.isEmpty());
    // The folders go, and "<" and ">" each become an underscore, so the name shown matches the
    // last part of the storage path checked below.
    EXPECT_EQ(settings().value("manuelOrigineNom").toString(), "Manuel _2026_.docx");
    const QString firstPath = cloud.storage()->pathFromUrl(first);
    EXPECT_TRUE(firstPath.startsWith("tenants/t1/rh/manuel/")) << firstPath.toStdString();
    EXPECT_TRUE(firstPath.endsWith("/Manuel _2026_.docx")) << firstPath.toStdString();
    // Compared byte for byte, with a read limit of 1 << 20 bytes (1 MiB), far above the size of
    // this small file.
    EXPECT_EQ(await(cloud.storage()->getData(firstPath, 1 << 20)), docx);

    const QString second = importFile(docx, "manuel.docx");
    // The same bytes imported again get a new address, so the removal of the former file cannot
    // touch the new one.
    EXPECT_NE(second, first);
    EXPECT_EQ(await(cloud.storage()->getData(cloud.storage()->pathFromUrl(second), 1 << 20)), docx);
    // Waited for, because the former file may still be there when the import answers. The test
    // storage gives file addresses, so the disk can be checked directly.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(QUrl(first).toLocalFile()); })) << "the former file goes";

    // Pasted text has no file: none is offered, and the last one goes too.
    call("importerManuelRH", {{"texte", kHrmManualText}});
    EXPECT_EQ(settings().value("manuelOrigineUrl").toString(), "");
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(QUrl(second).toLocalFile()); }));
}

TEST_F(HrManualTest, RefusalsChangeNothing)
{
    const QByteArray notWord = zipParts({{"autre.xml", "<a/>"}});
    // A row of 'A' is well-formed base64 and its length is a multiple of four, so this case does
    // not fall under the bad encoding that "%%%" stands for.
    const QString huge(21 * 1024 * 1024, QLatin1Char('A'));
    // One refused call: who makes it, with which rights, and the status expected.
    struct Case {
        const char* role;
        QStringList rights;
        const char* function;
        QVariantMap data;
        const char* status;
    };
    // The first six cases lack canHr, the seventh aims at another workspace, and the others hold
    // the right and fail on their content or on the state. The last two show an order of checks:
    // with no AI provider set up, a known article gives UNAVAILABLE while an unknown one still
    // gives NOT_FOUND, so the article is looked up first.
    const Case cases[] = {
        {"agent", {}, "importerManuelRH", {{"texte", "Article 1 - X\nY"}}, "PERMISSION_DENIED"},
        {"agent", {}, "rhExporterManuelWord", {}, "PERMISSION_DENIED"},
        {"agent", {}, "rhReformulerArticle", {{"id", "a1"}}, "PERMISSION_DENIED"},
        {"agent", {}, "rhEnvoyerExtrait", {{"dry", true}}, "PERMISSION_DENIED"},
        {"agent", {}, "rhFileEnvoi", {}, "PERMISSION_DENIED"},
        {"agent", {}, "rhPositionEnvoi", {{"action", "debut"}}, "PERMISSION_DENIED"},
        {"tenant_admin", {}, "importerManuelRH", {{"texte", "Article 1 - X"}, {"tenantId", "t2"}}, "PERMISSION_DENIED"},
        {"agent", {"canHr"}, "importerManuelRH", {{"base64", "UEsDBA=="}, {"nomFichier", "manuel.doc"}}, "INVALID_ARGUMENT"},
        {"agent", {"canHr"}, "importerManuelRH",
         {{"base64", QString::fromLatin1(notWord.toBase64())}, {"nomFichier", "m.docx"}}, "INVALID_ARGUMENT"},
        {"agent", {"canHr"}, "importerManuelRH", {{"base64", huge}, {"nomFichier", "m.docx"}}, "INVALID_ARGUMENT"},
        {"agent", {"canHr"}, "importerManuelRH", {{"base64", "%%%"}, {"nomFichier", "m.pdf"}}, "INVALID_ARGUMENT"},
        {"agent", {"canHr"}, "importerManuelRH", {{"texte", "  \n "}}, "INVALID_ARGUMENT"},
        {"agent", {"canHr"}, "rhEnvoyerExtrait", {{"dry", "oui"}}, "INVALID_ARGUMENT"},
        {"agent", {"canHr"}, "rhPositionEnvoi", {{"action", "sauter"}}, "INVALID_ARGUMENT"},
        {"agent", {"canHr"}, "rhPositionEnvoi", {{"action", "morceau"}, {"cle", "a1#7"}}, "NOT_FOUND"},
        {"agent", {"canHr"}, "rhPositionEnvoi", {{"action", "article"}, {"articleId", "nope"}}, "NOT_FOUND"},
        {"agent", {"canHr"}, "rhPositionEnvoi", {{"action", "reculer"}}, "FAILED_PRECONDITION"},
        {"agent", {"canHr"}, "rhReformulerArticle", {{"id", "a1"}}, "UNAVAILABLE"},
        {"agent", {"canHr"}, "rhReformulerArticle", {{"id", "nope"}}, "NOT_FOUND"},
    };
    // Needed by the cases that name a1, and also the witness: the refused imports must leave this
    // one article in place.
    put(kHrmT1 + "/rhManuel/a1", {{"titre", "Article 1 — Objet"}, {"corps", "Texte."}, {"ordre", 0}});
    for (const Case& c : cases) {
        signInAs(QString::fromLatin1(c.role), QStringLiteral("t1"), c.rights);
        EXPECT_EQ(refusal(QString::fromLatin1(c.function), c.data).toStdString(), c.status)
            << c.role << " " << c.function;
    }
    const QList<QVariantMap> manual = articles();
    ASSERT_EQ(manual.size(), 1);
    EXPECT_EQ(manual[0]["id"].toString(), "a1");
    // Asked of stored() because settings() would turn a missing document into an empty map and
    // hide the difference.
    EXPECT_FALSE(stored(kHrmSettings).has_value());
}

TEST_F(HrManualTest, TheAiRewordsAnArticleForWhatsapp)
{
    // Created before the seeding, which writes its address into the provider's document, and kept
    // alive until the end of the test so that it can answer the call.
    const FakeChatProvider provider(QStringLiteral("• Arrivée à 8 h.\n• Badge à l'entrée."));
    seed({{"aiProviderKeys/fake", {{"apiKey", "sk-rh-0123456789"}}},
          {"aiProviders/fake",
           {{"name", "Fake"}, {"family", "openai"}, {"usage", "texte"}, {"active", true},
            {"baseUrl", provider.baseUrl()}, {"model", "fake-mini"}}},
          {kHrmT1 + "/rhManuel/a1", {{"titre", "Article 1 — Horaires"}, {"corps", "Arrivée 8 h, badge."}, {"ordre", 0}}}});
    signInAs("agent", "t1", {"canHr"});

    const QVariantMap result = call("rhReformulerArticle", {{"id", "a1"}});
    // "examines" counts the articles looked at and "faits" those reworded.
    EXPECT_EQ(result.value("examines").toInt(), 1);
    EXPECT_EQ(result.value("faits").toInt(), 1);
    const QVariantMap article = *stored(kHrmT1 + "/rhManuel/a1");
    EXPECT_EQ(article.value("texteEnvoi").toString(), "• Arrivée à 8 h.\n• Badge à l'entrée.");
    EXPECT_EQ(article.value("reformuleParIA"), QVariant(true));
    // The rewording goes to texteEnvoi; the manual's own text must stay as imported.
    EXPECT_EQ(article.value("corps").toString(), "Arrivée 8 h, badge.");
}

TEST_F(HrManualTest, TheExtractIsPreviewedThenSentToTheWorkersWhoReceiveIt)
{
    signInAs("tenant_admin");
    call("importerManuelRH", {{"texte", kHrmManualText}});

    QVariantMap dry = call("rhEnvoyerExtrait", {{"dry", true}});
    // A missing template is an ordinary answer with a reason, not a refused call, so call() is
    // used here and not refusal().
    EXPECT_FALSE(dry.value("ok").toBool());
    EXPECT_EQ(dry.value("raison").toString(), "aucun modèle approuvé n'est choisi");

    hrmReadyToSend();
    dry = call("rhEnvoyerExtrait", {{"dry", true}});
    EXPECT_TRUE(dry.value("ok").toBool()) << dry.value("raison").toString().toStdString();
    EXPECT_EQ(dry.value("titre").toString(), "Article 1 — Objet");
    EXPECT_EQ(dry.value("destinataires").toInt(), 1);
    EXPECT_EQ(dry.value("envoyes").toInt(), 0);
    // "position" counts from one while rhFileEnvoi's "prochain" counts from zero: the first send
    // is "1/4" here and index 0 there.
    EXPECT_EQ(dry.value("position").toString(), "1/4");
    // The first variable is the first name alone, "Awa" out of "Awa Kabila". The blank line
    // between the two paragraphs becomes a space, as WhatsApp takes no line break in a template
    // variable.
    EXPECT_EQ(dry.value("apercu").toString(),
              "Bonjour Awa, Article 1 — Objet : Le présent manuel fixe les règles. Il s'applique à tous.");
    // A dry run gives the full preview but must leave no message behind.
    EXPECT_TRUE(messagesOf("243810000001").isEmpty());

    const QVariantMap sent = call("rhEnvoyerExtrait", {{"dry", false}});
    EXPECT_TRUE(sent.value("ok").toBool());
    EXPECT_EQ(sent.value("envoyes").toInt(), 1);
    const QList<QVariantMap> messages = messagesOf("243810000001");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].value("type").toString(), "template");
    EXPECT_EQ(messages[0].value("templateName").toString(), "extrait_rh");
    EXPECT_EQ(messages[0].value("templateParams").toStringList(),
              QStringList({"Awa", "Article 1 — Objet", "Le présent manuel fixe les règles. Il s'applique à tous."}));
    EXPECT_TRUE(messagesOf("243810000002").isEmpty()) << "no longer in post";
    EXPECT_TRUE(messagesOf("243810000003").isEmpty()) << "does not receive the extracts";
    EXPECT_EQ(settings().value("dernierTitre").toString(), "Article 1 — Objet");
    // The workspace's day is counted at UTC+2 here, hence the 7200 seconds added to UTC before the
    // date is taken.
    EXPECT_EQ(settings().value("dernierJour").toString(), zerya::now().toUTC().addSecs(7200).toString("dd/MM/yyyy"));
    // One send out of four does not close a cycle.
    EXPECT_EQ(settings().value("tours").toInt(), 0);

    const QVariantMap queue = call("rhFileEnvoi");
    // Index 0 has just left, so the queue now points at index 1.
    EXPECT_EQ(queue.value("prochain").toInt(), 1);
    const QVariantList envois = queue.value("envois").toList();
    ASSERT_EQ(envois.size(), 4);
    EXPECT_TRUE(envois[0].toMap().value("passe").toBool());
    EXPECT_FALSE(envois[1].toMap().value("passe").toBool());
    // Indexes 2 and 3 are the two halves of article 3. Its four rows split two by two, so the
    // second half holds Mars and Avril, joined by a space in the preview.
    EXPECT_EQ(envois[3].toMap().value("part").toInt(), 2);
    EXPECT_EQ(envois[3].toMap().value("total").toInt(), 2);
    EXPECT_EQ(envois[3].toMap().value("apercu").toString(), "• Mars → 3 jours • Avril → 1 jour");

    // A template without its three variables sends nothing.
    seed({{kHrmT1 + "/templates/court",
           {{"name", "court"}, {"language", "fr"}, {"status", "APPROVED"},
            {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", "Bonjour {{1}}"}}}}}}});
    merge(kHrmSettings, {{"extraitTemplate", "court"}});
    EXPECT_FALSE(call("rhEnvoyerExtrait", {{"dry", false}}).value("ok").toBool());
    EXPECT_EQ(messagesOf("243810000001").size(), 1);
    // The queue stays where it was after the failed send; moving on would make the workers miss an
    // extract.
    EXPECT_EQ(call("rhFileEnvoi").value("prochain").toInt(), 1);
}

TEST_F(HrManualTest, TheQueueMovesAsEachActionSays)
{
    signInAs("agent", "t1", {"canHr"});
    call("importerManuelRH", {{"texte", kHrmManualText}});
    hrmReadyToSend();
    const QVariantList envois = call("rhFileEnvoi").value("envois").toList();
    ASSERT_EQ(envois.size(), 4);
    const auto next = [&] { return call("rhFileEnvoi").value("prochain").toInt(); };

    // The key comes from the queue's own answer, so the test does not depend on how keys are
    // built.
    QVariantMap moved = call("rhPositionEnvoi", {{"action", "morceau"}, {"cle", envois[3].toMap().value("cle")}});
    EXPECT_EQ(moved.value("position").toString(), "4/4 (partie 2/2)");
    EXPECT_EQ(moved.value("prochainTitre").toString(), "Article 3 — Congés payés (2/2)");
    EXPECT_EQ(next(), 3);

    // The last send closes a cycle; cancelling it opens it again.
    call("rhEnvoyerExtrait", {{"dry", false}});
    // Sending index 3, the last of four, brings the queue back to 0 and raises "tours" from 0 to
    // 1.
    EXPECT_EQ(next(), 0);
    EXPECT_EQ(settings().value("tours").toInt(), 1);
    // Stepping back must undo both effects of that send: the index returns from 0 to 3 and the
    // cycle count from 1 to 0.
    moved = call("rhPositionEnvoi", {{"action", "reculer"}});
    EXPECT_EQ(moved.value("position").toString(), "4/4 (partie 2/2)");
    EXPECT_EQ(next(), 3);
    EXPECT_EQ(settings().value("tours").toInt(), 0);

    const QString article3 = articles()[2]["id"].toString();
    moved = call("rhPositionEnvoi", {{"action", "article"}, {"articleId", article3}});
    EXPECT_EQ(moved.value("prochainTitre").toString(), "Article 3 — Congés payés (1/2)");
    // Moving to an article lands on its first part. Articles 1 and 2 bis hold indexes 0 and 1, so
    // article 3 starts at 2.
    EXPECT_EQ(next(), 2);

    moved = call("rhPositionEnvoi", {{"action", "debut"}});
    // Going back to the start names no next title, although the position already reads "1/4".
    EXPECT_EQ(moved.value("prochainTitre").toString(), "");
    EXPECT_EQ(moved.value("position").toString(), "1/4");
    EXPECT_EQ(next(), 0);
    EXPECT_EQ(refusal("rhPositionEnvoi", {{"action", "reculer"}}), "FAILED_PRECONDITION") << "the history starts again";
}

// The daily send, on a clock that stays put: 10 h 30 in Lubumbashi.
const QDateTime kHrmMorning(QDate(2026, 3, 9), QTime(8, 30), Qt::UTC);

// A separate base class, because C++ builds bases in the order they are listed: placed first in
// HrManualDailyTest, it sets the clock before the server fixture is built and releases it after
// that fixture is gone.
class HrmClock {
protected:
    VirtualClock clock{kHrmMorning};
    // Declared after the clock it installs, so it is destroyed first and the clock outlives its
    // use.
    ScopedClock scopedClock{clock};
};

// The clock is the process's before the server starts.
class HrManualDailyTest : public HrmClock, public HrManualTest {
protected:
    // Runs one pass for due extracts at once and returns its count, which proves that nothing was
    // due without waiting. Where a send is expected the tests do not call it: the running server
    // makes its own passes, so they wait for the message instead.
    int hrmPoll()
    {
        return server::LocalStore(cloud.backend).runSync([](server::Store& b) { return server::hr::sendDueExtracts(b); });
    }
};

TEST_F(HrManualDailyTest, TheDailyExtractLeavesOnceADayAtItsHour)
{
    signInAs("tenant_admin");
    call("importerManuelRH", {{"texte", kHrmManualText}});
    hrmReadyToSend();
    // It is 10:30 local time. Hour 11 is still to come, hour 6 is past and is not caught up, and
    // hour 10 would be due but for a switch that holds a text in one case and false in the other.
    for (const auto& [on, hour] : {std::pair{QVariant(true), 11}, std::pair{QVariant(true), 6},
                                   std::pair{QVariant("true"), 10}, std::pair{QVariant(false), 10}}) {
        // Both fields go in a single write because the server's own pass may run at any moment: if
        // the hour were written first, the true left by the second case could meet hour 10 and
        // send.
        merge(kHrmSettings, {{"extraitActif", on}, {"extraitHeure", hour}});
        EXPECT_EQ(hrmPoll(), 0) << hour;
    }
    EXPECT_TRUE(messagesOf("243810000001").isEmpty());

    merge(kHrmSettings, {{"extraitActif", true}, {"extraitHeure", 10}});
    // No poll here: the message must come from the server's own pass.
    ASSERT_TRUE(waitUntil([&] { return messagesOf("243810000001").size() == 1; }));
    EXPECT_EQ(settings().value("dernierTitre").toString(), "Article 1 — Objet");
    EXPECT_EQ(settings().value("dernierJour").toString(), "09/03/2026");
    EXPECT_EQ(hrmPoll(), 0) << "the day is taken";

    // The day's send was a trial: the day is free again and the next extract leaves.
    call("rhPositionEnvoi", {{"action", "oublier"}});
    ASSERT_TRUE(waitUntil([&] { return messagesOf("243810000001").size() == 2; }));
    // Forgetting the day frees the date but does not move the queue back, so the second article
    // leaves and not the first again.
    EXPECT_EQ(settings().value("dernierTitre").toString(), "Article 2 bis — Horaires");
    // The second send takes the day once more.
    EXPECT_EQ(hrmPoll(), 0);
}

// The hour is the workspace's: its own offset when chosen, else its
// branches' (the easternmost), else UTC+2. At 08:30 UTC each case's local
// hour is due and the next one is not.
TEST_F(HrManualDailyTest, TheHourIsTheWorkspaces)
{
    signInAs("tenant_admin");
    call("importerManuelRH", {{"texte", kHrmManualText}});
    hrmReadyToSend();
    // localHour is what the clock reads at 08:30 UTC under the case's offset, and day is the local
    // date at that moment.
    struct Case {
        QVariant offsetMinutes; // autoAssign.tzOffsetMinutes; a text is no choice
        QList<int> branchHours;
        int localHour;
        const char* day;
    };
    // Traced from 08:30 UTC: no choice gives 10:30; +60 minutes gives 9:30 despite the branch at
    // +3; -600 minutes gives 22:30 the day before, hence the 8th; branches at 0 and +1 give 9:30;
    // branches at +3 and -5 give 11:30.
    const Case cases[] = {
        {QVariant("aucun"), {}, 10, "09/03/2026"},
        {QVariant(60), {3}, 9, "09/03/2026"},
        {QVariant(-600), {}, 22, "08/03/2026"},
        {QVariant("aucun"), {0, 1}, 9, "09/03/2026"},
        {QVariant("aucun"), {3, -5}, 11, "09/03/2026"},
    };
    // Messages pile up over the cases, so each one expects a single message more than the last.
    // Five sends on a queue of four also run past its end, which is why messages are counted and
    // not titles.
    qsizetype sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.localHour);
        // Switched off while the offset and the branches change, so that the server's own pass
        // cannot send on a half-prepared case.
        merge(kHrmSettings, {{"extraitActif", false}});
        merge(kHrmT1, {{"autoAssign", QVariantMap{{"tzOffsetMinutes", c.offsetMinutes}}}});
        // Branches left by an earlier case would still weigh on the offset, so they all go before
        // the new ones are put in.
        onServer([](server::ServerTransaction& tx) {
            for (const cloud::local::StoredDoc& d : tx.list("tenants/t1/cities"))
                tx.remove(d.path);
            return 0;
        });
        for (int i = 0; i < c.branchHours.size(); ++i)
            put(kHrmT1 + "/cities/b" + QString::number(i), {{"name", "B"}, {"utcOffsetHours", c.branchHours[i]}});
        // The hour after the local one must send nothing. The modulo keeps it within 0 to 23, and
        // switch and hour are written together so that the pass never sees the switch on with the
        // former hour.
        merge(kHrmSettings, {{"extraitActif", true}, {"extraitHeure", (c.localHour + 1) % 24}});
        EXPECT_EQ(hrmPoll(), 0);
        merge(kHrmSettings, {{"extraitHeure", c.localHour}});
        ASSERT_TRUE(waitUntil([&] { return messagesOf("243810000001").size() == sent + 1; }));
        ++sent;
        EXPECT_EQ(settings().value("dernierJour").toString(), c.day);
        // Switched off before the day is forgotten: with the hour still due, a freed day would let
        // the server send again and upset the count.
        merge(kHrmSettings, {{"extraitActif", false}});
        call("rhPositionEnvoi", {{"action", "oublier"}});
    }
}

} // namespace
} // namespace zerya::test
