// Run with QT_SCALE_FACTOR=2: the view's surface really is at twice the
// resolution, so the other tests of this program check the doubled figure.
#include "DrillFixture.h"

namespace drill_test {
namespace {

using DrillDpr2Test = DrillFixture;

TEST_F(DrillDpr2Test, TheViewDrawsAtDevicePixelRatioTwo) {
    const QImage* surface = view->GetPaintSurface();
    EXPECT_EQ(surface->devicePixelRatio(), 2.0);
    EXPECT_GE(surface->width(), 400);
    EXPECT_GE(surface->height(), 400);
}

} // namespace
} // namespace drill_test
