// The picture view's place for a picture: as large as the view allows, in the picture's shape.

#include "preview/widget/PictureView.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

TEST(PictureView, FitsThePictureKeepingItsAspectRatio) {
    // Wider target: the picture fills the height, centred across.
    EXPECT_EQ(FittedRect(320, 240, 400, 200), QRect(67, 0, 266, 200));
    // Taller target: it fills the width, centred down.
    EXPECT_EQ(FittedRect(1920, 1080, 400, 400), QRect(0, 88, 400, 224));
    EXPECT_EQ(FittedRect(160, 120, 160, 120), QRect(0, 0, 160, 120));
    EXPECT_EQ(FittedRect(0, 120, 160, 120), QRect());
}

} // namespace
} // namespace lumavid
