/*
 * Keeps the state of an OpenGL 1.1 context and turns immediate-mode drawing into batches for a
 * renderer. Vertices are transformed, lit and given texture coordinates one by one as they arrive,
 * using the state of that moment. At the end of a primitive they are assembled into triangles,
 * lines or points under a single DrawState and appended to the shared batch. The batch goes to the
 * renderer when the kind or state changes, when it would grow too large, or before a clear or
 * flush, so drawing order is kept. Attribute pushes copy the whole state struct, while matrices,
 * texture images and display lists live outside it.
 */
#include "context.h"

#include <algorithm>
#include <cmath>

namespace gl11 {

namespace {

// The implementation's limits, as Mesa has them.
constexpr size_t max_modelview_depth = 32;
constexpr size_t max_projection_depth = 32;
constexpr size_t max_texture_depth = 10;
// The attribute stack starts empty, so all 16 levels can be pushed. A matrix stack starts with one
// matrix, which counts towards its limit: a depth of 32 allows 31 pushes.
constexpr size_t max_attrib_depth = 16;
// Bounds recursion in call_list: a list that calls itself stops descending at this depth instead
// of exhausting the stack.
constexpr int max_list_nesting = 64;

// The constant comes first in std::max on purpose or not, but it matters: a NaN compares false, so
// the 0 is returned and a NaN component ends as 0.
float clamp01(float x)
{
    return std::min(1.0f, std::max(0.0f, x));
}

Vec4 clamped(const Vec4& c)
{
    return {clamp01(c[0]), clamp01(c[1]), clamp01(c[2]), clamp01(c[3])};
}

float dot3(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A vector of zero length comes back unchanged, which avoids a division by zero; its dot products
// are then simply 0. For example {3, 0, 4} has length 5 and gives {0.6, 0, 0.8}.
Vec3 normalised(const Vec3& v)
{
    const float length = std::sqrt(dot3(v, v));
    if (length == 0)
        return v;
    return {v[0] / length, v[1] / length, v[2] / length};
}

// GL_LESS and any value not listed both end in the default, so the result is a valid DepthFunc
// whatever was stored.
DepthFunc depth_func(GLenum func)
{
    switch (func) {
    case GL_NEVER: return DepthFunc::never;
    case GL_EQUAL: return DepthFunc::equal;
    case GL_LEQUAL: return DepthFunc::lequal;
    case GL_GREATER: return DepthFunc::greater;
    case GL_NOTEQUAL: return DepthFunc::notequal;
    case GL_GEQUAL: return DepthFunc::gequal;
    case GL_ALWAYS: return DepthFunc::always;
    default: return DepthFunc::less;
    }
}

TextureEnv texture_env(GLenum mode)
{
    switch (mode) {
    case GL_DECAL: return TextureEnv::decal;
    case GL_BLEND: return TextureEnv::blend;
    case GL_REPLACE: return TextureEnv::replace;
    default: return TextureEnv::modulate;
    }
}

// Every minification filter other than these two samples from mipmap levels; draw_state uses this
// to decide whether a texture is complete.
bool uses_mipmaps(GLenum min_filter)
{
    return min_filter != GL_NEAREST && min_filter != GL_LINEAR;
}

// Twice the signed area of a polygon in normalised device coordinates, or
// where a vertex lies at or behind the eye, the orientation of its first
// triangle in homogeneous coordinates (which is the orientation of the
// part of it that survives clipping).
double signed_area(const ProcessedVertex* const* polygon, size_t count)
{
    // Dividing by w keeps a polygon's orientation only if w is positive at every corner, so a
    // single corner at or behind the eye rules out the first method.
    bool in_front = true;
    for (size_t i = 0; i < count; ++i)
        in_front = in_front && polygon[i]->clip[3] > 0;
    if (in_front) {
        // Each corner's x/w and y/w, found once: the area sums a x b's
        // cross product over each edge from a to b.
        auto ndc = [&](size_t i) {
            const Vec4& c = polygon[i]->clip;
            return std::array<double, 2>{double(c[0]) / c[3], double(c[1]) / c[3]};
        };
        // The corners (0,0), (1,0), (0,1) add 0, 1 and 0 and give 1, twice the triangle's area of
        // one half. Positive means counter-clockwise. The first corner is kept to close the last
        // edge without dividing again.
        const std::array<double, 2> first = ndc(0);
        std::array<double, 2> a = first;
        double area = 0;
        for (size_t i = 0; i < count; ++i) {
            const std::array<double, 2> b = i + 1 < count ? ndc(i + 1) : first;
            area += a[0] * b[1] - b[0] * a[1];
            a = b;
        }
        return area;
    }
    // The determinant of the rows (x, y, w) of three corners, which needs no division. With every
    // w at 1 it equals the sum above, so both methods agree in sign. It reads three corners, so
    // count must be at least 3.
    const Vec4& a = polygon[0]->clip;
    const Vec4& b = polygon[1]->clip;
    const Vec4& c = polygon[2]->clip;
    return double(a[0]) * (double(b[1]) * c[3] - double(b[3]) * c[1]) -
           double(a[1]) * (double(b[0]) * c[3] - double(b[3]) * c[0]) +
           double(a[3]) * (double(b[0]) * c[1] - double(b[1]) * c[0]);
}

}  // namespace

// A batch goes on only while this holds, so a new field of DrawState that affects drawing must be
// compared here too, or primitives with different settings would be drawn with the first one's.
// The texture pointer refers to an image slot of the context and can be equal for different
// contents, hence the version beside it.
bool DrawState::operator==(const DrawState& o) const
{
    return viewport == o.viewport && depth_test == o.depth_test && depth_func == o.depth_func &&
           depth_mask == o.depth_mask && stipple == o.stipple &&
           stipple_pattern == o.stipple_pattern && texture_dimensions == o.texture_dimensions &&
           texture == o.texture && texture_version == o.texture_version &&
           texture_parameters.repeat_s == o.texture_parameters.repeat_s &&
           texture_parameters.repeat_t == o.texture_parameters.repeat_t &&
           texture_parameters.linear_min == o.texture_parameters.linear_min &&
           texture_parameters.linear_mag == o.texture_parameters.linear_mag && env == o.env &&
           env_colour == o.env_colour && fog == o.fog && fog_mode == o.fog_mode &&
           fog_density == o.fog_density && fog_start == o.fog_start && fog_end == o.fog_end &&
           fog_colour == o.fog_colour;
}

// The one context that all callers share. It is built at the first call, which is also when
// platform_renderer() is asked for the renderer.
Context& context()
{
    static Context the_context;
    return the_context;
}

// Each matrix stack starts with one element and pop_matrix never removes the last, so top() can
// use back() without checking for an empty stack.
Context::Context() : renderer_(platform_renderer()), modelview_(1), projection_(1), texture_(1)
{
    // In GL, light 0 alone starts with white diffuse and specular colours; the other lights keep
    // the defaults of their type.
    s.lighting.lights[0].diffuse = {1, 1, 1, 1};
    s.lighting.lights[0].specular = {1, 1, 1, 1};
    // The initial planes pick out one coordinate each: generated s is x and generated t is y. The
    // planes for r and q are left at their defaults.
    s.texture.gen[0].object_plane = s.texture.gen[0].eye_plane = {1, 0, 0, 0};
    s.texture.gen[1].object_plane = s.texture.gen[1].eye_plane = {0, 1, 0, 0};
}

// Reading the error also resets it, so a second call without a new error returns GL_NO_ERROR.
GLenum Context::take_error()
{
    const GLenum code = error_;
    error_ = GL_NO_ERROR;
    return code;
}

// For calls that are illegal between begin and end: it records the error itself, so a caller only
// has to return when it gets false.
bool Context::outside_begin_end()
{
    if (in_begin_) {
        error(GL_INVALID_OPERATION);
        return false;
    }
    return true;
}

// Matrices -----------------------------------------------------------------

Mat4& Context::top()
{
    switch (s.transform.matrix_mode) {
    case GL_PROJECTION: return projection_.back();
    case GL_TEXTURE: return texture_.back();
    default: return modelview_.back();
    }
}

// Writes to the modelview matrix make the cached normal matrix stale. It is only marked here and
// worked out again by the next vertex that needs a normal, so a run of matrix calls costs one
// recomputation.
void Context::set_top(const Mat4& m)
{
    top() = m;
    if (s.transform.matrix_mode == GL_MODELVIEW)
        normal_matrix_dirty_ = true;
}

void Context::push_matrix()
{
    // The new top is a copy of the old one, so the current matrix, and with it the cached normal
    // matrix, stays valid after a push.
    auto push = [&](std::vector<Mat4>& stack, size_t limit) {
        if (stack.size() >= limit)
            error(GL_STACK_OVERFLOW);
        else
            stack.push_back(stack.back());
    };
    switch (s.transform.matrix_mode) {
    case GL_PROJECTION: push(projection_, max_projection_depth); break;
    case GL_TEXTURE: push(texture_, max_texture_depth); break;
    default: push(modelview_, max_modelview_depth); break;
    }
}

void Context::pop_matrix()
{
    auto pop = [&](std::vector<Mat4>& stack) {
        if (stack.size() <= 1)
            error(GL_STACK_UNDERFLOW);
        else
            stack.pop_back();
    };
    switch (s.transform.matrix_mode) {
    case GL_PROJECTION: pop(projection_); break;
    case GL_TEXTURE: pop(texture_); break;
    default:
        pop(modelview_);
        // Popping uncovers a different modelview matrix, so the cached normal matrix must go.
        // After an underflow nothing has changed and the mark costs only a recomputation.
        normal_matrix_dirty_ = true;
        break;
    }
}

// Counts the current matrix as well, so a stack that was never pushed has depth 1.
int Context::stack_depth(GLenum mode) const
{
    switch (mode) {
    case GL_PROJECTION: return int(projection_.size());
    case GL_TEXTURE: return int(texture_.size());
    default: return int(modelview_.size());
    }
}

// Attributes ---------------------------------------------------------------

namespace {

// Every capability glEnable takes, for GL_ENABLE_BIT.
const GLenum capabilities[] = {
    GL_ALPHA_TEST,
    GL_AUTO_NORMAL,
    GL_BLEND,
    GL_COLOR_MATERIAL,
    GL_CULL_FACE,
    GL_DEPTH_TEST,
    GL_DITHER,
    GL_FOG,
    GL_LIGHTING,
    GL_LINE_SMOOTH,
    GL_LINE_STIPPLE,
    GL_COLOR_LOGIC_OP,
    GL_NORMALIZE,
    GL_POINT_SMOOTH,
    GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_OFFSET_LINE,
    GL_POLYGON_OFFSET_POINT,
    GL_POLYGON_SMOOTH,
    GL_POLYGON_STIPPLE,
    GL_SCISSOR_TEST,
    GL_STENCIL_TEST,
    GL_TEXTURE_1D,
    GL_TEXTURE_2D,
    GL_TEXTURE_GEN_S,
    GL_TEXTURE_GEN_T,
    GL_TEXTURE_GEN_R,
    GL_TEXTURE_GEN_Q,
    GL_LIGHT0,
    GL_LIGHT1,
    GL_LIGHT2,
    GL_LIGHT3,
    GL_LIGHT4,
    GL_LIGHT5,
    GL_LIGHT6,
    GL_LIGHT7,
    GL_MAP1_COLOR_4,
    GL_MAP1_INDEX,
    GL_MAP1_NORMAL,
    GL_MAP1_TEXTURE_COORD_1,
    GL_MAP1_TEXTURE_COORD_2,
    GL_MAP1_TEXTURE_COORD_3,
    GL_MAP1_TEXTURE_COORD_4,
    GL_MAP1_VERTEX_3,
    GL_MAP1_VERTEX_4,
    GL_MAP2_COLOR_4,
    GL_MAP2_INDEX,
    GL_MAP2_NORMAL,
    GL_MAP2_TEXTURE_COORD_1,
    GL_MAP2_TEXTURE_COORD_2,
    GL_MAP2_TEXTURE_COORD_3,
    GL_MAP2_TEXTURE_COORD_4,
    GL_MAP2_VERTEX_3,
    GL_MAP2_VERTEX_4,
};

}  // namespace

// Finds the flag inside whichever AttribState is passed, so the same lookup serves the live state
// and a saved copy. Returns null for an unknown capability. The pointer is good only as long as
// that state object is.
bool* Context::capability(AttribState& a, GLenum cap)
{
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + max_lights)
        return &a.lighting.lights[cap - GL_LIGHT0].enabled;
    // The evaluator map enums are consecutive, so the distance from the first one is the index
    // into the array of flags.
    if (cap >= GL_MAP1_COLOR_4 && cap <= GL_MAP1_VERTEX_4)
        return &a.eval.map1[cap - GL_MAP1_COLOR_4];
    if (cap >= GL_MAP2_COLOR_4 && cap <= GL_MAP2_VERTEX_4)
        return &a.eval.map2[cap - GL_MAP2_COLOR_4];
    switch (cap) {
    case GL_ALPHA_TEST: return &a.colour_buffer.alpha_test;
    case GL_AUTO_NORMAL: return &a.eval.auto_normal;
    case GL_BLEND: return &a.colour_buffer.blend;
    case GL_COLOR_MATERIAL: return &a.lighting.colour_material;
    case GL_CULL_FACE: return &a.polygon.cull;
    case GL_DEPTH_TEST: return &a.depth.test;
    case GL_DITHER: return &a.colour_buffer.dither;
    case GL_FOG: return &a.fog.enabled;
    case GL_LIGHTING: return &a.lighting.enabled;
    case GL_LINE_SMOOTH: return &a.line_smooth;
    case GL_LINE_STIPPLE: return &a.line_stipple;
    case GL_COLOR_LOGIC_OP: return &a.colour_buffer.logic_op;
    case GL_NORMALIZE: return &a.transform.normalize;
    case GL_POINT_SMOOTH: return &a.point_smooth;
    case GL_POLYGON_OFFSET_FILL: return &a.polygon.offset_fill;
    case GL_POLYGON_OFFSET_LINE: return &a.polygon.offset_line;
    case GL_POLYGON_OFFSET_POINT: return &a.polygon.offset_point;
    case GL_POLYGON_SMOOTH: return &a.polygon.smooth;
    case GL_POLYGON_STIPPLE: return &a.polygon.stipple;
    case GL_SCISSOR_TEST: return &a.scissor;
    case GL_STENCIL_TEST: return &a.stencil;
    case GL_TEXTURE_1D: return &a.texture.enabled_1d;
    case GL_TEXTURE_2D: return &a.texture.enabled_2d;
    case GL_TEXTURE_GEN_S: return &a.texture.gen[0].enabled;
    case GL_TEXTURE_GEN_T: return &a.texture.gen[1].enabled;
    case GL_TEXTURE_GEN_R: return &a.texture.gen[2].enabled;
    case GL_TEXTURE_GEN_Q: return &a.texture.gen[3].enabled;
    default: return nullptr;
    }
}

// The flag must be set before colour() is called for GL_COLOR_MATERIAL, because colour() leaves
// the materials alone while tracking is off.
void Context::set_capability(GLenum cap, bool on)
{
    bool* flag = capability(cap);
    if (flag == nullptr) {
        error(GL_INVALID_ENUM);
        return;
    }
    *flag = on;
    // From the moment tracking starts, the material follows the current colour.
    if (cap == GL_COLOR_MATERIAL && on)
        colour(s.current.colour);
}

void Context::push_attrib(GLbitfield mask)
{
    if (attrib_stack_.size() >= max_attrib_depth) {
        error(GL_STACK_OVERFLOW);
        return;
    }
    // The whole state is saved whatever the mask says; the mask is stored beside it and decides at
    // the pop which groups are put back.
    attrib_stack_.emplace_back(mask, s);
}

void Context::pop_attrib()
{
    if (attrib_stack_.empty()) {
        error(GL_STACK_UNDERFLOW);
        return;
    }
    const GLbitfield mask = attrib_stack_.back().first;
    // Copied out first, because pop_back destroys the stack's entry.
    AttribState saved = attrib_stack_.back().second;
    attrib_stack_.pop_back();
    if (mask & GL_CURRENT_BIT)
        s.current = saved.current;
    if (mask & GL_LIGHTING_BIT)
        s.lighting = saved.lighting;
    if (mask & GL_FOG_BIT)
        s.fog = saved.fog;
    if (mask & GL_DEPTH_BUFFER_BIT)
        s.depth = saved.depth;
    if (mask & GL_COLOR_BUFFER_BIT)
        s.colour_buffer = saved.colour_buffer;
    if (mask & GL_POLYGON_BIT)
        s.polygon = saved.polygon;
    if (mask & GL_POLYGON_STIPPLE_BIT)
        s.stipple = saved.stipple;
    // Brings back enables, parameters, environment and coordinate generation, but not the texels:
    // the images are held outside s.
    if (mask & GL_TEXTURE_BIT)
        s.texture = saved.texture;
    if (mask & GL_EVAL_BIT)
        s.eval = saved.eval;
    // Restores the matrix mode and the normalize flag only. The matrix stacks are not part of s,
    // so no matrix changes here.
    if (mask & GL_TRANSFORM_BIT)
        s.transform = saved.transform;
    if (mask & GL_VIEWPORT_BIT)
        s.viewport = saved.viewport;
    if (mask & GL_HINT_BIT)
        s.hint = saved.hint;
    if (mask & GL_LINE_BIT) {
        s.line_stipple = saved.line_stipple;
        s.line_smooth = saved.line_smooth;
    }
    if (mask & GL_POINT_BIT)
        s.point_smooth = saved.point_smooth;
    if (mask & GL_SCISSOR_BIT)
        s.scissor = saved.scissor;
    if (mask & GL_STENCIL_BUFFER_BIT)
        s.stencil = saved.stencil;
    // The results of capability() are used without a null check, so each entry in the capabilities
    // table must be one that capability() knows.
    if (mask & GL_ENABLE_BIT)
        for (GLenum cap : capabilities)
            *capability(s, cap) = *capability(saved, cap);
}

// Lights and materials -----------------------------------------------------

void Context::light(GLenum which, GLenum pname, const float* p)
{
    // Light enums are consecutive from GL_LIGHT0, so the range check also guards the array index
    // below. For colours and the position p must hold four floats, for the spot direction three,
    // and otherwise one.
    if (which < GL_LIGHT0 || which >= GL_LIGHT0 + max_lights) {
        error(GL_INVALID_ENUM);
        return;
    }
    Light& l = s.lighting.lights[which - GL_LIGHT0];
    switch (pname) {
    case GL_AMBIENT: l.ambient = {p[0], p[1], p[2], p[3]}; break;
    case GL_DIFFUSE: l.diffuse = {p[0], p[1], p[2], p[3]}; break;
    case GL_SPECULAR: l.specular = {p[0], p[1], p[2], p[3]}; break;
    // The position is taken to eye space now, with the modelview matrix of this call. Later matrix
    // changes do not move the light; a program that wants it to follow must set it again.
    case GL_POSITION: l.position = modelview() * Vec4{p[0], p[1], p[2], p[3]}; break;
    case GL_SPOT_DIRECTION: {
        // A direction: the upper 3 by 3 of the modelview matrix.
        const Vec4 d = modelview() * Vec4{p[0], p[1], p[2], 0};
        l.spot_direction = {d[0], d[1], d[2]};
        break;
    }
    case GL_SPOT_EXPONENT:
        if (p[0] < 0 || p[0] > 128)
            return error(GL_INVALID_VALUE);
        l.spot_exponent = p[0];
        break;
    case GL_SPOT_CUTOFF:
        // A cone's half-angle may be 0 to 90 degrees; 180 is the one value outside that range, and
        // lit_colour takes it to mean no cone at all.
        if ((p[0] < 0 || p[0] > 90) && p[0] != 180)
            return error(GL_INVALID_VALUE);
        l.spot_cutoff = p[0];
        break;
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION:
        if (p[0] < 0)
            return error(GL_INVALID_VALUE);
        // The three attenuation enums are consecutive, giving index 0 for the constant, 1 for the
        // linear and 2 for the quadratic factor, the order lit_colour reads them in.
        l.attenuation[pname - GL_CONSTANT_ATTENUATION] = p[0];
        break;
    default: error(GL_INVALID_ENUM);
    }
}

void Context::material(GLenum face, GLenum pname, const float* p)
{
    if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK)
        return error(GL_INVALID_ENUM);
    if (pname == GL_SHININESS && (p[0] < 0 || p[0] > 128))
        return error(GL_INVALID_VALUE);
    for (int i = 0; i < 2; ++i) {
        // Material 0 belongs to front faces and 1 to back faces; GL_FRONT_AND_BACK skips neither.
        if ((i == 0 && face == GL_BACK) || (i == 1 && face == GL_FRONT))
            continue;
        Material& m = s.lighting.materials[size_t(i)];
        // Four floats are read whatever pname is, so p must point to four even for GL_SHININESS,
        // which uses only the first.
        const Vec4 value{p[0], p[1], p[2], p[3]};
        switch (pname) {
        case GL_AMBIENT: m.ambient = value; break;
        case GL_DIFFUSE: m.diffuse = value; break;
        case GL_SPECULAR: m.specular = value; break;
        case GL_EMISSION: m.emission = value; break;
        case GL_AMBIENT_AND_DIFFUSE: m.ambient = m.diffuse = value; break;
        case GL_SHININESS: m.shininess = p[0]; break;
        default: return error(GL_INVALID_ENUM);
        }
    }
}

