// The web build's GL 1.1 library, natively and without a display: what it
// hands its renderer (clip positions, lit colours, texture coordinates,
// fog distances, assembled triangles and lines, draw state) for what the
// collection calls, checked against GL 1.1's rules and the lighting model
// of tests/models/shading.h. GLU's quadrics come from the system's GLU,
// whose GL calls land in this library: the executable defines them.
#include <GL/gl.h>
#include <GL/glu.h>

#include <context.h>
#include <pipeline.h>
#include <shading.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace harness::shading;
using gl11::Batch;
using gl11::PrimitiveKind;
using gl11::RasterVertex;

namespace {

// Keeps what the library draws.
class Recorder : public gl11::Renderer {
public:
    void clear(bool colour, bool depth, const gl11::Vec4& clear_colour, float) override
    {
        clears.push_back({colour, depth, clear_colour});
    }
    void draw(const Batch& batch) override { batches.push_back(batch); }
    void flush() override {}

    struct Clear {
        bool colour, depth;
        gl11::Vec4 clear_colour;
    };
    std::vector<Clear> clears;
    std::vector<Batch> batches;
};

class WebGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl11::context() = gl11::Context();
        recorder = Recorder();
        gl11::context().set_renderer(&recorder);
    }
    void TearDown() override { gl11::context().set_renderer(nullptr); }

    // Everything drawn so far of one kind, in order.
    std::vector<RasterVertex> drawn(PrimitiveKind kind)
    {
        glFlush();
        std::vector<RasterVertex> all;
        for (const Batch& b : recorder.batches)
            if (b.kind == kind)
                all.insert(all.end(), b.vertices.begin(), b.vertices.end());
        return all;
    }
    // The last batch's draw state (after a flush).
    gl11::DrawState last_state()
    {
        glFlush();
        EXPECT_FALSE(recorder.batches.empty()) << "nothing was drawn";
        return recorder.batches.empty() ? gl11::DrawState{} : recorder.batches.back().state;
    }

    Recorder recorder;
};

std::string describe(const gl11::Vec4& v)
{
    std::ostringstream out;
    out << "(" << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3] << ")";
    return out.str();
}

std::string error_name(GLenum e)
{
    switch (e) {
    case GL_NO_ERROR: return "GL_NO_ERROR";
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    default: return std::to_string(e);
    }
}

// ---------------------------------------------------------------------------
// Lighting: GL 1.1's equation in double precision, with the infinite viewer.

struct ModelLight {
    Vec position;  // eye space
    bool directional;
    Colour ambient, diffuse, specular;
    Vec spot_direction = {0, 0, -1};
    double cutoff = 180, exponent = 0;
    double constant = 1, linear = 0, quadratic = 0;
};

struct ModelMaterial {
    Colour ambient = {0.2, 0.2, 0.2};
    Colour diffuse = {0.8, 0.8, 0.8};
    Colour specular = black;
    Colour emission = black;
    double shininess = 0;
};

Colour times(Colour a, Colour b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}

Colour model_lighting(const std::vector<ModelLight>& lights, const ModelMaterial& m, Vec p, Vec n)
{
    const Colour scene_ambient = {0.2, 0.2, 0.2};
    Colour c = m.emission + times(m.ambient, scene_ambient);
    for (const ModelLight& l : lights) {
        Vec to_light = l.directional ? unit(l.position) : l.position - p;
        double attenuation = 1;
        if (!l.directional) {
            const double d = std::sqrt(dot(to_light, to_light));
            attenuation = 1 / (l.constant + l.linear * d + l.quadratic * d * d);
            to_light = unit(to_light);
        }
        double spot = 1;
        if (l.cutoff != 180) {
            const double cosine = dot(-1.0 * to_light, unit(l.spot_direction));
            spot = cosine < std::cos(l.cutoff * pi / 180) ? 0 : std::pow(cosine, l.exponent);
        }
        const double diffuse = std::max(0.0, dot(n, to_light));
        const double specular =
            diffuse > 0
                ? std::pow(std::max(0.0, dot(n, unit(to_light + Vec{0, 0, 1}))), m.shininess)
                : 0;
        c = c + (attenuation * spot) *
                    (times(m.ambient, l.ambient) + diffuse * times(m.diffuse, l.diffuse) +
                     specular * times(m.specular, l.specular));
    }
    auto clamp = [](double x) { return std::min(1.0, std::max(0.0, x)); };
    return {clamp(c.r), clamp(c.g), clamp(c.b)};
}

void set_light(GLenum light, const ModelLight& l)
{
    auto rgba = [](Colour c) {
        return std::array<GLfloat, 4>{GLfloat(c.r), GLfloat(c.g), GLfloat(c.b), 1};
    };
    const GLfloat position[] = {GLfloat(l.position.x), GLfloat(l.position.y), GLfloat(l.position.z),
                                l.directional ? 0.0f : 1.0f};
    const GLfloat direction[] = {GLfloat(l.spot_direction.x), GLfloat(l.spot_direction.y),
                                 GLfloat(l.spot_direction.z)};
    glLightfv(light, GL_AMBIENT, rgba(l.ambient).data());
    glLightfv(light, GL_DIFFUSE, rgba(l.diffuse).data());
    glLightfv(light, GL_SPECULAR, rgba(l.specular).data());
    glLightfv(light, GL_POSITION, position);
    glLightfv(light, GL_SPOT_DIRECTION, direction);
    glLightf(light, GL_SPOT_CUTOFF, GLfloat(l.cutoff));
    glLightf(light, GL_SPOT_EXPONENT, GLfloat(l.exponent));
    glLightf(light, GL_CONSTANT_ATTENUATION, GLfloat(l.constant));
    glLightf(light, GL_LINEAR_ATTENUATION, GLfloat(l.linear));
    glLightf(light, GL_QUADRATIC_ATTENUATION, GLfloat(l.quadratic));
    glEnable(light);
}

void set_material(const ModelMaterial& m)
{
    auto rgba = [](Colour c) {
        return std::array<GLfloat, 4>{GLfloat(c.r), GLfloat(c.g), GLfloat(c.b), 1};
    };
    glMaterialfv(GL_FRONT, GL_AMBIENT, rgba(m.ambient).data());
    glMaterialfv(GL_FRONT, GL_DIFFUSE, rgba(m.diffuse).data());
    glMaterialfv(GL_FRONT, GL_SPECULAR, rgba(m.specular).data());
    glMaterialfv(GL_FRONT, GL_EMISSION, rgba(m.emission).data());
    glMaterialf(GL_FRONT, GL_SHININESS, GLfloat(m.shininess));
}

struct LightingCase {
    const char* name;
    std::vector<ModelLight> lights;
    ModelMaterial material;
    Vec centre;
    double radius;
};

const Colour none = black;
const Colour white = {1, 1, 1};

