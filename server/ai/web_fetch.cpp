/*
 * Reads web pages over HTTP for the agent, reduces them to bounded plain text and keeps that text
 * in the workspace's documents. fetchPageText drives the reading in a loop: check the URL, resolve
 * and check its addresses, send one GET, then either start over on a redirect's target or decode,
 * strip and tidy the body. It touches no transaction, while agentWebPages and recordWebPageFetch
 * work on one and hold no network call. Those two meet only through stored documents: the page
 * under webPages carries the cache's date, and webPageTexts holds the text under the same id with
 * the URL it came from.
 */
#include "server/ai/web_fetch.h"

#include "server/call_context.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/internal_address.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_value.h"

#include <QHash>
#include <QSet>
#include <QHostInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <httplib.h>

#include <algorithm>
#include <memory>

namespace zerya::server {

using namespace zerya::values;

namespace {

// Also serves as the write timeout. These limits apply to each request, so a chain of redirects
// can take several times as long.
constexpr int kWebFetchConnectSeconds = 5;
constexpr int kWebFetchReadSeconds = 10;
// Hops count from 0, so up to six requests are sent; a sixth answer that is again a redirect ends
// the fetch with an error.
constexpr int kWebFetchMaxRedirects = 5;
// A host with several addresses: the next is tried only when one refuses the connection.
constexpr int kWebFetchMaxAttempts = 3;
// Counts body bytes before decoding; kWebFetchMaxChars bounds the tidied text separately, in
// UTF-16 units.
constexpr std::size_t kWebFetchMaxBytes = 2 * 1024 * 1024;
constexpr qsizetype kWebFetchMaxChars = 20000;
// Applied after sorting by label, so the pages left out are the last ones in that order.
constexpr qsizetype kWebFetchMaxPages = 30;
// 86,400,000 ms. A text exactly that old already counts as stale.
constexpr qint64 kWebFetchFreshMs = 24LL * 3600 * 1000;

// These sentences end up in FetchedPage::error, where a non-empty string is what marks a failure.
QString webFetchInternal() { return QStringLiteral("Cette adresse est interne : elle n'est pas publique."); }
QString webFetchInvalid() { return QStringLiteral("Adresse invalide."); }
QString webFetchSilent() { return QStringLiteral("Le site ne répond pas."); }

// A page's address once it can be asked for: http or https, with a host.
bool webFetchUsable(const QUrl& url)
{
    // Redirect targets pass through here too, so a Location leading to another scheme such as ftp
    // ends the fetch.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// The addresses to connect to, each one allowed; else the French refusal.
QString webFetchAddresses(const QString& host, const WebFetchPolicy& policy, QList<QHostAddress>& out)
{
    // A callback in the policy replaces the default address test; the two are not combined.
    const auto refused = [&policy](const QHostAddress& a) {
        return policy.refused ? policy.refused(a) : models::adresseInterne(a);
    };
    // QUrl::host() gives an IPv6 address without brackets, so setAddress can parse it. A literal
    // address needs no name lookup and is the only entry in the list.
    QHostAddress literal;
    if (literal.setAddress(host)) {
        if (refused(literal))
            return webFetchInternal();
        out = {literal};
        return {};
    }
    // Tested before the lookup, and whatever the policy says: policy.refused decides on addresses,
    // not on names.
    if (models::hoteInterne(host))
        return webFetchInternal();
    // This lookup blocks the calling thread until the resolver answers.
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        return QStringLiteral("Le nom « %1 » ne mène à aucune adresse.").arg(host);
    // One refused address is enough: the name could lead there at the next resolution.
    for (const QHostAddress& a : info.addresses())
        if (refused(a))
            return webFetchInternal();
    // The list is filled only on success, and the empty string returned with it means there was no
    // refusal.
    out = info.addresses();
    return {};
}

// What one request brought back.
struct WebFetchAnswer {
    // Set by the header callback and kept apart from error, because a request can have a usable
    // status and still end in an error when a callback stops it.
    bool answered = false; // a status line came back
    int status = 0;
    QString location;
    QString mimeType;
    QString charset;
    std::string body;
    // Tells a body cut at kWebFetchMaxBytes from a broken transfer; both leave an error other than
    // Success.
    bool capped = false;
    httplib::Error error = httplib::Error::Success;
};

// Expects the type in lower case and without parameters, as webFetchOnce stores it. A missing type
// is an empty string and is refused.
bool webFetchReadableType(const QString& mimeType)
{
    return mimeType == u"text/html" || mimeType == u"text/plain" || mimeType == u"application/xhtml+xml";
}

// The Host header as the page's address names it (httplib would write an IPv6 host without its brackets).
std::string webFetchHostHeader(const QUrl& url, bool https)
{
    QString host = url.host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // QUrl gives -1 when the address names no port. On https, port 8443 yields "example.com:8443",
    // while 443 or no port yields the bare host.
    const int port = url.port();
    if (port > 0 && port != (https ? 443 : 80))
        host += QLatin1Char(':') + QString::number(port);
    return host.toStdString();
}

// One GET of the url, the socket going to `address` while the Host header
// and the certificate's name stay the page's host.
WebFetchAnswer webFetchOnce(const QUrl& url, const QHostAddress& address)
{
    const bool https = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    const std::string host = url.host(QUrl::FullyEncoded).toStdString();
    const int port = url.port(https ? 443 : 80);
    // SSLClient derives from ClientImpl, so one pointer to the base lets both schemes share the
    // settings and the request below.
    std::unique_ptr<httplib::ClientImpl> client;
    if (https) {
        auto tls = std::make_unique<httplib::SSLClient>(host, port);
        tls->enable_server_certificate_verification(true);
        client = std::move(tls);
    } else {
        client = std::make_unique<httplib::ClientImpl>(host, port);
    }
    // Without this mapping httplib would resolve the name a second time, and the result could
    // differ from the addresses webFetchAddresses has just checked.
    client->set_hostname_addr_map({{host, address.toString().toStdString()}});
    client->set_follow_location(false); // each hop is checked here
    client->set_url_encode(false);      // the path is sent as QUrl encoded it
    client->set_connection_timeout(kWebFetchConnectSeconds, 0);
    client->set_read_timeout(kWebFetchReadSeconds, 0);
    client->set_write_timeout(kWebFetchConnectSeconds, 0);

    QString target = url.path(QUrl::FullyEncoded);
    if (target.isEmpty())
        target = QStringLiteral("/");
    if (url.hasQuery())
        target += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    const httplib::Headers headers{
        {"Host", webFetchHostHeader(url, https)},
        {"User-Agent", "Mozilla/5.0 (compatible; ZeryaBusiness/1.0)"},
        {"Accept", "text/html,application/xhtml+xml,text/plain;q=0.9,*/*;q=0.1"},
        {"Accept-Language", "fr,en;q=0.8"},
    };

    WebFetchAnswer a;
    // Runs once the headers are in, before the body. Returning false stops the transfer and makes
    // Get report an error, but status, location and type are already copied, so redirects and
    // error pages can still be handled by the caller. Capturing by reference works because Get
    // returns only when the request is over.
    const auto onResponse = [&a](const httplib::Response& r) {
        a.answered = true;
        a.status = r.status;
        a.location = QString::fromStdString(r.get_header_value("Location")).trimmed();
        const QString type = QString::fromStdString(r.get_header_value("Content-Type"));
        // A header such as Text/HTML; Charset="ISO-8859-1" gives the type "text/html" and the
        // charset "ISO-8859-1": the type is lowered, and quotes around the charset are removed.
        const QStringList parts = type.split(QLatin1Char(';'));
        a.mimeType = parts.value(0).trimmed().toLower();
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString p = parts.at(i).trimmed();
            if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive))
                a.charset = p.mid(8).remove(QLatin1Char('"')).remove(QLatin1Char('\'')).trimmed();
        }
        // Only a readable page's body is worth reading.
        return r.status >= 200 && r.status < 300 && webFetchReadableType(a.mimeType);
    };
    const auto onBody = [&a](const char* data, size_t length) {
        // The size never passes the cap, so the subtraction cannot wrap around. A body of exactly
        // 2 MiB is accepted whole; one more byte sets capped, and returning false ends the
        // transfer.
        if (a.body.size() + length > kWebFetchMaxBytes) {
            a.body.append(data, kWebFetchMaxBytes - a.body.size());
            a.capped = true;
            return false;
        }
        a.body.append(data, length);
        return true;
    };
    const httplib::Result result = client->Get(target.toStdString(), headers, onResponse, onBody);
    a.error = result.error();
    return a;
}

