// The renderer on WebGL 2: one shader program draws every batch the core
// assembles. The vertices arrive in clip coordinates with their colours
// already lit; the fragment shader does what GL 1.1 does per fragment:
// texturing with the texture environment, fog from the interpolated eye
// distance, and the polygon stipple, a 32 by 32 mask texture looked up at
// gl_FragCoord, so that the pattern stays fixed to the window. WebGL is
// reached only through Emscripten's emscripten_gl* names, never through
// GL 1.1's own.
#include <emscripten/html5.h>
#include <webgl/webgl1.h>
#include <webgl/webgl2.h>

#include <cstddef>
#include <cstdio>

#include "pipeline.h"

namespace gl11 {

namespace {

// The locations 0 to 3 must agree with the attribute pointers set in ready(). Positions pass
// through unchanged, which leaves clipping and the division by w to the GPU. gl_PointSize has to
// be written, as the size of a point is undefined otherwise. The text starts right after the
// opening parenthesis because #version must be the first line of the shader.
const char* const vertex_shader = R"(#version 300 es
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec4 texture_coordinates;
layout(location = 3) in float fog_distance;
out vec4 v_colour;
out vec4 v_texture;
out float v_fog;
void main()
{
    gl_Position = position;
    gl_PointSize = 1.0;
    v_colour = colour;
    v_texture = texture_coordinates;
    v_fog = fog_distance;
}
)";

// The order of the steps matters: stipple discards first, then texturing changes the lit colour,
// and fog is blended over the result without touching alpha. The stipple lookup wraps window
// coordinates, so a fragment at x 37.5 reads mask column 5. Texture coordinates are divided by q
// per fragment, and a 1D texture is sampled at 0.5, the middle of its single row. For linear fog
// with start 5 and end 10, distance 7.5 gives f = 0.5, an even mix of fragment and fog colour.
const char* const fragment_shader = R"(#version 300 es
precision highp float;
in vec4 v_colour;
in vec4 v_texture;
in float v_fog;
uniform int texturing;        // 0 none, 1 a 1D texture (one row), 2 a 2D one
uniform sampler2D image;
uniform int environment;      // 0 modulate, 1 decal, 2 blend, 3 replace
uniform vec4 environment_colour;
uniform bvec2 texture_has;    // colour, alpha
uniform bool texture_is_intensity;
uniform int fog;              // -1 none, 0 linear, 1 exp, 2 exp2
uniform vec4 fog_colour;
uniform vec3 fog_parameters;  // density, start, end
uniform bool stipple;
uniform sampler2D stipple_mask;
out vec4 colour;
void main()
{
    if (stipple && texelFetch(stipple_mask, ivec2(mod(floor(gl_FragCoord.xy), 32.0)), 0).r < 0.5)
        discard;
    vec4 c = v_colour;
    if (texturing > 0) {
        vec2 st = v_texture.xy / v_texture.w;
        vec4 t = texture(image, texturing == 1 ? vec2(st.x, 0.5) : st);
        if (environment == 0) {
            if (texture_has.x) c.rgb *= t.rgb;
            if (texture_has.y) c.a *= t.a;
        } else if (environment == 1) {
            if (texture_has.x && texture_has.y) c.rgb = mix(c.rgb, t.rgb, t.a);
            else if (texture_has.x) c.rgb = t.rgb;
        } else if (environment == 2) {
            if (texture_has.x) c.rgb = mix(c.rgb, environment_colour.rgb, t.rgb);
            if (texture_is_intensity) c.a = mix(c.a, environment_colour.a, t.a);
            else if (texture_has.y) c.a *= t.a;
        } else {
            if (texture_has.x) c.rgb = t.rgb;
            if (texture_has.y) c.a = t.a;
        }
    }
    if (fog >= 0) {
        float f;
        if (fog == 0)
            f = (fog_parameters.z - v_fog) / (fog_parameters.z - fog_parameters.y);
        else if (fog == 1)
            f = exp(-fog_parameters.x * v_fog);
        else
            f = exp(-(fog_parameters.x * v_fog) * (fog_parameters.x * v_fog));
        c.rgb = mix(fog_colour.rgb, c.rgb, clamp(f, 0.0, 1.0));
    }
    colour = c;
}
)";

