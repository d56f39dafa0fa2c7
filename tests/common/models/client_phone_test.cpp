/*
 * Checks that one phone number typed in several ways gives one national form, one client
 * identifier and one displayed text.
 */
#include "common/models/client_phone.h"

#include <gtest/gtest.h>

using namespace zerya;

TEST(ClientPhone, OneClientOneIdentifierHoweverTheNumberIsTyped)
{
    struct Case {
        const char* typed;
        const char* national;
        const char* id;
    };
    // "0810000222" loses its zero in the national form, and the identifier puts 243 in front.
    // Numbers with another country prefix keep it in both results. The short "08123" gets no
    // prefix, and its identifier keeps the zero that the national form drops.
    const Case cases[] = {
        {"0810000222", "810000222", "243810000222"},
        {"+243 810 000 222", "810000222", "243810000222"},
        {"243810000222", "810000222", "243810000222"},
        {"810000222", "810000222", "243810000222"},
        {"2430810000222", "810000222", "243810000222"},     // both prefixes dropped
        {"00243810000222", "810000222", "243810000222"}, // the international prefix, as "+"
        {"00221774000003", "221774000003", "221774000003"},
        {"0033 6 12 34 56 78", "33612345678", "33612345678"},
        {"+33 6 12 34 56 78", "33612345678", "33612345678"},
        {"08123", "8123", "08123"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(models::numeroNational(QString::fromUtf8(c.typed)), QString::fromLatin1(c.national)) << c.typed;
        EXPECT_EQ(models::idClientDepuisTelephone(QString::fromUtf8(c.typed)), QString::fromLatin1(c.id)) << c.typed;
    }
}

// Every document shows one client's number one way, however it was typed.
TEST(ClientPhone, OneNumberOneWayOnEveryDocument)
{
    // The displayed form is the identifier with a plus sign for full numbers, while the short "
    // 1234 " is only trimmed.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"0810000222", "+243810000222"},   {"243810000222", "+243810000222"}, {"+243 810 000 222", "+243810000222"},
        {"00243810000222", "+243810000222"}, {"+33 6 12 34 56 78", "+33612345678"}, {" 1234 ", "1234"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(models::telephoneAffiche(QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown)) << c.typed;
}