// Besides storing the colour, this overwrites the tracked material parameters while colour
// material is on. It has to happen at each colour change, since a vertex is lit at once with the
// materials as they then stand.
void Context::colour(const Vec4& c)
{
    s.current.colour = c;
    if (!s.lighting.colour_material)
        return;
    const GLenum face = s.lighting.colour_material_face;
    const GLenum mode = s.lighting.colour_material_mode;
    for (int i = 0; i < 2; ++i) {
        if ((i == 0 && face == GL_BACK) || (i == 1 && face == GL_FRONT))
            continue;
        Material& m = s.lighting.materials[size_t(i)];
        switch (mode) {
        case GL_AMBIENT: m.ambient = c; break;
        case GL_DIFFUSE: m.diffuse = c; break;
        case GL_SPECULAR: m.specular = c; break;
        case GL_EMISSION: m.emission = c; break;
        // Stands for GL_AMBIENT_AND_DIFFUSE, where one colour drives both.
        default: m.ambient = m.diffuse = c; break;
        }
    }
}

// GL 1.1's lighting equation at an eye-space vertex, with the viewer at
// infinity along +z where the light model is not local.
Vec4 Context::lit_colour(const Vec4& eye, const Vec3& n, int face) const
{
    const Material& m = s.lighting.materials[size_t(face)];
    const Vec4& scene = s.lighting.model_ambient;
    // Starts from the light that needs no source, emission and the scene's ambient light, and then
    // adds each enabled light. The sum is clamped only at the end, so intermediate values may
    // exceed 1.
    float c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = m.emission[size_t(k)] + m.ambient[size_t(k)] * scene[size_t(k)];
    const Vec3 v = eye[3] != 0 ? Vec3{eye[0] / eye[3], eye[1] / eye[3], eye[2] / eye[3]}
                               : Vec3{eye[0], eye[1], eye[2]};
    for (const Light& l : s.lighting.lights) {
        if (!l.enabled)
            continue;
        Vec3 to_light;
        float attenuation = 1;
        // A nonzero w makes the light a point in space, with attenuation by distance: factors 1, 0
        // and 0.25 at distance 2 give 1 / (1 + 0 + 1) = 0.5. With w at 0 the position is a
        // direction, the same for all vertices, and attenuation stays 1.
        if (l.position[3] != 0) {
            const Vec3 p{l.position[0] / l.position[3], l.position[1] / l.position[3],
                         l.position[2] / l.position[3]};
            to_light = {p[0] - v[0], p[1] - v[1], p[2] - v[2]};
            const float distance = std::sqrt(dot3(to_light, to_light));
            attenuation = 1 / (l.attenuation[0] + l.attenuation[1] * distance +
                               l.attenuation[2] * distance * distance);
            to_light = normalised(to_light);
        } else {
            to_light = normalised({l.position[0], l.position[1], l.position[2]});
        }
        float spot = 1;
        if (l.spot_cutoff != 180) {
            const Vec3 d = normalised(l.spot_direction);
            // to_light points from the vertex to the light and the spot direction points away from
            // the light, hence the minus: a vertex right on the axis gets 1.
            const float cosine = -dot3(to_light, d);
            const float limit =
                float(std::cos(double(l.spot_cutoff) * 3.14159265358979323846 / 180));
            // With a cutoff of 60 degrees the limit is 0.5. A vertex 45 degrees off the axis has
            // cosine 0.707 and is inside; with exponent 2 it gets 0.5 of the light. The max keeps
            // a negative base out of pow.
            spot = cosine < limit ? 0 : std::pow(std::max(cosine, 0.0f), l.spot_exponent);
        }
        const float diffuse = std::max(dot3(n, to_light), 0.0f);
        float specular = 0;
        // A surface turned away from the light gets no highlight, even where the half vector would
        // still yield one.
        if (diffuse > 0) {
            // Adding 1 to z adds the direction to a viewer at infinity. For a local viewer the
            // direction from the vertex to the eye, which is the origin of eye space, is added
            // below instead. Only the direction of the sum counts, as it is normalised before use.
            Vec3 half = s.lighting.local_viewer ? Vec3{to_light[0], to_light[1], to_light[2]}
                                                : Vec3{to_light[0], to_light[1], to_light[2] + 1};
            if (s.lighting.local_viewer) {
                const Vec3 to_eye = normalised({-v[0], -v[1], -v[2]});
                for (int k = 0; k < 3; ++k)
                    half[size_t(k)] += to_eye[size_t(k)];
            }
            specular = std::pow(std::max(dot3(n, normalised(half)), 0.0f), m.shininess);
        }
        const float weight = attenuation * spot;
        for (size_t k = 0; k < 3; ++k)
            c[k] += weight * (m.ambient[k] * l.ambient[k] + diffuse * m.diffuse[k] * l.diffuse[k] +
                              specular * m.specular[k] * l.specular[k]);
    }
    // Alpha comes from the diffuse material alone; no light changes it.
    return {clamp01(c[0]), clamp01(c[1]), clamp01(c[2]), clamp01(m.diffuse[3])};
}

