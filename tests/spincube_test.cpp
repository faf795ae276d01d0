// spincube: the color cube spinning about three axes and pulsing in size in
// a double-buffered window, under two-sided lighting; the right button
// stops it, the left one starts it again.
//
// A frame is matched against the picture the GL state must produce for
// every angle the cube can stand at and every scale it can have; the one
// that fits, exactly, tells the test where the animation stands. Every
// idle step turns the cube a degree and every frame grows it a step, so
// two frames tell how many steps and frames came between them: a press
// can be seen to draw exactly one frame more, at the same angle.
#include <chosen_display.h>
#include <color_cube_model.h>
#include <harness.h>
#include <programs.h>
#include <spincube_model.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "pictures.h"
#include "program_checks.h"
#include "program_fixture.h"

using namespace harness;
using namespace harness::color_cube_model;
using namespace harness::spincube_model;

namespace {

const std::string title = listed_program("spincube").title;

// The frames drawn between two poses, counted twice: in degrees turned
// (each idle step) and in growth steps (every frame), for poses less than a
// period of the growth apart. Where an angle reads 180 or 360 either may be
// meant; the reading closer to the growth count is taken.
struct Steps {
    int turns;
    int growth;
};

Steps steps_between(const Pose& from, const Pose& to)
{
    int growth = (to.growth - from.growth + growth_period) % growth_period;
    auto readings = [](int angle) {
        return angle % 180 == 0 ? std::vector<int>{180, 360} : std::vector<int>{angle};
    };
    int turns = 360;
    for (int a : readings(from.angle))
        for (int b : readings(to.angle))
            if (std::abs((b - a + 360) % 360 - growth) < std::abs(turns - growth))
                turns = (b - a + 360) % 360;
    return {turns, growth};
}

std::ostream& operator<<(std::ostream& out, const Steps& steps)
{
    return out << steps.turns << " degrees, " << steps.growth << " growth steps";
}

// A frame seen while it spins, and the pose that fits it.
struct PosedFrame {
    Image frame;
    Pose pose;
};

// What stopping it shows: the last frame seen spinning, and the frame the
// cube then rests on.
struct Stopped {
    Image spinning;
    Image at_rest;
};

class Spincube : public ProgramFixture {
protected:
    Spincube() : ProgramFixture(title) {}

    // How far the display's rasteriser may place a corner from its exact
    // position: GL lets it snap corners as coarsely as to a sixteenth of a
    // pixel.
    double vertex_error()
    {
        return server.cannot_test(Needs::fine_subpixel_precision).empty() ? 0
                                                                          : coarsest_vertex_error;
    }

    // The pose of a frame, which must fit its picture in every pixel checked.
    Pose pose_of(const Image& frame)
    {
        Search search;
        search.vertex_error = vertex_error();
        Fit fit = best_fit(frame, search);
        EXPECT_TRUE(fit.found) << "the cube is not in sight";
        EXPECT_TRUE(fits(fit.comparison)) << "no pose fits the frame; nearest: " << fit.pose;
        EXPECT_GT(fit.comparison.checked, 200);
        return fit.pose;
    }

    // It spins from the start, so there is no settled picture to wait for.
    void window_shown() override
    {
        program->move_to(20, 20);  // presses go to the window under the pointer
    }

    // Watches the picture change count times in a row and returns the last
    // picture seen; a picture that stops changing fails the test. Buffer
    // swaps replace the picture whole, so any picture grabbed is one frame.
    // Callers hold the clients around it and the presses that count
    // (HeldClients), so that however busy the machine, only a frame or so
    // passes between two looks.
    Image watch_it_change(int count)
    {
        Image seen = program->grab();
        for (int i = 0; i < count; ++i)
            seen = program->next_frame(seen);
        return seen;
    }

    // A right press once it spins.
    Stopped stop()
    {
        Stopped stopped;
        {
            HeldClients held(server);
            stopped.spinning = watch_it_change(5);
            program->click(Button::right);
        }
        stopped.at_rest = program->settled_frame();
        return stopped;
    }

