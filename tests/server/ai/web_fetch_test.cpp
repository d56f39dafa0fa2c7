// The web page fetcher against a site on the loopback (with a policy that
// lets the loopback through, and with the default one that refuses it), and
// the cache of the texts read on the backend.

#include "tests/server/server_fixture.h"
#include "tests/support/loopback_site.h"

#include "base/clock.h"
#include "platform/cloud/cloud_error.h"
#include "server/call_context.h"
#include "server/store.h"
#include "server/ai/web_fetch.h"

#include <httplib.h>

#include <QMutex>

#include <atomic>
#include <thread>

namespace zerya::test {
namespace {

// Expected both for a redirect towards a private address under the test policy and for each
// loopback address under the default one.
const QString kWebFetchTestInternal = QStringLiteral("Cette adresse est interne : elle n'est pas publique.");

// Packs the awkward cases in one page: a tag inside a script's string, a ">" inside a quoted
// attribute, named, decimal and hexadecimal entities, an unknown entity, a "<3" that opens no tag,
// and a comment holding a paragraph. The literal is cut before "coles" because "c" is a
// hexadecimal digit and would be taken into the escape before it.
const char* const kWebFetchTestHtml =
    "<!DOCTYPE html><html><head><title>Tarifs</title><style>p{color:red}</style></head>\n"
    "<body><h1>Tarifs &amp; d&eacute;lais</h1><script>var a = \"<p>cach\xc3\xa9</p>\";</script>\n"
    "<p class='x' data-a=\"a>b\">Livraison&nbsp;:   5&#160;000 FC &#x2014; Kinshasa</p>"
    "<noscript>Activez JavaScript</noscript>\n"
    "<ul><li>\xc3\x89" "coles</li><li>H&ocirc;pitaux</li></ul><svg><text>logo</text></svg>"
    "<!-- <p>ancien</p> --><p>1 &lt; 2 <3<br>fin &inconnu;</p></body></html>";

// A small site: pages, failures and redirects, each request counted.
class WebFetchTestSite {
public:
    // The routes and the counting handler are all set before the start at the end, so no request
    // can meet a site half set up.
    WebFetchTestSite()
    {
        m_site.server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kWebFetchTestHtml, "text/html; charset=utf-8");
        });
        // CRLF line ends, several blank lines and runs of spaces: plain text is tidied too, down
        // to one blank line and single spaces.
        m_site.server().Get("/plain", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("Horaires\r\n\r\n\r\n  lundi   au vendredi  \r\n", "text/plain");
        });
        // The byte E9 is "é" in ISO-8859-1 but not valid UTF-8 on its own here, so the text only
        // comes out right if the charset of the header is followed.
        m_site.server().Get("/latin", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>\xe9t\xe9</p>", "text/html; charset=iso-8859-1");
        });
        // 3 MiB of one letter, with no spaces or tags to shorten it, so the length of the text
        // read shows the cut alone.
        m_site.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(3 * 1024 * 1024, 'a'), "text/plain");
        });
        // Has a title, a script and a non-breaking space but no visible text, which must count as
        // empty: the title alone is not content.
        m_site.server().Get("/empty", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><head><title>Vide</title></head><body><script>x()</script>&nbsp;</body></html>",
                            "text/html");
        });
        // The length is given because these are raw bytes and not text. The refusal quotes the
        // content type of the header.
        m_site.server().Get("/image", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("\x89PNG", 4), "image/png");
        });
        m_site.server().Get("/forbidden", [](const httplib::Request&, httplib::Response& res) { res.status = 403; });
        m_site.server().Get("/broken", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        // Found nowhere else: a 404.
        m_site.server().Get("/old", [](const httplib::Request&, httplib::Response& res) {
            res.status = 301;
            res.set_header("Location", "page"); // relative to the current address
        });
        // Counts down to /plain: /hops/2 goes to /hops/1, which goes to /plain, so /hops/N costs N
        // redirects. 5 is the last number followed and 6 the first refused.
        m_site.server().Get(R"(/hops/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            res.status = 302;
            res.set_header("Location", left > 1 ? "/hops/" + std::to_string(left - 1) : std::string("/plain"));
        });
        // A page that may be read but leads to a private address: the policy has to be applied
        // again at each redirect and not just to the first address.
        m_site.server().Get("/internal", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "http://10.0.0.1/");
        });
        // Runs before the routes are looked up, so it also notes requests that end in a 404.
        // Returning Unhandled lets the normal routing go on.
        m_site.server().set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            // The handler runs on a thread of the server while the test reads the list from its
            // own.
            QMutexLocker lock(&m_mutex);
            m_hosts << QString::fromStdString(req.get_header_value("Host"));
            return httplib::Server::HandlerResponse::Unhandled;
        });
        m_site.start();
    }
    int port() const { return m_site.port(); }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1").arg(m_site.port()) + path; }
    QStringList hosts()
    {
        // Hands out a copy made under the lock, so the caller can go through it while requests
        // still come in.
        QMutexLocker lock(&m_mutex);
        return m_hosts;
    }

