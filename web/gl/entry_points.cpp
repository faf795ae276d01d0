// The GL 1.1 entry points the collection calls, with GL 1.1's meaning:
// each checks what GL 1.1 checks, and runs at once or, while a display
// list is being compiled, is recorded into it (with copies of the client
// data it reads). The commands GL 1.1 never compiles into a list
// (glGenLists, glNewList, glEndList, glIsList, glFlush, glFinish,
// glPixelStore, the queries) run at once.
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "context.h"
#include "texture_image.h"

using gl11::Context;
using gl11::Vec4;

namespace {

// Recorded commands call this again when they run instead of holding a reference from the time
// they were recorded.
Context& gl()
{
    return gl11::context();
}

constexpr int max_eval_order = 30;  // GL_MAX_EVAL_ORDER, as Mesa has it
// Largest side without its border. tex_image allows two texels more: 2050 wide with border 1
// passes because 2050 - 2 = 2048, while 2050 with border 0 fails the power-of-two test.
constexpr int max_texture_size = 2048;

// A command GL 1.1 forbids between glBegin and glEnd.
template <class F>
void state_command(F f)
{
    // The check is inside the recorded command, so it is made when the command runs: a list
    // compiled outside glBegin may later be called between glBegin and glEnd. outside_begin_end
    // records the error itself, so f is simply skipped. f is copied in, and must therefore own
    // whatever it needs later.
    gl().dispatch([f] {
        if (gl().outside_begin_end())
            f(gl());
    });
}

// A command GL 1.1 allows between glBegin and glEnd.
template <class F>
void vertex_command(F f)
{
    // No check is made here; a command that has rules of its own about glBegin and glEnd must have
    // them applied in the Context method it calls.
    gl().dispatch([f] { f(gl()); });
}

// A query: never compiled, an error between glBegin and glEnd.
bool query_allowed()
{
    // A false result has already recorded GL_INVALID_OPERATION, so callers just return, leaving
    // the client's memory untouched.
    return gl().outside_begin_end();
}

// How many values a glLight, glMaterial, glFog or glLightModel parameter takes.
size_t light_values(GLenum pname)
{
    // This count is also how many floats copy_values reads from the client, so a name missing from
    // a four-value case would lose its last components. Unknown names count as one and are left
    // for the command itself to refuse.
    switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_FOG_COLOR:
    case GL_LIGHT_MODEL_AMBIENT: return 4;
    case GL_SPOT_DIRECTION: return 3;
    default: return 1;
    }
}

// Takes the client's values at the time of the call, since the array may be reused or gone by the
// time a list runs. Components the parameter doesn't have stay 0, as does everything when params
// is null: GL_SPOT_DIRECTION fills three and leaves the fourth 0.
std::array<float, 4> copy_values(GLenum pname, const GLfloat* params)
{
    std::array<float, 4> copy{};
    if (params != nullptr)
        std::copy(params, params + light_values(pname), copy.begin());
    return copy;
}

// Common end of the glVertex forms, which have narrowed their arguments to float by now; w is 1
// unless glVertex4f gives one.
void vertex(float x, float y, float z, float w = 1)
{
    vertex_command([=](Context& c) { c.vertex({x, y, z, w}); });
}

// Only replaces the current normal, stored at the length given; it adds no vertex.
void normal(float x, float y, float z)
{
    vertex_command([=](Context& c) { c.s.current.normal = {x, y, z}; });
}

// Goes through Context::colour instead of writing s.current.colour, because colour-material
// tracking has to see the change too.
void colour(float r, float g, float b, float a)
{
    vertex_command([=](Context& c) { c.colour({r, g, b, a}); });
}

// The matrix is fixed at the call, but the stack it applies to is the one selected when the
// command runs. Context::multiply puts m to the right of the top matrix, so the transform issued
// last acts on a vertex first: glTranslatef followed by glRotatef rotates the vertex, then moves
// it.
void multiply(const gl11::Mat4& m)
{
    state_command([=](Context& c) { c.multiply(m); });
}

// The eight comparison functions are consecutive values in GL, from GL_NEVER to GL_ALWAYS, so a
// range test covers them.
bool valid_depth_func(GLenum func)
{
    return func >= GL_NEVER && func <= GL_ALWAYS;
}

bool is_face(GLenum face)
{
    return face == GL_FRONT || face == GL_BACK || face == GL_FRONT_AND_BACK;
}

// A texture target's index into the context's images and parameters, or -1.
int texture_index(GLenum target)
{
    return target == GL_TEXTURE_1D ? 0 : target == GL_TEXTURE_2D ? 1 : -1;
}

