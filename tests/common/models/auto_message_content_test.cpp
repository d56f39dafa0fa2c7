/*
 * Checks AutoMessageContent, a message made of a text, an optional media, and buttons or list
 * items, as it is read, written, copied, validated, previewed and reduced to what a send uses. The
 * helpers simple, withButtons, withList and withMedia build the inputs, and the table-driven tests
 * put the row's name in SCOPED_TRACE so that a failure points at it. Reading is lenient with
 * options: blank ones and those of another kind stay in the object. Trimming, limiting and
 * dropping happen in toMap and sentOptions, so a written form reads back equal only if the content
 * was already tidy.
 */
#include "common/models/auto_message_content.h"
#include "common/models/record_reading.h"

#include "printers.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

// Default for withMedia: a case has a filled URL unless it passes its own, an empty text or
// std::nullopt.
const QString kUrl = QStringLiteral("https://stockage.example/tenants/t1/config/welcome/photo.jpg");

AutoMessageContent simple(const QString& text)
{
    AutoMessageContent c;
    c.text = text;
    return c;
}

// Takes the content by value and returns the changed copy, so helpers nest, as in
// withMedia(withList(...), type). A type can be combined with std::nullopt or an empty URL to
// build content that names a media type but has no media to send.
AutoMessageContent withMedia(AutoMessageContent c, AutoMediaType type, std::optional<QString> url = kUrl)
{
    c.mediaType = type;
    c.mediaUrl = std::move(url);
    return c;
}

// Leaves the list fields empty. Cases about leftovers from another kind add them by hand
// afterwards.
AutoMessageContent withButtons(const QString& text, const QStringList& buttons)
{
    AutoMessageContent c = simple(text);
    c.kind = AutoMessageKind::Buttons;
    c.buttons = buttons;
    return c;
}

// The label has a filled default so that cases about the items needn't give one.
AutoMessageContent withList(const QString& text, const QStringList& items, const QString& label = u"Choisir"_qs)
{
    AutoMessageContent c = simple(text);
    c.kind = AutoMessageKind::List;
    c.listItems = items;
    c.listButtonLabel = label;
    return c;
}

// The type check matters as much as the conversion. A QStringList would convert just as well, and
// a missing key would give an empty list, so without it a change in the written type or a lost key
// could pass.
QStringList strings(const QVariant& v)
{
    EXPECT_EQ(v.typeId(), QMetaType::QVariantList);
    return v.toStringList();
}

// The complete set of keys in the written form. ToMapWritesEveryKey compares the map's size with
// the length of this array, so a key added to toMap has to be added here as well.
const char* const kAllKeys[] = {"text",    "mediaType", "mediaUrl", "mimeType",        "mediaSize", "mediaDurationMs",
                                "fileName", "kind",     "buttons",  "listButtonLabel", "listItems"};

} // namespace

TEST(AutoMessageEnums, StoredTextsReadBackAndUnknownTextsFallBack)
{
    const std::pair<AutoMediaType, const char*> media[] = {
        {AutoMediaType::None, "none"},         {AutoMediaType::Image, "image"}, {AutoMediaType::Video, "video"},
        {AutoMediaType::Document, "document"}, {AutoMediaType::Audio, "audio"},
    };
    for (const auto& [value, text] : media) {
        SCOPED_TRACE(text);
        EXPECT_EQ(toText(value), text);
        // The fallback is Video and not None, so a "none" that wasn't recognised comes back as
        // Video and fails instead of passing by luck. The kinds below use Buttons for the same
        // reason, which exposes an unrecognised "simple".
        EXPECT_EQ(fromText(QString::fromLatin1(text), AutoMediaType::Video), value);
    }
    const std::pair<AutoMessageKind, const char*> kinds[] = {
        {AutoMessageKind::Simple, "simple"}, {AutoMessageKind::Buttons, "buttons"}, {AutoMessageKind::List, "list"}};
    for (const auto& [value, text] : kinds) {
        SCOPED_TRACE(text);
        EXPECT_EQ(toText(value), text);
        EXPECT_EQ(fromText(QString::fromLatin1(text), AutoMessageKind::Buttons), value);
    }
    // Matching is exact: a capital letter or a single space before or after makes a text unknown,
    // and the caller's fallback is returned.
    for (const char* unknown : {"", "Image", "sticker", " image"})
        EXPECT_EQ(fromText(QString::fromLatin1(unknown), AutoMediaType::None), AutoMediaType::None) << unknown;
    for (const char* unknown : {"", "Simple", "menu", "buttons "})
        EXPECT_EQ(fromText(QString::fromLatin1(unknown), AutoMessageKind::Simple), AutoMessageKind::Simple) << unknown;
}

