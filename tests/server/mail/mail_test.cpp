/*
 * Drives the mail functions of the in-process server and checks what they leave behind: .eml files
 * in a sandbox folder and documents in the store. A small MIME reader turns each file back into
 * headers, text and attachments, so the tests compare decoded content and not encoded bytes. The
 * fixture remembers which files it has already looked at, which lets a test ask for the new ones
 * after an action. The first tests call the writer directly. The later ones sign in, save and
 * switch on the email channel, then go through the client repositories or raw function calls,
 * since sending is refused until both steps are done.
 */
#include "tests/server/server_fixture.h"
#include "tests/server/eml_words.h"

#include "base/json_safe.h"
#include "campaigns/data/email_campaign_sender.h"
#include "campaigns/data/product_campaign_repository.h"
#include "campaigns/models/campaign.h"
#include "mail/data/email_inbox_repository.h"
#include "mail/data/email_repository.h"
#include "platform/cloud/cloud_error.h"
#include "server/call_context.h"
#include "server/store.h"
#include "server/outbound/mail_out.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace zerya::test {
namespace {

// Holds letters outside ASCII, so comparing it with the stored value also shows that no encoding
// step altered it.
const QString kMailTestSecret = QStringLiteral("s3cret-Ünïque-9f2");
const QString kMailTestSender = QStringLiteral("vente@boutique-amani.com");

// A small reader of what the sandbox writes, enough to check it decodes as a
// mail program would: unfolded headers, encoded words, nested parts.
struct MailTestPart {
    // A header that appears twice keeps its last value, because insert() replaces the earlier one.
    QMap<QString, QString> headers; // names in lower case, values unfolded
    // Still in its transfer encoding; decoded() and text() give the readable forms.
    QByteArray body;
    // Filled for multipart types and empty otherwise. Parts can hold parts of their own, for
    // instance a text and HTML pair inside a mixed message.
    QList<MailTestPart> parts;

    // Keys are stored in lower case, so the name is lowered here too and callers may write it
    // either way. A missing header gives an empty string.
    QString header(const QString& name) const { return headers.value(name.toLower()); }
    // Keeps what stands before the first semicolon: "text/plain; charset=UTF-8" gives
    // "text/plain".
    QString type() const { return header(QStringLiteral("content-type")).section(u';', 0, 0).trimmed().toLower(); }

