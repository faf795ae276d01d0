// The programs on a screen of scale 2: natively on Wayland on an output of
// scale 2 (sway's), and the web build's pages at a device pixel ratio of 2.
// A window keeps its size in logical pixels (a canvas in CSS pixels) and
// gets a framebuffer (a backing store) of twice as many pixels each way,
// drawn sharp. Reshape sizes and mouse positions are that framebuffer's
// pixels; the default reshape still maps one unit to one logical pixel,
// while the polygon stipple stays 32 framebuffer pixels.
#include <chosen_display.h>
#include <harness.h>
#include <maskfill_model.h>
#include <programs.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "pictures.h"

using namespace harness;

namespace {

const int scale = 2;

// maskfill's 500 by 400 window at this scale, against its model.
Comparison compare_maskfill(const Image& frame)
{
    if (std::optional<Comparison> unlike = wrong_size(frame, 500 * scale, 400 * scale))
        return *unlike;
    return maskfill_model::compare(frame, scale);
}

class ScaledOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string why = cannot_scale(); !why.empty())
            GTEST_SKIP() << why;
        server.emplace(Gl::offered, scale);
    }

    std::unique_ptr<Program> start(Server& on, const std::string& name)
    {
        auto program = std::make_unique<Program>(on, BUILD_DIR "/" + name);
        program->find_window(listed_program(name).title);
        return program;
    }

    std::optional<Server> server;
};

TEST_F(ScaledOutput, MaskfillShapesCoverTheSameLogicalAreaAsAtScaleOne)
{
    auto maskfill = start(*server, "maskfill");
    EXPECT_TRUE(eventually_fits(*maskfill, compare_maskfill, "maskfill's shapes at scale 2"));
    EXPECT_EQ(maskfill->errors(), "");
}

// swatches' own reshape takes the framebuffer's size: its picture is the
// one it draws at scale 1 in a window of twice the size, sharp.
TEST_F(ScaledOutput, AThreeDimensionalProgramFillsItsWindowSharply)
{
    const ListedProgram& swatches = listed_program("swatches");
    Image expected;
    {
        Server unscaled;
        auto program = start(unscaled, "swatches");
        program->settled_frame();
        expected = resized_picture(*program, swatches.width * scale, swatches.height * scale);
    }
    auto program = start(*server, "swatches");
    EXPECT_TRUE(eventually_shows(*program, expected));
    EXPECT_EQ(program->errors(), "");
}

TEST_F(ScaledOutput, ReshapeSizesAndMousePositionsAreFramebufferPixels)
{
    if (display_kind() == "browser")
        GTEST_SKIP() << "the site has no page for the toolkit's probe";
    Program probe(*server, PROBE_PATH);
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