// The Preview test expects these same labels at the start of its texts, so changing one means
// changing both.
TEST(AutoMessageEnums, MediaLabels)
{
    EXPECT_EQ(mediaLabel(AutoMediaType::Image), u"📷 Image"_qs);
    EXPECT_EQ(mediaLabel(AutoMediaType::Audio), u"🎤 Audio"_qs);
    EXPECT_EQ(mediaLabel(AutoMediaType::Video), u"🎬 Vidéo"_qs);
    EXPECT_EQ(mediaLabel(AutoMediaType::Document), u"📄 Document"_qs);
    EXPECT_EQ(mediaLabel(AutoMediaType::None), u""_qs);
}

TEST(AutoMessageContent, EmptyContentAndEmptyMap)
{
    const AutoMessageContent e = AutoMessageContent::empty();
    // Absent media details are optionals without a value, while text and listButtonLabel are empty
    // texts. The written form keeps this difference, with null for the first and an empty text for
    // the second.
    EXPECT_EQ(e.text, u""_qs);
    EXPECT_EQ(e.mediaType, AutoMediaType::None);
    EXPECT_FALSE(e.mediaUrl);
    EXPECT_FALSE(e.mimeType);
    EXPECT_FALSE(e.mediaSize);
    EXPECT_FALSE(e.mediaDurationMs);
    EXPECT_FALSE(e.fileName);
    EXPECT_EQ(e.kind, AutoMessageKind::Simple);
    EXPECT_TRUE(e.buttons.isEmpty());
    EXPECT_EQ(e.listButtonLabel, u""_qs);
    EXPECT_TRUE(e.listItems.isEmpty());
    EXPECT_FALSE(e.hasMedia());
    EXPECT_TRUE(e.isSimple());
    EXPECT_FALSE(e.isValid());
    EXPECT_EQ(e.preview(), u"(vide)"_qs);

    EXPECT_EQ(AutoMessageContent::fromMap({}), e);

    // A key holding null must read like a missing key. toMap writes null for absent media details,
    // so without this rule an empty content wouldn't survive being written and read again.
    QVariantMap nulls;
    for (const char* key : kAllKeys)
        nulls.insert(QString::fromLatin1(key), QVariant::fromValue(nullptr));
    EXPECT_EQ(AutoMessageContent::fromMap(nulls), e);
}

TEST(AutoMessageContent, ReadsEveryField)
{
    const QVariantMap map{
        {"text", "Bonjour {client}"},
        {"mediaType", "document"},
        {"mediaUrl", kUrl},
        {"mimeType", "application/pdf"},
        {"mediaSize", 1234.9},
        {"mediaDurationMs", 5000},
        {"fileName", "tarifs.pdf"},
        {"kind", "list"},
        {"buttons", QVariantList{"Oui", "Non"}},
        {"listButtonLabel", "Voir le menu"},
        {"listItems", QVariantList{"Pain", "  ", "Lait"}},
    };
    const AutoMessageContent c = AutoMessageContent::fromMap(map);
    EXPECT_EQ(c.text, u"Bonjour {client}"_qs);
    EXPECT_EQ(c.mediaType, AutoMediaType::Document);
    EXPECT_EQ(c.mediaUrl, kUrl);
    EXPECT_EQ(c.mimeType, u"application/pdf"_qs);
    // Stored as 1234.9: the decimals are cut, not rounded to 1235.
    EXPECT_EQ(c.mediaSize, 1234);
    EXPECT_EQ(c.mediaDurationMs, 5000);
    EXPECT_EQ(c.fileName, u"tarifs.pdf"_qs);
    EXPECT_EQ(c.kind, AutoMessageKind::List);
    EXPECT_EQ(c.buttons, (QStringList{"Oui", "Non"})); // kept although the kind is a list
    EXPECT_EQ(c.listButtonLabel, u"Voir le menu"_qs);
    EXPECT_EQ(c.listItems, (QStringList{"Pain", "  ", "Lait"})); // blank entries survive reading
}