// The scenes' lights and materials, and one with every term GL has.
const LightingCase lighting_cases[] = {
    {"blue directional light and red spotlight, shiny grey",
     {{{1, 1, 1}, true, none, {0, 0, 1}, white},
      {{-3, -3, 3}, false, {0.2, 0.2, 0.2}, {1, 0, 0}, {1, 0.6, 0.6}, {1, 1, -1}, 30}},
     {{0.2, 0.2, 0.2}, {0.8, 0.8, 0.8}, white, black, 50},
     {0, 0, 0},
     2},
    {"white light from above, highlight of shininess 5",
     {{{0, 3, 2}, true, none, white, white}},
     {{0.7, 0.7, 0.7}, {0.1, 0.5, 0.8}, white, black, 5},
     {-1.25, 0, 0},
     1},
    {"white light from above, highlight of shininess 100",
     {{{0, 3, 2}, true, none, white, white}},
     {{0.8, 0.8, 0.2}, {0.1, 0.5, 0.8}, white, black, 100},
     {1.25, -3, 0},
     1},
    {"emission and no highlight",
     {{{0, 3, 2}, true, none, white, white}},
     {none, {0.1, 0.5, 0.8}, black, {0.3, 0.2, 0.2}, 0},
     {3.75, 3, 0},
     1},
    {"positional light near the sphere",
     {{{5, 5, 5}, false, none, white, white}},
     {{0.7, 0.6, 0.4}, {0.7, 0, 0.99}, {1, 0, 1}, black, 15},
     {-3, -1.5, -2},
     1.5},
    {"attenuated spotlight with an exponent",
     {{{0, 0, 4},
       false,
       {0.1, 0.1, 0.1},
       {1, 1, 0.5},
       {0.5, 0.5, 0.5},
       {0, 0, -1},
       20,
       8,
       0.5,
       0.2,
       0.05}},
     {{0.3, 0.3, 0.3}, {0.9, 0.7, 0.5}, {0.6, 0.6, 0.6}, {0.05, 0, 0}, 30},
     {0, 0, 0},
     1},
};

void PrintTo(const LightingCase& c, std::ostream* out)
{
    *out << c.name;
}

class SphereLighting : public WebGl, public ::testing::WithParamInterface<LightingCase> {};

// Every vertex of a GLU sphere, lit, against the model's sphere: the same
// 16 by 16 vertices, each with the equation's colour there. Float against
// double, with shininess up to 100: within 1e-4.
TEST_P(SphereLighting, SphereVerticesHaveTheEquationsColours)
{
    const LightingCase& c = GetParam();
    glEnable(GL_LIGHTING);
    for (size_t i = 0; i < c.lights.size(); ++i)
        set_light(GLenum(GL_LIGHT0 + i), c.lights[i]);
    set_material(c.material);
    glTranslated(c.centre.x, c.centre.y, c.centre.z);
    GLUquadric* quadric = gluNewQuadric();
    ASSERT_NE(quadric, nullptr);
    gluQuadricNormals(quadric, GLU_SMOOTH);
    gluSphere(quadric, c.radius, 16, 16);
    gluDeleteQuadric(quadric);

    const std::vector<Quad> model = solid_sphere(c.radius, c.centre, [&](Vec p, Vec n) {
        return model_lighting(c.lights, c.material, p, n);
    });
    const std::vector<RasterVertex> vertices = drawn(PrimitiveKind::triangles);
    ASSERT_EQ(vertices.size(), size_t(16 * 14 * 6 + 2 * 16 * 3)) << "GLU's sphere as triangles";
    for (const RasterVertex& v : vertices) {
        // The projection is the identity: clip coordinates are eye coordinates.
        const Vec p = {v.clip[0], v.clip[1], v.clip[2]};
        const LitVertex* match = nullptr;
        for (const Quad& q : model)
            for (const LitVertex& corner : q)
                if (std::sqrt(dot(corner.position - p, corner.position - p)) < 1e-5)
                    match = &corner;
        ASSERT_NE(match, nullptr) << "a vertex at " << describe(v.clip) << " is not on the sphere";
        const Colour want = match->colour;
        EXPECT_NEAR(v.colour[0], want.r, 1e-4) << "red at " << describe(v.clip);
        EXPECT_NEAR(v.colour[1], want.g, 1e-4) << "green at " << describe(v.clip);
        EXPECT_NEAR(v.colour[2], want.b, 1e-4) << "blue at " << describe(v.clip);
        EXPECT_EQ(v.colour[3], GLfloat(1)) << "alpha is the diffuse alpha";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SphereLighting, ::testing::ValuesIn(lighting_cases),
                         [](const ::testing::TestParamInfo<LightingCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// A light's position is taken through the modelview matrix of the moment
// glLight is called, not of the draw.
TEST_F(WebGl, LightPositionIsFixedInEyeSpaceWhenSet)
{
    glEnable(GL_LIGHTING);
    glTranslatef(0, 0, -5);
    const GLfloat position[] = {0, 0, 1.5f, 1};  // at z = -3.5 in eye space
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHT0);
    glLoadIdentity();  // the light stays where it was put
    const GLfloat white_diffuse[] = {1, 1, 1, 1};
    const GLfloat no_ambient[] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white_diffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, no_ambient);
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    glVertex3f(0, 0, -4.5f);  // light straight above: full diffuse
    glNormal3f(0, 1, 0);
    glVertex3f(0, -1, -3.5f);  // light along the normal
    glNormal3f(1, 0, 0);
    glVertex3f(1, 0, -4.5f);  // a third corner, not checked
    glEnd();
    const std::vector<RasterVertex> v = drawn(PrimitiveKind::triangles);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0].colour[0], 1.0, 1e-6) << "below the light, facing it";
    EXPECT_NEAR(v[1].colour[0], 1.0, 1e-6) << "beside the light, facing it";
}

// Two-sided lighting lights a back-facing polygon with the back material
// and the reversed normal; one-sided lighting uses the front's colour.
TEST_F(WebGl, TwoSidedLightingColoursBackFacesWithTheBackMaterial)
{
    struct Row {
        bool two_sided;
        bool clockwise;  // as seen: back-facing
        Colour want;
    };
    // Light along +z; normal +z. Front: diffuse (1, 0, 0) fully lit. Back
    // with two sides: normal -z faces away, only ambient 0.2 * (0, 0, 1).
    const Row rows[] = {
        {false, false, {1, 0.2 * 0.2, 0.2 * 0.2}},
        {false, true, {1, 0.2 * 0.2, 0.2 * 0.2}},
        {true, false, {1, 0.2 * 0.2, 0.2 * 0.2}},
        {true, true, {0, 0, 0.2}},
    };
    for (const Row& row : rows) {
        SetUp();
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, row.two_sided);
        const GLfloat front[] = {1, 0, 0, 1};
        const GLfloat front_ambient[] = {0.2f, 0.2f, 0.2f, 1};
        const GLfloat back[] = {0, 0, 1, 1};
        glMaterialfv(GL_FRONT, GL_DIFFUSE, front);
        glMaterialfv(GL_FRONT, GL_AMBIENT, front_ambient);
        glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, back);
        glNormal3f(0, 0, 1);
        glBegin(GL_TRIANGLES);
        glVertex2f(0, 0);
        glVertex2f(row.clockwise ? 0.0f : 0.5f, row.clockwise ? 0.5f : 0.0f);
        glVertex2f(row.clockwise ? 0.5f : 0.0f, row.clockwise ? 0.0f : 0.5f);
        glEnd();
        const std::vector<RasterVertex> v = drawn(PrimitiveKind::triangles);
        ASSERT_EQ(v.size(), 3u);
        const std::string which = std::string(row.two_sided ? "two-sided, " : "one-sided, ") +
                                  (row.clockwise ? "back face" : "front face");
        EXPECT_NEAR(v[0].colour[0], row.want.r, 1e-6) << which << ": red";
        EXPECT_NEAR(v[0].colour[1], row.want.g, 1e-6) << which << ": green";
        EXPECT_NEAR(v[0].colour[2], row.want.b, 1e-6) << which << ": blue";
        TearDown();
    }
}

// Colour material: glColor sets the tracked material property, here the
// diffuse reflectance, from the moment tracking is enabled.
TEST_F(WebGl, ColourMaterialTracksTheCurrentColour)
{
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);  // white, along +z
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glColor3f(1, 1, 0);
    glEnable(GL_COLOR_MATERIAL);  // takes the current yellow at once
    glNormal3f(0, 0, 1);
    glBegin(GL_POINTS);
    glVertex2f(0, 0);
    glColor3f(1, 0, 0);
    glVertex2f(0.1f, 0);
    glEnd();
    glDisable(GL_COLOR_MATERIAL);
    glColor3f(0, 0, 1);  // no longer tracked
    glBegin(GL_POINTS);
    glVertex2f(0.2f, 0);
    glEnd();
    const std::vector<RasterVertex> v = drawn(PrimitiveKind::points);
    ASSERT_EQ(v.size(), 3u);
    // Default ambient material 0.2 under scene ambient 0.2 adds 0.04.
    const float want[3][3] = {{1, 1, 0.04f}, {1, 0.04f, 0.04f}, {1, 0.04f, 0.04f}};
    for (size_t i = 0; i < 3; ++i)
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(v[i].colour[k], want[i][k], 1e-6) << "point " << i << ", channel " << k;
}

