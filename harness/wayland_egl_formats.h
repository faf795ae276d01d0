// The frame buffers EGL offers windows on a Wayland compositor, which a
// program's display mode chooses from.
#pragma once

#include "display.h"

#include <string>
#include <vector>

namespace harness {

// The RGBA formats for windows with OpenGL that EGL offers on the
// compositor at socket_path, as GLFW chooses from them; none where EGL
// finds none there.
std::vector<FrameBufferFormat> egl_formats(const std::string& socket_path);

}  // namespace harness
