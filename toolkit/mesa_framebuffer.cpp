// A work-around for Mesa's software path (llvmpipe, softpipe), which sizes
// a window's framebuffer from the window when the context is made current
// and afterwards only at the first draw after a frame is presented. A size
// that comes after that draw and before the paint does not take:
//   - a window manager may resize the window as it maps it, after the
//     context was made current and before the first paint (a tiling one
//     always does; a stacking one shrinks a window larger than the screen);
//   - on a scaled Wayland output, GLFW 3.4 learns the output's scale, and
//     so the framebuffer's size, only after the first reshape (whose
//     stipple refresh draws, mesa_stipple.cpp).
// The reshape then has the new size, but the paint would draw into a
// framebuffer of the old one: the scene pinned to a corner and cut off, or
// shown at twice its size. Nothing would paint again.
//
// Presenting one cleared frame before such a reshape makes the draws
// after it size the framebuffer afresh. Something must be drawn: Mesa
// presents a front buffer at a flush only if it was drawn into since the
// last present, so a flush alone presents nothing. Elsewhere this costs
// one frame of the clear colour, which the paint covers.
#include "mesa.h"

#include <GL/gl.h>

namespace toolkit::mesa {

void present_cleared_frame(void (*swap)())
{
    glClear(GL_COLOR_BUFFER_BIT);
    if (swap)
        swap();
    else
        glFlush();
}

}  // namespace toolkit::mesa