// Unlit colours are clamped to [0, 1].
TEST_F(WebGl, UnlitColoursAreClamped)
{
    glBegin(GL_POINTS);
    glColor3f(2, -1, 0.5f);
    glVertex2f(0, 0);
    glEnd();
    const std::vector<RasterVertex> v = drawn(PrimitiveKind::points);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].colour, (gl11::Vec4{1, 0, 0.5f, 1})) << describe(v[0].colour);
}

// With GL_NORMALIZE, a scaled modelview still gives unit normals; without
// it, the normal shrinks with the scale and so does the diffuse term.
TEST_F(WebGl, NormalizeKeepsNormalsUnitUnderScaling)
{
    for (bool normalize : {false, true}) {
        SetUp();
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const GLfloat diffuse[] = {1, 1, 1, 1};
        const GLfloat no_ambient[] = {0, 0, 0, 1};
        glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT, GL_AMBIENT, no_ambient);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, no_ambient);
        if (normalize)
            glEnable(GL_NORMALIZE);
        glScalef(2, 2, 2);  // normals shrink by half
        glNormal3f(0, 0, 1);
        glBegin(GL_POINTS);
        glVertex2f(0, 0);
        glEnd();
        const std::vector<RasterVertex> v = drawn(PrimitiveKind::points);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_NEAR(v[0].colour[0], normalize ? 1.0 : 0.5, 1e-6)
            << (normalize ? "with" : "without") << " GL_NORMALIZE";
        TearDown();
    }
}

// ---------------------------------------------------------------------------
// Primitive assembly.

struct AssemblyCase {
    GLenum mode;
    int vertices;
    PrimitiveKind kind;
    std::vector<int> order;  // vertex indices as drawn
    std::vector<int> flat;   // under GL_FLAT, the vertex each drawn one takes its colour from
};