TEST(AutoMessageContent, UnknownTextsAndNumbersReadTolerantly)
{
    // Unknown texts fall back to None and Simple without an error. The size -7.8 becomes -7, so
    // cutting goes towards zero and not down to -8, and a negative number is kept. The duration is
    // 2 to the power 40, or 1,099,511,627,776, which doesn't fit in 32 bits.
    const AutoMessageContent c = AutoMessageContent::fromMap(
        {{"mediaType", "sticker"}, {"kind", "carousel"}, {"mediaSize", -7.8}, {"mediaDurationMs", qint64(1) << 40}});
    EXPECT_EQ(c.mediaType, AutoMediaType::None);
    EXPECT_EQ(c.kind, AutoMessageKind::Simple);
    EXPECT_EQ(c.mediaSize, -7);
    EXPECT_EQ(c.mediaDurationMs, qint64(1) << 40);
}

// Reading drops nulls and empty texts but doesn't trim, so " " and " Non " stay as they are. Other
// elements become text: 2.5 gives "2.5", and a nested list gives its JSON form. A value that isn't
// a list yields no options and no error, even if it is a map with a usable title inside.
TEST(AutoMessageContent, OptionListsKeepTheTextOfEachElementButEmptyOnes)
{
    const struct {
        const char* name;
        QVariant stored;
        QStringList expected;
    } cases[] = {
        {"missing", QVariant(), {}},
        {"a text instead of a list", "Oui", {}},
        {"a number instead of a list", 3, {}},
        {"a map instead of a list", QVariantMap{{"0", "Oui"}}, {}},
        {"null, empty and one title", QVariantList{QVariant::fromValue(nullptr), "", "Oui"}, {"Oui"}},
        {"spaces survive", QVariantList{" ", " Non "}, {" ", " Non "}},
        {"numbers and flags as written", QVariantList{12, 2.5, true}, {"12", "2.5", "true"}},
        {"nested list as JSON", QVariantList{QVariantList{"a", 1}}, {"[\"a\",1]"}},
        {"string list", QStringList{"A", "", "B"}, {"A", "B"}},
    };
    // The same rows run against both keys, so buttons and listItems have to follow one reading
    // rule.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AutoMessageContent::fromMap({{"buttons", c.stored}}).buttons, c.expected);
        EXPECT_EQ(AutoMessageContent::fromMap({{"listItems", c.stored}}).listItems, c.expected);
    }
}

// Text and number keys are strict where option lists are lenient. An unknown text under mediaType
// falls back to None, but a number there throws; the text "1234" isn't converted for mediaSize
// either.
TEST(AutoMessageContent, WrongTypesUnderTextOrNumberKeysAreFormatErrors)
{
    const struct {
        const char* key;
        QVariant value;
    } wrong[] = {
        {"text", 12},
        {"text", QVariantList{"Bonjour"}},
        {"mediaType", 1},
        {"mediaUrl", QVariantMap{{"url", "x"}}},
        {"mimeType", true},
        {"fileName", 3.5},
        {"kind", false},
        {"listButtonLabel", QVariantList{}},
        {"mediaSize", "1234"},
        {"mediaDurationMs", true},
    };
    for (const auto& c : wrong) {
        SCOPED_TRACE(c.key);
        // EXPECT_THROW would only check the type of the exception. Catching it by hand also allows
        // checking that the error names the key at fault, and ADD_FAILURE is reached only when
        // nothing was thrown.
        try {
            AutoMessageContent::fromMap({{c.key, c.value}});
            ADD_FAILURE() << "no format error";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.key(), c.key);
        }
    }
}