// n & (n - 1) clears the lowest set bit, which leaves 0 only if there was just one: 64 & 63 is 0,
// but 48 & 47 is 32. The first test turns away zero and negative sizes, such as the -1 left from
// width 1 with border 1.
bool power_of_two(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

void tex_image(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
               GLint border, GLenum format, GLenum type, const void* pixels)
{
    // Both callers have checked the target, so the index is 0 or 1 here and can be used on images
    // without a further test.
    const int index = texture_index(target);
    GLenum status = GL_NO_ERROR;
    // The range tests come before the power-of-two tests, so the border is subtracted only from
    // sizes already known to be in range. Height is tested for a power of two only in 2D.
    if (gl11::base_components(internal_format) == 0 || level < 0 || (border != 0 && border != 1) ||
        width < 0 || height < 0 || width > max_texture_size + 2 || height > max_texture_size + 2 ||
        !power_of_two(width - 2 * border) || (index == 1 && !power_of_two(height - 2 * border)))
        status = GL_INVALID_VALUE;
    // The pixels are unpacked now, also into a list being compiled.
    gl11::TextureImage image;
    // Unpacking depends on the glPixelStore settings in force now, which may differ when a list
    // runs. Its own error, if any, replaces the status, and is raised below by the command like
    // the size errors.
    if (status == GL_NO_ERROR)
        status =
            gl11::unpack_texture(gl(), internal_format, width, height, format, type, pixels, image);
    // The closure carries its own copy of the unpacked image, so a list can load the texture again
    // on every call without the client's pixels. An error found above is likewise raised on each
    // run, not while compiling.
    state_command([=](Context& c) {
        if (status != GL_NO_ERROR)
            return c.error(status);
        // Only level 0 is kept, and a bordered image not at all: the
        // renderer draws neither mipmaps nor borders.
        if (level != 0 || border != 0)
            return;
        gl11::TextureImage& kept = c.images[index];
        // The next version must be worked out before the assignment, which overwrites kept.version
        // with that of the new image. An image at version 3 is thus replaced by one at version 4,
        // even when a list loads the same pixels again.
        const unsigned version = kept.version + 1;
        kept = image;
        kept.version = version;
    });
}

// The nine targets of one dimension are consecutive in GL, so the distance from first gives both
// the map's slot and its row in the table. GL_MAP1_VERTEX_3 is 7 past GL_MAP1_COLOR_4: index 7,
// dimension 3. When the result is false, index and dimension are left as they were.
bool map_target(GLenum target, GLenum first, int& index, int& dimension)
{
    // Values per control point in GL's numbering: colour, index, normal, texture 1 to 4, vertex 3
    // and 4. The order must follow the GL constants, since the offset is used directly.
    static const int dimensions[gl11::map_targets] = {4, 1, 3, 1, 2, 3, 4, 3, 4};
    if (target < first || target >= first + gl11::map_targets)
        return false;
    index = int(target - first);
    dimension = dimensions[index];
    return true;
}

// Rounds a colour or depth query to GL's integer mapping of [-1, 1].
GLint colour_integer(double value)
{
    // Worked in double because a float cannot hold 2147483647 exactly. 1 becomes 2147483647, 0
    // stays 0, and 0.5 gives 1073741823.5, which rounds away from zero to 1073741824.
    return GLint(std::lround(value * 2147483647.0));
}

// Names listed here are scaled by glGetIntegerv to the full integer range; every other variable is
// rounded to the nearest whole number.
bool is_colour_query(GLenum pname)
{
    return pname == GL_CURRENT_COLOR || pname == GL_COLOR_CLEAR_VALUE || pname == GL_FOG_COLOR ||
           pname == GL_LIGHT_MODEL_AMBIENT || pname == GL_DEPTH_CLEAR_VALUE;
}

// The values of a state variable, or false where GL 1.1 has none by that name.
bool query(GLenum pname, std::vector<double>& out)
{
    // Values pass through double, which holds 32-bit integers, enumerants and floats alike without
    // loss, so one table serves both glGetFloatv and glGetIntegerv.
    Context& c = gl();
    const gl11::AttribState& s = c.s;
    // These helpers replace the whole of out, whose size then tells the caller how many values to
    // write to the client: 16 for a matrix, 4 for a colour, 1 for a flag.
    auto matrix = [&](const gl11::Mat4& m) { out.assign(m.m.begin(), m.m.end()); };
    auto values = [&](std::initializer_list<double> v) { out.assign(v); };
    auto vec4 = [&](const Vec4& v) { out.assign(v.begin(), v.end()); };
    switch (pname) {
    case GL_MODELVIEW_MATRIX: matrix(c.modelview()); return true;
    case GL_PROJECTION_MATRIX: matrix(c.projection()); return true;
    case GL_TEXTURE_MATRIX: matrix(c.texture_matrix()); return true;
    case GL_VIEWPORT:
        out.assign(s.viewport.viewport.begin(), s.viewport.viewport.end());
        return true;
    case GL_MATRIX_MODE: values({double(s.transform.matrix_mode)}); return true;
    case GL_MODELVIEW_STACK_DEPTH: values({double(c.stack_depth(GL_MODELVIEW))}); return true;
    case GL_PROJECTION_STACK_DEPTH: values({double(c.stack_depth(GL_PROJECTION))}); return true;
    case GL_TEXTURE_STACK_DEPTH: values({double(c.stack_depth(GL_TEXTURE))}); return true;
    case GL_ATTRIB_STACK_DEPTH: values({double(c.attrib_depth())}); return true;
    // The stack depths and list nesting are literals, not read from the context, so a change to
    // what the context allows has to be repeated here.
    case GL_MAX_MODELVIEW_STACK_DEPTH: values({32}); return true;
    case GL_MAX_PROJECTION_STACK_DEPTH: values({32}); return true;
    case GL_MAX_TEXTURE_STACK_DEPTH: values({10}); return true;
    case GL_MAX_ATTRIB_STACK_DEPTH: values({16}); return true;
    case GL_MAX_LIGHTS: values({gl11::max_lights}); return true;
    case GL_MAX_EVAL_ORDER: values({max_eval_order}); return true;
    case GL_MAX_LIST_NESTING: values({64}); return true;
    case GL_MAX_TEXTURE_SIZE: values({max_texture_size}); return true;
    case GL_LIST_INDEX: values({double(c.list_being_compiled())}); return true;
    // The context keeps a list mode even when nothing is being compiled, so the list number
    // decides whether to report it; otherwise the answer is 0.
    case GL_LIST_MODE: values({double(c.list_being_compiled() ? c.list_mode() : 0)}); return true;
    case GL_CURRENT_COLOR: vec4(s.current.colour); return true;
    case GL_CURRENT_NORMAL:
        values({s.current.normal[0], s.current.normal[1], s.current.normal[2]});
        return true;
    case GL_CURRENT_TEXTURE_COORDS: vec4(s.current.texture); return true;
    case GL_COLOR_CLEAR_VALUE: vec4(s.colour_buffer.clear); return true;
    case GL_DEPTH_CLEAR_VALUE: values({s.depth.clear}); return true;
    case GL_DEPTH_FUNC: values({double(s.depth.func)}); return true;
    case GL_DEPTH_WRITEMASK: values({double(s.depth.mask)}); return true;
    case GL_CULL_FACE_MODE: values({double(s.polygon.cull_face)}); return true;
    case GL_FRONT_FACE: values({double(s.polygon.front_face)}); return true;
    case GL_POLYGON_MODE:
        // Front first, then back, as in the mode array.
        values({double(s.polygon.mode[0]), double(s.polygon.mode[1])});
        return true;
    case GL_SHADE_MODEL: values({double(s.lighting.shade_model)}); return true;
    case GL_COLOR_MATERIAL_FACE: values({double(s.lighting.colour_material_face)}); return true;
    case GL_COLOR_MATERIAL_PARAMETER:
        values({double(s.lighting.colour_material_mode)});
        return true;
    case GL_LIGHT_MODEL_AMBIENT: vec4(s.lighting.model_ambient); return true;
    case GL_LIGHT_MODEL_TWO_SIDE: values({double(s.lighting.two_side)}); return true;
    case GL_LIGHT_MODEL_LOCAL_VIEWER: values({double(s.lighting.local_viewer)}); return true;
    case GL_FOG_MODE: values({double(s.fog.mode)}); return true;
    case GL_FOG_DENSITY: values({s.fog.density}); return true;
    case GL_FOG_START: values({s.fog.start}); return true;
    case GL_FOG_END: values({s.fog.end}); return true;
    case GL_FOG_COLOR: vec4(s.fog.colour); return true;
    case GL_FOG_HINT: values({double(s.hint.fog)}); return true;
    case GL_UNPACK_ALIGNMENT: values({double(c.unpack.alignment)}); return true;
    case GL_MAP1_GRID_DOMAIN: values({s.eval.grid1_u[0], s.eval.grid1_u[1]}); return true;
    case GL_MAP1_GRID_SEGMENTS: values({double(s.eval.grid1_n)}); return true;
    case GL_MAP2_GRID_DOMAIN:
        values({s.eval.grid2_u[0], s.eval.grid2_u[1], s.eval.grid2_v[0], s.eval.grid2_v[1]});
        return true;
    case GL_MAP2_GRID_SEGMENTS:
        values({double(s.eval.grid2_n[0]), double(s.eval.grid2_n[1])});
        return true;
    default:
        // Any capability glEnable knows can be queried by the same name. A null flag means the
        // name is unknown, which the callers turn into GL_INVALID_ENUM.
        if (bool* flag = c.capability(pname)) {
            values({double(*flag)});
            return true;
        }
        return false;
    }
}

}  // namespace