// Primitives ---------------------------------------------------------------

void Context::begin(GLenum mode)
{
    // The primitive modes are numbered from 0 up to GL_POLYGON, so one comparison rejects all
    // other values.
    if (mode > GL_POLYGON)
        return error(GL_INVALID_ENUM);
    if (in_begin_)
        return error(GL_INVALID_OPERATION);
    in_begin_ = true;
    primitive_ = mode;
    vertices_.clear();
}

// Does all per-vertex work at once, because colour, normal, texture coordinates and materials may
// change before the next vertex. The result waits in vertices_ until end() knows how the vertices
// join up.
void Context::vertex(const Vec4& object)
{
    if (!in_begin_)
        return;  // GL 1.1 leaves a vertex outside glBegin/glEnd undefined: it is dropped
    ProcessedVertex v;
    const Vec4 eye = modelview() * object;
    v.clip = projection() * eye;

    bool sphere_map = false;
    for (const TexGen& g : s.texture.gen)
        sphere_map = sphere_map || (g.enabled && g.mode == GL_SPHERE_MAP);
    Vec3 normal{};
    // The eye-space normal is needed only for lighting and sphere mapping; otherwise it stays zero
    // and the matrix work is saved.
    if (s.lighting.enabled || sphere_map) {
        if (normal_matrix_dirty_) {
            normal_matrix_ = normal_matrix(modelview());
            normal_matrix_dirty_ = false;
        }
        normal = normal_matrix_ * s.current.normal;
        if (s.transform.normalize)
            normal = normalised(normal);
    }
    if (s.lighting.enabled) {
        v.front = lit_colour(eye, normal, 0);
        // The back of a surface is lit with the reversed normal and the back material. Without
        // two-sided lighting both faces share the front colour. Which one is shown is known only
        // once emit() has the polygon's orientation.
        v.back = s.lighting.two_side ? lit_colour(eye, {-normal[0], -normal[1], -normal[2]}, 1)
                                     : v.front;
    } else {
        v.front = v.back = clamped(s.current.colour);
    }

    Vec4 t = s.current.texture;
    for (size_t k = 0; k < 4; ++k) {
        const TexGen& g = s.texture.gen[k];
        if (!g.enabled)
            continue;
        // Object planes apply to the coordinates as given, so the texture sticks to the object;
        // eye planes apply after the modelview matrix, so the object moves through the texture.
        if (g.mode == GL_OBJECT_LINEAR) {
            t[k] = g.object_plane[0] * object[0] + g.object_plane[1] * object[1] +
                   g.object_plane[2] * object[2] + g.object_plane[3] * object[3];
        } else if (g.mode == GL_EYE_LINEAR) {
            t[k] = g.eye_plane[0] * eye[0] + g.eye_plane[1] * eye[1] + g.eye_plane[2] * eye[2] +
                   g.eye_plane[3] * eye[3];
        } else if (k < 2) {  // sphere map, s and t only
            // Reflects the view direction about the normal. With u = (0, 0, -1) and normal (0, 0,
            // 1), d is -1 and r is (0, 0, 1); then m is 4 and s and t are both 0.5, the centre of
            // the map. For r = (0, 0, -1), m is 0 and the centre is used instead of dividing.
            const Vec3 u = normalised({eye[0], eye[1], eye[2]});
            const float d = dot3(normal, u);
            const Vec3 r{u[0] - 2 * normal[0] * d, u[1] - 2 * normal[1] * d,
                         u[2] - 2 * normal[2] * d};
            const float m = 2 * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] + 1) * (r[2] + 1));
            t[k] = m == 0 ? 0.5f : r[k] / m + 0.5f;
        }
    }
    v.texture = texture_matrix() * t;
    v.fog_distance = eye[3] != 0 ? std::fabs(eye[2] / eye[3]) : std::fabs(eye[2]);
    vertices_.push_back(v);
}

