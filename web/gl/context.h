// The GL 1.1 state machine behind the entry points (entry_points.cpp):
// the state GL 1.1 keeps, grouped as glPushAttrib saves it, and the
// per-vertex work it defines (transform, lighting, texture-coordinate
// generation, fog distance, primitive assembly, face culling). Assembled
// primitives go to the renderer in batches of one kind and one draw state.
#pragma once

#include <GL/gl.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

#include "matrix.h"
#include "pipeline.h"

namespace gl11 {

using Vec3 = std::array<float, 3>;

struct Light {
    Vec4 ambient{0, 0, 0, 1};
    Vec4 diffuse{0, 0, 0, 1};
    Vec4 specular{0, 0, 0, 1};
    Vec4 position{0, 0, 1, 0};      // eye coordinates
    Vec3 spot_direction{0, 0, -1};  // eye coordinates
    float spot_exponent = 0;
    float spot_cutoff = 180;
    float attenuation[3] = {1, 0, 0};  // constant, linear, quadratic
    bool enabled = false;
};

struct Material {
    Vec4 ambient{0.2f, 0.2f, 0.2f, 1};
    Vec4 diffuse{0.8f, 0.8f, 0.8f, 1};
    Vec4 specular{0, 0, 0, 1};
    Vec4 emission{0, 0, 0, 1};
    float shininess = 0;
};

constexpr int max_lights = 8;

struct LightingState {  // GL_LIGHTING_BIT
    bool enabled = false;
    Vec4 model_ambient{0.2f, 0.2f, 0.2f, 1};
    bool local_viewer = false;
    bool two_side = false;
    std::array<Light, max_lights> lights;
    std::array<Material, 2> materials;  // front, back
    bool colour_material = false;
    GLenum colour_material_face = GL_FRONT_AND_BACK;
    GLenum colour_material_mode = GL_AMBIENT_AND_DIFFUSE;
    GLenum shade_model = GL_SMOOTH;
};

struct CurrentState {  // GL_CURRENT_BIT
    Vec4 colour{1, 1, 1, 1};
    Vec3 normal{0, 0, 1};
    Vec4 texture{0, 0, 0, 1};
};

struct FogState {  // GL_FOG_BIT
    bool enabled = false;
    GLenum mode = GL_EXP;
    float density = 1, start = 0, end = 1;
    Vec4 colour{0, 0, 0, 0};
};

struct DepthState {  // GL_DEPTH_BUFFER_BIT
    bool test = false;
    GLenum func = GL_LESS;
    bool mask = true;
    float clear = 1;
};

struct ColourBufferState {  // GL_COLOR_BUFFER_BIT
    Vec4 clear{0, 0, 0, 0};
    bool blend = false, dither = true, alpha_test = false, logic_op = false;
};

struct PolygonState {  // GL_POLYGON_BIT
    bool cull = false;
    GLenum cull_face = GL_BACK;
    GLenum front_face = GL_CCW;
    GLenum mode[2] = {GL_FILL, GL_FILL};  // front, back
    bool stipple = false;
    bool smooth = false, offset_fill = false, offset_line = false, offset_point = false;
};

struct TexGen {
    bool enabled = false;
    GLenum mode = GL_EYE_LINEAR;
    Vec4 object_plane{};
    Vec4 eye_plane{};
};

struct TextureParameterState {
    GLenum wrap_s = GL_REPEAT, wrap_t = GL_REPEAT;
    GLenum min_filter = GL_NEAREST_MIPMAP_LINEAR, mag_filter = GL_LINEAR;
};

struct TextureState {  // GL_TEXTURE_BIT
    bool enabled_1d = false, enabled_2d = false;
    std::array<TexGen, 4> gen;  // s, t, r, q
    GLenum env_mode = GL_MODULATE;
    Vec4 env_colour{0, 0, 0, 0};
    TextureParameterState parameters[2];  // 1D, 2D
};

constexpr int map_targets = 9;  // per dimension: vertex 3 and 4, index, colour, normal, texture 1-4

struct EvalState {  // GL_EVAL_BIT
    bool map1[map_targets] = {};
    bool map2[map_targets] = {};
    bool auto_normal = false;
    int grid1_n = 1;
    float grid1_u[2] = {0, 1};
    int grid2_n[2] = {1, 1};
    float grid2_u[2] = {0, 1};
    float grid2_v[2] = {0, 1};
};

struct TransformState {  // GL_TRANSFORM_BIT
    GLenum matrix_mode = GL_MODELVIEW;
    bool normalize = false;
};

struct ViewportState {  // GL_VIEWPORT_BIT
    std::array<int, 4> viewport{0, 0, 0, 0};
};

struct HintState {  // GL_HINT_BIT
    GLenum perspective = GL_DONT_CARE, point = GL_DONT_CARE, line = GL_DONT_CARE,
           polygon = GL_DONT_CARE, fog = GL_DONT_CARE;
};

// Everything glPushAttrib can save.
struct AttribState {
    CurrentState current;
    LightingState lighting;
    FogState fog;
    DepthState depth;
    ColourBufferState colour_buffer;
    PolygonState polygon;
    std::array<std::uint8_t, 128> stipple;  // GL_POLYGON_STIPPLE_BIT
    TextureState texture;
    EvalState eval;
    TransformState transform;
    ViewportState viewport;
    HintState hint;
    bool line_stipple = false, line_smooth = false, point_smooth = false;
    bool scissor = false, stencil = false;

