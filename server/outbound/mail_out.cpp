/*
 * Turns an OutgoingMail into a complete MIME message and stores it as an .eml file in the
 * configured folder. writeMail hands the mail to mailOutMessage, which checks addresses, subject
 * and ids first, throwing an HttpsError on a bad one, and only then builds the text. Header values
 * become tokens that mailOutFold joins into lines, while the body is made of MailOutEntity values
 * that mailOutMultipart can nest: text and HTML in an inner one, attachments beside it in an outer
 * one. Nothing is kept between calls but constant regular expressions.
 */
#include "server/outbound/mail_out.h"

#include "base/clock.h"
#include "platform/paths/standard_paths.h"
#include "server/call_context.h"
#include "server/server_environment.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace zerya::server {

namespace {

// RFC 5322 asks for lines of at most 78 characters; encoded words stay
// short enough that "Subject: " plus one of them fits.
constexpr int kHeaderLine = 78;
constexpr int kWordBytes = 39; // 52 base64 characters, 64 with the "=?UTF-8?B?…?=" frame

// One mailbox as mailOutParseBox leaves it: the address without angle brackets and already
// accepted by isEmailAddress, the name unquoted and possibly empty.
struct MailOutBox {
    QString name;
    QString address;
};

// Gives two hex digits per byte. `bytes` must be a multiple of 4, since the buffer is filled in
// whole 32-bit words: 12 bytes are 3 words and 24 digits, whereas a remainder would stay
// uninitialised.
QString mailOutRandomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toHex());
}

// A line break in a header would let the text start headers of its own.
void mailOutRefuseBreaks(const QString& value, const QString& label)
{
    for (const QChar c : value) {
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            throw HttpsError::invalidArgument(QStringLiteral("%1 ne doit pas contenir de retour à la ligne.").arg(label));
    }
}

// Accepts a bare address or a name followed by the address in angle brackets; anything that leaves
// an invalid address throws.
MailOutBox mailOutParseBox(const QString& text, const QString& label)
{
    // Comes before the trimming, so that a line break at either end is refused too instead of
    // being silently dropped.
    mailOutRefuseBreaks(text, label);
    const QString trimmed = text.trimmed();
    MailOutBox box;
    // The last `<` is taken, so the name may itself contain one. In a text of 12 characters with
    // `<` at 4, the address is the 12 - 4 - 2 = 6 characters from position 5.
    const qsizetype open = trimmed.lastIndexOf(u'<');
    if (trimmed.endsWith(u'>') && open >= 0) {
        box.address = trimmed.mid(open + 1, trimmed.size() - open - 2).trimmed();
        box.name = trimmed.left(open).trimmed();
        // The outer quotes go away here because mailOutBoxTokens decides again whether the name
        // needs them.
        if (box.name.size() >= 2 && box.name.startsWith(u'"') && box.name.endsWith(u'"'))
            box.name = box.name.mid(1, box.name.size() - 2).replace(QStringLiteral("\\\""), QStringLiteral("\""));
    } else {
        box.address = trimmed;
    }
    if (!isEmailAddress(box.address))
        throw HttpsError::invalidArgument(QStringLiteral("Adresse e-mail invalide : %1").arg(trimmed));
    return box;
}

// True for printable ASCII only, space to tilde: a tab already counts as not plain, an empty text
// as plain.
bool mailOutIsPlainAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// RFC 2047 encoded words, each holding whole characters.
QStringList mailOutEncodedWords(const QString& text)
{
    QStringList words;
    QByteArray chunk;
    const auto flush = [&] {
        if (!chunk.isEmpty())
            words << QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(chunk.toBase64()) + QStringLiteral("?=");
        chunk.clear();
    };
    // Goes by code points, not QChars, so that a surrogate pair is never cut between two words.
    // Twenty "é" make 40 bytes: the first word closes at 19 of them (38 bytes), as one more would
    // pass 39, and the second holds the last one.
    const QList<uint> points = text.toUcs4();
    for (const uint point : points) {
        const char32_t one = char32_t(point);
        const QByteArray bytes = QString::fromUcs4(&one, 1).toUtf8();
        if (chunk.size() + bytes.size() > kWordBytes)
            flush();
        chunk += bytes;
    }
    flush();
    return words;
}

