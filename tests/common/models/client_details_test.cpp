/*
 * Covers ClientDetails, a client card read with fromMap, written with toMap and summed up as a
 * place by lieu. The tests fix a different tolerance for each kind of field: plain texts refuse
 * other types with FormatError, numbers and dates that cannot be understood become absent, and
 * flags fall back to false. Absent numbers and dates are empty optionals, which keeps them apart
 * from real values. The last tests check what writing does to the card and that a normalised card
 * reads back equal.
 */
#include "common/models/client_details.h"
#include "common/models/record_reading.h"

#include "printers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zerya::models;

namespace {

// One stored value with the number it must give; an empty expected means that the field has to be
// absent.
struct NumberCase {
    const char* name;
    QVariant stored;
    std::optional<double> expected;
};

// Compares presence before value, so that an absent number is never taken for a zero. The fatal
// assertion returns before an empty optional could be dereferenced, and it leaves only this
// helper, so the caller's loop goes on with its next case.
void expectNumber(const std::optional<double>& actual, const std::optional<double>& expected)
{
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
        EXPECT_DOUBLE_EQ(*actual, *expected);
    }
}

} // namespace

TEST(ClientDetails, EmptyMapGivesTheEmptyCard)
{
    const ClientDetails d = ClientDetails::fromMap({});
    EXPECT_EQ(d, ClientDetails{});
    EXPECT_TRUE(d.entreprise.isEmpty());
    EXPECT_TRUE(d.idmClient.isEmpty());
    EXPECT_FALSE(d.hasBrevlo);
    EXPECT_FALSE(d.digestOptOut);
    // On the optionals this asks whether a value is present, so even a stored 0 would fail the
    // check.
    EXPECT_FALSE(d.montantAbonnement);
    EXPECT_FALSE(d.latitude);
    EXPECT_FALSE(d.longitude);
    EXPECT_FALSE(d.dosraSyncAt);
}

TEST(ClientDetails, ReadsEveryField)
{
    const QDateTime synced(QDate(2026, 2, 3), QTime(8, 15), Qt::UTC);
    const QVariantMap map{
        {"entreprise", "Boulangerie Awa"}, {"telAppel", "+243 81 000 0001"}, {"telWhatsapp", "243810000002"},
        {"adresse", "12 av. du Commerce"}, {"secteur", "Alimentation"},  {"email", "awa@example.cd"},
        {"rccm", "CD/KIN/RCCM/22-B-1"},    {"idNat", "01-93-N1"},        {"numImpot", "A123"},
        {"idmClient", "778"},              {"finAbonnement", "2026-12-31"}, {"montantAbonnement", 15.5},
        {"hasBrevlo", true},               {"brevloSince", "2025-01"},   {"digestOptOut", true},
        {"pays", "RDC"},                   {"ville", "Kinshasa"},        {"etat", "Kinshasa"},
        {"latitude", -4.32},               {"longitude", 15.31},         {"dosraSyncAt", synced},
    };
    const ClientDetails d = ClientDetails::fromMap(map);
    EXPECT_EQ(d.entreprise, "Boulangerie Awa");
    EXPECT_EQ(d.telAppel, "+243 81 000 0001");
    EXPECT_EQ(d.telWhatsapp, "243810000002");
    EXPECT_EQ(d.adresse, "12 av. du Commerce");
    EXPECT_EQ(d.secteur, "Alimentation");
    EXPECT_EQ(d.email, "awa@example.cd");
    EXPECT_EQ(d.rccm, "CD/KIN/RCCM/22-B-1");
    EXPECT_EQ(d.idNat, "01-93-N1");
    EXPECT_EQ(d.numImpot, "A123");
    EXPECT_EQ(d.idmClient, "778");
    EXPECT_EQ(d.finAbonnement, "2026-12-31");
    // An empty optional never equals a plain value, so such comparisons check presence as well.
    EXPECT_EQ(d.montantAbonnement, 15.5);
    EXPECT_TRUE(d.hasBrevlo);
    EXPECT_EQ(d.brevloSince, "2025-01");
    EXPECT_TRUE(d.digestOptOut);
    EXPECT_EQ(d.pays, "RDC");
    EXPECT_EQ(d.ville, "Kinshasa");
    EXPECT_EQ(d.etat, "Kinshasa");
    EXPECT_EQ(d.latitude, -4.32);
    EXPECT_EQ(d.longitude, 15.31);
    EXPECT_EQ(d.dosraSyncAt, synced);
}

