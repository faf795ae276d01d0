// The programs natively on Wayland on an output of scale 2 (sway's): a
// window keeps its size in logical pixels and gets a framebuffer of twice
// as many pixels each way. Reshape sizes and mouse positions are that
// framebuffer's pixels; the default reshape still maps one unit to one
// logical pixel, while the polygon stipple stays 32 framebuffer pixels.
#include <chosen_display.h>
#include <harness.h>
#include <maskfill_model.h>
#include <programs.h>
#include <wayland_display.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

using namespace harness;

namespace {

const int scale = 2;

// A wait for a picture that says, if it fails, what was wrong with the
// last one seen.
template <typename Wrongs>
void wait_for_right_picture(Program& program, Wrongs wrongs, const std::string& what)
{
    Image last;
    try {
        program.wait_for_frame(
            [&](const Image& frame) {
                last = frame;
                return wrongs(frame).empty();
            },
            what);
    } catch (const std::exception& error) {
        FAIL() << error.what() << ": " << wrongs(last);
    }
}

// What is wrong with a picture of maskfill's 500 by 400 window; empty if
// nothing.
std::string maskfill_wrongs(const Image& frame)
{
    if (frame.width() != 500 * scale || frame.height() != 400 * scale)
        return "the picture is " + std::to_string(frame.width()) + " by " +
               std::to_string(frame.height());
    int wrong = 0;
    std::string first;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const Rgb pixel = frame.at(x, y);
            if (pixel != maskfill_model::expected_pixel(x, y, pixel, scale) && wrong++ == 0)
                first = " (first at " + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return wrong ? std::to_string(wrong) + " pixels wrong" + first : "";
}

std::string difference(const Image& seen, const Image& expected)
{
    if (seen.width() != expected.width() || seen.height() != expected.height())
        return "the picture is " + std::to_string(seen.width()) + " by " +
               std::to_string(seen.height());
    int count = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x)
            count += seen.at(x, y) != expected.at(x, y);
    return count ? std::to_string(count) + " pixels differ" : "";
}

class ScaledOutput : public ::testing::Test {
protected:
    std::unique_ptr<Program> start(Server& on, const std::string& name)
    {
        auto program = std::make_unique<Program>(on, BUILD_DIR "/" + name);
        program->find_window(listed_program(name).title);
        return program;
    }

    Server server{start_wayland_display(Gl::offered, scale)};
};

TEST_F(ScaledOutput, MaskfillShapesCoverTheSameLogicalAreaAsAtScaleOne)
{
    auto maskfill = start(server, "maskfill");
    wait_for_right_picture(*maskfill, maskfill_wrongs, "maskfill's shapes at scale 2");
    EXPECT_EQ(maskfill->errors(), "");
}

// swatches' own reshape takes the framebuffer's size: its picture is the
// one it draws at scale 1 in a window of twice the size, sharp.
TEST_F(ScaledOutput, AThreeDimensionalProgramFillsItsWindowSharply)
{
    const ListedProgram& swatches = listed_program("swatches");
    Image expected;
    {
        Server unscaled(start_wayland_display(Gl::offered, 1));
        auto program = start(unscaled, "swatches");
        Image first = program->settled_frame();
        program->resize(swatches.width * scale, swatches.height * scale);
        program->next_frame(first);
        expected = program->settled_frame();
    }
    auto program = start(server, "swatches");
    wait_for_right_picture(
        *program, [&](const Image& frame) { return difference(frame, expected); },
        "swatches drawn at twice its size");
    EXPECT_EQ(program->errors(), "");
}

TEST_F(ScaledOutput, ReshapeSizesAndMousePositionsAreFramebufferPixels)
{
    Program probe(server, PROBE_PATH);
    probe.find_window(" Toolkit probe ");
    ASSERT_TRUE(probe.wait_for_output("reshape 640 480\ndisplay")) << probe.output();
    probe.sync();
    size_t before = probe.output().size();
    // The pointer lands on the centre of logical pixel (7, 9), which is the
    // corner of framebuffer pixel (15, 19).
    probe.move_to(7, 9);
    probe.click(Button::middle);
    EXPECT_TRUE(probe.wait_for_output("release middle 15 19\n", before)) << probe.output();
}

}  // namespace
