// huecube: the color cube, still, its corner colours made the diffuse
// reflectance and blended across the faces under two positional lights.
//
// The tests work out the whole picture the GL state must produce (the
// projection, the turned cube, the lighting equation at every corner and
// the colours interpolated across each face) and compare it with the
// window, pixel by pixel.
#include <color_cube_model.h>
#include <harness.h>
#include <programs.h>

#include <gtest/gtest.h>

#include <vector>

#include "program_fixture.h"

using namespace harness;
using namespace harness::color_cube_model;

namespace {

const std::string title = listed_program("huecube").title;

// The cube at rest, turned 315 degrees about z, then 45 about y, and lit on
// one side only, in a window of any shape.
std::vector<FaceImage> picture_at(int width, int height)
{
    auto turn = [](Vec v) {
        return shading::rotated(45, {0, 1, 0}, shading::rotated(315, {0, 0, 1}, v));
    };
    return cube_picture(width, height, turn, 1, Sides::one);
}

void expect_lit_cube(const Image& frame)
{
    Comparison result = compare(frame, picture_at(frame.width(), frame.height()));
    EXPECT_GT(result.checked, frame.width() * frame.height() * 9 / 10);
    EXPECT_TRUE(fits(result));
}

class Huecube : public ProgramFixture {
protected:
    Huecube() : ProgramFixture(title) {}
};

TEST_F(Huecube, FacesBlendTheCornerColoursUnderBothLights)
{
    // Three faces show, each a blend of four corner colours brightened
    // where a face turns toward one of the lights.
    ASSERT_EQ(picture_at(500, 400).size(), 3u);
    ASSERT_EQ(frame.width(), 500);
    ASSERT_EQ(frame.height(), 400);
    expect_lit_cube(frame);
}

TEST_F(Huecube, ProjectionKeepsTheCubeCentredAndSquareAtEveryWindowShape)
{
    struct Case {
        int width, height;
    };
    const Case cases[] = {
        {400, 400},  // square: both rules agree
        {400, 500},  // tall: the height is widened
        {500, 400},  // back to the first shape: lights and turn unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " by " << c.height);
        show_at(c.width, c.height);
        expect_lit_cube(frame);
    }
}

}  // namespace