TEST(ClientDetails, TextFieldsAcceptOnlyTextsButNullIsEmpty)
{
    // An invalid QVariant and one holding nullptr are two forms of null, and both must read as an
    // empty text.
    const QVariantMap withNull{{"entreprise", QVariant()}, {"ville", QVariant::fromValue(nullptr)}};
    const ClientDetails d = ClientDetails::fromMap(withNull);
    EXPECT_EQ(d.entreprise, "");
    EXPECT_EQ(d.ville, "");

    // Nothing is converted to text here, not even a phone number held as an integer or an end date
    // held as a date-time, so whatever stores these fields has to store strings.
    const struct {
        const char* key;
        QVariant value;
    } wrong[] = {
        {"entreprise", 12},
        {"email", true},
        {"telWhatsapp", 243810000002LL},
        {"ville", QVariantMap{{"nom", "Goma"}}},
        {"finAbonnement", QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)},
        {"brevloSince", QVariantList{"2025"}},
    };
    for (const auto& c : wrong) {
        SCOPED_TRACE(c.key);
        // The try block is written out because the exception itself is examined: it must name the
        // offending key both in key() and in its message, so that a bad record can be traced to
        // its field.
        try {
            ClientDetails::fromMap({{c.key, c.value}});
            ADD_FAILURE() << "no format error";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.key(), c.key);
            EXPECT_TRUE(e.message().contains(c.key));
        }
    }
}

TEST(ClientDetails, ClientIdentifierIsAnyValueAsText)
{
    // The client identifier is the exception among the texts: numbers and booleans are converted,
    // and a whole real loses its decimals, so 12345.0 matches the integer 12345. A list gives an
    // empty text instead of an error.
    const struct {
        const char* name;
        QVariant stored;
        const char* expected;
    } cases[] = {
        {"text", "A-17", "A-17"},
        {"integer", 12345, "12345"},
        {"long", 9876543210LL, "9876543210"},
        {"whole real", 12345.0, "12345"},
        {"flag", true, "true"},
        {"null", QVariant(), ""},
        {"list", QVariantList{1, 2}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClientDetails::fromMap({{"idmClient", c.stored}}).idmClient, c.expected);
    }
    EXPECT_EQ(ClientDetails::fromMap({}).idmClient, "");
}

TEST(ClientDetails, SubscriptionAmountIsANumberOrParsedText)
{
    // Text is trimmed and parsed with a point as decimal mark, so "12,5" is absent rather than cut
    // to 12. A boolean does not count as 1, and "inf" is refused although it names a
    // floating-point value.
    const NumberCase cases[] = {
        {"integer", 25, 25.0},
        {"real", 12.5, 12.5},
        {"text", "30", 30.0},
        {"text with blanks", " 7.5 ", 7.5},
        {"comma is not a decimal mark", "12,5", std::nullopt},
        {"words", "douze", std::nullopt},
        {"flag", true, std::nullopt},
        {"null", QVariant(), std::nullopt},
        {"infinite", "inf", std::nullopt},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectNumber(ClientDetails::fromMap({{"montantAbonnement", c.stored}}).montantAbonnement, c.expected);
    }
}

