/*
 * Reads and writes the stored form of an automatic message and works out what a send or a settings
 * list makes of it. Reading is tolerant about options: fromMap keeps blank ones and those beyond
 * the limits, and the cleaning happens on the way out. toMap and sentOptions both clean through
 * usable, so the stored and the sent options agree. hasMedia is the common gate for writing,
 * validity, preview and separate sending. Copies are independent values, and the original stays as
 * it was.
 */
#include "common/models/auto_message_content.h"

#include "base/values.h"
#include "common/models/record_reading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zerya::models {

namespace {

// One table serves both directions, so a written text reads back as the same value. Changing a
// text here would make documents already stored with it read as the fallback.
constexpr values::EnumName<AutoMediaType> kMediaTypes[] = {
    {AutoMediaType::None, "none"},         {AutoMediaType::Image, "image"}, {AutoMediaType::Video, "video"},
    {AutoMediaType::Document, "document"}, {AutoMediaType::Audio, "audio"},
};

constexpr values::EnumName<AutoMessageKind> kKinds[] = {
    {AutoMessageKind::Simple, "simple"},
    {AutoMessageKind::Buttons, "buttons"},
    {AutoMessageKind::List, "list"},
};

// The text of one option as stored: texts as they are, numbers and flags as
// written, null as "", lists and maps as compact JSON.
QString optionText(const QVariant& v)
{
    if (reading::isNull(v))
        return {};
    switch (v.typeId()) {
    // A string list is converted by toList first. A nested list holding "a" and 1 becomes the
    // single option ["a",1].
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(v.toList())).toJson(QJsonDocument::Compact));
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return QString::fromUtf8(
            QJsonDocument(QJsonObject::fromVariantMap(values::asMap(v))).toJson(QJsonDocument::Compact));
    default: {
        const QString t = values::asText(v);
        // An empty result may just mean a type that asText does not render, so toString gets a
        // second try. A text that really is empty stays empty, and options drops it.
        return t.isEmpty() ? v.toString() : t;
    }
    }
}

