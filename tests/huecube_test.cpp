// huecube: the color cube, still, its corner colours made the diffuse
// reflectance and blended across the faces under two positional lights.
//
// The tests work out the whole picture the GL state must produce (the
// projection, the turned cube, the lighting equation at every corner and
// the colours interpolated across each face) and compare it with the
// window, pixel by pixel.
#include <harness.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace harness;

namespace {

const char* const title = "ColorBox";

struct Vec {
    double x, y, z;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y, k * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec normalised(Vec a) { return (1 / std::sqrt(dot(a, a))) * a; }

// v turned by glRotate's matrix: degrees counter-clockwise about a unit axis.
Vec rotated(double degrees, Vec axis, Vec v)
{
    const double pi = 3.14159265358979323846;
    double c = std::cos(degrees * pi / 180);
    double s = std::sin(degrees * pi / 180);
    Vec cross = {axis.y * v.z - axis.z * v.y, axis.z * v.x - axis.x * v.z,
                 axis.x * v.y - axis.y * v.x};
    return c * v + s * cross + (1 - c) * dot(axis, v) * axis;
}

// The cube: corners, their colours, and the faces with their outward
// normals and corners in the order they are sent.
const Vec corners[8] = {
    {0.5, -0.5, -0.5}, {0.5, 0.5, -0.5},  {0.5, 0.5, 0.5},   {0.5, -0.5, 0.5},
    {-0.5, -0.5, 0.5}, {-0.5, 0.5, 0.5},  {-0.5, 0.5, -0.5}, {-0.5, -0.5, -0.5},
};
const Vec corner_colours[8] = {
    {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 1, 1},
};
struct Face {
    Vec normal;
    int corners[4];
};
const Face faces[6] = {
    {{1, 0, 0}, {0, 1, 2, 3}},  {{-1, 0, 0}, {4, 5, 6, 7}}, {{0, 0, 1}, {4, 5, 2, 3}},
    {{0, 0, -1}, {0, 1, 6, 7}}, {{0, 1, 0}, {1, 2, 5, 6}},  {{0, -1, 0}, {0, 3, 4, 7}},
};

// Fixed in eye space; both diffuse colours are white.
struct Lamp {
    Vec ambient;
    Vec position;
};
const Lamp lamps[2] = {{{0.3, 0.2, 0.5}, {2, 2, 2}}, {{0.3, 0.3, 0.2}, {-2, -2, -2}}};

// OpenGL's lighting equation at one vertex. The material keeps its default
// ambient reflectance of 0.2, lit by the scene's default 0.2 and by each
// lamp's ambient colour, and has no specular or emission term; its diffuse
// reflectance is the vertex colour. Positional lamps without attenuation.
Vec lit_colour(Vec normal, Vec position, Vec diffuse)
{
    Vec colour = 0.2 * Vec{0.2, 0.2, 0.2};
    for (const Lamp& lamp : lamps) {
        double lambert = std::max(0.0, dot(normal, normalised(lamp.position - position)));
        colour = colour + 0.2 * lamp.ambient + lambert * diffuse;
    }
    return {std::min(colour.x, 1.0), std::min(colour.y, 1.0), std::min(colour.z, 1.0)};
}

// The cube as it lands in the window: for every face turned toward the
// viewer its corners in window pixels (y up), in the order sent, and the
// colours lit at them.
struct FaceImage {
    double x[4], y[4];
    Vec colour[4];
};

// At 500 by 400 and any other shape the shorter side spans -1.5 to 1.5.
std::vector<FaceImage> cube_picture(int width, int height)
{
    double half_width = width > height ? 1.5 * width / height : 1.5;
    double half_height = width > height ? 1.5 : 1.5 * height / width;
    // 315 degrees about z, then 45 about y; a rotation turns normals as it
    // turns points.
    auto turn = [](Vec v) { return rotated(45, {0, 1, 0}, rotated(315, {0, 0, 1}, v)); };
    std::vector<FaceImage> picture;
    for (const Face& face : faces) {
        Vec normal = turn(face.normal);
        if (normal.z <= 0)
            continue;
        FaceImage image;
        for (int i = 0; i < 4; ++i) {
            Vec corner = turn(corners[face.corners[i]]);
            image.x[i] = (corner.x + half_width) / (2 * half_width) * width;
            image.y[i] = (corner.y + half_height) / (2 * half_height) * height;
            // One-sided lighting: the normal as sent, whichever way the
            // face is wound.
            image.colour[i] = lit_colour(normal, corner, corner_colours[face.corners[i]]);
        }
        picture.push_back(image);
    }
    return picture;
}

// Where a window point lies on a face: (s, t) along the edges from the
// first corner to the second and to the fourth (a face projects to a
// parallelogram), and how far inside it is, in pixels (negative outside).
struct OnFace {
    double s, t, depth;
};

OnFace locate(const FaceImage& face, double x, double y)
{
    double ax = face.x[1] - face.x[0], ay = face.y[1] - face.y[0];
    double bx = face.x[3] - face.x[0], by = face.y[3] - face.y[0];
    double dx = x - face.x[0], dy = y - face.y[0];
    double det = ax * by - ay * bx;
    double s = (dx * by - dy * bx) / det;
    double t = (ax * dy - ay * dx) / det;
    double across_a = std::abs(det) / std::hypot(bx, by);
    double across_b = std::abs(det) / std::hypot(ax, ay);
    double depth = std::min(std::min(s, 1 - s) * across_a, std::min(t, 1 - t) * across_b);
    return {s, t, depth};
}

// Smooth shading interpolates each of the quad's two triangles on its own.
// OpenGL leaves the diagonal to the implementation, so both splits are
// worked out: along corners 0 and 2, and along corners 1 and 3.
void shaded(const FaceImage& face, const OnFace& at, Vec& split_02, Vec& split_13)
{
    const Vec* c = face.colour;
    double s = at.s, t = at.t;
    split_02 = s >= t ? c[0] + (s - t) * (c[1] - c[0]) + t * (c[2] - c[0])
                      : c[0] + s * (c[2] - c[0]) + (t - s) * (c[3] - c[0]);
    split_13 = s + t <= 1 ? c[0] + s * (c[1] - c[0]) + t * (c[3] - c[0])
                          : c[2] + (1 - t) * (c[1] - c[2]) + (1 - s) * (c[3] - c[2]);
}

bool near(const Rgb& pixel, Vec colour, int tolerance)
{
    Rgb expected = rgb(colour.x, colour.y, colour.z);
    return std::abs(pixel.r - expected.r) <= tolerance &&
           std::abs(pixel.g - expected.g) <= tolerance &&
           std::abs(pixel.b - expected.b) <= tolerance;
}

// Compares every pixel with the picture. Pixels whose centres lie a pixel
// or more inside a face must show its shaded colour; lighting and
// interpolation run in single precision and the result is rounded to 8
// bits, which moves a channel by one step at most. Elsewhere only coverage
// is checked: the background is black and the cube never is (its ambient
// term alone gives 0.14 or more). Centres within a fiftieth of a pixel of
// an edge, where the rasteriser's snapping decides, are skipped.
struct Comparison {
    int checked = 0;
    int wrong = 0;
    std::string first_wrong;
};

Comparison compare(const Image& frame, const std::vector<FaceImage>& picture)
{
    const int tolerance = 1;
    const double colour_margin = 1.0;
    const double edge_margin = 0.02;
    const Rgb black = {0, 0, 0};
    Comparison result;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const FaceImage* face = nullptr;
            OnFace at = {0, 0, -1e9};
            for (const FaceImage& candidate : picture) {
                OnFace here = locate(candidate, x + 0.5, y + 0.5);
                if (here.depth > at.depth) {
                    at = here;
                    face = &candidate;
                }
            }
            Rgb pixel = frame.at(x, y);
            bool right = true;
            std::ostringstream expected;
            if (at.depth >= colour_margin) {
                Vec split_02, split_13;
                shaded(*face, at, split_02, split_13);
                right = near(pixel, split_02, tolerance) || near(pixel, split_13, tolerance);
                Rgb a = rgb(split_02.x, split_02.y, split_02.z);
                Rgb b = rgb(split_13.x, split_13.y, split_13.z);
                expected << "(" << a.r << ", " << a.g << ", " << a.b << ") or (" << b.r << ", "
                         << b.g << ", " << b.b << ")";
            } else if (at.depth >= edge_margin) {
                right = pixel != black;
                expected << "not black";
            } else if (at.depth <= -edge_margin) {
                right = pixel == black;
                expected << "black";
            } else {
                continue;
            }
            ++result.checked;
            if (!right && result.wrong++ == 0) {
                std::ostringstream message;
                message << "pixel (" << x << ", " << y << ") is (" << pixel.r << ", " << pixel.g
                        << ", " << pixel.b << "), expected " << expected.str();
                result.first_wrong = message.str();
            }
        }
    }
    return result;
}