private:
    QMutex m_mutex;
    QStringList m_hosts;
    LoopbackSite m_site; // last: stopped before the members its handlers use
};

server::WebFetchPolicy webFetchTestLoopback()
{
    return {[](const QHostAddress& a) { return !a.isLoopback(); }};
}

TEST(WebFetch, ReadsAPageAsText)
{
    WebFetchTestSite site;
    // `finalPath` is where the redirects end. In the text expected from /page, headings and
    // paragraphs are set apart by a blank line, list items and <br> by a single line break, and
    // the unknown entity stays as written.
    const struct {
        const char* path;
        const char* finalPath;
        QString text;
    } reads[] = {
        {"/old", "/page",
         QStringLiteral("Tarifs & délais\n\nLivraison : 5 000 FC — Kinshasa\n\n"
                        "Écoles\nHôpitaux\n\n1 < 2 <3\nfin &inconnu;")},
        {"/plain", "/plain", QStringLiteral("Horaires\n\nlundi au vendredi")},
        {"/latin", "/latin", QStringLiteral("été")},
        // Five redirects are followed.
        {"/hops/5", "/plain", QStringLiteral("Horaires\n\nlundi au vendredi")},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.path);
        const server::FetchedPage page =
            server::fetchPageText(site.url(QString::fromLatin1(r.path)), webFetchTestLoopback());
        EXPECT_EQ(page.error, QString());
        EXPECT_EQ(page.text, r.text);
        // `url` is the address after the redirects and `requested` the one asked for. For /old
        // they differ, and the cache later needs both.
        EXPECT_EQ(page.url, site.url(QString::fromLatin1(r.finalPath)));
        EXPECT_EQ(page.requested, site.url(QString::fromLatin1(r.path)));
    }
    // The Host header names the page's address, whatever the socket connected to.
    EXPECT_EQ(site.hosts().value(0), QStringLiteral("127.0.0.1:%1").arg(site.port()));

    // A body past the cap is read as far as the cap, and its text cut.
    const server::FetchedPage big = server::fetchPageText(site.url("/big"), webFetchTestLoopback());
    EXPECT_EQ(big.error, QString());
    // Being too long is no error: the 3,145,728 letters sent come back as the first 20000.
    EXPECT_EQ(big.text.size(), 20000);
}

TEST(WebFetch, SaysWhyAPageCannotBeRead)
{
    WebFetchTestSite site;
    // Each row is another way to fail with its own sentence: a status, a content type, too many
    // redirects, a refused address, no text, a bad address, no connection, no such name. The
    // ending .invalid is reserved and never resolves, so that last row needs no network.
    const struct {
        QString url;
        QString error;
    } failures[] = {
        {site.url("/missing"), QStringLiteral("Page introuvable (HTTP 404).")},
        {site.url("/forbidden"), QStringLiteral("Le site a refusé la lecture (HTTP 403).")},
        {site.url("/broken"), QStringLiteral("Le site a répondu HTTP 500.")},
        {site.url("/image"), QStringLiteral("Cette page n'est pas du texte lisible (image/png).")},
        {site.url("/hops/6"), QStringLiteral("Trop de redirections.")},
        {site.url("/internal"), kWebFetchTestInternal},
        {site.url("/empty"), QStringLiteral("La page est vide.")},
        {QStringLiteral("ftp://127.0.0.1/guide"), QStringLiteral("Adresse invalide.")},
        {QStringLiteral("pas une adresse"), QStringLiteral("Adresse invalide.")},
        // Nothing listens on the discard port.
        {QStringLiteral("http://127.0.0.1:9/"), QStringLiteral("Le site ne répond pas.")},
        {QStringLiteral("http://nulle-part.invalid/"),
         QStringLiteral("Le nom « nulle-part.invalid » ne mène à aucune adresse.")},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.url.toStdString());
        // With the loopback let through, the address on port 9 gets as far as a connection attempt
        // instead of being refused as internal.
        const server::FetchedPage page = server::fetchPageText(f.url, webFetchTestLoopback());
        EXPECT_EQ(page.error, f.error);
        EXPECT_FALSE(page.ok());
        // A failure carries its sentence alone, with no partial text beside it.
        EXPECT_EQ(page.text, QString());
    }
}

