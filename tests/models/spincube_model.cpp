#include "spincube_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace harness::spincube_model {

using color_cube_model::compare;
using color_cube_model::cube_picture;
using shading::Vec;

namespace {

// The picture's extent in window pixels.
struct Extent {
    double left, right, bottom, top;
};

Extent extent_of(int width, int height, const std::vector<FaceImage>& picture)
{
    Extent extent = {double(width), 0, double(height), 0};
    for (const FaceImage& face : picture) {
        for (int i = 0; i < 4; ++i) {
            extent.left = std::min(extent.left, face.x[i]);
            extent.right = std::max(extent.right, face.x[i]);
            extent.bottom = std::min(extent.bottom, face.y[i]);
            extent.top = std::max(extent.top, face.y[i]);
        }
    }
    return extent;
}

// The pixels whose centres lie inside the extent.
Box pixels_inside(const Extent& extent)
{
    return {int(std::lround(extent.left)), int(std::lround(extent.bottom)),
            int(std::lround(extent.right)) - 1, int(std::lround(extent.top)) - 1};
}

// A pose worth comparing in full, and its wrong pixels on every fourth
// pixel across and up.
struct Candidate {
    int rough_wrong;
    Pose pose;
};

// The lit box with a margin: the pixels compared.
Box around(const Box& lit)
{
    return {lit.left - 2, lit.bottom - 2, lit.right + 2, lit.top + 2};
}

// Whether the picture's pixels match the lit box to margin pixels.
bool extent_matches(const Box& lit, const Box& box, int margin = 1)
{
    return std::abs(box.left - lit.left) <= margin && std::abs(box.right - lit.right) <= margin &&
           std::abs(box.bottom - lit.bottom) <= margin && std::abs(box.top - lit.top) <= margin;
}

// The extent of the cube's picture at each scale for one angle, worked out
// from the picture at full size: an ortho view scales the picture about
// the window's centre. Within a rounding of the exact one, it only spares
// working out the pictures of poses far from the frame's.
class QuickExtent {
public:
    QuickExtent(int width, int height, int angle) : centre_x_(width / 2.0), centre_y_(height / 2.0)
    {
        Pose full = {angle, growth_period - 1};
        Extent extent = extent_of(width, height, picture_at(width, height, full));
        double scale = scale_of(full);
        unit_ = {(extent.left - centre_x_) / scale, (extent.right - centre_x_) / scale,
                 (extent.bottom - centre_y_) / scale, (extent.top - centre_y_) / scale};
    }

    Box at(int growth) const
    {
        double scale = scale_of({0, growth});
        return pixels_inside({centre_x_ + scale * unit_.left, centre_x_ + scale * unit_.right,
                              centre_y_ + scale * unit_.bottom, centre_y_ + scale * unit_.top});
    }

private:
    double centre_x_, centre_y_;
    Extent unit_ = {};  // at scale 1, about the centre
};

// Of the poses, those whose extent matches the frame's lit box to a pixel
// and whose rough count is within most_wrong, fewest wrong first (in the
// poses' order among equals).
std::vector<Candidate> candidates(const Image& frame, const std::vector<Pose>& poses, Sides sides,
                                  int most_wrong, double vertex_error = 0)
{
    Box lit = lit_box(frame);
    std::map<int, QuickExtent> quick;
    std::vector<Candidate> found;
    for (const Pose& pose : poses) {
        auto extent = quick.try_emplace(pose.angle, frame.width(), frame.height(), pose.angle);
        if (!extent_matches(lit, extent.first->second.at(pose.growth), 2))
            continue;
        std::vector<FaceImage> picture = picture_at(frame.width(), frame.height(), pose, sides);
        if (!extent_matches(lit, pixels_inside(extent_of(frame.width(), frame.height(), picture))))
            continue;
        int rough_wrong = compare(frame, around(lit), picture, most_wrong, 4, vertex_error).wrong;
        if (rough_wrong <= most_wrong)
            found.push_back({rough_wrong, pose});
    }
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return a.rough_wrong < b.rough_wrong;
    });
    return found;
}

}  // namespace

double scale_of(const Pose& pose)
{
    return 0.1 + 0.005 * pose.growth;
}

bool same_turn(int a, int b)
{
    return a == b || (a % 180 == 0 && b % 180 == 0);
}

bool operator==(const Pose& a, const Pose& b)
{
    return same_turn(a.angle, b.angle) && a.growth == b.growth;
}

std::ostream& operator<<(std::ostream& out, const Pose& pose)
{
    char scale[16];
    std::snprintf(scale, sizeof scale, "%.3f", scale_of(pose));
    return out << "angle " << pose.angle << ", scale " << scale;
}

Pose grown(Pose pose, int frames)
{
    return {pose.angle, (pose.growth + frames) % growth_period};
}

std::vector<FaceImage> picture_at(int width, int height, const Pose& pose, Sides sides)
{
    double angle = pose.angle;
    auto turn = [angle](Vec v) {
        using shading::rotated;
        return rotated(angle, {0, 1, 0}, rotated(angle, {0, 0, 1}, rotated(angle, {1, 0, 0}, v)));
    };
    return cube_picture(width, height, turn, scale_of(pose), sides);
}

Box lit_box(const Image& frame)
{
    Box box = {frame.width(), frame.height(), -1, -1};
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (frame.at(x, y) == Rgb{0, 0, 0})
                continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.bottom = std::min(box.bottom, y);
            box.top = std::max(box.top, y);
        }
    }
    return box;
}

Fit best_fit(const Image& frame, const Search& search)
{
    std::vector<Pose> poses;
    for (int angle = search.first_angle; angle <= search.last_angle; ++angle)
        for (int growth = search.least_growth; growth < growth_period; ++growth)
            poses.push_back({angle, growth});
    return best_fit(frame, poses, search.sides, search.most_wrong, search.vertex_error);
}

// The candidates are compared in full in the order of their rough count,
// so the search can stop early.
Fit best_fit(const Image& frame, const std::vector<Pose>& poses, Sides sides, int most_wrong,
             double vertex_error)
{
    Box lit = lit_box(frame);
    Fit best;
    for (const Candidate& candidate : candidates(frame, poses, sides, most_wrong, vertex_error)) {
        int limit = best.found ? std::min(most_wrong, best.comparison.wrong - 1) : most_wrong;
        if (limit < 0 || candidate.rough_wrong > limit)
            break;
        std::vector<FaceImage> picture =
            picture_at(frame.width(), frame.height(), candidate.pose, sides);
        Comparison comparison = compare(frame, around(lit), picture, limit, 1, vertex_error);
        if (comparison.wrong <= limit)
            best = {true, candidate.pose, comparison};
    }
    return best;
}

std::vector<Pose> exact_fits(const Image& frame, const std::vector<Pose>& poses)
{
    Box lit = lit_box(frame);
    std::vector<Pose> fits;
    for (const Candidate& candidate : candidates(frame, poses, Sides::two, 0)) {
        std::vector<FaceImage> picture =
            picture_at(frame.width(), frame.height(), candidate.pose, Sides::two);
        if (compare(frame, around(lit), picture, 0).wrong == 0)
            fits.push_back(candidate.pose);
    }
    return fits;
}

}  // namespace harness::spincube_model