extern "C" {

// Errors and queries --------------------------------------------------------

GLenum GLAPIENTRY glGetError(void)
{
    // If an older error is still unread, error() keeps that one, and it is what the next call
    // outside returns.
    if (gl().in_begin_end()) {
        gl().error(GL_INVALID_OPERATION);  // reported by the next call outside
        return GL_NO_ERROR;
    }
    return gl().take_error();
}

void GLAPIENTRY glGetFloatv(GLenum pname, GLfloat* params)
{
    std::vector<double> values;
    if (!query_allowed())
        return;
    if (!query(pname, values))
        return gl().error(GL_INVALID_ENUM);
    // params must have room for as many values as the variable has, up to 16 for a matrix. After
    // an error it isn't written at all.
    for (size_t i = 0; i < values.size(); ++i)
        params[i] = GLfloat(values[i]);
}

void GLAPIENTRY glGetIntegerv(GLenum pname, GLint* params)
{
    std::vector<double> values;
    if (!query_allowed())
        return;
    if (!query(pname, values))
        return gl().error(GL_INVALID_ENUM);
    // A clear colour component of 1 comes back as 2147483647, whereas a fog density of 0.35 is
    // rounded to 0. Viewport numbers and enumerants return exactly as they were set.
    for (size_t i = 0; i < values.size(); ++i)
        params[i] =
            is_colour_query(pname) ? colour_integer(values[i]) : GLint(std::lround(values[i]));
}

GLboolean GLAPIENTRY glIsEnabled(GLenum cap)
{
    if (!query_allowed())
        return GL_FALSE;
    // Reads the state as it stands: a glEnable that was only recorded under GL_COMPILE doesn't
    // show until its list is called.
    const bool* flag = gl().capability(cap);
    if (flag == nullptr) {
        gl().error(GL_INVALID_ENUM);
        return GL_FALSE;
    }
    return *flag ? GL_TRUE : GL_FALSE;
}

void GLAPIENTRY glGetPolygonStipple(GLubyte* mask)
{
    // Writes the full 32 by 32 bit pattern, so mask must have room for 128 bytes.
    if (query_allowed())
        std::copy(gl().s.stipple.begin(), gl().s.stipple.end(), mask);
}

// Enables, modes and hints ---------------------------------------------------

void GLAPIENTRY glEnable(GLenum cap)
{
    state_command([=](Context& c) { c.set_capability(cap, true); });
}

void GLAPIENTRY glDisable(GLenum cap)
{
    state_command([=](Context& c) { c.set_capability(cap, false); });
}

void GLAPIENTRY glHint(GLenum target, GLenum mode)
{
    // Hints are only stored by this command, each in its own field; an unknown mode is refused
    // before the target is looked at.
    state_command([=](Context& c) {
        if (mode != GL_FASTEST && mode != GL_NICEST && mode != GL_DONT_CARE)
            return c.error(GL_INVALID_ENUM);
        gl11::HintState& h = c.s.hint;
        switch (target) {
        case GL_PERSPECTIVE_CORRECTION_HINT: h.perspective = mode; break;
        case GL_POINT_SMOOTH_HINT: h.point = mode; break;
        case GL_LINE_SMOOTH_HINT: h.line = mode; break;
        case GL_POLYGON_SMOOTH_HINT: h.polygon = mode; break;
        case GL_FOG_HINT: h.fog = mode; break;
        default: c.error(GL_INVALID_ENUM);
        }
    });
}

void GLAPIENTRY glShadeModel(GLenum mode)
{
    state_command([=](Context& c) {
        if (mode != GL_FLAT && mode != GL_SMOOTH)
            return c.error(GL_INVALID_ENUM);
        c.s.lighting.shade_model = mode;
    });
}

void GLAPIENTRY glDepthFunc(GLenum func)
{
    state_command([=](Context& c) {
        if (!valid_depth_func(func))
            return c.error(GL_INVALID_ENUM);
        c.s.depth.func = func;
    });
}

void GLAPIENTRY glDepthMask(GLboolean flag)
{
    // Any nonzero flag counts as true, not just GL_TRUE.
    state_command([=](Context& c) { c.s.depth.mask = flag != GL_FALSE; });
}

void GLAPIENTRY glCullFace(GLenum mode)
{
    state_command([=](Context& c) {
        if (!is_face(mode))
            return c.error(GL_INVALID_ENUM);
        c.s.polygon.cull_face = mode;
    });
}

void GLAPIENTRY glFrontFace(GLenum mode)
{
    state_command([=](Context& c) {
        if (mode != GL_CW && mode != GL_CCW)
            return c.error(GL_INVALID_ENUM);
        c.s.polygon.front_face = mode;
    });
}

void GLAPIENTRY glPolygonMode(GLenum face, GLenum mode)
{
    state_command([=](Context& c) {
        if (!is_face(face) || (mode != GL_POINT && mode != GL_LINE && mode != GL_FILL))
            return c.error(GL_INVALID_ENUM);
        // Two exclusions instead of three cases: GL_FRONT passes only the first test, GL_BACK only
        // the second, and GL_FRONT_AND_BACK both, setting both modes.
        if (face != GL_BACK)
            c.s.polygon.mode[0] = mode;
        if (face != GL_FRONT)
            c.s.polygon.mode[1] = mode;
    });
}

void GLAPIENTRY glPolygonStipple(const GLubyte* mask)
{
    // Unpacked at the call, since both the client's mask and the unpack settings may change before
    // a list runs. The command then holds a finished 128-byte pattern.
    const std::array<std::uint8_t, 128> pattern = gl11::unpack_stipple(gl(), mask);
    state_command([=](Context& c) { c.s.stipple = pattern; });
}

void GLAPIENTRY glPixelStorei(GLenum pname, GLint param)
{
    // Not dispatched, so it takes effect even while a list is being compiled. That matters because
    // tex_image and glPolygonStipple read these settings when they are called, not when their
    // commands run.
    Context& c = gl();
    if (!c.outside_begin_end())
        return;
    switch (pname) {
    case GL_UNPACK_ALIGNMENT:
        if (param != 1 && param != 2 && param != 4 && param != 8)
            return c.error(GL_INVALID_VALUE);
        c.unpack.alignment = param;
        return;
    case GL_UNPACK_ROW_LENGTH:
    case GL_UNPACK_SKIP_ROWS:
    case GL_UNPACK_SKIP_PIXELS:
        // All three fields are int, so the nested conditional below names the field itself and can
        // be assigned to. A negative value is refused before any of them changes.
        if (param < 0)
            return c.error(GL_INVALID_VALUE);
        (pname == GL_UNPACK_ROW_LENGTH  ? c.unpack.row_length
         : pname == GL_UNPACK_SKIP_ROWS ? c.unpack.skip_rows
                                        : c.unpack.skip_pixels) = param;
        return;
    case GL_UNPACK_LSB_FIRST: c.unpack.lsb_first = param != 0; return;
    case GL_UNPACK_SWAP_BYTES: c.unpack.swap_bytes = param != 0; return;
    case GL_PACK_ALIGNMENT:
    case GL_PACK_ROW_LENGTH:
    case GL_PACK_SKIP_ROWS:
    case GL_PACK_SKIP_PIXELS:
    case GL_PACK_LSB_FIRST:
    case GL_PACK_SWAP_BYTES: return;  // nothing is read back
    default: c.error(GL_INVALID_ENUM);
    }
}

// Framebuffer ----------------------------------------------------------------

void GLAPIENTRY glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    // The order of the arguments makes a NaN come out as 0: std::max returns its first argument
    // when the comparison fails. The lambda captures nothing, so copying it into the command costs
    // nothing.
    auto clamp = [](float x) { return std::min(1.0f, std::max(0.0f, x)); };
    state_command(
        [=](Context& c) { c.s.colour_buffer.clear = {clamp(r), clamp(g), clamp(b), clamp(a)}; });
}