    // Right presses while stopped, each one's frame awaited before the next
    // press so that no two share a repaint; then the frame at rest.
    Image press_right(int times)
    {
        Image seen = program->grab();
        for (int i = 0; i < times; ++i) {
            program->click(Button::right);
            seen = program->next_frame(seen);
        }
        return program->settled_frame();
    }

    // A frame, drawn while it spins, that fits the cube turned first to last
    // degrees and grown at least least_growth steps, and that pose; an empty
    // frame, the test failed, if none comes. Only idle steps turn the cube,
    // and they grow it alike; so first the cube is stopped and grown by
    // right presses so far that the spin reaches the first angle with the
    // cube grown to where the last angle of the range still finds it short
    // of full size. Each later turn through the range finds it two steps
    // smaller (a turn is 360 frames, two periods less two), so many turns
    // pass before it is too small.
    PosedFrame spin_to(int first, int last, int least_growth)
    {
        Pose stopped = pose_of(stop().at_rest);
        while (stopped.angle % 180 == 0) {  // 180 or 360: which one is unknown
            program->click(Button::left);
            stopped = pose_of(stop().at_rest);
        }
        int turns = (first - stopped.angle + 360) % 360;
        int growth_at_first = growth_period - 1 - (last - first);
        // The left press draws one frame that only grows the cube.
        int growth = (growth_at_first - 1 - turns + 2 * growth_period) % growth_period;
        press_right((growth - stopped.growth + growth_period) % growth_period);
        HeldClients held(server);
        program->click(Button::left);
        Search search;
        search.most_wrong = 0;
        search.first_angle = first;
        search.last_angle = last;
        search.least_growth = least_growth;
        search.vertex_error = vertex_error();
        auto end = Clock::now() + hang_deadline;
        Image seen = program->grab();
        for (;;) {
            if (Clock::now() >= end) {
                ADD_FAILURE() << "no frame fits the cube so turned and grown";
                return {};
            }
            seen = program->next_frame(seen);
            Fit fit = best_fit(seen, search);
            if (fit.found)
                return {seen, fit.pose};
        }
    }
};

// Frames can pass unseen between two looks, so the growth step of one
// frame is measured on the one frame a right press draws while it is
// stopped; while it spins, each frame turns it as far as it grows it.
TEST_F(Spincube, SpinsOnItsOwnOneDegreeAndOneGrowthStepAFrame)
{
    {
        HeldClients held(server);
        Image first = watch_it_change(20);
        Image second = program->next_frame(first);
        Steps steps = steps_between(pose_of(first), pose_of(second));
        EXPECT_GE(steps.turns, 1);
        EXPECT_EQ(steps.turns, steps.growth)
            << "degrees turned and growth steps between two frames";
    }
    Image stopped = stop().at_rest;
    Pose before = pose_of(stopped);
    program->click(Button::right);
    EXPECT_EQ(pose_of(program->changed_frame(stopped)), grown(before, 1))
        << "one frame grew the cube from " << before;
}

TEST_F(Spincube, RightPressStopsItOneFrameLaterAtTheSameAngle)
{
    // From the last frame seen spinning, the idle steps until the press
    // turned and grew the cube alike; the press drew one frame more that
    // only grew it. Then the frames settle.
    Stopped stopped = stop();
    Steps steps = steps_between(pose_of(stopped.spinning), pose_of(stopped.at_rest));
    EXPECT_EQ(steps.growth, steps.turns + 1) << steps;
}

TEST_F(Spincube, EachRightPressWhileStoppedDrawsOneFrameMoreAtTheSameAngle)
{
    frame = stop().at_rest;
    Pose before = pose_of(frame);
    program->click(Button::right);
    Pose after = pose_of(program->changed_frame(frame));
    EXPECT_EQ(after, grown(before, 1)) << "before: " << before;
    // On past full size, where it starts again at a tenth, to the third
    // step of the next round.
    int presses = (3 - after.growth + growth_period) % growth_period;
    EXPECT_EQ(pose_of(press_right(presses)), (Pose{before.angle, 3}))
        << "before: " << before << ", " << presses << " presses";
}

TEST_F(Spincube, EveryFaceShowsItsCornersAndClockwiseOnesAreLitAsBackFaces)
{
    // Each range of angles shows the faces named in sight with their two
    // sides lit differently, by 30 or more steps at some corner, from about
    // three quarters of full size on; smaller, the diffuse shading
    // saturates either way. A face wound the wrong way, or with a wrong
    // corner, or one-sided lighting, leaves no pose that fits.
    struct Case {
        const char* faces;
        int first, last;
    };
    const Case cases[] = {
        {"x = -0.5, z = 0.5, y = 0.5", 10, 25},
        {"z = -0.5, y = -0.5", 95, 110},
        {"x = 0.5", 285, 300},
    };
    const int least_growth = 130;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "faces " << c.faces << ", turned " << c.first << " to " << c.last);
        PosedFrame spun = spin_to(c.first, c.last, least_growth);
        ASSERT_FALSE(spun.frame.empty());
        std::vector<FaceImage> one_sided =
            picture_at(spun.frame.width(), spun.frame.height(), spun.pose, Sides::one);
        EXPECT_GT(
            compare(spun.frame, lit_box(spun.frame), one_sided, INT_MAX, 1, vertex_error()).wrong,
            0)
            << spun.pose;
    }
}

