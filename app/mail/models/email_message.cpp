/*
 * Turns stored e-mail documents into typed messages and attachments, and works out the texts and
 * icons shown for them. EmailMessage::fromDoc reads fields through the small email… readers, which
 * give a default for a missing or null key and throw UserFacingError for a wrong type, so one
 * badly typed field rejects the whole message. Entries of the attachment list go through
 * EmailAttachment::fromMap and the same readers. The labels, the purge countdown and the icons are
 * then computed from the filled fields and the arguments alone, without touching the map again.
 */
#include "mail/models/email_message.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/values.h"
#include "common/models/nombre_texte.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zerya::models {

namespace {

constexpr qint64 kEmailMo = 1'048'576;
constexpr qint64 kEmailKo = 1024;
constexpr qint64 kEmailHeureMs = 3'600'000;

// Null is what the application stores for "none": it reads as missing.
bool emailAbsent(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Being noreturn lets a reader end on this call without a return value, as emailInteger does.
[[noreturn]] void emailBadType(const QString& key)
{
    throw UserFacingError(QStringLiteral("E-mail illisible : le champ « %1 » n'a pas le type attendu.").arg(key));
}

QString emailText(const QVariantMap& map, const QString& key, const QString& fallback = {})
{
    const QVariant v = map.value(key);
    if (emailAbsent(v))
        return fallback;
    if (v.typeId() != QMetaType::QString)
        emailBadType(key);
    return v.toString();
}

bool emailFlag(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (emailAbsent(v))
        return false;
    if (v.typeId() != QMetaType::Bool)
        emailBadType(key);
    return v.toBool();
}

// Accepts both integer and floating-point storage, because a number may come back as either. Any
// other present type throws.
qint64 emailInteger(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (emailAbsent(v))
        return 0;
    if (values::isIntegerType(v.typeId()))
        return v.toLongLong();
    if (values::isRealType(v.typeId()))
        return values::truncatedToInt64(v.toDouble());
    emailBadType(key);
}

// A value of another type throws, but a QDateTime that is itself invalid only reads as missing.
// Valid times are brought to UTC.
std::optional<QDateTime> emailDate(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (emailAbsent(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QDateTime)
        emailBadType(key);
    const QDateTime at = v.toDateTime();
    if (!at.isValid())
        return std::nullopt;
    return at.toUTC();
}

std::optional<QString> emailOptionalText(const QVariantMap& map, const QString& key)
{
    const QString text = emailText(map, key);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// Passing the current a.name as fallback keeps the struct's default name when the key is missing;
// a name that is present but empty stays empty.
EmailAttachment EmailAttachment::fromMap(const QVariantMap& map)
{
    EmailAttachment a;
    a.name = emailText(map, QStringLiteral("name"), a.name);
    a.url = emailText(map, QStringLiteral("url"));
    a.contentType = emailText(map, QStringLiteral("contentType"));
    a.size = emailInteger(map, QStringLiteral("size"));
    return a;
}

// Writes the same four keys that fromMap reads, so renaming one means changing both methods and
// taking care of maps already stored.
QVariantMap EmailAttachment::toMap() const
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("url"), url},
            {QStringLiteral("contentType"), contentType},
            {QStringLiteral("size"), size}};
}

QString EmailAttachment::sizeLabel() const
{
    if (size < 1)
        return {};
    // The unit is chosen before rounding: 1 572 864 bytes give "1.5 Mo", 1536 bytes give 1.5 and
    // so "2 Ko", and 1 048 575 bytes still read "1024 Ko".
    if (size >= kEmailMo)
        return fixe(double(size) / double(kEmailMo), 1) + QStringLiteral(" Mo");
    // std::round takes halves away from zero.
    return QString::number(qint64(std::round(double(size) / double(kEmailKo)))) + QStringLiteral(" Ko");
}

EmailMessage EmailMessage::fromDoc(const QString& id, const QVariantMap& data)
{
    EmailMessage m;
    m.id = id;
    const QVariant folderValue = data.value(QStringLiteral("folder"));
    // Tested apart from the text, since emailText returns an empty string for a missing folder.
    // Only a missing or null folder counts as incoming by default; an unknown one such as "sent"
    // does not.
    const bool hasFolder = !emailAbsent(folderValue);
    const QString folder = emailText(data, QStringLiteral("folder"));
    m.isIncoming = !hasFolder || folder == u"in" || folder == u"spam";
    m.isSpam = folder == u"spam";
    m.spamReason = emailText(data, QStringLiteral("spamReason"));
    m.spamAt = emailDate(data, QStringLiteral("spamAt"));
    m.from = emailText(data, QStringLiteral("from"));
    m.fromName = emailText(data, QStringLiteral("fromName"));
    m.to = emailText(data, QStringLiteral("to"));
    m.subject = emailText(data, QStringLiteral("subject"));
    m.text = emailText(data, QStringLiteral("text"));
    m.snippet = emailText(data, QStringLiteral("snippet"));
    // The fallback is the clock at the time of the call, so reading an undated document twice
    // gives two different dates.
    m.date = emailDate(data, QStringLiteral("date")).value_or(zerya::now().toUTC());
    m.read = emailFlag(data, QStringLiteral("read"));
    const qint64 count = emailInteger(data, QStringLiteral("attachments"));
    // Clamped before narrowing to int, so a stored 3 000 000 000 becomes 2 147 483 647 instead of
    // wrapping. This count is read independently of the list below, and the two may differ.
    m.attachments = int(std::clamp<qint64>(count, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    const QVariant list = data.value(QStringLiteral("attachmentsList"));
    // More lenient than the other fields: a value that is not a list, or an entry that is not a
    // map, is skipped without error. A wrong type inside an entry's map still throws and fails the
    // whole message.
    if (list.typeId() == QMetaType::QVariantList) {
        for (const QVariant& entry : list.toList()) {
            if (entry.typeId() == QMetaType::QVariantMap)
                m.attachmentsList.append(EmailAttachment::fromMap(entry.toMap()));
        }
    }
    m.conversationId = emailOptionalText(data, QStringLiteral("conversationId"));
    m.contactName = emailText(data, QStringLiteral("contactName"));
    m.byName = emailText(data, QStringLiteral("byName"));
    m.byUid = emailText(data, QStringLiteral("byUid"));
    m.inReplyToId = emailOptionalText(data, QStringLiteral("inReplyToId"));
    return m;
}

QString EmailMessage::displayName() const
{
    if (!contactName.isEmpty())
        return contactName;
    if (isIncoming)
        return fromName.isEmpty() ? from : fromName;
    return to;
}

std::optional<int> EmailMessage::heuresAvantPurge(const QDateTime& now) const
{
    if (!isSpam || !spamAt)
        return std::nullopt;
    // Truncated towards zero: a spamAt to come gives more than 24.
    const qint64 hours = spamAt->msecsTo(now) / kEmailHeureMs;
    // With spamAt 5 h 59 min ago, hours is 5 and 19 remain; at 25 h 30 min, left is -1 and the
    // result is 0. A nullopt means that no countdown applies, which callers must tell apart from
    // 0.
    const qint64 left = 24 - hours;
    if (left < 0)
        return 0;
    return int(std::min<qint64>(left, std::numeric_limits<int>::max()));
}

QString cleanAttachmentName(const QString& name)
{
    static const QString kEmailUnsafe = QStringLiteral("/\\?%*:|\"<>#");
    // Works on a copy and replaces one character by one, so the length is kept: "a/b?.pdf" becomes
    // "a_b_.pdf".
    QString out = name;
    for (QChar& c : out) {
        if (kEmailUnsafe.contains(c))
            c = u'_';
    }
    return out;
}

// The first match wins, so the order matters: an "image/" type beats a ".pdf" name, while a ".pdf"
// name beats an "audio/" type. Spreadsheets and word-processor files are recognised by extension
// only, whatever their content type.
QString iconFor(const QString& contentType, const QString& name)
{
    const QString lower = name.toLower();
    if (contentType.startsWith(QLatin1String("image/")))
        return QStringLiteral("image");
    if (contentType == u"application/pdf" || lower.endsWith(QLatin1String(".pdf")))
        return QStringLiteral("picture_as_pdf");
    if (contentType.startsWith(QLatin1String("audio/")))
        return QStringLiteral("music_note");
    if (contentType.startsWith(QLatin1String("video/")))
        return QStringLiteral("videocam");
    if (lower.endsWith(QLatin1String(".xlsx")) || lower.endsWith(QLatin1String(".xls")) ||
        lower.endsWith(QLatin1String(".csv")))
        return QStringLiteral("table_chart");
    if (lower.endsWith(QLatin1String(".doc")) || lower.endsWith(QLatin1String(".docx")))
        return QStringLiteral("description");
    return QStringLiteral("insert_drive_file");
}

} // namespace zerya::models