void GLAPIENTRY glClearDepth(GLclampd depth)
{
    // Clamped while still a double, then narrowed, so that the stored float lies in [0, 1].
    state_command(
        [=](Context& c) { c.s.depth.clear = float(std::min(1.0, std::max(0.0, depth))); });
}

void GLAPIENTRY glClear(GLbitfield mask)
{
    state_command([=](Context& c) { c.clear(mask); });
}

void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    state_command([=](Context& c) {
        // Only the size is restricted; x and y may be negative, placing part of the viewport
        // outside the window.
        if (width < 0 || height < 0)
            return c.error(GL_INVALID_VALUE);
        c.s.viewport.viewport = {x, y, width, height};
    });
}

void GLAPIENTRY glFlush(void)
{
    // Runs at once even during compilation, as GL doesn't compile this command.
    if (gl().outside_begin_end())
        gl().flush();
}

void GLAPIENTRY glFinish(void)
{
    // Does the same work as glFlush; there is no separate wait here.
    if (gl().outside_begin_end())
        gl().flush();
}

// Matrices -------------------------------------------------------------------

void GLAPIENTRY glMatrixMode(GLenum mode)
{
    state_command([=](Context& c) {
        if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE)
            return c.error(GL_INVALID_ENUM);
        // Later matrix commands look this up when they run, so a mode set inside a list also
        // governs the matrix commands issued after the list.
        c.s.transform.matrix_mode = mode;
    });
}

void GLAPIENTRY glLoadIdentity(void)
{
    // A default-constructed Mat4 is the identity; glFrustum and the eye planes of glTexGenfv
    // depend on that too.
    state_command([](Context& c) { c.set_top(gl11::Mat4{}); });
}

void GLAPIENTRY glLoadMatrixf(const GLfloat* m)
{
    gl11::Mat4 matrix;
    // Taken over in GL's own order, column by column, which is also the order glGetFloatv hands
    // back. Copied now because the command may run after the client's array has changed.
    std::copy(m, m + 16, matrix.m.begin());
    state_command([=](Context& c) { c.set_top(matrix); });
}

void GLAPIENTRY glMultMatrixf(const GLfloat* m)
{
    gl11::Mat4 matrix;
    std::copy(m, m + 16, matrix.m.begin());
    multiply(matrix);
}

void GLAPIENTRY glMultMatrixd(const GLdouble* m)
{
    gl11::Mat4 matrix;
    // The context keeps its matrices in float, so the extra precision of the doubles ends here.
    for (size_t i = 0; i < 16; ++i)
        matrix.m[i] = GLfloat(m[i]);
    multiply(matrix);
}

void GLAPIENTRY glPushMatrix(void)
{
    state_command([](Context& c) { c.push_matrix(); });
}

void GLAPIENTRY glPopMatrix(void)
{
    state_command([](Context& c) { c.pop_matrix(); });
}

void GLAPIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    // The matrix is computed once, at the call; a list records the finished matrix and doesn't
    // repeat the trigonometry when it is called.
    multiply(gl11::rotation(angle, x, y, z));
}

void GLAPIENTRY glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z)
{
    multiply(gl11::rotation(angle, x, y, z));
}

void GLAPIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    multiply(gl11::scaling(x, y, z));
}

void GLAPIENTRY glScaled(GLdouble x, GLdouble y, GLdouble z)
{
    multiply(gl11::scaling(x, y, z));
}

void GLAPIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    multiply(gl11::translation(x, y, z));
}

