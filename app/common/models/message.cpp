/*
 * Converts a message between its cloud document and the Message struct. Three tables pair the
 * enumerators with their stored words, and both directions of the conversion go through them.
 * fromMap replaces missing required fields with defaults and leaves missing optional ones empty,
 * apart from wamid; toMap writes the fields back under the same keys. The document id is not among
 * those keys, so a caller must keep it and pass it to fromMap again.
 */
#include "common/models/message.h"

#include "base/values.h"
#include "common/models/record_reading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zerya::models {

namespace {

// Each table serves both fromText and toText, so the word written is the word read back. Changing
// a word here would make documents already stored with the old one read as the fallback.
constexpr values::EnumName<MessageDirection> kDirections[] = {
    {MessageDirection::Incoming, "incoming"},
    {MessageDirection::Outgoing, "outgoing"},
};

// A new enumerator needs its row here, since reading and writing both look it up in this table.
constexpr values::EnumName<MessageType> kTypes[] = {
    {MessageType::Text, "text"},         {MessageType::Image, "image"},
    {MessageType::Audio, "audio"},       {MessageType::Video, "video"},
    {MessageType::Document, "document"}, {MessageType::Template, "template"},
    {MessageType::Interactive, "interactive"}, {MessageType::System, "system"},
};

constexpr values::EnumName<MessageStatus> kStatuses[] = {
    {MessageStatus::Queued, "queued"},       {MessageStatus::Pending, "pending"},
    {MessageStatus::Sent, "sent"},           {MessageStatus::Delivered, "delivered"},
    {MessageStatus::Read, "read"},           {MessageStatus::Failed, "failed"},
};

// The text form of one button label: texts as they are, numbers and flags
// as written, null as "null", lists and maps as compact JSON.
QString labelText(const QVariant& v)
{
    // Tested before the switch, whose cases take the variant to hold a value.
    if (reading::isNull(v))
        return QStringLiteral("null");
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A list holding "Oui" and 1 becomes the label ["Oui",1].
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(v.toList())).toJson(QJsonDocument::Compact));
    // QJsonObject is built from a QVariantMap, so a hash is turned into a map first. Its keys come
    // out sorted, which keeps the label the same whatever the hash order.
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return QString::fromUtf8(
            QJsonDocument(QJsonObject::fromVariantMap(values::asMap(v))).toJson(QJsonDocument::Compact));
    // Numbers end here; toString is the second try when asText gives an empty text.
    default: {
        const QString t = values::asText(v);
        return t.isEmpty() ? v.toString() : t;
    }
    }
}

// Buttons are kept only when the value is a list; each element by its text form.
std::optional<QStringList> buttons(const QVariant& v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    // No value means "not a list" and stays distinct from an empty list, which is returned as a
    // list without labels.
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList out;
    for (const QVariant& item : v.toList())
        out.append(labelText(item));
    return out;
}

} // namespace

// The type of the fallback selects the overload, and with it the table that is searched.
MessageDirection fromText(QStringView text, MessageDirection fallback)
{
    return values::enumFromText(kDirections, text, fallback);
}
MessageType fromText(QStringView text, MessageType fallback)
{
    return values::enumFromText(kTypes, text, fallback);
}
MessageStatus fromText(QStringView text, MessageStatus fallback)
{
    return values::enumFromText(kStatuses, text, fallback);
}

QString toText(MessageDirection value)
{
    return values::enumToText(kDirections, value);
}
QString toText(MessageType value)
{
    return values::enumToText(kTypes, value);
}
QString toText(MessageStatus value)
{
    return values::enumToText(kStatuses, value);
}

// Built on toText, so the word in a log is the one found in the stored document.
QString logText(MessageDirection value)
{
    return u"MessageDirection."_qs + toText(value);
}
QString logText(MessageType value)
{
    return u"MessageType."_qs + toText(value);
}
QString logText(MessageStatus value)
{
    return u"MessageStatus."_qs + toText(value);
}