void expect_lit_cube(const Image& frame, int width, int height)
{
    ASSERT_EQ(frame.width(), width);
    ASSERT_EQ(frame.height(), height);
    Comparison result = compare(frame, cube_picture(width, height));
    EXPECT_GT(result.checked, width * height * 9 / 10);
    EXPECT_EQ(result.wrong, 0) << result.first_wrong;
}

class Huecube : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = std::make_unique<Program>(server, PROGRAM_PATH);
        program->find_window(title);
        frame = program->settled_frame();
    }

    XServer server;
    std::unique_ptr<Program> program;
    Image frame;
};

TEST_F(Huecube, FacesBlendTheCornerColoursUnderBothLights)
{
    // Three faces show, each a blend of four corner colours brightened
    // where a face turns toward one of the lights.
    ASSERT_EQ(cube_picture(500, 400).size(), 3u);
    expect_lit_cube(frame, 500, 400);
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
        program->resize(c.width, c.height);
        frame = program->changed_frame(frame);
        expect_lit_cube(frame, c.width, c.height);
    }
}

TEST_F(Huecube, PictureReturnsAfterMinimiseAndRestore)
{
    Image first = frame;
    program->set_iconic(true);
    Image minimised = program->changed_frame(first);  // drawn at 0 by 0
    program->set_iconic(false);
    EXPECT_EQ(program->changed_frame(minimised), first);
}

TEST_F(Huecube, EscapeAndCloseBoxEndWithStatusZero)
{
    struct Case {
        const char* how;
        void (Program::*act)();
    };
    const Case cases[] = {{"Escape", &Program::key_escape}, {"close box", &Program::close_box}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        if (!program) {
            program = std::make_unique<Program>(server, PROGRAM_PATH);
            program->find_window(title);
            program->settled_frame();
        }
        ((*program).*c.act)();
        EXPECT_EQ(program->wait_exit(), 0);
        EXPECT_EQ(program->errors(), "");
        program.reset();
    }
}

}  // namespace