void GLAPIENTRY glTranslated(GLdouble x, GLdouble y, GLdouble z)
{
    multiply(gl11::translation(x, y, z));
}

void GLAPIENTRY glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,
                        GLdouble near_value, GLdouble far_value)
{
    // Equal planes would make the matrix divide by zero. The error is issued as a command, so that
    // while compiling it is recorded with the list, and between glBegin and glEnd it gives way to
    // GL_INVALID_OPERATION.
    if (left == right || bottom == top || near_value == far_value) {
        state_command([](Context& c) { c.error(GL_INVALID_VALUE); });
        return;
    }
    multiply(gl11::ortho(left, right, bottom, top, near_value, far_value));
}

void GLAPIENTRY glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,
                          GLdouble near_value, GLdouble far_value)
{
    // Besides the planes that would divide by zero, a perspective view needs both distances in
    // front of the eye, hence positive.
    if (near_value <= 0 || far_value <= 0 || left == right || bottom == top ||
        near_value == far_value) {
        state_command([](Context& c) { c.error(GL_INVALID_VALUE); });
        return;
    }
    // Starts as the identity, so only the entries that differ are set; at takes the row first,
    // then the column. With left and bottom -1, right and top 1, near 1 and far 3, the depth row
    // becomes (0, 0, -2, -3): eye z = -1 gives clip z -1 with w 1, and eye z = -3 gives 3 with w
    // 3, so depth runs from -1 to 1 after division.
    gl11::Mat4 f;
    f.at(0, 0) = float(2 * near_value / (right - left));
    f.at(1, 1) = float(2 * near_value / (top - bottom));
    f.at(0, 2) = float((right + left) / (right - left));
    f.at(1, 2) = float((top + bottom) / (top - bottom));
    f.at(2, 2) = float(-(far_value + near_value) / (far_value - near_value));
    // Makes clip w equal to minus eye z, the distance in front of the eye, by which x, y and z are
    // later divided.
    f.at(3, 2) = -1;
    f.at(2, 3) = float(-2 * far_value * near_value / (far_value - near_value));
    // Clears the 1 left from the identity, which would otherwise be added to that distance.
    f.at(3, 3) = 0;
    multiply(f);
}

// Attributes -----------------------------------------------------------------

void GLAPIENTRY glPushAttrib(GLbitfield mask)
{
    state_command([=](Context& c) { c.push_attrib(mask); });
}

void GLAPIENTRY glPopAttrib(void)
{
    state_command([](Context& c) { c.pop_attrib(); });
}

// Primitives and vertex attributes ---------------------------------------------

void GLAPIENTRY glBegin(GLenum mode)
{
    // Not a state_command, so a nested glBegin reaches Context::begin instead of being stopped
    // here.
    vertex_command([=](Context& c) { c.begin(mode); });
}

void GLAPIENTRY glEnd(void)
{
    // Has to be a vertex_command: state_command would refuse it in the one place where it belongs,
    // after a glBegin.
    vertex_command([](Context& c) { c.end(); });
}

void GLAPIENTRY glVertex2f(GLfloat x, GLfloat y)
{
    vertex(x, y, 0);
}
void GLAPIENTRY glVertex2fv(const GLfloat* v)
{
    vertex(v[0], v[1], 0);
}
void GLAPIENTRY glVertex2i(GLint x, GLint y)
{
    // The context works in floats, which hold whole numbers exactly up to 16777216 in magnitude.
    vertex(GLfloat(x), GLfloat(y), 0);
}
void GLAPIENTRY glVertex2d(GLdouble x, GLdouble y)
{
    vertex(GLfloat(x), GLfloat(y), 0);
}
void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    vertex(x, y, z);
}
void GLAPIENTRY glVertex3fv(const GLfloat* v)
{
    vertex(v[0], v[1], v[2]);
}
void GLAPIENTRY glVertex3d(GLdouble x, GLdouble y, GLdouble z)
{
    vertex(GLfloat(x), GLfloat(y), GLfloat(z));
}
void GLAPIENTRY glVertex4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    vertex(x, y, z, w);
}

void GLAPIENTRY glNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    normal(x, y, z);
}
void GLAPIENTRY glNormal3fv(const GLfloat* v)
{
    normal(v[0], v[1], v[2]);
}
void GLAPIENTRY glNormal3d(GLdouble x, GLdouble y, GLdouble z)
{
    normal(GLfloat(x), GLfloat(y), GLfloat(z));
}

void GLAPIENTRY glColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    // The three-component forms set alpha to 1 instead of keeping the previous alpha.
    colour(r, g, b, 1);
}
void GLAPIENTRY glColor3fv(const GLfloat* v)
{
    colour(v[0], v[1], v[2], 1);
}
void GLAPIENTRY glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    colour(r, g, b, a);
}
void GLAPIENTRY glColor4fv(const GLfloat* v)
{
    colour(v[0], v[1], v[2], v[3]);
}

void GLAPIENTRY glTexCoord1f(GLfloat s)
{
    // Replaces all four coordinates, so a t left by an earlier glTexCoord2f goes back to 0, and q
    // to 1.
    vertex_command([=](Context& c) { c.s.current.texture = {s, 0, 0, 1}; });
}

void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t)
{
    vertex_command([=](Context& c) { c.s.current.texture = {s, t, 0, 1}; });
}

void GLAPIENTRY glRectf(GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2)
{
    // One command covers the whole rectangle, and calls the context directly. Under
    // GL_COMPILE_AND_EXECUTE the glVertex entry points would record the corners a second time
    // while this command runs.
    state_command([=](Context& c) {
        c.begin(GL_POLYGON);
        // The corners run counter-clockwise when x1 < x2 and y1 < y2. Exchanging just one pair,
        // say x1 and x2, reverses the order and with it the side that counts as front.
        c.vertex({x1, y1, 0, 1});
        c.vertex({x2, y1, 0, 1});
        c.vertex({x2, y2, 0, 1});
        c.vertex({x1, y2, 0, 1});
        c.end();
    });
}

// Lighting ---------------------------------------------------------------------

void GLAPIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat* params)
{
    const std::array<float, 4> values = copy_values(pname, params);
    // The pointer passed on leads into the command's own copy, so it holds good for every run of a
    // list but only during the call.
    state_command([=](Context& c) { c.light(light, pname, values.data()); });
}

