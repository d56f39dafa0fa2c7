/*
 * Opens the public enrolment and contract-signing pages over HTTP on the local machine, then reads
 * the document store to see what each request really wrote. A test seeds a session or a contract,
 * builds the link with the application's own helpers, sends it through open(), and compares both
 * the PageReply and the stored documents. Both checks matter: a refusal must give the right status
 * and also leave counters, enrolments and contract status as they were. The contract fixture
 * extends the enrolment one to reuse open() and form(), adding a stored PDF and a signing token.
 * The helper test at the end needs no server.
 */
#include "tests/server/server_fixture.h"

#include "contracts/models/contract.h"
#include "server/pages/client_pages.h"
#include "training/models/inscription.h"
#include "training/ui/session_detail_screen.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QUrlQuery>

#include <httplib.h>

namespace zerya::test {
namespace {

// What a test looks at in an HTTP answer. A status of 0 means that no answer came at all, which no
// expected status can match.
struct PageReply {
    int status = 0;
    QString body;
    std::string contentType;
    std::string referrerPolicy;
};

// Base of both page suites: it turns links into requests and reads back the sessions and
// enrolments that they changed.
class ClientPagesTest : public ServerTest {
protected:
    // As a browser opens it: a link from the application, or a form it posts.
    PageReply open(const QString& link, const QString& form = {}, bool post = false)
    {
        // Only the port, path and query of the link are used; the host is fixed to the loopback
        // address below, so the host part of a link is not tested here.
        const QUrl url(link);
        httplib::Client client("127.0.0.1", url.port());
        // Path and query stay percent-encoded as the link has them. Decoding them here could split
        // a parameter at an & or put a raw space in the request line.
        const std::string target = (url.path(QUrl::FullyEncoded) +
                                    (url.hasQuery() ? QStringLiteral("?") + url.query(QUrl::FullyEncoded) : QString()))
                                       .toStdString();
        // The origin is the server's own address, as a browser sends it when a page posts a form
        // back to the site it came from.
        const httplib::Headers headers{{"Origin", QUrl(server->url()).toString().toStdString()}};
        // A form with content makes the request a POST. An empty form gives a GET unless post is
        // set, so an empty submission has to be asked for explicitly.
        const auto answer = post || !form.isEmpty()
                                ? client.Post(target, headers, form.toStdString(), "application/x-www-form-urlencoded")
                                : client.Get(target);
        // Without this, a refused connection would dereference an empty result; the default reply
        // lets the status check of the test fail instead.
        if (!answer)
            return {};
        return {answer->status, QString::fromUtf8(answer->body), answer->get_header_value("Content-Type"),
                answer->get_header_value("Referrer-Policy")};
    }

    // Builds a form body in the order the fields are given. Each value is encoded before it enters
    // QUrlQuery, which would leave a plus sign as it is, and form decoding reads a plus as a
    // space: "+243 812" has to travel as "%2B243%20812".
    static QString form(const QList<QPair<QString, QString>>& fields)
    {
        QUrlQuery query;
        for (const auto& [key, value] : fields)
            query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        return query.toString(QUrl::FullyEncoded);
    }

    // The link comes from the screen that hands it out, so a change of its shape that the server
    // does not follow breaks these tests.
    QString enrolmentLink(const QString& session, const QString& tenant = QStringLiteral("t1"))
    {
        return ui::SessionDetailScreen::lienPublic(server->url(), tenant, session).toString(QUrl::FullyEncoded);
    }

