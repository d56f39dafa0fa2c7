/*
 * Pins down how an intervention and its settings are read from and written to stored maps. Missing
 * or null text falls back to a default, text of a wrong type throws, and a time that is no
 * timestamp becomes the present. Written records are read back and compared, and the labels shown
 * to users are checked on the way.
 */
#include "operations/models/intervention.h"

#include "base/clock.h"
#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::Intervention;
using models::InterventionSettings;

namespace {

TEST(InterventionRecord, ReadsDefaultsAndRefusesWrongTypes)
{
    VirtualClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 0), Qt::UTC));
    // The clock is a local, so it is uninstalled at the end. EXPECT checks carry on after a
    // failure and let that line be reached.
    Clock::setCurrent(&clock);
    const Intervention empty = Intervention::fromMap(QStringLiteral("i1"), {{"clientName", QVariant()}});
    EXPECT_EQ(empty.id, "i1");
    EXPECT_EQ(empty.clientName, "");
    EXPECT_EQ(empty.mode, "sur_place");
    // Anything but a timestamp is the time of reading.
    EXPECT_EQ(empty.at, clock.now().toLocalTime());
    // Unlike the text fields below, a wrong type here is no error: the date string is ignored.
    EXPECT_EQ(Intervention::fromMap("i2", {{"at", "2025-01-01"}}).at, clock.now().toLocalTime());
    const QDateTime stored(QDate(2025, 6, 1), QTime(8, 30), Qt::UTC);
    EXPECT_EQ(Intervention::fromMap("i3", {{"at", stored}}).at, stored.toLocalTime());
    for (const char* key : {"conversationId", "clientName", "phone", "mode", "description", "byUid", "byName"})
        EXPECT_THROW(Intervention::fromMap("x", {{QString::fromLatin1(key), 12}}), models::FormatError) << key;
    Clock::setCurrent(nullptr);
}

TEST(InterventionRecord, WritesTrimmedAndReadsBack)
{
    Intervention i;
    i.conversationId = "243810000001";
    i.clientName = "Awa";
    i.phone = "243810000001";
    i.mode = "distance";
    i.description = "  Réglage du routeur  ";
    i.byUid = "u1";
    i.byName = "Jean";
    i.at = QDateTime(QDate(2026, 3, 7), QTime(10, 15), Qt::UTC).toLocalTime();
    const QVariantMap map = i.toMap();
    // The eight are the seven text fields and the time. The id is not among them; it belongs to
    // the document, which is why it is set by hand before the comparison.
    EXPECT_EQ(map.size(), 8);
    EXPECT_EQ(map.value("description"), "Réglage du routeur");
    Intervention back = Intervention::fromMap("id", map);
    i.id = "id";
    i.description = "Réglage du routeur";
    EXPECT_EQ(back, i);
}

TEST(InterventionRecord, ModeLabelsAndClient)
{
    Intervention i;
    i.phone = "2438";
    EXPECT_EQ(i.clientLabel(), "+2438");
    i.clientName = "Awa";
    EXPECT_EQ(i.clientLabel(), "Awa");
    // Only "distance" has a label of its own here; an unknown or empty mode reads as on site.
    const QList<std::pair<QString, QString>> modes{{"distance", "À distance"}, {"sur_place", "Sur place"},
                                                   {"atelier", "Sur place"}, {"", "Sur place"}};
    for (const auto& [mode, label] : modes) {
        i.mode = mode;
        EXPECT_EQ(i.modeLabel(), label) << mode.toStdString();
    }
}

TEST(InterventionRecord, SettingsNotifyOffOnlyWhenFalse)
{
    EXPECT_TRUE(InterventionSettings::fromMap({}).notify);
    // Only the boolean false switches notices off. The text "false" and the number 0 leave them
    // on, as a missing value does.
    EXPECT_TRUE(InterventionSettings::fromMap({{"notifyClient", "false"}}).notify);
    EXPECT_TRUE(InterventionSettings::fromMap({{"notifyClient", 0}}).notify);
    EXPECT_FALSE(InterventionSettings::fromMap({{"notifyClient", false}}).notify);
    const InterventionSettings s =
        InterventionSettings::fromMap({{"templateName", "suivi"}, {"templateLang", "fr"}, {"notifyClient", true}});
    EXPECT_EQ(s, (InterventionSettings{true, "fr", "suivi"}));
}

} // namespace