TEST(WebFetch, TheDefaultPolicyReachesNoInternalAddress)
{
    WebFetchTestSite site;
    const QString port = QString::number(site.port());
    // Several spellings of the same machine: IPv4, IPv6, a name with its final dot, and an IPv4
    // address mapped into IPv6. Comparing the text of the address would miss some of them.
    const QString refused[] = {
        QStringLiteral("http://127.0.0.1:%1/page").arg(port),
        QStringLiteral("http://[::1]:%1/page").arg(port),
        QStringLiteral("http://localhost./page"),
        QStringLiteral("http://[::ffff:127.0.0.1]:%1/page").arg(port),
    };
    // No policy is passed, so the default one decides.
    for (const QString& url : refused)
        EXPECT_EQ(server::fetchPageText(url).error, kWebFetchTestInternal) << url.toStdString();
    // The site was listening all along, so an empty list shows that the refusal came before any
    // request was sent.
    EXPECT_EQ(site.hosts(), QStringList());
}

class WebFetchCacheTest : public ServerTest {
protected:
    QList<server::AgentWebPage> pages()
    {
        // The transaction only reads, so it is dropped without a commit. In record() below the
        // commit is what makes the writes last.
        return server::LocalStore(cloud.backend).runSync([](server::Store& b) {
            server::ServerTransaction tx(b);
            return server::agentWebPages(tx, QStringLiteral("t1"));
        });
    }
    void record(const QString& pageId, const server::FetchedPage& fetched)
    {
        server::LocalStore(cloud.backend).runSync([&](server::Store& b) {
            server::ServerTransaction tx(b);
            server::recordWebPageFetch(tx, QStringLiteral("t1"), pageId, fetched);
            tx.commit();
        });
    }
    static QString pagePath(const QString& id) { return QStringLiteral("tenants/t1/webPages/") + id; }
    // The text has the same id as its page but lives in a collection of its own, which lets the
    // access rules treat the two differently.
    static QString textPath(const QString& id) { return QStringLiteral("tenants/t1/webPageTexts/") + id; }
};

TEST_F(WebFetchCacheTest, OffersTheEnabledPagesWithTheTextsStillFresh)
{
    const QDateTime now = zerya::now();
    // One reason per row for a text not to be used: older than the limit, which lies between 1 and
    // 25 hours here, no "cachedAt", or read at another address than the page's present one. The
    // labels mix capitals and small letters: a plain comparison of codes would put "B" before "a".
    const struct {
        const char* id;
        const char* label;
        std::optional<QDateTime> cachedAt;
        const char* cachedUrl;
        bool offered;
        bool cached;
    } cases[] = {
        {"fresh", "a Fraîche", now.addSecs(-3600), "https://site.cd/fresh", true, true},
        {"stale", "B Ancienne", now.addSecs(-25 * 3600), "https://site.cd/stale", true, false},
        {"invalidated", "c Invalidée", std::nullopt, "https://site.cd/invalidated", true, false},
        {"moved", "D Déplacée", now.addSecs(-60), "https://site.cd/ancienne-adresse", true, false},
        {"off", "E Éteinte", now.addSecs(-60), "https://site.cd/off", false, false},
    };
    QList<QPair<QString, QVariantMap>> docs;
    for (const auto& c : cases) {
        const QString id = QString::fromLatin1(c.id);
        QVariantMap page{{"label", QString::fromUtf8(c.label)},
                         {"url", "https://site.cd/" + id},
                         {"description", "Page " + id},
                         {"enabled", c.offered}};
        // Left out altogether for the invalidated page. Its text is still stored, so the missing
        // date alone must set it aside.
        if (c.cachedAt)
            page.insert("cachedAt", *c.cachedAt);
        docs.append({pagePath(id), page});
        // Written for each row, so a text that is not offered was turned down by a rule and not
        // simply absent.
        docs.append({textPath(id), {{"url", QString::fromLatin1(c.cachedUrl)}, {"text", "Texte " + id}}});
    }
    // More than the agent is offered: the last by label are left out.
    for (int i = 0; i < 30; ++i)
        docs.append({pagePath(QStringLiteral("extra%1").arg(i)),
                     {{"label", QStringLiteral("z%1").arg(i, 2, 10, QLatin1Char('0'))}, {"url", "https://site.cd/z"}}});
    seed(docs);

    const QList<server::AgentWebPage> offered = pages();
    ASSERT_EQ(offered.size(), 30);
    // Moves on only for the rows that are offered, since the disabled page takes no place in the
    // list.
    qsizetype at = 0;
    for (const auto& c : cases) {
        if (!c.offered)
            continue;
        SCOPED_TRACE(c.id);
        const server::AgentWebPage& p = offered.at(at++);
        EXPECT_EQ(p.id, QString::fromLatin1(c.id));
        EXPECT_EQ(p.label, QString::fromUtf8(c.label));
        EXPECT_EQ(p.description, "Page " + p.id);
        // An empty optional means that the page has to be fetched, which is not the same as a
        // cached text that is empty.
        EXPECT_EQ(p.cachedText, c.cached ? std::optional<QString>("Texte " + p.id) : std::nullopt);
    }
    // 4 of the 30 places go to the pages above and 26 are left for the extras, z00 to z25.
    EXPECT_EQ(offered.last().label, QStringLiteral("z25"));
}

