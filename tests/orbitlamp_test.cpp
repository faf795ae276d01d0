// orbitlamp: a torus 5 units in front of the eye in a 40-degree
// perspective view, lit by a positional light that each left-button press
// turns 15 degrees further about (-1, 1, 1), around the torus centre; an
// unlit yellow wire sphere of radius 0.1 marks the light.
#include <harness.h>
#include <programs.h>
#include <shading.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "program_fixture.h"

using namespace harness;
using namespace harness::shading;

namespace {

const std::string title = listed_program("orbitlamp").title;

// The light's eye-space place after the given number of presses: (0, 0,
// 1.5) from the torus centre, turned by 15 degrees a press about (-1, 1, 1).
Vec light_after(int presses)
{
    return Vec{0, 0, -5} + rotated(15.0 * presses, unit({-1, 1, 1}), {0, 0, 1.5});
}

// GL's lighting equation for the torus: default ambient reflectance 0.2
// under the global ambient 0.2 and the light's ambient (0, 0.5, 0.5);
// diffuse reflectance (0, 0.5, 1) under the white light; no specular
// reflectance, no attenuation.
Colour lit(Vec point, Vec normal, Vec light)
{
    double facing = std::max(0.0, dot(normal, unit(light - point)));
    return {0.2 * 0.2, std::min(1.0, 0.2 * (0.2 + 0.5) + 0.5 * facing),
            std::min(1.0, 0.2 * (0.2 + 0.5) + 1.0 * facing)};
}

// gluPerspective (40, width / height, 1, 20) with the eye at the origin,
// in the initial 500 by 500 window.
const PerspectiveView initial_view = {500, 500, 40};

// The marker: exactly yellow pixels, unlit, spanning the wire sphere's
// outline around the light. The outline's box is found by projecting
// points of the true sphere (off the axis its picture is stretched away
// from the centre). Tolerance: the wire sphere's lines are chords of 16 by
// 16 facets, which stay within cos 11.25 degrees (0.98) of the true
// sphere, and line rasterisation may reach one pixel further either way.
void expect_marker(const Image& frame, const PerspectiveView& view, Vec light)
{
    int low_x = 1 << 30, high_x = -1, low_y = 1 << 30, high_y = -1;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (frame.at(x, y) != Rgb{255, 255, 0})
                continue;
            low_x = std::min(low_x, x);
            high_x = std::max(high_x, x);
            low_y = std::min(low_y, y);
            high_y = std::max(high_y, y);
        }
    }
    ASSERT_GE(high_x, 0) << "no pure yellow pixel";
    double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
    for (int i = 0; i <= 90; ++i) {
        for (int j = 0; j < 180; ++j) {
            double phi = pi * i / 90;
            double theta = 2 * pi * j / 180;
            Vec point = light + 0.1 * Vec{std::sin(phi) * std::cos(theta),
                                          std::sin(phi) * std::sin(theta), std::cos(phi)};
            min_x = std::min(min_x, view.window_x(point));
            max_x = std::max(max_x, view.window_x(point));
            min_y = std::min(min_y, view.window_y(point));
            max_y = std::max(max_y, view.window_y(point));
        }
    }
    EXPECT_NEAR((low_x + high_x + 1) / 2.0, (min_x + max_x) / 2, 1.5);
    EXPECT_NEAR((low_y + high_y + 1) / 2.0, (min_y + max_y) / 2, 1.5);
    EXPECT_GE(high_x + 1 - low_x, 0.98 * (max_x - min_x) - 2);
    EXPECT_LE(high_x + 1 - low_x, max_x - min_x + 2);
    EXPECT_GE(high_y + 1 - low_y, 0.98 * (max_y - min_y) - 2);
    EXPECT_LE(high_y + 1 - low_y, max_y - min_y + 2);
}

