// maskfill: a rectangle and a triangle filled through one diamond stipple,
// in window pixels from the bottom-left corner.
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
        Comparison result = maskfill_model::compare(frame);
        EXPECT_TRUE(fits(result));
        EXPECT_GT(result.on_shape, 0);
    }
}

}  // namespace
