#include "platform/channel/first_text.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

using namespace zerya;

// The host adds the icon font before the library loads; the library's copy
// of this code must find it added, or adding it again would drop every font
// engine the host made ready.
TEST(FirstText, TheIconFontIsAddedOncePerProcessAndTheFirstFacesAreTheThemes)
{
    const QString family = channel::addIconFont();
    ASSERT_FALSE(family.isEmpty()) << "the Material Icons font is installed with the project's packages";
    const QStringList before = QFontDatabase::families();
    EXPECT_EQ(channel::addIconFont(), family);
    EXPECT_EQ(QFontDatabase::families(), before);
    EXPECT_EQ(QFontInfo(channel::iconFont(family, 24)).family(), family);

    int asked = 0;
    channel::prepareFirstText([&asked] { return ++asked > 2; });
    EXPECT_EQ(asked, 3) << "stops at the first face after the library is there";
    EXPECT_EQ(QFontInfo(channel::textFont(14, QFont::DemiBold)).family(), channel::textFamily());
}