void Context::end()
{
    if (!in_begin_)
        return error(GL_INVALID_OPERATION);
    in_begin_ = false;
    const std::vector<ProcessedVertex>& v = vertices_;
    const size_t n = v.size();
    // No state changes between glBegin and glEnd: one state draws them all.
    const DrawState state = draw_state();
    // Takes at most four corners, the size of p; GL_POLYGON, which may have more, is handled in
    // its own case. An area of 0 is not positive, so a degenerate polygon counts as clockwise.
    auto polygon = [&](std::initializer_list<size_t> corners, size_t provoking) {
        const ProcessedVertex* p[4];
        size_t count = 0;
        for (size_t i : corners)
            p[count++] = &v[i];
        emit(p, int(count), v[provoking],
             (signed_area(p, count) > 0) == (s.polygon.front_face == GL_CCW), state);
    };
    // The loop bounds drop trailing vertices that do not complete a primitive: seven vertices of
    // GL_TRIANGLES draw two triangles and ignore the last one.
    switch (primitive_) {
    case GL_POINTS:
        for (size_t i = 0; i < n; ++i)
            assemble_point(v[i], state);
        break;
    case GL_LINES:
        for (size_t i = 0; i + 1 < n; i += 2)
            assemble_line(v[i], v[i + 1], v[i + 1], state);
        break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
        for (size_t i = 0; i + 1 < n; ++i)
            assemble_line(v[i], v[i + 1], v[i + 1], state);
        if (primitive_ == GL_LINE_LOOP && n >= 2)
            assemble_line(v[n - 1], v[0], v[0], state);
        break;
    case GL_TRIANGLES:
        for (size_t i = 0; i + 2 < n; i += 3)
            polygon({i, i + 1, i + 2}, i + 2);
        break;
    case GL_TRIANGLE_STRIP:
        // Every other triangle is reversed, so that all keep one winding.
        for (size_t i = 0; i + 2 < n; ++i) {
            // The second triangle of a strip is vertices 2, 1, 3 rather than 1, 2, 3. The swap
            // leaves the provoking vertex, the last one, in place, so flat shading is not
            // affected.
            if (i % 2 == 0)
                polygon({i, i + 1, i + 2}, i + 2);
            else
                polygon({i + 1, i, i + 2}, i + 2);
        }
        break;
    case GL_TRIANGLE_FAN:
        for (size_t i = 1; i + 1 < n; ++i)
            polygon({0, i, i + 1}, i + 1);
        break;
    case GL_QUADS:
        for (size_t i = 0; i + 3 < n; i += 4)
            polygon({i, i + 1, i + 2, i + 3}, i + 3);
        break;
    case GL_QUAD_STRIP:
        // A strip's vertices come in pairs across it, so the second pair is swapped to walk round
        // the edge: 0, 1, 3, 2. In plain order the sides would cross.
        for (size_t i = 0; i + 3 < n; i += 2)
            polygon({i, i + 1, i + 3, i + 2}, i + 3);
        break;
    case GL_POLYGON:
        if (n >= 3) {
            std::vector<const ProcessedVertex*> p;
            for (const ProcessedVertex& corner : v)
                p.push_back(&corner);
            // A polygon takes its flat colour from its first vertex, unlike the other primitives
            // here, which take it from the last.
            emit(p.data(), int(n), v[0],
                 (signed_area(p.data(), n) > 0) == (s.polygon.front_face == GL_CCW), state);
        }
        break;
    default: break;
    }
    vertices_.clear();
}