    // Finds one parameter of a structured header, such as the boundary or the charset. An absent
    // header or parameter gives an empty string, so callers need no separate test for presence.
    QString param(const QString& headerName, const QString& name) const
    {
        const QStringList pieces = header(headerName).split(u';');
        // The first piece is the header's main value, not a parameter, so the search starts at the
        // second.
        for (const QString& piece : pieces.mid(1)) {
            const qsizetype eq = piece.indexOf(u'=');
            if (piece.left(eq).trimmed().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            QString value = piece.mid(eq + 1).trimmed();
            // Quotes delimit a value and are not part of it: filename="liste.csv" must compare
            // equal to liste.csv.
            if (value.startsWith(u'"') && value.endsWith(u'"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
        return {};
    }

    // Undoes the transfer encoding and returns the original bytes, with no assumption about
    // charset. This is what attachments are compared with; text() adds the charset and line-break
    // handling on top.
    QByteArray decoded() const
    {
        const QString encoding = header(QStringLiteral("content-transfer-encoding")).toLower();
        // fromBase64() skips characters outside its alphabet by default, so the line breaks that
        // wrap the encoded body need no removal first.
        if (encoding == u"base64")
            return QByteArray::fromBase64(body);
        // Encodings such as 7bit, or no encoding header, mean the body is already the content.
        if (encoding != u"quoted-printable")
            return body;
        QByteArray soft = body;
        // An equals sign at the end of a line is a soft break, added by the encoder to keep lines
        // short. It has to go before the loop below, which would otherwise read the CR and LF as
        // two hex digits and produce a zero byte.
        soft.replace("=\r\n", "");
        QByteArray out;
        for (qsizetype i = 0; i < soft.size(); ++i) {
            // Three characters stand for one byte: "=C3=A9" gives the bytes C3 and A9, which are
            // "é" in UTF-8. An equals sign without two characters after it is copied as it stands.
            if (soft[i] == '=' && i + 2 < soft.size()) {
                out += char(soft.mid(i + 1, 2).toInt(nullptr, 16));
                // Skips the two digits; the loop's own increment passes the equals sign.
                i += 2;
            } else {
                out += soft[i];
            }
        }
        return out;
    }

    // Mail uses CRLF while the tests write their texts with LF, so the breaks are brought back to
    // LF before comparing.
    QString text() const { return QString::fromUtf8(decoded()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

    // The attachments' file name: RFC 2231 when given so, else the plain or encoded one.
    QString fileName() const;
};

// Prefers the extended parameter, which carries its charset and percent-encoded bytes, and turns
// to the simple one when it is absent or in another charset.
QString MailTestPart::fileName() const
{
    const QString extended = param(QStringLiteral("content-disposition"), QStringLiteral("filename*"));
    // The prefix is seven characters long, charset and two apostrophes. After it,
    // "%C3%A9t%C3%A9.pdf" decodes to "été.pdf".
    if (extended.startsWith(QStringLiteral("UTF-8''")))
        return QUrl::fromPercentEncoding(extended.mid(7).toLatin1());
    return decodeEncodedWords(param(QStringLiteral("content-disposition"), QStringLiteral("filename")));
}

// Splits a message at its first blank line, reads the headers, then calls itself on each piece of
// a multipart body. The flag is true for a complete file and false for a nested part, whose final
// line break was already taken off with the delimiter.
MailTestPart mailTestParse(const QByteArray& raw, bool whole = true)
{
    MailTestPart part;
    // Without a blank line the input is taken as headers alone and the body stays empty.
    const qsizetype split = raw.indexOf("\r\n\r\n");
    QByteArray head = split < 0 ? raw : raw.left(split);
    part.body = split < 0 ? QByteArray() : raw.mid(split + 4);
    // A header line that starts with a space or tab continues the one before. Removing the line
    // break and keeping the blank joins them, and it must happen before the split into lines or
    // the continuation would be lost.
    head.replace("\r\n ", " ").replace("\r\n\t", "\t");
    for (const QByteArray& line : head.split('\n')) {
        // The split is on LF, so each line but the last still carries its CR.
        const QByteArray clean = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype colon = clean.indexOf(':');
        // Lines without a colon, or starting with one, have no header name and are passed over.
        if (colon > 0)
            part.headers.insert(QString::fromLatin1(clean.left(colon)).trimmed().toLower(),
                                QString::fromLatin1(clean.mid(colon + 1)).trimmed());
    }
    // The file's last line break ends the message, not its text.
    if (whole && part.body.endsWith("\r\n"))
        part.body.chop(2);
    if (part.type().startsWith(QStringLiteral("multipart/"))) {
        // The line break before the dashes belongs to the delimiter, not to the part it ends, so
        // it is searched for as one piece and never shows up at the end of a part's content.
        const QByteArray delimiter = "\r\n--" + part.param(QStringLiteral("content-type"), QStringLiteral("boundary")).toLatin1();
        // The first delimiter may open the body with no line break ahead of it. Adding one lets
        // the same search find it.
        QByteArray rest = "\r\n" + part.body;
        qsizetype at = rest.indexOf(delimiter);
        while (at >= 0) {
            const qsizetype start = at + delimiter.size();
            // Two dashes right after the delimiter mark the closing one; what follows is not a
            // part.
            if (rest.mid(start, 2) == "--")
                break;
            const qsizetype next = rest.indexOf(delimiter, start);
            // The two extra characters are the line break that ends the delimiter line. With
            // boundary "b" the delimiter is 5 long: a part between delimiters at 0 and 17 starts
            // at 7 and has 17 - 5 - 2 = 10 characters. If no further delimiter follows, the part
            // runs to the end.
            part.parts << mailTestParse(rest.mid(start + 2, (next < 0 ? rest.size() : next) - start - 2), false);
            at = next;
        }
    }
    return part;
}

// Every line ends with CRLF, holds 7-bit text, and header lines stay within 78 characters.
void mailTestExpectWellFormed(const QByteArray& raw)
{
    // The cast matters where char is signed: a byte such as 0xE9 would be negative and pass as
    // smaller than 0x80. A failed ASSERT leaves this function but not the test that called it.
    for (const char c : raw)
        ASSERT_LT(uchar(c), 0x80u) << "octet hors ASCII";
    EXPECT_TRUE(raw.endsWith("\r\n"));
    const QList<QByteArray> lines = raw.split('\n');
    bool inHead = true;
    // Stops before the last element, which is the empty piece after the final LF.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        // Splitting on LF leaves the CR at the end of a correct line, so its absence reveals an LF
        // on its own. The next check finds a CR in the middle of a line.
        ASSERT_TRUE(line.endsWith('\r')) << "saut de ligne nu à la ligne " << i;
        ASSERT_FALSE(line.chopped(1).contains('\r')) << "retour chariot nu à la ligne " << i;
        // The first blank line ends the message headers. The headers of nested parts come after it
        // and are held to the body limit.
        if (line == "\r")
            inHead = false;
        // The CR is not counted. 998 is the longest line the mail standard allows without its
        // CRLF, and 78 the length it recommends.
        EXPECT_LE(line.size() - 1, inHead ? 78 : 998) << line.toStdString();
    }
}

// Adds to the server fixture a view of the mail folder, a ready configuration and helpers that put
// conversations in the store. GoogleTest builds a new fixture for each test, so the list of files
// already seen starts empty every time.
class MailServerTest : public ServerTest {
protected:
    // Sorted by file name. A folder that does not exist yet gives an empty list, which lets tests
    // check that nothing was written without creating it first.
    QStringList mailFiles() const
    {
        QStringList names = QDir(mailOutFolder()).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
        return names;
    }

    // Gives empty bytes if the file cannot be opened, so the caller's content checks have to catch
    // that case.
    QByteArray mailRaw(const QString& name) const
    {
        QFile file(QDir(mailOutFolder()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The only mail written since the last look.
    MailTestPart onlyNewMail()
    {
        // Compares the folder with the names noted at the last look. The list is read once, so
        // what is checked and what is then marked as seen are the same files.
        const QStringList now = mailFiles();
        QStringList fresh;
        for (const QString& name : now)
            if (!m_seen.contains(name))
                fresh << name;
        // Noted before the count is checked, so a surprise fails this look and is not counted
        // again at the next.
        m_seen = now;
        // EXPECT is used because ASSERT needs a function returning void. The early return then
        // keeps first() from being called on an empty list.
        EXPECT_EQ(fresh.size(), 1);
        if (fresh.size() != 1)
            return {};
        const QByteArray raw = mailRaw(fresh.first());
        mailTestExpectWellFormed(raw);
        return mailTestParse(raw);
    }

    // Returns the new files in file name order, which need not be the order of the recipients;
    // tests that expect several mails sort before comparing. Called with its result ignored, it
    // marks everything present as seen, so a later look covers what comes after. Unlike
    // onlyNewMail(), it does not check line lengths or line breaks.
    QList<MailTestPart> newMails()
    {
        const QStringList now = mailFiles();
        QList<MailTestPart> out;
        for (const QString& name : now)
            if (!m_seen.contains(name))
                out << mailTestParse(mailRaw(name));
        m_seen = now;
        return out;
    }

    // A complete, valid form that tests alter one field at a time.
    static data::EmailConfigForm mailForm()
    {
        data::EmailConfigForm form;
        form.enabled = true;
        form.host = QStringLiteral("smtp.boutique-amani.com");
        form.port = 587;
        form.username = kMailTestSender;
        form.password = kMailTestSecret;
        form.senderName = QStringLiteral("Boutique Amani — Élégance");
        form.senderEmail = kMailTestSender;
        form.replyTo = QStringLiteral("contact@boutique-amani.com");
        // The first address has capitals and a trailing space on purpose: the configuration test
        // expects it back trimmed and in lower case.
        form.addresses = {QStringLiteral("Promo@Boutique-Amani.com "), QStringLiteral("sav@boutique-amani.com")};
        form.imapHost = QStringLiteral("imap.boutique-amani.com");
        form.imapPort = 993;
        return form;
    }

    // The workspace's channel saved and switched on by its administrator.
    void mailConfigure(const QString& tenant = QStringLiteral("t1"))
    {
        // Leaves the session signed in as this tenant's administrator. Tests that need an agent or
        // another workspace must sign in again afterwards.
        signInAs(QStringLiteral("tenant_admin"), tenant);
        await(data::EmailRepository().save(mailForm()));
        // Comes after the save because the server refuses to switch the channel on while no sender
        // is known. The second setting is left unset.
        await(data::EmailRepository().setModules(true, std::nullopt));
    }

    // The id doubles as contact name and phone unless the given fields replace them. That is why
    // campaign tests find recipients named "c1" or "a" in the To header.
    void putConversation(const QString& id, const QVariantMap& fields, const QString& tenant = QStringLiteral("t1"))
    {
        QVariantMap data{{QStringLiteral("contactName"), id}, {QStringLiteral("phone"), id}};
        for (auto it = fields.begin(); it != fields.end(); ++it)
            data.insert(it.key(), it.value());
        put(QStringLiteral("tenants/%1/conversations/%2").arg(tenant, id), data);
    }

    // Builds the fields where a contact's address is kept, inside the "business" map. Without a
    // name the key is left out altogether, so the default from putConversation() stays. An empty
    // address makes a contact that cannot be mailed.
    static QVariantMap withEmail(const QString& email, const QString& name = {})
    {
        QVariantMap data{{QStringLiteral("business"), QVariantMap{{QStringLiteral("email"), email}}}};
        if (!name.isEmpty())
            data.insert(QStringLiteral("contactName"), name);
        return data;
    }

    // A document as this device's signed-in account reads it, through the access rules.
    cloud::DocumentSnapshot clientRead(const QString& path)
    {
        // Goes through the client library, unlike stored(), so it can throw when the rules refuse
        // the account.
        return await(cloud.documents()->doc(path).get(cloud::Source::Server));
    }


    // File names present at the last look, replaced as a whole by onlyNewMail() and newMails().
    QStringList m_seen;
};

// The writer ------------------------------------------------------------------------

TEST_F(MailServerTest, AMailWaitingToGoIsForThisAccountAlone)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "POSIX permissions only";
#else
    // With this mask a file created with mode 0666 ends up as 0644, which the group and others can
    // read. The checks below therefore pass only if the writer narrows the rights by itself. The
    // mask belongs to the whole process, hence the restore right after the call.
    const mode_t previous = ::umask(022); // the usual one, readable by all
    server::OutgoingMail mail;
    mail.from = QStringLiteral("vente@boutique-amani.com");
    mail.to = {QStringLiteral("aicha@exemple.sn")};
    mail.subject = QStringLiteral("Votre facture");
    mail.text = QStringLiteral("Bonjour Aïcha, voici votre facture.");
    const QString path = server::writeMail(server->environment(), mail);
    ::umask(previous);
    // Collects the six rights of group and others. None of them may remain on the file or the
    // folder; the owner's rights are not examined.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(path).permissions() & others, QFile::Permissions()) << "the mail";
    EXPECT_EQ(QFileInfo(mailOutFolder()).permissions() & others, QFile::Permissions()) << "its folder";
#endif
}

TEST_F(MailServerTest, AFrenchMailDecodesWithItsHeadersAndBothBodies)
{
    server::OutgoingMail mail;
    mail.from = QStringLiteral("Boutique Amani — Élégance <vente@boutique-amani.com>");
    mail.to = {QStringLiteral("Aïcha Ndiaye <aicha@exemple.sn>"), QStringLiteral("paul@exemple.cd")};
    // The comma sits inside quotes, so this is one recipient and not two. The decoded header is
    // expected without the quotes, as they are syntax around the name.
    mail.cc = {QStringLiteral("\"Service, après-vente\" <sav@boutique-amani.com>")};
    mail.replyTo = QStringLiteral("contact@boutique-amani.com");
    // Too long for one header line and full of accents, so it has to be split over several folded
    // lines and come back unbroken.
    mail.subject = QStringLiteral("Votre facture n° 12 — reçu de paiement, merci pour votre fidélité à notre boutique "
                                  "de Kinshasa ; à très bientôt");
    // Gathers what encodings damage easily: an equals sign, spaces at the end of a line, and a
    // long line. The 120 accented letters are 240 bytes in UTF-8, or 720 characters once written
    // in quoted-printable, so they cannot stay on one short line.
    mail.text = QStringLiteral("Bonjour Aïcha,\n\nVoici votre reçu : 12 500 F = payé.  \n") + QString(120, u'é') +
                QStringLiteral("\nÀ bientôt.");
    mail.html = QStringLiteral("<p>Bonjour Aïcha,</p><p>Voici votre reçu.</p>");
    const QString path = server::writeMail(server->environment(), mail);

    ASSERT_TRUE(path.startsWith(QDir(mailOutFolder()).absolutePath()));
    ASSERT_TRUE(path.endsWith(QStringLiteral(".eml")));
    const MailTestPart m = onlyNewMail();
    EXPECT_EQ(decodeEncodedWords(m.header(QStringLiteral("subject"))), mail.subject);
    EXPECT_EQ(decodeEncodedWords(m.header(QStringLiteral("from"))), mail.from);
    EXPECT_EQ(decodeEncodedWords(m.header(QStringLiteral("to"))), QStringLiteral("Aïcha Ndiaye <aicha@exemple.sn>, paul@exemple.cd"));
    EXPECT_EQ(decodeEncodedWords(m.header(QStringLiteral("cc"))), QStringLiteral("Service, après-vente <sav@boutique-amani.com>"));
    EXPECT_EQ(m.header(QStringLiteral("reply-to")), QStringLiteral("contact@boutique-amani.com"));
    EXPECT_EQ(m.header(QStringLiteral("mime-version")), QStringLiteral("1.0"));
    // The part after the at sign is the sender's domain, and the id holds no blank or nested
    // bracket.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^<[^<>@\\s]+@boutique-amani\\.com>$"))
                    .match(m.header(QStringLiteral("message-id")))
                    .hasMatch());
    // Two-digit day, English-style names and a zero offset: the date is written in UTC whatever
    // the machine's time zone.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} \\+0000$"))
                    .match(m.header(QStringLiteral("date")))
                    .hasMatch())
        << m.header(QStringLiteral("date")).toStdString();

    // MIME lists alternatives from plainest to richest and a mail program shows the last one it
    // can, so the plain text must come before the HTML.
    ASSERT_EQ(m.type(), QStringLiteral("multipart/alternative"));
    ASSERT_EQ(m.parts.size(), 2);
    EXPECT_EQ(m.parts[0].type(), QStringLiteral("text/plain"));
    EXPECT_EQ(m.parts[0].param(QStringLiteral("content-type"), QStringLiteral("charset")), QStringLiteral("UTF-8"));
    // Exact equality, so the two spaces before the line break must survive too.
    EXPECT_EQ(m.parts[0].text(), mail.text);
    EXPECT_EQ(m.parts[1].type(), QStringLiteral("text/html"));
    EXPECT_EQ(m.parts[1].text(), mail.html);
}

TEST_F(MailServerTest, AttachmentsTravelWholeBesideTheText)
{
    QByteArray binary;
    // Runs through all byte values: 3000 is 11 times 256 plus 184, so each appears at least eleven
    // times. Zero, CR, LF and bytes above 127 are the ones that treatment as text would alter.
    for (int i = 0; i < 3000; ++i)
        binary += char(i % 256);
    server::OutgoingMail mail;
    mail.from = kMailTestSender;
    mail.to = {QStringLiteral("client@exemple.com")};
    mail.subject = QStringLiteral("Devis");
    mail.text = QStringLiteral("Ci-joint le devis.");
    // The second type is no MIME type and contains a line break followed by what looks like a
    // header. The mail is still accepted, and neither the break nor the text may reach the
    // headers.
    mail.attachments = {{QStringLiteral("devis été 2025.pdf"), QStringLiteral("application/pdf"), binary},
                        {QStringLiteral("liste.csv"), QStringLiteral("n'importe quoi\r\nX: y"), QByteArray("a;b\n1;2\n")}};
    server::writeMail(server->environment(), mail);

    const MailTestPart m = onlyNewMail();
    ASSERT_EQ(m.type(), QStringLiteral("multipart/mixed"));
    // The text and two attachments. With no HTML body, the text is a direct part of the mixed
    // message and not wrapped in an alternative.
    ASSERT_EQ(m.parts.size(), 3);
    EXPECT_EQ(m.parts[0].type(), QStringLiteral("text/plain"));
    EXPECT_EQ(m.parts[0].text(), mail.text);
    EXPECT_EQ(m.parts[1].type(), QStringLiteral("application/pdf"));
    EXPECT_EQ(m.parts[1].fileName(), QStringLiteral("devis été 2025.pdf"));
    EXPECT_EQ(m.parts[1].decoded(), binary);
    // A type that is no MIME type falls back to plain bytes.
    EXPECT_EQ(m.parts[2].type(), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(m.parts[2].fileName(), QStringLiteral("liste.csv"));
    // The bare LF characters are still there: line breaks inside an attachment are content and are
    // not turned into CRLF.
    EXPECT_EQ(m.parts[2].decoded(), QByteArray("a;b\n1;2\n"));
}

TEST_F(MailServerTest, ALineBreakInAnyHeaderIsRefusedAndNothingIsWritten)
{
    // Written as is into a header, this would end the line and start a new one naming a hidden
    // recipient.
    const QString injected = QStringLiteral("\r\nBcc: espion@exemple.com");
    struct Case {
        const char* field;
        std::function<void(server::OutgoingMail&)> spoil;
    };
    // The functions hold the injected text by reference, which is sound because it lives until the
    // end of the test.
    const QList<Case> cases{
        {"subject", [&](auto& m) { m.subject += injected; }},
        {"subject, LF only", [&](auto& m) { m.subject += QStringLiteral("\nBcc: espion@exemple.com"); }},
        {"sender name", [&](auto& m) { m.from = QStringLiteral("Boutique") + injected + QStringLiteral(" <vente@boutique-amani.com>"); }},
        {"recipient", [&](auto& m) { m.to = {QStringLiteral("client@exemple.com") + injected}; }},
        {"recipient name", [&](auto& m) { m.to = {QStringLiteral("Client") + injected + QStringLiteral(" <client@exemple.com>")}; }},
        {"copy", [&](auto& m) { m.cc = {QStringLiteral("copie@exemple.com") + injected}; }},
        {"reply-to", [&](auto& m) { m.replyTo = QStringLiteral("contact@exemple.com") + injected; }},
        {"answered id", [&](auto& m) { m.inReplyTo = QStringLiteral("<a@b.c>") + injected; }},
    };
    for (const Case& c : cases) {
        // A new mail for each case, so one spoiled field does not carry over to the next. The mail
        // is acceptable before it is spoiled, even without a text, which makes the altered field
        // the reason for the refusal.
        server::OutgoingMail mail;
        mail.from = kMailTestSender;
        mail.to = {QStringLiteral("client@exemple.com")};
        mail.subject = QStringLiteral("Devis");
        c.spoil(mail);
        try {
            server::writeMail(server->environment(), mail);
            // Reached only when nothing was thrown, that is, when the mail was accepted.
            ADD_FAILURE() << c.field << " : accepté";
        } catch (const server::HttpsError& e) {
            EXPECT_EQ(e.status(), QStringLiteral("INVALID_ARGUMENT")) << c.field;
        }
    }
    // Checked before the next mail, which does get written.
    EXPECT_TRUE(mailFiles().isEmpty());

    // A file name is the sender's own data: its breaks are taken out, not refused.
    server::OutgoingMail mail;
    mail.from = kMailTestSender;
    mail.to = {QStringLiteral("client@exemple.com")};
    mail.subject = QStringLiteral("Devis");
    mail.attachments = {{QStringLiteral("devis") + injected + QStringLiteral(".pdf"), QStringLiteral("application/pdf"), "x"}};
    // The writer returns the full path; its last component is enough to read the file back from
    // the mail folder.
    const QByteArray raw = mailRaw(QFileInfo(server::writeMail(server->environment(), mail)).fileName());
    // Searches the raw bytes, because the name appears in the headers of a nested part. The parsed
    // check after it looks at the headers of the message itself.
    EXPECT_FALSE(raw.contains("\nBcc:"));
    EXPECT_FALSE(mailTestParse(raw).headers.contains(QStringLiteral("bcc")));
}

TEST_F(MailServerTest, WithoutAFolderNothingIsWrittenButTheMailIsStillChecked)
{
    // Default options give no mail folder. The environment works on the same backend as the
    // fixture's server but is separate from it, so the test stops it itself.
    server::ServerEnvironment env(std::make_shared<server::LocalStore>(cloud.backend), server::ServerOptions{});
    server::OutgoingMail mail;
    mail.from = kMailTestSender;
    mail.to = {QStringLiteral("client@exemple.com")};
    mail.subject = QStringLiteral("Devis");
    // An empty path is the sign that the mail was accepted but not written.
    EXPECT_EQ(server::writeMail(env, mail), QString());
    mail.to = {QStringLiteral("pas-une-adresse")};
    // Validation does not depend on the folder: a bad recipient, and then an empty list of
    // recipients, still throw.
    EXPECT_THROW(server::writeMail(env, mail), server::HttpsError);
    mail.to = {};
    EXPECT_THROW(server::writeMail(env, mail), server::HttpsError);
    env.stop();
    EXPECT_FALSE(QDir(mailOutFolder()).exists());
}

// Needs no server, hence the plain TEST without the fixture.
TEST(MailAddress, ASimpleSoundCheck)
{
    // Less common but accepted forms: a plus sign, an apostrophe, a two-level ending and a
    // punycode domain label.
    for (const char* good : {"a.b@exemple.com", "vente+promo@boutique-amani.cd", "o'neil@mail.co.uk", "x@xn--bcher-kva.com"})
        EXPECT_TRUE(server::isEmailAddress(QString::fromUtf8(good))) << good;
    // Covers a missing or doubled at sign, a domain without a dot or with a one-letter ending,
    // misplaced dots and hyphens, blanks, brackets, line breaks, accents, a digit in the ending
    // and a quoted local part.
    for (const char* bad : {"", "sans-arobase", "a@b", "a@b.c", "a@@b.com", "a@b@c.com", ".a@b.com", "a.@b.com", "a..b@c.com",
                            "a b@c.com", "a@-b.com", "a@b-.com", "a@b..com", "<a@b.com>", "a@b.com\r\nBcc: c@d.com",
                            "é@exemple.com", "a@exemple.c0m", "\"a\"@b.com"})
        EXPECT_FALSE(server::isEmailAddress(QString::fromUtf8(bad))) << bad;
    // The part before the at sign is limited to 64 characters; this one has 65 and is otherwise
    // valid.
    EXPECT_FALSE(server::isEmailAddress(QString(65, u'a') + QStringLiteral("@exemple.com")));
}

// The functions, through the application's client path -------------------------------

TEST_F(MailServerTest, TheConfigurationComesBackWithoutItsPassword)
{
    signInAs(QStringLiteral("tenant_admin"));
    // Loading before any save is not an error: it gives default ports and says that nothing is
    // configured.
    const data::EmailConfig empty = await(data::EmailRepository().load());
    EXPECT_FALSE(empty.configured);
    EXPECT_EQ(empty.port, 587);
    EXPECT_EQ(empty.imapPort, 993);

    const data::EmailConfig saved = await(data::EmailRepository().save(mailForm()));
    EXPECT_TRUE(saved.configured);
    EXPECT_TRUE(saved.enabled);
    EXPECT_TRUE(saved.hasPassword);
    EXPECT_EQ(saved.senderEmail, kMailTestSender);
    EXPECT_EQ(saved.senderName, QStringLiteral("Boutique Amani — Élégance"));
    EXPECT_EQ(saved.addresses, (QStringList{QStringLiteral("promo@boutique-amani.com"), QStringLiteral("sav@boutique-amani.com")}));
    EXPECT_EQ(saved.host, QStringLiteral("smtp.boutique-amani.com"));
    EXPECT_EQ(saved.imapHost, QStringLiteral("imap.boutique-amani.com"));
    ASSERT_TRUE(saved.updatedByEmail.has_value());
    // What save() returns and what load() reads later must be equal as a whole, so a form can show
    // the answer without loading again.
    EXPECT_EQ(await(data::EmailRepository().load()), saved);

    // Saved again with the password field left empty: the stored one stays.
    data::EmailConfigForm again = mailForm();
    // An empty password means "unchanged", not "remove it". Since the client never receives the
    // stored value, it has nothing else to send back when another field is edited.
    again.password.clear();
    again.port = 465;
    EXPECT_TRUE(await(data::EmailRepository().save(again)).hasPassword);
    // hasPassword says that there is a password, not which one, so the stored document is read to
    // see that the value itself did not change.
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/serverSecrets/email"))->value(QStringLiteral("password")).toString(),
              kMailTestSecret);

    // Neither the answer nor a document the team can read holds it.
    const QVariantMap answer = call(QStringLiteral("getEmailConfig"));
    EXPECT_FALSE(jsonEncodeSafe(answer).contains(kMailTestSecret));
    EXPECT_FALSE(answer.value(QStringLiteral("config")).toMap().contains(QStringLiteral("password")));
    // Two documents outside serverSecrets where the configuration could have been copied. A
    // document that does not exist passes, as it holds nothing.
    for (const QString& path : {QStringLiteral("tenants/t1"), QStringLiteral("tenants/t1/automations/email")}) {
        const std::optional<QVariantMap> doc = stored(path);
        EXPECT_FALSE(doc && jsonEncodeSafe(*doc).contains(kMailTestSecret)) << path.toStdString();
    }
    // The composer offers the sender addresses from the team's document.
    EXPECT_EQ(await(data::EmailInboxRepository(QStringLiteral("t1")).senderAddresses()),
              (QStringList{QStringLiteral("promo@boutique-amani.com"), QStringLiteral("sav@boutique-amani.com")}));
}

TEST_F(MailServerTest, TheSecretsDocumentIsRefusedToEveryClient)
{
    mailConfigure();
    // The document exists by now, so the exception comes from the access rules. The administrator
    // who supplied the password is refused as well.
    for (const QString& role : {QStringLiteral("tenant_admin"), QStringLiteral("commercial")}) {
        signInAs(role);
        EXPECT_THROW(clientRead(QStringLiteral("tenants/t1/serverSecrets/email")), cloud::FirestoreException)
            << role.toStdString();
    }
}

TEST_F(MailServerTest, TheTestMailGoesToTheSenderAndIsNoted)
{
    mailConfigure();
    await(data::EmailRepository().sendTest());
    const MailTestPart m = onlyNewMail();
    // No recipient is given in the call: the configured sender receives the test, as a bare
    // address without the display name.
    EXPECT_EQ(m.header(QStringLiteral("to")), kMailTestSender);
    EXPECT_EQ(decodeEncodedWords(m.header(QStringLiteral("from"))), QStringLiteral("Boutique Amani — Élégance <vente@boutique-amani.com>"));
    EXPECT_EQ(m.header(QStringLiteral("reply-to")), QStringLiteral("contact@boutique-amani.com"));
    EXPECT_TRUE(m.text().contains(kMailTestSender));
    EXPECT_FALSE(mailRaw(mailFiles().first()).contains(kMailTestSecret.toUtf8()));
    // Loads the configuration again, since the time of sending is recorded on the server's side.
    EXPECT_TRUE(await(data::EmailRepository().load()).lastSentAt.has_value());
}

TEST_F(MailServerTest, AMailToAClientIsWrittenWithItsFilesAndFiledAsSent)
{
    mailConfigure();
    putConversation(QStringLiteral("243810000001"), withEmail(QStringLiteral("aicha@exemple.sn"), QStringLiteral("Aïcha Ndiaye")));
    // mailConfigure() left an administrator signed in. From here on an agent acts, with just the
    // right to email clients.
    const TestUser agent = signInAs(QStringLiteral("commercial"), QStringLiteral("t1"), {QStringLiteral("canEmailClient")});
    // A PDF signature followed by bytes that are not valid UTF-8, 9 + 5000 = 5009 in all, so any
    // passage through text would change the content.
    QByteArray pdf("%PDF-1.4\n");
    pdf += QByteArray(5000, '\xE9');
    // Stored, and announced in the call below, as plain bytes. The mail is still expected to say
    // application/pdf, so the declared type is not simply copied.
    const QString url =
        upload(QStringLiteral("tenants/t1/emails/out/0d6c/devis été.pdf"), pdf, QStringLiteral("application/octet-stream"));

    // One attachment lives in the workspace's storage and the other on an outside address, to show
    // both ways a file can travel.
    const QVariantMap answer = call(
        QStringLiteral("sendEmailMessage"),
        {{QStringLiteral("to"), QStringLiteral("aicha@exemple.sn")},
         {QStringLiteral("fromEmail"), QStringLiteral("promo@boutique-amani.com")},
         {QStringLiteral("subject"), QStringLiteral("Votre devis d'été")},
         {QStringLiteral("body"), QStringLiteral("Bonjour Aïcha,\nvoici le devis.")},
         {QStringLiteral("conversationId"), QStringLiteral("243810000001")},
         {QStringLiteral("contactName"), QStringLiteral("Aïcha Ndiaye")},
         {QStringLiteral("inReplyToId"), QString()},
         {QStringLiteral("attachments"),
          QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("devis été.pdf")},
                                   {QStringLiteral("url"), url},
                                   {QStringLiteral("contentType"), QStringLiteral("application/octet-stream")},
                                   {QStringLiteral("size"), pdf.size()}},
                       QVariantMap{{QStringLiteral("name"), QStringLiteral("catalogue.pdf")},
                                   {QStringLiteral("url"), QStringLiteral("https://exemple.com/catalogue.pdf")},
                                   {QStringLiteral("contentType"), QStringLiteral("application/pdf")},
                                   {QStringLiteral("size"), 10}}}}});

    const MailTestPart m = onlyNewMail();
    EXPECT_EQ(decodeEncodedWords(m.header(QStringLiteral("to"))), QStringLiteral("Aïcha Ndiaye <aicha@exemple.sn>"));
    // The address chosen in the call replaces the default sender. It is accepted because it is one
    // of the declared addresses, whatever its capitals were in the form.
    EXPECT_TRUE(m.header(QStringLiteral("from")).endsWith(QStringLiteral("<promo@boutique-amani.com>")));
    EXPECT_EQ(decodeEncodedWords(m.header(QStringLiteral("subject"))), QStringLiteral("Votre devis d'été"));
    ASSERT_EQ(m.type(), QStringLiteral("multipart/mixed"));
    // Two parts for two attachments: the text and the stored PDF. The outside file adds no part.
    ASSERT_EQ(m.parts.size(), 2);
    // Compares the beginning only, because the link is added after the message.
    EXPECT_TRUE(m.parts[0].text().startsWith(QStringLiteral("Bonjour Aïcha,\nvoici le devis.")));
    // The file outside the workspace's storage goes as a link.
    EXPECT_TRUE(m.parts[0].text().contains(QStringLiteral("catalogue.pdf : https://exemple.com/catalogue.pdf")));
    EXPECT_EQ(m.parts[1].fileName(), QStringLiteral("devis été.pdf"));
    EXPECT_EQ(m.parts[1].type(), QStringLiteral("application/pdf"));
    EXPECT_EQ(m.parts[1].decoded(), pdf);

    // Filed as sent, as the team's inbox reads it.
    const QString id = answer.value(QStringLiteral("id")).toString();
    // Read as the agent, so this also shows that the rules let a team member see the sent mail.
    const cloud::DocumentSnapshot sent = clientRead(QStringLiteral("tenants/t1/emails/") + id);
    ASSERT_TRUE(sent.exists);
    EXPECT_EQ(sent.data.value(QStringLiteral("folder")), QStringLiteral("out"));
    EXPECT_EQ(sent.data.value(QStringLiteral("to")), QStringLiteral("aicha@exemple.sn"));
    EXPECT_EQ(sent.data.value(QStringLiteral("from")), QStringLiteral("promo@boutique-amani.com"));
    EXPECT_EQ(sent.data.value(QStringLiteral("conversationId")), QStringLiteral("243810000001"));
    // The call carried no user id, so the server took it from the session.
    EXPECT_EQ(sent.data.value(QStringLiteral("byUid")), agent.uid);
    // Counts the linked file too, although it is not a part of the mail.
    EXPECT_EQ(sent.data.value(QStringLiteral("attachments")).toLongLong(), 2);
    EXPECT_EQ(sent.data.value(QStringLiteral("attachmentsList")).toList().first().toMap().value(QStringLiteral("size")).toLongLong(),
              pdf.size());
    // Stored as a real date and not as text.
    EXPECT_EQ(sent.data.value(QStringLiteral("date")).typeId(), QMetaType::QDateTime);
    // The same id stands in the written mail and in the filed document, which ties the two
    // together.
    EXPECT_EQ(sent.data.value(QStringLiteral("messageId")).toString(), m.header(QStringLiteral("message-id")));
}

TEST_F(MailServerTest, OnlyTheCallersOwnStoredFilesCanBeAttached)
{
    // The other workspace comes first: its file must exist before mailConfigure() below moves the
    // session to t1, where the calls are made.
    mailConfigure(QStringLiteral("t2"));
    const QString theirs = upload(QStringLiteral("tenants/t2/emails/out/1/contrat.pdf"), "secret de t2",
                                  QStringLiteral("application/octet-stream"));
    mailConfigure();
    // Well formed and inside the caller's own folder, but no such file was stored, so the location
    // alone is not enough.
    const QString missing = QUrl::fromLocalFile(cloud.backend->storageFolder() + QStringLiteral("/tenants/t1/emails/out/2/absent.pdf"))
                                .toString(QUrl::FullyEncoded);
    // Begins with the caller's folder and then climbs out of it to the other workspace's file.
    // Comparing just the start of the path would accept it.
    const QString escape = QUrl::fromLocalFile(cloud.backend->storageFolder() + QStringLiteral("/tenants/t1/../t2/emails/out/1/contrat.pdf"))
                               .toString();
    struct Case {
        const char* what;
        QString url;
    };
    for (const Case& c : {Case{"another workspace's file", theirs}, Case{"a file of the computer", QStringLiteral("file:///etc/passwd")},
                          Case{"a way out of the folder", escape}, Case{"a missing file", missing},
                          Case{"another scheme", QStringLiteral("ftp://exemple.com/a.pdf")}, Case{"no address", QString()}}) {
        // Everything but the attachment address is valid, so the status reported concerns that
        // address. The whole mail is refused; it does not go out without its file.
        const QVariantMap data{{QStringLiteral("to"), QStringLiteral("client@exemple.com")},
                               {QStringLiteral("subject"), QStringLiteral("Contrat")},
                               {QStringLiteral("body"), QStringLiteral("Ci-joint.")},
                               {QStringLiteral("attachments"),
                                QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("contrat.pdf")},
                                                         {QStringLiteral("url"), c.url}}}}};
        EXPECT_EQ(refusal(QStringLiteral("sendEmailMessage"), data), QStringLiteral("INVALID_ARGUMENT")) << c.what;
    }
    EXPECT_TRUE(mailFiles().isEmpty());
}