    // A session that accepts enrolments, with extra replacing or adding single fields: {capacite:
    // 2, inscrits: 2} makes it full and leaves the rest valid, so a refusal has one cause.
    static QVariantMap session(const QVariantMap& extra = {})
    {
        // The dates are counted from today, so the session is still to come whenever the tests
        // run. The page title carries markup for the escaping test.
        QVariantMap s{{"titre", "Excel débutants"},
                      {"description", "Quatre semaines."},
                      {"pageTitre", "Formation <script>alert(1)</script>"},
                      {"pageTexte", "Deux soirs & une attestation."},
                      {"statut", "ouverte"},
                      {"mode", "session"},
                      {"debut", QDate::currentDate().addDays(7).toString(Qt::ISODate)},
                      {"fin", QDate::currentDate().addDays(35).toString(Qt::ISODate)},
                      {"capacite", 10},
                      {"prix", 150.0},
                      {"devise", "USD"},
                      {"inscrits", 0},
                      {"inscriptionOuverte", true}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            s.insert(it.key(), it.value());
        return s;
    }

    // Reads the counter kept on the session document, not the enrolments themselves. A missing
    // session or field also reads as 0.
    qint64 enrolled(const QString& sessionId = QStringLiteral("s1"))
    {
        return stored(QStringLiteral("tenants/t1/sessions/") + sessionId).value_or(QVariantMap()).value("inscrits").toLongLong();
    }

    // Reads the enrolment documents themselves, to set against the counter. The query names only
    // the collection, with no filter on a session, so one stray enrolment in t1 shows up whichever
    // session it names.
    QList<cloud::local::StoredDoc> enrolments()
    {
        return cloud.backend->runSync([](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = QStringLiteral("tenants/t1/inscriptions");
            return b.documents().query(spec);
        });
    }
};

// Markup is planted in two places, the session's page title and the workspace's display name,
// because the page takes text from both documents.
TEST_F(ClientPagesTest, TheApplicationsLinkOpensTheSessionsFormWithEveryStoredTextEscaped)
{
    makeTwoWorkspaces();
    seed({{QStringLiteral("tenants/t1/sessions/s1"), session()},
          {QStringLiteral("tenants/t1"), {{"displayName", "Centre <Amani>"}, {"brandColor", "#00695C"}}}});
    const PageReply page = open(enrolmentLink(QStringLiteral("s1")));
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    // The address of the page is itself the invitation; this policy keeps the browser from passing
    // it on in a Referer header.
    EXPECT_EQ(page.referrerPolicy, "no-referrer");
    EXPECT_TRUE(page.body.contains("Formation &lt;script&gt;alert(1)&lt;/script&gt;"));
    // This looks at the whole page, so a bare script tag in the page's own template would fail it
    // too.
    EXPECT_FALSE(page.body.contains("<script>"));
    EXPECT_TRUE(page.body.contains("Deux soirs &amp; une attestation."));
    EXPECT_TRUE(page.body.contains("Centre &lt;Amani&gt;"));
    // The stored colour is "#00695C"; the page writes it in lower case, so it is not a plain copy
    // of the stored text.
    EXPECT_TRUE(page.body.contains("#00695c"));
    EXPECT_TRUE(page.body.contains("Prix : 150 USD"));
    // Capacity 10 less 0 enrolled. The price above, stored as 150.0, is shown without decimals.
    EXPECT_TRUE(page.body.contains("10 places restantes"));
    EXPECT_TRUE(page.body.contains("name=\"phone\""));
}

// Follows one number through normalisation: "0812 345 678" loses its leading 0 and gains 243, and
// "+243 812 345 678" ends as the same 243812345678. The enrolment's id is the session id, two
// underscores and that number, so both spellings lead to the same document.
TEST_F(ClientPagesTest, ACandidateIsEnrolledOnceFromTheWeb)
{
    cloud.ensureWorkspace(QStringLiteral("t1"));
    // The conversation already exists under the normalised number, and the enrolment is expected
    // to point to it.
    seed({{QStringLiteral("tenants/t1/sessions/s1"), session()},
          {conversationPath(QStringLiteral("243812345678")), {{"contactName", "Jean"}}}});
    const QString link = enrolmentLink(QStringLiteral("s1"));
    // The name has spaces around and inside it to show that they are trimmed and collapsed, and
    // the note has markup to show that it is stored as typed.
    const QString typed = form({{"nom", "  Jean   Kabila "}, {"phone", "0812 345 678"}, {"email", "jean@example.com"},
                                {"note", "Le soir, <b>svp</b>"}});
    const PageReply done = open(link, typed);
    EXPECT_EQ(done.status, 200);
    EXPECT_TRUE(done.body.contains("Merci, Jean Kabila ! Votre inscription est enregistrée.")) << done.body.toStdString();

    const std::optional<QVariantMap> doc = stored(QStringLiteral("tenants/t1/inscriptions/s1__243812345678"));
    ASSERT_TRUE(doc);
    // What the enrolled trainees tab reads of it.
    const models::Inscription i = models::Inscription::fromMap(QStringLiteral("s1__243812345678"), *doc);
    EXPECT_EQ(i.source, "web");
    EXPECT_EQ(i.sessionId, "s1");
    EXPECT_EQ(i.sessionTitre, "Excel débutants");
    EXPECT_EQ(i.nom, "Jean Kabila");
    EXPECT_EQ(i.phone, "243812345678");
    EXPECT_EQ(i.conversationId, "243812345678");
    EXPECT_EQ(i.email, "jean@example.com");
    // Kept raw: escaping belongs to the moment a text is written into a page, not to storage, or
    // other readers would see entities.
    EXPECT_EQ(i.note, "Le soir, <b>svp</b>");
    // No amount was in the form; the agreed price is the session's own, and nothing counts as paid
    // yet.
    EXPECT_EQ(i.montantConvenu, 150.0);
    EXPECT_EQ(i.montantPaye, 0.0);
    EXPECT_TRUE(i.inscritLe.has_value());
    EXPECT_EQ(enrolled(), 1);

    // The same number again, however typed: told so, nothing written.
    const PageReply again = open(link, form({{"nom", "Autre"}, {"phone", "+243 812 345 678"}}));
    EXPECT_EQ(again.status, 409);
    EXPECT_TRUE(again.body.contains("Ce numéro est déjà inscrit à cette promotion"));
    EXPECT_EQ(enrolled(), 1);
    EXPECT_EQ(enrolments().size(), 1);
    // The second form gave the name "Autre"; the first candidate's name must survive it.
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/inscriptions/s1__243812345678"))->value("nom").toString(), "Jean Kabila");
}

// Each case spoils one thing in a valid session or form. The expected status tells the two kinds
// apart: 409 when the session takes nobody, 400 when the typed fields are at fault.
TEST_F(ClientPagesTest, ASessionThatTakesNobodyOrAnIncompleteFormRecordsNothing)
{
    cloud.ensureWorkspace(QStringLiteral("t1"));
    // Only the end is moved to the past; the start stays seven days ahead, so the end date alone
    // has to close the session.
    const QString past = QDate::currentDate().addDays(-3).toString(Qt::ISODate);
    const struct {
        const char* what;
        QVariantMap extra;
        QString fields;
        int status;
        // Every message listed must be on the same page: the "nothing typed" case expects the name
        // and the number to be reported together, not one after the other.
        QStringList messages;
    } cases[] = {
        {"closed", {{"inscriptionOuverte", false}}, form({{"nom", "Jean"}, {"phone", "243812345678"}}), 409,
         {"Les inscriptions par ce lien sont fermées pour cette promotion."}},
        {"full", {{"capacite", 2}, {"inscrits", 2}}, form({{"nom", "Jean"}, {"phone", "243812345678"}}), 409,
         {"Cette promotion est complète : il n’y a plus de place."}},
        {"past", {{"fin", past}}, form({{"nom", "Jean"}, {"phone", "243812345678"}}), 409,
         {"Cette promotion est terminée : elle n’accepte plus d’inscriptions."}},
        {"cancelled", {{"statut", "annulee"}}, form({{"nom", "Jean"}, {"phone", "243812345678"}}), 409,
         {"Cette promotion a été annulée : elle n’accepte plus d’inscriptions."}},
        {"nothing typed", {}, form({{"nom", "  "}, {"phone", "12"}}), 400,
         {"Indiquez votre nom.", "Indiquez un numéro WhatsApp valable, avec l’indicatif du pays (243…)."}},
        {"bad e-mail", {}, form({{"nom", "Jean"}, {"phone", "243812345678"}, {"email", "jean@"}}), 400,
         {"L’adresse e-mail n’est pas valable."}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Every case gets its own session, s1 to s6 in table order. The closed case must stay
        // first, because s1 is opened again after the loop.
        const QString id = QStringLiteral("s%1").arg(++n);
        put(QStringLiteral("tenants/t1/sessions/") + id, session(c.extra));
        // Taken before the request because it is not always 0: the full session starts at 2 and
        // must stay there.
        const qint64 before = enrolled(id);
        const PageReply page = open(enrolmentLink(id), c.fields);
        EXPECT_EQ(page.status, c.status) << c.what;
        // The page holds its messages escaped, so they are compared in that form.
        for (const QString& m : c.messages)
            EXPECT_TRUE(page.body.contains(server::htmlEscaped(m))) << c.what << " " << m.toStdString();
        EXPECT_EQ(enrolled(id), before) << c.what;
    }
    EXPECT_TRUE(enrolments().isEmpty());
    // The closed session's page still opens, and says it.
    const PageReply closed = open(enrolmentLink(QStringLiteral("s1")));
    EXPECT_EQ(closed.status, 200);
    EXPECT_TRUE(closed.body.contains("Les inscriptions par ce lien sont fermées"));
    // The missing phone field shows that the form is no longer offered, only the explanation.
    EXPECT_FALSE(closed.body.contains("name=\"phone\""));
}

// The only session is t2's s1, so a t1 link to the same id has to find nothing.
TEST_F(ClientPagesTest, ALinkNamingNoSessionOfTheWorkspaceShowsNothingOfIt)
{
    makeTwoWorkspaces();
    seed({{QStringLiteral("tenants/t2/sessions/s1"), session()}});
    const QString base = server->url();
    // In order: an id known only to the other workspace, an id and a tenant that try to climb the
    // document path, a link without a session, one without any parameter, and an id shaped like an
    // enrolment's.
    for (const QString& link : {enrolmentLink(QStringLiteral("s1")), enrolmentLink(QStringLiteral("../t2/sessions/s1")),
                                enrolmentLink(QStringLiteral("s1"), QStringLiteral("..")),
                                base + QStringLiteral("/inscription?t=t2"), base + QStringLiteral("/inscription"),
                                enrolmentLink(QStringLiteral("s1__243812345678"), QStringLiteral("t2"))}) {
        const PageReply page = open(link);
        EXPECT_EQ(page.status, 404) << link.toStdString();
        EXPECT_TRUE(page.body.contains("Ce lien d’inscription n’est pas valable")) << link.toStdString();
        EXPECT_FALSE(page.body.contains("Excel")) << link.toStdString();
        // The same address is also posted to, since refusing the page alone would not show that
        // the form behind it is refused.
        EXPECT_EQ(open(link, form({{"nom", "Jean"}, {"phone", "243812345678"}})).status, 404) << link.toStdString();
    }
    EXPECT_TRUE(stored(QStringLiteral("tenants/t2/sessions/s1"))->value("inscrits").toLongLong() == 0);
}

// ---- the signing page ----

QByteArray contractPdfBytes()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter first and the writer next, before the buffer is read.
        // The PDF is completed only when painting ends, so returning the bytes from inside it
        // would give a truncated file.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.drawText(QRect(0, 0, writer.width(), writer.height() / 4), QStringLiteral("Article premier : objet"));
        writer.newPage();
        painter.drawText(QRect(0, 0, writer.width(), writer.height() / 4), QStringLiteral("Article deux : durée"));
    }
    return buffer.data();
}

// Gives the text of the last page only, and the page count through pages. On failure the text is
// empty and pages is left untouched, so callers set it to 0 beforehand.
QString pdfText(const QByteArray& bytes, int* pages)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.write(bytes);
    // The PDF document opens the file again by name, so bytes still in this object's buffer would
    // be missing from what it reads.
    file.flush();
    QPdfDocument pdf;
    if (pdf.load(file.fileName()) != QPdfDocument::Error::None)
        return {};
    *pages = pdf.pageCount();
    return pdf.getAllText(pdf.pageCount() - 1).text();
}

// Adds a contract of t1 that has been sent but not signed, with its PDF in storage.
class ContractPagesTest : public ClientPagesTest {
protected:
    // Holds just the id and the token, enough to build links; the other fields live only in the
    // stored document.
    models::Contract contract;

