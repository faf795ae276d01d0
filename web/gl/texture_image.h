// Texture images and the polygon stipple as GL 1.1 unpacks them from
// client memory under the glPixelStore state.
#pragma once

#include <GL/gl.h>

#include "context.h"

namespace gl11 {

// The base internal format of a glTexImage internalformat (1 luminance, 2
// luminance-alpha, 3 RGB, 4 RGBA, 5 intensity, -1 alpha), or 0 where GL
// 1.1 has no such format.
int base_components(GLint internal_format);

// Converts width by height pixels of format and type to RGBA8 holding the
// base format's components. Returns GL_NO_ERROR or the error to record.
GLenum unpack_texture(const Context& context, GLint internal_format, int width, int height,
                      GLenum format, GLenum type, const void* pixels, TextureImage& image);

// The 32 by 32 stipple, rows bottom first, each 4 bytes with the leftmost
// pixel in the most significant bit.
std::array<std::uint8_t, 128> unpack_stipple(const Context& context, const GLubyte* mask);

}  // namespace gl11