// Quads split along v0-v2, quad strips along v(2i)-v(2i+3), as Mesa does;
// the provoking vertices are GL 1.1's.
const AssemblyCase assembly_cases[] = {
    {GL_TRIANGLES, 6, PrimitiveKind::triangles, {0, 1, 2, 3, 4, 5}, {2, 2, 2, 5, 5, 5}},
    {GL_TRIANGLE_STRIP,
     5,
     PrimitiveKind::triangles,
     {0, 1, 2, 2, 1, 3, 2, 3, 4},
     {2, 2, 2, 3, 3, 3, 4, 4, 4}},
    {GL_TRIANGLE_FAN,
     5,
     PrimitiveKind::triangles,
     {0, 1, 2, 0, 2, 3, 0, 3, 4},
     {2, 2, 2, 3, 3, 3, 4, 4, 4}},
    {GL_QUADS,
     8,
     PrimitiveKind::triangles,
     {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7},
     {3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 7, 7}},
    {GL_QUAD_STRIP,
     6,
     PrimitiveKind::triangles,
     {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4},
     {3, 3, 3, 3, 3, 3, 5, 5, 5, 5, 5, 5}},
    {GL_POLYGON,
     5,
     PrimitiveKind::triangles,
     {0, 1, 2, 0, 2, 3, 0, 3, 4},
     {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {GL_LINES, 5, PrimitiveKind::lines, {0, 1, 2, 3}, {1, 1, 3, 3}},
    {GL_LINE_STRIP, 4, PrimitiveKind::lines, {0, 1, 1, 2, 2, 3}, {1, 1, 2, 2, 3, 3}},
    {GL_LINE_LOOP, 4, PrimitiveKind::lines, {0, 1, 1, 2, 2, 3, 3, 0}, {1, 1, 2, 2, 3, 3, 0, 0}},
    {GL_POINTS, 3, PrimitiveKind::points, {0, 1, 2}, {0, 1, 2}},
};

// Vertex i of a test primitive: on a convex counter-clockwise path, so that
// every polygon made of them faces front; its colour's red is i / 10.
void assembly_vertex(int i)
{
    glColor3f(GLfloat(i) / 10, 0, 0);
    const double angle = 0.3 * i;
    glVertex3d(std::cos(angle) * 0.5, std::sin(angle) * 0.5, double(i) / 100);
}

void PrintTo(const AssemblyCase& c, std::ostream* out)
{
    *out << "mode " << c.mode;
}

class Assembly : public WebGl, public ::testing::WithParamInterface<AssemblyCase> {};

TEST_P(Assembly, DrawsGLsTrianglesLinesAndPoints)
{
    const AssemblyCase& c = GetParam();
    for (GLenum shading : {GL_SMOOTH, GL_FLAT}) {
        SetUp();
        glShadeModel(shading);
        glBegin(c.mode);
        for (int i = 0; i < c.vertices; ++i)
            assembly_vertex(i);
        glEnd();
        const std::vector<RasterVertex> v = drawn(c.kind);
        ASSERT_EQ(v.size(), c.order.size()) << "vertices drawn for mode " << c.mode;
        for (size_t k = 0; k < v.size(); ++k) {
            const int index = int(std::lround(v[k].clip[2] * 100));
            EXPECT_EQ(index, c.order[k]) << "mode " << c.mode << ": drawn vertex " << k;
            const int colour_from = shading == GL_FLAT ? c.flat[k] : c.order[k];
            EXPECT_FLOAT_EQ(v[k].colour[0], GLfloat(colour_from) / 10)
                << "mode " << c.mode << (shading == GL_FLAT ? " flat" : " smooth")
                << ": colour of drawn vertex " << k;
        }
        TearDown();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Assembly, ::testing::ValuesIn(assembly_cases));

// glRectf is a polygon from (x1, y1) through (x2, y1), (x2, y2), (x1, y2).
TEST_F(WebGl, RectIsAPolygonOfItsFourCorners)
{
    glRectf(1, 2, 3, 4);
    const std::vector<RasterVertex> v = drawn(PrimitiveKind::triangles);
    const float want[6][2] = {{1, 2}, {3, 2}, {3, 4}, {1, 2}, {3, 4}, {1, 4}};
    ASSERT_EQ(v.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(v[k].clip[0], want[k][0]) << "corner " << k << " x";
        EXPECT_EQ(v[k].clip[1], want[k][1]) << "corner " << k << " y";
    }
}

// Culling by the winding in window coordinates, with either front face.
TEST_F(WebGl, CullFaceDropsTheChosenFaces)
{
    struct Row {
        GLenum front_face, cull_face;
        bool clockwise, drawn;
    };
    const Row rows[] = {
        {GL_CCW, GL_BACK, false, true},
        {GL_CCW, GL_BACK, true, false},
        {GL_CW, GL_BACK, false, false},
        {GL_CW, GL_BACK, true, true},
        {GL_CCW, GL_FRONT, false, false},
        {GL_CCW, GL_FRONT, true, true},
        {GL_CCW, GL_FRONT_AND_BACK, false, false},
        {GL_CCW, GL_FRONT_AND_BACK, true, false},
    };
    for (const Row& row : rows) {
        SetUp();
        glEnable(GL_CULL_FACE);
        glFrontFace(row.front_face);
        glCullFace(row.cull_face);
        // Under a perspective projection, so the winding is taken after the divide.
        glMatrixMode(GL_PROJECTION);
        gluPerspective(40, 1, 1, 20);
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(0, 0, -5);
        glBegin(GL_TRIANGLES);
        glVertex2f(0, 0);
        glVertex2f(row.clockwise ? 0.0f : 1.0f, row.clockwise ? 1.0f : 0.0f);
        glVertex2f(row.clockwise ? 1.0f : 0.0f, row.clockwise ? 0.0f : 1.0f);
        glEnd();
        EXPECT_EQ(drawn(PrimitiveKind::triangles).size(), row.drawn ? 3u : 0u)
            << "front face " << (row.front_face == GL_CCW ? "CCW" : "CW") << ", culling "
            << row.cull_face << ", " << (row.clockwise ? "clockwise" : "counter-clockwise")
            << " triangle";
        TearDown();
    }
}

// glPolygonMode GL_LINE outlines a polygon: its edges, not its diagonals.
TEST_F(WebGl, PolygonModeLineDrawsTheOutline)
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i)
        assembly_vertex(i);
    glEnd();
    const std::vector<RasterVertex> v = drawn(PrimitiveKind::lines);
    const int want[] = {0, 1, 1, 2, 2, 3, 3, 0};
    ASSERT_EQ(v.size(), 8u);
    for (size_t k = 0; k < 8; ++k)
        EXPECT_EQ(std::lround(v[k].clip[2] * 100), want[k]) << "outline vertex " << k;
    EXPECT_TRUE(drawn(PrimitiveKind::triangles).empty()) << "nothing filled";
}

// ---------------------------------------------------------------------------
// Matrices.

// The modelview matrix GL builds from the programs' calls, applied to
// points, against the model's rotation.
TEST_F(WebGl, TransformsComposeAsGLMultipliesThem)
{
    glTranslatef(0.7f, 0, 0);
    glRotatef(-65, 1, 0, 0);
    glScalef(2, 3, 4);
    glBegin(GL_POINTS);
    glVertex3f(1, 1, 1);
    glEnd();
    const std::vector<RasterVertex> v = drawn(PrimitiveKind::points);
    ASSERT_EQ(v.size(), 1u);
    const Vec want = Vec{0.7, 0, 0} + rotated(-65, {1, 0, 0}, {2, 3, 4});
    EXPECT_NEAR(v[0].clip[0], want.x, 1e-6);
    EXPECT_NEAR(v[0].clip[1], want.y, 1e-5);
    EXPECT_NEAR(v[0].clip[2], want.z, 1e-5);
}

// glOrtho maps its box onto the clip cube; gluPerspective's projection
// puts a point's depth in w.
TEST_F(WebGl, ProjectionsMapOntoTheClipCube)
{
    glMatrixMode(GL_PROJECTION);
    glOrtho(-6, 6, -3, 3, -10, 10);
    glBegin(GL_POINTS);
    glVertex3f(6, -3, -10);  // z = -10 in eye space is the far plane: z_ndc = 1
    glEnd();
    glLoadIdentity();
    gluPerspective(60, 1, 1, 30);
    glBegin(GL_POINTS);
    glVertex3f(1, 0, -2);
    glEnd();
    const std::vector<RasterVertex> v = drawn(PrimitiveKind::points);
    ASSERT_EQ(v.size(), 2u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(v[0].clip[k], (gl11::Vec4{1, -1, 1, 1})[k], 1e-6)
            << "the box's corner: " << describe(v[0].clip);
    const double f = 1 / std::tan(pi / 6);
    EXPECT_NEAR(v[1].clip[0] / v[1].clip[3], f / 2, 1e-6);
    EXPECT_NEAR(v[1].clip[3], 2, 1e-6) << "w is the distance in front of the eye";
}

struct StackCase {
    GLenum mode, depth_query, max_query;
    int max_depth;
};

const StackCase stack_cases[] = {
    {GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH, GL_MAX_MODELVIEW_STACK_DEPTH, 32},
    {GL_PROJECTION, GL_PROJECTION_STACK_DEPTH, GL_MAX_PROJECTION_STACK_DEPTH, 32},
    {GL_TEXTURE, GL_TEXTURE_STACK_DEPTH, GL_MAX_TEXTURE_STACK_DEPTH, 10},
};

// Each stack holds its limit; one push more is GL_STACK_OVERFLOW and one
// pop too many GL_STACK_UNDERFLOW, each leaving the stack as it was.
TEST_F(WebGl, MatrixStacksOverflowAndUnderflow)
{
    for (const StackCase& c : stack_cases) {
        SetUp();
        glMatrixMode(c.mode);
        GLint max = 0;
        glGetIntegerv(c.max_query, &max);
        EXPECT_EQ(max, c.max_depth) << "stack " << c.mode;
        for (int i = 1; i < max; ++i) {
            glPushMatrix();
            glTranslatef(1, 0, 0);
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "stack " << c.mode << " filled";
        glPushMatrix();
        EXPECT_EQ(error_name(glGetError()), "GL_STACK_OVERFLOW") << "stack " << c.mode;
        GLint depth = 0;
        glGetIntegerv(c.depth_query, &depth);
        EXPECT_EQ(depth, max) << "stack " << c.mode;
        for (int i = 1; i < max; ++i)
            glPopMatrix();
        GLfloat top[16];
        glGetFloatv(c.mode == GL_MODELVIEW    ? GL_MODELVIEW_MATRIX
                    : c.mode == GL_PROJECTION ? GL_PROJECTION_MATRIX
                                              : GL_TEXTURE_MATRIX,
                    top);
        EXPECT_EQ(top[12], 0) << "stack " << c.mode << ": the bottom matrix is the identity again";
        glPopMatrix();
        EXPECT_EQ(error_name(glGetError()), "GL_STACK_UNDERFLOW") << "stack " << c.mode;
        TearDown();
    }
}

// glPushAttrib saves the groups it names and glPopAttrib restores only those.
TEST_F(WebGl, PopAttribRestoresTheSavedGroups)
{
    glMapGrid2f(4, 0, 1, 4, 0, 1);
    glPushAttrib(GL_EVAL_BIT);
    glEnable(GL_MAP2_VERTEX_3);
    glEnable(GL_AUTO_NORMAL);
    glMapGrid2f(14, 0, 1, 14, 0, 1);
    glEnable(GL_LIGHTING);  // not in GL_EVAL_BIT
    glPopAttrib();
    EXPECT_FALSE(glIsEnabled(GL_MAP2_VERTEX_3)) << "map enable restored";
    EXPECT_FALSE(glIsEnabled(GL_AUTO_NORMAL)) << "auto normal restored";
    GLint segments[2] = {};
    glGetIntegerv(GL_MAP2_GRID_SEGMENTS, segments);
    EXPECT_EQ(segments[0], 4) << "grid restored";
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << "lighting is not in GL_EVAL_BIT";

    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_FOG);
    glPopAttrib();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_FOG));

    GLint depth = -1;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 0);
    glPopAttrib();
    EXPECT_EQ(error_name(glGetError()), "GL_STACK_UNDERFLOW");
    for (int i = 0; i < 16; ++i)
        glPushAttrib(GL_ALL_ATTRIB_BITS);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    EXPECT_EQ(error_name(glGetError()), "GL_STACK_OVERFLOW");
}

// ---------------------------------------------------------------------------
// Evaluators.

// A Bezier surface point by de Casteljau's construction, in double.
Vec bezier(const std::vector<Vec>& points, int u_order, int v_order, double u, double v)
{
    std::vector<Vec> rows;
    for (int j = 0; j < v_order; ++j) {
        std::vector<Vec> row(points.begin() + j * u_order, points.begin() + (j + 1) * u_order);
        for (int level = u_order - 1; level > 0; --level)
            for (int i = 0; i < level; ++i)
                row[size_t(i)] = (1 - u) * row[size_t(i)] + u * row[size_t(i) + 1];
        rows.push_back(row[0]);
    }
    for (int level = v_order - 1; level > 0; --level)
        for (int j = 0; j < level; ++j)
            rows[size_t(j)] = (1 - v) * rows[size_t(j)] + v * rows[size_t(j) + 1];
    return rows[0];
}