TEST_F(MailServerTest, ACampaignToAListWritesOneMailPerAddressWithItsName)
{
    mailConfigure();
    // Four entries for three recipients: the second and third differ only in capitals and count as
    // one address, which keeps the first name given. The last is not an address and counts as a
    // failure.
    const QVariantList recipients{
        QVariantMap{{QStringLiteral("email"), QStringLiteral("aicha@exemple.sn")}, {QStringLiteral("name"), QStringLiteral("Aïcha")}},
        QVariantMap{{QStringLiteral("email"), QStringLiteral("Paul@Exemple.cd")}, {QStringLiteral("name"), QStringLiteral("Paul")}},
        QVariantMap{{QStringLiteral("email"), QStringLiteral("paul@exemple.cd")}, {QStringLiteral("name"), QStringLiteral("Paul bis")}},
        QVariantMap{{QStringLiteral("email"), QStringLiteral("pas-une-adresse")}, {QStringLiteral("name"), QStringLiteral("Jean")}},
    };
    const QVariantMap reply = call(QStringLiteral("sendEmailCampaign"),
                                   {{QStringLiteral("subject"), QStringLiteral("Soldes d'été")},
                                    {QStringLiteral("body"), QStringLiteral("Bonjour {nom}, -20 % cette semaine.")},
                                    {QStringLiteral("audienceLabel"), QStringLiteral("Étape : Client")},
                                    {QStringLiteral("recipients"), recipients}});
    EXPECT_EQ(reply.value(QStringLiteral("sent")).toLongLong(), 2);
    EXPECT_EQ(reply.value(QStringLiteral("failed")).toLongLong(), 1);

    QStringList bodies;
    for (const MailTestPart& m : newMails())
        bodies << m.text();
    // Files come in name order, so the texts are sorted to make the comparison independent of it.
    bodies.sort();
    EXPECT_EQ(bodies, (QStringList{QStringLiteral("Bonjour Aïcha, -20 % cette semaine."),
                                   QStringLiteral("Bonjour Paul, -20 % cette semaine.")}));

    const cloud::DocumentSnapshot doc =
        clientRead(QStringLiteral("tenants/t1/campaigns/") + reply.value(QStringLiteral("id")).toString());
    const models::Campaign campaign = models::Campaign::fromMap(doc.id, doc.data);
    EXPECT_EQ(campaign.channel, QStringLiteral("email"));
    EXPECT_EQ(campaign.subject, QStringLiteral("Soldes d'été"));
    EXPECT_EQ(campaign.audience, QStringLiteral("Étape : Client"));
    // The duplicate is left out of the total, which is why 3 equals 2 sent plus 1 failed.
    EXPECT_EQ(campaign.recipients, 3);
    EXPECT_EQ(campaign.sent, 2);
    EXPECT_EQ(campaign.failed, 1);
    ASSERT_EQ(campaign.failures.size(), 1);
    // A failure is labelled with the contact's name when there is one, not with the faulty
    // address.
    EXPECT_EQ(campaign.failures.first().label, QStringLiteral("Jean"));
    EXPECT_TRUE(campaign.at.has_value());
}