// A list's elements by their text, empty ones dropped; no list, no options.
QStringList options(const QVariant& v)
{
    // A lone text such as "Oui" gives no options rather than one.
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        return {};
    QStringList out;
    for (const QVariant& item : v.toList()) {
        const QString t = optionText(item);
        // No trimming here: a title of one space is kept, counts in preview, and is dropped later
        // by usable.
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

// Trimmed, blank ones dropped, at most `limit`.
QStringList usable(const QStringList& titles, int limit)
{
    QStringList out;
    for (const QString& title : titles) {
        // The limit counts kept titles, so blanks take no slot: with limit 3, "A", " ", "B", "C",
        // "D" gives A, B, C.
        if (out.size() >= limit)
            break;
        const QString t = title.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

// The titles of usable as a QVariantList, the same type as the empty list toMap writes for the
// other kinds.
QVariantList written(const QStringList& titles, int limit)
{
    QVariantList out;
    for (const QString& t : usable(titles, limit))
        out.append(t);
    return out;
}

// Agrees with usable giving at least one title for any limit above 0, since blanks take no slot
// there.
bool anyNonBlank(const QStringList& titles)
{
    for (const QString& title : titles) {
        if (!title.trimmed().isEmpty())
            return true;
    }
    return false;
}

// An unset optional becomes an invalid QVariant, so the key stays in the map with a null value.
template<class T>
QVariant nullable(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// The field takes the change when there is one.
template<class F, class C>
void keepOr(F& field, const std::optional<C>& change)
{
    // An empty text is still a change and clears the field. An optional field cannot be unset this
    // way, which is why clearMedia exists.
    if (change)
        field = *change;
}

} // namespace

// The type of `fallback` also selects the overload, since both fromText functions take the same
// text.
AutoMediaType fromText(QStringView text, AutoMediaType fallback)
{
    return values::enumFromText(kMediaTypes, text, fallback);
}
AutoMessageKind fromText(QStringView text, AutoMessageKind fallback)
{
    return values::enumFromText(kKinds, text, fallback);
}
QString toText(AutoMediaType value)
{
    return values::enumToText(kMediaTypes, value);
}
QString toText(AutoMessageKind value)
{
    return values::enumToText(kKinds, value);
}

// None gets an empty label, which preview leaves out.
QString mediaLabel(AutoMediaType type)
{
    switch (type) {
    case AutoMediaType::Image:
        return QStringLiteral("📷 Image");
    case AutoMediaType::Audio:
        return QStringLiteral("🎤 Audio");
    case AutoMediaType::Video:
        return QStringLiteral("🎬 Vidéo");
    case AutoMediaType::Document:
        return QStringLiteral("📄 Document");
    case AutoMediaType::None:
        break;
    }
    return {};
}

AutoMessageContent AutoMessageContent::fromMap(const QVariantMap& map)
{
    // Returns an optional: value_or below turns a missing text into an empty one, while the URL,
    // MIME type and file name keep missing and empty apart.
    const auto text = [&map](const char* key) { return reading::text(map, QString::fromLatin1(key)); };

    AutoMessageContent c;
    c.text = text("text").value_or(QString());
    // The view points into a temporary that lives until the end of this statement. Keeping the
    // view in a variable would leave it dangling.
    c.mediaType = fromText(QStringView(text("mediaType").value_or(QString())), AutoMediaType::None);
    c.mediaUrl = text("mediaUrl");
    c.mimeType = text("mimeType");
    c.mediaSize = reading::truncatedNumber(map, u"mediaSize"_qs);
    c.mediaDurationMs = reading::truncatedNumber(map, u"mediaDurationMs"_qs);
    c.fileName = text("fileName");
    c.kind = fromText(QStringView(text("kind").value_or(QString())), AutoMessageKind::Simple);
    c.buttons = options(map.value(u"buttons"_qs));
    c.listButtonLabel = text("listButtonLabel").value_or(QString());
    c.listItems = options(map.value(u"listItems"_qs));
    return c;
}

QVariantMap AutoMessageContent::toMap() const
{
    // The media keys stand or fall together: an Image with an empty URL is written as "none" with
    // null details, even if a size or MIME type is set.
    const bool media = hasMedia();
    // A file name left over on an image stays in the object but is written as null.
    const bool document = media && mediaType == AutoMediaType::Document;
    return {
        {u"text"_qs, text.trimmed()},
        {u"mediaType"_qs, toText(media ? mediaType : AutoMediaType::None)},
        {u"mediaUrl"_qs, media ? nullable(mediaUrl) : QVariant()},
        {u"mimeType"_qs, media ? nullable(mimeType) : QVariant()},
        {u"mediaSize"_qs, media ? nullable(mediaSize) : QVariant()},
        {u"mediaDurationMs"_qs, media ? nullable(mediaDurationMs) : QVariant()},
        {u"fileName"_qs, document ? nullable(fileName) : QVariant()},
        {u"kind"_qs, toText(kind)},
        {u"buttons"_qs, kind == AutoMessageKind::Buttons ? written(buttons, kMaxButtons) : QVariantList()},
        {u"listButtonLabel"_qs, kind == AutoMessageKind::List ? listButtonLabel.trimmed() : QString()},
        {u"listItems"_qs, kind == AutoMessageKind::List ? written(listItems, kMaxListItems) : QVariantList()},
    };
}

AutoMessageContent AutoMessageContent::copyWith(const Changes& changes) const
{
    AutoMessageContent c = *this;
    keepOr(c.text, changes.text);
    keepOr(c.mediaType, changes.mediaType);
    keepOr(c.mediaUrl, changes.mediaUrl);
    keepOr(c.mimeType, changes.mimeType);
    keepOr(c.mediaSize, changes.mediaSize);
    keepOr(c.mediaDurationMs, changes.mediaDurationMs);
    keepOr(c.fileName, changes.fileName);
    keepOr(c.kind, changes.kind);
    keepOr(c.buttons, changes.buttons);
    keepOr(c.listButtonLabel, changes.listButtonLabel);
    keepOr(c.listItems, changes.listItems);
    // Media is cleared last, on the changed copy. Done first, a mediaUrl in the same changes would
    // bring it back; text and kind changes survive either way.
    return changes.clearMedia ? c.withoutMedia() : c;
}

// The file name and sizes go too, so the result compares equal to the same content that had no
// media from the start.
AutoMessageContent AutoMessageContent::withoutMedia() const
{
    AutoMessageContent c = *this;
    c.mediaType = AutoMediaType::None;
    c.mediaUrl.reset();
    c.mimeType.reset();
    c.mediaSize.reset();
    c.mediaDurationMs.reset();
    c.fileName.reset();
    return c;
}

bool AutoMessageContent::hasMedia() const
{
    return mediaType != AutoMediaType::None && mediaUrl && !mediaUrl->isEmpty();
}

bool AutoMessageContent::isValid() const
{
    const bool hasText = !text.trimmed().isEmpty();
    switch (kind) {
    // A media does not make up for a missing text here: buttons with an image but a blank text are
    // invalid, although the same content of kind Simple is valid.
    case AutoMessageKind::Buttons:
        return hasText && anyNonBlank(buttons);
    case AutoMessageKind::List:
        return hasText && anyNonBlank(listItems);
    case AutoMessageKind::Simple:
        break;
    }
    return hasText || hasMedia();
}

QStringList AutoMessageContent::sentOptions() const
{
    if (kind == AutoMessageKind::Buttons)
        return usable(buttons, kMaxButtons);
    if (kind == AutoMessageKind::List)
        return usable(listItems, kMaxListItems);
    return {};
}

AutoMessageKind AutoMessageContent::sentKind() const
{
    // sentOptions follows the stored kind, not this result, so a send must read both: with kind
    // Buttons, a blank text and the button "Oui", sentOptions still gives "Oui" while this gives
    // Simple.
    if (kind != AutoMessageKind::Simple && (text.trimmed().isEmpty() || sentOptions().isEmpty()))
        return AutoMessageKind::Simple;
    return kind;
}

bool AutoMessageContent::mediaGoesSeparately() const
{
    if (!hasMedia())
        return false;
    // Buttons with an image keep it inside the message, buttons with audio do not, and a list
    // sends even an image apart. Simple is false for every media type.
    return (kind == AutoMessageKind::Buttons && mediaType == AutoMediaType::Audio) || kind == AutoMessageKind::List;
}

QString AutoMessageContent::preview() const
{
    QStringList parts;
    if (hasMedia()) {
        const QString label = mediaLabel(mediaType);
        if (!label.isEmpty())
            parts.append(label);
    }
    // Counts the titles held, not those sent: four buttons show as 4 although three go out. With
    // no button the part still reads 0, so "(vide)" appears only for kind Simple.
    if (kind == AutoMessageKind::Buttons)
        parts.append(QStringLiteral("🔘 %1 bouton(s)").arg(buttons.size()));
    if (kind == AutoMessageKind::List)
        parts.append(QStringLiteral("📋 %1 option(s)").arg(listItems.size()));
    const QString trimmed = text.trimmed();
    // The text is concatenated rather than passed through arg, so a "%1" typed in it stays as it
    // is.
    if (!trimmed.isEmpty())
        parts.append(u"« "_qs + trimmed + u" »"_qs);
    return parts.isEmpty() ? QStringLiteral("(vide)") : parts.join(u"  ");
}

} // namespace zerya::models
