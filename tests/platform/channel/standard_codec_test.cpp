/*
 * Values, method calls and results are encoded to bytes and decoded again, then compared with what
 * went in. The same decoders are fed damaged or wrongly shaped bytes, and the encoders unsupported
 * types; both must throw CodecError instead of returning a partial value.
 */
#include "platform/channel/standard_codec.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSize>
#include <limits>

using namespace zerya::channel;

TEST(StandardCodec, ValuesSurviveARoundTrip)
{
    // The byte string needs its explicit length: five characters, a NUL and 0xff make 7, and
    // without it the data would stop at the NUL.
    const QVariantMap nested{
        {"jobName", QStringLiteral("Facture n° 12 — été")},
        {"bytes", QByteArray("%PDF-\0\xff", 7)},
        {"pages", QVariantList{1, 2.5, QVariant(), true, false, QVariantList{}}},
        {"empty", QVariantMap{}},
    };
    // The integers sit on both sides of the 32-bit limit, so a value one past it must not wrap or
    // lose digits.
    const QVariant values[] = {
        QVariant(),
        true,
        false,
        0,
        -1,
        std::numeric_limits<qint32>::max(),
        qint64(std::numeric_limits<qint32>::max()) + 1,
        std::numeric_limits<qint64>::min(),
        3.25,
        -0.0,
        QString(),
        QStringLiteral("texte accentué ✓"),
        QByteArray(),
        QByteArray(300, 'x'), // size on more than one byte
        QVariantList{QStringLiteral("a"), QVariantList{QVariantMap{{"k", 1}}}},
        nested,
    };
    for (const QVariant& value : values) {
        // An invalid variant has no type name, and a null pointer can't be streamed into the
        // trace.
        SCOPED_TRACE(value.typeName() ? value.typeName() : "null");
        const QVariant back = codec::decodeValue(codec::encodeValue(value));
        EXPECT_EQ(back, value);
        // Null must come back invalid, while an empty string or byte array must come back valid.
        EXPECT_EQ(back.isValid(), value.isValid());
    }
    // Typed data stays typed data, text stays text: "bytes" and "path" rely on it.
    EXPECT_EQ(codec::decodeValue(codec::encodeValue(QByteArray("abc"))).typeId(), QMetaType::QByteArray);
    EXPECT_EQ(codec::decodeValue(codec::encodeValue(QStringLiteral("abc"))).typeId(), QMetaType::QString);
    // A string list has no type of its own once encoded: it returns as a general list.
    EXPECT_EQ(codec::decodeValue(codec::encodeValue(QStringList{"a"})), QVariant(QVariantList{"a"}));
}

TEST(StandardCodec, MapsWithOtherKeysStayGenericMaps)
{
    // The integer key rules out QVariantMap, whose keys are strings, so the decoder has to fall
    // back to ChannelMap.
    const ChannelMap pairs{{1, QStringLiteral("un")}, {QStringLiteral("deux"), 2}};
    const QVariant back = codec::decodeValue(codec::encodeValue(QVariant::fromValue(pairs)));
    ASSERT_EQ(back.typeId(), qMetaTypeId<ChannelMap>());
    EXPECT_EQ(back.value<ChannelMap>(), pairs);
}

TEST(StandardCodec, RejectsMalformedInputAndUnsupportedTypes)
{
    const QByteArray good = codec::encodeValue(QVariantMap{{"a", QStringLiteral("texte")}});
    const QByteArray malformed[] = {
        QByteArray(),                   // nothing
        good.left(good.size() - 1),     // truncated
        good + QByteArray(1, '\0'),     // trailing bytes
        QByteArray(1, char(42)),        // unknown tag
        QByteArray("\x06\xff\xff\xff\xff\x0f", 6), // text longer than the message
        QByteArray("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11), // absurd list size
        QByteArray(1000, '\x08') + QByteArray(1, '\x01'), // nesting too deep
    };
    // Forty hex digits show the first 20 bytes, which keeps the 1001-byte nesting case readable on
    // failure.
    for (const QByteArray& bytes : malformed)
        EXPECT_THROW(codec::decodeValue(bytes), CodecError) << bytes.toHex().left(40).constData();

    EXPECT_THROW(codec::encodeValue(QDateTime::currentDateTimeUtc()), CodecError);
    // One unsupported element makes the whole list fail; it isn't skipped or replaced with null.
    EXPECT_THROW(codec::encodeValue(QVariantList{QVariant::fromValue(QSize(1, 1))}), CodecError);
}

TEST(StandardCodec, EnvelopesAndCalls)
{
    const MethodCall call = codec::decodeMethodCall(codec::encodeMethodCall({"printPdf", QVariantMap{{"path", "/x"}}}));
    EXPECT_EQ(call.method, "printPdf");
    EXPECT_EQ(call.arguments, QVariant(QVariantMap{{"path", "/x"}}));
    // A lone integer is a well-formed value but not a method call, so decoding the value isn't
    // enough.
    EXPECT_THROW(codec::decodeMethodCall(codec::encodeValue(12)), CodecError);

    const MethodResult ok = codec::decodeResult(codec::encodeSuccess(true));
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.value, QVariant(true));

    const MethodResult err = codec::decodeResult(codec::encodeError("bad_pdf", "PDF illisible ou introuvable"));
    EXPECT_TRUE(err.isError());
    EXPECT_EQ(err.errorCode, "bad_pdf");
    EXPECT_EQ(err.errorMessage, "PDF illisible ou introuvable");
    // Details left out by the sender come back as an invalid variant.
    EXPECT_FALSE(err.errorDetails.isValid());

    // Empty bytes are a valid result envelope meaning not implemented, whereas decodeValue rejects
    // them.
    EXPECT_TRUE(codec::decodeResult(QByteArray()).isNotImplemented());
    EXPECT_THROW(codec::decodeResult(QByteArray(1, '\x07')), CodecError);
}