// Tokens joined by spaces, folded before a token when the line would grow too long.
QByteArray mailOutFold(const QString& name, const QStringList& tokens)
{
    QString out = name + QStringLiteral(":");
    qsizetype lineLength = out.size();
    for (const QString& token : tokens) {
        // The second condition keeps the first token on the line of the header's name. A token is
        // never cut, so one that is too long by itself simply overruns. With "To:" (3) and two
        // tokens of 40, the first brings the line to 44 and the second would reach 85, so it goes
        // to a new line.
        if (lineLength + 1 + token.size() > kHeaderLine && lineLength > name.size() + 1) {
            out += QStringLiteral("\r\n");
            lineLength = 0;
        }
        // The space before the token also serves as the leading blank that marks a folded line as
        // a continuation. Between two neighbouring encoded words readers drop it, which joins the
        // text again.
        out += u' ' + token;
        lineLength += 1 + token.size();
    }
    return out.toLatin1() + "\r\n";
}

// A header of free text: as written when it is short plain ASCII, else encoded words.
QByteArray mailOutTextHeader(const QString& name, const QString& value)
{
    // Plain text containing "=?" is encoded as well, or a reader could take it for an encoded
    // word. The 2 stands for the colon and space: a Subject stays as written up to 69 characters.
    if (mailOutIsPlainAscii(value) && !value.contains(QStringLiteral("=?")) &&
        name.size() + 2 + value.size() <= kHeaderLine)
        return (name + QStringLiteral(": ") + value).toLatin1() + "\r\n";
    return mailOutFold(name, mailOutEncodedWords(value));
}

// Writes the name in one of three forms, then the address, which takes angle brackets only when a
// name precedes it. The list is never empty, which mailOutBoxHeader relies on when it appends to
// the last token.
QStringList mailOutBoxTokens(const MailOutBox& box)
{
    static const QRegularExpression kAtom(QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~ -]*$"));
    QStringList tokens;
    // Collapsing the blanks first means that the split below gives no empty tokens.
    const QString name = box.name.simplified();
    if (!name.isEmpty()) {
        // Must be tested before kAtom, whose characters include both `=` and `?`. A name with a
        // dot or a comma fails kAtom and is quoted instead, with backslashes doubled before quotes
        // are escaped so that the added ones are not doubled in turn.
        if (!mailOutIsPlainAscii(name) || name.contains(QStringLiteral("=?")))
            tokens << mailOutEncodedWords(name);
        else if (kAtom.match(name).hasMatch())
            tokens << name.split(u' ');
        else
            tokens << u'"' + QString(name).replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")) + u'"';
    }
    tokens << (name.isEmpty() ? box.address : u'<' + box.address + u'>');
    return tokens;
}

QByteArray mailOutBoxHeader(const QString& name, const QList<MailOutBox>& boxes)
{
    QStringList tokens;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        QStringList one = mailOutBoxTokens(boxes[i]);
        // The comma is glued to the address, so folding cannot carry it to the start of the next
        // line.
        if (i + 1 < boxes.size())
            one.last() += u',';
        tokens << one;
    }
    return mailOutFold(name, tokens);
}