// The hill's control points: corners low, the middle four high.
std::vector<Vec> hill()
{
    std::vector<Vec> points;
    for (int j = 0; j < 4; ++j)      // v
        for (int i = 0; i < 4; ++i)  // u
            points.push_back({(i - 1.5) * 2, (j - 1.5) * 2,
                              (i == 1 || i == 2) && (j == 1 || j == 2) ? 3.0 : -3.0});
    return points;
}

void load_hill(GLenum target = GL_MAP2_VERTEX_3)
{
    std::vector<GLfloat> packed;
    for (const Vec& p : hill())
        packed.insert(packed.end(), {GLfloat(p.x), GLfloat(p.y), GLfloat(p.z)});
    // u runs along a row of four points (stride 3), v from row to row (stride 12).
    glMap2f(target, 0, 1, 3, 4, 0, 1, 12, 4, packed.data());
}

// glEvalMesh2 emits one quad strip per grid row, from v = 0 up, each
// pairing (u_i, v_j) with (u_i, v_j+1): so the triangles come in that order
// and the points lie on the Bezier surface.
TEST_F(WebGl, EvalMesh2DrawsTheSurfaceInGLsStripOrder)
{
    load_hill();
    glEnable(GL_MAP2_VERTEX_3);
    const int n = 5;
    glMapGrid2f(n, 0, 1, n, 0, 1);
    glEvalMesh2(GL_FILL, 0, n, 0, n);
    const std::vector<RasterVertex> v = drawn(PrimitiveKind::triangles);
    ASSERT_EQ(v.size(), size_t(n * n * 6));
    const std::vector<Vec> points = hill();
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column) {
            // Strip `row`, quad `column`: corners (i, j) (i, j+1) (i+1, j+1) (i+1, j),
            // split along the first and the third: (i,j) (i,j+1) (i+1,j+1), (i,j) (i+1,j+1)
            // (i+1,j).
            const int corners[6][2] = {{column, row}, {column, row + 1},     {column + 1, row + 1},
                                       {column, row}, {column + 1, row + 1}, {column + 1, row}};
            for (int k = 0; k < 6; ++k) {
                const RasterVertex& got = v[size_t((row * n + column) * 6 + k)];
                const Vec want =
                    bezier(points, 4, 4, double(corners[k][0]) / n, double(corners[k][1]) / n);
                const double error =
                    std::max({std::fabs(got.clip[0] - want.x), std::fabs(got.clip[1] - want.y),
                              std::fabs(got.clip[2] - want.z)});
                EXPECT_LT(error, 1e-5) << "strip " << row << ", quad " << column << ", corner " << k
                                       << ": at " << describe(got.clip) << ", surface point ("
                                       << want.x << ", " << want.y << ", " << want.z << ")";
            }
        }
}

// A frame drawn all in one state reaches the renderer in batches of at
// most max_batch_vertices, whole triangles each, in the order drawn: a fine
// tessellation (GLU's NURBS at a large window) must not grow one buffer as
// large as the frame, which a browser's fixed heap runs out of.
TEST_F(WebGl, AFrameInOneStateComesInBoundedBatchesInOrder)
{
    load_hill();
    glEnable(GL_MAP2_VERTEX_3);
    const int n = 120;  // 86400 vertices
    glMapGrid2f(n, 0, 1, n, 0, 1);
    glEvalMesh2(GL_FILL, 0, n, 0, n);
    glFlush();
    std::vector<RasterVertex> all;
    for (const Batch& b : recorder.batches) {
        EXPECT_LE(b.vertices.size(), gl11::max_batch_vertices)
            << "a batch of " << b.vertices.size();
        EXPECT_EQ(b.vertices.size() % 3, 0u) << "a batch ends inside a triangle";
        all.insert(all.end(), b.vertices.begin(), b.vertices.end());
    }
    ASSERT_EQ(all.size(), size_t(n * n * 6));
    // The first corner of every strip's first triangle is (0, v_j), in strip order.
    const std::vector<Vec> points = hill();
    for (int row = 0; row < n; ++row) {
        const RasterVertex& got = all[size_t(row * n * 6)];
        const Vec want = bezier(points, 4, 4, 0, double(row) / n);
        EXPECT_NEAR(got.clip[1], want.y, 1e-5) << "strip " << row << " out of order";
    }
}

// GL_AUTO_NORMAL: the unit normal dP/du x dP/dv. Lit by a white light along
// +z with white diffuse and nothing else, red is the normal's z.
TEST_F(WebGl, AutoNormalIsTheUnitCrossProductOfTheDerivatives)
{
    load_hill();
    glEnable(GL_MAP2_VERTEX_3);
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat white[] = {1, 1, 1, 1};
    const GLfloat none_[] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT, GL_AMBIENT, none_);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none_);
    const double samples[][2] = {{0.5, 0.5}, {0.1, 0.3}, {0.8, 0.25}, {0.3, 0.9}};
    glBegin(GL_POINTS);
    for (const auto& s : samples)
        glEvalCoord2f(GLfloat(s[0]), GLfloat(s[1]));
    glEnd();
    const std::vector<RasterVertex> v = drawn(PrimitiveKind::points);
    ASSERT_EQ(v.size(), std::size(samples));
    const std::vector<Vec> points = hill();
    for (size_t k = 0; k < v.size(); ++k) {
        const double u = samples[k][0], w = samples[k][1], h = 1e-4;
        const Vec du =
            (1 / (2 * h)) * (bezier(points, 4, 4, u + h, w) - bezier(points, 4, 4, u - h, w));
        const Vec dv =
            (1 / (2 * h)) * (bezier(points, 4, 4, u, w + h) - bezier(points, 4, 4, u, w - h));
        const double want = std::max(0.0, unit(cross(du, dv)).z);
        EXPECT_NEAR(v[k].colour[0], want, 1e-5) << "at (u, v) = (" << u << ", " << w << ")";
    }
}

// Where a derivative vanishes, at a pole whose control points coincide,
// the cross product says nothing: the normal is the surface's as it nears
// the pole, which lights the pole as the surface around it, not as a dark
// speck of ambient light alone. A dome: its u = 0 column is the pole, flat
// there (the first two rings at one height), so its normal there is +z
// along every v; lit along +z with white diffuse, red is the normal's z.
TEST_F(WebGl, AutoNormalAtAPoleIsTheSurfacesNormalNearIt)
{
    const double radius[4] = {0, 1.0 / 3, 2.0 / 3, 1};
    const double height[4] = {1, 1, 0.8, 0.5};
    std::vector<GLfloat> packed;
    for (int j = 0; j < 4; ++j)        // v: around the dome
        for (int i = 0; i < 4; ++i) {  // u: from the pole out
            const double angle = j / 3.0 * 1.5707963267948966;
            packed.insert(packed.end(), {GLfloat(radius[i] * std::cos(angle)),
                                         GLfloat(radius[i] * std::sin(angle)), GLfloat(height[i])});
        }
    glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 4, 0, 1, 12, 4, packed.data());
    glEnable(GL_MAP2_VERTEX_3);
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat white[] = {1, 1, 1, 1};
    const GLfloat none_[] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT, GL_AMBIENT, none_);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none_);
    const float along[] = {0, 0.3f, 1};
    glBegin(GL_POINTS);
    for (float v : along)
        glEvalCoord2f(0, v);
    glEnd();
    const std::vector<RasterVertex> drawn_points = drawn(PrimitiveKind::points);
    ASSERT_EQ(drawn_points.size(), std::size(along));
    for (size_t k = 0; k < drawn_points.size(); ++k)
        EXPECT_NEAR(drawn_points[k].colour[0], 1, 1e-3)
            << "the pole at v = " << along[k] << " is lit as by a normal of z "
            << drawn_points[k].colour[0] << ", not +z";
}