TEST_F(Spincube, MiddlePressDrawsNothing)
{
    frame = stop().at_rest;
    Pose before = pose_of(frame);
    program->click(Button::middle);
    EXPECT_TRUE(same_picture(program->settled_frame(), frame));
    // The next right press draws the first frame since the stop.
    program->click(Button::right);
    EXPECT_EQ(pose_of(program->changed_frame(frame)), grown(before, 1));
}

TEST_F(Spincube, LeftPressStartsItAgainFromWhereItStopped)
{
    // The press draws one frame that only grows the cube; the idle steps
    // after it turn and grow it alike.
    Image stopped = stop().at_rest;
    HeldClients held(server);
    program->click(Button::left);
    Image spinning = watch_it_change(2);
    watch_it_change(20);
    Steps steps = steps_between(pose_of(stopped), pose_of(spinning));
    EXPECT_GE(steps.turns, 1);
    EXPECT_EQ(steps.growth, steps.turns + 1) << steps;
}

TEST_F(Spincube, ResizingAndMinimisingKeepTheCubeAtItsAngle)
{
    struct Case {
        const char* what;
        int width, height;
        bool minimise;
    };
    const Case cases[] = {
        {"tall", 400, 500, false},
        {"square", 400, 400, false},
        {"minimised and restored", 400, 400, true},
        {"first shape", 500, 400, false},
    };
    frame = stop().at_rest;
    Pose first = pose_of(frame);
    const std::string cannot_minimise =
        server.cannot_test(Needs::minimising | Needs::minimised_frame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.minimise && !cannot_minimise.empty())
            continue;
        if (c.minimise) {
            program->set_iconic(true);
            frame = program->changed_frame(frame);  // drawn at 0 by 0
            program->set_iconic(false);
        } else {
            program->resize(c.width, c.height);
        }
        frame = program->changed_frame(frame);
        ASSERT_EQ(frame.width(), c.width);
        ASSERT_EQ(frame.height(), c.height);
        EXPECT_TRUE(same_turn(pose_of(frame).angle, first.angle)) << "first: " << first;
    }
    if (!cannot_minimise.empty())
        GTEST_SKIP() << "resized only: " << cannot_minimise;
}

TEST_F(Spincube, EscapeAndCloseBoxEndWithStatusZeroSpinningOrStopped)
{
    const std::string cannot_close_box = server.cannot_test(Needs::close_box);
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "when stopped" : "while spinning");
        expect_each_ending_exits_cleanly(
            [&]() -> Program& {
                if (!program->running())
                    start();
                if (stopped)
                    stop();
                else
                    watch_it_change(3);
                return *program;
            },
            cannot_close_box);
    }
    if (!cannot_close_box.empty())
        GTEST_SKIP() << "Escape only: " << cannot_close_box;
}

}  // namespace