// A polygon of count corners: culled, given the colour of the face it
// shows, and drawn as GL_POLYGON_MODE says: filled as a fan from its first
// corner (for a quad, split along the diagonal from its first corner to
// its third), outlined, or as points.
void Context::emit(const ProcessedVertex* const* corners, int count,
                   const ProcessedVertex& provoking, bool front_facing, const DrawState& state)
{
    // Both sides of the comparison are true when front faces are culled and this is one, and both
    // false when back faces are culled and this is one.
    if (s.polygon.cull) {
        const GLenum culled = s.polygon.cull_face;
        if (culled == GL_FRONT_AND_BACK || (culled == GL_FRONT) == front_facing)
            return;
    }
    const bool flat = s.lighting.shade_model == GL_FLAT;
    const GLenum mode = s.polygon.mode[front_facing ? 0 : 1];
    // Flat shading replaces only the colour; position, texture coordinates and fog distance remain
    // the corner's own.
    auto raster = [&](const ProcessedVertex& p) {
        const ProcessedVertex& source = flat ? provoking : p;
        return RasterVertex{p.clip, front_facing ? source.front : source.back, p.texture,
                            p.fog_distance};
    };
    PrimitiveKind kind = mode == GL_FILL   ? PrimitiveKind::triangles
                         : mode == GL_LINE ? PrimitiveKind::lines
                                           : PrimitiveKind::points;
    // Must match exactly what the loop below appends, as start_batch makes room by this number. A
    // quad takes 6 vertices filled, 8 as an outline and 4 as points.
    const int adding = kind == PrimitiveKind::triangles ? 3 * std::max(count - 2, 0)
                       : kind == PrimitiveKind::lines   ? 2 * count
                                                        : count;
    // Polygon stipple applies to filled polygons only, so outlines and corner points go the
    // unstippled way even though they come from a polygon.
    if (kind == PrimitiveKind::triangles)
        start_batch(kind, state, size_t(adding));
    else
        start_unstippled_batch(kind, state, size_t(adding));
    std::vector<RasterVertex>& out = batch_.vertices;
    for (int i = 0; i < count; ++i) {
        if (kind == PrimitiveKind::triangles && i >= 2) {
            // For a quad this gives the triangles 0, 1, 2 and 0, 2, 3.
            out.push_back(raster(*corners[0]));
            out.push_back(raster(*corners[i - 1]));
            out.push_back(raster(*corners[i]));
        } else if (kind == PrimitiveKind::lines) {
            out.push_back(raster(*corners[i]));
            // The remainder wraps the last edge round to corner 0 and so closes the outline.
            out.push_back(raster(*corners[(i + 1) % count]));
        } else if (kind == PrimitiveKind::points) {
            out.push_back(raster(*corners[i]));
        }
    }
}