TEST(AutoMessageContent, ToMapWritesEveryKey)
{
    // An empty content and a list with an image must give the same eleven keys. The size check
    // catches an extra key, the loop a missing one.
    for (const AutoMessageContent& c : {AutoMessageContent::empty(), withMedia(withList("Menu", {"A"}), AutoMediaType::Image)}) {
        const QVariantMap m = c.toMap();
        EXPECT_EQ(m.size(), int(std::size(kAllKeys)));
        for (const char* key : kAllKeys)
            EXPECT_TRUE(m.contains(QString::fromLatin1(key))) << key;
    }
    const QVariantMap e = AutoMessageContent::empty().toMap();
    EXPECT_EQ(e.value("text"), u""_qs);
    EXPECT_EQ(e.value("mediaType"), u"none"_qs);
    EXPECT_EQ(e.value("kind"), u"simple"_qs);
    EXPECT_EQ(e.value("listButtonLabel"), u""_qs);
    EXPECT_TRUE(strings(e.value("buttons")).isEmpty());
    EXPECT_TRUE(strings(e.value("listItems")).isEmpty());
    // value() returns an invalid QVariant for a key that isn't in the map, so the contains()
    // checks above are what show that these nulls are really written.
    for (const char* key : {"mediaUrl", "mimeType", "mediaSize", "mediaDurationMs", "fileName"})
        EXPECT_TRUE(reading::isNull(e.value(QString::fromLatin1(key)))) << key;
}