TEST_F(MailServerTest, AnAudienceCampaignGoesInBatchesUntilNoneRemains)
{
    mailConfigure();
    // Conversations refer to a stage by its name, not by its document id. The lost flag on the
    // second stage is what sets its contacts apart.
    put(QStringLiteral("tenants/t1/stages/s1"), {{QStringLiteral("name"), QStringLiteral("Prospect")}});
    put(QStringLiteral("tenants/t1/stages/s2"), {{QStringLiteral("name"), QStringLiteral("Perdu")}, {QStringLiteral("isLost"), true}});
    const auto prospect = [](const QString& email) {
        QVariantMap d = withEmail(email);
        d.insert(QStringLiteral("stage"), QStringLiteral("Prospect"));
        return d;
    };
    putConversation(QStringLiteral("c1"), prospect(QStringLiteral("un@exemple.com")));
    putConversation(QStringLiteral("c2"), prospect(QStringLiteral("deux@exemple.com")));
    putConversation(QStringLiteral("c3"), prospect(QStringLiteral("trois@exemple.com")));
    putConversation(QStringLiteral("c4"), prospect(QString())); // no address
    // Has an address and the right stage, so the worker flag alone explains why it gets nothing.
    // The blocked contact below is built the same way.
    QVariantMap worker = prospect(QStringLiteral("equipe@exemple.com"));
    worker.insert(QStringLiteral("worker"), true);
    putConversation(QStringLiteral("c5"), worker);
    QVariantMap blocked = prospect(QStringLiteral("bloque@exemple.com"));
    blocked.insert(QStringLiteral("blocked"), true);
    putConversation(QStringLiteral("c6"), blocked);
    QVariantMap lost = withEmail(QStringLiteral("perdu@exemple.com"));
    lost.insert(QStringLiteral("stage"), QStringLiteral("Perdu"));
    putConversation(QStringLiteral("c7"), lost);
    // Marks what is already in the folder as seen, so the look after the sends covers the campaign
    // alone.
    newMails();

    data::EmailCampaignRequest request;
    request.subject = QStringLiteral("Nouveautés");
    request.body = QStringLiteral("Bonjour {nom}");
    request.all = true; // a lost stage not asked for stays out
    // Smaller than the audience, to force a second call. Of seven conversations three are excluded
    // and one has no address, so three remain: two go now and one later.
    request.batchSize = 2;
    const data::EmailCampaignBatch first = await(data::EmailCampaignSender().send(request));
    EXPECT_EQ(first.sent, 2);
    EXPECT_EQ(first.noEmail, 1);
    EXPECT_EQ(first.remaining, 1);
    ASSERT_TRUE(first.id.has_value());
    // Passing the id back continues the same campaign. The server then leaves out those already
    // served, and the id returned stays the same.
    request.campaignId = first.id;
    const data::EmailCampaignBatch second = await(data::EmailCampaignSender().send(request));
    EXPECT_EQ(second.sent, 1);
    EXPECT_EQ(second.remaining, 0);
    EXPECT_EQ(second.id, first.id);

    QStringList to;
    for (const MailTestPart& m : newMails())
        to << m.header(QStringLiteral("to"));
    to.sort();
    // Each address appears once over both batches, so the second call repeated nobody. The names
    // are the conversation ids, the default contact name.
    EXPECT_EQ(to, (QStringList{QStringLiteral("c1 <un@exemple.com>"), QStringLiteral("c2 <deux@exemple.com>"),
                               QStringLiteral("c3 <trois@exemple.com>")}));
    const cloud::DocumentSnapshot doc = clientRead(QStringLiteral("tenants/t1/campaigns/") + *first.id);
    const models::Campaign campaign = models::Campaign::fromMap(doc.id, doc.data);
    EXPECT_EQ(campaign.recipients, 3);
    // The document adds up the batches, 2 + 1, while each answer reports its own batch.
    EXPECT_EQ(campaign.sent, 3);
    EXPECT_EQ(campaign.remaining, 0);
    EXPECT_EQ(campaign.noEmail, 1);
}