void Context::assemble_line(const ProcessedVertex& a, const ProcessedVertex& b,
                            const ProcessedVertex& provoking, const DrawState& state)
{
    start_unstippled_batch(PrimitiveKind::lines, state, 2);
    // Lines, like points, have no facing, so the front colour is used whatever the polygon
    // settings are.
    const bool flat = s.lighting.shade_model == GL_FLAT;
    batch_.vertices.push_back(
        {a.clip, flat ? provoking.front : a.front, a.texture, a.fog_distance});
    batch_.vertices.push_back(
        {b.clip, flat ? provoking.front : b.front, b.texture, b.fog_distance});
}

void Context::assemble_point(const ProcessedVertex& a, const DrawState& state)
{
    start_unstippled_batch(PrimitiveKind::points, state, 1);
    batch_.vertices.push_back({a.clip, a.front, a.texture, a.fog_distance});
}

DrawState Context::draw_state() const
{
    DrawState d;
    d.viewport = s.viewport.viewport;
    d.depth_test = s.depth.test;
    d.depth_func = depth_func(s.depth.func);
    d.depth_mask = s.depth.mask;
    d.stipple = s.polygon.stipple;
    // The pattern is copied only when it is used. Otherwise changing an unused pattern would make
    // two states differ and split a batch for nothing; the fog settings below are treated the same
    // way.
    if (d.stipple)
        d.stipple_pattern = s.stipple;
    // The 2D texture wins over the 1D one; a texture whose filter needs
    // mipmaps it lacks is incomplete and textures nothing.
    for (int dimensions : {2, 1}) {
        const bool enabled = dimensions == 2 ? s.texture.enabled_2d : s.texture.enabled_1d;
        const TextureImage& image = images[dimensions - 1];
        const TextureParameterState& p = s.texture.parameters[dimensions - 1];
        // An image of 1 by 1 is its own whole mipmap chain, so it is complete even with a mipmap
        // filter.
        const bool complete = image.width > 0 && (!uses_mipmaps(p.min_filter) ||
                                                  (image.width == 1 && image.height == 1));
        if (!enabled || !complete)
            continue;
        d.texture_dimensions = dimensions;
        d.texture = &image;
        d.texture_version = image.version;
        d.texture_parameters.repeat_s = p.wrap_s == GL_REPEAT;
        d.texture_parameters.repeat_t = p.wrap_t == GL_REPEAT;
        // Only the filter within a level matters: a mipmap filter gets this far just for a 1 by 1
        // image, where there are no levels to choose between.
        d.texture_parameters.linear_min = p.min_filter == GL_LINEAR ||
                                          p.min_filter == GL_LINEAR_MIPMAP_NEAREST ||
                                          p.min_filter == GL_LINEAR_MIPMAP_LINEAR;
        d.texture_parameters.linear_mag = p.mag_filter == GL_LINEAR;
        d.env = texture_env(s.texture.env_mode);
        d.env_colour = s.texture.env_colour;
        break;
    }
    d.fog = s.fog.enabled;
    if (d.fog) {
        d.fog_mode = s.fog.mode == GL_LINEAR ? FogMode::linear
                     : s.fog.mode == GL_EXP2 ? FogMode::exp2
                                             : FogMode::exp;
        d.fog_density = s.fog.density;
        d.fog_start = s.fog.start;
        d.fog_end = s.fog.end;
        d.fog_colour = s.fog.colour;
    }
    return d;
}

