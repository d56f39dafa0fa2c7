/*
 * Checks how failure texts are cleaned for display, in a general form that keeps bracketed tags
 * and a clock-in form that drops them.
 */
#include "attendance/models/message_presence.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerya::models;

TEST(MessagePresenceTest, TheClockInScreensDropThePrefixAndEveryBracketedTag)
{
    struct Case {
        const char* raw;
        const char* shown;
        const char* clockIn;
    };
    // Only the first "Exception: " is removed, even when a tag stands before it, so a doubled
    // prefix leaves one behind. Where a tag is dropped, the spaces around it end up as one.
    const Case cases[] = {
        {"Exception: Code invalide.", "Code invalide.", "Code invalide."},
        {"[failed-precondition] Exception: Non suivi.", "[failed-precondition] Non suivi.", "Non suivi."},
        {"Avant [a]  et [b]après", "Avant [a]  et [b]après", "Avant et après"},
        {"Exception: Exception: deux", "Exception: deux", "Exception: deux"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sansException(QString::fromUtf8(c.raw)), QString::fromUtf8(c.shown)) << c.raw;
        EXPECT_EQ(messagePointage(QString::fromUtf8(c.raw)), QString::fromUtf8(c.clockIn)) << c.raw;
    }
    // Both functions take the message from the exception itself; only the clock-in one loses
    // "[unavailable]".
    const std::exception_ptr failure = std::make_exception_ptr(std::runtime_error("[unavailable] Réseau absent."));
    EXPECT_EQ(echecPointage(failure), QStringLiteral("Réseau absent."));
    EXPECT_EQ(echecPresence(failure), QStringLiteral("[unavailable] Réseau absent."));
}