TEST_F(MailServerTest, AnAgeBoundLeavesOutTheYoungAndTheUndated)
{
    mailConfigure();
    // Taken once, so both ages are measured from the same instant. Ten days and one day lie well
    // on either side of the bound of five, and the time the test takes does not matter.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVariantMap old = withEmail(QStringLiteral("ancien@exemple.com"));
    old.insert(QStringLiteral("createdAt"), now.addDays(-10));
    QVariantMap young = withEmail(QStringLiteral("nouveau@exemple.com"));
    young.insert(QStringLiteral("createdAt"), now.addDays(-1));
    putConversation(QStringLiteral("a"), old);
    putConversation(QStringLiteral("b"), young);
    putConversation(QStringLiteral("c"), withEmail(QStringLiteral("sansdate@exemple.com")));
    newMails();

    data::EmailCampaignRequest request;
    request.subject = QStringLiteral("Merci");
    request.body = QStringLiteral("Merci de votre fidélité.");
    request.all = true;
    request.minDaysOld = 5;
    const data::EmailCampaignBatch batch = await(data::EmailCampaignSender().send(request));
    EXPECT_EQ(batch.sent, 1);
    EXPECT_EQ(batch.remaining, 0);
    const QList<MailTestPart> mails = newMails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails.first().header(QStringLiteral("to")), QStringLiteral("a <ancien@exemple.com>"));
    const models::Campaign campaign = models::Campaign::fromMap(*batch.id, *stored(QStringLiteral("tenants/t1/campaigns/") + *batch.id));
    // The contact without a creation date is counted apart instead of being treated as old or
    // young.
    EXPECT_EQ(campaign.noDate, 1);
}