// The body as text: the charset the answer names, else the page's own meta, else UTF-8.
QString webFetchDecoded(const WebFetchAnswer& a)
{
    const QByteArray bytes = QByteArray::fromStdString(a.body);
    QString charset = a.charset;
    if (charset.isEmpty() && a.mimeType != u"text/plain") {
        // Matches both the short form, <meta charset="utf-8">, and the http-equiv form where
        // charset= sits inside the content attribute.
        static const QRegularExpression meta(QStringLiteral(R"(<meta[^>]+charset\s*=\s*["']?\s*([A-Za-z0-9_.:\-]+))"),
                                             QRegularExpression::CaseInsensitiveOption);
        // Latin-1 maps each byte to one character, so the ASCII markup can be searched before the
        // real charset is known. Only the first 4096 bytes are looked at.
        const QRegularExpressionMatch m = meta.match(QString::fromLatin1(bytes.left(4096)));
        if (m.hasMatch())
            charset = m.captured(1);
    }
    // A charset name Qt does not know gives an invalid decoder, which is then replaced by the
    // UTF-8 one instead of losing the page.
    QStringDecoder decoder(charset.isEmpty() ? "UTF-8" : charset.toLatin1().constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // A body cut at the cap may end inside a character.
    if (a.capped)
        while (text.endsWith(QChar::ReplacementCharacter))
            text.chop(1);
    return text;
}

// Keys are case-sensitive, since "eacute" and "Eacute" are different letters. The no-break space
// and the soft hyphen are decoded here like the rest, and webFetchTidy then turns the first into a
// plain space and drops the second.
const QHash<QString, char32_t>& webFetchEntities()
{
    static const QHash<QString, char32_t> entities{
        {QStringLiteral("amp"), U'&'},      {QStringLiteral("lt"), U'<'},       {QStringLiteral("gt"), U'>'},
        {QStringLiteral("quot"), U'"'},     {QStringLiteral("apos"), U'\''},    {QStringLiteral("nbsp"), 0xA0},
        {QStringLiteral("eacute"), U'é'},   {QStringLiteral("Eacute"), U'É'},   {QStringLiteral("egrave"), U'è'},
        {QStringLiteral("Egrave"), U'È'},   {QStringLiteral("ecirc"), U'ê'},    {QStringLiteral("Ecirc"), U'Ê'},
        {QStringLiteral("euml"), U'ë'},     {QStringLiteral("agrave"), U'à'},   {QStringLiteral("Agrave"), U'À'},
        {QStringLiteral("acirc"), U'â'},    {QStringLiteral("Acirc"), U'Â'},    {QStringLiteral("auml"), U'ä'},
        {QStringLiteral("ccedil"), U'ç'},   {QStringLiteral("Ccedil"), U'Ç'},   {QStringLiteral("icirc"), U'î'},
        {QStringLiteral("iuml"), U'ï'},     {QStringLiteral("ocirc"), U'ô'},    {QStringLiteral("Ocirc"), U'Ô'},
        {QStringLiteral("ouml"), U'ö'},     {QStringLiteral("ugrave"), U'ù'},   {QStringLiteral("ucirc"), U'û'},
        {QStringLiteral("uuml"), U'ü'},     {QStringLiteral("yuml"), U'ÿ'},     {QStringLiteral("oelig"), U'œ'},
        {QStringLiteral("OElig"), U'Œ'},    {QStringLiteral("aelig"), U'æ'},    {QStringLiteral("ntilde"), U'ñ'},
        {QStringLiteral("laquo"), U'«'},    {QStringLiteral("raquo"), U'»'},    {QStringLiteral("lsquo"), U'‘'},
        {QStringLiteral("rsquo"), U'’'},    {QStringLiteral("ldquo"), U'“'},    {QStringLiteral("rdquo"), U'”'},
        {QStringLiteral("ndash"), U'–'},    {QStringLiteral("mdash"), U'—'},    {QStringLiteral("hellip"), U'…'},
        {QStringLiteral("bull"), U'•'},     {QStringLiteral("middot"), U'·'},   {QStringLiteral("euro"), U'€'},
        {QStringLiteral("copy"), U'©'},     {QStringLiteral("reg"), U'®'},      {QStringLiteral("trade"), U'™'},
        {QStringLiteral("deg"), U'°'},      {QStringLiteral("times"), U'×'},    {QStringLiteral("divide"), U'÷'},
        {QStringLiteral("shy"), 0xAD},      {QStringLiteral("ensp"), 0x2002},   {QStringLiteral("emsp"), 0x2003},
        {QStringLiteral("thinsp"), 0x2009}, {QStringLiteral("sup2"), U'²'},     {QStringLiteral("frac12"), U'½'},
        {QStringLiteral("pound"), U'£'},    {QStringLiteral("cent"), U'¢'},     {QStringLiteral("yen"), U'¥'},
        {QStringLiteral("sect"), U'§'},     {QStringLiteral("para"), U'¶'},     {QStringLiteral("iexcl"), U'¡'},
        {QStringLiteral("iquest"), U'¿'},   {QStringLiteral("rarr"), U'→'},     {QStringLiteral("larr"), U'←'},
    };
    return entities;
}

// Named entities of the common set and numeric ones; any other is kept as written.
QString webFetchDecodeEntities(const QString& s)
{
    // The semicolon is optional after a number but required after a name, so "&lt=2" inside a
    // written URL stays untouched. The digit limits keep each number within a uint.
    static const QRegularExpression entity(
        QStringLiteral("&(#[0-9]{1,7};?|#[xX][0-9a-fA-F]{1,6};?|[A-Za-z][A-Za-z0-9]{1,31};)"));
    QString out;
    out.reserve(s.size());
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = entity.globalMatch(s);
    // One pass over the source, and decoded characters are not examined again: "&amp;lt;" becomes
    // "&lt;" and not "<".
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(s).mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        QString body = m.captured(1);
        if (body.endsWith(QLatin1Char(';')))
            body.chop(1);
        char32_t code = 0;
        if (body.startsWith(QLatin1Char('#'))) {
            const bool hex = body.size() > 1 && (body.at(1) == u'x' || body.at(1) == u'X');
            const uint value = hex ? body.mid(2).toUInt(nullptr, 16) : body.mid(1).toUInt();
            // Zero, surrogates and values above 0x10FFFF are not characters, so "&#xD800;" becomes
            // U+FFFD, while "&#233;" gives "é".
            const bool usable = value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
            code = usable ? char32_t(value) : char32_t(QChar::ReplacementCharacter);
        } else {
            const auto found = webFetchEntities().constFind(body);
            if (found == webFetchEntities().constEnd()) {
                out += m.captured(0);
                continue;
            }
            code = *found;
        }
        out += QString::fromUcs4(&code, 1);
    }
    // Copies what follows the last entity, or the entire string when there was none.
    out += QStringView(s).mid(from);
    return out;
}

// Elements whose content is no reading matter.
bool webFetchDropped(const QString& name)
{
    // Compares exactly, so the name must already be in lower case, as webFetchStripTags passes it.
    return name == u"script" || name == u"style" || name == u"noscript" || name == u"svg" || name == u"head" ||
           name == u"template";
}

// 1: the element breaks the line; 2: it stands as a paragraph; 0: inline.
int webFetchBreak(const QString& name)
{
    // The sets are built on the first call and shared by later ones. Table cells are in neither:
    // webFetchStripTags handles them before asking here.
    static const QSet<QString> lines{QStringLiteral("br"), QStringLiteral("li"), QStringLiteral("tr"),
                                     QStringLiteral("dt"), QStringLiteral("dd"), QStringLiteral("option")};
    static const QSet<QString> blocks = [] {
        QSet<QString> names;
        for (const char* n : {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl", "table", "section",
                              "article", "header", "footer", "nav", "aside", "main", "blockquote", "pre", "hr", "form",
                              "figure", "figcaption", "address", "fieldset", "details", "summary", "body", "html",
                              "caption"})
            names.insert(QString::fromLatin1(n));
        return names;
    }();
    if (lines.contains(name))
        return 1;
    return blocks.contains(name) ? 2 : 0;
}

// Used both to read a tag's name and to see whether a name goes on after a match. The first
// character is held to a stricter test by webFetchStripTags.
bool webFetchNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u':' || c == u'_';
}

