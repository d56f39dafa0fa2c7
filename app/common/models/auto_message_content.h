#pragma once

// One message the system sends without a person typing it (welcome and away
// messages, keyword replies, follow-up steps, missed-call replies, the ad
// welcome message, quick replies): a text, at most one media file and
// optionally reply buttons or a list menu. Stored as a map inside the
// documents of the features that hold one.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace zerya::models {

// Stored texts: "none", "image", "video", "document", "audio".
enum class AutoMediaType { None, Image, Video, Document, Audio };
// Stored texts: "simple", "buttons", "list".
enum class AutoMessageKind { Simple, Buttons, List };

// Exact, case-sensitive; readers of stored texts pass None and Simple.
AutoMediaType fromText(QStringView text, AutoMediaType fallback);
AutoMessageKind fromText(QStringView text, AutoMessageKind fallback);
QString toText(AutoMediaType value);
QString toText(AutoMessageKind value);

// "📷 Image", "🎤 Audio", "🎬 Vidéo", "📄 Document"; "" for None.
QString mediaLabel(AutoMediaType type);

struct AutoMessageContent {
    // WhatsApp's limits: only these many options are written out.
    static constexpr int kMaxButtons = 3;
    static constexpr int kMaxListItems = 10;

    QString text; // may hold message variables such as "{client}"
    AutoMediaType mediaType = AutoMediaType::None;
    std::optional<QString> mediaUrl; // download URL in object storage
    std::optional<QString> mimeType;
    std::optional<qint64> mediaSize; // bytes
    std::optional<qint64> mediaDurationMs;
    std::optional<QString> fileName; // shown for a document
    AutoMessageKind kind = AutoMessageKind::Simple;
    // Both option lists stay whatever the kind, so that switching the kind
    // back and forth in an editor loses nothing; only the list of the
    // current kind is written out.
    QStringList buttons; // reply-button titles
    QString listButtonLabel; // opens the list menu
    QStringList listItems; // list-menu option titles

    // What a copy changes, written with designated initializers
    // (`c.copyWith({.text = t, .clearMedia = true})`): a field left empty
    // keeps its value. With clearMedia the copy has no media at all,
    // whatever media fields are set. Every member has a default so that
    // partial initialisation stays warning-free.
    struct Changes {
        std::optional<QString> text = std::nullopt;
        std::optional<AutoMediaType> mediaType = std::nullopt;
        std::optional<QString> mediaUrl = std::nullopt;
        std::optional<QString> mimeType = std::nullopt;
        std::optional<qint64> mediaSize = std::nullopt;
        std::optional<qint64> mediaDurationMs = std::nullopt;
        std::optional<QString> fileName = std::nullopt;
        std::optional<AutoMessageKind> kind = std::nullopt;
        std::optional<QStringList> buttons = std::nullopt;
        std::optional<QString> listButtonLabel = std::nullopt;
        std::optional<QStringList> listItems = std::nullopt;
        bool clearMedia = false;
    };

    // The empty content, for a feature that has no message yet.
    static AutoMessageContent empty() { return {}; }

    // The empty content for an empty map. Unknown media types and kinds read
    // as None and Simple; the sizes are truncated; the option lists keep the
    // text of each element except the empty ones (a value that is not a list
    // gives no options). Throws FormatError when a text key holds something
    // else than a text, or a size something else than a number.
    static AutoMessageContent fromMap(const QVariantMap& map);
    // Every key: text trimmed; media keys only with a media, else "none" and
    // nulls; fileName only for a document; the options of the current kind
    // trimmed, blank ones dropped, at most kMaxButtons / kMaxListItems; the
    // list label only for a list.
    QVariantMap toMap() const;

    AutoMessageContent copyWith(const Changes& changes) const;
    // The same content with no media and no file name.
    AutoMessageContent withoutMedia() const;

    // A media type other than None and a non-empty URL.
    bool hasMedia() const;
    bool isSimple() const { return kind == AutoMessageKind::Simple; }
    // There is something to send: for buttons and lists a text and one
    // non-blank option; otherwise a text or a media.
    bool isValid() const;
    // The media cannot travel inside the interactive message and goes just
    // before it: audio with buttons, or any media with a list.
    bool mediaGoesSeparately() const;
    // What a send uses, from the application or the server: the options of
    // the current kind trimmed, blank ones dropped, at most kMaxButtons /
    // kMaxListItems; and the kind, simple when buttons or a list lack a text
    // or an option.
    QStringList sentOptions() const;
    AutoMessageKind sentKind() const;
    // One line for settings lists, e.g. "📷 Image  🔘 2 bouton(s)  « Bonjour »";
    // "(vide)" when there is nothing. Counts include blank options.
    QString preview() const;

    bool operator==(const AutoMessageContent&) const = default;
};

} // namespace zerya::models
