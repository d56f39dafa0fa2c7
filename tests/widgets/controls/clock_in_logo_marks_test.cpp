/*
 * Draws the two styles of logo mark into an off-screen image and judges them by their pixels, then
 * builds a title row and checks its spacing and named children.
 */
#include "widgets/controls/clock_in_logo_marks.h"

#include "widgets/controls/zerya_logo.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

using zerya::ui::ClockInLogoMark;

namespace {

QImage rendered(ClockInLogoMark& mark)
{
    // One image pixel per logical pixel, whatever the screen's scale, so the coordinates read
    // below are widget coordinates.
    QImage image(ClockInLogoMark::kSize, ClockInLogoMark::kSize, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves what the mark does not paint transparent;
    // with the background drawn, the corner test could not tell a rounded tile from a square one.
    mark.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(ClockInLogoMarks, StationTileIsWhiteAndRoundedScanMarkIsBare)
{
    ClockInLogoMark station(ClockInLogoMark::Style::Station);
    ClockInLogoMark scan(ClockInLogoMark::Style::Scan);
    EXPECT_EQ(station.size(), QSize(28, 28));
    EXPECT_EQ(scan.size(), QSize(28, 28));

    const QImage tile = rendered(station);
    EXPECT_LT(qAlpha(tile.pixel(0, 0)), 128); // rounded corner
    EXPECT_EQ(tile.pixel(1, 14), qRgba(255, 255, 255, 255)); // the inner margin of 3
    EXPECT_EQ(tile.pixel(14, 1), qRgba(255, 255, 255, 255));

    // The bare mark is the icon itself, filling the box.
    const QImage bare = rendered(scan);
    // QImage equality compares formats as well, hence the conversion to the rendered image's
    // format.
    const QImage icon = zerya::ui::ZeryaLogo::pixmap(28, 1).toImage().convertToFormat(bare.format());
    EXPECT_EQ(bare, icon);
}

TEST(ClockInLogoMarks, TitleRowPutsTheTextTenAfterTheMark)
{
    std::unique_ptr<QWidget> row(zerya::ui::clockInTitleRow(ClockInLogoMark::Style::Scan, QStringLiteral("Visez le code")));
    auto* layout = qobject_cast<QHBoxLayout*>(row->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->spacing(), 10);
    EXPECT_NE(row->findChild<ClockInLogoMark*>(QStringLiteral("scanLogoMark")), nullptr);
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("clockInTitle"))->text(), QStringLiteral("Visez le code"));
}