    // The order counts: the server starts first, the administrator signs in before the upload, and
    // the upload comes before the seeding because the contract document stores the address it
    // returns.
    void SetUp() override
    {
        ClientPagesTest::SetUp();
        signInAs(QStringLiteral("tenant_admin"));
        contract.id = QStringLiteral("c1");
        contract.signToken = models::Contract::newToken();
        const QString pdfUrl = upload(QStringLiteral("tenants/t1/config/contracts/CT100.pdf"), contractPdfBytes());
        seed({{QStringLiteral("tenants/t1/contracts/c1"),
               {{"number", "CT100"},
                {"templateName", "Prestation"},
                {"clientName", "Bralima <SA>"},
                {"status", "sent"},
                {"signToken", contract.signToken},
                {"pdfUrl", pdfUrl},
                {"signedPdfUrl", ""}}},
              {QStringLiteral("tenants/t1"), {{"displayName", "Boutique Amani"}}}});
    }

    // An empty token means the contract's own, so a link with no token at all cannot be built
    // here; the test of wrong links writes that one by hand.
    QString link(const QString& token = {}) const
    {
        models::Contract c = contract;
        if (!token.isEmpty())
            c.signToken = token;
        return models::contractSignUrl(server->url(), QStringLiteral("t1"), c);
    }

