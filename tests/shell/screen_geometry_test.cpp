/*
 * Pins the integer arithmetic of two placement helpers with tables of screen sizes and expected
 * rectangles. Both tables include screens smaller than the rectangle, so an edge turns negative,
 * and odd remainders, where halving drops the fraction.
 */
#include "shell/screen_geometry.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(ScreenGeometryTest, MainFrameIs720WideAndTruncated95PercentHighCentred) {
    const struct {
        int ScreenW, ScreenH, Left, Top, Height;
    } cases[] = {
        {640, 480, -40, 12, 455},     // 480 * 0.95 is 456 exactly; the float constant makes it 455
        {800, 600, 40, 15, 569},      // 570 exactly; 569
        {1024, 768, 152, 19, 729},    // 729.6
        {1920, 1080, 600, 27, 1025},  // 1026 exactly; 1025
        {720, 100, 0, 3, 94},         // 95 exactly; 94
    };
    for (const auto& c : cases) {
        // The top edge follows from the truncated height: at 640x480 it is (480 - 455) / 2 = 12,
        // while the left edge is (640 - 720) / 2 = -40.
        const QRect r = MainFrameRect(QSize(c.ScreenW, c.ScreenH));
        EXPECT_EQ(r.width(), 720) << c.ScreenW << "x" << c.ScreenH;
        EXPECT_EQ(r.height(), c.Height) << c.ScreenW << "x" << c.ScreenH;
        EXPECT_EQ(r.left(), c.Left) << c.ScreenW << "x" << c.ScreenH;
        EXPECT_EQ(r.top(), c.Top) << c.ScreenW << "x" << c.ScreenH;
    }
}

TEST(ScreenGeometryTest, CenterRectOnScreenKeepsTheSizeAndAllowsNegativeEdges) {
    const struct {
        QRect In;
        QSize Screen;
        QPoint TopLeft;
    } cases[] = {
        {QRect(34, 22, 335, 238), QSize(1024, 768), QPoint(344, 265)},
        {QRect(0, 0, 101, 51), QSize(640, 480), QPoint(269, 214)},  // halves truncate
        {QRect(500, 500, 800, 600), QSize(640, 480), QPoint(-80, -60)},
        {QRect(0, 0, 641, 481), QSize(640, 480), QPoint(0, 0)},  // (640 - 641) / 2 truncates toward zero
    };
    for (const auto& c : cases) {
        // The input's own position plays no part: 335x238 at (34, 22) lands at ((1024 - 335) / 2,
        // (768 - 238) / 2) = (344, 265).
        const QRect out = CenterRectOnScreen(c.In, c.Screen);
        EXPECT_EQ(out.topLeft(), c.TopLeft) << c.In.width() << "x" << c.In.height();
        EXPECT_EQ(out.size(), c.In.size());
    }
}

}  // namespace
}  // namespace shell
