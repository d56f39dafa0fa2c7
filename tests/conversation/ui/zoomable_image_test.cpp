/*
 * Checks the zoom calculations on plain transforms, then the widget that shows an image, with a
 * picture on disk and with addresses that give none. The identity transform stands for the whole
 * image fitted to the view; zooming puts the scale in m11 and m22 and the shift in dx and dy. The
 * widget loads in the background, so its tests wait for status() to leave Loading before they
 * judge the outcome or zoom.
 */
#include "conversation/ui/zoomable_image.h"

#include "conversation/data/media_cache.h"
#include "tests/conversation/media_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

using namespace zerya;
using namespace zerya::conversation;

namespace {

// qFuzzyCompare is relative and does not work against zero, which suits the scales only. The shear
// terms are tested for null, and the shifts, often 0, within a fixed 1e-6.
bool sameTransform(const QTransform& a, const QTransform& b)
{
    return qFuzzyCompare(a.m11(), b.m11()) && qFuzzyCompare(a.m22(), b.m22()) && qFuzzyIsNull(a.m12())
           && qFuzzyIsNull(a.m21()) && std::abs(a.dx() - b.dx()) < 1e-6 && std::abs(a.dy() - b.dy()) < 1e-6;
}

QString transformText(const QTransform& t)
{
    return QStringLiteral("scale %1×%2, shift %3,%4").arg(t.m11()).arg(t.m22()).arg(t.dx()).arg(t.dy());
}

TEST(ZoomableImage, DoubleTapZoomsInAroundTheTapOrBackToTheWholeImage)
{
    // The shift is (1 − scale) × tap, which keeps the tapped point still: 2.6 × 120 − 1.6 × 120 =
    // 120.
    const QTransform zoomIn(2.6, 0, 0, 2.6, -1.6 * 120, -1.6 * 80);
    struct Case {
        const char* name;
        QTransform current;
        std::optional<QPointF> tap;
        QTransform expected;
    };
    // The threshold lies between 1.04, which still zooms in, and 1.06, which goes back to fit. The
    // larger of the two axis scales decides, so a stretch of 2 on one axis counts as zoomed in,
    // and the tap's place no longer matters then.
    const Case cases[] = {
        {"at fit", QTransform(), QPointF(120, 80), zoomIn},
        {"pinched just above fit", QTransform::fromScale(1.04, 1.04), QPointF(120, 80), zoomIn},
        {"no position: top-left corner", QTransform(), std::nullopt, QTransform::fromScale(2.6, 2.6)},
        {"zoomed in", zoomIn, QPointF(10, 10), QTransform()},
        {"just past the threshold", QTransform::fromScale(1.06, 1.06), QPointF(120, 80), QTransform()},
        {"stretched on one axis only", QTransform(1, 0, 0, 2, 0, 0), QPointF(5, 5), QTransform()},
    };
    for (const Case& c : cases) {
        const QTransform target = doubleTapTarget(c.current, c.tap);
        EXPECT_TRUE(sameTransform(target, c.expected)) << c.name << ": " << transformText(target).toStdString();
    }
    // The tapped point stays under the finger.
    EXPECT_EQ(zoomIn.map(QPointF(120, 80)), QPointF(120, 80));
}

TEST(ZoomableImage, ZoomStaysBetweenFitAndSixTimesWithinTheEdges)
{
    const QSizeF view(400, 300);
    const QPointF focus(100, 100);

    // 5 × 3 would give 15; the scale stops at 6.
    const QTransform tooFar = zoomedAround(QTransform::fromScale(5, 5), 3.0, focus, view);
    EXPECT_DOUBLE_EQ(maxScaleOnAxis(tooFar), 6.0);

    // Half of the fitted size is refused: the scale stays at 1, and the shift must come back to 0
    // as well.
    const QTransform tooSmall = zoomedAround(QTransform(), 0.5, focus, view);
    EXPECT_TRUE(sameTransform(tooSmall, QTransform())) << transformText(tooSmall).toStdString();

    // Inside the bounds the point under the cursor does not move.
    const QTransform zoomed = zoomedAround(QTransform(), 2.0, focus, view);
    EXPECT_EQ(zoomed.map(focus), focus);
    // Zooming out of a corner pulls the image back over the view.
    const QTransform corner(3, 0, 0, 3, -800, -600);
    // Halving alone gives scale 1.5 and shift (-400, -300): the image, 600 wide, would end at x =
    // 200 and leave the right half of the view bare. The shift has to be pulled back to cover it.
    const QTransform out = zoomedAround(corner, 0.5, QPointF(0, 0), view);
    EXPECT_DOUBLE_EQ(maxScaleOnAxis(out), 1.5);
    EXPECT_EQ(out.mapRect(QRectF(QPointF(), view)).contains(QRectF(QPointF(), view)), true);

    // Panning never uncovers an edge.
    const QTransform panned = pannedBy(QTransform::fromScale(2, 2), QPointF(50, -1000), view);
    // At scale 2 the image measures 800×600 in a view of 400×300, so dx may run from -400 to 0 and
    // dy from -300 to 0. The asked 50 and -1000 stop at 0 and -300.
    EXPECT_DOUBLE_EQ(panned.dx(), 0.0);
    EXPECT_DOUBLE_EQ(panned.dy(), -300.0);
}

TEST(ZoomableImage, ShowsTheCachedImageAndZoomsOnDoubleClick)
{
    // Declared first so that it goes last: the folder is removed after the view and the cache that
    // use its files.
    QTemporaryDir dir;
    QImage picture(80, 60, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString source = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(picture.save(source));
    MediaCache cache(dir.filePath(QStringLiteral("medias")));

    ZoomableImage view(QUrl::fromLocalFile(source), cache);
    view.resize(400, 300);
    view.show();
    // Even a local file is not ready at once; the image arrives while waitUntil runs the event
    // loop.
    EXPECT_EQ(view.status(), ZoomableImage::Status::Loading);
    ASSERT_TRUE(test::waitUntil([&] { return view.status() != ZoomableImage::Status::Loading; }));
    EXPECT_EQ(view.status(), ZoomableImage::Status::Ready);

    // Waits for the animation to stop, so the transform read afterwards is the final one. The
    // ASSERT macros need a function returning void and leave only this lambda.
    const auto doubleClickAndSettle = [&](QPoint at) {
        const QTransform before = view.viewTransform();
        // What a double click delivers: a click, then a double-click press and its release.
        QTest::mouseClick(&view, Qt::LeftButton, {}, at);
        QTest::mouseDClick(&view, Qt::LeftButton, {}, at);
        EXPECT_TRUE(sameTransform(view.viewTransform(), before)) << "zooms only when the finger lifts";
        QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
        ASSERT_NE(view.doubleTapAnimation(), nullptr);
        ASSERT_TRUE(test::waitUntil(
            [&] { return view.doubleTapAnimation()->state() == QAbstractAnimation::Stopped; }));
    };
    doubleClickAndSettle(QPoint(100, 50));
    // The shift is -1.6 times the tap: 1.6 × 100 = 160 and 1.6 × 50 = 80.
    EXPECT_TRUE(sameTransform(view.viewTransform(), QTransform(2.6, 0, 0, 2.6, -160, -80)))
        << transformText(view.viewTransform()).toStdString();
    // Already at 2.6, so this double click returns to the whole image although it lands elsewhere.
    doubleClickAndSettle(QPoint(300, 200));
    EXPECT_TRUE(sameTransform(view.viewTransform(), QTransform())) << transformText(view.viewTransform()).toStdString();
}

TEST(ZoomableImage, AnImageThatCannotBeHadShowsTheBrokenIcon)
{
    test::MediaServer server;
    QTemporaryDir dir;
    MediaCache cache(dir.path());
    for (const char* path : {"absent", "pas-une-image"}) {
        SCOPED_TRACE(path);
        // A new view for each path, since a view that has already failed would not show the wait
        // for the second one.
        ZoomableImage view(server.url(QString::fromLatin1(path)), cache);
        view.resize(200, 200);
        ASSERT_TRUE(test::waitUntil([&] { return view.status() != ZoomableImage::Status::Loading; }));
        EXPECT_EQ(view.status(), ZoomableImage::Status::Failed);
        // Zoom still works on the icon.
        view.setViewTransform(zoomedAround(view.viewTransform(), 2.0, QPointF(100, 100), view.size()));
        EXPECT_DOUBLE_EQ(maxScaleOnAxis(view.viewTransform()), 2.0);
    }
}

} // namespace