GLuint compile(GLenum type, const char* source)
{
    const GLuint shader = emscripten_glCreateShader(type);
    // A null length array tells GL that the source ends at its terminating zero.
    emscripten_glShaderSource(shader, 1, &source, nullptr);
    emscripten_glCompileShader(shader);
    GLint compiled = 0;
    emscripten_glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        char log[1024] = "";
        emscripten_glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL 1.1 on WebGL: shader does not compile: %s\n", log);
    }
    return shader;
}

// The fragment shader's uniforms, looked up once.
enum Uniform : size_t {
    texturing,
    image,
    environment,
    environment_colour,
    texture_has,
    texture_is_intensity,
    fog,
    fog_colour,
    fog_parameters,
    stipple,
    stipple_mask,
    uniform_count
};
// Must stay in the order of the Uniform enumerators, since ready() stores the location of name i
// in uniforms_[i]; swapping two names would send values to the wrong uniform.
const char* const uniform_names[uniform_count] = {"texturing",
                                                  "image",
                                                  "environment",
                                                  "environment_colour",
                                                  "texture_has",
                                                  "texture_is_intensity",
                                                  "fog",
                                                  "fog_colour",
                                                  "fog_parameters",
                                                  "stipple",
                                                  "stipple_mask"};

GLenum webgl_depth_func(DepthFunc f)
{
    // Indexed by the enumerator's value, so the order has to follow DepthFunc in pipeline.h.
    static const GLenum funcs[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return funcs[int(f)];
}

// Holds one set of GL objects for the context it last saw and sets them up again when another
// becomes current. Every public call passes through ready() first and does nothing without a
// context. The program, vertex array and buffer stay bound between calls, and draw() relies on
// that; per batch it sends only state, vertices and, where they changed, the texture image and the
// stipple mask.
class WebGLRenderer final : public Renderer {
public:
    void clear(bool colour, bool depth, const Vec4& clear_colour, float clear_depth) override
    {
        if (!ready())
            return;
        GLbitfield mask = 0;
        if (colour) {
            emscripten_glClearColor(clear_colour[0], clear_colour[1], clear_colour[2],
                                    clear_colour[3]);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (depth) {
            // GL applies the depth mask to clears too, so a batch drawn earlier with depth_mask
            // off would otherwise keep the depth buffer from being cleared. The mask can stay on
            // afterwards, because draw() sets it again for each batch that tests depth.
            emscripten_glDepthMask(GL_TRUE);
            emscripten_glClearDepthf(clear_depth);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        // Clearing ignores the viewport and the stipple, as GL's does.
        emscripten_glClear(mask);
    }

    void draw(const Batch& batch) override
    {
        if (!ready() || batch.vertices.empty())
            return;
        const DrawState& d = batch.state;
        emscripten_glViewport(d.viewport[0], d.viewport[1], d.viewport[2], d.viewport[3]);
        if (d.depth_test) {
            emscripten_glEnable(GL_DEPTH_TEST);
            emscripten_glDepthFunc(webgl_depth_func(d.depth_func));
            emscripten_glDepthMask(d.depth_mask ? GL_TRUE : GL_FALSE);
        } else {
            // With the test disabled GL writes no depth either, so the depth mask needs no setting
            // here.
            emscripten_glDisable(GL_DEPTH_TEST);
        }
        set_texture(d);
        set_fog(d);
        set_stipple(d);

        emscripten_glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        // Replaces the buffer's whole store under the same name, so the attribute pointers
        // recorded in ready() remain valid whatever the size of the batch.
        emscripten_glBufferData(GL_ARRAY_BUFFER,
                                GLsizeiptr(batch.vertices.size() * sizeof(RasterVertex)),
                                batch.vertices.data(), GL_STREAM_DRAW);
        const GLenum mode = batch.kind == PrimitiveKind::triangles ? GL_TRIANGLES
                            : batch.kind == PrimitiveKind::lines   ? GL_LINES
                                                                   : GL_POINTS;
        emscripten_glDrawArrays(mode, 0, GLsizei(batch.vertices.size()));
    }

    void flush() override
    {
        if (ready())
            emscripten_glFlush();
    }

private:
    // Sets up the program, buffer and textures in the current context at
    // first use; false where no WebGL context is current.
    bool ready()
    {
        const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE current = emscripten_webgl_get_current_context();
        if (current == 0)
            return false;
        // The usual path: the objects already exist in this context.
        if (current == context_)
            return true;
        // GL object names mean something only in the context that made them, so a different handle
        // leads to a full setup, from the program to the textures.
        context_ = current;
        program_ = emscripten_glCreateProgram();
        emscripten_glAttachShader(program_, compile(GL_VERTEX_SHADER, vertex_shader));
        emscripten_glAttachShader(program_, compile(GL_FRAGMENT_SHADER, fragment_shader));
        emscripten_glLinkProgram(program_);
        emscripten_glUseProgram(program_);
        for (size_t i = 0; i < uniform_count; ++i)
            uniforms_[i] = emscripten_glGetUniformLocation(program_, uniform_names[i]);
        // A sampler uniform holds a texture unit, not a texture name. Unit 0 is the one
        // set_texture() binds to and unit 1 the one set_stipple() binds to. The values go to the
        // program in use, so glUseProgram has to come first.
        emscripten_glUniform1i(uniform(image), 0);
        emscripten_glUniform1i(uniform(stipple_mask), 1);

        GLuint vertex_array = 0;
        emscripten_glGenVertexArrays(1, &vertex_array);
        emscripten_glBindVertexArray(vertex_array);
        emscripten_glGenBuffers(1, &buffer_);
        // glVertexAttribPointer records whichever buffer is bound at the time, so the buffer must
        // be bound before the four calls below. The vertex array then keeps both the pointers and
        // the enabled flags.
        emscripten_glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        const GLsizei stride = sizeof(RasterVertex);
        emscripten_glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride,
                                         reinterpret_cast<void*>(offsetof(RasterVertex, clip)));
        emscripten_glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                                         reinterpret_cast<void*>(offsetof(RasterVertex, colour)));
        emscripten_glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                                         reinterpret_cast<void*>(offsetof(RasterVertex, texture)));
        emscripten_glVertexAttribPointer(
            3, 1, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<void*>(offsetof(RasterVertex, fog_distance)));
        for (GLuint attribute = 0; attribute < 4; ++attribute)
            emscripten_glEnableVertexAttribArray(attribute);

        emscripten_glGenTextures(1, &image_);
        emscripten_glGenTextures(1, &stipple_mask_);
        emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The new textures are still empty. Forgetting what was uploaded before makes the next
        // textured or stippled batch send its data again, instead of matching the cache and
        // drawing from an empty texture.
        image_source_ = nullptr;
        stipple_uploaded_ = false;
        return true;
    }

    GLint uniform(Uniform u) const { return uniforms_[u]; }

    void set_texture(const DrawState& d)
    {
        // The count of dimensions doubles as the shader's switch: 0 turns texturing off. The
        // shader then reads none of the other texture uniforms, so they may keep old values, and
        // d.texture, which may be null in that case, is not dereferenced.
        emscripten_glUniform1i(uniform(texturing), d.texture_dimensions);
        if (d.texture_dimensions == 0)
            return;
        const TextureImage& t = *d.texture;
        emscripten_glActiveTexture(GL_TEXTURE0);
        emscripten_glBindTexture(GL_TEXTURE_2D, image_);
        // One GL texture serves all images, so it is filled again when the batch uses another
        // image or another version of the same one. Alternating between two images therefore
        // uploads on each switch.
        if (image_source_ != &t || image_version_ != d.texture_version) {
            emscripten_glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA,
                                    GL_UNSIGNED_BYTE, t.rgba.data());
            image_source_ = &t;
            image_version_ = d.texture_version;
        }
        const TextureParameters& p = d.texture_parameters;
        // GL 1.1's GL_CLAMP is drawn as clamping to the edge texel.
        emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                                   p.repeat_s ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        // A 1D image has a single row, so its vertical wrap is clamped whatever the parameters
        // say.
        emscripten_glTexParameteri(
            GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
            p.repeat_t && d.texture_dimensions == 2 ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        // The filter must be set, because GL's default expects mipmaps and only level 0 is
        // uploaded; with the default the texture would be incomplete.
        emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                   p.linear_min ? GL_LINEAR : GL_NEAREST);
        emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                                   p.linear_mag ? GL_LINEAR : GL_NEAREST);
        // The enumerators of TextureEnv are in the order of the numbers the shader compares with,
        // modulate 0 to replace 3.
        emscripten_glUniform1i(uniform(environment), int(d.env));
        emscripten_glUniform4f(uniform(environment_colour), d.env_colour[0], d.env_colour[1],
                               d.env_colour[2], d.env_colour[3]);
        // The shader leaves the fragment's colour or alpha alone where the base format lacks it.
        // Alpha (-1) has no colour, luminance (1) and RGB (3) have no alpha, and intensity (5) has
        // both, with its own flag because blend treats its alpha differently.
        const bool has_colour = t.components != -1;
        const bool has_alpha =
            t.components == 2 || t.components == 4 || t.components == 5 || t.components == -1;
        emscripten_glUniform2i(uniform(texture_has), has_colour, has_alpha);
        emscripten_glUniform1i(uniform(texture_is_intensity), t.components == 5);
    }

    void set_fog(const DrawState& d)
    {
        // Sends the FogMode value, whose order matches the shader's 0 to 2, or -1 for no fog. In
        // that last case the other fog uniforms go unread and may stay stale.
        emscripten_glUniform1i(uniform(fog), d.fog ? int(d.fog_mode) : -1);
        if (!d.fog)
            return;
        emscripten_glUniform4f(uniform(fog_colour), d.fog_colour[0], d.fog_colour[1],
                               d.fog_colour[2], d.fog_colour[3]);
        emscripten_glUniform3f(uniform(fog_parameters), d.fog_density, d.fog_start, d.fog_end);
    }

    void set_stipple(const DrawState& d)
    {
        emscripten_glUniform1i(uniform(stipple), d.stipple);
        if (!d.stipple)
            return;
        emscripten_glActiveTexture(GL_TEXTURE1);
        emscripten_glBindTexture(GL_TEXTURE_2D, stipple_mask_);
        // The flag is tested as well as the pattern, since before the first upload
        // stipple_pattern_ holds only its initial value, which a batch's pattern could equal.
        if (!stipple_uploaded_ || stipple_pattern_ != d.stipple_pattern) {
            // One byte per pixel, row 0 at the window's bottom; bit 7 of a
            // row's first byte is its leftmost pixel.
            std::uint8_t mask[32 * 32];
            // Spreads the bits out to whole bytes. For x 10 and y 2 the bit is in byte 2 * 4 + 1 =
            // 9, shifted down by 7 - 2 = 5. Set bits become 255, which the shader reads as 1.0 and
            // keeps; clear bits read as 0 and are discarded.
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    mask[y * 32 + x] =
                        (d.stipple_pattern[size_t(y * 4 + x / 8)] >> (7 - x % 8)) & 1 ? 255 : 0;
            emscripten_glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 32, 32, 0, GL_RED, GL_UNSIGNED_BYTE,
                                    mask);
            // Needed even for texelFetch, as the default filter would leave this texture without
            // mipmaps incomplete.
            emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            stipple_pattern_ = d.stipple_pattern;
            stipple_uploaded_ = true;
        }
        emscripten_glActiveTexture(GL_TEXTURE0);
    }

    // The context the names below belong to; 0 until the first setup.
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    GLuint program_ = 0;
    GLint uniforms_[uniform_count] = {};
    GLuint buffer_ = 0;
    GLuint image_ = 0;
    GLuint stipple_mask_ = 0;
    // Not owned, and kept only to compare addresses. The version beside it catches an image whose
    // contents changed in place.
    const TextureImage* image_source_ = nullptr;
    unsigned image_version_ = 0;
    bool stipple_uploaded_ = false;
    std::array<std::uint8_t, 128> stipple_pattern_{};
};

}  // namespace

Renderer* platform_renderer()
{
    // Built at the first call and shared by all later ones; the caller must not delete it.
    static WebGLRenderer renderer;
    return &renderer;
}

}  // namespace gl11
