// The web build's pages at a device pixel ratio of 2: a canvas keeps its
// size in CSS pixels and gets a backing store of twice as many pixels each
// way, drawn sharp. Reshape sizes are the backing store's pixels; the
// default reshape still maps one unit to one CSS pixel, while the polygon
// stipple stays 32 backing-store pixels.
#include <browser_display.h>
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

// maskfill's 500 by 400 window at this ratio, against its model.
Comparison compare_maskfill(const Image& frame)
{
    if (std::optional<Comparison> unlike = wrong_size(frame, 500 * scale, 400 * scale))
        return *unlike;
    return maskfill_model::compare(frame, scale);
}

class ScaledPage : public ::testing::Test {
protected:
    std::unique_ptr<Program> start(DisplayServer& on, const std::string& name)
    {
        auto program = std::make_unique<Program>(on, name);
        program->find_window(listed_program(name).title);
        return program;
    }

    DisplayServer server{start_browser_display(Gl::offered, scale)};
};

TEST_F(ScaledPage, MaskfillShapesCoverTheSameCssAreaAsAtRatioOne)
{
    auto maskfill = start(server, "maskfill");
    EXPECT_TRUE(eventually_fits(*maskfill, compare_maskfill, "maskfill's shapes at ratio 2"));
    EXPECT_EQ(maskfill->errors(), "");
}

// swatches' own reshape takes the backing store's size: its picture is the
// one it draws at ratio 1 in a canvas of twice the size, sharp.
TEST_F(ScaledPage, AThreeDimensionalProgramFillsItsCanvasSharply)
{
    const ListedProgram& swatches = listed_program("swatches");
    Image expected;
    {
        DisplayServer unscaled(start_browser_display(Gl::offered, 1));
        auto program = start(unscaled, "swatches");
        program->settled_frame();
        expected = resized_picture(*program, swatches.width * scale, swatches.height * scale);
    }
    auto program = start(server, "swatches");
    EXPECT_TRUE(eventually_shows(*program, expected));
    EXPECT_EQ(program->errors(), "");
}

}  // namespace
