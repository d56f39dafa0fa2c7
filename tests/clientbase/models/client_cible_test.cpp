/*
 * Checks how a client's phone text is reduced to bare digits, and how its title falls back from
 * name to phone to a dash.
 */
#include "clientbase/models/client_cible.h"

#include <gtest/gtest.h>

using zerya::models::ClientCible;
using zerya::models::chiffresTel;

TEST(ChiffresTel, KeepsOnlyTheAsciiDigitsInOrder)
{
    struct Case {
        QString phone;
        QString digits;
    };
    // Separators, letters and a leading + are dropped without stopping the scan, so "tel: 12 ab 3"
    // still gives "123".
    const Case cases[] = {
        {QStringLiteral("+243 (99) 000-00 01"), QStringLiteral("243990000001")},
        {QStringLiteral("00221.77.123"), QStringLiteral("0022177123")},
        {QStringLiteral("tel: 12 ab 3"), QStringLiteral("123")},
        {QStringLiteral("+ ( ) -"), QString()},
        {QString(), QString()},
        // Digits of other scripts are no phone digits.
        {QStringLiteral("٣٤5"), QStringLiteral("5")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chiffresTel(c.phone), c.digits) << c.phone.toStdString();
}

TEST(ClientCible, TitleIsTheNameElseThePhoneElseADash)
{
    EXPECT_EQ((ClientCible{"c1", "Awa Sarl", "243990000001", ""}).titre(), QStringLiteral("Awa Sarl"));
    // The phone keeps its own spacing in the title and just gains a +, so the digit filter is not
    // applied here.
    EXPECT_EQ((ClientCible{"c1", "", "243 99", ""}).titre(), QStringLiteral("+243 99"));
    // An e-mail does not stand in for a missing name and phone.
    EXPECT_EQ((ClientCible{"c1", "", "", "a@b.cd"}).titre(), QStringLiteral("—"));
}