// The torus's pixels, away from its outline and from the marker, against
// Gouraud shading of the lighting equation at its vertices; background
// elsewhere. Tolerance: the two ways of splitting each quad bound the
// interpolated colour; one 8-bit step more on either side covers rounding.
void expect_torus(const Image& frame, const PerspectiveView& view, Vec light)
{
    // The toolkit's torus (tube 0.275, ring 0.85) at (0, 0, -5).
    const std::vector<Quad> torus = solid_torus(
        0.275, 0.85, {0, 0, -5}, [&](Vec point, Vec normal) { return lit(point, normal, light); });
    auto sample = [&](int px, int py, int diagonal) {
        return cast(torus, {0, 0, 0}, view.ray(px + 0.5, py + 0.5), diagonal);
    };
    double marker_x = view.window_x(light);
    double marker_y = view.window_y(light);
    double marker_radius = 0.1 * view.pixels_per_unit(-light.z) + 3;
    auto by_marker = [&](int x, int y) {
        return std::hypot(x + 0.5 - marker_x, y + 0.5 - marker_y) < marker_radius;
    };
    const Grid within_border = {1, 1, view.width - 2, view.height - 2, 3};
    // The depth jump of 0.1 finds where the torus's near side passes in
    // front of a farther part.
    Comparison result = compare(frame, within_border, sample, black, 0.1, by_marker);
    EXPECT_TRUE(fits(result));
    EXPECT_GT(result.on_shape, 3000);
}

class Orbitlamp : public ProgramFixture {
protected:
    Orbitlamp() : ProgramFixture(title) {}

    void SetUp() override
    {
        ProgramFixture::SetUp();
        program->move_to(20, 20);  // presses go to the window under the pointer
    }
};

// The light starts on the torus axis, 1.5 units toward the viewer: the
// marker sits in the hole at the window's centre and the side of the
// torus facing the viewer is lit the same all around its ring.
TEST_F(Orbitlamp, StartsWithTheMarkerAtTheCentreAndTheRingLitEvenly)
{
    ASSERT_EQ(frame.width(), 500);
    ASSERT_EQ(frame.height(), 500);
    EXPECT_EQ(initial_view.window_x(light_after(0)), 250.0);
    EXPECT_EQ(initial_view.window_y(light_after(0)), 250.0);
    expect_marker(frame, initial_view, light_after(0));
    expect_torus(frame, initial_view, light_after(0));
}

// After 8 presses the light stands straight above the torus centre, after
// 12 behind its plane at the upper left (the faces toward the viewer get
// no diffuse light), after 16 straight left; the 24th brings it back.
TEST_F(Orbitlamp, EachLeftPressCarriesTheLightFifteenDegreesOn)
{
    Image first = frame;
    int presses = 0;
    for (int stop : {8, 12, 16}) {
        SCOPED_TRACE(std::to_string(stop) + " presses");
        for (; presses < stop; ++presses)
            program->click(Button::left);
        frame = program->changed_frame(frame);
        expect_marker(frame, initial_view, light_after(stop));
        expect_torus(frame, initial_view, light_after(stop));
    }
    Vec above = light_after(8);
    EXPECT_NEAR(above.x, 0, 1e-9);
    EXPECT_NEAR(above.y, 1.5, 1e-9);
    Vec left = light_after(16);
    EXPECT_NEAR(left.x, -1.5, 1e-9);
    EXPECT_NEAR(left.y, 0, 1e-9);

    for (; presses < 24; ++presses)
        program->click(Button::left);
    EXPECT_TRUE(eventually_shows(*program, first));
    EXPECT_TRUE(same_picture(program->settled_frame(), first));
}

// Releases, moves and the middle and right buttons leave the light where
// one press put it; the next press takes it exactly one step further.
TEST_F(Orbitlamp, OnlyLeftPressesMoveTheLight)
{
    program->press(Button::left);
    Image one_step = program->changed_frame(frame);
    program->move_to(200, 150);
    program->move_to(300, 350);
    program->release(Button::left);
    program->move_to(100, 100);
    for (Button button : {Button::middle, Button::right}) {
        program->press(button);
        program->move_to(120, 300);
        program->move_to(400, 80);
        program->release(button);
    }
    EXPECT_TRUE(same_picture(program->settled_frame(), one_step));
    expect_marker(one_step, initial_view, light_after(1));

    program->click(Button::left);
    Image two_steps = program->changed_frame(one_step);
    expect_marker(two_steps, initial_view, light_after(2));
    expect_torus(two_steps, initial_view, light_after(2));
}

// A 40-degree vertical field of view at every window shape: the torus
// keeps its size relative to the window's height and is never stretched.
TEST_F(Orbitlamp, FieldOfViewStaysFortyDegreesWhenTheWindowChangesShape)
{
    const PerspectiveView views[] = {{800, 400, 40}, {400, 800, 40}};
    for (const PerspectiveView& view : views) {
        SCOPED_TRACE(std::to_string(view.width) + " by " + std::to_string(view.height));
        show_at(view.width, view.height);
        expect_marker(frame, view, light_after(0));
        expect_torus(frame, view, light_after(0));
    }
}

}  // namespace