// The current values stay as they were after an evaluation, and a
// texture-coordinate map gives each vertex its own coordinates: the
// teapot's 2 by 2 map gives (u, v).
TEST_F(WebGl, EvaluatedTextureCoordinatesFollowTheirMap)
{
    static const GLfloat corners[2][2][2] = {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}};
    load_hill();
    glMap2f(GL_MAP2_TEXTURE_COORD_2, 0, 1, 2, 2, 0, 1, 4, 2, &corners[0][0][0]);
    glEnable(GL_MAP2_VERTEX_3);
    glEnable(GL_MAP2_TEXTURE_COORD_2);
    glTexCoord2f(0.25f, 0.75f);
    glMapGrid2f(4, 0, 1, 4, 0, 1);
    glBegin(GL_POINTS);
    glEvalPoint2(1, 3);
    glEvalPoint2(4, 0);
    glEnd();
    const std::vector<RasterVertex> v = drawn(PrimitiveKind::points);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].texture, (gl11::Vec4{0.25f, 0.75f, 0, 1})) << describe(v[0].texture);
    EXPECT_EQ(v[1].texture, (gl11::Vec4{1, 0, 0, 1})) << describe(v[1].texture);
    GLfloat current[4] = {};
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, current);
    EXPECT_EQ(current[0], 0.25f) << "the current s is unchanged";
    EXPECT_EQ(current[1], 0.75f) << "the current t is unchanged";
}

// One-dimensional maps and glEvalMesh1's line strip.
TEST_F(WebGl, EvalMesh1DrawsALineStripAlongTheCurve)
{
    const GLfloat points[3][3] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};  // a parabola's arc
    glMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 3, &points[0][0]);
    glEnable(GL_MAP1_VERTEX_3);
    glMapGrid1f(4, 0, 1);
    glEvalMesh1(GL_LINE, 0, 4);
    const std::vector<RasterVertex> v = drawn(PrimitiveKind::lines);
    ASSERT_EQ(v.size(), 8u);
    for (size_t k = 0; k < v.size(); ++k) {
        const double t = double((k + 1) / 2) / 4;  // 0, .25, .25, .5, .5, ...
        EXPECT_NEAR(v[k].clip[0], 2 * t, 1e-6) << "line vertex " << k;
        EXPECT_NEAR(v[k].clip[1], 4 * t * (1 - t), 1e-6) << "line vertex " << k;
    }
}

// ---------------------------------------------------------------------------
// Display lists.

// GL_COMPILE draws nothing while compiling; each call replays the list,
// its matrix changes included; the client data it read was copied.
TEST_F(WebGl, DisplayListsReplayWhatWasCompiled)
{
    const GLuint list = glGenLists(2);
    EXPECT_NE(list, 0u);
    GLfloat corner[3] = {1, 0, 0};
    glNewList(list, GL_COMPILE);
    GLint index = 0;
    glGetIntegerv(GL_LIST_INDEX, &index);  // queries run at once
    glTranslatef(0, 1, 0);
    glBegin(GL_POINTS);
    glVertex3fv(corner);
    glEnd();
    glEndList();
    EXPECT_EQ(GLuint(index), list);
    corner[0] = 99;  // the list holds its own copy
    EXPECT_TRUE(drawn(PrimitiveKind::points).empty()) << "GL_COMPILE draws nothing";
    glCallList(list);
    glCallList(list);
    glCallList(list + 1);  // reserved and empty
    glCallList(12345);     // no such list: nothing
    const std::vector<RasterVertex> v = drawn(PrimitiveKind::points);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].clip, (gl11::Vec4{1, 1, 0, 1})) << describe(v[0].clip);
    EXPECT_EQ(v[1].clip, (gl11::Vec4{1, 2, 0, 1})) << describe(v[1].clip);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(glGenLists(1), list + 2) << "names in use are not handed out again";
}

TEST_F(WebGl, CompileAndExecuteDrawsWhileCompiling)
{
    const GLuint outer = glGenLists(2);
    glNewList(outer + 1, GL_COMPILE);
    glBegin(GL_POINTS);
    glVertex2f(5, 0);
    glEnd();
    glEndList();
    glNewList(outer, GL_COMPILE_AND_EXECUTE);
    glCallList(outer + 1);  // nested
    glEndList();
    EXPECT_EQ(drawn(PrimitiveKind::points).size(), 1u) << "drawn once while compiling";
    glCallList(outer);
    EXPECT_EQ(drawn(PrimitiveKind::points).size(), 2u) << "and once per call";
}

// The evaluated teapot is compiled once and replayed: replaying a list of
// maps and meshes draws what evaluating them draws.
TEST_F(WebGl, ListOfEvaluatorsDrawsAsTheEvaluatorsDo)
{
    auto evaluate = [] {
        glPushAttrib(GL_EVAL_BIT);
        glEnable(GL_MAP2_VERTEX_3);
        load_hill();
        glMapGrid2f(3, 0, 1, 3, 0, 1);
        glEvalMesh2(GL_FILL, 0, 3, 0, 3);
        glPopAttrib();
    };
    evaluate();
    const std::vector<RasterVertex> direct = drawn(PrimitiveKind::triangles);
    recorder.batches.clear();
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    evaluate();
    glEndList();
    glCallList(list);
    const std::vector<RasterVertex> replayed = drawn(PrimitiveKind::triangles);
    ASSERT_EQ(replayed.size(), direct.size());
    for (size_t k = 0; k < direct.size(); ++k)
        EXPECT_EQ(replayed[k].clip, direct[k].clip) << "vertex " << k;
    EXPECT_FALSE(glIsEnabled(GL_MAP2_VERTEX_3)) << "the list's glPopAttrib ran";
}

// ---------------------------------------------------------------------------
// Fog, texture coordinates, textures, stipple.

// The fog distance is the eye-space distance along z, and the draw state
// carries linear fog's range and colour.
TEST_F(WebGl, FogDistanceIsTheEyeDepth)
{
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 3);
    glFogf(GL_FOG_END, 15);
    const GLfloat grey[] = {0.6f, 0.6f, 0.6f, 1};
    glFogfv(GL_FOG_COLOR, grey);
    glTranslatef(2, 0.8f, -10);
    glBegin(GL_POINTS);
    glVertex3f(0, 0, 0);
    glVertex3f(1.5f, 0, 0.6f);
    glEnd();
    const std::vector<RasterVertex> v = drawn(PrimitiveKind::points);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FLOAT_EQ(v[0].fog_distance, 10);
    EXPECT_FLOAT_EQ(v[1].fog_distance, 9.4f);
    const gl11::DrawState s = last_state();
    EXPECT_TRUE(s.fog);
    EXPECT_EQ(s.fog_mode, gl11::FogMode::linear);
    EXPECT_EQ(s.fog_start, 3);
    EXPECT_EQ(s.fog_end, 15);
    EXPECT_EQ(s.fog_colour, (gl11::Vec4{0.6f, 0.6f, 0.6f, 1}));
}