TEST(ClientDetails, CoordinatesOutsideTheirBoundsOrZeroAreAbsent)
{
    // Unlike the subscription amount, a coordinate may use a comma: "-4,32" gives -4.32. The
    // bounds are inclusive, so 90 passes and 90.0001 does not. Zero means absent, with the
    // consequence that a point exactly on the equator has no latitude.
    const NumberCase latitudes[] = {
        {"zero", 0, std::nullopt},
        {"zero real", 0.0, std::nullopt},
        {"text above bound", "91", std::nullopt},
        {"words", "abc", std::nullopt},
        {"comma as decimal mark", "-4,32", -4.32},
        {"point text", "15.3", 15.3},
        {"bound itself", 90, 90.0},
        {"minus bound", -90.0, -90.0},
        {"just above bound", 90.0001, std::nullopt},
        {"flag", true, std::nullopt},
        {"null", QVariant(), std::nullopt},
    };
    for (const NumberCase& c : latitudes) {
        SCOPED_TRACE(c.name);
        expectNumber(ClientDetails::fromMap({{"latitude", c.stored}}).latitude, c.expected);
    }

    // The same rules apply with a bound of 180, so 150 is kept here although it would be absent as
    // a latitude.
    const NumberCase longitudes[] = {
        {"within 180 but beyond 90", 150, 150.0},
        {"bound itself", "180", 180.0},
        {"beyond bound", "-181", std::nullopt},
        {"zero text", "0", std::nullopt},
    };
    for (const NumberCase& c : longitudes) {
        SCOPED_TRACE(c.name);
        expectNumber(ClientDetails::fromMap({{"longitude", c.stored}}).longitude, c.expected);
    }
}