void GLAPIENTRY glLightf(GLenum light, GLenum pname, GLfloat param)
{
    state_command([=](Context& c) {
        // Names that take a vector can't be given by one number. Unknown names count as one value
        // and pass this test, so judging them is left to Context::light.
        if (light_values(pname) != 1)
            return c.error(GL_INVALID_ENUM);
        const float values[4] = {param, 0, 0, 0};
        c.light(light, pname, values);
    });
}

void GLAPIENTRY glLightModelfv(GLenum pname, const GLfloat* params)
{
    const std::array<float, 4> v = copy_values(pname, params);
    // The two flags arrive as floats, and any nonzero value turns them on; the ambient colour is
    // stored as given, without clamping.
    state_command([=](Context& c) {
        switch (pname) {
        case GL_LIGHT_MODEL_AMBIENT: c.s.lighting.model_ambient = v; break;
        case GL_LIGHT_MODEL_LOCAL_VIEWER: c.s.lighting.local_viewer = v[0] != 0; break;
        case GL_LIGHT_MODEL_TWO_SIDE: c.s.lighting.two_side = v[0] != 0; break;
        default: c.error(GL_INVALID_ENUM);
        }
    });
}

void GLAPIENTRY glLightModeli(GLenum pname, GLint param)
{
    // Must be caught before the address of a single float is handed on, because glLightModelfv
    // would read four values from it.
    if (pname == GL_LIGHT_MODEL_AMBIENT) {
        state_command([](Context& c) { c.error(GL_INVALID_ENUM); });
        return;
    }
    const GLfloat value = GLfloat(param);
    // The address of a local is enough: glLightModelfv copies the value before it returns, even
    // when recording.
    glLightModelfv(pname, &value);
}

void GLAPIENTRY glMaterialfv(GLenum face, GLenum pname, const GLfloat* params)
{
    const std::array<float, 4> values = copy_values(pname, params);
    // GL allows material changes between vertices, hence vertex_command, unlike glLightfv.
    vertex_command([=](Context& c) { c.material(face, pname, values.data()); });
}

void GLAPIENTRY glMaterialf(GLenum face, GLenum pname, GLfloat param)
{
    vertex_command([=](Context& c) {
        // Shininess is the only material parameter with a single value; the rest need
        // glMaterialfv.
        if (pname != GL_SHININESS)
            return c.error(GL_INVALID_ENUM);
        const float values[4] = {param, 0, 0, 0};
        c.material(face, pname, values);
    });
}

void GLAPIENTRY glColorMaterial(GLenum face, GLenum mode)
{
    state_command([=](Context& c) {
        if (!is_face(face) || (mode != GL_EMISSION && mode != GL_AMBIENT && mode != GL_DIFFUSE &&
                               mode != GL_SPECULAR && mode != GL_AMBIENT_AND_DIFFUSE))
            return c.error(GL_INVALID_ENUM);
        c.s.lighting.colour_material_face = face;
        c.s.lighting.colour_material_mode = mode;
        // Setting the current colour again, to the value it already has, passes it through the
        // tracking, so the newly chosen material parameters take it now instead of at the next
        // glColor.
        if (c.s.lighting.colour_material)
            c.colour(c.s.current.colour);
    });
}

// Fog --------------------------------------------------------------------------

void GLAPIENTRY glFogfv(GLenum pname, const GLfloat* params)
{
    const std::array<float, 4> v = copy_values(pname, params);
    state_command([=](Context& c) {
        gl11::FogState& f = c.s.fog;
        switch (pname) {
        case GL_FOG_MODE: {
            // The mode comes as a float, which holds GL's enumerants exactly, so the conversion
            // back gives the same constant.
            const GLenum mode = GLenum(v[0]);
            if (mode != GL_LINEAR && mode != GL_EXP && mode != GL_EXP2)
                return c.error(GL_INVALID_ENUM);
            f.mode = mode;
            break;
        }
        case GL_FOG_DENSITY:
            // Refused before the store, so the earlier density stays in force.
            if (v[0] < 0)
                return c.error(GL_INVALID_VALUE);
            f.density = v[0];
            break;
        case GL_FOG_START: f.start = v[0]; break;
        case GL_FOG_END: f.end = v[0]; break;
        case GL_FOG_COLOR:
            // Brought into [0, 1] like the clear colour: (2, 0.5, -1, 1) is kept as (1, 0.5, 0,
            // 1).
            for (size_t k = 0; k < 4; ++k)
                f.colour[k] = std::min(1.0f, std::max(0.0f, v[k]));
            break;
        // A valid name, so no error, but it belongs to colour-index drawing and nothing is stored
        // for it.
        case GL_FOG_INDEX: break;
        default: c.error(GL_INVALID_ENUM);
        }
    });
}

void GLAPIENTRY glFogf(GLenum pname, GLfloat param)
{
    // One number can't be a colour, and glFogfv would read three floats past param.
    if (pname == GL_FOG_COLOR) {
        state_command([](Context& c) { c.error(GL_INVALID_ENUM); });
        return;
    }
    glFogfv(pname, &param);
}

void GLAPIENTRY glFogi(GLenum pname, GLint param)
{
    glFogf(pname, GLfloat(param));
}

// Textures ---------------------------------------------------------------------

void GLAPIENTRY glTexImage1D(GLenum target, GLint level, GLint internal_format, GLsizei width,
                             GLint border, GLenum format, GLenum type, const GLvoid* pixels)
{
    if (target != GL_TEXTURE_1D) {
        state_command([](Context& c) { c.error(GL_INVALID_ENUM); });
        return;
    }
    // A 1D image is passed on as one row; tex_image doesn't hold that height to the power-of-two
    // rule.
    tex_image(target, level, internal_format, width, 1, border, format, type, pixels);
}

void GLAPIENTRY glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const GLvoid* pixels)
{
    if (target != GL_TEXTURE_2D) {
        state_command([](Context& c) { c.error(GL_INVALID_ENUM); });
        return;
    }
    tex_image(target, level, internal_format, width, height, border, format, type, pixels);
}