TEST_F(WebFetchCacheTest, KeepsWhatWasReadAndSaysWhatFailed)
{
    const QString url = QStringLiteral("https://site.cd/tarifs");
    // Starts with an error and an old text, so that each step below shows what it replaces and
    // what it leaves alone.
    seed({{pagePath("p1"), {{"label", "Tarifs"}, {"url", url}, {"fetchError", "Le site ne répond pas."}}},
          {textPath("p1"), {{"url", url}, {"text", "ancien"}}}});

    // The fields are the final address, the text, the error and the address asked for. A failed
    // reading changes the error only: the old text stays and no date is set that would make it
    // look fresh.
    record("p1", {url, {}, QStringLiteral("Page introuvable (HTTP 404)."), url});
    EXPECT_EQ(stored(pagePath("p1"))->value("fetchError"), QVariant("Page introuvable (HTTP 404)."));
    EXPECT_FALSE(stored(pagePath("p1"))->contains("cachedAt"));
    EXPECT_EQ(stored(textPath("p1"))->value("text"), QVariant("ancien"));

    // Read after a redirect to /fr. The text is filed under the address asked for, the one later
    // compared with the page's own: filed under the final address, it would look like that of a
    // page that moved.
    record("p1", {url + "/fr", QStringLiteral("Tarifs du jour"), {}, url});
    const QVariantMap page = stored(pagePath("p1")).value();
    EXPECT_FALSE(page.contains("fetchError"));
    // "Tarifs du jour" has 14 characters.
    EXPECT_EQ(page.value("cachedChars").toLongLong(), 14);
    EXPECT_EQ(page.value("cachedAt").typeId(), QMetaType::QDateTime);
    const QVariantMap cache = stored(textPath("p1")).value();
    EXPECT_EQ(cache.value("url"), QVariant(url));
    EXPECT_EQ(cache.value("text"), QVariant("Tarifs du jour"));
    EXPECT_EQ(cache.value("fetchedAt").typeId(), QMetaType::QDateTime);
    // Closes the loop: what was recorded is now offered, since the date is recent and the address
    // matches.
    EXPECT_EQ(pages().value(0).cachedText, std::optional<QString>("Tarifs du jour"));

    // A page gone, or whose address changed during the reading, keeps nothing of it.
    record("gone", {url, QStringLiteral("Texte"), {}, url});
    EXPECT_FALSE(stored(textPath("gone")));
    // The page is still there, but the reading began at an address it no longer has, so the result
    // is dropped and the former text kept.
    record("p1", {url, QStringLiteral("Autre page"), {}, QStringLiteral("https://site.cd/avant")});
    EXPECT_EQ(stored(textPath("p1"))->value("text"), QVariant("Tarifs du jour"));

    // No client reads or writes the texts, administrators included.
    const TestUser admin = cloud.createUser("tenant_admin", "t1");
    const std::unique_ptr<CloudDevice> device = cloud.addDevice();
    device->signIn(admin);
    // Both ways are tried with the same signed-in device. If a call went through, `code` would
    // stay empty and the comparison below would fail.
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "write" : "read");
        QString code;
        try {
            if (write)
                await(device->documents->commit(
                    {cloud::Write{cloud::WriteKind::Set, textPath("p1"), {{"text", "x"}}}}));
            else
                await(device->documents->getDocument(textPath("p1"), cloud::Source::Server));
        } catch (const cloud::FirestoreException& e) {
            code = e.code();
        }
        EXPECT_EQ(code, "permission-denied");
    }
}

} // namespace
} // namespace zerya::test