// The batch takes primitives of one kind and one draw state, up to
// max_batch_vertices: a frame drawn all in one state (a finely tessellated
// surface) goes to the renderer in pieces, in order, instead of growing
// one buffer as large as the frame.
void Context::start_batch(PrimitiveKind kind, const DrawState& state, size_t adding)
{
    // Returns with the batch ready for adding more vertices, which the caller then appends. A
    // single polygon larger than the limit is not split: it gets a batch of its own that exceeds
    // the limit.
    if (batch_.kind == kind && batch_.state == state && !batch_.vertices.empty() &&
        batch_.vertices.size() + adding <= max_batch_vertices)
        return;
    // Has to come before the new kind and state are set, since the vertices still waiting belong
    // to the old ones.
    flush_batch();
    batch_.kind = kind;
    batch_.state = state;
}

// Lines and points: the polygon stipple fills polygons only.
void Context::start_unstippled_batch(PrimitiveKind kind, const DrawState& state, size_t adding)
{
    if (!state.stipple)
        return start_batch(kind, state, adding);
    // Clearing the flag in a copy lets lines and points share a batch among themselves, and leaves
    // the caller's state intact for the filled polygons that follow.
    DrawState unstippled = state;
    unstippled.stipple = false;
    start_batch(kind, unstippled, adding);
}