void GLAPIENTRY glTexParameterf(GLenum target, GLenum pname, GLfloat param)
{
    state_command([=](Context& c) {
        const int index = texture_index(target);
        if (index < 0)
            return c.error(GL_INVALID_ENUM);
        gl11::TextureParameterState& p = c.s.texture.parameters[index];
        // Filter and wrap names are small enough to pass through float unchanged, so the values
        // can be compared exactly.
        const GLenum value = GLenum(param);
        switch (pname) {
        case GL_TEXTURE_WRAP_S:
        case GL_TEXTURE_WRAP_T:
            if (value != GL_CLAMP && value != GL_REPEAT)
                return c.error(GL_INVALID_ENUM);
            (pname == GL_TEXTURE_WRAP_S ? p.wrap_s : p.wrap_t) = value;
            break;
        case GL_TEXTURE_MAG_FILTER:
            // Magnification doesn't use mipmaps, so only the two plain filters are valid here.
            if (value != GL_NEAREST && value != GL_LINEAR)
                return c.error(GL_INVALID_ENUM);
            p.mag_filter = value;
            break;
        case GL_TEXTURE_MIN_FILTER:
            // The mipmap filters are accepted and stored as asked, although tex_image keeps level
            // 0 only.
            if (value != GL_NEAREST && value != GL_LINEAR && value != GL_NEAREST_MIPMAP_NEAREST &&
                value != GL_LINEAR_MIPMAP_NEAREST && value != GL_NEAREST_MIPMAP_LINEAR &&
                value != GL_LINEAR_MIPMAP_LINEAR)
                return c.error(GL_INVALID_ENUM);
            p.min_filter = value;
            break;
        // Accepted without an error, but not stored.
        case GL_TEXTURE_PRIORITY: break;
        default: c.error(GL_INVALID_ENUM);
        }
    });
}

void GLAPIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param)
{
    glTexParameterf(target, pname, GLfloat(param));
}

void GLAPIENTRY glTexEnvf(GLenum target, GLenum pname, GLfloat param)
{
    state_command([=](Context& c) {
        const GLenum mode = GLenum(param);
        // A wrong target, name or mode gives the same error, so one test covers them, and the old
        // mode stays.
        if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE ||
            (mode != GL_MODULATE && mode != GL_DECAL && mode != GL_BLEND && mode != GL_REPLACE))
            return c.error(GL_INVALID_ENUM);
        c.s.texture.env_mode = mode;
    });
}

void GLAPIENTRY glTexEnvi(GLenum target, GLenum pname, GLint param)
{
    glTexEnvf(target, pname, GLfloat(param));
}

void GLAPIENTRY glTexEnvfv(GLenum target, GLenum pname, const GLfloat* params)
{
    // Only the colour has four values. For any other name just params[0] is read, and glTexEnvf
    // decides whether the name and value are valid.
    if (pname != GL_TEXTURE_ENV_COLOR) {
        glTexEnvf(target, pname, params[0]);
        return;
    }
    const Vec4 colour{params[0], params[1], params[2], params[3]};
    state_command([=](Context& c) {
        if (target != GL_TEXTURE_ENV)
            return c.error(GL_INVALID_ENUM);
        for (size_t k = 0; k < 4; ++k)
            c.s.texture.env_colour[k] = std::min(1.0f, std::max(0.0f, colour[k]));
    });
}

void GLAPIENTRY glTexGenfv(GLenum coord, GLenum pname, const GLfloat* params)
{
    // The caller may pass a single float for the mode, so only one is read then; the planes take
    // four. Both are read now, before the command may be recorded.
    const Vec4 v = pname == GL_TEXTURE_GEN_MODE ? Vec4{params[0], 0, 0, 0}
                                                : Vec4{params[0], params[1], params[2], params[3]};
    state_command([=](Context& c) {
        // GL_S, GL_T, GL_R and GL_Q are consecutive, so after this test the difference from GL_S
        // is a valid index into the four generators.
        if (coord < GL_S || coord > GL_Q)
            return c.error(GL_INVALID_ENUM);
        gl11::TexGen& g = c.s.texture.gen[coord - GL_S];
        switch (pname) {
        case GL_TEXTURE_GEN_MODE: {
            const GLenum mode = GLenum(v[0]);
            // Sphere mapping yields two coordinates only, so GL defines it for s and t and refuses
            // it for r and q.
            const bool sphere_allowed = coord == GL_S || coord == GL_T;
            if (mode != GL_OBJECT_LINEAR && mode != GL_EYE_LINEAR &&
                !(mode == GL_SPHERE_MAP && sphere_allowed))
                return c.error(GL_INVALID_ENUM);
            g.mode = mode;
            break;
        }
        case GL_OBJECT_PLANE: g.object_plane = v; break;
        case GL_EYE_PLANE: {
            // Kept as p M^-1, with M the modelview matrix of this moment.
            gl11::Mat4 inverse;
            // A singular modelview matrix has no inverse; with the identity in its place the plane
            // is kept as the caller gave it.
            if (!gl11::invert(c.modelview(), inverse))
                inverse = gl11::Mat4{};
            // Multiplies the plane as a row vector, so each result sums down one column of the
            // inverse. With a modelview that moves by -5 in z, the plane (0, 0, 1, 0) is kept as
            // (0, 0, 1, 5): the object's origin, at eye z = -5, then yields -5 + 5 = 0, its object
            // z.
            for (int column = 0; column < 4; ++column) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += v[size_t(k)] * inverse.at(k, column);
                g.eye_plane[size_t(column)] = sum;
            }
            break;
        }
        default: c.error(GL_INVALID_ENUM);
        }
    });
}

void GLAPIENTRY glTexGeni(GLenum coord, GLenum pname, GLint param)
{
    // The planes need four values, and glTexGenfv would read them all from the address of one
    // float.
    if (pname != GL_TEXTURE_GEN_MODE) {
        state_command([](Context& c) { c.error(GL_INVALID_ENUM); });
        return;
    }
    const GLfloat value = GLfloat(param);
    glTexGenfv(coord, pname, &value);
}

void GLAPIENTRY glTexGenf(GLenum coord, GLenum pname, GLfloat param)
{
    // Going through an integer loses nothing, as the one name accepted there takes an enumerant.
    glTexGeni(coord, pname, GLint(param));
}

// Evaluators -------------------------------------------------------------------