    AttribState() { stipple.fill(0xff); }
};

// A map's control points and domain, as glMap1/glMap2 loaded them
// (tightly packed copies).
struct Map {
    int dimension = 0;  // values per point; 0: never loaded
    int order[2] = {1, 1};
    float u[2] = {0, 1};
    float v[2] = {0, 1};
    std::vector<float> points;  // u-major: point (i, j) at (j * order[0] + i) * dimension
};

// A vertex after GL's per-vertex operations.
struct ProcessedVertex {
    Vec4 clip;
    Vec4 front, back;  // lit (or current) colours for front- and back-facing primitives
    Vec4 texture;
    float fog_distance;
};

class Context {
public:
    Context();

    // Errors: the first recorded since the last glGetError is kept.
    void error(GLenum code)
    {
        if (error_ == GL_NO_ERROR)
            error_ = code;
    }
    GLenum take_error();
    // Records GL_INVALID_OPERATION and returns false between glBegin and glEnd.
    bool outside_begin_end();

    // The renderer, or none (drawing is then assembled and dropped).
    void set_renderer(Renderer* renderer) { renderer_ = renderer; }

    AttribState s;
    std::array<Map, map_targets> map1, map2;
    TextureImage images[2];  // 1D, 2D (level 0)
    struct {
        int alignment = 4, row_length = 0, skip_rows = 0, skip_pixels = 0;
        bool lsb_first = false, swap_bytes = false;
    } unpack;

    // Matrices.
    Mat4& top();  // of the current mode's stack
    void set_top(const Mat4& m);
    void multiply(const Mat4& m) { set_top(top() * m); }
    void push_matrix();
    void pop_matrix();
    const Mat4& modelview() const { return modelview_.back(); }
    const Mat4& projection() const { return projection_.back(); }
    const Mat4& texture_matrix() const { return texture_.back(); }
    int stack_depth(GLenum mode) const;

    // Attribute stack.
    void push_attrib(GLbitfield mask);
    void pop_attrib();
    int attrib_depth() const { return int(attrib_stack_.size()); }

    // Enables: the flag of a capability, or nullptr where GL 1.1 has none.
    bool* capability(GLenum cap) { return capability(s, cap); }
    void set_capability(GLenum cap, bool on);

    // Lights and materials.
    void light(GLenum light, GLenum pname, const float* params);
    void material(GLenum face, GLenum pname, const float* params);
    void colour(const Vec4& c);  // glColor, with colour-material tracking

    // Primitives.
    void begin(GLenum mode);
    void vertex(const Vec4& object);
    void end();
    bool in_begin_end() const { return in_begin_; }

    // Evaluators.
    void eval_coord1(float u);
    void eval_coord2(float u, float v);
    void eval_mesh1(GLenum mode, int i1, int i2);
    void eval_mesh2(GLenum mode, int i1, int i2, int j1, int j2);
    void eval_point1(int i);
    void eval_point2(int i, int j);

    // Framebuffer.
    void clear(GLbitfield mask);
    void flush();

    // Display lists: commands recorded while compiling.
    using Command = std::function<void()>;
    // Runs a command now, or records it (and runs it too under
    // GL_COMPILE_AND_EXECUTE) while a list is being compiled. Only a
    // recorded command becomes a Command, which may take memory of its own:
    // one run at once (every vertex outside a list) is called as it is.
    template <class F>
    void dispatch(F&& command)
    {
        if (compiling_) {
            compiled_.emplace_back(command);
            if (list_mode_ == GL_COMPILE)
                return;
        }
        command();
    }
    GLuint gen_lists(GLsizei range);
    void new_list(GLuint list, GLenum mode);
    void end_list();
    void call_list(GLuint list);
    GLuint list_being_compiled() const { return compiling_ ? compiling_list_ : 0; }
    GLenum list_mode() const { return list_mode_; }
    bool is_list(GLuint list) const { return lists_.count(list) != 0; }

    // The per-vertex work, exposed for glGet and tests.
    Vec4 lit_colour(const Vec4& eye, const Vec3& eye_normal, int face) const;
    DrawState draw_state() const;

private:
    static bool* capability(AttribState& state, GLenum cap);
    void emit(const ProcessedVertex* const* corners, int count, const ProcessedVertex& provoking,
              bool front_facing, const DrawState& state);
    void assemble_line(const ProcessedVertex& a, const ProcessedVertex& b,
                       const ProcessedVertex& provoking, const DrawState& state);
    void assemble_point(const ProcessedVertex& a, const DrawState& state);
    void eval2(float u, float v);
    void start_batch(PrimitiveKind kind, const DrawState& state, size_t adding);
    void start_unstippled_batch(PrimitiveKind kind, const DrawState& state, size_t adding);
    void flush_batch();

    GLenum error_ = GL_NO_ERROR;
    Renderer* renderer_ = nullptr;
    std::vector<Mat4> modelview_, projection_, texture_;
    Mat3 normal_matrix_;
    bool normal_matrix_dirty_ = true;
    std::vector<std::pair<GLbitfield, AttribState>> attrib_stack_;

    bool in_begin_ = false;
    GLenum primitive_ = GL_POINTS;
    std::vector<ProcessedVertex> vertices_;

    Batch batch_;

    std::map<GLuint, std::vector<Command>> lists_;
    bool compiling_ = false;
    GLuint compiling_list_ = 0;
    GLenum list_mode_ = GL_COMPILE;
    std::vector<Command> compiled_;
    int call_depth_ = 0;
};

// The one context; the toolkit makes one GL context per process.
Context& context();

}  // namespace gl11