    // Reads the contract afresh at each call, so a result taken before a request says nothing
    // about what came after it.
    QVariantMap stored_() { return stored(QStringLiteral("tenants/t1/contracts/c1")).value_or(QVariantMap()); }
};

// One contract goes through its whole life, so the steps depend on their order: read, refused
// without the box, signed, then refused for good.
TEST_F(ContractPagesTest, TheClientReadsAndSignsOnceWithTheLinksToken)
{
    const PageReply page = open(link());
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("Contrat n° CT100"));
    EXPECT_TRUE(page.body.contains("Bralima &lt;SA&gt;"));
    EXPECT_TRUE(page.body.contains("Lire le contrat (PDF)"));
    EXPECT_TRUE(page.body.contains("Signer le contrat"));

    // The contract to read, through the same token.
    const QString pdfLink = QString(link()).replace(QStringLiteral("contrat.html"), QStringLiteral("contrat.pdf"));
    const PageReply pdf = open(pdfLink);
    EXPECT_EQ(pdf.status, 200);
    EXPECT_EQ(pdf.contentType, "application/pdf");

    // The box not ticked: nothing signed.
    const PageReply unticked = open(link(), form({{"nom", "Awa Mbuyi"}}));
    EXPECT_EQ(unticked.status, 400);
    EXPECT_TRUE(unticked.body.contains("Cochez la case pour confirmer que vous acceptez le contrat."));
    EXPECT_EQ(stored_().value("status").toString(), "sent");