void GLAPIENTRY glMap1f(GLenum target, GLfloat u1, GLfloat u2, GLint stride, GLint order,
                        const GLfloat* points)
{
    int index = 0, dimension = 0;
    GLenum status = GL_NO_ERROR;
    // The target is tested first because the stride test after it needs the dimension found here.
    // Strides count floats, so one smaller than the dimension would make neighbouring points
    // overlap.
    if (!map_target(target, GL_MAP1_COLOR_4, index, dimension))
        status = GL_INVALID_ENUM;
    else if (u1 == u2 || stride < dimension || order < 1 || order > max_eval_order)
        status = GL_INVALID_VALUE;
    // After an error this stays empty and the client's points aren't read; the command then only
    // raises the error and leaves the old map in place.
    gl11::Map map;
    if (status == GL_NO_ERROR) {
        map.dimension = dimension;
        map.order[0] = order;
        map.u[0] = u1;
        map.u[1] = u2;
        // Drops the gaps between points. With stride 5 and dimension 3, point 2 is read from
        // points[10] on and kept from position 6 on.
        for (int i = 0; i < order; ++i)
            for (int k = 0; k < dimension; ++k)
                map.points.push_back(points[i * stride + k]);
    }
    state_command([=](Context& c) {
        if (status != GL_NO_ERROR)
            return c.error(status);
        c.map1[size_t(index)] = map;
    });
}

void GLAPIENTRY glMap2f(GLenum target, GLfloat u1, GLfloat u2, GLint ustride, GLint uorder,
                        GLfloat v1, GLfloat v2, GLint vstride, GLint vorder, const GLfloat* points)
{
    int index = 0, dimension = 0;
    GLenum status = GL_NO_ERROR;
    // Tested against the 2D targets, so a GL_MAP1 name is refused here. The strides and orders of
    // both directions must pass the rules glMap1f applies to one.
    if (!map_target(target, GL_MAP2_COLOR_4, index, dimension))
        status = GL_INVALID_ENUM;
    else if (u1 == u2 || v1 == v2 || ustride < dimension || vstride < dimension || uorder < 1 ||
             vorder < 1 || uorder > max_eval_order || vorder > max_eval_order)
        status = GL_INVALID_VALUE;
    gl11::Map map;
    if (status == GL_NO_ERROR) {
        map.dimension = dimension;
        map.order[0] = uorder;
        map.order[1] = vorder;
        map.u[0] = u1;
        map.u[1] = u2;
        map.v[0] = v1;
        map.v[1] = v2;
        // v is the outer loop so that u varies fastest in the packed copy, whichever way the
        // client laid out its points. With uorder 4 and dimension 3, point (1, 2) lands at (2 * 4
        // + 1) * 3 = 27.
        for (int j = 0; j < vorder; ++j)
            for (int i = 0; i < uorder; ++i)
                for (int k = 0; k < dimension; ++k)
                    map.points.push_back(points[i * ustride + j * vstride + k]);
    }
    state_command([=](Context& c) {
        if (status != GL_NO_ERROR)
            return c.error(status);
        c.map2[size_t(index)] = map;
    });
}

void GLAPIENTRY glMapGrid1f(GLint n, GLfloat u1, GLfloat u2)
{
    state_command([=](Context& c) {
        // The grid step is the domain divided by n, so there must be at least one segment. The two
        // ends may be equal or in descending order.
        if (n <= 0)
            return c.error(GL_INVALID_VALUE);
        c.s.eval.grid1_n = n;
        c.s.eval.grid1_u[0] = u1;
        c.s.eval.grid1_u[1] = u2;
    });
}

void GLAPIENTRY glMapGrid2f(GLint un, GLfloat u1, GLfloat u2, GLint vn, GLfloat v1, GLfloat v2)
{
    state_command([=](Context& c) {
        if (un <= 0 || vn <= 0)
            return c.error(GL_INVALID_VALUE);
        gl11::EvalState& e = c.s.eval;
        e.grid2_n[0] = un;
        e.grid2_n[1] = vn;
        e.grid2_u[0] = u1;
        e.grid2_u[1] = u2;
        e.grid2_v[0] = v1;
        e.grid2_v[1] = v2;
    });
}

void GLAPIENTRY glMapGrid2d(GLint un, GLdouble u1, GLdouble u2, GLint vn, GLdouble v1, GLdouble v2)
{
    // The grid is kept in float, so the ends are narrowed first, and checking and recording are
    // left to glMapGrid2f.
    glMapGrid2f(un, GLfloat(u1), GLfloat(u2), vn, GLfloat(v1), GLfloat(v2));
}

void GLAPIENTRY glEvalCoord1f(GLfloat u)
{
    // The maps used are those loaded and enabled when the command runs, not when a list records
    // it.
    vertex_command([=](Context& c) { c.eval_coord1(u); });
}

void GLAPIENTRY glEvalCoord2f(GLfloat u, GLfloat v)
{
    vertex_command([=](Context& c) { c.eval_coord2(u, v); });
}

void GLAPIENTRY glEvalPoint1(GLint i)
{
    vertex_command([=](Context& c) { c.eval_point1(i); });
}

void GLAPIENTRY glEvalPoint2(GLint i, GLint j)
{
    vertex_command([=](Context& c) { c.eval_point2(i, j); });
}

void GLAPIENTRY glEvalMesh1(GLenum mode, GLint i1, GLint i2)
{
    vertex_command([=](Context& c) { c.eval_mesh1(mode, i1, i2); });
}

void GLAPIENTRY glEvalMesh2(GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2)
{
    vertex_command([=](Context& c) { c.eval_mesh2(mode, i1, i2, j1, j2); });
}

// Display lists ----------------------------------------------------------------

GLuint GLAPIENTRY glGenLists(GLsizei range)
{
    // The caller needs the names as a result, so this can't be put off into a list; 0 tells it
    // that none were made.
    if (!gl().outside_begin_end())
        return 0;
    return gl().gen_lists(range);
}

GLboolean GLAPIENTRY glIsList(GLuint list)
{
    if (!gl().outside_begin_end())
        return GL_FALSE;
    return gl().is_list(list) ? GL_TRUE : GL_FALSE;
}

void GLAPIENTRY glNewList(GLuint list, GLenum mode)
{
    // No check is made here: the mode, the list number and a list already open are matters for
    // Context::new_list.
    gl().new_list(list, mode);
}

void GLAPIENTRY glEndList(void)
{
    // Called directly because dispatch would, under GL_COMPILE, only record it into the open list,
    // and compilation would not end.
    gl().end_list();
}

void GLAPIENTRY glCallList(GLuint list)
{
    // Records the list's number, not its contents, so an outer list runs whatever the inner one
    // holds at that time, even if it was redefined since. GL allows the call between glBegin and
    // glEnd, where a list may supply just vertices.
    vertex_command([=](Context& c) { c.call_list(list); });
}

}  // extern "C"