TEST(AutoMessageContent, ToMapWritesMediaKeysOnlyWithAMedia)
{
    // Fills in all the media details whatever the type or URL, so a null in the written map comes
    // from a choice made by toMap and not from a gap in the input. The spaces around the text let
    // each row check trimming as well.
    const auto full = [](AutoMediaType type, std::optional<QString> url) {
        AutoMessageContent c = withMedia(simple(u"  Voici nos tarifs  "_qs), type, std::move(url));
        c.mimeType = u"application/pdf"_qs;
        c.mediaSize = 2048;
        c.mediaDurationMs = 3000;
        c.fileName = u"tarifs.pdf"_qs;
        return c;
    };
    const struct {
        const char* name;
        AutoMessageContent content;
        const char* mediaType; // nullptr: no media written
        // Whether the file name is expected in the map. Among these rows only the document with a
        // URL keeps it; the image, audio and video rows lose it although they were given one.
        bool fileName;
    } cases[] = {
        {"document", full(AutoMediaType::Document, kUrl), "document", true},
        {"image with a file name", full(AutoMediaType::Image, kUrl), "image", false},
        {"audio", full(AutoMediaType::Audio, kUrl), "audio", false},
        {"video", full(AutoMediaType::Video, kUrl), "video", false},
        {"image with an empty URL", full(AutoMediaType::Image, u""_qs), nullptr, false},
        {"image without URL", full(AutoMediaType::Image, std::nullopt), nullptr, false},
        {"document without URL", full(AutoMediaType::Document, std::nullopt), nullptr, false},
        {"URL but no type", full(AutoMediaType::None, kUrl), nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap m = c.content.toMap();
        EXPECT_EQ(m.value("text"), u"Voici nos tarifs"_qs);
        // A media is written only with both a type and a non-empty URL. If either is lacking, the
        // type itself is written as none and the details as null, so the map never pairs a media
        // type with a missing URL in these rows.
        if (c.mediaType) {
            EXPECT_EQ(m.value("mediaType"), QString::fromLatin1(c.mediaType));
            EXPECT_EQ(m.value("mediaUrl"), kUrl);
            EXPECT_EQ(m.value("mimeType"), u"application/pdf"_qs);
            EXPECT_EQ(m.value("mediaSize").toLongLong(), 2048);
            EXPECT_EQ(m.value("mediaDurationMs").toLongLong(), 3000);
        } else {
            EXPECT_EQ(m.value("mediaType"), u"none"_qs);
            for (const char* key : {"mediaUrl", "mimeType", "mediaSize", "mediaDurationMs"})
                EXPECT_TRUE(reading::isNull(m.value(QString::fromLatin1(key)))) << key;
        }
        if (c.fileName)
            EXPECT_EQ(m.value("fileName"), u"tarifs.pdf"_qs);
        else
            EXPECT_TRUE(reading::isNull(m.value("fileName")));
    }

    // Media fields left empty stay null even with a media.
    const QVariantMap bare = withMedia(simple(u"x"_qs), AutoMediaType::Document).toMap();
    EXPECT_EQ(bare.value("mediaType"), u"document"_qs);
    for (const char* key : {"mimeType", "mediaSize", "mediaDurationMs", "fileName"})
        EXPECT_TRUE(reading::isNull(bare.value(QString::fromLatin1(key)))) << key;
}

TEST(AutoMessageContent, ToMapWritesOnlyTheOptionsOfTheCurrentKind)
{
    // Blanks are skipped before the limit of three is applied: Oui, Non and Peut-être are kept and
    // Plus tard is dropped. Cutting to three entries first would leave only Oui and Non.
    const QStringList titles{" Oui ", "", "Non", "   ", "Peut-être", "Plus tard"};
    // Thirteen entries with a blank in third place. Dropping the blank first gives 1 to 10; taking
    // the first ten entries and then dropping it would stop at 9.
    const QStringList twelve{"1", "2", " ", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    const struct {
        const char* name;
        AutoMessageContent content;
        const char* kind;
        QStringList buttons;
        const char* label;
        QStringList items;
    } cases[] = {
        {"buttons: first three non-blank, trimmed", withButtons(u"Bonjour"_qs, titles), "buttons",
         {"Oui", "Non", "Peut-être"}, "", {}},
        {"list: first ten non-blank, label trimmed", withList(u"Menu"_qs, twelve, u"  Voir  "_qs), "list", {}, "Voir",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"list with an empty label", withList(u"Menu"_qs, {"A"}, u""_qs), "list", {}, "", {"A"}},
        {"simple with leftovers", [&] {
             // Builds a content that still carries a full list and buttons after its kind went
             // back to Simple. The leftovers stay in the object and are left out only by toMap,
             // label included. The lambda is called on the spot because the row needs a finished
             // value.
             AutoMessageContent c = withList(u"Menu"_qs, twelve);
             c.buttons = titles;
             c.kind = AutoMessageKind::Simple;
             return c;
         }(),
         "simple", {}, "", {}},
        {"buttons with list leftovers", [&] {
             // The reverse mix: the kind is Buttons, and the list items and label set below must
             // not reach the map.
             AutoMessageContent c = withButtons(u"Bonjour"_qs, {"A", "B"});
             c.listItems = twelve;
             c.listButtonLabel = u"Voir"_qs;
             return c;
         }(),
         "buttons", {"A", "B"}, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap m = c.content.toMap();
        EXPECT_EQ(m.value("kind"), QString::fromLatin1(c.kind));
        EXPECT_EQ(strings(m.value("buttons")), c.buttons);
        EXPECT_EQ(m.value("listButtonLabel"), QString::fromUtf8(c.label));
        EXPECT_EQ(strings(m.value("listItems")), c.items);
    }
}

TEST(AutoMessageContent, WrittenFormReadsBack)
{
    // Equality holds because toMap has nothing to change here: the text and both titles are
    // trimmed, there are fewer than four buttons, no list fields are set and the media has its
    // URL. fileName is left unset, since a video wouldn't keep it when written.
    AutoMessageContent c = withMedia(withButtons(u"Bonjour {client}"_qs, {"Oui", "Non"}), AutoMediaType::Video);
    c.mimeType = u"video/mp4"_qs;
    c.mediaSize = 10'000'000;
    c.mediaDurationMs = 12'500;
    EXPECT_EQ(AutoMessageContent::fromMap(c.toMap()), c);
    EXPECT_EQ(AutoMessageContent::fromMap(AutoMessageContent::empty().toMap()), AutoMessageContent::empty());
}

TEST(AutoMessageContent, CopyWithKeepsWhatIsNotGiven)
{
    AutoMessageContent base = withMedia(withButtons(u"Bonjour"_qs, {"Oui"}), AutoMediaType::Document);
    base.fileName = u"tarifs.pdf"_qs;
    base.listItems = {"A"};

    // An empty argument set changes nothing: a field that isn't named counts as not given, not as
    // a request to empty it.
    EXPECT_EQ(base.copyWith({}), base);

    // Designated initializers have to follow the order in which the argument struct declares its
    // fields, so a new argument must be placed accordingly in these calls.
    const AutoMessageContent list = base.copyWith({.kind = AutoMessageKind::List, .listButtonLabel = u"Voir"_qs});
    AutoMessageContent expected = base;
    expected.kind = AutoMessageKind::List;
    expected.listButtonLabel = u"Voir"_qs;
    EXPECT_EQ(list, expected);
    EXPECT_EQ(list.buttons, QStringList{"Oui"}); // switching the kind loses nothing

    // kind is the one content field not named here, and it must stay Buttons. listItems is given
    // as an empty list, which is a value like any other and clears the "A" held by base.
    const AutoMessageContent changed = base.copyWith({.text = u"Salut"_qs,
                                                      .mediaType = AutoMediaType::Image,
                                                      .mediaUrl = u"https://x/y.png"_qs,
                                                      .mimeType = u"image/png"_qs,
                                                      .mediaSize = 10,
                                                      .mediaDurationMs = 20,
                                                      .fileName = u"y.png"_qs,
                                                      .buttons = QStringList{"A", "B"},
                                                      .listItems = QStringList{}});
    EXPECT_EQ(changed.text, u"Salut"_qs);
    EXPECT_EQ(changed.mediaType, AutoMediaType::Image);
    EXPECT_EQ(changed.mediaUrl, u"https://x/y.png"_qs);
    EXPECT_EQ(changed.mimeType, u"image/png"_qs);
    EXPECT_EQ(changed.mediaSize, 10);
    EXPECT_EQ(changed.mediaDurationMs, 20);
    EXPECT_EQ(changed.fileName, u"y.png"_qs);
    EXPECT_EQ(changed.kind, AutoMessageKind::Buttons);
    EXPECT_EQ(changed.buttons, (QStringList{"A", "B"}));
    EXPECT_TRUE(changed.listItems.isEmpty());
}

TEST(AutoMessageContent, ClearMediaWinsOverMediaArguments)
{
    AutoMessageContent base = withMedia(simple(u"Bonjour"_qs), AutoMediaType::Document);
    base.mimeType = u"application/pdf"_qs;
    base.mediaSize = 1;
    base.mediaDurationMs = 2;
    base.fileName = u"a.pdf"_qs;

    // clearMedia beats the media arguments passed beside it and also clears the details not
    // mentioned, here the MIME type, size and duration. The text argument is still applied, so
    // clearing the media and changing the text can be done in one call.
    const AutoMessageContent c = base.copyWith(
        {.text = u"Salut"_qs, .mediaType = AutoMediaType::Image, .mediaUrl = kUrl, .fileName = u"b.png"_qs, .clearMedia = true});
    EXPECT_FALSE(c.hasMedia());
    EXPECT_EQ(c.mediaType, AutoMediaType::None);
    EXPECT_FALSE(c.mediaUrl);
    EXPECT_FALSE(c.mimeType);
    EXPECT_FALSE(c.mediaSize);
    EXPECT_FALSE(c.mediaDurationMs);
    EXPECT_FALSE(c.fileName);
    EXPECT_EQ(c.text, u"Salut"_qs);
    // withoutMedia() must leave exactly what a content that never had a media looks like.
    EXPECT_EQ(base.withoutMedia(), simple(u"Bonjour"_qs));
}

// hasMedia() needs both a type and a non-empty URL. A simple message is valid with either a
// non-blank text or such a media. Buttons and lists need a non-blank text and at least one
// non-blank option of their own kind; a media doesn't replace the text there, as the row "buttons
// with media but no text" shows. An empty list label doesn't make a list invalid.
TEST(AutoMessageContent, HasMediaAndValidity)
{
    const struct {
        const char* name;
        AutoMessageContent content;
        bool hasMedia;
        bool valid;
    } cases[] = {
        {"simple text", simple(u"Bonjour"_qs), false, true},
        {"simple blank text", simple(u"  \n "_qs), false, false},
        {"simple media alone", withMedia(simple(u" "_qs), AutoMediaType::Audio), true, true},
        {"simple image with empty URL", withMedia(simple(u""_qs), AutoMediaType::Image, u""_qs), false, false},
        {"simple image with empty URL and text", withMedia(simple(u"Hi"_qs), AutoMediaType::Image, u""_qs), false,
         true},
        {"URL without type", withMedia(simple(u""_qs), AutoMediaType::None), false, false},
        {"buttons", withButtons(u"Choisissez"_qs, {"", " Oui "}), false, true},
        {"buttons all blank", withButtons(u"Choisissez"_qs, {"", "  "}), false, false},
        {"buttons without text", withButtons(u" "_qs, {"Oui"}), false, false},
        {"buttons with media but no text", withMedia(withButtons(u""_qs, {"Oui"}), AutoMediaType::Image), true, false},
        {"buttons with only list items", [] {
             // The kind is Buttons but the only option is a list item. Options of the other kind
             // don't count, so the content isn't valid; the list row with only buttons checks the
             // same the other way round.
             AutoMessageContent c = withButtons(u"Choisissez"_qs, {});
             c.listItems = {"A"};
             return c;
         }(),
         false, false},
        {"list with empty label", withList(u"Menu"_qs, {"Pain"}, u""_qs), false, true},
        {"list all blank", withList(u"Menu"_qs, {" "}), false, false},
        {"list without text", withList(u""_qs, {"Pain"}), false, false},
        {"list with only buttons", [] {
             AutoMessageContent c = withList(u"Menu"_qs, {});
             c.buttons = {"Oui"};
             return c;
         }(),
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.content.hasMedia(), c.hasMedia);
        EXPECT_EQ(c.content.isValid(), c.valid);
        EXPECT_EQ(c.content.isSimple(), c.content.kind == AutoMessageKind::Simple);
    }
}

// Whether the media travels as a message of its own depends on the kind and the media type
// together. Buttons keep an image or a document with them but not audio, and a list keeps neither
// image nor video. A simple message holds its media, and without a URL there is nothing to send
// apart.
TEST(AutoMessageContent, MediaGoesSeparately)
{
    const struct {
        const char* name;
        AutoMessageContent content;
        bool separately;
    } cases[] = {
        {"simple audio", withMedia(simple(u"x"_qs), AutoMediaType::Audio), false},
        {"simple image", withMedia(simple(u"x"_qs), AutoMediaType::Image), false},
        {"buttons audio", withMedia(withButtons(u"x"_qs, {"A"}), AutoMediaType::Audio), true},
        {"buttons image", withMedia(withButtons(u"x"_qs, {"A"}), AutoMediaType::Image), false},
        {"buttons document", withMedia(withButtons(u"x"_qs, {"A"}), AutoMediaType::Document), false},
        {"list image", withMedia(withList(u"x"_qs, {"A"}), AutoMediaType::Image), true},
        {"list video", withMedia(withList(u"x"_qs, {"A"}), AutoMediaType::Video), true},
        {"list without media", withList(u"x"_qs, {"A"}), false},
        {"buttons audio without URL", withMedia(withButtons(u"x"_qs, {"A"}), AutoMediaType::Audio, std::nullopt),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.content.mediaGoesSeparately(), c.separately);
    }
}

// sentKind() falls back to Simple when a button or list message lacks its text or has no usable
// option. sentOptions() doesn't look at the text: buttons with a blank text give Simple but still
// return "A". Code that uses the options therefore has to go by sentKind() first.
TEST(AutoMessageContent, WhatASendUses)
{
    const struct {
        const char* name;
        AutoMessageContent content;
        AutoMessageKind kind;
        QStringList options;
    } cases[] = {
        {"buttons trimmed, blanks dropped", withButtons(u"x"_qs, {" A ", "  ", "B"}), AutoMessageKind::Buttons,
         {"A", "B"}},
        {"at most three buttons", withButtons(u"x"_qs, {"A", "B", "C", "D"}), AutoMessageKind::Buttons,
         {"A", "B", "C"}},
        {"buttons without a text", withButtons(u"  "_qs, {"A"}), AutoMessageKind::Simple, {"A"}},
        {"a list of blanks", withList(u"x"_qs, {" ", ""}), AutoMessageKind::Simple, {}},
        {"a list", withList(u"x"_qs, {"A"}), AutoMessageKind::List, {"A"}},
        {"simple", simple(u"x"_qs), AutoMessageKind::Simple, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.content.sentKind(), c.kind);
        EXPECT_EQ(c.content.sentOptions(), c.options);
    }
}

// The parts come in a fixed order, media label, option count, then the trimmed text in guillemets,
// joined by two spaces, and an absent part leaves no gap. The count includes blanks: "A", " ",
// "B", "", "C" shows 5, although only three of them would be sent. A button message without
// options still shows 0, so "(vide)" appears only when no part is left.
TEST(AutoMessageContent, Preview)
{
    const struct {
        const char* name;
        AutoMessageContent content;
        const char* expected;
    } cases[] = {
        {"empty", AutoMessageContent::empty(), "(vide)"},
        {"blank text", simple(u"   "_qs), "(vide)"},
        {"text with spaces around", simple(u"  Bonjour  "_qs), "« Bonjour »"},
        {"image and text", withMedia(simple(u"Promo"_qs), AutoMediaType::Image), "📷 Image  « Promo »"},
        {"audio alone", withMedia(simple(u""_qs), AutoMediaType::Audio), "🎤 Audio"},
        {"video", withMedia(simple(u""_qs), AutoMediaType::Video), "🎬 Vidéo"},
        {"document", withMedia(simple(u""_qs), AutoMediaType::Document), "📄 Document"},
        {"image without URL", withMedia(simple(u"Promo"_qs), AutoMediaType::Image, u""_qs), "« Promo »"},
        {"buttons counting blanks", withButtons(u"Choix"_qs, {"A", " ", "B", "", "C"}), "🔘 5 bouton(s)  « Choix »"},
        {"buttons none", withButtons(u""_qs, {}), "🔘 0 bouton(s)"},
        {"list with media", withMedia(withList(u"Menu"_qs, {"A", "B"}), AutoMediaType::Image),
         "📷 Image  📋 2 option(s)  « Menu »"},
        {"simple ignores leftovers", [] {
             // Options left in a simple message must not produce a count in the preview.
             AutoMessageContent c = simple(u"Hi"_qs);
             c.buttons = {"A"};
             c.listItems = {"B"};
             return c;
         }(),
         "« Hi »"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected texts contain emoji, accents and guillemets, so they are decoded as UTF-8;
        // fromLatin1, used for the plain keys, would turn each of their bytes into a character.
        EXPECT_EQ(c.content.preview(), QString::fromUtf8(c.expected));
    }
}