// Quoted-printable over UTF-8, line breaks as CRLF, lines of at most 76.
QByteArray mailOutQuotedPrintable(const QString& text)
{
    QString normalized = text;
    // CRLF is replaced before a lone CR, otherwise each one would count as two line breaks.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList lines = normalized.split(u'\n');
    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].toUtf8();
        int column = 0;
        for (qsizetype k = 0; k < line.size(); ++k) {
            const uchar c = uchar(line[k]);
            const bool last = k + 1 == line.size();
            QByteArray piece;
            // A blank at the end of a line is escaped because mail transport may strip it, and `=`
            // because it introduces the escapes. Each UTF-8 byte is handled alone: "é" becomes
            // "=C3=A9".
            if ((c < 0x20 && c != '\t') || c == '=' || c > 0x7e || ((c == ' ' || c == '\t') && last))
                piece = '=' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
            else
                piece = QByteArray(1, char(c));
            // Column 76 is kept for the `=` of a soft break, which the last piece of a line does
            // not need. A line of 76 letters therefore stays whole, while one of 77 breaks after
            // 75. An escape is added as one piece and never split.
            if (column + piece.size() > 75 && !(last && column + piece.size() <= 76)) {
                out += "=\r\n";
                column = 0;
            }
            out += piece;
            column += int(piece.size());
        }
        if (i + 1 < lines.size())
            out += "\r\n";
    }
    return out;
}

// Lines of 76 characters, each holding 57 bytes of data, with CRLF between them and none after the
// last, as MailOutEntity requires.
QByteArray mailOutBase64(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        if (i > 0)
            out += "\r\n";
        out += encoded.mid(i, 76);
    }
    return out;
}

// A body never ends with its own line break: the one before a boundary belongs to the boundary.
struct MailOutEntity {
    QByteArray headers; // each line ends with CRLF
    // The blank line between headers and body is in neither field: whoever joins them adds it.
    QByteArray body;
};

MailOutEntity mailOutTextPart(const QString& subtype, const QString& text)
{
    return {"Content-Type: text/" + subtype.toLatin1() + "; charset=UTF-8\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n",
            mailOutQuotedPrintable(text)};
}

// Wraps the parts, in the order given, into an entity that can itself be a part of another. Each
// call draws its own boundary, which keeps an inner multipart's delimiters distinct from the outer
// one's.
MailOutEntity mailOutMultipart(const QByteArray& subtype, const QList<MailOutEntity>& parts)
{
    // "=_" never occurs in quoted-printable or base64 text.
    const QByteArray boundary = "=_zerya_" + mailOutRandomHex(12).toLatin1();
    MailOutEntity entity;
    entity.headers = "Content-Type: multipart/" + subtype + ";\r\n boundary=\"" + boundary + "\"\r\n";
    entity.body = "This is a multi-part message in MIME format.\r\n";
    for (const MailOutEntity& part : parts)
        entity.body += "\r\n--" + boundary + "\r\n" + part.headers + "\r\n" + part.body;
    // The trailing "--" closes the multipart; no CRLF follows it, so that this body keeps the same
    // rule as the others.
    entity.body += "\r\n--" + boundary + "--";
    return entity;
}

// Quotes and backslashes would end or alter the quoted header value, and slashes would read as
// folders, so each becomes an underscore. At most 150 characters are kept, and a blank name gets a
// default one.
QString mailOutSafeFileName(const QString& name)
{
    QString out;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'"' || c == u'\\' || c == u'/')
            out += u'_';
        else
            out += c;
    }
    out = out.trimmed().left(150);
    return out.isEmpty() ? QStringLiteral("piece-jointe") : out;
}

