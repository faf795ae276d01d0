// A work-around for Mesa's software path (llvmpipe, softpipe), which sizes
// a window's framebuffer from the window when the context is made current
// and afterwards only at the first draw after a frame is presented. A
// window manager may resize the window as it maps it, after the context
// was made current and before the first paint (a tiling one always does;
// a stacking one shrinks a window larger than the screen). The first
// reshape then has the window's new size, but the first paint would draw
// into a framebuffer of the size asked for: the scene pinned to the
// top-left corner and cut off. The manager's configure event carries the
// size that reshape already had, so nothing would paint again.
//
// Presenting one cleared frame before the first reshape makes the draws
// after it size the framebuffer afresh. Something must be drawn: Mesa
// presents a front buffer at a flush only if it was drawn into since the
// last present, so a flush alone presents nothing. Elsewhere this costs
// one frame of the clear colour, which the first paint covers.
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