// Object-linear generation takes the plane against the object's own
// coordinates, whatever the modelview; eye-linear against eye coordinates
// with the plane as the modelview of its setting saw it.
TEST_F(WebGl, TexGenComputesFromThePlanes)
{
    const GLfloat plane[] = {1, 1, 1, 0};
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_S, GL_OBJECT_PLANE, plane);
    glEnable(GL_TEXTURE_GEN_S);
    glTranslatef(0, 0, 3);  // the eye plane is set under this translation
    const GLfloat eye_plane[] = {0, 0, 1, 0};
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGenfv(GL_T, GL_EYE_PLANE, eye_plane);
    glEnable(GL_TEXTURE_GEN_T);
    glLoadIdentity();
    glRotatef(90, 0, 1, 0);
    glBegin(GL_POINTS);
    glVertex3f(1, 2, 3);  // in eye space: (3, 2, -1)
    glEnd();
    const std::vector<RasterVertex> v = drawn(PrimitiveKind::points);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0].texture[0], 6, 1e-5) << "s = x + y + z of the object";
    // The plane z = 0 of the translated space is z = 3 in eye space: t = z_eye - 3.
    EXPECT_NEAR(v[0].texture[1], -4, 1e-5) << "t from the eye plane";
}

// The stripe texture: 64 RGB texels with rows packed tightly, linear
// filters, repeating, modulated. A 2D texture with the default minifying
// filter, which needs mipmaps, textures nothing.
TEST_F(WebGl, TexturesReachTheDrawState)
{
    GLubyte stripes[64][3];
    for (int j = 0; j < 64; ++j) {
        stripes[j][0] = 255;
        stripes[j][1] = GLubyte(255 - 2 * j);
        stripes[j][2] = 255;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameterf(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage1D(GL_TEXTURE_1D, 0, 3, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, stripes);
    glEnable(GL_TEXTURE_1D);
    const GLubyte texel[16] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
    glEnable(GL_TEXTURE_2D);  // incomplete: the 1D texture is used
    glRectf(0, 0, 1, 1);
    gl11::DrawState s = last_state();
    ASSERT_EQ(s.texture_dimensions, 1) << "the 2D texture lacks mipmaps, the 1D one is drawn";
    EXPECT_EQ(s.env, gl11::TextureEnv::modulate);
    EXPECT_TRUE(s.texture_parameters.repeat_s);
    EXPECT_TRUE(s.texture_parameters.linear_min && s.texture_parameters.linear_mag);
    ASSERT_EQ(s.texture->width, 64);
    ASSERT_EQ(s.texture->height, 1);
    EXPECT_EQ(s.texture->components, 3);
    for (int j = 0; j < 64; ++j) {
        const std::uint8_t* t = &s.texture->rgba[size_t(j) * 4];
        EXPECT_EQ(int(t[1]), 255 - 2 * j) << "texel " << j << " green";
        EXPECT_EQ(int(t[3]), 255) << "texel " << j << " alpha of an RGB texture";
    }

    recorder.batches.clear();
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glRectf(0, 0, 1, 1);
    s = last_state();
    ASSERT_EQ(s.texture_dimensions, 2) << "complete now, the 2D texture wins";
    EXPECT_EQ(s.env, gl11::TextureEnv::decal);
    // Rows of 2 RGB texels at the default alignment of 4: 6 bytes and 2 of padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
    glRectf(0, 0, 1, 1);
    s = last_state();
    EXPECT_EQ(int(s.texture->rgba[8]), 90) << "the second row starts after the padding";
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glRectf(0, 0, 1, 1);
    EXPECT_EQ(last_state().texture_dimensions, 0);
}

// The polygon stipple reaches the draw state as given (most significant
// bit leftmost), for polygons only; glGetPolygonStipple reads it back.
TEST_F(WebGl, PolygonStippleAppliesToPolygonsOnly)
{
    GLubyte mask[128];
    for (int i = 0; i < 128; ++i)
        mask[i] = GLubyte(i * 7);
    glPolygonStipple(mask);
    glEnable(GL_POLYGON_STIPPLE);
    glRectf(48, 80, 210, 305);
    gl11::DrawState s = last_state();
    EXPECT_TRUE(s.stipple);
    for (size_t i = 0; i < 128; ++i)
        EXPECT_EQ(s.stipple_pattern[i], mask[i]) << "byte " << i;
    GLubyte read_back[128] = {};
    glGetPolygonStipple(read_back);
    EXPECT_TRUE(std::equal(mask, mask + 128, read_back)) << "glGetPolygonStipple";
    glBegin(GL_LINES);
    glVertex2f(0, 0);
    glVertex2f(1, 1);
    glEnd();
    EXPECT_FALSE(last_state().stipple) << "lines are not stippled";

    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_TRUE);
    GLubyte first_bit[128] = {1};
    glPolygonStipple(first_bit);
    glRectf(0, 0, 1, 1);
    EXPECT_EQ(last_state().stipple_pattern[0], 0x80) << "least significant bit first, leftmost";
}

// The depth test, its function and the viewport reach the draw state; a
// change of any of them starts a new batch, so what came before keeps its own.
TEST_F(WebGl, DepthTestAndViewportReachTheDrawState)
{
    glViewport(0, 0, 500, 400);
    glRectf(0, 0, 1, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glViewport(10, 20, 30, 40);
    glRectf(0, 0, 1, 1);
    glFlush();
    ASSERT_EQ(recorder.batches.size(), 2u) << "one batch per draw state";
    const gl11::DrawState& before = recorder.batches[0].state;
    const gl11::DrawState& after = recorder.batches[1].state;
    EXPECT_FALSE(before.depth_test);
    EXPECT_EQ(before.viewport, (std::array<int, 4>{0, 0, 500, 400}));
    EXPECT_TRUE(after.depth_test);
    EXPECT_EQ(after.depth_func, gl11::DepthFunc::lequal);
    EXPECT_EQ(after.viewport, (std::array<int, 4>{10, 20, 30, 40}));
}

// glClear clears the buffers it names with the clear colour.
TEST_F(WebGl, ClearTakesTheClearColour)
{
    glClearColor(0, 0.1f, 0.1f, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(recorder.clears.size(), 2u);
    EXPECT_TRUE(recorder.clears[0].colour && recorder.clears[0].depth);
    EXPECT_TRUE(recorder.clears[1].colour && !recorder.clears[1].depth);
    EXPECT_EQ(recorder.clears[0].clear_colour, (gl11::Vec4{0, 0.1f, 0.1f, 0}));
}

// ---------------------------------------------------------------------------
// Errors.

struct ErrorCase {
    const char* call;
    std::function<void()> run;
    GLenum error;
};

const ErrorCase error_cases[] = {
    {"glEnable(GL_TEXTURE_3D)", [] { glEnable(0x806F); }, GL_INVALID_ENUM},
    {"glBegin(GL_POLYGON + 1)", [] { glBegin(GL_POLYGON + 1); }, GL_INVALID_ENUM},
    {"glEnd outside glBegin", [] { glEnd(); }, GL_INVALID_OPERATION},
    {"glClear of an unknown bit", [] { glClear(0x1); }, GL_INVALID_VALUE},
    {"glViewport of negative width", [] { glViewport(0, 0, -1, 10); }, GL_INVALID_VALUE},
    {"glMatrixMode(GL_COLOR)", [] { glMatrixMode(0x1800); }, GL_INVALID_ENUM},
    {"glDepthFunc(GL_ZERO)", [] { glDepthFunc(GL_ZERO); }, GL_INVALID_ENUM},
    {"glShadeModel(GL_LINE)", [] { glShadeModel(GL_LINE); }, GL_INVALID_ENUM},
    {"glCullFace(GL_LEFT)", [] { glCullFace(GL_LEFT); }, GL_INVALID_ENUM},
    {"glLightf(GL_SPOT_CUTOFF, 95)", [] { glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 95); },
     GL_INVALID_VALUE},
    {"glLightfv of light 8",
     [] {
         const GLfloat p[4] = {};
         glLightfv(GL_LIGHT0 + 8, GL_DIFFUSE, p);
     },
     GL_INVALID_ENUM},
    {"glMaterialf shininess 129", [] { glMaterialf(GL_FRONT, GL_SHININESS, 129); },
     GL_INVALID_VALUE},
    {"glColorMaterial(GL_FRONT, GL_SHININESS)", [] { glColorMaterial(GL_FRONT, GL_SHININESS); },
     GL_INVALID_ENUM},
    {"glFogi(GL_FOG_MODE, GL_LINE)", [] { glFogi(GL_FOG_MODE, GL_LINE); }, GL_INVALID_ENUM},
    {"glFogf density -1", [] { glFogf(GL_FOG_DENSITY, -1); }, GL_INVALID_VALUE},
    {"glOrtho of an empty box", [] { glOrtho(1, 1, 0, 1, -1, 1); }, GL_INVALID_VALUE},
    {"glPixelStorei alignment 3", [] { glPixelStorei(GL_UNPACK_ALIGNMENT, 3); }, GL_INVALID_VALUE},
    {"glTexImage2D width 63",
     [] { glTexImage2D(GL_TEXTURE_2D, 0, 3, 63, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr); },
     GL_INVALID_VALUE},
    {"glTexImage2D internal format 7",
     [] { glTexImage2D(GL_TEXTURE_2D, 0, 7, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr); },
     GL_INVALID_VALUE},
    {"glTexImage1D for GL_TEXTURE_2D",
     [] { glTexImage1D(GL_TEXTURE_2D, 0, 3, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr); },
     GL_INVALID_ENUM},
    {"glTexImage2D of format GL_DEPTH_COMPONENT",
     [] {
         glTexImage2D(GL_TEXTURE_2D, 0, 3, 2, 2, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, nullptr);
     },
     GL_INVALID_ENUM},
    {"glTexParameterf wrap GL_LINEAR",
     [] { glTexParameterf(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_LINEAR); }, GL_INVALID_ENUM},
    {"glTexEnvf mode GL_ADD", [] { glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 0x0104); },
     GL_INVALID_ENUM},
    {"glTexGeni(GL_R, GL_SPHERE_MAP)", [] { glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP); },
     GL_INVALID_ENUM},
    {"glMap2f with u1 = u2",
     [] {
         const GLfloat p[12] = {};
         glMap2f(GL_MAP2_VERTEX_3, 0, 0, 3, 2, 0, 1, 6, 2, p);
     },
     GL_INVALID_VALUE},
    {"glMap2f of order 0",
     [] {
         const GLfloat p[12] = {};
         glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 0, 0, 1, 6, 2, p);
     },
     GL_INVALID_VALUE},
    {"glMap2f stride short of a point",
     [] {
         const GLfloat p[12] = {};
         glMap2f(GL_MAP2_VERTEX_3, 0, 1, 2, 2, 0, 1, 6, 2, p);
     },
     GL_INVALID_VALUE},
    {"glMap2f of a 1D target",
     [] {
         const GLfloat p[12] = {};
         glMap2f(GL_MAP1_VERTEX_3, 0, 1, 3, 2, 0, 1, 6, 2, p);
     },
     GL_INVALID_ENUM},
    {"glMap1f of order 31",
     [] {
         const GLfloat p[93] = {};
         glMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 31, p);
     },
     GL_INVALID_VALUE},
    {"glMapGrid2f of 0 segments", [] { glMapGrid2f(0, 0, 1, 4, 0, 1); }, GL_INVALID_VALUE},
    {"glEvalMesh2(GL_QUADS)", [] { glEvalMesh2(GL_QUADS, 0, 1, 0, 1); }, GL_INVALID_ENUM},
    {"glPolygonMode(GL_FRONT, GL_QUADS)", [] { glPolygonMode(GL_FRONT, GL_QUADS); },
     GL_INVALID_ENUM},
    {"glGetIntegerv(GL_TEXTURE_BINDING_3D)",
     [] {
         GLint v[4];
         glGetIntegerv(0x806A, v);
     },
     GL_INVALID_ENUM},
    {"glHint(GL_FOG_HINT, GL_LINEAR)", [] { glHint(GL_FOG_HINT, GL_LINEAR); }, GL_INVALID_ENUM},
    {"glNewList(0)", [] { glNewList(0, GL_COMPILE); }, GL_INVALID_VALUE},
    {"glNewList mode GL_FILL", [] { glNewList(1, GL_FILL); }, GL_INVALID_ENUM},
    {"glEndList without glNewList", [] { glEndList(); }, GL_INVALID_OPERATION},
    {"glNewList inside glNewList",
     [] {
         glNewList(1, GL_COMPILE);
         glNewList(2, GL_COMPILE);
         glEndList();
     },
     GL_INVALID_OPERATION},
    {"glGenLists(-1)", [] { glGenLists(-1); }, GL_INVALID_VALUE},
};