TEST_F(MailServerTest, AProductCampaignCountsThoseWithoutAnAddressAsSkipped)
{
    mailConfigure();
    putConversation(QStringLiteral("p1"), withEmail(QStringLiteral("acheteur@exemple.com"), QStringLiteral("Moïse")));
    putConversation(QStringLiteral("p2"), withEmail(QString()));
    // The agent holds the product campaign right and not the general one to email clients, so the
    // first is enough for this call.
    signInAs(QStringLiteral("commercial"), QStringLiteral("t1"), {QStringLiteral("canProductCampaign")});
    newMails();
    const data::ProductEmailOutcome outcome = await(data::ProductCampaignRepository().sendEmail(
        {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("inconnu")}, QStringLiteral("Votre machine à café"),
        QStringLiteral("t1"), QStringLiteral("Bonjour {nom}, comment se passe son utilisation ?")));
    EXPECT_EQ(outcome.sent, 1);
    // One for the contact without an address and one for the id that matches no conversation.
    // Neither makes the call fail.
    EXPECT_EQ(outcome.skipped, 2);
    const QList<MailTestPart> mails = newMails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails.first().text(), QStringLiteral("Bonjour Moïse, comment se passe son utilisation ?"));
}

TEST_F(MailServerTest, SendingWaitsForAConfiguredEnabledChannel)
{
    // Two switches control sending: the "enabled" field of the configuration and the workspace's
    // email module. The test goes through nothing saved, the first off, the second off, then both
    // on.
    putConversation(QStringLiteral("c1"), withEmail(QStringLiteral("client@exemple.com")));
    const QVariantMap mail{{QStringLiteral("to"), QStringLiteral("client@exemple.com")},
                           {QStringLiteral("subject"), QStringLiteral("Bonjour")},
                           {QStringLiteral("body"), QStringLiteral("Un mot.")}};
    signInAs(QStringLiteral("tenant_admin"));
    EXPECT_EQ(refusal(QStringLiteral("sendEmailMessage"), mail), QStringLiteral("FAILED_PRECONDITION"));
    EXPECT_EQ(refusal(QStringLiteral("sendTestEmail")), QStringLiteral("FAILED_PRECONDITION"));
    // The channel cannot be switched on before a sender is known.
    EXPECT_EQ(refusal(QStringLiteral("setTenantModules"), {{QStringLiteral("email"), true}}),
              QStringLiteral("FAILED_PRECONDITION"));

    data::EmailConfigForm form = mailForm();
    form.enabled = false;
    await(data::EmailRepository().save(form));
    // Accepted although the configuration is disabled: switching the module on needs a known
    // sender, not an enabled channel.
    await(data::EmailRepository().setModules(true, std::nullopt));
    EXPECT_TRUE(stored(QStringLiteral("tenants/t1"))->value(QStringLiteral("modules")).toMap().value(QStringLiteral("email")).toBool());
    // The module is on, as just checked in the store, so the refusal comes from the disabled
    // configuration.
    EXPECT_EQ(refusal(QStringLiteral("sendEmailMessage"), mail), QStringLiteral("FAILED_PRECONDITION"));

    form.enabled = true;
    await(data::EmailRepository().save(form));
    await(data::EmailRepository().setModules(false, std::nullopt));
    EXPECT_EQ(refusal(QStringLiteral("sendEmailMessage"), mail), QStringLiteral("FAILED_PRECONDITION"));
    await(data::EmailRepository().setModules(true, std::nullopt));
    // An empty string from refusal() means the call went through. It is the same request as the
    // refused ones, so the settings alone made the difference.
    EXPECT_EQ(refusal(QStringLiteral("sendEmailMessage"), mail), QString());
    // Looks at the whole folder: none of the refused calls left a file behind.
    EXPECT_EQ(mailFiles().size(), 1);
}