void Context::flush_batch()
{
    // Without a renderer the vertices are thrown away, so the batch does not pile up and the rest
    // of the context works as usual.
    if (!batch_.vertices.empty() && renderer_ != nullptr)
        renderer_->draw(batch_);
    batch_.vertices.clear();
}

void Context::clear(GLbitfield mask)
{
    if (mask & ~GLbitfield(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT |
                           GL_ACCUM_BUFFER_BIT))
        return error(GL_INVALID_VALUE);
    // What was drawn before the clear has to reach the renderer first; otherwise it would be drawn
    // over the cleared picture. Stencil and accumulation bits are accepted but not passed on, and
    // depth is cleared only while depth writes are enabled.
    flush_batch();
    if (renderer_ != nullptr)
        renderer_->clear(mask & GL_COLOR_BUFFER_BIT, (mask & GL_DEPTH_BUFFER_BIT) && s.depth.mask,
                         s.colour_buffer.clear, s.depth.clear);
}

void Context::flush()
{
    flush_batch();
    if (renderer_ != nullptr)
        renderer_->flush();
}

// Display lists ------------------------------------------------------------

GLuint Context::gen_lists(GLsizei range)
{
    if (range < 0) {
        error(GL_INVALID_VALUE);
        return 0;
    }
    if (range == 0)
        return 0;
    // The first run of range unused names after the last one in use.
    GLuint first = lists_.empty() ? 1 : lists_.rbegin()->first + 1;
    for (GLuint name = first; name < first + GLuint(range); ++name)
        lists_[name];  // reserved, empty
    return first;
}

// Commands gather in compiled_, and an existing list of the same name keeps its old contents until
// end_list replaces it. Lists do not nest while being compiled.
void Context::new_list(GLuint list, GLenum mode)
{
    if (list == 0)
        return error(GL_INVALID_VALUE);
    if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE)
        return error(GL_INVALID_ENUM);
    if (compiling_ || in_begin_)
        return error(GL_INVALID_OPERATION);
    compiling_ = true;
    compiling_list_ = list;
    list_mode_ = mode;
    compiled_.clear();
}

void Context::end_list()
{
    if (!compiling_ || in_begin_)
        return error(GL_INVALID_OPERATION);
    compiling_ = false;
    lists_[compiling_list_] = std::move(compiled_);
    // A moved-from container is valid but its contents are unspecified, so it is emptied
    // explicitly before the next list.
    compiled_.clear();
}

void Context::call_list(GLuint list)
{
    const auto found = lists_.find(list);
    // An unknown name is ignored without an error, as GL prescribes, and so is a call nested too
    // deeply. The depth counts the calls now running, so the outermost one starts at 0.
    if (found == lists_.end() || call_depth_ >= max_list_nesting)
        return;
    ++call_depth_;
    // A list may be replaced while it runs (glNewList inside it is an
    // error, so it cannot): run it from the map directly.
    for (const Command& command : found->second)
        command();
    --call_depth_;
}

}  // namespace gl11