const std::pair<const char*, std::function<void()>> inside_begin_end[] = {
    {"glEnable", [] { glEnable(GL_LIGHTING); }},
    {"glMatrixMode", [] { glMatrixMode(GL_PROJECTION); }},
    {"glPushMatrix", [] { glPushMatrix(); }},
    {"glTranslatef", [] { glTranslatef(1, 0, 0); }},
    {"glClear", [] { glClear(GL_COLOR_BUFFER_BIT); }},
    {"glViewport", [] { glViewport(0, 0, 1, 1); }},
    {"glBegin", [] { glBegin(GL_POINTS); }},
    {"glGetFloatv",
     [] {
         GLfloat m[16];
         glGetFloatv(GL_MODELVIEW_MATRIX, m);
     }},
    {"glIsEnabled", [] { glIsEnabled(GL_LIGHTING); }},
    {"glGenLists", [] { glGenLists(1); }},
    {"glNewList", [] { glNewList(5, GL_COMPILE); }},
    {"glEvalMesh2", [] { glEvalMesh2(GL_FILL, 0, 1, 0, 1); }},
    {"glLightfv",
     [] {
         const GLfloat p[4] = {};
         glLightfv(GL_LIGHT0, GL_DIFFUSE, p);
     }},
    {"glPushAttrib", [] { glPushAttrib(GL_ALL_ATTRIB_BITS); }},
    {"glRectf", [] { glRectf(0, 0, 1, 1); }},
    {"glPixelStorei", [] { glPixelStorei(GL_UNPACK_ALIGNMENT, 1); }},
    {"glFlush", [] { glFlush(); }},
    {"glGetError", [] { glGetError(); }},
};

// Each call with a value GL 1.1 refuses records its error, and the first
// error stays until glGetError reads it.
TEST_F(WebGl, RefusedValuesRecordGLsErrors)
{
    for (const ErrorCase& c : error_cases) {
        SetUp();
        c.run();
        EXPECT_EQ(error_name(glGetError()), error_name(c.error)) << c.call;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.call << ": read once, the error is gone";
        TearDown();
    }
    glEnable(0x806F);
    glClear(0x1);
    EXPECT_EQ(error_name(glGetError()), "GL_INVALID_ENUM") << "the first of two errors is kept";
}

// Between glBegin and glEnd only vertex data may be given: anything else is
// GL_INVALID_OPERATION and does nothing; the primitive still completes.
TEST_F(WebGl, CommandsInsideBeginEndAreInvalidOperations)
{
    for (const auto& [call, run] : inside_begin_end) {
        SetUp();
        glBegin(GL_POINTS);
        glVertex2f(0, 0);
        run();
        glVertex2f(1, 0);
        glEnd();
        EXPECT_EQ(error_name(glGetError()), "GL_INVALID_OPERATION")
            << call << " inside glBegin/glEnd";
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING)) << call;
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW) << call;
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        EXPECT_EQ(m[12], 0) << call << " changed the modelview matrix";
        EXPECT_EQ(drawn(PrimitiveKind::points).size(), 2u) << call << ": the two points";
        EXPECT_TRUE(recorder.clears.empty()) << call;
        TearDown();
    }
}

}  // namespace
