/*
 * Converts client pixels into tightly packed RGBA8 images, and client bitmaps into 128-byte
 * stipple patterns. For a texture, format_components gives the size of a client pixel, to_rgba
 * widens it to four components, and the code from base_components decides which of them are kept.
 * Both unpackers derive their row stride from the unpack state in the Context, so that state must
 * be set before they are called.
 */
#include "texture_image.h"

#include <algorithm>
#include <cstring>

namespace gl11 {

// The plain counts 1 to 4 are accepted beside the symbolic names. The results 5 and -1 are codes
// rather than counts: intensity and alpha each hold a single component.
int base_components(GLint f)
{
    switch (f) {
    case 1:
    case GL_LUMINANCE:
    case GL_LUMINANCE4:
    case GL_LUMINANCE8:
    case GL_LUMINANCE12:
    case GL_LUMINANCE16: return 1;
    case 2:
    case GL_LUMINANCE_ALPHA:
    case GL_LUMINANCE4_ALPHA4:
    case GL_LUMINANCE6_ALPHA2:
    case GL_LUMINANCE8_ALPHA8:
    case GL_LUMINANCE12_ALPHA4:
    case GL_LUMINANCE12_ALPHA12:
    case GL_LUMINANCE16_ALPHA16: return 2;
    case 3:
    case GL_RGB:
    case GL_R3_G3_B2:
    case GL_RGB4:
    case GL_RGB5:
    case GL_RGB8:
    case GL_RGB10:
    case GL_RGB12:
    case GL_RGB16: return 3;
    case 4:
    case GL_RGBA:
    case GL_RGBA2:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGBA8:
    case GL_RGB10_A2:
    case GL_RGBA12:
    case GL_RGBA16: return 4;
    case GL_INTENSITY:
    case GL_INTENSITY4:
    case GL_INTENSITY8:
    case GL_INTENSITY12:
    case GL_INTENSITY16: return 5;
    case GL_ALPHA:
    case GL_ALPHA4:
    case GL_ALPHA8:
    case GL_ALPHA12:
    case GL_ALPHA16: return -1;
    default: return 0;
    }
}

namespace {

// Components per pixel of a client format, or 0 for one GL 1.1 lacks.
int format_components(GLenum format)
{
    switch (format) {
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    default: return 0;
    }
}

// A client pixel as R, G, B, A in [0, 255] (GL's conversion to RGBA: a
// missing colour is 0, a missing alpha 255).
std::array<int, 4> to_rgba(GLenum format, const std::uint8_t* p)
{
    switch (format) {
    case GL_RED: return {p[0], 0, 0, 255};
    case GL_GREEN: return {0, p[0], 0, 255};
    case GL_BLUE: return {0, 0, p[0], 255};
    case GL_ALPHA: return {0, 0, 0, p[0]};
    case GL_LUMINANCE: return {p[0], p[0], p[0], 255};
    case GL_LUMINANCE_ALPHA: return {p[0], p[0], p[0], p[1]};
    case GL_RGB: return {p[0], p[1], p[2], 255};
    // Stands for GL_RGBA: unpack_texture has already turned away formats that format_components
    // does not know. It reads four bytes at p.
    default: return {p[0], p[1], p[2], p[3]};
    }
}

}  // namespace

GLenum unpack_texture(const Context& c, GLint internal_format, int width, int height, GLenum format,
                      GLenum type, const void* pixels, TextureImage& image)
{
    // Both checks come before image is touched, so a call that fails here leaves the old texture
    // whole.
    const int components = format_components(format);
    if (components == 0)
        return GL_INVALID_ENUM;
    if (type != GL_UNSIGNED_BYTE)
        return GL_INVALID_ENUM;  // the one type this library unpacks
    const int base = base_components(internal_format);
    image.width = width;
    image.height = height;
    image.components = base;
    // The sizes must not be negative, since the cast to size_t would make them huge.
    image.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    // Raised even when pixels is null, because the size and contents have changed and a copy made
    // from the earlier version is out of date.
    ++image.version;
    if (pixels == nullptr)
        return GL_NO_ERROR;  // contents undefined: left black
    const int row_pixels = c.unpack.row_length > 0 ? c.unpack.row_length : width;
    const int alignment = c.unpack.alignment;
    // Rounds the row up to a multiple of the alignment: 3 RGB pixels take 9 bytes, and with
    // alignment 4 the stride is (9 + 3) / 4 * 4 = 12.
    const size_t row_bytes = (size_t(row_pixels) * size_t(components) + size_t(alignment) - 1) /
                             size_t(alignment) * size_t(alignment);
    const auto* bytes = static_cast<const std::uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        // Skipped rows count in whole strides, skipped pixels in client pixels, so both offsets
        // depend on format and row length.
        const std::uint8_t* row = bytes + (size_t(y) + size_t(c.unpack.skip_rows)) * row_bytes +
                                  size_t(c.unpack.skip_pixels) * size_t(components);
        for (int x = 0; x < width; ++x) {
            const std::array<int, 4> p = to_rgba(format, row + size_t(x) * size_t(components));
            // Kept as the base format holds it: luminance is the red
            // component, intensity too.
            std::array<int, 4> kept = p;
            // An RGBA pixel (10, 20, 30, 40) is kept as (10, 10, 10, 40) for luminance-alpha, (10,
            // 20, 30, 255) for RGB and (0, 0, 0, 40) for alpha.
            switch (base) {
            case 1: kept = {p[0], p[0], p[0], 255}; break;
            case 2: kept = {p[0], p[0], p[0], p[3]}; break;
            case 3: kept[3] = 255; break;
            case 5: kept = {p[0], p[0], p[0], p[0]}; break;
            case -1: kept = {0, 0, 0, p[3]}; break;
            default: break;
            }
            std::uint8_t* out = &image.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            for (size_t k = 0; k < 4; ++k)
                out[k] = std::uint8_t(kept[k]);
        }
    }
    return GL_NO_ERROR;
}

std::array<std::uint8_t, 128> unpack_stipple(const Context& c, const GLubyte* mask)
{
    std::array<std::uint8_t, 128> pattern{};
    const int row_pixels = c.unpack.row_length > 0 ? c.unpack.row_length : 32;
    const size_t alignment = size_t(c.unpack.alignment);
    // Pixels are single bits here: 32 of them fill 4 bytes, while a row length of 33 needs 5,
    // which alignment 4 rounds up to 8.
    const size_t row_bytes = (size_t(row_pixels + 7) / 8 + alignment - 1) / alignment * alignment;
    for (size_t y = 0; y < 32; ++y)
        for (size_t byte = 0; byte < 4; ++byte) {
            std::uint8_t b = mask[(y + size_t(c.unpack.skip_rows)) * row_bytes + byte];
            // The pattern keeps its leftmost pixel in bit 7, so bytes that start at bit 0 are
            // mirrored: 0x03 becomes 0xC0.
            if (c.unpack.lsb_first) {
                std::uint8_t reversed = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (b & (1 << bit))
                        reversed = std::uint8_t(reversed | (0x80 >> bit));
                b = reversed;
            }
            pattern[y * 4 + byte] = b;
        }
    return pattern;
}

}  // namespace gl11