TEST_F(MailServerTest, RefusalsOfEachFunction)
{
    mailConfigure();
    putConversation(QStringLiteral("c1"), withEmail(QStringLiteral("client@exemple.com")));
    const QVariantMap mail{{QStringLiteral("to"), QStringLiteral("client@exemple.com")},
                           {QStringLiteral("subject"), QStringLiteral("Bonjour")},
                           {QStringLiteral("body"), QStringLiteral("Un mot.")},
                           {QStringLiteral("conversationId"), QStringLiteral("c1")}};
    // Takes the map by value and replaces one key, so each case differs from a valid request in a
    // single field and the shared base stays intact.
    const auto with = [](QVariantMap base, const QString& key, const QVariant& value) {
        base.insert(key, value);
        return base;
    };
    const QVariantMap list{{QStringLiteral("subject"), QStringLiteral("Promo")},
                           {QStringLiteral("body"), QStringLiteral("Bonjour {nom}")},
                           {QStringLiteral("recipients"),
                            QVariantList{QVariantMap{{QStringLiteral("email"), QStringLiteral("client@exemple.com")}}}}};
    const QVariantMap audience{{QStringLiteral("subject"), QStringLiteral("Promo")},
                               {QStringLiteral("body"), QStringLiteral("Bonjour")},
                               {QStringLiteral("all"), true}};
    const QVariantMap product{{QStringLiteral("tenantId"), QStringLiteral("t1")},
                              {QStringLiteral("subject"), QStringLiteral("Votre achat")},
                              {QStringLiteral("text"), QStringLiteral("Merci")},
                              {QStringLiteral("conversationIds"), QStringList{QStringLiteral("c1")}}};
    // Agents usually carry the right to email clients below, which shows that it does not open the
    // configuration, audience campaigns, product campaigns or module switches.
    const QString admin = QStringLiteral("tenant_admin");
    const QString agent = QStringLiteral("commercial");
    const QStringList mailer{QStringLiteral("canEmailClient")};
    // One row is a sign-in (role, workspace, rights), a call (function, data) and the status
    // expected. The first field is the label shown on failure.
    struct Case {
        const char* what;
        QString role;
        QString tenant;
        QStringList rights;
        QString function;
        QVariantMap data;
        QString status;
    };
    // The rows for t2 also reveal the order of checks. That workspace has no configuration, yet
    // its message to a conversation of t1 gives NOT_FOUND and not FAILED_PRECONDITION, so the
    // conversation is looked up first, in the caller's own workspace.
    const QList<Case> cases{
        {"agent reads the configuration", agent, "t1", mailer, "getEmailConfig", {}, "PERMISSION_DENIED"},
        {"agent saves the configuration", agent, "t1", mailer, "setEmailConfig", {}, "PERMISSION_DENIED"},
        {"bad sender", admin, "t1", {}, "setEmailConfig", {{"senderEmail", "vente@"}}, "INVALID_ARGUMENT"},
        {"port out of range", admin, "t1", {}, "setEmailConfig", {{"port", 70000}}, "INVALID_ARGUMENT"},
        {"host with a space", admin, "t1", {}, "setEmailConfig", {{"host", "smtp exemple.com"}}, "INVALID_ARGUMENT"},
        {"name with a break", admin, "t1", {}, "setEmailConfig", {{"senderName", "A\r\nBcc: x@y.com"}}, "INVALID_ARGUMENT"},
        {"eleven addresses", admin, "t1", {}, "setEmailConfig",
         {{"addresses", QStringList{"a1@x.com", "a2@x.com", "a3@x.com", "a4@x.com", "a5@x.com", "a6@x.com", "a7@x.com",
                                    "a8@x.com", "a9@x.com", "a10@x.com", "a11@x.com"}}},
         "INVALID_ARGUMENT"},
        {"agent asks for a test", agent, "t1", mailer, "sendTestEmail", {}, "PERMISSION_DENIED"},
        {"agent without the right writes", agent, "t1", {}, "sendEmailMessage", mail, "PERMISSION_DENIED"},
        {"bad recipient", agent, "t1", mailer, "sendEmailMessage", with(mail, "to", "client@exemple"), "INVALID_ARGUMENT"},
        {"header injection in the recipient", agent, "t1", mailer, "sendEmailMessage",
         with(mail, "to", "client@exemple.com\r\nBcc: espion@exemple.com"), "INVALID_ARGUMENT"},
        {"header injection in the subject", agent, "t1", mailer, "sendEmailMessage",
         with(mail, "subject", "Bonjour\r\nBcc: espion@exemple.com"), "INVALID_ARGUMENT"},
        {"no subject", agent, "t1", mailer, "sendEmailMessage", with(mail, "subject", ""), "INVALID_ARGUMENT"},
        {"undeclared sender", agent, "t1", mailer, "sendEmailMessage", with(mail, "fromEmail", "pdg@boutique-amani.com"),
         "INVALID_ARGUMENT"},
        {"conversation path", agent, "t1", mailer, "sendEmailMessage", with(mail, "conversationId", "c1/messages"),
         "INVALID_ARGUMENT"},
        {"agent without the right, list campaign", agent, "t1", {}, "sendEmailCampaign", list, "PERMISSION_DENIED"},
        {"agent, audience campaign", agent, "t1", mailer, "sendEmailCampaign", audience, "PERMISSION_DENIED"},
        {"no audience", admin, "t1", {}, "sendEmailCampaign", with(audience, "all", false), "INVALID_ARGUMENT"},
        {"batch too large", admin, "t1", {}, "sendEmailCampaign", with(audience, "batchSize", 900), "INVALID_ARGUMENT"},
        {"unknown campaign", admin, "t1", {}, "sendEmailCampaign", with(audience, "campaignId", "inconnue"), "NOT_FOUND"},
        {"agent without the right, product", agent, "t1", mailer, "sendProductCampaignEmail", product, "PERMISSION_DENIED"},
        {"no buyer", admin, "t1", {}, "sendProductCampaignEmail", with(product, "conversationIds", QStringList{}),
         "INVALID_ARGUMENT"},
        {"agent switches a channel", agent, "t1", mailer, "setTenantModules", {{"email", false}}, "PERMISSION_DENIED"},
        {"module as text", admin, "t1", {}, "setTenantModules", {{"email", "oui"}}, "INVALID_ARGUMENT"},
        // A token of another workspace reaches only its own.
        {"other workspace names this one", admin, "t2", {}, "sendProductCampaignEmail", product, "PERMISSION_DENIED"},
        {"other workspace, this conversation", admin, "t2", {}, "sendEmailMessage", mail, "NOT_FOUND"},
        {"other workspace, unconfigured", admin, "t2", {}, "sendEmailCampaign", list, "FAILED_PRECONDITION"},
    };
    newMails();
    for (const Case& c : cases) {
        // Signs in again for each row, so the rights of one case do not leak into the next.
        signInAs(c.role, c.tenant, c.rights);
        EXPECT_EQ(refusal(c.function, c.data), c.status) << c.what;
    }
    // Checked once after the loop: none of the refused calls may have written a mail.
    EXPECT_TRUE(newMails().isEmpty());

    // The other workspace's administrator sees its own, empty, configuration.
    signInAs(admin, QStringLiteral("t2"));
    EXPECT_FALSE(await(data::EmailRepository().load()).configured);
    // Nothing refused changed this one's.
    signInAs(admin);
    const data::EmailConfig config = await(data::EmailRepository().load());
    // The rows with a bad sender and with port 70000 would show here if a refused save had been
    // stored in part.
    EXPECT_EQ(config.senderEmail, kMailTestSender);
    EXPECT_EQ(config.port, 587);
}

} // namespace
} // namespace zerya::test