// Where the element's closing tag ends, -1 without one.
qsizetype webFetchClosingEnd(const QString& html, const QString& name, qsizetype from)
{
    const QString closing = QStringLiteral("</") + name;
    for (qsizetype at = html.indexOf(closing, from, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(closing, at + 1, Qt::CaseInsensitive)) {
        // A name character right after the match means a longer name: "</header>" must not close
        // "head", so the search goes on.
        const qsizetype after = at + closing.size();
        if (after < html.size() && webFetchNameChar(html.at(after)))
            continue;
        // A closing tag whose ">" is absent reaches to the end of the text.
        const qsizetype end = html.indexOf(QLatin1Char('>'), after);
        return end < 0 ? html.size() : end + 1;
    }
    return -1;
}

// Tags out, the content of dropped elements with them, a line break where a block ends.
QString webFetchStripTags(const QString& html)
{
    QString out;
    out.reserve(html.size());
    const qsizetype n = html.size();
    qsizetype i = 0;
    // Each branch moves i forward, which is what ends the loop on malformed markup as well.
    while (i < n) {
        const QChar c = html.at(i);
        if (c != u'<') {
            // Line breaks in the source are only spacing in HTML. Turned into spaces, they leave
            // tags as the sole source of newlines in the result, and this holds inside "pre" too.
            out += (c == u'\n' || c == u'\r' || c == u'\t') ? QChar(u' ') : c;
            ++i;
            continue;
        }
        // Skipped ahead of the tag parsing, because a comment may hold ">" or entire tags. An
        // unclosed comment takes the rest of the page with it.
        if (QStringView(html).mid(i, 4) == u"<!--") {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        qsizetype j = i + 1;
        const bool closing = j < n && html.at(j) == u'/';
        if (closing)
            ++j;
        const qsizetype nameStart = j;
        // A tag's name starts with a letter: "a <3 b" is text.
        if (j < n && html.at(j).isLetter() && html.at(j).unicode() < 0x80)
            while (j < n && webFetchNameChar(html.at(j)))
                ++j;
        // A doctype or an XML prolog has no name but is still a tag to skip; its empty name later
        // yields no line break.
        const bool declaration = !closing && j == nameStart && j < n && (html.at(j) == u'!' || html.at(j) == u'?');
        if (j == nameStart && !declaration) {
            out += c; // a "<" of the text
            ++i;
            continue;
        }
        // The tag's end, quoted attribute values may hold ">".
        qsizetype k = j;
        // A quote opens a value only when the last non-blank character was "=". A stray apostrophe
        // inside a tag therefore does not hide its ">", while title = "a > b" is crossed whole.
        QChar quote;
        QChar previous;
        for (; k < n; ++k) {
            const QChar d = html.at(k);
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if ((d == u'"' || d == u'\'') && previous == u'=') {
                quote = d;
            } else if (d == u'>') {
                break;
            }
            if (!d.isSpace())
                previous = d;
        }
        const qsizetype tagEnd = k < n ? k + 1 : n;
        const QString name = html.mid(nameStart, j - nameStart).toLower();
        // A self-closed element such as <svg/> has no content, so the text after it must not be
        // skipped in search of a closing tag.
        const bool selfClosing = k < n && k > j && html.at(k - 1) == u'/';
        i = tagEnd;
        // Jumps past the closing tag without parsing the content, as a script may contain "<" that
        // is no tag. Without a closing tag the rest is dropped, except for "head": reading resumes
        // at "<body", or right after the head tag if there is no body either.
        if (!closing && !selfClosing && webFetchDropped(name)) {
            const qsizetype end = webFetchClosingEnd(html, name, tagEnd);
            if (end >= 0) {
                i = end;
            } else if (name == u"head") {
                // An unclosed head ends where the body starts.
                const qsizetype body = html.indexOf(QLatin1String("<body"), tagEnd, Qt::CaseInsensitive);
                if (body >= 0)
                    i = body;
            } else {
                i = n;
            }
            // Keeps the words on both sides apart: "a<script>…</script>b" reads "a b".
            out += QLatin1Char(' ');
            continue;
        }
        // Cells are separated by spaces so that a row stays on one line: cells "Prix" and "5" read
        // "Prix 5" once tidied.
        if (name == u"td" || name == u"th") {
            out += QLatin1Char(' ');
            continue;
        }
        // Blocks add two newlines at both their opening and closing tags. "<p>A</p><p>B</p>" thus
        // has four between A and B, which webFetchTidy brings down to a single blank line.
        const int breaks = webFetchBreak(name);
        if (breaks == 1 && !closing) // the next item starts the next line
            out += QLatin1Char('\n');
        else if (breaks == 2)
            out += QLatin1String("\n\n");
    }
    return out;
}

// Runs of blanks as one space, lines trimmed, at most one blank line in a row.
QString webFetchTidy(const QString& text)
{
    // Keeps blank lines as empty entries. For "\n\nA\n\n\n\nB\n\n" the list ends as "A", "", "B":
    // the leading blanks are skipped, the middle ones merge and the last one is removed after the
    // loop.
    QStringList kept;
    bool blank = true; // no blank line at the start
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString tidy;
        tidy.reserve(line.size());
        bool space = false;
        for (const QChar c : line) {
            // A soft hyphen vanishes without leaving a space, so a word it divides is joined
            // again. Other blanks are only remembered, and one space is written when a visible
            // character follows, which trims both ends of the line.
            if (c.isSpace() || c == QChar(0xAD)) {
                space = space || c.isSpace();
                continue;
            }
            if (space && !tidy.isEmpty())
                tidy += QLatin1Char(' ');
            space = false;
            tidy += c;
        }
        if (tidy.isEmpty()) {
            if (!blank)
                kept << QString();
            blank = true;
            continue;
        }
        kept << tidy;
        blank = false;
    }
    while (!kept.isEmpty() && kept.last().isEmpty())
        kept.removeLast();
    return kept.join(QLatin1Char('\n'));
}

// Tags are removed before entities are decoded; the other way round, an escaped "&lt;b&gt;" meant
// to be read would become a tag and disappear. Plain text skips both steps, so its own line breaks
// survive.
QString webFetchReadableText(const QString& body, bool html)
{
    QString text = html ? webFetchDecodeEntities(webFetchStripTags(body))
                        : QString(body).replace(QLatin1Char('\r'), QString());
    text = webFetchTidy(text);
    if (text.size() > kWebFetchMaxChars) {
        qsizetype cut = kWebFetchMaxChars;
        // If the last unit kept is the first half of a surrogate pair, the cut moves back to
        // 19,999 units so that no half character remains.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    return text;
}

// Called for statuses outside 200 to 299, which includes a redirect status that came without a
// Location.
QString webFetchStatusError(int status)
{
    if (status == 404)
        return QStringLiteral("Page introuvable (HTTP 404).");
    if (status == 403)
        return QStringLiteral("Le site a refusé la lecture (HTTP 403).");
    return QStringLiteral("Le site a répondu HTTP %1.").arg(status);
}

// Other 3xx statuses, such as 304, are not followed and are reported as errors.
bool webFetchRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The suffix carries no leading slash: "webPages" gives "tenants/{t}/webPages".
QString webFetchTenantPath(const QString& tenantId, const QString& suffix)
{
    return QStringLiteral("tenants/%1/").arg(tenantId) + suffix;
}

} // namespace

// On return either error is set or text is non-empty, since an empty page is an error too. The
// requested address is kept exactly as given, before trimming, because recordWebPageFetch compares
// it with the stored one.
FetchedPage fetchPageText(const QString& url, const WebFetchPolicy& policy)
{
    FetchedPage page;
    page.requested = url;
    QUrl current(url.trimmed());
    // Each redirect goes through the entire pass again, so its scheme, host and addresses are
    // checked as those of the first URL were.
    for (int hop = 0;; ++hop) {
        page.url = current.toString();
        if (!webFetchUsable(current)) {
            page.error = webFetchInvalid();
            return page;
        }
        QList<QHostAddress> addresses;
        page.error = webFetchAddresses(current.host(), policy, addresses);
        if (!page.error.isEmpty())
            return page;

        WebFetchAnswer answer;
        for (qsizetype i = 0; i < addresses.size() && i < kWebFetchMaxAttempts; ++i) {
            answer = webFetchOnce(current, addresses.at(i));
            // Only a failed connection moves on to the next address; after any other failure a new
            // attempt is not made.
            if (answer.answered || answer.error != httplib::Error::Connection)
                break;
        }
        if (!answer.answered) {
            page.error = webFetchSilent();
            return page;
        }
        // The redirect, status and type tests come before the one on answer.error: onResponse
        // stops the transfer in these cases, so the error is set and would hide the real reason.
        if (webFetchRedirect(answer.status) && !answer.location.isEmpty()) {
            if (hop >= kWebFetchMaxRedirects) {
                page.error = QStringLiteral("Trop de redirections.");
                return page;
            }
            current = current.resolved(QUrl(answer.location));
            continue;
        }
        if (answer.status < 200 || answer.status >= 300) {
            page.error = webFetchStatusError(answer.status);
            return page;
        }
        if (!webFetchReadableType(answer.mimeType)) {
            const QString type = answer.mimeType.isEmpty() ? QStringLiteral("type inconnu") : answer.mimeType;
            page.error = QStringLiteral("Cette page n'est pas du texte lisible (%1).").arg(type);
            return page;
        }
        // Past the cap the reading was cut on purpose; otherwise a failure is a lost page.
        if (answer.error != httplib::Error::Success && !answer.capped) {
            page.error = webFetchSilent();
            return page;
        }
        page.text = webFetchReadableText(webFetchDecoded(answer), answer.mimeType != u"text/plain");
        if (page.text.isEmpty())
            page.error = QStringLiteral("La page est vide.");
        return page;
    }
}

// Works in two steps: list, sort and cut the pages, then attach the cached texts to those that
// remain. A page returned without cachedText is one the caller has to fetch.
QList<AgentWebPage> agentWebPages(ServerTransaction& tx, const QString& tenantId)
{
    QList<AgentWebPage> pages;
    QHash<QString, std::optional<QDateTime>> cachedAt;
    for (const cloud::local::StoredDoc& doc : tx.list(webFetchTenantPath(tenantId, QStringLiteral("webPages")))) {
        // Only an explicit false disables a page; a missing or non-boolean value leaves it
        // enabled.
        const QVariant enabled = doc.data.value(QStringLiteral("enabled"));
        if (enabled.typeId() == QMetaType::Bool && !enabled.toBool())
            continue;
        AgentWebPage p;
        p.id = doc.id;
        p.label = text(doc.data, QStringLiteral("label"));
        p.url = text(doc.data, QStringLiteral("url"));
        p.description = text(doc.data, QStringLiteral("description"));
        // The date is read from the page's own document, not from the text's, so removing cachedAt
        // there is enough to have the page read again.
        cachedAt.insert(doc.id, models::reading::cloudTimestamp(doc.data.value(QStringLiteral("cachedAt"))));
        pages << p;
    }
    // Ignores case, and pages with equal labels keep the order in which they were listed.
    std::stable_sort(pages.begin(), pages.end(), [](const AgentWebPage& a, const AgentWebPage& b) {
        return a.label.toLower() < b.label.toLower();
    });
    // Cutting before the loop below also limits it to 30 reads of cached texts.
    if (pages.size() > kWebFetchMaxPages)
        pages.resize(kWebFetchMaxPages);

    const QDateTime now = zerya::now();
    for (AgentWebPage& p : pages) {
        const std::optional<QDateTime> at = cachedAt.value(p.id);
        // A text stored 23 hours ago is 82,800,000 ms old and is still used; without a date the
        // text document is not even read.
        if (!at || at->msecsTo(now) >= kWebFetchFreshMs)
            continue;
        const std::optional<QVariantMap> cache =
            tx.get(webFetchTenantPath(tenantId, QStringLiteral("webPageTexts/")) + p.id);
        // The text counts only for the address it was read from, so editing a page's URL discards
        // it even when cachedAt is recent.
        if (cache && text(*cache, QStringLiteral("url")) == p.url)
            p.cachedText = text(*cache, QStringLiteral("text"));
    }
    return pages;
}

// Runs after a fetch made outside the transaction, so the page is read again first: it may have
// been removed or changed in the meantime.
void recordWebPageFetch(ServerTransaction& tx, const QString& tenantId, const QString& pageId,
                        const FetchedPage& fetched)
{
    const QString pagePath = webFetchTenantPath(tenantId, QStringLiteral("webPages/")) + pageId;
    const std::optional<QVariantMap> page = tx.get(pagePath);
    // Writing for a page that no longer exists would leave a text document belonging to nothing.
    if (!page)
        return;
    // The comparison that follows is skipped when requested is empty, and the result is then taken
    // as belonging to the current address.
    const QString url = text(*page, QStringLiteral("url"));
    // The address changed while it was read: what was read belongs to no page.
    if (!fetched.requested.isEmpty() && fetched.requested != url)
        return;
    if (!fetched.ok()) {
        // Only the error is merged: an earlier text and its date stay in place, so agentWebPages
        // can go on serving it until it becomes stale.
        tx.merge(pagePath, {{QStringLiteral("fetchError"), fetched.error}});
        return;
    }
    // The text has its own document, so listing webPages does not load up to 20,000 characters for
    // each page.
    tx.set(webFetchTenantPath(tenantId, QStringLiteral("webPageTexts/")) + pageId,
           {{QStringLiteral("url"), url},
            {QStringLiteral("text"), fetched.text},
            {QStringLiteral("fetchedAt"), cloud::FieldValue::serverTimestamp()}});
    // Goes with the text through the same transaction, since agentWebPages needs both: the date
    // here and the text there. Deleting fetchError clears what an earlier failure left behind.
    tx.merge(pagePath, {{QStringLiteral("cachedChars"), qint64(fetched.text.size())},
                        {QStringLiteral("cachedAt"), cloud::FieldValue::serverTimestamp()},
                        {QStringLiteral("fetchError"), cloud::FieldValue::deleteField()}});
}

} // namespace zerya::server