TEST(ClientDetails, FlagsAreTrueOnlyWhenStoredTrue)
{
    const struct {
        const char* name;
        QVariant stored;
        bool expected;
    } cases[] = {
        {"true", true, true}, {"false", false, false}, {"text", "true", false},
        {"one", 1, false},    {"null", QVariant(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags get the same stored value, so one table covers the two of them.
        const ClientDetails d = ClientDetails::fromMap({{"hasBrevlo", c.stored}, {"digestOptOut", c.stored}});
        EXPECT_EQ(d.hasBrevlo, c.expected);
        EXPECT_EQ(d.digestOptOut, c.expected);
    }
}

TEST(ClientDetails, SyncDateIsReadFromManyShapes)
{
    // The quarter second reveals any conversion that would keep whole seconds only.
    const QDateTime at(QDate(2026, 3, 1), QTime(10, 0, 0, 250), Qt::UTC);
    const qint64 ms = at.toMSecsSinceEpoch();
    // These two are built in local time because text without a zone is read as local; the expected
    // moments thus follow the zone of the machine running the test.
    const QDateTime localMidnight(QDate(2026, 3, 1), QTime(0, 0));
    const QDateTime localTen(QDate(2026, 3, 1), QTime(10, 0));
    // The timestamp map splits the moment in two: ms / 1000 drops the 250 milliseconds, and
    // 250'000'000 nanoseconds bring them back. Shapes that cannot be read give an absent date, not
    // an error.
    const struct {
        const char* name;
        QVariant stored;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"date-time", at, at},
        {"epoch milliseconds", ms, at},
        {"epoch milliseconds as a whole real", double(ms), at},
        {"cloud timestamp map", QVariantMap{{"seconds", ms / 1000}, {"nanoseconds", 250'000'000}}, at},
        {"ISO text", "2026-03-01T10:00:00.250Z", at},
        {"ISO text without zone is local", "2026-03-01T10:00:00", localTen},
        {"space before the time", "2026-03-01 10:00:00", localTen},
        {"date alone", "2026-03-01", localMidnight},
        {"words", "hier", std::nullopt},
        {"map that is no timestamp", QVariantMap{{"jour", 1}}, std::nullopt},
        {"list", QVariantList{ms}, std::nullopt},
        {"null", QVariant(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // QDateTime equality compares moments, so a result expressed in another zone passes if it
        // is the same instant.
        EXPECT_EQ(ClientDetails::fromMap({{"dosraSyncAt", c.stored}}).dosraSyncAt, c.expected);
    }
}

TEST(ClientDetails, MapFormTrimsTextsAndWritesNullForMissingNumbers)
{
    ClientDetails d;
    d.entreprise = "  Awa & Fils ";
    d.telWhatsapp = " 243810000002";
    d.idmClient = " 778 ";
    d.ville = "Goma ";
    d.hasBrevlo = true;

    const QVariantMap m = d.toMap();
    const char* keys[] = {"entreprise", "telAppel", "telWhatsapp", "adresse", "secteur", "email", "rccm",
                          "idNat", "numImpot", "idmClient", "finAbonnement", "montantAbonnement", "hasBrevlo",
                          "brevloSince", "digestOptOut", "pays", "ville", "etat", "latitude", "longitude"};
    // The size together with the loop below shows that the map holds exactly these twenty keys.
    EXPECT_EQ(m.size(), qsizetype(std::size(keys)));
    for (const char* key : keys)
        EXPECT_TRUE(m.contains(key)) << key;
    // A missing date has no key at all, whereas missing numbers keep their key with a null value.
    EXPECT_FALSE(m.contains("dosraSyncAt"));
    EXPECT_EQ(m.value("entreprise"), QVariant("Awa & Fils"));
    EXPECT_EQ(m.value("telWhatsapp"), QVariant("243810000002"));
    EXPECT_EQ(m.value("idmClient"), QVariant("778"));
    EXPECT_EQ(m.value("ville"), QVariant("Goma"));
    EXPECT_EQ(m.value("hasBrevlo"), QVariant(true));
    EXPECT_EQ(m.value("digestOptOut"), QVariant(false));
    // The key loop above is needed for these checks to mean anything, since value() returns an
    // invalid QVariant for a missing key too.
    EXPECT_TRUE(zerya::models::reading::isNull(m.value("montantAbonnement")));
    EXPECT_TRUE(zerya::models::reading::isNull(m.value("latitude")));
    EXPECT_TRUE(zerya::models::reading::isNull(m.value("longitude")));
}

TEST(ClientDetails, MapFormReadsBackToTheSameCard)
{
    // The values are chosen to survive the trip: outer blanks would be trimmed by toMap, and a
    // coordinate of 0 would read back as absent.
    ClientDetails d;
    d.entreprise = "Awa & Fils";
    d.telAppel = "0810000001";
    d.email = "awa@example.cd";
    d.idmClient = "778";
    d.finAbonnement = "2026-12-31";
    d.montantAbonnement = 12.0;
    d.digestOptOut = true;
    d.pays = "RDC";
    d.latitude = -1.68;
    d.longitude = 29.22;
    d.dosraSyncAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    EXPECT_EQ(ClientDetails::fromMap(d.toMap()), d);
    // Once set, the date does get its key, in contrast to the card of the previous test.
    EXPECT_EQ(d.toMap().value("dosraSyncAt").toDateTime(), *d.dosraSyncAt);
}

TEST(ClientDetails, LieuJoinsTownStateAndCountryThatAreFilled)
{
    // An empty part disappears together with its separator, so a missing etat gives "Kinshasa,
    // RDC" with a single comma.
    const struct {
        const char* ville;
        const char* etat;
        const char* pays;
        const char* expected;
    } cases[] = {
        {"Goma", "Nord-Kivu", "RDC", "Goma, Nord-Kivu, RDC"},
        {"Kinshasa", "", "RDC", "Kinshasa, RDC"},
        {"", "", "RDC", "RDC"},
        {"Lubumbashi", "", "", "Lubumbashi"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ClientDetails d;
        d.ville = c.ville;
        d.etat = c.etat;
        d.pays = c.pays;
        EXPECT_EQ(d.lieu(), c.expected);
    }
}