    // The "accord" field is the ticked box; the name alone was refused just before.
    const PageReply signedPage = open(link(), form({{"nom", "Awa Mbuyi"}, {"accord", "oui"}}));
    EXPECT_EQ(signedPage.status, 200);
    EXPECT_TRUE(signedPage.body.contains("Merci, Awa Mbuyi : le contrat est signé.")) << signedPage.body.toStdString();
    const QVariantMap doc = stored_();
    EXPECT_EQ(doc.value("status").toString(), "signed");
    EXPECT_TRUE(doc.value("signedAt").toDateTime().isValid());
    EXPECT_EQ(doc.value("signerName").toString(), "Awa Mbuyi");
    // The signed PDF: the contract's two pages, then the signature's record.
    const QUrl signedUrl(doc.value("signedPdfUrl").toString());
    // A hard stop, because the path is opened below.
    ASSERT_TRUE(signedUrl.isLocalFile()) << doc.value("signedPdfUrl").toString().toStdString();
    EXPECT_TRUE(signedUrl.toLocalFile().startsWith(cloud.backend->storageFolder() + "/tenants/t1/config/contracts/"));
    QFile file(signedUrl.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int pages = 0;
    const QString record = pdfText(file.readAll(), &pages);
    // Two pages of contract and one of record. A PDF that failed to load would leave the count at
    // 0.
    EXPECT_EQ(pages, 3);
    EXPECT_TRUE(record.contains("Awa Mbuyi")) << record.toStdString();
    EXPECT_TRUE(record.contains("CT100")) << record.toStdString();

    // The link serves once: signing again, reading it again.
    const PageReply again = open(link(), form({{"nom", "Quelqu'un"}, {"accord", "oui"}}));
    EXPECT_EQ(again.status, 409);
    EXPECT_TRUE(again.body.contains("Ce contrat est déjà signé"));
    EXPECT_EQ(stored_().value("signerName").toString(), "Awa Mbuyi");
    EXPECT_EQ(open(link()).body.contains("Signer le contrat"), false);
    // The token that opened the PDF before signing no longer does, even though the contract still
    // exists.
    EXPECT_EQ(open(pdfLink).status, 404);
}

TEST_F(ContractPagesTest, AWrongTokenOrAnUnknownContractShowsAndSignsNothing)
{
    const QString base = server->url() + QStringLiteral("/zerya/contrat.html?t=");
    // Differs from the real token whatever that is: a token ending in A gets a B, any other gets
    // an A. This catches a comparison that stops before the last character.
    const QString almost = contract.signToken.left(27) + (contract.signToken.endsWith(u'A') ? u'B' : u'A');
    // The parameter reads tenant, contract and token, separated by dots. After the two altered
    // tokens, the right token is tried with a wrong contract, a wrong tenant, no tenant and a
    // climbing path, and the right contract with no token.
    for (const QString& address : {link(almost), link(contract.signToken + QStringLiteral("x")),
                                   base + QStringLiteral("t1.c2.") + contract.signToken,
                                   base + QStringLiteral("t2.c1.") + contract.signToken,
                                   base + QStringLiteral("t1.c1."), base + QStringLiteral("c1.") + contract.signToken,
                                   base + QStringLiteral("..%2Ft1.c1.") + contract.signToken, base}) {
        const PageReply page = open(address);
        EXPECT_EQ(page.status, 404) << address.toStdString();
        EXPECT_TRUE(page.body.contains("Ce lien de signature n’est pas valable")) << address.toStdString();
        EXPECT_FALSE(page.body.contains("CT100")) << address.toStdString();
        EXPECT_EQ(open(address, form({{"nom", "Awa"}, {"accord", "oui"}})).status, 404) << address.toStdString();
    }
    // Every address above was also posted to with a name and the ticked box, so an unchanged
    // status shows that none of them signed.
    EXPECT_EQ(stored_().value("status").toString(), "sent");
}

// The near misses cover a changed last letter, a shorter and a longer text, an empty one and
// another case; a comparison limited to the shorter length would accept "ab".
TEST(ClientPageHelpers, SecretsCompareWholeAndTextsEscape)
{
    EXPECT_TRUE(server::sameSecret("abc", "abc"));
    for (const char* other : {"abd", "ab", "abcd", "", "ABC"})
        EXPECT_FALSE(server::sameSecret("abc", other)) << other;
    EXPECT_FALSE(server::sameSecret("", "x"));
    // The input's own & becomes &amp;, but the & of the entities produced is not escaped again:
    // "<" gives "&lt;", not "&amp;lt;".
    EXPECT_EQ(server::htmlEscaped("<a href=\"x\" title='y'>&</a>"),
              "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;&lt;/a&gt;");
}

} // namespace
} // namespace zerya::test
