// Where spincube's animation stands, told from a frame: the cube's angle
// and its growth, found by matching the frame against the colour cube's
// picture at each pose it can have. Every idle step turns the cube a degree
// and every frame grows it a step, so a frame's pose says how many of each
// came before it. The spincube tests count frames by it, and
// tools/spincube_frames picks the gallery's frames by it.
#pragma once

#include "color_cube_model.h"

#include <climits>
#include <ostream>
#include <vector>

namespace harness::spincube_model {

using color_cube_model::Box;
using color_cube_model::FaceImage;
using color_cube_model::Sides;

// Where the animation stands: the angle about y, z and x, and the frames
// drawn since the cube was last at a tenth of its size. It grows by 0.005
// a frame up to full size 180 frames on, and the next frame starts again
// at a tenth; the single-precision sums stay within a millionth of these
// values.
struct Pose {
    int angle;
    int growth;
};
inline constexpr int growth_period = 181;

double scale_of(const Pose& pose);

// Turning by 180 degrees about y, z and x is turning by none at all, so
// the angles 180 and 360 draw the same picture.
bool same_turn(int a, int b);

// Poses that draw the same picture.
bool operator==(const Pose& a, const Pose& b);
inline bool operator!=(const Pose& a, const Pose& b)
{
    return !(a == b);
}
std::ostream& operator<<(std::ostream& out, const Pose& pose);

// The pose frames later, the angle unchanged (as right presses leave it).
Pose grown(Pose pose, int frames);

// The cube turned by the pose's angle about x, then z, then y, and scaled;
// the program lights it on both sides.
std::vector<FaceImage> picture_at(int width, int height, const Pose& pose,
                                  Sides sides = Sides::two);

// The smallest box holding every pixel that is not black (empty, with
// right < left, if there is none).
Box lit_box(const Image& frame);

// Which poses to try, under which lighting, and how many wrong pixels the
// best may have at most.
struct Search {
    Sides sides = Sides::two;
    int most_wrong = INT_MAX;
    int first_angle = 1, last_angle = 360;
    int least_growth = 0;
    double vertex_error = 0;  // as compare takes it
};

// The pose whose picture fits the frame best: of the poses searched whose
// extent matches the frame's lit box to a pixel, the one with fewest wrong
// pixels.
struct Fit {
    bool found = false;
    Pose pose = {0, 0};
    Comparison comparison;
};
Fit best_fit(const Image& frame, const Search& search = {});

// The same among the poses given.
Fit best_fit(const Image& frame, const std::vector<Pose>& poses, Sides sides = Sides::two,
             int most_wrong = INT_MAX, double vertex_error = 0);

// Of the poses given, those whose picture fits the frame in every pixel
// checked.
std::vector<Pose> exact_fits(const Image& frame, const std::vector<Pose>& poses);

}  // namespace harness::spincube_model
