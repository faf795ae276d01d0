// maskfill: a rectangle and a triangle filled through one diamond stipple,
// in window pixels from the bottom-left corner.
#include <comparison.h>
#include <harness.h>
#include <maskfill_model.h>
#include <programs.h>

#include <gtest/gtest.h>

#include "program_fixture.h"

using namespace harness;

namespace {

const std::string title = listed_program("maskfill").title;

class Maskfill : public ProgramFixture {
protected:
    Maskfill() : ProgramFixture(title) {}
};

TEST_F(Maskfill, EveryPixelFollowsTheStippleAndTheShapesAtEveryWindowSize)
{
    struct Size {
        int width, height;
    };
    // The initial size; one that clips both shapes at the top and the
    // triangle at the right; one that adds black space.
    const Size sizes[] = {{500, 400}, {300, 250}, {640, 480}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " by " << size.height);
        show_at(size.width, size.height);
        ASSERT_EQ(frame.width(), size.width);
        ASSERT_EQ(frame.height(), size.height);
        Comparison result;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                Rgb pixel = frame.at(x, y);
                Rgb expected = maskfill_model::expected_pixel(x, y, pixel);
                ++result.checked;
                result.on_shape += expected != rgb(0, 0, 0);
                if (pixel != expected)
                    result.add_wrong(x, y, pixel, [&] { return describe(expected); });
            }
        }
        EXPECT_EQ(result.wrong, 0) << result.first_wrong;
        EXPECT_GT(result.on_shape, 0);
    }
}

}  // namespace