MailOutEntity mailOutAttachment(const MailAttachment& attachment)
{
    static const QRegularExpression kMimeType(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+$"));
    // The type goes into the header unquoted, so one that is not a simple type/subtype pair,
    // parameters included, is replaced by the generic binary type.
    const QString type = kMimeType.match(attachment.mimeType.trimmed()).hasMatch() ? attachment.mimeType.trimmed().toLower()
                                                                                   : QStringLiteral("application/octet-stream");
    const QString fileName = mailOutSafeFileName(attachment.fileName);
    QByteArray headers = "Content-Type: " + type.toLatin1();
    QByteArray disposition = "Content-Disposition: attachment";
    if (mailOutIsPlainAscii(fileName)) {
        headers += ";\r\n name=\"" + fileName.toLatin1() + "\"";
        disposition += ";\r\n filename=\"" + fileName.toLatin1() + "\"";
    } else {
        // RFC 2231 for readers that follow it, encoded words for the others.
        headers += ";\r\n name=\"" + mailOutEncodedWords(fileName).join(u' ').toLatin1() + "\"";
        disposition += ";\r\n filename*=UTF-8''" + QUrl::toPercentEncoding(fileName);
    }
    headers += "\r\nContent-Transfer-Encoding: base64\r\n" + disposition + "\r\n";
    return {headers, mailOutBase64(attachment.content)};
}

QString mailOutDomain(const QString& address)
{
    return address.mid(address.lastIndexOf(u'@') + 1).toLower();
}

void mailOutCheckId(const QString& id)
{
    // The set leaves out `<` and `>`, so that two ids in a row do not pass for one.
    static const QRegularExpression kId(QStringLiteral("^<[!-;=?-~]+@[!-;=?-~]+>$"));
    if (!kId.match(id).hasMatch())
        throw HttpsError::invalidArgument(QStringLiteral("Identifiant de message invalide."));
}

// Throws on bad input before any header is built. A blank reply-to counts as absent, whereas an
// empty list of recipients is an error even when there are copies.
QByteArray mailOutMessage(const OutgoingMail& mail, const QDateTime& at)
{
    const MailOutBox from = mailOutParseBox(mail.from, QStringLiteral("L'expéditeur"));
    QList<MailOutBox> to, cc;
    for (const QString& one : mail.to)
        to << mailOutParseBox(one, QStringLiteral("Le destinataire"));
    for (const QString& one : mail.cc)
        cc << mailOutParseBox(one, QStringLiteral("Le destinataire en copie"));
    if (to.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Indiquez au moins un destinataire."));
    std::optional<MailOutBox> replyTo;
    if (!mail.replyTo.trimmed().isEmpty())
        replyTo = mailOutParseBox(mail.replyTo, QStringLiteral("L'adresse de réponse"));
    mailOutRefuseBreaks(mail.subject, QStringLiteral("L'objet"));
    // A generated id is not handed back to the caller: one who needs it later, to thread a reply,
    // must set mail.messageId beforehand with newMessageId.
    const QString messageId = mail.messageId.isEmpty() ? newMessageId(from.address) : mail.messageId;
    mailOutCheckId(messageId);
    if (!mail.inReplyTo.isEmpty())
        mailOutCheckId(mail.inReplyTo);

    QByteArray head;
    // The C locale gives the English day and month names that the format demands, whatever the
    // machine's language; the fixed +0000 is right only because the time is converted to UTC.
    head += "Date: " + QLocale::c().toString(at.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() +
            " +0000\r\n";
    head += "Message-ID: " + messageId.toLatin1() + "\r\n";
    if (!mail.inReplyTo.isEmpty()) {
        head += "In-Reply-To: " + mail.inReplyTo.toLatin1() + "\r\n";
        head += "References: " + mail.inReplyTo.toLatin1() + "\r\n";
    }
    head += mailOutBoxHeader(QStringLiteral("From"), {from});
    head += mailOutBoxHeader(QStringLiteral("To"), to);
    if (!cc.isEmpty())
        head += mailOutBoxHeader(QStringLiteral("Cc"), cc);
    if (replyTo)
        head += mailOutBoxHeader(QStringLiteral("Reply-To"), {*replyTo});
    head += mailOutTextHeader(QStringLiteral("Subject"), mail.subject);
    head += "MIME-Version: 1.0\r\n";

    // With both forms the plain text goes first, since readers show the last alternative they can
    // handle. With only one, or neither, a single part is enough: an empty mail becomes an empty
    // plain text.
    MailOutEntity body = mail.html.isEmpty() || mail.text.isEmpty()
                             ? mailOutTextPart(mail.html.isEmpty() ? QStringLiteral("plain") : QStringLiteral("html"),
                                               mail.html.isEmpty() ? mail.text : mail.html)
                             : mailOutMultipart("alternative", {mailOutTextPart(QStringLiteral("plain"), mail.text),
                                                                mailOutTextPart(QStringLiteral("html"), mail.html)});
    if (!mail.attachments.isEmpty()) {
        // The message text must stay the first part, ahead of the attachments, whether it is a
        // single part or already a multipart.
        QList<MailOutEntity> parts{body};
        for (const MailAttachment& attachment : mail.attachments)
            parts << mailOutAttachment(attachment);
        body = mailOutMultipart("mixed", parts);
    }
    return head + body.headers + "\r\n" + body.body + "\r\n";
}

} // namespace

// Takes a bare address or one in angle brackets after a name. The id joins the time in
// milliseconds, 16 random hex digits and the address's domain in lower case; an unusable address
// does not fail but gets a fallback domain.
QString newMessageId(const QString& from)
{
    QString address = from.trimmed();
    const qsizetype open = address.lastIndexOf(u'<');
    if (open >= 0 && address.endsWith(u'>'))
        address = address.mid(open + 1, address.size() - open - 2).trimmed();
    const QString domain = isEmailAddress(address) ? mailOutDomain(address) : QStringLiteral("zerya.local");
    return QStringLiteral("<%1.%2@%3>").arg(zerya::now().toMSecsSinceEpoch()).arg(mailOutRandomHex(8), domain);
}

// Returns the path of the file written, or an empty string when no folder is configured. The
// message is composed before that test, so an invalid mail throws in both cases.
QString writeMail(ServerEnvironment& env, const OutgoingMail& mail)
{
    const QDateTime at = zerya::now().toUTC();
    const QByteArray message = mailOutMessage(mail, at);
    const QString folder = env.options().mailOutFolder;
    if (folder.isEmpty())
        return {};
    const auto failure = [] { return HttpsError::internal(QStringLiteral("L'e-mail n'a pas pu être enregistré dans le dossier d'envoi.")); };
    if (!paths::makePrivateFolder(folder))
        throw failure();
    const QDir dir(folder);
    // Only a name already taken leads to another try, with new random digits; a failure to open,
    // write or commit throws at once.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString name = at.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + u'-' + mailOutRandomHex(4) +
                             QStringLiteral(".eml");
        const QString path = dir.absoluteFilePath(name);
        if (QFileInfo::exists(path))
            continue;
        // Written aside and renamed when whole: a reader never meets half a file.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(message) != message.size() || !file.commit())
            throw failure();
        paths::makePrivateFile(path); // a customer's mail, for this account alone
        return path;
    }
    throw failure();
}

// Accepts only the common ASCII form, without trimming: no quoted local part, no leading, trailing
// or doubled dots, and a domain of at least two labels.
bool isEmailAddress(const QString& text)
{
    if (text.size() < 6 || text.size() > 254)
        return false;
    const qsizetype at = text.indexOf(u'@');
    // `at` is also the length of the local part, hence the limit of 64; comparing the first and
    // last `@` refuses a second one.
    if (at <= 0 || at != text.lastIndexOf(u'@') || at > 64)
        return false;
    static const QRegularExpression kLocal(QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*$"));
    static const QRegularExpression kLabel(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    // Letters only, or the xn-- form of an international name, so a numeric IP address is refused
    // as a domain. Both forms stop at 63 characters, like the other labels.
    static const QRegularExpression kTopLabel(QStringLiteral("^([A-Za-z]{2,63}|xn--[A-Za-z0-9-]{1,59})$"));
    if (!kLocal.match(text.left(at)).hasMatch())
        return false;
    const QStringList labels = text.mid(at + 1).split(u'.');
    if (labels.size() < 2)
        return false;
    for (const QString& label : labels) {
        if (!kLabel.match(label).hasMatch())
            return false;
    }
    return kTopLabel.match(labels.last()).hasMatch();
}

} // namespace zerya::server
