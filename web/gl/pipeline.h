// What the GL 1.1 core hands its renderer: vertices already transformed,
// lit, fogged and textured per vertex as GL 1.1 defines it, assembled into
// triangles, lines or points, and the state the rasteriser needs to draw
// them (depth test, polygon stipple, texture environment, fog). The core
// knows nothing of WebGL; the renderer knows nothing of GL 1.1's vertex
// pipeline.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gl11 {

using Vec4 = std::array<float, 4>;

// One vertex as the rasteriser sees it: clip coordinates, the colour of
// the face it belongs to (already chosen for front or back, and copied
// from the provoking vertex under flat shading), texture coordinates
// (s, t, r, q) and the eye-space distance fog uses.
struct RasterVertex {
    Vec4 clip;
    Vec4 colour;
    Vec4 texture;
    float fog_distance;
};

enum class PrimitiveKind { triangles, lines, points };

enum class DepthFunc { never, less, equal, lequal, greater, notequal, gequal, always };

enum class TextureEnv { modulate, decal, blend, replace };

enum class FogMode { linear, exp, exp2 };

// A texture image converted to 8-bit RGBA (GL 1.1's conversion of each
// format), with the base format that decides how the environment combines
// it. A 1D image has height 1. version grows with every change.
struct TextureImage {
    int width = 0;
    int height = 0;
    int components = 0;  // base internal format: 1 luminance, 2 lum+alpha, 3 RGB, 4 RGBA, -1 alpha
    std::vector<std::uint8_t> rgba;
    unsigned version = 0;
};

struct TextureParameters {
    bool repeat_s = true;
    bool repeat_t = true;
    bool linear_min = false;
    bool linear_mag = true;
};

// The rasterisation state one batch of primitives is drawn with.
struct DrawState {
    std::array<int, 4> viewport{};
    bool depth_test = false;
    DepthFunc depth_func = DepthFunc::less;
    bool depth_mask = true;
    bool stipple = false;  // polygons only
    std::array<std::uint8_t, 128> stipple_pattern{};
    int texture_dimensions = 0;  // 0: none, 1 or 2
    const TextureImage* texture = nullptr;
    unsigned texture_version = 0;
    TextureParameters texture_parameters;
    TextureEnv env = TextureEnv::modulate;
    Vec4 env_colour{};
    bool fog = false;
    FogMode fog_mode = FogMode::exp;
    float fog_density = 1, fog_start = 0, fog_end = 1;
    Vec4 fog_colour{};

    bool operator==(const DrawState& other) const;
    bool operator!=(const DrawState& other) const { return !(*this == other); }
};

struct Batch {
    PrimitiveKind kind = PrimitiveKind::triangles;
    DrawState state;
    std::vector<RasterVertex> vertices;  // 3 per triangle, 2 per line, 1 per point
};

// The most vertices one batch holds (a multiple of 3, 2 and 1, so that a
// full batch ends on a whole primitive), unless one polygon alone has more:
// the renderer's memory stays bounded however much a frame draws.
constexpr std::size_t max_batch_vertices = 6 * 1024;

// Where the core sends what it has assembled.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void clear(bool colour, bool depth, const Vec4& clear_colour, float clear_depth) = 0;
    virtual void draw(const Batch& batch) = 0;
    virtual void flush() = 0;
};

// The renderer of the platform the library was built for: WebGL 2 under
// Emscripten, none natively (there, tests install their own).
Renderer* platform_renderer();

}  // namespace gl11