Message Message::fromMap(const QVariantMap& data, const QString& id, const QString& parentConversationId)
{
    const auto text = [&data](const char* key) { return reading::text(data, QString::fromLatin1(key)); };

    Message m;
    m.id = id;
    m.conversationId = text("conversationId").value_or(parentConversationId);
    // The view points into a temporary string that lives until the end of this full expression,
    // long enough for the call. Storing the view in a variable first would leave it dangling. A
    // missing key gives an empty text, which matches no row and yields the fallback.
    m.direction = fromText(QStringView(text("direction").value_or(QString())), MessageDirection::Incoming);
    m.type = fromText(QStringView(text("type").value_or(QString())), MessageType::Text);
    m.text = text("text").value_or(QString());
    // A fresh local write holds a null server time until the server answers.
    const QVariant at = data.value(u"timestamp"_qs);
    // Only a null timestamp brings in clientAt. A timestamp that is present but gives no time goes
    // straight to the epoch, so the field is set in every case.
    m.timestamp = reading::cloudTimestamp(reading::isNull(at) ? data.value(u"clientAt"_qs) : at)
                      .value_or(reading::epochStart());
    m.status = fromText(QStringView(text("status").value_or(QString())), MessageStatus::Sent);
    m.mediaUrl = text("mediaUrl");
    m.mimeType = text("mimeType");
    m.caption = text("caption");
    m.mediaSize = reading::truncatedNumber(data, u"mediaSize"_qs);
    m.mediaDurationMs = reading::truncatedNumber(data, u"mediaDurationMs"_qs);
    m.agentName = text("agentName");
    // A message read from a document therefore has a wamid in every case, even when the document
    // holds none.
    m.wamid = text("wamid").value_or(id);
    m.replyToWamid = text("replyToWamid");
    m.replyToText = text("replyToText");
    m.replyToFromMe = reading::boolean(data, u"replyToFromMe"_qs);
    m.templateHeader = text("templateHeader");
    m.templateFooter = text("templateFooter");
    m.templateButtons = buttons(data.value(u"templateButtons"_qs));
    m.reaction = text("reaction");
    m.localPath = text("localPath");
    m.transcript = text("transcript");
    return m;
}

// The time goes out in UTC under "timestamp" alone; "clientAt" is read by fromMap but not written
// here.
QVariantMap Message::toMap() const
{
    QVariantMap m{
        {u"conversationId"_qs, conversationId},
        {u"direction"_qs, toText(direction)},
        {u"type"_qs, toText(type)},
        {u"text"_qs, text},
        {u"timestamp"_qs, timestamp.toUTC()},
        {u"status"_qs, toText(status)},
    };
    reading::putText(m, u"mediaUrl"_qs, mediaUrl);
    reading::putText(m, u"mimeType"_qs, mimeType);
    reading::putText(m, u"caption"_qs, caption);
    // The key is left out when there is no size, whereas a size of 0 is written: the test is on
    // presence, not on the number.
    if (mediaSize)
        m.insert(u"mediaSize"_qs, *mediaSize);
    if (mediaDurationMs)
        m.insert(u"mediaDurationMs"_qs, *mediaDurationMs);
    reading::putText(m, u"agentName"_qs, agentName);
    reading::putText(m, u"wamid"_qs, wamid);
    reading::putText(m, u"replyToWamid"_qs, replyToWamid);
    reading::putText(m, u"replyToText"_qs, replyToText);
    if (replyToFromMe)
        m.insert(u"replyToFromMe"_qs, *replyToFromMe);
    reading::putText(m, u"templateHeader"_qs, templateHeader);
    reading::putText(m, u"templateFooter"_qs, templateFooter);
    // An empty list is still written, so that it reads back as an empty list and not as no
    // buttons.
    if (templateButtons) {
        QVariantList labels;
        for (const QString& label : *templateButtons)
            labels.append(label);
        m.insert(u"templateButtons"_qs, labels);
    }
    reading::putText(m, u"reaction"_qs, reaction);
    reading::putText(m, u"localPath"_qs, localPath);
    reading::putText(m, u"transcript"_qs, transcript);
    return m;
}

} // namespace zerya::models
